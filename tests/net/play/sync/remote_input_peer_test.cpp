// The lock-step peer: its frame step, merge step and control messages, and
// two peers side by side over an in-memory transport.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <random>
#include <vector>

#include "fuzz_seed.h"
#include "net/play/input_sync.h"
#include "net/play/sync/frame_coding.h"
#include "net/play/sync/peer_fuzz_input.h"
#include "net/play/sync/remote_input_peer.h"
#include "platform/app/ctrl.h"

namespace {

using PeerBytes = std::vector<uint8_t>;

// One machine's outgoing streams. refuse: the chance that a send is not taken.
struct PeerOutbox final : CInputPeerTransport {
  // The packets still under way: peerDeliver removes them once they are taken, whereas sentFrames
  // keeps them for the whole test.
  std::deque<PeerBytes> frames;
  std::deque<std::pair<int, PeerBytes>> controls;
  // Null means that no send is refused; a test that wants refusals sets both this and refuse.
  std::mt19937* random = nullptr;
  double refuse = 0;
  // Every packet and control message sent (a control message with its kind first).
  std::vector<PeerBytes> sentFrames;
  std::vector<PeerBytes> sentControls;

  // The draw lies in [0, 1), so refuse = 0 refuses nothing and refuse = 1 refuses each send.
  // Without a generator no number is drawn.
  bool refused() { return random && std::uniform_real_distribution<double>(0, 1)(*random) < refuse; }
  bool SendFrame(const uint8_t* packet, int length) override {
    // Decided before anything is stored, so a refused packet shows up neither in the stream nor in
    // the log.
    if (refused()) return false;
    frames.emplace_back(packet, packet + length);
    sentFrames.emplace_back(packet, packet + length);
    return true;
  }
  bool SendControl(int kind, const uint8_t* payload, int length) override {
    if (refused()) return false;
    controls.emplace_back(kind, PeerBytes(payload, payload + length));
    // A start with tick 1 is logged as five bytes, the kind and then 1, 0, 0, 0. The fuzz seeds
    // are built from entries of this form.
    PeerBytes logged{static_cast<uint8_t>(kind)};
    logged.insert(logged.end(), payload, payload + length);
    sentControls.push_back(logged);
    return true;
  }
};

// A machine's match: scripted pads in one slot, in-game messages recorded,
// consistency records from its own list.
struct PeerMatch final : CInputPeerServices {
  int slot = 0;
  // The count of frames sampled so far. Pads and message chunks are derived from it alone, so a
  // run can be repeated exactly.
  int sampled = 0;
  bool host = false;
  std::vector<std::pair<int, PeerBytes>> posted;
  std::vector<int> desyncs;
  int reports = 0;
  int left = 0;
  std::deque<PeerBytes> records;
  // How many records the latest packet carried. They stay in the list until AcknowledgeRecords
  // removes them.
  size_t attached = 0;
  // Every chunkEvery-th frame carries a message chunk (0: never).
  int chunkEvery = 0;
  // Posts refused before the ring takes them again.
  int refusePosts = 0;

  void SampleFrame(uint8_t* frame) override {
    ++sampled;
    // One bit per slot: slot 0 gives 0x1, slot 1 gives 0x2. The merged frame of both machines
    // therefore shows 0x3.
    NETFRAME_Set16(frame, NETFRAME_PRESENT, static_cast<uint16_t>(1u << slot));
    // Pads that hold their value for a few frames, then move.
    const uint64_t value = static_cast<uint64_t>(sampled / 4) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(slot);
    // The whole division changes the value at samples 4, 8, 12 and so on, and the factor spreads
    // the change over all eight bytes. Adding the slot makes the two machines' pads differ.
    std::memcpy(NETFRAME_Slot(frame, slot), &value, 8);
    if (chunkEvery && sampled % chunkEvery == 0) {
      // Byte 0 is the chunk's length, byte 1 tells host from joiner and has its top bit clear
      // because no further chunk follows, byte 2 is the kind. The sample number in byte 4 wraps at
      // 256.
      const uint8_t chunk[] = {6, static_cast<uint8_t>(host ? 1 : 2), 99, 0, static_cast<uint8_t>(sampled), 7};
      // The chunk counts only with this flag set; otherwise the bytes behind the head are not read
      // as messages.
      frame[NETFRAME_FLAGS] |= NETFRAME_CHAINED;
      std::memcpy(frame + NETFRAME_CHAIN_OFFSET, chunk, sizeof chunk);
    }
  }
  bool PostMessage(int code, const void* payload, int length) override {
    // Counts down one refusal per call, so a caller that tries again gets through after
    // refusePosts attempts.
    if (refusePosts > 0) {
      --refusePosts;
      return false;
    }
    const auto* bytes = static_cast<const uint8_t*>(payload);
    posted.emplace_back(code, PeerBytes(bytes, bytes + length));
    return true;
  }
  bool RequestPending() override { return false; }
  int32_t ClockValue() override { return 0x1234; }
  bool SpecialState() override { return false; }
  // Appends up to two records of 12 bytes and answers the new end of the packet. With three
  // records waiting and offset 17 they go to 17 and 29, the answer is 41, and the third waits for
  // a later packet.
  int AttachRecords(uint8_t* packet, int offset, int) override {
    attached = 0;
    // A record may begin at 196 at the latest and then ends at 208.
    while (attached < records.size() && attached < 2 && offset <= 196) {
      std::memcpy(packet + offset, records[attached].data(), 12);
      offset += 12;
      ++attached;
    }
    // Tells the receiver that records follow; a packet without records keeps the bit clear.
    if (attached) packet[1] |= 0x20;
    return offset;
  }
  // Removes just what the latest AttachRecords put into a packet, so it has to follow that call.
  // Records whose packet was not sent stay in front and go out again with the next one.
  void AcknowledgeRecords() override { records.erase(records.begin(), records.begin() + static_cast<long>(attached)); }
  // The joiner gets null, which leaves the comparing of records to the host.
  CNetInputRings* Rings() override { return host ? CNetInputRings::Instance() : nullptr; }
  void ReportResult() override { ++reports; }
  void Desync(int result) override { desyncs.push_back(result); }
  void OpponentLeft() override { ++left; }

