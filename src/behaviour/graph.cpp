/*
 * Runs graph behaviours. The composite handler builds an instance in the activation's private
 * block, by the sizes ComputeInstanceSizes worked out beforehand, and queues the graph's action
 * for the input. ProcessEvents drains that queue: an action activates a node, or fires or sets an
 * output in the owner's context. Nodes call back through the instance's context methods, which
 * queue further actions, evaluate references for inputs and write output slots. Expression results
 * live in one ring shared by the instances; a stale flag and a pass epoch decide when the cached
 * pointers to them are dropped.
 */
#include "behaviour/graph.h"

#include <cstring>
#include <new>

#include "behaviour/engine_host.h"
#include "behaviour/memory_pool.h"
#include "behaviour/registry.h"

namespace {

alignas(16) const uint8_t theNullValue[kNullValueBytes + 12] = {};

// A pass of evaluations: the ring is taken from its start, results cached in
// any instance are valid while the epoch stays; depth counts the expressions
// whose arguments are being evaluated (their arrays are still in use).
struct EvaluationState {
  uint32_t epoch = 1;
  int32_t depth = 0;
  // This flag and the next limit their message to one print until ResetEvaluationState.
  bool ringReported = false;
  bool limitReported = false;
};
EvaluationState theState;

constexpr size_t Align8(size_t n) { return (n + 7) & ~size_t{7}; }
constexpr uint32_t Round4(uint32_t n) { return (n + 3) & ~3u; }

class CompositeBehaviour : public IBehaviour {
 public:
  void Activate(CBehaviourActivation* activation, int32_t input) override;
  void Update(CBehaviourActivation* activation, float dt) override {
    if (activation->privateData) static_cast<CBehaviourGraphInstance*>(activation->privateData)->Update(dt);
  }
  void Deactivate(CBehaviourActivation* activation) override {
    if (activation->privateData) static_cast<CBehaviourGraphInstance*>(activation->privateData)->Destroy();
  }
  uint32_t Kind() const override { return kCompositeKind; }
};

// One object for the whole run: descriptors keep its word after the runtime stops.
CompositeBehaviour theComposite;
bool compositeCreated = false;

// The first activation builds the instance, later ones reuse it. The input's action is only queued
// here and runs at the next ProcessEvents; an input out of range queues nothing but still marks
// the activation active.
void CompositeBehaviour::Activate(CBehaviourActivation* activation, int32_t input) {
  auto* instance = static_cast<CBehaviourGraphInstance*>(activation->privateData);
  if (!instance) {
    const uint32_t id = activation->descriptor->id;
    CBehaviourLibrary* library = FindLibraryById(id);
    CBehaviourGraph* graph = library ? library->Graph(ElementNumber(id)) : nullptr;
    if (!graph || graph->instanceSize > static_cast<uint32_t>(kLargeDataSize)) return;
    CMemoryPool* pool = DataPoolFor(static_cast<int32_t>(graph->instanceSize));
    // The pool is picked by the files' size rule, but Build clears and fills nativeInstanceSize
    // bytes, so a block of that pool must hold the native layout too.
    if (!pool || graph->nativeInstanceSize > static_cast<uint32_t>(pool->BlockSize())) return;
    void* block = activation->AllocPrivate(static_cast<int32_t>(graph->instanceSize));
    if (!block) return;
    instance = CBehaviourGraphInstance::Build(block, graph, activation);
    // Without this flag the parent's ProcessEvents would skip its scan for child graphs, and this
    // instance's queue would not be drained.
    if (activation->container->magic == kGraphInstanceMagic)
      static_cast<CBehaviourGraphInstance*>(activation->container)->childGraphs = true;
  }
  const CBehaviourDesc* descriptor = instance->graph->descriptor.get();
  if (input >= 0 && input < descriptor->eventInputs) instance->QueueAction(&instance->graph->inputActions.get()[input]);
  activation->active = true;
}

}  // namespace

