// The paced peer: its send pass and interval, due times of arriving frames,
// pause, and its send thread.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <vector>

#include "net/play/sync/frame_coding.h"
#include "net/play/sync/paced_input_peer.h"

namespace {

// Counts milliseconds, as the fixture's base of 1000 units a second says, and moves only when a
// test moves it.
struct PacedClock {
  int64_t now = 1000;
  static int64_t read(void* self) { return static_cast<PacedClock*>(self)->now; }
};

// The counters are atomic because the send thread may write them while the test reads. The vector
// has no such protection, so keep must be false when a thread sends.
struct PacedWire final : CInputPeerTransport {
  std::atomic<int> frames{0};
  std::atomic<bool> refuse{false};
  std::vector<std::vector<uint8_t>> sent;
  bool keep = true;
  bool SendFrame(const uint8_t* packet, int length) override {
    // A refused frame is neither counted nor kept.
    if (refuse.load()) return false;
    ++frames;
    if (keep && packet) sent.emplace_back(packet, packet + length);
    return true;
  }
  bool SendControl(int, const uint8_t*, int) override { return true; }
};

struct PacedPads final : CInputPeerServices {
  // Marks slot 0 and never changes its value, so after the first delta only a bare head needs to
  // go out.
  void SampleFrame(uint8_t* frame) override { NETFRAME_Set16(frame, NETFRAME_PRESENT, 1); }
  int AttachRecords(uint8_t*, int offset, int) override { return offset; }
  void AcknowledgeRecords() override {}
  void OpponentLeft() override {}
};

// A packet the other machine would send: one slot, repeat count and chain given.
std::vector<uint8_t> pacedPacket(uint8_t repeat, int chunkKind) {
  // Coded against an empty history with every slot forced, so the packet decodes the same whatever
  // came before it. The mask 2 is slot 1.
  uint8_t frame[NETFRAME_BYTES];
  NETFRAME_Clear(frame);
  frame[NETFRAME_REPEAT] = repeat;
  NETFRAME_Set16(frame, NETFRAME_PRESENT, 2);
  if (chunkKind) {
    const uint8_t chunk[] = {8, 1, static_cast<uint8_t>(chunkKind), 0, 0, 0, 0, 0};
    frame[NETFRAME_FLAGS] = NETFRAME_CHAINED;
    std::memcpy(frame + NETFRAME_CHAIN_OFFSET, chunk, sizeof chunk);
  }
  uint8_t last[NETFRAME_BYTES];
  NETFRAME_Clear(last);
  std::vector<uint8_t> packet(NETFRAME_MAX_PACKET);
  const int length = NetFrame_EncodeDelta(frame, packet.data(), last, true);
  // One byte more than the coded frame, for the lag byte that ends a packet: 8 + 8 + 1 = 17
  // without a chunk.
  packet.resize(static_cast<size_t>(length) + 1);
  return packet;
}

class PacedInputPeerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const NetClockTime base{PacedClock::read, &clock, 1000};
    peer = std::make_unique<CPacedInputPeer>(&wire, &pads, &base);
    // Begins without the send thread, so a frame goes out only when a test calls SendPass.
    ASSERT_TRUE(peer->Begin(false));
  }
  std::vector<int32_t> dueTimes() {
    std::vector<int32_t> times;
    uint8_t frame[NETFRAME_BYTES];
    // Jumps 100 seconds ahead so that everything queued is due. The list holds each frame's own
    // due time, which the jump doesn't change.
    clock.now += 100000;
    while (peer->NextFrame(frame)) times.push_back(peer->FrameTime());
    return times;
  }

  PacedClock clock;
  PacedWire wire;
  PacedPads pads;
  // Declared last and so destroyed first, while the clock, wire and pads that it points to still
  // exist.
  std::unique_ptr<CPacedInputPeer> peer;
};

}  // namespace

TEST_F(PacedInputPeerTest, SendsAFrameEveryIntervalAndRestoresAfterAFailure) {
  ASSERT_EQ(wire.frames.load(), 1);  // the first, empty message
  peer->SendPass();
  peer->SendPass();
  // Three sends but two packets: the first, empty message comes with a null packet, which the wire
  // counts without keeping.
  ASSERT_EQ(wire.sent.size(), 2u);
  EXPECT_EQ(wire.sent[0].size(), 8u + 8u + 1u);
  EXPECT_EQ(wire.sent[1].size(), 8u + 1u);
  // A refused send keeps nothing of the frame: the next one sends the slot again.
  peer->SetSendInterval(2);
  wire.refuse = true;
  peer->SendPass();
  wire.refuse = false;
  peer->SendPass();
  ASSERT_EQ(wire.sent.size(), 3u);
  // The frame stands for two ticks under interval 2. It goes out on the pass right after the
  // refused one, without waiting for the interval again.
  EXPECT_EQ(wire.sent[2][NETFRAME_REPEAT], 2);
  // With interval 2 every other pass sends.
  peer->SendPass();
  EXPECT_EQ(wire.sent.size(), 3u);
}