  // Builds a 12-byte record: the counter in byte 0, the start mark in byte 1, the checksum in
  // bytes 4 to 7, zero elsewhere.
  void addRecord(uint8_t counter, bool start, int32_t checksum) {
    PeerBytes record(12, 0);
    record[0] = counter;
    record[1] = start ? 1 : 0;
    std::memcpy(&record[4], &checksum, 4);
    records.push_back(record);
  }
  std::vector<int> codes() const {
    std::vector<int> out;
    for (const auto& entry : posted) out.push_back(entry.first);
    return out;
  }
};

// Time stands still, so the clock advances by what AddTicks gives it and a test decides the exact
// number of ticks.
int64_t peerNoTime(void*) { return 0; }

// One machine: its clock, its peer, its match and its outbox.
struct PeerMachine {
  // The peer points at the outbox, the match and the clock. Members are destroyed in reverse
  // order, so it goes before all three; keep it declared after them.
  PeerOutbox out;
  PeerMatch match;
  std::unique_ptr<NetFrameClock> clock;
  std::unique_ptr<CRemoteInputPeer> peer;
  uint64_t hash = 1469598103934665603ull;
  // Entry i covers every byte of frames 0 to i. Two machines that agree at one index have
  // therefore run the same frames up to there, and one comparison is enough.
  std::vector<uint64_t> hashes;
  // Frames that held both machines' pads, and frames that carried messages.
  int both = 0;
  int messages = 0;

  explicit PeerMachine(bool host, int slot, const NetClockTime& time = NetClockTime{peerNoTime, nullptr, 30}) {
    match.host = host;
    match.slot = slot;
    clock = std::make_unique<NetFrameClock>(30, 30, nullptr, nullptr, time);
    peer = std::make_unique<CRemoteInputPeer>(host, host ? 1 : 0, clock.get(), &out, &match);
    // The clock and the peer need each other: the clock is built without a callback, the peer is
    // given the clock, and the callback is set last.
    clock->SetCallback(CRemoteInputPeer::ClockCallback, peer.get());
    peer->Start();
  }
  // Adds the ticks in one go and advances once, so tick(3) plays a machine that was held up for
  // three ticks and is not the same as three calls of tick().
  void tick(int ticks = 1) {
    clock->AddTicks(ticks);
    clock->Advance();
  }
  void run() {
    // Asked once before the loop, so the number of frames is fixed for this run. The loop ends
    // earlier if the queue runs dry.
    const int frames = clock->FramesToRun();
    uint8_t frame[NETFRAME_BYTES];
    for (int i = 0; i < frames && clock->NextFrame(frame); ++i) {
      for (uint8_t byte : frame) hash = (hash ^ byte) * 1099511628211ull;
      // Counts a frame when slots 0 and 1 are both present and no other is.
      both += NETFRAME_Present(frame) == 0x3 ? 1 : 0;
      messages += frame[NETFRAME_FLAGS] & NETFRAME_CHAINED ? 1 : 0;
      hashes.push_back(hash);
    }
  }
};

// Delivers what from sent to to, at most limit frames (the rest waits in the stream).
void peerDeliver(PeerMachine& from, PeerMachine& to, size_t limit = 1000) {
  // Control messages go first and are not limited, so a start or an end is not held up behind
  // delayed frames. The entry is copied before it is removed because the handler still needs its
  // payload.
  while (!from.out.controls.empty()) {
    auto [kind, payload] = from.out.controls.front();
    from.out.controls.pop_front();
    to.peer->OnControl(kind, payload.data(), static_cast<int>(payload.size()));
  }
  for (size_t n = 0; n < limit && !from.out.frames.empty(); ++n) {
    const PeerBytes& packet = from.out.frames.front();
    // The packet is removed only after the peer has taken it. A refusal ends the loop and leaves
    // it at the front, so the frames keep their order.
    if (to.peer->OnFrame(packet.data(), static_cast<int>(packet.size())) != 0) break;
    from.out.frames.pop_front();
  }
}

// Host and joiner through the start handshake, both running.
void peerStartBoth(PeerMachine& host, PeerMachine& joiner) {
  // The joiner's step puts its start into the outbox. It must reach the host before the way back
  // is delivered, because the host's answer exists only after that; the other way round the joiner
  // would still be waiting.
  joiner.tick();
  host.tick();
  peerDeliver(joiner, host);
  peerDeliver(host, joiner);
  ASSERT_EQ(host.peer->State(), CRemoteInputPeer::LINK_RUNNING);
  ASSERT_EQ(joiner.peer->State(), CRemoteInputPeer::LINK_RUNNING);
}

// A full-size frame for pushing straight into a queue, past the coding. Slot 3 gives the present
// mask 0x8; a negative slot leaves the mask empty.
PeerBytes peerFullFrame(int slot, uint8_t repeat) {
  PeerBytes frame(NETFRAME_BYTES, 0);
  NETFRAME_Clear(frame.data());
  frame[NETFRAME_REPEAT] = repeat;
  if (slot >= 0) NETFRAME_Set16(frame.data(), NETFRAME_PRESENT, static_cast<uint16_t>(1u << slot));
  return frame;
}

// The host's match asks for the rings through their global instance, so they are created before a
// test builds its machines and destroyed after the machines have gone out of scope.
class RemoteInputPeerTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(CNetInputRings::Create()); }
  void TearDown() override { CNetInputRings::Destroy(); }
};

}  // namespace

