// The packet queue: queuing with its limit, taking by sub-channel, packets
// done once every sub-channel finished them, frames moving to the decoders
// and out as consumed.
#include "sound/streams/packet_queue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

struct Note {
  int kind, channel;
  int32_t value;
};
std::vector<Note> notes;
int record(int kind, int channel, int32_t value) {
  notes.push_back({kind, channel, value});
  return 0;
}

class PacketQueueTest : public ::testing::Test {
 protected:
  void SetUp() override { notes.clear(); }
  SndPacketQueue* make(int slots, int channels) {
    memory_.assign(SND_packetqueuesize(slots), 0);
    SndPacketQueue* q = SND_packetqueueinit(memory_.data(), slots, 3, record);
    SND_packetqueuereset(q, channels, channels - 1);
    return q;
  }
  // A packet whose sub-channel c data is chunk + c.
  int add(SndPacketQueue* q, uint32_t frames, int chunk) {
    const uint8_t* data[SND_MAXCHANNELS];
    uint32_t bytes[SND_MAXCHANNELS];
    for (int c = 0; c < SND_MAXCHANNELS; ++c) {
      data[c] = chunks_ + chunk + c;
      bytes[c] = frames * 2;
    }
    return SND_packetqueueadd(q, frames, chunks_ + chunk, data, bytes);
  }
  bool take(SndPacketQueue* q, int channel, int* frames, const uint8_t** data = nullptr, bool* continued = nullptr) {
    const void* at;
    uint32_t bytes;
    bool continues;
    const bool ok = SND_packetqueuenext(q, channel, &at, frames, &bytes, &continues);
    if (ok && data) *data = static_cast<const uint8_t*>(at);
    if (ok && continued) *continued = continues;
    return ok;
  }
  std::vector<uint8_t> memory_;
  uint8_t chunks_[256] = {};
};

TEST_F(PacketQueueTest, RefusesTooFewSlots) {
  uint8_t memory[512];
  EXPECT_EQ(SND_packetqueueinit(memory, 1, 0, record), nullptr);
  EXPECT_EQ(SND_packetqueuesize(1), 0u);
}

TEST_F(PacketQueueTest, AChannelHoldingQMinusOnePacketsRefuses) {
  SndPacketQueue* q = make(4, 1);
  for (int p = 0; p < 3; ++p) EXPECT_EQ(add(q, 10, p * 10), 0);
  EXPECT_EQ(SND_packetqueuefree(q), 0);
  EXPECT_EQ(add(q, 10, 40), SNDERR_STREAMFULL);
  EXPECT_EQ(q->framesQueued, 30);
  int frames;
  ASSERT_TRUE(take(q, 0, &frames));  // the channel holds two
  EXPECT_EQ(SND_packetqueuefree(q), 1);
  EXPECT_EQ(add(q, 10, 40), 0);
  EXPECT_EQ(add(q, 10, 50), SNDERR_STREAMFULL);  // the taken packet's entry is not done with
  ASSERT_TRUE(take(q, 0, &frames));  // the first is done now
  EXPECT_EQ(SND_packetqueuefree(q), 1);
  EXPECT_EQ(notes.size(), 1u);
}

TEST_F(PacketQueueTest, PacketsAreDoneWhenEverySubChannelFinishedThem) {
  SndPacketQueue* q = make(8, 2);
  add(q, 28, 0);
  add(q, 56, 100);
  add(q, 56, 200);
  int frames;
  const uint8_t* data;
  ASSERT_TRUE(take(q, 0, &frames, &data));
  EXPECT_EQ(frames, 28);
  EXPECT_EQ(data, chunks_ + 0);
  EXPECT_EQ(q->framesInDecoders, 0);  // sub-channel 1 has not taken it
  ASSERT_TRUE(take(q, 1, &frames, &data));
  EXPECT_EQ(data, chunks_ + 1);
  EXPECT_EQ(q->framesQueued, 112);
  EXPECT_EQ(q->framesInDecoders, 28);
  ASSERT_TRUE(take(q, 0, &frames, &data));  // sub-channel 1 still decodes packet 0
  EXPECT_EQ(data, chunks_ + 100);
  EXPECT_TRUE(notes.empty());
  ASSERT_TRUE(take(q, 1, &frames, &data));
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].kind, 1);
  EXPECT_EQ(notes[0].channel, 3);
  EXPECT_EQ(SND_packetqueuechunk(q, notes[0].value), chunks_ + 0);
  EXPECT_EQ(SND_packetqueuechunk(q, notes[0].value), nullptr);  // handed out once
  EXPECT_EQ(SND_packetqueuechunk(q, notes[0].value + (1 << 16)), nullptr);  // another channel's
  EXPECT_EQ(SND_packetqueueheld(q, 0), 56);
  EXPECT_EQ(SND_packetqueueheld(q, 1), 56);
}

