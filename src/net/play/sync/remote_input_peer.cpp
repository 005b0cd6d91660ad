/*
 * Runs a match in lock step: a merged frame is queued for the simulation only when both machines
 * have supplied input for it. Clock ticks drive frameStep, which polls the session, sends the
 * local frame and keeps it in localQueue; OnFrame fills remoteQueue, and MergeStep pairs the
 * fronts of the two. The host also compares consistency records and turns control requests into
 * messages, while the joiner sends its requests to the host. Start binds the session, the start
 * handshake sets the link running, End lets it finish on empty frames, and Stop releases what
 * Start made.
 */
#include "net/play/sync/remote_input_peer.h"

#include <algorithm>
#include <cstring>

#include "cmn/feng_support/ingame_menus.h"
#include "net/play/input_sync.h"
#include "net/play/sync/frame_coding.h"
#include "net/play/sync/match_checks.h"
#include "net/play/sync/peer_session.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/print.h"

namespace {

// The peer the input pacing asks for frames.
CRemoteInputPeer* g_pacedPeer = nullptr;

void noPacing() {}

// The kinds a request of the menus is sent as, in the order they are handled.
constexpr int kRequestKinds[CRemoteInputPeer::REQ_COUNT] = {NETCTL_PAUSE,      NETCTL_RESTART, NETCTL_RESYNC_ON,
                                                            NETCTL_RESYNC_OFF, NETCTL_READY,   NETCTL_PAD_SLOT, 0};

// Low byte first whatever the machine's own order, so both sides read the same word.
void put32(uint8_t* out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t get32(const uint8_t* in) {
  return static_cast<uint32_t>(in[0]) | static_cast<uint32_t>(in[1]) << 8 | static_cast<uint32_t>(in[2]) << 16 |
         static_cast<uint32_t>(in[3]) << 24;
}

}  // namespace

void CInputPeerServices::SampleFrame(uint8_t* frame) { GMSampleInputFrame(frame, 1); }

bool CInputPeerServices::PostMessage(int code, const void* payload, int length) {
  return GMPostMenuAction(0, code, payload, length) != 0;
}

bool CInputPeerServices::RequestPending() { return CTRL_requestpending(); }

int32_t CInputPeerServices::ClockValue() { return NETSYNC_ClockValue(); }

// Stand-in: the game flow has no special state word yet, so a paused match queues only frames with messages.
bool CInputPeerServices::SpecialState() { return false; }

// Without a sync object the offset comes back unchanged, which the callers read as no records
// added.
int CInputPeerServices::AttachRecords(uint8_t* packet, int offset, int capacity) {
  CNetInputSync* sync = CNetInputSync::Instance();
  return sync ? sync->AttachPending(packet, offset, capacity) : offset;
}

void CInputPeerServices::AcknowledgeRecords() {
  if (CNetInputSync* sync = CNetInputSync::Instance()) sync->Acknowledge();
}

CNetInputRings* CInputPeerServices::Rings() { return CNetInputRings::Instance(); }

void CInputPeerServices::ReportResult() {
  COnlineSession* session = COnlineSession::Instance();
  if (!session) return;
  // The report must come first, because the session is destroyed below.
  session->ReportResult(false);
  session->StopIdle();
  COnlineSession::Destroy();
}

void CInputPeerServices::Desync(int result) { NETSYNC_ReportDesync(result); }

void CInputPeerServices::OpponentLeft() {
  if (CZYVComm* comm = CZYVComm::Instance()) comm->SetInGameFlag(1);
}

CRemoteInputPeer::CRemoteInputPeer(int32_t) : services(&gameServices) {
  NETFRAME_Clear(lastLocal);
  NETFRAME_Clear(lastRemote);
}

CRemoteInputPeer::CRemoteInputPeer(bool host, int remotePlayer, NetFrameClock* clock, CInputPeerTransport* transport,
                                   CInputPeerServices* services)
    : host(host), remotePlayer(remotePlayer), clock(clock), transport(transport), services(services) {
  players[1] = remotePlayer;
  NETFRAME_Clear(lastLocal);
  NETFRAME_Clear(lastRemote);
}

CRemoteInputPeer::~CRemoteInputPeer() { Stop(); }

// A failed bind leaves the state at LINK_NEW: Start can be tried again, End does nothing and
// Finished answers true.
void CRemoteInputPeer::Start() {
  if (state != LINK_NEW) return;
  if (!transport && !bindSession()) return;
  state = LINK_STARTING;
}

bool CRemoteInputPeer::bindSession() {
  CZYVComm* comm = CZYVComm::Instance();
  NILSession* link = comm ? comm->Session() : nullptr;
  if (!link) {
    PRINT_print(PRINT_NET, "CRemoteInputPeer::Start - no network session\n");
    return false;
  }
  host = comm->Kind() == COMM_HOSTING;
  // The joining side plays with the session's host.
  remotePlayer = link->hostAddress ? link->hostAddress->id : 0;
  if (host) {
    // The chat users leave out the host itself: the one listed is the joiner.
    int32_t ids[2] = {-1, -1};
    if (comm->GetChatUsers(ids, nullptr, nullptr, 2) < 1) {
      PRINT_print(PRINT_NET, "CRemoteInputPeer::Start - nobody to play with\n");
      return false;
    }
    remotePlayer = ids[0];
  }
  // The host is player 0 in the rings, whatever its session id.
  players[0] = 0;
  players[1] = remotePlayer;
  session = CPeerSessionLink::OpenFor(link, remotePlayer, CPeerSessionLink::kLockStep, this);
  if (!session) return false;
  transport = session;
  INPUTPACE_reset();
  g_pacedPeer = this;
  // Only the frame source is replaced, since merged frames carry no due times of their own.
  INPUTPACE_install(noPacing, noPacing, nextFrameHook, INPUTPACE_frametime);
  if (!NetFrameClock::Create(30, 30, ClockCallback, this)) {
    // The session is already set, so Stop undoes the binding; ownsClock is still false, so it
    // destroys no clock.
    Stop();
    return false;
  }
  clock = NetFrameClock::Instance();
  ownsClock = true;
  CNetInputSync::Create();
  NETSYNC_BindSources();
  // Only the host compares the two machines' records, so only it needs rings.
  if (host) CNetInputRings::Create();
  PRINT_print(PRINT_NET, "CRemoteInputPeer::Start - %s, playing with player %d\n", host ? "hosting" : "joined",
              remotePlayer);
  return true;
}

int CRemoteInputPeer::nextFrameHook(uint8_t* frame) { return g_pacedPeer ? g_pacedPeer->NextFrame(frame) : 0; }

void CRemoteInputPeer::Stop() {
  // Without a session nothing was installed or created here, so a peer over the caller's clock and
  // transport is left as it is.
  if (!session) return;
  if (g_pacedPeer == this) g_pacedPeer = nullptr;
  CNetInputSync::Destroy();
  if (host) CNetInputRings::Destroy();
  INPUTPACE_reset();
  INPUTPACE_install();
  delete session;
  session = nullptr;
  transport = nullptr;
  if (ownsClock) NetFrameClock::Destroy();
  ownsClock = false;
  clock = nullptr;
}

void CRemoteInputPeer::ClockCallback(void* self, int ticks, int) { static_cast<CRemoteInputPeer*>(self)->OnTicks(ticks); }

// A running link takes several ticks in one step and owes the rest to the next frame's repeat
// count: 3 ticks add 2 to pendingTotal, and the frame goes out with repeat 3. In the other states
// each tick gets its own step.
void CRemoteInputPeer::OnTicks(int ticks) {
  if (ticks <= 0) return;
  if (state == LINK_RUNNING) {
    pendingTotal += ticks - 1;
    frameStep();
    return;
  }
  for (int i = 0; i < ticks; ++i) frameStep();
}

void CRemoteInputPeer::frameStep() {
  // Polled first, so that frames which have arrived can be merged in this same step and a
  // handshake message can still change the state tested below.
  if (session) session->Poll();
  if (host && state == LINK_RUNNING) hostCheck();
  uint8_t frame[NETFRAME_BYTES];
  NETFRAME_Clear(frame);
  services->SampleFrame(frame);
  frame[NETFRAME_LENGTH] = NETFRAME_FULL_BYTES;
  switch (state) {
    case LINK_STARTING:
      startingStep(frame);
      clock->CountFrame();
      break;
    case LINK_RUNNING:
      // Tries again to post the faceoff start that Tell could not get posted.
      if (readyPending) readyPending = !services->PostMessage(CTRL_CMD_START_FACEOFF, nullptr, 0);
      // Sending comes before merging, so a remote frame that is already waiting can be paired with
      // the local frame of this step.
      runningSend(frame);
      MergeStep();
      handleRequest();
      break;
    case LINK_ENDING: {
      // After the end no more input is exchanged; empty frames keep the simulation supplied.
      uint8_t empty[NETFRAME_BYTES];
      NETFRAME_Clear(empty);
      if (!clock->Enqueue(empty, NETFRAME_BYTES)) clock->CountFrame();
      break;
    }
    default: clock->CountFrame(); break;
  }
}

// While the checks agree (lastCheck 1), posts at most one wish a step: resume before restart
// before resync. A mismatch is reported once, and its result stays in lastCheck; the following
// steps then skip the comparison and only try to post a resync, which sets lastCheck back to 1.
void CRemoteInputPeer::hostCheck() {
  if (lastCheck == 1) {
    CNetInputRings* rings = services->Rings();
    // Without rings there is nothing to compare, which counts as agreement.
    const int result = rings ? rings->Check(2, players) : 1;
    if (result == 1) {
      if (flags[1]) {
        if (services->PostMessage(NETMSG_RESUME, nullptr, 0)) {
          // Cleared only once the message is posted, so a refused post is tried again next step.
          // The pad-slot claims start afresh with it.
          flags[1] = 0;
          std::memset(padSlots, 0, sizeof padSlots);
        }
      } else if (flags[3]) {
        if (services->PostMessage(NETMSG_RESTART, nullptr, 0)) {
          flags[3] = 0;
          std::memset(padSlots, 0, sizeof padSlots);
        }
      } else if (flags[2] && !services->RequestPending()) {
        uint8_t value[4];
        put32(value, static_cast<uint32_t>(services->ClockValue()));
        if (services->PostMessage(NETMSG_RESYNC, value, 4)) flags[2] = 0;
      }
      return;
    }
    lastCheck = result;
    services->Desync(result);
  }
  uint8_t value[4];
  put32(value, static_cast<uint32_t>(services->ClockValue()));
  if (services->PostMessage(NETMSG_RESYNC, value, 4)) lastCheck = 1;
}

// The joiner repeats its start message each step until the host's answer arrives, and the host
// just waits for it. No frame is sent yet.
void CRemoteInputPeer::startingStep(uint8_t* frame) {
  if (!host) {
    uint8_t tick[4];
    put32(tick, static_cast<uint32_t>(clock->Ticks()));
    transport->SendControl(NETCTL_START, tick, 4);
  }
  // No message can reach the match yet, so the wish is kept and startRunning posts it as a pause.
  if (CHUNK_find(CTRL_CMD_MENU_REQUEST, frame)) pauseRequest = true;
  frame[NETFRAME_FLAGS] = static_cast<uint8_t>(frame[NETFRAME_FLAGS] & ~NETFRAME_MESSAGES);
}

void CRemoteInputPeer::runningSend(uint8_t* frame) {
  if (intervalCount++ % interval != 0) return;
  bool sent = false;
  if (localQueue.Free() > 0) {
    // The count covers this step and the ticks owed, held to what one byte can carry.
    frame[NETFRAME_REPEAT] = static_cast<uint8_t>(std::min(pendingTotal + interval, 255));
    frame[NETFRAME_STEP] = stepTotal;
    uint8_t kept[NETFRAME_BYTES];
    // NetFrame_EncodeDelta works on lastLocal, so the old base is saved for a send that fails.
    std::memcpy(kept, lastLocal, sizeof kept);
    uint8_t packet[NETFRAME_MAX_PACKET];
    int length = NetFrame_EncodeDelta(frame, packet, lastLocal, firstFrame);
    if (length > 0) {
      if (host) {
        // The host's own records go straight into its rings as player 0.
        uint8_t records[NETFRAME_MAX_PACKET];
        records[0] = 0;
        records[1] = 0;
        // The records begin at offset 2 of this scratch buffer, so an end of 26 means two of them.
        const int end = services->AttachRecords(records, 2, sizeof records);
        if (CNetInputRings* rings = services->Rings()) {
          for (int at = 2; at + NETFRAME_RECORD_BYTES <= end; at += NETFRAME_RECORD_BYTES)
            rings->Store(0, records + at, 2, players);
        }
        // These records never travel, so the host is done with them whether or not the frame goes
        // out. The joiner acknowledges only after a successful send, which lets unsent records be
        // attached again.
        services->AcknowledgeRecords();
      } else {
        length = services->AttachRecords(packet, length, NETFRAME_MAX_PACKET - 1);
      }
      // Reduced to fit one byte. The same value is sent and queued locally, so both machines merge
      // with the same pair of lags.
      const int32_t lag = clock->LagAverage() % 255;
      packet[length++] = static_cast<uint8_t>(lag);
      if (transport->SendFrame(packet, length)) {
        firstFrame = false;
        // Queued only once it is sent: a frame the other machine never gets must not be merged
        // here, or the two simulations would part.
        localQueue.Push(frame, NETFRAME_BYTES, lag);
        stepTotal = static_cast<uint8_t>(stepTotal + frame[NETFRAME_REPEAT]);
        pendingTotal = 0;
        if (!host) services->AcknowledgeRecords();
        sent = true;
      }
    }
    if (!sent) std::memcpy(lastLocal, kept, sizeof kept);
  } else {
    // With a full queue nothing is sampled for sending, and this step is added to the next frame's
    // repeat count.
    pendingTotal += interval;
  }
  if (!sent) intervalCount = 0;
  // The lock-step interval stays 1: its floor and ceiling are both 1.
  interval = NetSendInterval(&stats, sent, interval, 1, 1, true);
}

void CRemoteInputPeer::MergeStep() {
  // A round needs a frame from each side, room for one merged frame and room for the messages of
  // both. Otherwise all stays queued for a later step.
  while (localQueue.Count() > 0 && remoteQueue.Count() > 0 && clock->HasRoom(1) && commands.HasRoom(2)) {
    // The host's frame comes first on both machines, so both merge and order messages alike.
    CUpdateQueue& first = host ? localQueue : remoteQueue;
    CUpdateQueue& second = host ? remoteQueue : localQueue;
    int32_t firstLag = 0;
    int32_t secondLag = 0;
    uint8_t* a = first.PeekMutable(0, nullptr, &firstLag);
    uint8_t* b = second.PeekMutable(0, nullptr, &secondLag);
    // The queued frames are changed in place below, so the merge and the message queue work from
    // these copies.
    uint8_t copyA[NETFRAME_BYTES];
    uint8_t copyB[NETFRAME_BYTES];
    std::memcpy(copyA, a, sizeof copyA);
    std::memcpy(copyB, b, sizeof copyB);
    localLag = host ? firstLag : secondLag;
    remoteLag = host ? secondLag : firstLag;
    // A frame that stands for several steps delivers its messages once.
    a[NETFRAME_FLAGS] = static_cast<uint8_t>(a[NETFRAME_FLAGS] & ~NETFRAME_STATE_FLAGS);
    b[NETFRAME_FLAGS] = static_cast<uint8_t>(b[NETFRAME_FLAGS] & ~NETFRAME_STATE_FLAGS);
    // When both frames repeat, their common steps are skipped and only counted. With repeats 3 and
    // 5, two are skipped, leaving 1 and 3; the round below then takes one from each, so the first
    // frame is popped and the second stays with 2.
    if (a[NETFRAME_REPEAT] > 1 && b[NETFRAME_REPEAT] > 1) {
      const int skipped = std::min(a[NETFRAME_REPEAT], b[NETFRAME_REPEAT]) - 1;
      for (uint8_t* frame : {a, b}) {
        frame[NETFRAME_REPEAT] = static_cast<uint8_t>(frame[NETFRAME_REPEAT] - skipped);
        frame[NETFRAME_STEP] = static_cast<uint8_t>(frame[NETFRAME_STEP] + skipped);
      }
      for (int i = 0; i < skipped; ++i) clock->CountFrame();
    }
    for (CUpdateQueue* queue : {&first, &second}) {
      uint8_t* frame = queue == &first ? a : b;
      frame[NETFRAME_STEP] = static_cast<uint8_t>(frame[NETFRAME_STEP] + 1);
      // A repeat count of 0 never reaches a queue: the decoder refuses it.
      if (--frame[NETFRAME_REPEAT] == 0) queue->Pop(0);
    }
    commands.PushMessages(copyA);
    commands.PushMessages(copyB);
    uint8_t merged[NETFRAME_BYTES];
    if (NetFrame_Merge(copyA, copyB, merged)) {
      // Done before the searches below, so that they also see the messages appended here.
      const bool messages = appendMessages(merged);
      // Paused follows the merged frame and not the local input, so both machines change it at the
      // same frame.
      if (CHUNK_find(CTRL_CMD_MENU_REQUEST, merged)) paused = true;
      if (CHUNK_find(CTRL_CMD_RESUME, merged) || CHUNK_find(CTRL_CMD_RESTART, merged)) paused = false;
      // A paused match gets only frames with messages, so a resume can still reach it; the others
      // are just counted.
      if (paused && !messages && !services->SpecialState()) clock->CountFrame();
      else clock->Enqueue(merged, NETFRAME_BYTES);
    }
    if (++mergeRuns % kCorrectionRuns == 0) correctClock();
  }
}

// Moves waiting messages into the merged frame's chain, 72 bytes at most; what does not fit waits
// for a later frame. Chunks of 20 and 40 bytes land at offsets 104 and 124 and leave 12 bytes for
// a third.
bool CRemoteInputPeer::appendMessages(uint8_t* merged) {
  int used = 0;
  uint8_t* previous = nullptr;
  uint8_t chunk[256];
  while (commands.PopChunk(chunk, NETFRAME_MESSAGE_BYTES - used)) {
    uint8_t* at = merged + NETFRAME_CHAIN_OFFSET + used;
    std::memcpy(at, chunk, chunk[0]);
    // Each chunk is written as the last of the chain, and gets its follower bit only when another
    // one lands behind it.
    at[1] = static_cast<uint8_t>(at[1] & ~NETFRAME_CHAINED);
    if (previous) previous[1] = static_cast<uint8_t>(previous[1] | NETFRAME_CHAINED);
    previous = at;
    used += chunk[0];
  }
  if (used) merged[NETFRAME_FLAGS] = static_cast<uint8_t>(merged[NETFRAME_FLAGS] | NETFRAME_CHAINED);
  return used > 0;
}

// Gives a machine that lags behind extra ticks. With no local frame left it adds one for each
// waiting remote frame; with no remote frame waiting it adds half the lag difference when that
// exceeds 2, so lags of 9 and 4 add 2.
void CRemoteInputPeer::correctClock() {
  const int waiting = remoteQueue.Count();
  if (localQueue.Count() == 0 && waiting > 0) {
    clock->AddTicks(waiting);
  } else if (waiting == 0 && remoteLag - localLag > 2) {
    clock->AddTicks((remoteLag - localLag) / 2);
  }
}

void CRemoteInputPeer::Raise(Request request, uint32_t word) {
  if (request < 0 || request >= REQ_COUNT) return;
  requests[request] = 1;
  if (request == REQ_PAD_SLOT) padWord = word;
}

// Handles one request a step, in index order. One that fails keeps its flag and holds back those
// behind it.
void CRemoteInputPeer::handleRequest() {
  for (int request = 0; request < REQ_COUNT; ++request) {
    if (!requests[request]) continue;
    if (applyRequest(request)) requests[request] = 0;
    return;
  }
}

bool CRemoteInputPeer::applyRequest(int request) {
  // The report is made on each machine for itself and is never sent.
  if (request == REQ_REPORT) {
    services->ReportResult();
    return true;
  }
  const int kind = kRequestKinds[request];
  if (!host) {
    uint8_t word[4];
    put32(word, padWord);
    return transport->SendControl(kind, word, kind == NETCTL_PAD_SLOT ? 4 : 0);
  }
  uint8_t word[4];
  put32(word, padWord);
  // The host applies its own requests through the same path as the joiner's, with itself as sender
  // 0.
  return applyHostControl(kind, word, kind == NETCTL_PAD_SLOT ? 4 : 0, 0);
}

// Pause, restart and resync wishes are only noted in flags; hostCheck posts them once the checks
// agree. For the host's own requests, false means that the request is tried again.
bool CRemoteInputPeer::applyHostControl(int kind, const uint8_t* payload, int length, int sender) {
  switch (kind) {
    case NETCTL_RESYNC_ON: flags[2] = 1; return true;
    case NETCTL_RESYNC_OFF: flags[2] = 0; return true;
    case NETCTL_PAUSE: flags[1] = 1; return true;
    case NETCTL_RESTART: flags[3] = 1; return true;
    case NETCTL_READY: {
      uint8_t player[4];
      put32(player, static_cast<uint32_t>(sender));
      // When the post fails, the flags stay as they are; a posted ready drops a pause or restart
      // wish still waiting.
      if (!services->PostMessage(NETMSG_READY, player, 4)) return false;
      flags[1] = 0;
      flags[3] = 0;
      return true;
    }
    case NETCTL_PAD_SLOT: {
      if (length < 4) break;
      uint8_t notice[4];
      if (NetPadSlots_Toggle(padSlots, get32(payload), notice)) services->PostMessage(NETMSG_PAD_NOTICE, notice, 4);
      // Also true for a refused word, so the host does not repeat its own request with it.
      return true;
    }
    default: break;
  }
  PRINT_print(PRINT_NET, "CRemoteInputPeer::OnControl - kind %d of %d bytes refused\n", kind, length);
  return false;
}

void CRemoteInputPeer::Tell(int what) {
  if (what == 2) readyPending = !services->PostMessage(CTRL_CMD_START_FACEOFF, nullptr, 0);
}

void CRemoteInputPeer::End() {
  if (state == LINK_NEW) return;
  state = LINK_ENDING;
  // When this send fails, Finished repeats it on later calls.
  endSent = transport && transport->SendControl(NETCTL_ENDED, nullptr, 0);
}

// A link that never started counts as finished. An ending one is finished once the other machine
// has reported its end or left; it polls here so that this news is seen between clock steps too.
bool CRemoteInputPeer::Finished() {
  if (state != LINK_ENDING) return state == LINK_NEW;
  if (session) session->Poll();
  if (!endSent && transport) endSent = transport->SendControl(NETCTL_ENDED, nullptr, 0);
  return remoteEnded || remoteLeft;
}

bool CRemoteInputPeer::OnControl(int kind, const uint8_t* payload, int length) {
  // Taken in any state, since the other machine may reach its end first; the mark stays until
  // Finished asks.
  if (kind == NETCTL_ENDED) {
    if (length != 0) {
      PRINT_print(PRINT_NET, "CRemoteInputPeer::OnControl - an end of %d bytes refused\n", length);
      return false;
    }
    remoteEnded = true;
    return true;
  }
  if (kind == NETCTL_START || kind == NETCTL_STARTED) {
    // Each handshake kind goes one way: the host accepts only the start, the joiner only the
    // answer, and both must be 4 bytes long.
    if (length != 4 || (kind == NETCTL_START) != host) {
      PRINT_print(PRINT_NET, "CRemoteInputPeer::OnControl - handshake kind %d of %d bytes refused\n", kind, length);
      return false;
    }
    // The joiner's repeated starts may still arrive when the link runs; they are accepted without
    // effect.
    if (state != LINK_STARTING) return true;
    startRunning();
    // The answer hands the joiner's own tick value back to it.
    if (host) transport->SendControl(NETCTL_STARTED, payload, 4);
    return true;
  }
  if (!host) {
    PRINT_print(PRINT_NET, "CRemoteInputPeer::OnControl - kind %d is the host's to receive\n", kind);
    return false;
  }
  return applyHostControl(kind, payload, length, remotePlayer);
}

void CRemoteInputPeer::startRunning() {
  clock->CountBacklog();
  state = LINK_RUNNING;
  resend = false;
  if (pauseRequest) {
    const uint8_t mode[4] = {};
    if (services->PostMessage(NETMSG_PAUSE, mode, 4)) pauseRequest = false;
  }
}

int CRemoteInputPeer::OnFrame(const uint8_t* packet, int length) {
  if (state != LINK_RUNNING) return 0;
  // Tested before decoding, because decoding uses lastRemote as its base: a frame decoded but not
  // queued would leave a gap. The answer 1 says that it was not taken.
  if (remoteQueue.Free() == 0) return 1;
  if (!packet || length < NETFRAME_HEAD_BYTES + 1) {
    PRINT_print(PRINT_NET, "CRemoteInputPeer::OnFrame - packet of %d bytes refused\n", length);
    return 0;
  }
  uint8_t copy[NETFRAME_MAX_PACKET];
  // The last byte is the lag and not part of the body, so a packet of up to 233 bytes passes with
  // a body of 232.
  const int body = std::min(length - 1, NETFRAME_MAX_PACKET - 1);
  if (length - 1 > body) {
    PRINT_print(PRINT_NET, "CRemoteInputPeer::OnFrame - packet of %d bytes refused\n", length);
    return 0;
  }
  std::memcpy(copy, packet, static_cast<size_t>(body));
  if (host && (copy[NETFRAME_FLAGS] & NETFRAME_RECORDS)) {
    if (CNetInputRings* rings = services->Rings()) rings->TakeRecords(remotePlayer, copy, body, 2, players);
  }
  uint8_t full[NETFRAME_BYTES];
  if (!NetFrame_DecodeDelta(copy, body, lastRemote, full)) return 0;
  // The lag is stored with the frame, and MergeStep reads it back as remoteLag.
  remoteQueue.Push(full, NETFRAME_BYTES, packet[length - 1]);
  return 0;
}

void CRemoteInputPeer::OnUserLeft(int usersLeft) {
  // One user left means that only this machine remains in the session.
  if (usersLeft != 1) return;
  // After the match end the other machine leaving is its normal way out.
  if (state == LINK_ENDING) remoteLeft = true;
  else services->OpponentLeft();
}