TEST_F(RemoteInputPeerTest, TheFirstFrameSendsEverySlotAndUnchangedPadsOnlyTheHead) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  // Two steps stay below the fourth sample, where the scripted pads first move, so the second
  // frame has the same pads as the first.
  joiner.tick();
  joiner.tick();
  ASSERT_EQ(joiner.out.frames.size(), 2u);
  // Forced: the head, the one present slot and the lag byte.
  EXPECT_EQ(joiner.out.frames[0].size(), 8u + 8u + 1u);
  // The pads held still: the head and the lag byte only.
  EXPECT_EQ(joiner.out.frames[1].size(), 8u + 1u);
}

TEST_F(RemoteInputPeerTest, TheJoinerStartsTheHandshakeAndTheHostAnswersWithItsTick) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  host.tick(3);
  EXPECT_TRUE(host.out.controls.empty());
  // Before the handshake the host's ticks pass as frames already run, without a message to the
  // joiner.
  EXPECT_EQ(host.clock->FramesRun(), 3);
  joiner.tick();
  ASSERT_EQ(joiner.out.controls.size(), 1u);
  EXPECT_EQ(joiner.out.controls[0].first, NETCTL_START);
  // The joiner's frame clock stood at one tick.
  EXPECT_EQ(joiner.out.controls[0].second, (PeerBytes{1, 0, 0, 0}));
  peerDeliver(joiner, host);
  ASSERT_EQ(host.out.controls.size(), 1u);
  EXPECT_EQ(host.out.controls[0].first, NETCTL_STARTED);
  // The answer names tick 1, as the joiner's start did, although the host had already counted
  // three frames.
  EXPECT_EQ(host.out.controls[0].second, (PeerBytes{1, 0, 0, 0}));
  EXPECT_EQ(host.peer->State(), CRemoteInputPeer::LINK_RUNNING);
  // The host's backlog of counted frames is run.
  EXPECT_EQ(host.clock->Queued(), 0);
  // Handshake messages from the wrong side or of the wrong size are refused.
  const uint8_t tick[4] = {};
  EXPECT_FALSE(joiner.peer->OnControl(NETCTL_START, tick, 4));
  // The host does take a start, so here it is the three bytes instead of four that get it refused.
  EXPECT_FALSE(host.peer->OnControl(NETCTL_START, tick, 3));
}

TEST_F(RemoteInputPeerTest, RepeatCountsOfThreeOnBothSidesCountTwoAndConsumeOneStep) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  // The handshake may already have counted frames, so the test looks at the difference.
  const int run = host.clock->FramesRun();
  ASSERT_TRUE(host.peer->LocalQueue().Push(peerFullFrame(0, 3).data(), NETFRAME_BYTES, 0));
  ASSERT_TRUE(host.peer->RemoteQueue().Push(peerFullFrame(1, 3).data(), NETFRAME_BYTES, 0));
  // Both frames stand for three steps. Two are counted as run and the last becomes one queued
  // frame, 2 + 1 = 3, so the clock loses no step although each queue gives up a single entry.
  host.peer->MergeStep();
  EXPECT_EQ(host.clock->FramesRun() - run, 2);
  EXPECT_EQ(host.clock->Queued(), 1);
  EXPECT_EQ(host.peer->LocalQueue().Count(), 0);
  EXPECT_EQ(host.peer->RemoteQueue().Count(), 0);
}

TEST_F(RemoteInputPeerTest, TwoFramesClaimingSlotThreeQueueNothing) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  ASSERT_TRUE(host.peer->LocalQueue().Push(peerFullFrame(3, 1).data(), NETFRAME_BYTES, 0));
  ASSERT_TRUE(host.peer->RemoteQueue().Push(peerFullFrame(3, 1).data(), NETFRAME_BYTES, 0));
  // Both sides have the present mask 0x8, so the two frames cannot be merged into one.
  host.peer->MergeStep();
  EXPECT_EQ(host.clock->Queued(), 0);
  // The frame is used up all the same, so the same pair does not come round again at the next
  // step.
  EXPECT_EQ(host.peer->LocalQueue().Count(), 0);
}

TEST_F(RemoteInputPeerTest, AFullRemoteQueueLeavesTheFrameInTheStream) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  for (int i = 0; i < CRemoteInputPeer::kQueueFrames; ++i)
    ASSERT_TRUE(host.peer->RemoteQueue().Push(peerFullFrame(1, 1).data(), NETFRAME_BYTES, 0));
  joiner.tick();
  ASSERT_EQ(joiner.out.frames.size(), 1u);
  const PeerBytes packet = joiner.out.frames.front();
  // 1 means not taken: the transport has to keep the packet and offer it again.
  EXPECT_EQ(host.peer->OnFrame(packet.data(), static_cast<int>(packet.size())), 1);
  host.peer->RemoteQueue().Pop(0);
  // The very same bytes are taken once a place is free, so the refusal must not have changed what
  // the next packet is decoded against.
  EXPECT_EQ(host.peer->OnFrame(packet.data(), static_cast<int>(packet.size())), 0);
  EXPECT_EQ(host.peer->RemoteQueue().Count(), CRemoteInputPeer::kQueueFrames);
}