const void* NullValue() { return theNullValue; }

IBehaviour* CompositeHandler() { return compositeCreated ? &theComposite : nullptr; }

IBehaviour* CompositeObject() { return &theComposite; }

void CreateCompositeHandler() { compositeCreated = true; }

void DestroyCompositeHandler() { compositeCreated = false; }

void ResetEvaluationState() { theState = EvaluationState{}; }

// Adds up both sizes with the same rounding. With 2 expressions and one node that has one 6-byte
// output, instanceSize is 48 + 8 + 8, then 4 for the output and 8 for its rounded value: 76. The
// native sum must follow the layout Build lays out, or the values would run past the block.
void ComputeInstanceSizes(CBehaviourGraph* graph) {
  uint64_t size = 48 + 4ull * graph->expressionCount + 8ull * graph->nodeCount;
  uint64_t native = Align8(sizeof(CBehaviourGraphInstance)) + 8ull * graph->expressionCount +
                    sizeof(GraphNodeSlot) * graph->nodeCount;
  for (uint32_t i = 0; i < graph->nodeCount; ++i) {
    const CGraphNode& node = *graph->nodes.get()[i].get();
    const uint32_t outputs = NodeOutputCount(node);
    size += 4ull * outputs;
    native += sizeof(void*) * outputs;
    for (uint32_t k = 0; k < outputs; ++k) {
      size += Round4(NodeOutputSize(node, k));
      native += Round4(NodeOutputSize(node, k));
    }
  }
  // A sum too large for 32 bits is held at the maximum, so Activate refuses the graph; a wrapped
  // sum could look small enough to build.
  graph->instanceSize = size > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(size);
  graph->nativeInstanceSize = native > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(native);
}

// Lays out one block in this order: the object, the result cache, the node slots, the output
// pointers of all nodes, then the output values.
CBehaviourGraphInstance* CBehaviourGraphInstance::Build(void* block, CBehaviourGraph* graph,
                                                        CBehaviourActivation* owner) {
  // The zero fill gives null node activations, an empty result cache and output values that read
  // as zero until a node sets them.
  std::memset(block, 0, graph->nativeInstanceSize);
  auto* instance = new (block) CBehaviourGraphInstance;
  instance->magic = kGraphInstanceMagic;
  instance->graph = graph;
  instance->owner = owner;
  instance->cacheEpoch = theState.epoch;
  uint8_t* cursor = static_cast<uint8_t*>(block) + Align8(sizeof(CBehaviourGraphInstance));
  instance->resultCache = reinterpret_cast<const void**>(cursor);
  cursor += 8 * graph->expressionCount;
  instance->nodeSlots = reinterpret_cast<GraphNodeSlot*>(cursor);
  cursor += sizeof(GraphNodeSlot) * graph->nodeCount;
  uint32_t totalOutputs = 0;
  for (uint32_t i = 0; i < graph->nodeCount; ++i) {
    // The pointers of all nodes lie together. If node 0 has 2 outputs, node 1's begin at pointer
    // 2, and the values start after the last pointer.
    instance->nodeSlots[i].outputs = reinterpret_cast<void**>(cursor) + totalOutputs;
    totalOutputs += NodeOutputCount(*graph->nodes.get()[i].get());
  }
  uint8_t* values = cursor + sizeof(void*) * totalOutputs;
  for (uint32_t i = 0; i < graph->nodeCount; ++i) {
    const CGraphNode& node = *graph->nodes.get()[i].get();
    for (uint32_t k = 0; k < NodeOutputCount(node); ++k) {
      instance->nodeSlots[i].outputs[k] = values;
      values += Round4(NodeOutputSize(node, k));
    }
  }
  return instance;
}