TEST_F(PacedInputPeerTest, ArrivingFramesAreDueAtPacedTimesWithDrift) {
  // The start's due time has passed: the first frame is due now; the next,
  // arriving while that one is not in the past, 26 later.
  clock.now = 1001;
  EXPECT_EQ(peer->OnFrame(pacedPacket(1, 0).data(), 17), 0);
  const auto second = pacedPacket(3, 0);
  peer->OnFrame(second.data(), static_cast<int>(second.size()));
  // One frame and then one with repeat count 3 make four entries, as each repeat is queued
  // separately.
  EXPECT_EQ(peer->Queued(), 4);
  uint8_t frame[NETFRAME_BYTES];
  ASSERT_EQ(peer->NextFrame(frame), 1);
  EXPECT_EQ(peer->FrameTime(), 1001);
  // The clock still stands at 1001, and the second entry is due 33 - 7 = 26 later, at 1027.
  EXPECT_EQ(peer->NextFrame(frame), 0) << "not due yet";
  // The repeats follow 33 - drift apart (drift 7 after the second arrival).
  EXPECT_EQ(dueTimes(), (std::vector<int32_t>{1027, 1053, 1079}));
}

TEST_F(PacedInputPeerTest, APausedMatchQueuesOnlyFramesWithMessages) {
  // A message of kind 14 pauses the match and one of kind 15 resumes it.
  const auto pause = pacedPacket(1, 14);
  peer->OnFrame(pause.data(), static_cast<int>(pause.size()));
  EXPECT_TRUE(peer->Paused());
  const auto plain = pacedPacket(1, 0);
  peer->OnFrame(plain.data(), static_cast<int>(plain.size()));
  // The one entry is the pause itself; the plain frame after it was dropped.
  EXPECT_EQ(peer->Queued(), 1);
  const auto resume = pacedPacket(1, 15);
  peer->OnFrame(resume.data(), static_cast<int>(resume.size()));
  EXPECT_FALSE(peer->Paused());
  peer->OnFrame(plain.data(), static_cast<int>(plain.size()));
  // Pause, resume and the plain frame that came after the resume.
  EXPECT_EQ(peer->Queued(), 3);
}

TEST_F(PacedInputPeerTest, AFrameWhoseRepeatsDoNotFitIsNotQueued) {
  // Leaves room for exactly two entries.
  for (int i = 0; i < CPacedInputPeer::kQueueFrames - 2; ++i) {
    const auto packet = pacedPacket(1, 0);
    peer->OnFrame(packet.data(), static_cast<int>(packet.size()));
  }
  const auto three = pacedPacket(3, 0);
  peer->OnFrame(three.data(), static_cast<int>(three.size()));
  // All three repeats are refused together. Queuing two of them would make the frame last a
  // different number of ticks than on the other machine.
  EXPECT_EQ(peer->Queued(), CPacedInputPeer::kQueueFrames - 2);
  const auto two = pacedPacket(2, 0);
  peer->OnFrame(two.data(), static_cast<int>(two.size()));
  EXPECT_EQ(peer->Queued(), CPacedInputPeer::kQueueFrames);
}

TEST(PacedInputPeerThread, TheSendThreadSendsUntilStopped) {
  PacedWire wire;
  wire.keep = false;
  PacedPads pads;
  CPacedInputPeer peer(&wire, &pads, nullptr);
  ASSERT_TRUE(peer.Begin(true));
  // The main thread receives, hands out and raises requests meanwhile.
  const auto packet = pacedPacket(2, 0);
  uint8_t frame[NETFRAME_BYTES];
  int handedOut = 0;
  // Ends as soon as both counts are reached. The 500 rounds of 10 ms bound the wait at about 5
  // seconds on a slow machine.
  for (int i = 0; i < 500 && (wire.frames.load() < 3 || handedOut < 4); ++i) {
    peer.OnFrame(packet.data(), static_cast<int>(packet.size()));
    while (peer.NextFrame(frame)) ++handedOut;
    peer.Raise(CRemoteInputPeer::REQ_PAUSE);
    SLEEP_ms(10);
  }
  EXPECT_GE(wire.frames.load(), 3);
  EXPECT_GE(handedOut, 4);
  peer.Stop();
  EXPECT_FALSE(peer.Running());
  // Read after Stop has returned. The 80 ms that follow are more than two frame periods of 33 ms,
  // long enough for a thread still running to send again.
  const int after = wire.frames.load();
  SLEEP_ms(80);
  EXPECT_EQ(wire.frames.load(), after);
}