TEST_F(RemoteInputPeerTest, ControlMessagesActAtTheHostOnly) {
  const struct {
    int kind;
    int flag1, flag2, flag3;
    std::vector<int> posted;
  } rows[] = {
      {NETCTL_RESYNC_ON, 0, 1, 0, {}},
      {NETCTL_PAUSE, 1, 0, 0, {}},
      {NETCTL_RESTART, 0, 0, 1, {}},
      {NETCTL_READY, 0, 0, 0, {NETMSG_READY}},
  };
  for (const auto& row : rows) {
    // New machines for each row, so that no flag of an earlier row is left. The handshake is left
    // out: these messages act before the link runs.
    PeerMachine host(true, 0);
    PeerMachine joiner(false, 1);
    EXPECT_TRUE(host.peer->OnControl(row.kind, nullptr, 0)) << row.kind;
    EXPECT_EQ(host.peer->RequestFlag(1), row.flag1) << row.kind;
    EXPECT_EQ(host.peer->RequestFlag(2), row.flag2) << row.kind;
    EXPECT_EQ(host.peer->RequestFlag(3), row.flag3) << row.kind;
    EXPECT_EQ(host.match.codes(), row.posted) << row.kind;
    // The joining side takes none of them.
    EXPECT_FALSE(joiner.peer->OnControl(row.kind, nullptr, 0)) << row.kind;
    EXPECT_TRUE(joiner.match.posted.empty());
  }
  PeerMachine host(true, 0);
  host.peer->OnControl(NETCTL_PAUSE, nullptr, 0);
  host.peer->OnControl(NETCTL_RESYNC_ON, nullptr, 0);
  host.peer->OnControl(NETCTL_RESYNC_OFF, nullptr, 0);
  // Switching resync off takes back flag 2 alone; the pause flag stays until ready arrives below.
  EXPECT_EQ(host.peer->RequestFlag(2), 0);
  // Ready clears the pause and restart flags and carries the sender's id.
  host.peer->OnControl(NETCTL_READY, nullptr, 0);
  EXPECT_EQ(host.peer->RequestFlag(1), 0);
  ASSERT_EQ(host.match.posted.size(), 1u);
  EXPECT_EQ(host.match.posted[0].second, (PeerBytes{1, 0, 0, 0}));
  // A pad-slot claim posts its notice; a short word is refused.
  const uint32_t word = NetPadSlots_Word(2, true, 1, 7);
  uint8_t bytes[4];
  std::memcpy(bytes, &word, 4);
  // Slot 2 of side 1 is index 1 * 3 + 2 = 5. The notice 1, 2, 7, 1 reads granted, slot 2, player
  // 7, side 1.
  EXPECT_TRUE(host.peer->OnControl(NETCTL_PAD_SLOT, bytes, 4));
  EXPECT_EQ(host.peer->PadSlots()[5], 7);
  EXPECT_EQ(host.match.posted.back(), (std::pair<int, PeerBytes>{NETMSG_PAD_NOTICE, {1, 2, 7, 1}}));
  EXPECT_FALSE(host.peer->OnControl(NETCTL_PAD_SLOT, bytes, 3));
  // An end has no payload, so four bytes make it invalid, and the number after it belongs to no
  // kind.
  EXPECT_FALSE(host.peer->OnControl(NETCTL_ENDED, bytes, 4));
  EXPECT_FALSE(host.peer->OnControl(NETCTL_ENDED + 1, nullptr, 0));
}

TEST_F(RemoteInputPeerTest, RequestsGoOutOneAFrameStepInTheirOrder) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  // Raised in another order than they go out: the peer picks by its own fixed order, pause, ready,
  // pad slot. The report is no control message and ends in ReportResult on the joiner itself.
  joiner.peer->Raise(CRemoteInputPeer::REQ_REPORT);
  joiner.peer->Raise(CRemoteInputPeer::REQ_READY);
  joiner.peer->Raise(CRemoteInputPeer::REQ_PAUSE);
  joiner.peer->Raise(CRemoteInputPeer::REQ_PAD_SLOT, NetPadSlots_Word(0, true, 0, 3));
  // One step for each of the four requests, since a step handles one of them.
  for (int i = 0; i < 4; ++i) joiner.tick();
  std::vector<int> kinds;
  for (const auto& control : joiner.out.controls) kinds.push_back(control.first);
  EXPECT_EQ(kinds, (std::vector<int>{NETCTL_PAUSE, NETCTL_READY, NETCTL_PAD_SLOT}));
  EXPECT_EQ(joiner.match.reports, 1);
  peerDeliver(joiner, host);
  EXPECT_EQ(host.peer->PadSlots()[0], 3);
  // The host applies its own requests at once; flag 1 becomes message 15.
  host.peer->Raise(CRemoteInputPeer::REQ_PAUSE);
  host.tick();
  EXPECT_EQ(host.peer->RequestFlag(1), 1);
  host.tick();
  EXPECT_EQ(host.peer->RequestFlag(1), 0);
  EXPECT_EQ(host.peer->PadSlots()[0], 0);
  EXPECT_NE(std::find(host.match.codes().begin(), host.match.codes().end(), NETMSG_RESUME), host.match.codes().end());
}