// Actions still queued are dropped, not run; their nodes go back to the pool. The destructor is
// called by hand because the object was placed in the block, and the block itself is not freed
// here.
void CBehaviourGraphInstance::Destroy() {
  Clear();
  while (queueHead) {
    GraphQueueNode* node = queueHead;
    queueHead = node->next;
    Pools().queue->Free(node);
  }
  queueTail = nullptr;
  this->~CBehaviourGraphInstance();
}

// Keeps the pointer, not a copy, so the action must outlive its place in the queue; the callers
// pass actions inside the graph record. Without a pool or a free node the action is dropped.
void CBehaviourGraphInstance::QueueAction(const BehaviourAction* action) {
  void* memory = Pools().queue ? Pools().queue->Allocate() : nullptr;
  if (!memory) return;
  auto* node = new (memory) GraphQueueNode{action, nullptr};
  if (queueTail) queueTail->next = node;
  else queueHead = node;
  queueTail = node;
}

// Children run first, because an output they fire is queued here. After this queue is drained they
// run again, since its actions may have queued inputs for them. The loop ends when a pass over the
// children leaves nothing queued, or at the event limit: of 1200 waiting events, 1000 run and 200
// stay.
void CBehaviourGraphInstance::ProcessEvents() {
  // Values read from the owner's context may have changed since the last call, so the first
  // expression evaluated now drops the cached results.
  stale = true;
  int32_t executed = 0;
  for (;;) {
    for (uint32_t i = 0; childGraphs && i < graph->nodeCount; ++i) {
      CBehaviourActivation* activation = nodeSlots[i].activation;
      if (activation && activation->active && activation->privateData && activation->Handler()->Kind() == kCompositeKind)
        static_cast<CBehaviourGraphInstance*>(activation->privateData)->ProcessEvents();
    }
    if (!queueHead) break;
    while (queueHead && executed < kEventsPerPass) {
      GraphQueueNode* node = queueHead;
      const BehaviourAction* action = node->action;
      // The node is unlinked and freed before the action runs, because Execute can append to this
      // same queue.
      queueHead = node->next;
      if (!queueHead) queueTail = nullptr;
      Pools().queue->Free(node);
      Execute(*action);
      ++executed;
    }
    if (queueHead) {
      if (!theState.limitReported)
        EnginePrint("CBehaviourGraphInstance::ProcessEvents - %d events in one call; the rest wait for the next\n",
                    kEventsPerPass);
      theState.limitReported = true;
      break;
    }
  }
  // Events left over by the limit keep the graph alive for the next call.
  bool anyActive = queueHead != nullptr;
  for (uint32_t i = 0; i < graph->nodeCount && !anyActive; ++i)
    anyActive = nodeSlots[i].activation && nodeSlots[i].activation->active;
  // The children have set their own active flags above, so a graph stays active as long as a node
  // or nested graph in it does.
  owner->active = anyActive;
}

// A nested graph only updates its members, since its parent's ProcessEvents drains its queue. The
// outermost graph processes events twice: before the members, so nodes activated by waiting events
// get this dt, and after them, so outputs fired during the update run in the same call.
void CBehaviourGraphInstance::Update(float dt) {
  if (owner->container && owner->container->magic == kGraphInstanceMagic) {
    UpdateMembers(dt);
    return;
  }
  ProcessEvents();
  UpdateMembers(dt);
  ProcessEvents();
}

void CBehaviourGraphInstance::Execute(const BehaviourAction& action) {
  const CBehaviourDesc* descriptor = graph->descriptor.image();
  switch (action.kind) {
    case kActionSendToNode:
      if (action.a < graph->nodeCount) {
        CGraphNode* node = graph->nodes.image()[action.a].image();
        ActivateNode(&nodeSlots[action.a].activation, node->descriptor.image(), action.b, this, action.a);
      }
      break;
    case kActionFireOutput:
      if (owner->context) owner->context->FireOutput(owner, action.a);
      break;
    case kActionSetOutput:
      // The range is checked before Evaluate, because the same number also indexes
      // outputReferences.
      if (owner->context && action.a < descriptor->outputValues)
        owner->context->SetOutput(owner, action.a, Evaluate(graph->outputReferences.image()[action.a]));
      break;
    default:
      break;
  }
}

