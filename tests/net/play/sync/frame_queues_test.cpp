// The in-game frame queues: the update queue's readers and its freeing rule,
// the command queue's byte ring with its wrap byte.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "net/play/sync/update_queue.h"

namespace {

// The tag in byte 2 tells the frames apart when they come back out of a queue.
std::vector<uint8_t> queueFrame(uint8_t tag) {
  std::vector<uint8_t> frame(NETFRAME_BYTES, 0);
  frame[0] = NETFRAME_FULL_BYTES;
  frame[2] = tag;
  return frame;
}

// Byte 0 is the chunk's length and byte 1 marks a message with nothing chained behind it. The tag
// shows only from byte 2 on, so length must be at least 2.
std::vector<uint8_t> messageChunk(int length, uint8_t tag) {
  std::vector<uint8_t> chunk(static_cast<size_t>(length), tag);
  chunk[0] = static_cast<uint8_t>(length);
  chunk[1] = 0x01;
  return chunk;
}

}  // namespace

TEST(UpdateQueue, HoldsNFramesInOrderWithTheirValues) {
  CUpdateQueue queue(3, 1);
  for (uint8_t tag = 1; tag <= 3; ++tag) EXPECT_TRUE(queue.Push(queueFrame(tag).data(), NETFRAME_BYTES, tag * 10));
  // All three entries can be in use at once; the fourth push fails and leaves the queued ones
  // alone.
  EXPECT_FALSE(queue.Push(queueFrame(4).data(), NETFRAME_BYTES, 40));
  for (uint8_t tag = 1; tag <= 3; ++tag) {
    int length = 0;
    int32_t value = 0;
    const uint8_t* frame = queue.Peek(0, &length, &value);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame[2], tag);
    EXPECT_EQ(value, tag * 10);
    EXPECT_EQ(length, NETFRAME_BYTES);
    EXPECT_TRUE(queue.Pop(0));
  }
  EXPECT_EQ(queue.Peek(0), nullptr);
  EXPECT_FALSE(queue.Pop(0));
  EXPECT_EQ(queue.Free(), 3);
}

TEST(UpdateQueue, WithTwoReadersAnEntryFreesOnlyWhenTheSlowestMovesOn) {
  CUpdateQueue queue(2, 2);
  ASSERT_TRUE(queue.Push(queueFrame(1).data(), NETFRAME_BYTES, 0));
  ASSERT_TRUE(queue.Push(queueFrame(2).data(), NETFRAME_BYTES, 0));
  EXPECT_EQ(queue.Free(), 0);
  // Reader 0 reads both; reader 1 still stands at the first.
  EXPECT_TRUE(queue.Pop(0));
  EXPECT_TRUE(queue.Pop(0));
  // Nothing is left for reader 0, yet both entries are still held for reader 1, so there is no
  // room to push.
  EXPECT_FALSE(queue.Pop(0));
  EXPECT_EQ(queue.Free(), 0);
  EXPECT_FALSE(queue.Push(queueFrame(3).data(), NETFRAME_BYTES, 0));
  EXPECT_EQ(queue.Peek(1)[2], 1);
  EXPECT_TRUE(queue.Pop(1));
  EXPECT_EQ(queue.Free(), 1);
  EXPECT_TRUE(queue.Push(queueFrame(3).data(), NETFRAME_BYTES, 0));
  // Reader 0 has only frame 3 ahead of it, while reader 1 has 2 and 3.
  EXPECT_EQ(queue.Count(0), 1);
  EXPECT_EQ(queue.Count(1), 2);
  EXPECT_TRUE(queue.Pop(1));
  EXPECT_TRUE(queue.Pop(1));
  // Both readers have passed frame 2, which frees its entry. Frame 3 stays until reader 0 pops it
  // too.
  EXPECT_EQ(queue.Free(), 1);
  EXPECT_TRUE(queue.Pop(0));
  EXPECT_EQ(queue.Free(), 2);
}

TEST(UpdateQueue, RefusesLengthsOutsideAFrameAndUnknownReaders) {
  CUpdateQueue queue(2, 1);
  const auto frame = queueFrame(1);
  EXPECT_FALSE(queue.Push(frame.data(), NETFRAME_BYTES + 1, 0));
  EXPECT_FALSE(queue.Push(frame.data(), -1, 0));
  // A length below a full frame is accepted; only negative ones and those above NETFRAME_BYTES are
  // refused.
  ASSERT_TRUE(queue.Push(frame.data(), 8, 0));
  EXPECT_EQ(queue.Peek(1), nullptr);
  EXPECT_FALSE(queue.Pop(-1));
  queue.Reset();
  EXPECT_EQ(queue.Count(), 0);
  EXPECT_EQ(queue.Free(), 2);
}