TEST_F(RemoteInputPeerTest, AChecksumDifferenceAnswersThreeOnceAndSendsResync) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  // Both machines agree at counter 10 and differ at 20, 600 against 601, so the comparison has a
  // good start before it meets the difference.
  host.match.addRecord(10, true, 500);
  host.match.addRecord(20, false, 600);
  joiner.match.addRecord(10, true, 500);
  joiner.match.addRecord(20, false, 601);
  // More steps than the records need to cross over, so that a second report of the same difference
  // would show in the counts below.
  for (int step = 0; step < 6; ++step) {
    host.tick();
    joiner.tick();
    peerDeliver(joiner, host);
    peerDeliver(host, joiner);
  }
  EXPECT_EQ(host.match.desyncs, std::vector<int>{NETCHECK_CHECKSUM});
  const std::vector<int> codes = host.match.codes();
  EXPECT_EQ(std::count(codes.begin(), codes.end(), NETMSG_RESYNC), 1);
  EXPECT_EQ(host.peer->LastCheck(), 1);
  // The joiner has no rings and compares nothing itself; it depends on the host to notice.
  EXPECT_TRUE(joiner.match.desyncs.empty());
}

TEST_F(RemoteInputPeerTest, TheOpponentLeavingRaisesTheInGameFlagWhenOneUserRemains) {
  PeerMachine host(true, 0);
  // Two users are still there, so the match is not yet without an opponent.
  host.peer->OnUserLeft(2);
  EXPECT_EQ(host.match.left, 0);
  host.peer->OnUserLeft(1);
  EXPECT_EQ(host.match.left, 1);
}

TEST_F(RemoteInputPeerTest, TheEndingLinkQueuesEmptyFrames) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  host.peer->End();
  // Settles the frames still outstanding, so that the two queued below stand for the next two
  // ticks alone.
  host.clock->CountBacklog();
  host.tick(2);
  EXPECT_EQ(host.clock->Queued(), 2);
  uint8_t frame[NETFRAME_BYTES];
  ASSERT_EQ(host.clock->NextFrame(frame), 1);
  // An empty frame still has the full head length but no slot present. The match can go on
  // stepping without any packet from the other machine.
  EXPECT_EQ(frame[0], NETFRAME_FULL_BYTES);
  EXPECT_EQ(NETFRAME_Present(frame), 0);
}

TEST_F(RemoteInputPeerTest, TwoPeersRunTheSameFramesForTenThousandSteps) {
  const struct {
    const char* what;
    double refuse;
    bool delay;
  } rows[] = {{"clean", 0.0, false}, {"sends refused and frames held back", 0.05, true}};
  for (const auto& row : rows) {
    // The rings are shared by both rows; without the reset the records of the first match would
    // meet those of the second.
    CNetInputRings::Instance()->Reset();
    // A fixed seed, so a failing run can be repeated step by step.
    std::mt19937 random(139);
    PeerMachine host(true, 0);
    PeerMachine joiner(false, 1);
    // In 10,000 samples the host sends 1,428 messages and the joiner 909. 129 of them fall on the
    // same sample and share a frame, which leaves about 2,208 frames with messages.
    host.match.chunkEvery = 7;
    joiner.match.chunkEvery = 11;
    host.out.random = &random;
    host.out.refuse = row.refuse;
    joiner.out.random = &random;
    joiner.out.refuse = row.refuse;
    for (int step = 0; step < 10000; ++step) {
      host.tick();
      joiner.tick();
      // Lets 0, 1 or 2 frames through, one on average, which matches the one sent per step: the
      // stream backs up for a while and then drains.
      const size_t limit = row.delay ? random() % 3 : 1000;
      peerDeliver(joiner, host, limit);
      peerDeliver(host, joiner, row.delay ? random() % 3 : 1000);
      host.run();
      joiner.run();
    }
    // One machine may be a few frames ahead, so they are compared at the last frame that both have
    // run.
    const size_t common = std::min(host.hashes.size(), joiner.hashes.size());
    EXPECT_GT(common, 9000u) << row.what;
    EXPECT_GT(host.both, 9000) << row.what;
    // Every 7th and every 11th step carries a message: about 2,200 frames.
    EXPECT_GT(host.messages, 2000) << row.what;
    EXPECT_EQ(host.messages, joiner.messages) << row.what;
    ASSERT_GT(common, 0u) << row.what;
    EXPECT_EQ(host.hashes[common - 1], joiner.hashes[common - 1]) << row.what;
    if (row.refuse > 0) {
      // Makes sure that the second row really had refused sends and did not pass as another clean
      // run.
      EXPECT_GT(host.peer->Stats().failures, 0) << row.what;
    }
    // Lock step needs a frame for each step, so the losses must not stretch the interval.
    EXPECT_EQ(host.peer->SendInterval(), 1) << row.what;
  }
}

TEST_F(RemoteInputPeerTest, TheFuzzSeedsAreWhatAJoiningPeerSends) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  // Messages, records and all six requests together give the seeds packets of different shapes.
  joiner.match.chunkEvery = 3;
  joiner.match.addRecord(10, true, 77);
  joiner.match.addRecord(20, false, 78);
  joiner.match.addRecord(30, false, 79);
  peerStartBoth(host, joiner);
  joiner.peer->Raise(CRemoteInputPeer::REQ_PAUSE);
  joiner.peer->Raise(CRemoteInputPeer::REQ_RESTART);
  joiner.peer->Raise(CRemoteInputPeer::REQ_RESYNC_ON);
  joiner.peer->Raise(CRemoteInputPeer::REQ_RESYNC_OFF);
  joiner.peer->Raise(CRemoteInputPeer::REQ_READY);
  joiner.peer->Raise(CRemoteInputPeer::REQ_PAD_SLOT, NetPadSlots_Word(1, true, 1, 4));
  // The requests leave one per step, so twelve steps are enough for all six and also yield the
  // twelve frames wanted.
  for (int step = 0; step < 12; ++step) {
    joiner.tick();
    host.tick();
    peerDeliver(joiner, host);
    peerDeliver(host, joiner);
  }
  ASSERT_GE(joiner.out.sentFrames.size(), 12u);
  ASSERT_EQ(joiner.out.sentControls.size(), 7u);  // the start and six requests
  // Cut to exactly twelve, so the seed keeps its size even if more frames were sent.
  const std::vector<PeerBytes> frames(joiner.out.sentFrames.begin(), joiner.out.sentFrames.begin() + 12);
  ExpectFuzzSeed("net_frame", "joiner_frames.bin", PeerFuzz_Input(0x41, frames));
  // The logged messages already begin with their kind, so the seed holds kind and payload
  // together.
  ExpectFuzzSeed("control_message", "joiner_requests.bin", PeerFuzz_Input(0, joiner.out.sentControls));
  ExpectFuzzSeed("control_message", "host_answer.bin", PeerFuzz_Input(1, host.out.sentControls));
}