void CBehaviourGraphInstance::ClearCache() {
  std::memset(resultCache, 0, sizeof(void*) * graph->expressionCount);
  cached = false;
}

// Every reference a graph holds was checked in range when it was loaded
// (node outputs, expressions, constants), so none is checked again here.
const void* CBehaviourGraphInstance::Evaluate(const ValueReference& reference) {
  switch (reference.kind) {
    case kValueNodeOutput:
      // This points into the live slot, so a later SetOutput changes what the holder of the
      // pointer reads.
      return nodeSlots[reference.a].outputs[reference.b];
    case kValueExpression:
      return EvaluateExpression(reference.a);
    case kValueGraphInput:
      return GraphInput(reference.a);
    case kValueConstant:
      return graph->constants.image()[reference.a].image() + kConstantValueOffset;
    default:
      return theNullValue;
  }
}

// In a nested graph the owner's context is the parent instance, so this evaluates the parent's
// reference and can climb several levels. A missing value becomes the zero value, which callers
// can read without a null check.
const void* CBehaviourGraphInstance::GraphInput(uint32_t input) {
  const void* value = owner->context ? owner->context->GetInput(owner, static_cast<int32_t>(input)) : nullptr;
  return value ? value : theNullValue;
}

// Returns the cached result, or takes an argument array and a result from the ring and calls the
// function. Loading refuses cycles, so the recursion through Evaluate ends. A returned pointer is
// good only until the ring restarts.
const void* CBehaviourGraphInstance::EvaluateExpression(uint32_t index) {
  // Another instance may have restarted the ring since, so the cached pointers may lead to memory
  // already reused.
  if (cacheEpoch != theState.epoch) {
    ClearCache();
    cacheEpoch = theState.epoch;
  }
  // Only a cache that holds something needs clearing. Either way the flag is reset, so further
  // expressions share results until an output is set or ProcessEvents runs.
  if (stale && cached) {
    ClearCache();
    stale = false;
  } else {
    stale = false;
    if (resultCache[index]) return resultCache[index];
  }
  const CGraphExpression& expression = *graph->expressions.image()[index].image();
  const CFunctionDesc* function = expression.descriptor.image();
  CCircularMemoryPool* ring = Pools().ring;
  if (!function || !ring) return theNullValue;
  // Only an outermost expression may restart the ring; at a greater depth the callers' argument
  // arrays still lie in it. ringNeed covers the whole tree: with a ring of 1000 bytes, offset 900
  // and a need of 120, the end would be 1020, so the pass starts afresh.
  if (theState.depth == 0 && static_cast<uint64_t>(ring->Offset()) + expression.ringNeed > static_cast<uint64_t>(ring->Size())) {
    // The tree would wrap over values of this pass: start a fresh pass.
    ring->Restart();
    // The new epoch makes the other instances drop their caches at their next evaluation.
    ++theState.epoch;
    ClearCache();
    cacheEpoch = theState.epoch;
  }
  const uint32_t count = function->fixedArguments + expression.extraArguments;
  auto* arguments = static_cast<const void**>(ring->AllocateInPass(static_cast<int32_t>(sizeof(void*) * count)));
  void* result = arguments ? ring->AllocateInPass(function->resultSize) : nullptr;
  // Still needed after the check above: ringNeed counts this graph's expressions, while an
  // argument may also evaluate expressions of a parent graph.
  if (!result) {
    if (!theState.ringReported) EnginePrint("CBehaviourGraphInstance::Evaluate - the ring is full in this pass\n");
    theState.ringReported = true;
    return theNullValue;
  }
  const ValueReference* references = expression.arguments.image();
  ++theState.depth;
  for (uint32_t i = 0; i < count; ++i) arguments[i] = Evaluate(references[i]);
  --theState.depth;
  function->handler->Call(arguments, result, static_cast<int32_t>(expression.extraArguments));
  resultCache[index] = result;
  cached = true;
  return result;
}

