/*
 * Exercises the walk over chunk chains, the handling of one control frame and the queue that
 * carries whole chains through a ring of bytes. The helpers build chains in which byte 0 of a
 * chunk is its length, byte 1 its flags and byte 2 its kind; a flag in byte 1 says that another
 * chunk follows. The chunk tests measure and search such chains, some of them malformed on
 * purpose. The queue tests first move the read and write positions with a filler chain, then check
 * the positions, the returned pointers and the copied bytes.
 */
#include "platform/app/ctrl.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/lines/line_change.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"
#include "queue_heap.h"

namespace {

// Appends one chunk of length bytes; more sets bit 7.
void addChunk(std::vector<uint8_t>* chain, int length, uint8_t flags, uint8_t kind, bool more) {
  size_t at = chain->size();
  // The fill value follows the start offset, so a chunk at 0 is filled with 0xA0 and one at 20
  // with 0xA4, and a copy from the wrong place shows up in memcmp. The four header bytes are
  // written over the fill, so length must be at least 4.
  chain->resize(at + static_cast<size_t>(length), static_cast<uint8_t>(0xA0 + at % 16));
  (*chain)[at] = static_cast<uint8_t>(length);
  (*chain)[at + 1] = static_cast<uint8_t>(flags | (more ? CHUNK_MORE : 0));
  (*chain)[at + 2] = kind;
  (*chain)[at + 3] = 0;
}

std::vector<uint8_t> chainOf(std::initializer_list<int> lengths) {
  std::vector<uint8_t> chain;
  size_t left = lengths.size();
  // left counts the chunks still to come: for {8, 12, 20} it goes 2, 1, 0, so the third chunk
  // lacks the flag and ends the chain.
  for (int length : lengths) addChunk(&chain, length, 0, 0, --left > 0);
  return chain;
}

std::string inputPrints;
void captureInput(int, const char* text) { inputPrints += text; }

// Must run before the action under test, because it also discards what was captured earlier.
void captureInputChannel() {
  inputPrints.clear();
  PRINT_installdevice(4, "capture", captureInput);
  PRINT_setdevice(4, true);
  PRINT_setchannel(PRINT_INPUT, true);
}

TEST(Chunk, ThreeChunksOf8And12And20Measure40) {
  std::vector<uint8_t> chain = chainOf({8, 12, 20});
  chain.resize(64, 0xFF);  // what follows the chain is not part of it
  EXPECT_EQ(CHUNK_totallength(chain.data()), 40);
  EXPECT_EQ(CHUNK_totallength(nullptr), 0);
}

TEST(Chunk, FindAnswersTheKindOfACommandChunkOnly) {
  std::vector<uint8_t> chain;
  addChunk(&chain, 104, 0, 9, true);                   // no command: its kind does not count
  addChunk(&chain, 8, CHUNK_TEAM0, CTRL_CMD_RULES, true);
  // Flag value 2 makes this a command as well, so kind 5 is found while kind 9 above is not.
  addChunk(&chain, 4, 2, 5, false);
  EXPECT_EQ(CHUNK_find(CTRL_CMD_RULES, chain.data(), static_cast<int>(chain.size())), CTRL_CMD_RULES);
  EXPECT_EQ(CHUNK_find(5, chain.data(), static_cast<int>(chain.size())), 5);
  EXPECT_EQ(CHUNK_find(9, chain.data(), static_cast<int>(chain.size())), 0);
  EXPECT_EQ(CHUNK_find(5, nullptr), 0);
}

// Each hostile chain lies at the very end of its own block, so a read past
// it is caught; the walk ends with a report naming the function.
TEST(Chunk, HostileChainsAreRefusedWithoutReadingPastThem) {
  struct Case {
    const char* what;
    std::vector<uint8_t> chain;
    int limit;
  };
  std::vector<Case> cases;
  {
    std::vector<uint8_t> chain = chainOf({8});
    // A walk that simply added lengths would stay on this chunk forever, since the flag promises a
    // next one.
    chain[0] = 0;
    chain[1] |= CHUNK_MORE;
    cases.push_back({"zero length", chain, INPUT_FRAME_BYTES});
  }
  {
    std::vector<uint8_t> chain = chainOf({8});
    // The header alone takes 4 bytes.
    chain[0] = 3;
    cases.push_back({"length below the header", chain, INPUT_FRAME_BYTES});
  }
  {
    std::vector<uint8_t> chain;
    addChunk(&chain, 6, CHUNK_TEAM0, CTRL_CMD_MENU_REQUEST, false);
    cases.push_back({"length below header plus payload", chain, INPUT_FRAME_BYTES});
  }
  {
    std::vector<uint8_t> chain;
    // The command needs 69 bytes, so 68 is refused even though the chunk lies wholly inside the
    // frame.
    addChunk(&chain, 68, CHUNK_TEAM0, CTRL_CMD_LINE_BLOCK, false);
    cases.push_back({"line block one byte short", chain, INPUT_FRAME_BYTES});
  }
  {
    std::vector<uint8_t> chain;
    for (int i = 0; i < INPUT_FRAME_BYTES / 8; ++i) addChunk(&chain, 8, 0, 0, true);
    cases.push_back({"chain runs past the frame", chain, INPUT_FRAME_BYTES});
  }
  {
    std::vector<uint8_t> chain = chainOf({100, 100});
    // Byte 101 is the flag byte of the second chunk and now links to a third header at 200. The
    // resize has to precede the writes there, as the chain holds just 200 bytes until then. The
    // third chunk claims bytes 200 to 400.
    chain[101] |= CHUNK_MORE;
    chain.resize(INPUT_FRAME_BYTES);
    chain[200] = 200;
    chain[201] = 0;
    cases.push_back({"last chunk longer than what is left", chain, INPUT_FRAME_BYTES});
  }
  {
    // The chain is 24 bytes: the third chunk starts at 16 and wants 8 bytes where the limit of 20
    // leaves 4.
    std::vector<uint8_t> chain = chainOf({8, 8, 8});
    cases.push_back({"chain longer than its limit", chain, 20});
  }
  for (Case& c : cases) {
    captureInputChannel();
    std::vector<uint8_t> block(c.chain.begin(), c.chain.end());
    // Brings the block to exactly the limit: the 24-byte chain loses its last 4 bytes, shorter
    // ones are padded with zeros.
    block.resize(static_cast<size_t>(c.limit));
    block.shrink_to_fit();
    EXPECT_EQ(CHUNK_totallength(block.data(), c.limit), 0) << c.what;
    EXPECT_NE(inputPrints.find("CHUNK_totallength - "), std::string::npos) << c.what;
    // One of the cases does contain this kind, so the search must reject the malformed chunk
    // before it compares kinds.
    EXPECT_EQ(CHUNK_find(CTRL_CMD_MENU_REQUEST, block.data(), c.limit), 0) << c.what;
  }
}

TEST(Chunk, AFrameAppliesItsSoundCommandsAndRefusesTheRestOfTheChain) {
  std::vector<uint8_t> chain;
  addChunk(&chain, 104, 0, 0, true);
  addChunk(&chain, 4, CHUNK_TEAM0, 3, true);  // line 1 of team 0
  addChunk(&chain, 4, 2, 4, true);            // made a zero-length chunk below
  // The chain is 112 bytes here, so bad is 108, the length byte of the chunk just added. It has to
  // be computed before the next chunk is appended.
  const size_t bad = chain.size() - 4;
  chain[bad] = 0;
  addChunk(&chain, 4, 2, 4, false);  // line 2 of team 1, never reached
  uint8_t frame[INPUT_FRAME_BYTES] = {};
  std::memcpy(frame, chain.data(), chain.size());
  captureInputChannel();
  CLOCK_SetStopped(false);
  LINECHG_Reset();
  CTRL_reset();
  CTRL_setframe(frame);
  CTRL_processframe();
  // The command ahead of the bad chunk keeps its effect; refusing the rest does not undo it.
  EXPECT_EQ(LINECHG_CurrentLine(0), 1);
  EXPECT_EQ(LINECHG_CurrentLine(1), -1);
  EXPECT_NE(inputPrints.find("CTRL_processframe - chunk of 0 bytes"), std::string::npos);
}

class Queue : public ::testing::Test {
 protected:
  void SetUp() override { makeQueueHeap(); }
  void TearDown() override {
    // A test that has freed the queue itself leaves buffer null, which prevents a second free.
    if (queue.buffer) CtrlQueue::Free(&queue);
  }

