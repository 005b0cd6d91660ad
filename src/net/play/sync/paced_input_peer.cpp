/*
 * Sends this machine's sampled input as delta frames at a steady pace, and gives the other
 * machine's frames due times in a queue from which the match takes them. SendPass runs on the send
 * thread and owns lastLocal, the loss counts and the pass counter, while OnFrame fills the queue
 * and NextFrame empties it through the pacing hooks. Begin needs a transport, its own or a bound
 * session's, before it sets running; until then SendPass and OnFrame do nothing. Stop joins the
 * thread before it deletes the session, because SendPass uses the transport.
 */
#include "net/play/sync/paced_input_peer.h"

#include <algorithm>
#include <cstring>

#include "net/play/sync/frame_coding.h"
#include "net/play/sync/peer_session.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/print.h"

namespace {

// The peer the static pacing hooks forward to; while it is null they answer 0.
CPacedInputPeer* g_pacedInput = nullptr;

void pacedNoPacing() {}

// The kinds of the requests, in the order the send thread sends them.
constexpr struct {
  CRemoteInputPeer::Request request;
  int kind;
} kPacedRequests[] = {
    {CRemoteInputPeer::REQ_PAUSE, NETCTL_PAUSE},         {CRemoteInputPeer::REQ_RESTART, NETCTL_RESTART},
    {CRemoteInputPeer::REQ_READY, NETCTL_READY},         {CRemoteInputPeer::REQ_RESYNC_ON, NETCTL_RESYNC_ON},
    {CRemoteInputPeer::REQ_RESYNC_OFF, NETCTL_RESYNC_OFF}, {CRemoteInputPeer::REQ_PAD_SLOT, NETCTL_PAD_SLOT},
};
// Due times of frames that arrive while the last is still ahead, and of the
// repeats of one frame (milliseconds, less the drift).
constexpr int32_t kArrivalStep = 26;
// Drift grows by this for each frame that arrives early, so the gaps in such a run shrink: 26, 19,
// 12, 5 ms. The first late frame sets drift back to 0.
constexpr int32_t kDriftStep = 7;
constexpr int32_t kRepeatStep = 33;

}  // namespace

CPacedInputPeer::CPacedInputPeer(int32_t)
    : services(&gameServices), time(NetClockTime_Monotonic()) {
  NETFRAME_Clear(lastLocal);
  NETFRAME_Clear(lastRemote);
}

CPacedInputPeer::CPacedInputPeer(CInputPeerTransport* transport, CInputPeerServices* services, const NetClockTime* time)
    : transport(transport), services(services), time(time && time->now ? *time : NetClockTime_Monotonic()) {
  NETFRAME_Clear(lastLocal);
  NETFRAME_Clear(lastRemote);
}

CPacedInputPeer::~CPacedInputPeer() { Stop(); }

// The count is cut to 32 bits, so due times are compared through the sign of a difference. A
// frequency below 1 is taken as 1 to avoid a division by zero.
int32_t CPacedInputPeer::NowMs() const {
  return static_cast<int32_t>(time.now(time.context) * 1000 / std::max<int64_t>(time.frequency, 1));
}

bool CPacedInputPeer::bindSession() {
  CZYVComm* comm = CZYVComm::Instance();
  NILSession* link = comm ? comm->Session() : nullptr;
  if (!link || !link->hostAddress) {
    PRINT_print(PRINT_NET, "CPacedInputPeer::Start - no network session\n");
    return false;
  }
  session = CPeerSessionLink::OpenFor(link, link->hostAddress->id, CPeerSessionLink::kPaced, this);
  if (!session) return false;
  transport = session;
  // The hooks carry no object pointer, so the peer is published before they are installed.
  g_pacedInput = this;
  INPUTPACE_install(pacedNoPacing, pacedNoPacing, nextFrameHook, frameTimeHook);
  return true;
}

int CPacedInputPeer::nextFrameHook(uint8_t* frame) { return g_pacedInput ? g_pacedInput->NextFrame(frame) : 0; }

