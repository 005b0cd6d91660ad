/*
 * Carries events from send nodes to receive nodes over channels. SendEvent packs the event id and
 * its parameters, without padding, into one static buffer, and the channel hands that buffer to
 * each listener. ReceiveListener picks out its own event id and unpacks the parameters to the
 * node's outputs; both sides step through the same declared sizes, so their offsets agree.
 * Delivery happens inside the send: receivers have fired their outputs before the sender fires its
 * own. Listener nodes come from a fixed stock allocated with the channel.
 */
#include "behaviour/events.h"

#include <cstring>
#include <new>

#include "behaviour/engine_host.h"
#include "behaviour/graph.h"
#include "behaviour/handles.h"
#include "behaviour/memory_pool.h"
#include "behaviour/registry.h"

namespace {

constexpr uint32_t kSendEventId = 0x1000000;
constexpr uint32_t kReceiveEventId = 0x1010000;

// Refilled by each send, so a listener must copy whatever it wants to keep after Receive returns.
alignas(4) uint8_t theEventBuffer[kEventBufferBytes];

uint32_t ParameterBytes(const CEventTypeDesc& event) {
  // Summed in 64 bits and clamped: two sizes of 0x80000000 would wrap to 0 in 32 bits and pass the
  // size limit, whereas the clamped total fails it.
  uint64_t total = 0;
  for (uint32_t i = 0; i < event.parameterCount; ++i) total += event.ParameterSizes()[i];
  return total > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(total);
}

// Input value 0 is the channel's handle, 1 the event id, and the parameters follow from 2. A node
// whose parameter count differs from the event's sends nothing.
class SendEvent : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t) override {
    auto* channel = static_cast<CEventChannel*>(FindHandle(activation->InputWord(0), HandleKind::kChannel));
    const uint32_t id = activation->InputWord(1);
    const CEventTypeDesc* event = FindEvent(id);
    if (!channel || !event || activation->context->ExtraInputValues(activation) != event->parameterCount) return;
    if (ParameterBytes(*event) > static_cast<uint32_t>(kEventParameterBytes)) {
      EnginePrint("SendEvent::Activate - event %u has more than %d parameter bytes\n", id, kEventParameterBytes);
      return;
    }
    const uint32_t* sizes = event->ParameterSizes();
    for (uint32_t i = 0; i < event->parameterCount; ++i) {
      const uint32_t size = NodeValueSize(activation, false, i + 2);
      // The copy below takes the declared parameter size, so a narrower input would be read past
      // its end.
      if (size != kUnknownValueSize && size < sizes[i]) return;
    }
    std::memcpy(theEventBuffer, &id, sizeof id);
    uint32_t offset = sizeof id;
    for (uint32_t i = 0; i < event->parameterCount; ++i) {
      const void* value = activation->context->GetInput(activation, static_cast<int32_t>(i + 2));
      if (value) std::memmove(theEventBuffer + offset, value, sizes[i]);
      else std::memset(theEventBuffer + offset, 0, sizes[i]);
      // Parameters of 4 and 1 bytes lie at offsets 4 and 8, making an event of 9 bytes.
      offset += sizes[i];
    }
    channel->Dispatch(theEventBuffer);
    activation->context->FireOutput(activation, 0);
  }
};

class ReceiveListener : public CEventListener {
 public:
  void Receive(const uint8_t* buffer) override {
    uint32_t id;
    std::memcpy(&id, buffer, sizeof id);
    // A channel passes every event to all its listeners, so each one filters by id here.
    if (id != eventId) return;
    const CEventTypeDesc* event = FindEvent(id);
    if (!event || activation->context->ExtraOutputValues(activation) != event->parameterCount) return;
    if (ParameterBytes(*event) > static_cast<uint32_t>(kEventParameterBytes)) return;
    const uint32_t* sizes = event->ParameterSizes();
    for (uint32_t i = 0; i < event->parameterCount; ++i) {
      const uint32_t size = NodeValueSize(activation, true, i);
      // A wider output would take in bytes beyond its parameter. Checking all sizes first means a
      // refused event changes no output.
      if (size != kUnknownValueSize && size > sizes[i]) return;
    }
    uint32_t offset = sizeof id;
    for (uint32_t i = 0; i < event->parameterCount; ++i) {
      activation->context->SetOutput(activation, static_cast<int32_t>(i), buffer + offset);
      offset += sizes[i];
    }
    // Output 2 reports an arrival; output 0 answers a start, and a stop fires the output numbered
    // like its input.
    activation->context->FireOutput(activation, 2);
  }
};

// The private block: the listener in use (null when none), the channel's
// handle and the listener itself.
struct ReceiveState {
  CEventListener* current;
  // Kept as a handle, not a pointer, so that a channel destroyed in the meantime is noticed at the
  // lookup.
  uint32_t channel;
  ReceiveListener listener;
};
static_assert(sizeof(ReceiveState) <= static_cast<size_t>(NativeDataBlock(kSmallDataSize)));

void StopListening(ReceiveState* state) {
  if (!state->current) return;
  // The channel's destructor removes its handle. If the lookup fails, its nodes are gone as well
  // and there is nothing to unlink.
  if (auto* channel = static_cast<CEventChannel*>(FindHandle(state->channel, HandleKind::kChannel)))
    channel->RemoveListener(state->current);
  state->current = nullptr;
}