  // Fills the queue from position at with a chain of length bytes that is then read.
  void moveTo(int at) {
    if (at == 0) return;
    // For at = 10, one 10-byte chain goes in and out again, leaving the queue empty with both
    // positions at 10.
    std::vector<uint8_t> filler = chainOf({at});
    ASSERT_EQ(CtrlQueue::Push(&queue, filler.data()), 1);
    ASSERT_NE(CtrlQueue::Take(&queue), nullptr);
  }

  CtrlQueue queue;
};

TEST_F(Queue, InitTakesCapacityPlusFourBytesFromHeapNine) {
  ASSERT_TRUE(CtrlQueue::Init(&queue, 64));
  EXPECT_EQ(queue.capacity, 64);
  EXPECT_GE(MEM_size(queue.buffer), 68);
  EXPECT_EQ(MEM_flags(queue.buffer) & MEM_HEAP_MASK, kQueueHeap);
  CtrlQueue::Free(&queue);
  EXPECT_EQ(queue.buffer, nullptr);
  EXPECT_FALSE(CtrlQueue::Init(&queue, 0));
}

TEST_F(Queue, OfCapacity64Holding10To50RefusesA20ByteChainAndTakesA14ByteOneAtTheEnd) {
  ASSERT_TRUE(CtrlQueue::Init(&queue, 64));
  moveTo(10);
  std::vector<uint8_t> held = chainOf({20, 20});
  ASSERT_EQ(CtrlQueue::Push(&queue, held.data()), 1);
  ASSERT_EQ(queue.read.load(), 10);
  ASSERT_EQ(queue.write.load(), 50);
  std::vector<uint8_t> twenty = chainOf({20});
  // With read at 10 and write at 50 there are 14 bytes at the end and 10 at the front. A chain is
  // never split, so 20 bytes fit in neither place.
  EXPECT_EQ(CtrlQueue::Push(&queue, twenty.data()), 0);
  EXPECT_EQ(queue.write.load(), 50);
  std::vector<uint8_t> fourteen = chainOf({14});
  EXPECT_EQ(CtrlQueue::Push(&queue, fourteen.data()), 1);
  // An exact fit leaves write at the capacity instead of turning it back to 0.
  EXPECT_EQ(queue.write.load(), 64);
  uint8_t out[64];
  EXPECT_EQ(CtrlQueue::Pop(&queue, out, sizeof(out)), queue.buffer + 10);
  EXPECT_EQ(std::memcmp(out, held.data(), held.size()), 0);
  EXPECT_EQ(CtrlQueue::NextSize(&queue), 14);
  EXPECT_EQ(CtrlQueue::Pop(&queue, out, sizeof(out)), queue.buffer + 50);
  EXPECT_EQ(std::memcmp(out, fourteen.data(), fourteen.size()), 0);
  EXPECT_EQ(CtrlQueue::NextSize(&queue), 0);
  EXPECT_EQ(CtrlQueue::Pop(&queue, out, sizeof(out)), nullptr);
}

TEST_F(Queue, AChainThatDoesNotFitAtTheEndWrapsBehindAZeroMark) {
  ASSERT_TRUE(CtrlQueue::Init(&queue, 64));
  moveTo(40);
  std::vector<uint8_t> thirty = chainOf({10, 20});
  ASSERT_EQ(CtrlQueue::Push(&queue, thirty.data()), 1);
  // Only 24 bytes remain after 40, so the chain is stored from 0. The zero where a length would
  // stand sends the reader back to the start.
  EXPECT_EQ(queue.buffer[40], 0);
  EXPECT_EQ(queue.write.load(), 30);
  uint8_t out[30];
  EXPECT_EQ(CtrlQueue::NextSize(&queue), 30);
  EXPECT_EQ(CtrlQueue::Peek(&queue, out, sizeof(out)), queue.buffer);
  EXPECT_EQ(CtrlQueue::Pop(&queue, out, sizeof(out)), queue.buffer);
  EXPECT_EQ(std::memcmp(out, thirty.data(), thirty.size()), 0);
  EXPECT_EQ(CtrlQueue::Take(&queue), nullptr);
}

TEST_F(Queue, TheWrapNeedsRoomBeforeTheReadPosition) {
  ASSERT_TRUE(CtrlQueue::Init(&queue, 64));
  moveTo(30);
  std::vector<uint8_t> thirty = chainOf({30});
  ASSERT_EQ(CtrlQueue::Push(&queue, thirty.data()), 1);  // 30..60
  std::vector<uint8_t> thirtyOne = chainOf({31});
  // Write is at 60, so the chain would have to go in front of read at 30. Filling all 30 bytes
  // would make write equal read, which is how an empty queue looks.
  EXPECT_EQ(CtrlQueue::Push(&queue, thirtyOne.data()), 0) << "29 bytes free before 30";
  std::vector<uint8_t> twentyNine = chainOf({29});
  EXPECT_EQ(CtrlQueue::Push(&queue, twentyNine.data()), 1);
  EXPECT_EQ(queue.write.load(), 29);
  // The smallest chain, a bare header, would move write from 29 to 33 and past read.
  std::vector<uint8_t> one = chainOf({4});
  EXPECT_EQ(CtrlQueue::Push(&queue, one.data()), 0) << "write must stay below read";
}

TEST_F(Queue, AShortBufferSizeLeavesTheChainQueued) {
  ASSERT_TRUE(CtrlQueue::Init(&queue, 64));
  std::vector<uint8_t> twenty = chainOf({8, 12});
  ASSERT_EQ(CtrlQueue::Push(&queue, twenty.data()), 1);
  uint8_t out[20] = {};
  EXPECT_EQ(CtrlQueue::Peek(&queue, out, 19), nullptr);
  EXPECT_EQ(CtrlQueue::Pop(&queue, out, 19), nullptr);
  EXPECT_EQ(CtrlQueue::Pop(&queue, out, 0), nullptr) << "a copy needs the buffer's size";
  EXPECT_EQ(out[0], 0);
  // Without a buffer nothing is copied, so a size of 0 is accepted and the stored chain's address
  // comes back.
  EXPECT_EQ(CtrlQueue::Peek(&queue, nullptr, 0), queue.buffer);
  EXPECT_EQ(CtrlQueue::Pop(&queue, out, 20), queue.buffer);
  EXPECT_EQ(std::memcmp(out, twenty.data(), 20), 0);
}

TEST_F(Queue, AnEmptyOrUnmadeQueueHandsOutNothing) {
  uint8_t out[16];
  std::vector<uint8_t> chain = chainOf({8});
  EXPECT_EQ(CtrlQueue::Push(&queue, chain.data()), 0);
  EXPECT_EQ(CtrlQueue::Pop(&queue, out, sizeof(out)), nullptr);
  ASSERT_TRUE(CtrlQueue::Init(&queue, 64));
  EXPECT_EQ(CtrlQueue::Pop(&queue, out, sizeof(out)), nullptr);
  EXPECT_EQ(CtrlQueue::Peek(&queue, out, sizeof(out)), nullptr);
  EXPECT_EQ(CtrlQueue::Take(&queue), nullptr);
}

TEST_F(Queue, PushRefusesChainsTooBigForTheCapacityAndMalformedOnes) {
  ASSERT_TRUE(CtrlQueue::Init(&queue, 16));
  std::vector<uint8_t> big = chainOf({8, 12});
  EXPECT_EQ(CtrlQueue::Push(&queue, big.data()), 0);
  std::vector<uint8_t> endless = chainOf({8, 8});
  // Byte 9 is the second chunk's flag byte. The two chunks already fill all 16 bytes, yet the flag
  // asks for a third.
  endless[9] |= CHUNK_MORE;
  endless.shrink_to_fit();
  EXPECT_EQ(CtrlQueue::Push(&queue, endless.data()), 0) << "never ends within the capacity";
  std::vector<uint8_t> zero = chainOf({8});
  zero[0] = 0;
  EXPECT_EQ(CtrlQueue::Push(&queue, zero.data()), 0);
  EXPECT_EQ(queue.write.load(), 0);
  std::vector<uint8_t> exact = chainOf({16});
  // An empty queue can be filled to its full capacity by one chain, here 0 to 16.
  EXPECT_EQ(CtrlQueue::Push(&queue, exact.data()), 1);
}

}  // namespace