int32_t CPacedInputPeer::frameTimeHook() { return g_pacedInput ? g_pacedInput->FrameTime() : 0; }

bool CPacedInputPeer::Begin(bool threaded) {
  if (running.load()) return true;
  if (!transport && !bindSession()) return false;
  // The first frame to arrive after this moment counts as late and is due at once.
  lastDue = NowMs();
  // The first message tells the other machine that this one is there.
  for (int tries = 0; !transport->SendFrame(nullptr, 0); ++tries) {
    CZYVComm* comm = CZYVComm::Instance();
    // The wait lasts about 5 seconds (500 sleeps of 10 ms) and ends early once an in-game flag is
    // set. In both cases the start goes on without the message.
    if ((comm && comm->InGameFlag() != 0) || tries >= kStartTries) {
      PRINT_print(PRINT_NET, "CPacedInputPeer::Start - the first message was not taken\n");
      break;
    }
    SLEEP_ms(10);
  }
  // Set before the thread starts, because threadMain leaves its loop when it reads false.
  running.store(true);
  if (threaded) {
    if (!THREAD_startdevice(&thread, threadMain, this, 0, 0, THREAD_NORMAL)) {
      PRINT_print(PRINT_NET, "CPacedInputPeer::Start - the send thread did not start\n");
      running.store(false);
      return false;
    }
    threadRunning = true;
  }
  return true;
}

void CPacedInputPeer::threadMain(void* self) {
  auto* peer = static_cast<CPacedInputPeer*>(self);
  while (peer->running.load()) {
    peer->SendPass();
    SLEEP_ms(kSendMs);
  }
}

void CPacedInputPeer::Stop() {
  running.store(false);
  if (threadRunning) {
    THREAD_wait(&thread, 0);
    THREAD_close(&thread);
    threadRunning = false;
  }
  // A peer over a caller's transport never became g_pacedInput, so it leaves the installed pacing
  // alone.
  if (g_pacedInput == this) {
    g_pacedInput = nullptr;
    INPUTPACE_reset();
    INPUTPACE_install();
  }
  if (session) {
    delete session;
    session = nullptr;
    transport = nullptr;
  }
}

void CPacedInputPeer::End() {
  // This ends the sending only; running stays set, and the empty frame below is due at once.
  ending.store(true);
  uint8_t empty[NETFRAME_BYTES];
  NETFRAME_Clear(empty);
  queue.Push(empty, NETFRAME_BYTES, NowMs());
}

void CPacedInputPeer::Tell(int what) {
  if (what == 2) services->PostMessage(CTRL_CMD_START_FACEOFF, nullptr, 0);
}

void CPacedInputPeer::Raise(CRemoteInputPeer::Request request, uint32_t word) {
  if (request < 0 || request >= CRemoteInputPeer::REQ_COUNT) return;
  // The word is stored before the flag, so a send thread that sees the flag also reads the new
  // word. Raising a request twice before it is sent sends it once.
  if (request == CRemoteInputPeer::REQ_PAD_SLOT) padWord.store(word);
  requests[request].store(1);
}

// Sends at most one request a pass. A refused one keeps its flag and holds back those after it in
// the table.
void CPacedInputPeer::sendRequest() {
  for (const auto& entry : kPacedRequests) {
    if (!requests[entry.request].load()) continue;
    uint8_t word[4];
    const uint32_t value = padWord.load();
    for (int i = 0; i < 4; ++i) word[i] = static_cast<uint8_t>(value >> (8 * i));
    if (transport->SendControl(entry.kind, word, entry.kind == NETCTL_PAD_SLOT ? 4 : 0))
      requests[entry.request].store(0);
    return;
  }
}