CGraphNode* CBehaviourGraphInstance::NodeOf(const CBehaviourActivation* activation) const {
  if (activation->index < 0 || static_cast<uint32_t>(activation->index) >= graph->nodeCount) return nullptr;
  return graph->nodes.image()[activation->index].image();
}

// Queues the action, so what the output leads to runs after the node's current call and not inside
// it.
void CBehaviourGraphInstance::FireOutput(CBehaviourActivation* activation, int32_t output) {
  const CGraphNode* node = NodeOf(activation);
  if (node && output >= 0 && static_cast<uint32_t>(output) < NodeEventOutputCount(*node))
    QueueAction(&node->outputActions.image()[output]);
}

const void* CBehaviourGraphInstance::GetInput(CBehaviourActivation* activation, int32_t input) {
  const CGraphNode* node = NodeOf(activation);
  if (!node || input < 0 || static_cast<uint32_t>(input) >= NodeInputCount(*node)) return theNullValue;
  return Evaluate(node->inputReferences.image()[input]);
}

// Copies as many bytes as the output is declared to have, so the source must hold that many.
// Returns that size, or 0 when the activation, output or source is refused.
int32_t CBehaviourGraphInstance::SetOutput(CBehaviourActivation* activation, int32_t output, const void* source) {
  const CGraphNode* node = NodeOf(activation);
  if (!node || !source || output < 0 || static_cast<uint32_t>(output) >= NodeOutputCount(*node)) return 0;
  const uint32_t size = NodeOutputSize(*node, static_cast<uint32_t>(output));
  // The source may be this very slot, as Evaluate hands out slot pointers; memmove allows the
  // overlap.
  void* value = nodeSlots[activation->index].outputs[output];
  // Most values are one word: copied without a call.
  if (size == 4 && value != source) std::memcpy(value, source, 4);
  else std::memmove(value, source, size);
  // Cached expressions may have read the old value.
  stale = true;
  return static_cast<int32_t>(size);
}

int32_t CBehaviourGraphInstance::ExtraCount(CBehaviourActivation* activation, uint8_t CGraphNode::*count) const {
  const CGraphNode* node = NodeOf(activation);
  return node ? node->*count : 0;
}
int32_t CBehaviourGraphInstance::ExtraEventInputs(CBehaviourActivation* activation) {
  return ExtraCount(activation, &CGraphNode::extraEventInputs);
}
int32_t CBehaviourGraphInstance::ExtraEventOutputs(CBehaviourActivation* activation) {
  return ExtraCount(activation, &CGraphNode::extraEventOutputs);
}
int32_t CBehaviourGraphInstance::ExtraInputValues(CBehaviourActivation* activation) {
  return ExtraCount(activation, &CGraphNode::extraInputValues);
}
int32_t CBehaviourGraphInstance::ExtraOutputValues(CBehaviourActivation* activation) {
  return ExtraCount(activation, &CGraphNode::extraOutputValues);
}

// Tells two failures apart: kUnknownValueSize means the context is not a graph instance, 0 means
// the graph has no such node or value.
uint32_t NodeValueSize(CBehaviourActivation* activation, bool output, uint32_t index) {
  auto* instance = dynamic_cast<CBehaviourGraphInstance*>(activation->context);
  if (!instance) return kUnknownValueSize;
  if (activation->index < 0 || static_cast<uint32_t>(activation->index) >= instance->graph->nodeCount) return 0;
  const CGraphNode& node = *instance->graph->nodes.get()[activation->index].get();
  if (output) return index < NodeOutputCount(node) ? NodeOutputSize(node, index) : 0;
  return index < NodeInputCount(node) ? NodeInputSize(node, index) : 0;
}