class ReceiveEvent : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override {
    // Must be read before AllocPrivate, as it decides whether the state still has to be
    // constructed.
    const bool first = !activation->privateData;
    void* block = activation->AllocPrivate(20);
    if (!block) return;
    auto* state = static_cast<ReceiveState*>(block);
    if (first) {
      state = new (block) ReceiveState{nullptr, 0, ReceiveListener{}};
      state->listener.activation = activation;
    }
    if (input != 0) {
      // Noted before StopListening clears it: a stop fires its output only if the node was
      // listening.
      const bool listening = state->current != nullptr;
      StopListening(state);
      activation->active = false;
      if (listening) activation->context->FireOutput(activation, input);
      return;
    }
    // Updated on every start, so a second start can switch to another event. The channel does not
    // switch: the first one stays in use until a stop.
    state->listener.eventId = activation->InputWord(1);
    const uint32_t handle = activation->InputWord(0);
    auto* channel = static_cast<CEventChannel*>(FindHandle(handle, HandleKind::kChannel));
    if (!channel) {
      // A failed lookup does not end a subscription already running.
      activation->active = state->current != nullptr;
      return;
    }
    if (!state->current) {
      // With no spare node left the start ends here and output 0 does not fire.
      if (!channel->AddListener(&state->listener)) return;
      state->current = &state->listener;
      state->channel = handle;
    }
    activation->active = true;
    activation->context->FireOutput(activation, 0);
  }
  void Deactivate(CBehaviourActivation* activation) override {
    if (!activation->privateData) return;
    auto* state = static_cast<ReceiveState*>(activation->privateData);
    // The listener sits in the private block, so the channel must let go of it before it is
    // destroyed.
    StopListening(state);
    state->~ReceiveState();
    activation->active = false;
  }
};

SendEvent* theSendEvent = nullptr;
ReceiveEvent* theReceiveEvent = nullptr;

}  // namespace

void CEventListener::Receive(const uint8_t*) {}

CEventChannel::CEventChannel() {
  nodes = static_cast<CEventListenerNode*>(
      EngineAllocate(static_cast<int32_t>(sizeof(CEventListenerNode) * kSpareListenerNodes), "CEventChannel nodes"));
  if (nodes) {
    // Built from the last node down, so the free list starts at nodes[0] and runs upward. If the
    // allocation failed the list stays empty and AddListener refuses every listener.
    for (int32_t i = kSpareListenerNodes - 1; i >= 0; --i) {
      nodes[i] = CEventListenerNode{nullptr, nullptr, freeNodes};
      if (freeNodes) freeNodes->prev = &nodes[i];
      freeNodes = &nodes[i];
    }
  }
  handle = AddHandle(this, HandleKind::kChannel);
}

CEventChannel::~CEventChannel() {
  RemoveHandle(handle);
  EngineFree(nodes);
}

void CEventChannel::Dispatch(const uint8_t* buffer) {
  for (CEventListenerNode* node = listeners; node;) {
    // Read before Receive, because a listener that removes itself has its node's next link
    // redirected into the free list.
    CEventListenerNode* next = node->next;
    node->listener->Receive(buffer);
    node = next;
  }
}

// Takes the first free node and puts it at the front, so the listener added last is served first.
bool CEventChannel::AddListener(CEventListener* listener) {
  CEventListenerNode* node = freeNodes;
  if (!node) {
    EnginePrint("CEventChannel::AddListener - no spare listener node\n");
    return false;
  }
  freeNodes = node->next;
  if (freeNodes) freeNodes->prev = nullptr;
  node->listener = listener;
  node->prev = nullptr;
  node->next = listeners;
  if (listeners) listeners->prev = node;
  listeners = node;
  return true;
}

void CEventChannel::RemoveListener(CEventListener* listener) {
  CEventListenerNode* node = listeners;
  while (node && node->listener != listener) node = node->next;
  if (!node) return;
  if (node->prev) node->prev->next = node->next;
  else listeners = node->next;
  if (node->next) node->next->prev = node->prev;
  node->listener = nullptr;
  node->prev = nullptr;
  // The node goes to the front of the free list and is the first to be reused. Removing a listener
  // that is not on the channel changes nothing.
  node->next = freeNodes;
  if (freeNodes) freeNodes->prev = node;
  freeNodes = node;
}

void RegisterEventLibrary() {
  CBehaviourLibrary* library = FindLibraryByNumber(256);
  if (!library) return;
  if (!theSendEvent) theSendEvent = new SendEvent;
  if (!theReceiveEvent) theReceiveEvent = new ReceiveEvent;
  library->RegisterBehaviour(kSendEventId, theSendEvent);
  library->RegisterBehaviour(kReceiveEventId, theReceiveEvent);
  // Called after both registrations, so that neither of these behaviours counts as unregistered.
  library->ReportUnregistered();
}

void ReleaseEventLibrary() {
  delete theSendEvent;
  delete theReceiveEvent;
  // Clearing the pointers lets a later RegisterEventLibrary create new objects.
  theSendEvent = nullptr;
  theReceiveEvent = nullptr;
}