void CPacedInputPeer::SendPass() {
  if (!running.load() || ending.load()) return;
  std::lock_guard hold(sendLock);
  sendRequest();
  // Requests go out on each pass, frames only on each interval-th: with interval 2, on passes 0,
  // 2, 4.
  if (intervalCount++ % interval.load() != 0) return;
  uint8_t frame[NETFRAME_BYTES];
  NETFRAME_Clear(frame);
  services->SampleFrame(frame);
  frame[NETFRAME_LENGTH] = NETFRAME_FULL_BYTES;
  // The receiver plays the frame this many times, which fills the passes that send nothing.
  frame[NETFRAME_REPEAT] = static_cast<uint8_t>(interval.load());
  uint8_t kept[NETFRAME_BYTES];
  std::memcpy(kept, lastLocal, sizeof kept);
  uint8_t packet[NETFRAME_MAX_PACKET];
  int length = NetFrame_EncodeDelta(frame, packet, lastLocal, firstFrame);
  bool sent = false;
  if (length > 0) {
    // One byte is held back for the lag byte, which this peer sends as 0 and OnFrame cuts off
    // again.
    length = services->AttachRecords(packet, length, NETFRAME_MAX_PACKET - 1);
    packet[length++] = 0;
    sent = transport->SendFrame(packet, length);
  }
  if (sent) {
    firstFrame = false;
    services->AcknowledgeRecords();
  } else {
    // The other machine never got this frame, so the next delta must start from the older base. A
    // counter of 0 makes the next pass try again at once.
    std::memcpy(lastLocal, kept, sizeof kept);
    intervalCount = 0;
  }
  interval.store(NetSendInterval(&stats, sent, interval.load(), 1, 2, false));
}

int CPacedInputPeer::OnFrame(const uint8_t* packet, int length) {
  // The other machine's first message is empty.
  if (!running.load() || length <= 1) return 0;
  if (length > NETFRAME_MAX_PACKET) {
    PRINT_print(PRINT_NET, "CPacedInputPeer::OnFrame - packet of %d bytes refused\n", length);
    return 0;
  }
  uint8_t full[NETFRAME_BYTES];
  if (!NetFrame_DecodeDelta(packet, length - 1, lastRemote, full)) return 0;
  if (CHUNK_find(CTRL_CMD_MENU_REQUEST, full)) paused.store(true);
  if (CHUNK_find(CTRL_CMD_RESUME, full) || CHUNK_find(CTRL_CMD_RESTART, full)) paused.store(false);
  const int32_t now = NowMs();
  int32_t due;
  // Example: a frame at 1000 with lastDue 990 is due at 1000. Two more arriving in that same
  // millisecond are due at 1026 and 1045.
  if (lastDue - now < 0) {
    due = now;
    drift = 0;
  } else {
    due = lastDue + kArrivalStep - drift;
    drift += kDriftStep;
  }
  const bool carries = full[NETFRAME_FLAGS] & NETFRAME_STATE_FLAGS;
  // A paused match drops plain frames. A resume chunk has already cleared paused above, so its own
  // frame gets through.
  if (paused.load() && !carries) return 0;
  const int repeats = full[NETFRAME_REPEAT];
  // A frame is queued with all its repeats or not at all.
  if (queue.Free() < repeats) return 0;
  full[NETFRAME_REPEAT] = 1;
  queue.Push(full, NETFRAME_BYTES, due);
  // Only the first copy keeps its messages, so they are delivered once. The others hold just the
  // 104-byte head and follow 33 ms apart, less the drift.
  full[NETFRAME_FLAGS] = static_cast<uint8_t>(full[NETFRAME_FLAGS] & ~NETFRAME_STATE_FLAGS);
  for (int copy = 1; copy < repeats; ++copy) {
    due += kRepeatStep - drift;
    queue.Push(full, NETFRAME_FULL_BYTES, due);
  }
  lastDue = due;
  return 0;
}

int CPacedInputPeer::NextFrame(uint8_t* out) {
  int length = 0;
  int32_t due = 0;
  const uint8_t* frame = queue.Peek(0, &length, &due);
  if (!frame || due - NowMs() > 0) return 0;
  // A repeat is stored without its chain, so the rest of out has to be zeroed.
  std::memset(out, 0, NETFRAME_BYTES);
  std::memcpy(out, frame, static_cast<size_t>(length));
  queue.Pop(0);
  frameTime = due;
  return 1;
}