TEST_F(PacketQueueTest, OnlyTheReportingChannelsOutputIsConsumed) {
  SndPacketQueue* q = make(4, 2);
  add(q, 100, 0);
  int frames;
  take(q, 0, &frames);
  take(q, 1, &frames);
  SND_packetqueueoutput(q, 0, 40);
  EXPECT_TRUE(notes.empty());
  SND_packetqueueoutput(q, 1, 40);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].kind, 0);
  EXPECT_EQ(notes[0].value, 40);
  EXPECT_EQ(q->framesInDecoders, 60);
}

TEST_F(PacketQueueTest, EmptyAndBadChannelsGiveNothing) {
  SndPacketQueue* q = make(4, 1);
  int frames;
  EXPECT_FALSE(take(q, 0, &frames));
  add(q, 5, 0);
  EXPECT_FALSE(take(q, 1, &frames));
  EXPECT_FALSE(take(q, -1, &frames));
  EXPECT_EQ(SND_packetqueueheld(q, 2), 0);
}

// The count's top bit says the packet continues its stream; the frames come without it.
TEST_F(PacketQueueTest, TheStartedBitTravelsApartFromTheFrames) {
  SndPacketQueue* q = make(4, 1);
  add(q, 5, 0);
  add(q, 7 | SND_PACKETSTARTED, 8);
  int frames;
  bool continues = true;
  ASSERT_TRUE(take(q, 0, &frames, nullptr, &continues));
  EXPECT_EQ(frames, 5);
  EXPECT_FALSE(continues);
  ASSERT_TRUE(take(q, 0, &frames, nullptr, &continues));
  EXPECT_EQ(frames, 7);
  EXPECT_TRUE(continues);
  EXPECT_EQ(SND_packetqueueheld(q, 0), 0);
}

// Random adds and takes against a model: every packet goes out to every
// sub-channel in order, each is done once after all finished it, and the
// frame counts add up.
TEST_F(PacketQueueTest, RandomTrafficMatchesAModel) {
  std::mt19937 random(5);
  for (int round = 0; round < 20; ++round) {
    notes.clear();
    const int channels = 1 + static_cast<int>(random() % 3);
    SndPacketQueue* q = make(3 + static_cast<int>(random() % 6), channels);
    int added = 0;
    std::vector<int> next(channels, 0), finished(channels, 0);
    int64_t framesAdded = 0, framesTaken = 0;
    for (int step = 0; step < 400; ++step) {
      if (random() % 2) {
        if (add(q, 1 + added % 50, added % 200) == 0) {
          framesAdded += 1 + added % 50;
          ++added;
        }
      } else {
        const int c = static_cast<int>(random() % channels);
        finished[c] = next[c];  // asking for more finishes what it took
        int frames;
        const uint8_t* data;
        if (take(q, c, &frames, &data)) {
          EXPECT_EQ(frames, 1 + next[c] % 50);
          EXPECT_EQ(data, chunks_ + next[c] % 200 + c);
          if (c == 0) framesTaken += frames;
          ++next[c];
        } else {
          EXPECT_EQ(next[c], added);
        }
      }
      // Done: exactly the packets every sub-channel finished.
      EXPECT_EQ(static_cast<int>(notes.size()), *std::min_element(finished.begin(), finished.end()));
    }
    EXPECT_EQ(q->framesQueued + q->framesInDecoders, framesAdded);
    EXPECT_LE(q->framesInDecoders, framesTaken);
    for (size_t n = 0; n < notes.size(); ++n) EXPECT_EQ(notes[n].value & 0xFFFF, static_cast<int>(n % q->slots));
  }
}

}  // namespace