TEST(CommandQueue, WrapsWithAZeroByteAndKeepsTheOrder) {
  CCommandQueue queue(100);
  const auto a = messageChunk(60, 0xA1);
  const auto b = messageChunk(30, 0xB2);
  const auto c = messageChunk(50, 0xC3);
  uint8_t out[256];
  ASSERT_TRUE(queue.PushChunk(a.data()));
  ASSERT_TRUE(queue.PushChunk(b.data()));
  // The first chunk held bytes 0 to 59 and the second holds 60 to 89. Popping the first makes room
  // at the start for one of 50.
  ASSERT_TRUE(queue.PopChunk(out, 255));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 60), a);
  // 10 bytes are left at the end: c goes to the start behind a zero byte.
  ASSERT_TRUE(queue.PushChunk(c.data()));
  ASSERT_TRUE(queue.PopChunk(out, 255));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 30), b);
  // The zero byte sends the reader back to the start. It can't be mistaken for a chunk, whose
  // length is at least 2.
  ASSERT_TRUE(queue.PopChunk(out, 255));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 50), c);
  EXPECT_FALSE(queue.PopChunk(out, 255));
  EXPECT_TRUE(queue.Empty());
}

TEST(CommandQueue, RefusesAChunkLongerThanTheRoomAndKeepsALongHead) {
  CCommandQueue queue(100);
  const auto a = messageChunk(60, 0xA1);
  const auto b = messageChunk(40, 0xB2);
  ASSERT_TRUE(queue.PushChunk(a.data()));
  // 60 + 40 would fill the ring to its last byte and is refused. 60 + 39 fits, and the one byte
  // left doesn't take even the shortest chunk.
  EXPECT_FALSE(queue.PushChunk(b.data()));
  ASSERT_TRUE(queue.PushChunk(messageChunk(39, 0xB2).data()));
  EXPECT_FALSE(queue.PushChunk(messageChunk(2, 0).data()));
  uint8_t out[256];
  // A chunk longer than the caller's room stays at the head.
  EXPECT_FALSE(queue.PopChunk(out, 59));
  // The refused pop took nothing, so the same chunk comes out once the room is exactly its length.
  EXPECT_TRUE(queue.PopChunk(out, 60));
  EXPECT_EQ(out[2], 0xA1);
  const uint8_t tooShort[2] = {1, 0};
  EXPECT_FALSE(queue.PushChunk(tooShort));
}

TEST(CommandQueue, HasRoomCountsWholeChunksOnEitherSideOfTheWrap) {
  CCommandQueue queue(832);
  EXPECT_TRUE(queue.HasRoom(2));
  // In chunks of 72 bytes, 11 need 792 of the 832 and 12 would need 864.
  EXPECT_TRUE(queue.HasRoom(11));
  EXPECT_FALSE(queue.HasRoom(12));
  const auto chunk = messageChunk(72, 1);
  for (int i = 0; i < 10; ++i) ASSERT_TRUE(queue.PushChunk(chunk.data()));
  // Ten chunks take 720 bytes. The 112 left hold one more but not two.
  EXPECT_TRUE(queue.HasRoom(1));
  EXPECT_FALSE(queue.HasRoom(2));
  uint8_t out[256];
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(queue.PopChunk(out, 255));
  // Three pops free 216 bytes at the start. One chunk fits in the 112 at the end and the other
  // goes to the start, though the two don't lie side by side.
  EXPECT_TRUE(queue.HasRoom(2));
}

TEST(CommandQueue, PushMessagesTakesOnlyMessageChunksUnchained) {
  uint8_t frame[NETFRAME_BYTES] = {};
  frame[0] = NETFRAME_FULL_BYTES;
  frame[1] = NETFRAME_CHAINED;
  // Three chunks: a message of 4 bytes (0x81), one without a message bit (0x80) that must be
  // skipped, and a last message of 6 bytes (0x02). Bit 0x80 only links them.
  const uint8_t chain[] = {4, 0x81, 15, 0, 4, 0x80, 99, 0, 6, 0x02, 17, 0, 7, 9};
  std::memcpy(frame + NETFRAME_CHAIN_OFFSET, chain, sizeof chain);
  CCommandQueue queue(100);
  ASSERT_TRUE(queue.PushMessages(frame));
  uint8_t out[64];
  ASSERT_TRUE(queue.PopChunk(out, 64));
  // The chunk comes out with 0x01 instead of 0x81: its link is removed, since the chunk behind it
  // in the frame isn't its neighbour in the queue.
  EXPECT_EQ(std::vector<uint8_t>(out, out + 4), (std::vector<uint8_t>{4, 0x01, 15, 0}));
  ASSERT_TRUE(queue.PopChunk(out, 64));
  EXPECT_EQ(std::vector<uint8_t>(out, out + 6), (std::vector<uint8_t>{6, 0x02, 17, 0, 7, 9}));
  EXPECT_FALSE(queue.PopChunk(out, 64));
  // A chain that runs past the frame is refused whole.
  frame[NETFRAME_CHAIN_OFFSET + 8 + 1] = 0x82;
  // The first chunk is still well formed, but nothing of the chain may be queued when a later part
  // is bad.
  EXPECT_FALSE(queue.PushMessages(frame));
  EXPECT_TRUE(queue.Empty());
}