TEST_F(RemoteInputPeerTest, HostilePacketsAndControlMessagesAreRefusedWithoutHarm) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  joiner.match.chunkEvery = 2;
  joiner.match.addRecord(10, true, 1);
  peerStartBoth(host, joiner);
  // Nothing is delivered meanwhile: the steps just fill the log with real packets, with and
  // without messages, to be altered below.
  for (int step = 0; step < 8; ++step) joiner.tick();
  std::mt19937 random(4);
  for (int round = 0; round < 3000; ++round) {
    // A packet the joiner sent, bytes flipped, cut or lengthened.
    PeerBytes packet = joiner.out.sentFrames[random() % joiner.out.sentFrames.size()];
    // Comes before the cut, while the packet still has at least its nine bytes; an empty one would
    // make the remainder a division by zero.
    for (unsigned flips = random() % 4; flips > 0; --flips) packet[random() % packet.size()] ^= static_cast<uint8_t>(random());
    // One packet in four gets a new length from 0 to seven bytes above the maximum, filled up with
    // 0x80.
    if (random() % 4 == 0) packet.resize(random() % (NETFRAME_MAX_PACKET + 8), 0x80);
    // The exact bytes, so that a read past them is caught.
    auto bytes = std::make_unique<uint8_t[]>(packet.size());
    std::copy(packet.begin(), packet.end(), bytes.get());
    // The answer is not checked, since an altered packet can still be a valid one. What counts is
    // the state of the host at the end.
    host.peer->OnFrame(bytes.get(), static_cast<int>(packet.size()));
    const int kind = static_cast<int>(random() % 12);
    // Lengths 0 to 5 cover the empty messages, the four-byte ones and sizes that fit neither.
    const size_t length = random() % 6;
    auto payload = std::make_unique<uint8_t[]>(length);
    for (size_t i = 0; i < length; ++i) payload[i] = static_cast<uint8_t>(random());
    host.peer->OnControl(kind, payload.get(), static_cast<int>(length));
    host.tick();
    host.run();
  }
  // The host must still be running and still have produced frames, so refusing the bad input has
  // not brought the link to a stop.
  EXPECT_EQ(host.peer->State(), CRemoteInputPeer::LINK_RUNNING);
  EXPECT_GT(host.hashes.size(), 100u);
}

namespace {

// A full frame of one slot carrying count 8-byte message chunks of kind,
// tagged tag, tag + 1, ...
PeerBytes peerMessageFrame(int slot, uint8_t kind, uint8_t tag, int count = 1) {
  PeerBytes frame = peerFullFrame(slot, 1);
  frame[NETFRAME_FLAGS] = NETFRAME_CHAINED;
  for (int i = 0; i < count; ++i) {
    // The top bit of byte 1 says that another chunk follows, so it is set in all but the last. A
    // count of 6 with tag 10 gives tags 10 to 15, each 8 bytes after the one before.
    const uint8_t chunk[] = {8, static_cast<uint8_t>(i + 1 < count ? 0x81 : 0x01), kind, 0, static_cast<uint8_t>(tag + i), 0, 0, 0};
    std::memcpy(frame.data() + NETFRAME_CHAIN_OFFSET + 8 * i, chunk, sizeof chunk);
  }
  return frame;
}

// The chunks (kind, tag) behind a merged frame's head.
std::vector<std::pair<int, int>> peerMergedChunks(const uint8_t* frame) {
  std::vector<std::pair<int, int>> chunks;
  // Without the flag the bytes behind the head are no chunks, whatever they hold.
  if (!(frame[NETFRAME_FLAGS] & NETFRAME_CHAINED)) return chunks;
  for (int at = NETFRAME_CHAIN_OFFSET; at < NETFRAME_BYTES;) {
    chunks.emplace_back(frame[at + 2], frame[at + 4]);
    if (!(frame[at + 1] & NETFRAME_CHAINED)) break;
    // The first byte of a chunk is its length, so adding it leads to the next one.
    at += frame[at];
  }
  return chunks;
}

}  // namespace

TEST_F(RemoteInputPeerTest, MessagesFollowTheMergedFrameHostFirstWithinSeventyTwoBytes) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  // Both frames carry six 8-byte chunks: 72 bytes go with the first merged
  // frame, the host's first, the other three with the next.
  ASSERT_TRUE(host.peer->LocalQueue().Push(peerMessageFrame(0, 19, 10, 6).data(), NETFRAME_BYTES, 0));
  ASSERT_TRUE(host.peer->RemoteQueue().Push(peerMessageFrame(1, 19, 20, 6).data(), NETFRAME_BYTES, 0));
  // A second pair without messages, so that there is a next frame for the remaining chunks to go
  // with.
  ASSERT_TRUE(host.peer->LocalQueue().Push(peerFullFrame(0, 1).data(), NETFRAME_BYTES, 0));
  ASSERT_TRUE(host.peer->RemoteQueue().Push(peerFullFrame(1, 1).data(), NETFRAME_BYTES, 0));
  // One call merges both pairs. Together the first two frames hold 96 bytes of chunks, 72 / 8 = 9
  // of them fit: all six of the host's and the joiner's first three.
  host.peer->MergeStep();
  uint8_t frame[NETFRAME_BYTES];
  ASSERT_EQ(host.clock->NextFrame(frame), 1);
  EXPECT_EQ(peerMergedChunks(frame), (std::vector<std::pair<int, int>>{{19, 10}, {19, 11}, {19, 12}, {19, 13}, {19, 14},
                                                                        {19, 15}, {19, 20}, {19, 21}, {19, 22}}));
  EXPECT_EQ(CHUNK_totallength(frame), NETFRAME_FULL_BYTES + 72);
  ASSERT_EQ(host.clock->NextFrame(frame), 1);
  EXPECT_EQ(peerMergedChunks(frame), (std::vector<std::pair<int, int>>{{19, 23}, {19, 24}, {19, 25}}));
}

TEST_F(RemoteInputPeerTest, APausedMatchQueuesOnlyFramesWithMessagesUntilResumed) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  // Either machine may pause or resume, here the host pauses with message 14 and the joiner
  // resumes with 15. Each row is one pair of local and remote frames.
  const PeerBytes steps[][2] = {
      {peerMessageFrame(0, 14, 1), peerFullFrame(1, 1)},  // pause: queued, it carries a message
      {peerFullFrame(0, 1), peerFullFrame(1, 1)},         // paused, nothing: counted only
      {peerFullFrame(0, 1), peerMessageFrame(1, 15, 2)},  // resume: queued
      {peerFullFrame(0, 1), peerFullFrame(1, 1)},         // running again: queued
  };
  // These are running totals, since the test takes no frame out of the clock's queue.
  const int queued[] = {1, 1, 2, 3};
  const bool paused[] = {true, true, false, false};
  for (size_t i = 0; i < 4; ++i) {
    const int run = host.clock->FramesRun();
    ASSERT_TRUE(host.peer->LocalQueue().Push(steps[i][0].data(), NETFRAME_BYTES, 0));
    ASSERT_TRUE(host.peer->RemoteQueue().Push(steps[i][1].data(), NETFRAME_BYTES, 0));
    host.peer->MergeStep();
    EXPECT_EQ(host.clock->Queued(), queued[i]) << i;
    EXPECT_EQ(host.peer->Paused(), paused[i]) << i;
    // Just the paused step without a message is counted as run at once. The queued frames are not
    // counted yet because nobody has taken them.
    EXPECT_EQ(host.clock->FramesRun() - run, i == 1 ? 1 : 0) << i;
  }
}

TEST_F(RemoteInputPeerTest, EveryThirtiethMergeGivesTheClockTheRemoteBacklog) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  // 29 merges, then the 30th leaves the local queue empty with 4 remote frames waiting.
  for (int i = 0; i < 29; ++i) {
    host.peer->LocalQueue().Push(peerFullFrame(0, 1).data(), NETFRAME_BYTES, 0);
    host.peer->RemoteQueue().Push(peerFullFrame(1, 1).data(), NETFRAME_BYTES, 0);
    host.peer->MergeStep();
    uint8_t frame[NETFRAME_BYTES];
    // Taken at once, so the merged frames do not pile up in the clock's queue during the 29
    // rounds.
    host.clock->NextFrame(frame);
  }
  // Five remote frames against one local: the merge uses one of each and leaves four, by which
  // this machine is behind the other. The clock is moved forward by those four ticks.
  for (int i = 0; i < 5; ++i) host.peer->RemoteQueue().Push(peerFullFrame(1, 1).data(), NETFRAME_BYTES, 0);
  host.peer->LocalQueue().Push(peerFullFrame(0, 1).data(), NETFRAME_BYTES, 0);
  const int32_t ticks = host.clock->Ticks();
  host.peer->MergeStep();
  EXPECT_EQ(host.clock->Ticks() - ticks, 4);
}

TEST_F(RemoteInputPeerTest, AFullLocalQueueFoldsTheStepsIntoTheNextFramesRepeatCount) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  for (int i = 0; i < CRemoteInputPeer::kQueueFrames; ++i)
    ASSERT_TRUE(host.peer->LocalQueue().Push(peerFullFrame(0, 1).data(), NETFRAME_BYTES, 0));
  // With no place in the local queue the step can neither keep nor send its frame. Each such step
  // counts as a failed send, although the outbox refuses nothing.
  host.tick();
  host.tick();
  EXPECT_TRUE(host.out.sentFrames.empty());
  EXPECT_EQ(host.peer->Stats().failures, 2);
  // One free place is enough for the next step, which then also has to account for the two that
  // were lost.
  host.peer->LocalQueue().Pop(0);
  host.tick(3);  // two more ticks than the step: they go to the total as well
  ASSERT_EQ(host.out.sentFrames.size(), 1u);
  // Two steps that found the queue full, two extra ticks and the step itself: the frame stands for
  // five steps.
  EXPECT_EQ(host.out.sentFrames[0][NETFRAME_REPEAT], 2 + 2 + 1);
}

TEST_F(RemoteInputPeerTest, TheMatchEndWaitsForTheOtherMachinesEndOrItsLeaving) {
  const struct {
    const char* what;
    bool otherEnds;
  } rows[] = {{"the other machine's end", true}, {"the other machine leaving", false}};
  for (const auto& row : rows) {
    PeerMachine host(true, 0);
    PeerMachine joiner(false, 1);
    peerStartBoth(host, joiner);
    // The first end cannot be sent: Finished sends it again.
    std::mt19937 random(139);
    host.out.random = &random;
    host.out.refuse = 1.0;
    // End tries to send at once, and with refuse at 1.0 the attempt fails.
    host.peer->End();
    EXPECT_TRUE(host.out.controls.empty()) << row.what;
    host.out.refuse = 0.0;
    // Asking is not without effect: Finished sends the end again if it has not gone out. A caller
    // therefore has to keep calling it until it answers true.
    EXPECT_FALSE(host.peer->Finished()) << row.what;
    ASSERT_EQ(host.out.controls.size(), 1u) << row.what;
    EXPECT_EQ(host.out.controls.front().first, NETCTL_ENDED) << row.what;
    if (row.otherEnds) {
      // The joiner still plays: the host's end alone does not finish it.
      peerDeliver(host, joiner);
      EXPECT_FALSE(host.peer->Finished()) << row.what;
      joiner.peer->End();
      // The joiner already has the host's end, so it is finished as soon as its own has been sent.
      EXPECT_TRUE(joiner.peer->Finished()) << row.what;
      peerDeliver(joiner, host);
    } else {
      // One user remains, which during play would report the opponent as gone. After End it merely
      // completes the end.
      host.peer->OnUserLeft(1);
    }
    EXPECT_TRUE(host.peer->Finished()) << row.what;
    EXPECT_EQ(host.match.left, 0) << "leaving after the end is no disconnection: " << row.what;
  }
}

namespace {

// A time source that moves when the test adds to it. Both machines' clocks read the same object,
// so they cannot drift apart.
struct PeerSimulatedTime {
  int64_t microseconds = 0;
  static int64_t now(void* self) { return static_cast<PeerSimulatedTime*>(self)->microseconds; }
};

}  // namespace

TEST_F(RemoteInputPeerTest, ALockStepPairRunsThirtyFramesASecondOfItsClock) {
  // A minute of the frame clocks' own time, passed in 5 ms passes of the
  // tick threads and the match loops; the deliveries come every pass or
  // every twentieth (100 ms late).
  const struct {
    const char* what;
    int deliverEvery;
    int lagAllowed;
  } rows[] = {{"prompt deliveries", 1, 2}, {"deliveries 100 ms late", 20, 8}};
  for (const auto& row : rows) {
    CNetInputRings::Instance()->Reset();
    PeerSimulatedTime time;
    // One million units a second, to match the microseconds counted above.
    const NetClockTime base{PeerSimulatedTime::now, &time, 1000000};
    PeerMachine host(true, 0, base);
    PeerMachine joiner(false, 1, base);
    constexpr int kSeconds = 60;
    // 60 * 200 = 12,000 passes of 5 ms make up the minute.
    for (int pass = 1; pass <= kSeconds * 200; ++pass) {
      time.microseconds += 5000;
      for (PeerMachine* machine : {&host, &joiner}) {
        // Ticks are counted from the time first and then acted on by Advance, in the order the
        // tick thread and the match loop would do it.
        machine->clock->TickPass();
        machine->clock->Advance();
      }
      // Every twentieth pass is 20 * 5 = 100 ms, about three frames at thirty a second, which then
      // arrive together.
      if (pass % row.deliverEvery == 0) {
        peerDeliver(joiner, host);
        peerDeliver(host, joiner);
      }
      for (PeerMachine* machine : {&host, &joiner}) {
        machine->run();
        machine->clock->UpdateLagAverage();
      }
    }
    for (PeerMachine* machine : {&host, &joiner}) {
      const int ticks = machine->clock->Ticks();
      EXPECT_EQ(ticks, kSeconds * NetFrameClock::kTicksPerSecond) << row.what;
      // Every tick is a step of the match: run, or counted while the link started.
      EXPECT_LE(machine->clock->FramesRun(), ticks) << row.what;
      // A machine may be a few frames short when the minute ends, because the last packets are
      // still under way.
      EXPECT_GE(machine->clock->FramesRun(), ticks - row.lagAllowed) << row.what;
      // Allows for the start and the delay as well: 2 + 2 * 1 = 4 frames with prompt deliveries, 8
      // + 2 * 20 = 48 with late ones.
      EXPECT_GE(static_cast<int>(machine->hashes.size()), ticks - row.lagAllowed - 2 * row.deliverEvery) << row.what;
    }
    const size_t common = std::min(host.hashes.size(), joiner.hashes.size());
    ASSERT_GT(common, 0u) << row.what;
    EXPECT_EQ(host.hashes[common - 1], joiner.hashes[common - 1]) << row.what;
  }
}

TEST_F(RemoteInputPeerTest, TheSideWaitingForThePlayersPostsTheFaceoffStartUntilTaken) {
  PeerMachine host(true, 0);
  PeerMachine joiner(false, 1);
  peerStartBoth(host, joiner);
  // Of the values told here, 2 is the one that means waiting for the players; 1 and 3 must post
  // nothing.
  joiner.peer->Tell(1);
  joiner.peer->Tell(3);
  EXPECT_TRUE(joiner.match.posted.empty()) << "only the wait for the players posts";
  // The first post is refused, so the peer has to remember that it still owes the message.
  joiner.match.refusePosts = 1;
  joiner.peer->Tell(2);
  EXPECT_TRUE(joiner.match.posted.empty());
  // The next frame step tries again, without another Tell.
  joiner.tick();
  EXPECT_EQ(joiner.match.codes(), std::vector<int>{CTRL_CMD_START_FACEOFF});
  joiner.tick();
  EXPECT_EQ(joiner.match.posted.size(), 1u) << "posted once";
}
