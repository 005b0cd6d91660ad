// The frame ring against an independent model: a plain list of stored frames
// (step, slot, buffer, byte range, pins) in recording order, placed, evicted
// and pinned by brute force over the list, with no links at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <random>
#include <vector>

#include "replay/data_manager.h"

namespace replay_ring_test {

constexpr int32_t kTwoMegabytes = 2097152;

// The byte depends on the seed and position alone, so a test can check what a frame holds later
// without keeping a copy. The products are unsigned and wrap, which is defined for any seed.
uint8_t PayloadByte(int32_t seed, int32_t k) {
  return static_cast<uint8_t>(((static_cast<uint32_t>(seed) * 2654435761u) ^ (static_cast<uint32_t>(k) * 40503u)) >> 11);
}

// One stored frame. Its bytes are the half-open range [offset, offset + size) of its buffer. A
// frame leaving the ring only has live cleared; it stays in the list until Compact takes it out,
// so indexes hold still in between.
struct ModelFrame {
  int32_t step;
  int slot;
  int buffer;
  int32_t offset;
  int32_t size;
  uint32_t pins;
  bool live;
};

// The ring as a list. Every rule is written over the whole list, never over links.
struct RingModel {
  int slots = 0;
  std::vector<int32_t> capacities;
  std::vector<ModelFrame> frames;  // recording order
  // Frames from this index to the end of the list are the chain. Frames before it are held outside
  // the chain because they are pinned.
  int oldest = -1;                 // index into frames; -1: the chain is empty
  // The open frame: the slot the next Store fills, and where its placement search begins.
  int currentSlot = 0, currentBuffer = 0;
  int32_t currentOffset = 0;

  int nextBuffer(int b) const { return b + 1 < static_cast<int>(capacities.size()) ? b + 1 : 0; }
  std::vector<int> occupant;  // slot -> live frame, kept by Compact

  // Reads the table Compact built, so after frames are added or dropped it is right again only
  // once Compact has run.
  int liveAt(int slot) const { return occupant[static_cast<size_t>(slot)]; }
  // Drops the frames that left the ring, keeping the order (and the oldest).
  void Compact() {
    // Kept frames move down in place; kept never passes i, so no unread frame is overwritten. If
    // the oldest frame has itself been dropped, keptOldest becomes the index of the next live one:
    // with frames A (dropped), B, C and oldest 0, B lands at index 0 and becomes the oldest.
    int kept = 0, keptOldest = -1;
    for (int i = 0; i < static_cast<int>(frames.size()); ++i) {
      if (i == oldest) keptOldest = kept;
      if (frames[i].live) frames[static_cast<size_t>(kept++)] = frames[i];
    }
    frames.resize(static_cast<size_t>(kept));
    // With no live frame at or after the old oldest, keptOldest equals the new size, and the chain
    // is empty.
    oldest = keptOldest < static_cast<int>(frames.size()) ? keptOldest : -1;
    occupant.assign(static_cast<size_t>(slots), -1);
    for (int i = 0; i < static_cast<int>(frames.size()); ++i) occupant[static_cast<size_t>(frames[i].slot)] = i;
    chainCache.clear();
    // An empty chain starts the loop at the end of the list, so frames still held by pins alone
    // don't enter the cache.
    for (int i = oldest < 0 ? static_cast<int>(frames.size()) : oldest; i < static_cast<int>(frames.size()); ++i)
      chainCache.push_back(i);
  }
  int firstLiveAfter(int index) const {
    for (int i = index + 1; i < static_cast<int>(frames.size()); ++i)
      if (frames[i].live) return i;
    return -1;
  }
  std::vector<int> chainCache;  // kept by Compact
  const std::vector<int>& chain() const { return chainCache; }
  // Moves the offset past the first pinned frame that overlaps it and returns true; the caller
  // must then test the room and the pins again. With pinned frames at [2000, 3000) and [3000,
  // 4000), a 1,000-byte frame tried at 2000 goes to 3000, then 4000.
  bool pinnedInTheWay(int b, int32_t* o, int32_t n) const {
    for (const ModelFrame& f : frames)
      if (f.live && f.pins && f.buffer == b && f.offset < *o + n && f.offset + f.size > *o) {
        *o = f.offset + f.size;
        return true;
      }
    return false;
  }
  // False when the frame cannot be stored.
  bool Store(int32_t step, int32_t n) {
    // The slot search at the end of Store stops only at a slot without pins. Making sure here that
    // one exists, other than the open slot, keeps that loop finite and lets a refusal leave the
    // model unchanged.
    bool freeSlot = false;
    for (int s = 0; s < slots; ++s) {
      const int at = liveAt(s);
      if (s != currentSlot && (at < 0 || frames[at].pins == 0)) freeSlot = true;
    }
    int b = currentBuffer;
    int32_t o = currentOffset;
    int moves = 0;
    for (;;) {
      // One move more than there are buffers is allowed before giving up, because the first buffer
      // may have been entered part-way and deserves a second try from offset 0. With two buffers,
      // starting in buffer 0 at 800, the search tries buffer 1, then buffer 0 from the start, and
      // the third move ends it.
      if (moves > static_cast<int>(capacities.size()) || !freeSlot) return false;
      if (capacities[b] - o < n || o >= REPLAY_BUFFER_LIMIT) {
        b = nextBuffer(b);
        o = 0;
        ++moves;
        continue;
      }
      if (pinnedInTheWay(b, &o, n)) continue;
      break;
    }
    // Whatever the new bytes overlap is lost. Only unpinned frames can be hit, since the search
    // above has stepped over the pinned ones.
    for (ModelFrame& f : frames)
      if (f.live && f.buffer == b && f.offset < o + n && f.offset + f.size > o) f.live = false;
    frames.push_back({step, currentSlot, b, o, n, 0, true});
    const int stored = static_cast<int>(frames.size()) - 1;
    // Into an empty chain the new frame goes as the oldest. Otherwise, if the oldest was just
    // overwritten, the next live frame takes over; the frame pushed above guarantees there is one.
    if (oldest < 0 || !frames[oldest].live) oldest = oldest < 0 ? stored : firstLiveAfter(oldest);
    Compact();
    int i = currentSlot;
    for (;;) {
      i = (i + 1) % slots;
      // This comes before the pin test on purpose: a pinned oldest frame leaves the chain when the
      // slot search passes it, yet stays live. The frame just stored lies after it in the list, so
      // the chain cannot run empty here.
      if (oldest >= 0 && frames[oldest].slot == i) oldest = firstLiveAfter(oldest);
      const int at = liveAt(i);
      if (at >= 0 && frames[at].pins) continue;
      // The next open slot gives up its frame at once, so a ring of N slots holds at most N - 1
      // closed frames.
      if (at >= 0) frames[at].live = false;
      break;
    }
    Compact();
    currentSlot = i;
    currentBuffer = o + n >= REPLAY_BUFFER_LIMIT ? nextBuffer(b) : b;
    currentOffset = o + n >= REPLAY_BUFFER_LIMIT ? 0 : o + n;
    return true;
  }
  // The frame index Find answers, -1 for the open frame.
  int Find(int32_t t, bool preferCurrent) const {
    // A time is a step times 330. The search starts from the nearer end, and that decides the
    // rounding: from the front it gives the first frame at or after t, from the back the last at
    // or before t. With steps 0 to 9, t = 400 gives step 2 (660), while t = 2000 gives step 6
    // (1980).
    const std::vector<int>& c = chain();
    if (c.empty()) return -1;
    const int32_t first = frames[c.front()].step * 330, last = frames[c.back()].step * 330;
    if (t > last) return preferCurrent ? -1 : c.back();
    if (t < first) return c.front();
    if (t - first < last - t) {
      for (int i : c)
        if (frames[i].step * 330 >= t) return i;
    }
    for (auto it = c.rbegin(); it != c.rend(); ++it)
      if (frames[*it].step * 330 <= t) return *it;
    return c.front();
  }
  // Pins both end frames and all chain frames between them. Because Find rounds up in the front
  // half and down in the back half, j can fall before i; the walk then never meets j and pins to
  // the end of the chain.
  void Pin(uint32_t mask, int32_t from, int32_t to) {
    const int i = Find(from, false), j = Find(to, false);
    if (i < 0) return;
    for (int k : chain()) {
      if (k < i) continue;
      frames[k].pins |= mask;
      if (k == j) break;
    }
  }
  // Counts the unpinned bytes from the first frame up to, but not including, the end frame, unlike
  // Pin, which includes it.
  int32_t BytesInRange(int32_t from, int32_t to) const {
    const int i = Find(from, false), j = Find(to, false);
    int32_t bytes = 0;
    if (i < 0) return 0;
    for (int k : chain())
      if (k >= i && k < j && frames[k].pins == 0) bytes += frames[k].size;
    return bytes;
  }
  void Unpin(uint32_t mask) {
    for (int k = 0; k < static_cast<int>(frames.size()); ++k) {
      ModelFrame& f = frames[k];
      if (!f.live || (f.pins & mask) == 0) continue;
      f.pins &= ~mask;
      // A frame listed before the oldest was held by its pins alone, so losing the last one drops
      // it. A frame inside the chain just goes back to being evictable.
      if (f.pins == 0 && k < oldest) f.live = false;
    }
    Compact();
  }
  int32_t PinnedBytes() const {
    int32_t bytes = 0;
    for (const ModelFrame& f : frames)
      if (f.live && f.pins) bytes += f.size;
    return bytes;
  }
  // Cuts back; the step the recording resumes at.
  void DiscardAfter(int32_t t) {
    // A time after the last frame, or an empty chain, gives -1 here and nothing is cut.
    int target = Find(t, true);
    if (target < 0) return;
    // Find may have rounded down to a frame before t. That frame must be kept, so the cut moves to
    // its successor.
    if (frames[target].step * 330 < t) {
      const int next = firstLiveAfter(target);
      if (next < 0) return;
      target = next;
    }
    for (int k = target; k < static_cast<int>(frames.size()); ++k) frames[k].live = false;
    // Recording resumes in the slot and at the bytes of the first frame cut, so the next Store
    // reuses them.
    currentSlot = frames[target].slot;
    currentBuffer = frames[target].buffer;
    currentOffset = frames[target].offset;
    // The cut began at the oldest frame, so no chain is left and the next Store starts a new one.
    if (oldest >= target) oldest = -1;
    Compact();
  }
};

class ReplayRing : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ring.Init(0, 0, kTwoMegabytes, 0.75f));
    ASSERT_TRUE(source.Allocate(0, 0));
  }
  // Replaces the fixture's ring by one small enough to fill by hand. The tests expect one slot for
  // each 480 bytes of budget, so 16 * 480 gives 16 slots. The buffers are appended one by one,
  // because the sizes wanted here are far below the 65,536 bytes AllocateBuffers gives.
  void InitSmall(int32_t budget, int buffers, int32_t bufferBytes) {
    ring.Destroy();
    ASSERT_TRUE(ring.Init(0, 0, budget, 0.75f));
    for (int b = 0; b < buffers; ++b) {
      auto* buffer = new DataBuffer(bufferBytes);
      ASSERT_TRUE(buffer->Allocate(0, 0));
      ASSERT_TRUE(ring.bufferManager->Append(buffer));
    }
  }
  // Stores one frame of n bytes at the step; its bytes follow from the seed.
  bool Store(int32_t step, int32_t n, int32_t seed) {
    // Fills the open entry the way a recorded step would, with a count of one, before handing it
    // over. The payload passes through source, so n must not exceed its 4,500 bytes.
    ReplayFrame* entry = ring.CurrentEntry();
    ReplayFrame::Step::Set(*entry, static_cast<uint32_t>(step));
    ReplayFrame::Size::Set(*entry, static_cast<uint32_t>(n));
    ReplayFrame::Count::Set(*entry, 1);
    for (int32_t k = 0; k < n; ++k) source.data[k] = PayloadByte(seed, k);
    return ring.StoreFrame(entry, &source);
  }
  std::vector<int> SutChain() const {
    std::vector<int> out;
    // The length limit ends the walk when damaged links form a loop, so a broken ring fails a
    // comparison instead of hanging the test.
    for (int i = ring.oldestFrame; i != ring.currentFrame && static_cast<int>(out.size()) <= ring.frameCount;
         i = ring.Entry(i)->next())
      out.push_back(i);
    return out;
  }

  DataManager ring;
  DataBuffer source{4500};
};

TEST_F(ReplayRing, TwoMegabytesGiveTheSlotsAndBuffersOfTheBudget) {
  // At 480 bytes a slot the budget would give 4,369 slots, but 2,044 are expected: the count is
  // capped, and slot links are only 11 bits wide.
  EXPECT_EQ(ring.frameCount, 2044);
  EXPECT_EQ(ring.tableBytes, 2044 * 16);
  ring.AllocateBuffers();
  ASSERT_EQ(ring.bufferManager->count, 32);
  for (int b = 0; b < 32; ++b) EXPECT_EQ(ring.bufferManager->At(b)->Capacity(), 65536);
  EXPECT_EQ(ring.allocatedBytes, 32 * 65536);
  ring.AllocateBuffers();
  EXPECT_EQ(ring.bufferManager->count, 32) << "a second call keeps the buffers";
  DataManager tiny;
  EXPECT_FALSE(tiny.Init(0, 0, 1000, 0.75f)) << "a budget of two slots";
}

TEST_F(ReplayRing, AClearedEntryKeepsOnlyTheUntouchedBits) {
  // Bit 31 of word 0 and the top ten bits of word 3 belong to none of the fields and must survive.
  // The four link fields are left as all ones, 2047 each, and the remaining fields as zero.
  ReplayFrame f{{0xFFFFFFFFu, 0x12345678u, 0x9ABCDEF0u, 0xFFC00000u}};
  f.Clear();
  EXPECT_EQ(f.words[0], 0x80000000u);
  EXPECT_EQ(f.words[1], 0x07FF0000u);
  EXPECT_EQ(f.words[2], 0xFFE00000u);
  EXPECT_EQ(f.words[3], 0xFFFFFFFFu);
  for (int i = 0; i < ring.frameCount; ++i) {
    const ReplayFrame& e = *ring.Entry(i);
    ASSERT_EQ(e.words[0], 0u);
    ASSERT_EQ(e.words[1], 0x07FF0000u);
    ASSERT_EQ(e.words[2], 0xFFE00000u);
    ASSERT_EQ(e.words[3], 0x003FFFFFu);
  }
}

TEST_F(ReplayRing, FieldsKeepTheirNeighbours) {
  struct Case {
    int word;
    uint32_t value;
    void (*set)(ReplayFrame&, uint32_t);
    uint32_t mask;
  };
  // Each field is set to its maximum in an empty entry and to zero in a full one, so a setter that
  // spills over or misses a bit fails. The masks also give the limits: 8,191 bytes a frame, 32
  // buffer numbers and eight pin bits.
  const Case cases[] = {
      {0, 0x7FFFFF, ReplayFrame::Step::Set, 0x007FFFFFu},   {0, 127, ReplayFrame::Count::Set, 0x3F800000u},
      {0, 1, ReplayFrame::Closed::Set, 0x40000000u},        {1, 0xFFFF, ReplayFrame::Offset::Set, 0x0000FFFFu},
      {1, 2047, ReplayFrame::Next::Set, 0x07FF0000u},       {1, 31, ReplayFrame::Buffer::Set, 0xF8000000u},
      {2, 8191, ReplayFrame::Size::Set, 0x00001FFFu},       {2, 255, ReplayFrame::Pins::Set, 0x001FE000u},
      {2, 2047, ReplayFrame::Prev::Set, 0xFFE00000u},       {3, 2047, ReplayFrame::Newer::Set, 0x000007FFu},
      {3, 2047, ReplayFrame::Older::Set, 0x003FF800u},
  };
  for (const Case& c : cases) {
    ReplayFrame f{{0, 0, 0, 0}};
    c.set(f, c.value);
    EXPECT_EQ(f.words[c.word], c.mask) << c.word << " " << c.value;
    ReplayFrame g{{~0u, ~0u, ~0u, ~0u}};
    c.set(g, 0);
    EXPECT_EQ(g.words[c.word], ~c.mask) << c.word;
  }
}

TEST_F(ReplayRing, FindOnAnEmptyRingAnswersTheOldest) {
  EXPECT_EQ(ring.Find(0, true), 0);
  EXPECT_EQ(ring.Find(99999, false), 0);
  EXPECT_FALSE(ring.Contains(0));
  // CountFrames answers 1 even with nothing closed, so later tests treat the empty ring apart.
  EXPECT_EQ(ring.CountFrames(), 1);
  EXPECT_EQ(ring.BytesInRange(0, 9999), 0);
}

TEST_F(ReplayRing, AFrameThatDoesNotFitStartsTheNextBufferAndBufferZeroFollowsTheLast) {
  ring.AllocateBuffers();
  // Twenty-one frames of 3,120 bytes fill 65,520 of a buffer; the next starts buffer 1.
  int32_t step = 0;
  for (; step < 21; ++step) ASSERT_TRUE(Store(step, 3120, step));
  EXPECT_EQ(ring.Entry(20)->buffer(), 0);
  ASSERT_TRUE(Store(step++, 3120, 21));
  EXPECT_EQ(ring.Entry(21)->buffer(), 1);
  EXPECT_EQ(ring.Entry(21)->offset(), 0);
  // A frame ending exactly at 65,536 sends its successor to the next buffer.
  DataManager exact;
  ASSERT_TRUE(exact.Init(0, 0, kTwoMegabytes, 0.75f));
  exact.AllocateBuffers();
  ReplayFrame* e = exact.CurrentEntry();
  ReplayFrame::Size::Set(*e, 4096);
  // The offset is set by hand so that 4,096 bytes end exactly on the limit. The following offset,
  // 65,536, would not fit the 16-bit field.
  ReplayFrame::Offset::Set(*e, 65536 - 4096);
  ASSERT_TRUE(exact.StoreFrame(e, &source));
  EXPECT_EQ(exact.CurrentEntry()->buffer(), 1);
  EXPECT_EQ(exact.CurrentEntry()->offset(), 0);
  // Filling every buffer wraps to buffer 0, evicting the oldest frames there.
  for (; step < 21 * 32 + 1; ++step) ASSERT_TRUE(Store(step, 3120, step));
  EXPECT_EQ(ring.Entry(ring.lastClosed)->buffer(), 0);
  EXPECT_EQ(ring.Entry(ring.lastClosed)->offset(), 0);
  EXPECT_EQ(ring.TimeOf(ring.oldestFrame), 1 * 330) << "the first frame's bytes were overwritten";
  EXPECT_FALSE(ring.Entry(0)->closed());
}

TEST_F(ReplayRing, TheSlotReachingTheOldestMovesItOn) {
  ring.AllocateBuffers();
  // 2,044 frames of 8 bytes need only 16,352 bytes, so no bytes are overwritten and only the slots
  // can evict. Closing slot 2043 reopens slot 0, which drops step 0 and leaves 2,043 frames.
  for (int32_t step = 0; step < 2044; ++step) ASSERT_TRUE(Store(step, 8, step));
  EXPECT_EQ(ring.currentFrame, 0) << "the slot index wrapped";
  EXPECT_EQ(ring.oldestFrame, 1);
  EXPECT_EQ(ring.wrapCount, 1);
  EXPECT_EQ(ring.CountFrames(), 2043);
  EXPECT_EQ(ring.Find(0, false), 1);
}

TEST_F(ReplayRing, PinnedSlotsAndBytesAreSkippedAndTheirLinksToUnpinnedNeighboursCut) {
  // Two buffers of 10,000 bytes: frames of 1,000 bytes, ten to a buffer.
  InitSmall(16 * 480, 2, 10000);
  ASSERT_EQ(ring.frameCount, 16);
  for (int32_t step = 0; step < 6; ++step) ASSERT_TRUE(Store(step, 1000, step));
  ring.PinRange(1, 2 * 330, 3 * 330);
  EXPECT_EQ(ring.pinnedBytes, 2000);
  EXPECT_EQ(ring.BytesInRange(0, 5 * 330), 3000) << "frames 0, 1 and 4; the pinned two are not counted";
  // With 16 slots and two of them pinned, step 16 goes to slot 0, step 17 to slot 1 and step 18 to
  // slot 4. Both unpinned neighbours of the pinned pair are thus reused, and a link still leading
  // to them would reach an unrelated frame.
  for (int32_t step = 6; step < 30; ++step) ASSERT_TRUE(Store(step, 1000, step));
  // Slots 2 and 3 and their bytes in buffer 0 ([2000, 4000)) are still held.
  for (int slot : {2, 3}) {
    const ReplayFrame& f = *ring.Entry(slot);
    EXPECT_TRUE(f.closed());
    EXPECT_EQ(f.step(), slot);
    EXPECT_EQ(f.pins(), 1u);
    const uint8_t* bytes = ring.FrameData(slot);
    ASSERT_NE(bytes, nullptr);
    for (int32_t k = 0; k < 1000; k += 97) ASSERT_EQ(bytes[k], PayloadByte(slot, k));
  }
  EXPECT_EQ(ring.Entry(2)->prev(), REPLAY_NO_FRAME);
  EXPECT_EQ(ring.Entry(3)->prev(), 2) << "pinned neighbours with one mask stay linked";
  EXPECT_EQ(ring.Entry(3)->next(), REPLAY_NO_FRAME);
  for (int i = 0; i < ring.frameCount; ++i) {
    const ReplayFrame& f = *ring.Entry(i);
    if (i == 2 || i == 3 || !f.closed() || f.buffer() != 0) continue;
    EXPECT_TRUE(f.offset() >= 4000 || f.offset() + f.size() <= 2000) << "slot " << i << " overlaps the pinned bytes";
  }
  // Unpinning frames the ring has passed releases them.
  ring.Unpin(1);
  EXPECT_EQ(ring.pinnedBytes, 0);
  EXPECT_FALSE(ring.Entry(2)->closed());
  EXPECT_FALSE(ring.Entry(3)->closed());
}

TEST_F(ReplayRing, UnpinningInsideTheChainOnlyLowersThePinnedBytes) {
  ring.AllocateBuffers();
  for (int32_t step = 0; step < 10; ++step) ASSERT_TRUE(Store(step, 100, step));
  ring.PinRange(4, 330, 3 * 330);
  EXPECT_EQ(ring.pinnedBytes, 300);
  // Frame 1 now carries both masks, so Unpin(4) frees frames 2 and 3 only, and the last 100 bytes
  // go with mask 8.
  ring.PinRange(8, 330, 330);
  EXPECT_EQ(ring.pinnedBytes, 300) << "a frame counts once whatever its masks";
  ring.Unpin(4);
  EXPECT_EQ(ring.pinnedBytes, 100);
  ring.Unpin(8);
  EXPECT_EQ(ring.pinnedBytes, 0);
  EXPECT_EQ(ring.CountFrames(), 10);
  for (int i = 1; i <= 3; ++i) EXPECT_TRUE(ring.Entry(i)->closed());
}

TEST_F(ReplayRing, EveryPinnedSlotOrNoRoomLeavesTheFrameUnstoredAndRecordingGoesOn) {
  InitSmall(4 * 480, 1, 5000);
  ASSERT_EQ(ring.frameCount, 4);
  for (int32_t step = 0; step < 3; ++step) ASSERT_TRUE(Store(step, 100, step));
  ring.PinRange(1, 0, 2 * 330);
  EXPECT_FALSE(Store(3, 100, 3)) << "every other slot is pinned";
  // The refused frame's entry is cleared, so the same slot can take the next attempt.
  EXPECT_EQ(ring.CurrentEntry()->size(), 0);
  ring.Unpin(1);
  EXPECT_TRUE(Store(3, 100, 3));
  // A frame larger than any buffer finds no room after a full lap.
  InitSmall(4 * 480, 2, 1000);
  EXPECT_FALSE(Store(0, 1200, 0));
  EXPECT_TRUE(Store(0, 800, 0));
  // Pinned bytes filling every buffer leave no room either.
  ring.PinRange(1, 0, 0);
  EXPECT_TRUE(Store(1, 800, 1));
  ring.PinRange(2, 330, 330);
  // Slot 3 is still free, so only the bytes refuse this frame: each 1,000-byte buffer has 800
  // pinned and 200 left.
  EXPECT_FALSE(Store(2, 800, 2));
  EXPECT_EQ(ring.CountFrames(), 2);
}

TEST_F(ReplayRing, DiscardAfterCutsBackToTheFirstFrameAtOrAfterTheTime) {
  struct Case {
    int32_t time;
    int frames;  // frames held afterwards
  };
  // The first time lies one unit past the last frame and cuts nothing. For 5 * 330 - 100 = 1550,
  // Find rounds down to step 4 (1320), which is kept, so the cut begins at step 5.
  const Case cases[] = {{9 * 330 + 1, 10}, {9 * 330, 9}, {5 * 330, 5}, {5 * 330 - 100, 5}, {0, 0}};
  for (const Case& c : cases) {
    ring.Reset();
    ring.AllocateBuffers();
    for (int32_t step = 0; step < 10; ++step) ASSERT_TRUE(Store(step, 100, step));
    ring.DiscardAfter(c.time);
    EXPECT_EQ(c.frames == 0 ? 0 : ring.CountFrames(), c.frames) << c.time;
    if (c.frames > 0) {
      EXPECT_EQ(ring.TimeOf(ring.lastClosed), (c.frames - 1) * 330) << c.time;
    }
    // Recording goes on in the reopened frame at its old offset.
    ASSERT_TRUE(Store(c.frames, 100, 77)) << c.time;
    EXPECT_EQ(ring.Entry(ring.lastClosed)->offset(), c.frames * 100) << c.time;
    EXPECT_EQ(ring.CountFrames(), c.frames + 1) << c.time;
  }
}

TEST_F(ReplayRing, ACutChainStopsEveryWalk) {
  ring.AllocateBuffers();
  for (int32_t step = 0; step < 20; ++step) ASSERT_TRUE(Store(step, 100, step));
  ReplayFrame::Next::Set(*ring.Entry(10), REPLAY_NO_FRAME);
  EXPECT_EQ(ring.CountFrames(), 11) << "ten links, then the break taken as the current frame";
  ring.PinRange(1, 0, 19 * 330);
  EXPECT_EQ(ring.pinnedBytes, 1100) << "frames 0 to 10, where the walk stops";
  ring.Unpin(1);
  EXPECT_EQ(ring.BytesInRange(0, 19 * 330), 1100);
  EXPECT_EQ(ring.Find(3 * 330, false), 3);
  // A loop in the links ends after as many links as there are slots.
  ReplayFrame::Next::Set(*ring.Entry(10), 5);
  EXPECT_LE(ring.CountFrames(), ring.frameCount);
  ring.PinRange(2, 0, 19 * 330);
  ring.DiscardAfter(15 * 330);
}

// A counted frame of no bytes (only a damaged entry has one) beside a pinned
// frame ending where it starts would be pushed past that frame for ever.
TEST_F(ReplayRing, ACountedFrameOfNoBytesIsNotStored) {
  ring.AllocateBuffers();
  ASSERT_TRUE(Store(0, 100, 0));
  ring.PinRange(1, 0, 0);
  EXPECT_FALSE(Store(1, 0, 1));
  EXPECT_EQ(ring.CurrentEntry()->count(), 0);
  EXPECT_TRUE(Store(1, 100, 1)) << "recording goes on";
  // The refusal did not move the write position, so the frame follows directly on the pinned one.
  EXPECT_EQ(ring.Entry(ring.lastClosed)->offset(), 100);
}

// A damaged entry's step can pass the clock's 32 bits (steps above
// 6,507,526): it reads as the last step that fits with a step to spare.
TEST_F(ReplayRing, AStepWhoseTimeWouldPassTheClockReadsAsTheLastTimeThatFits) {
  ring.AllocateBuffers();
  for (int32_t step = 0; step < 3; ++step) ASSERT_TRUE(Store(step, 100, step));
  // Step 8,388,607 times 330 is 2,768,240,310, past the 32-bit maximum of 2,147,483,647. The
  // clamped time is 2,147,483,250, which leaves room for one more step of 330.
  ReplayFrame::Step::Set(*ring.Entry(2), 0x7FFFFF);
  const int32_t last = ring.TimeOf(2);
  EXPECT_EQ(last, 6507525 * 330);
  EXPECT_LE(static_cast<int64_t>(last) + 330, INT32_MAX) << "a step's fraction past it still fits";
  EXPECT_EQ(ring.Find(INT32_MAX, false), 2);
  EXPECT_EQ(ring.Find(last - 1, true), 1);
  EXPECT_TRUE(ring.Contains(last));
}

// 20,000 steps of random frame sizes, pins, unpins and cut-backs, checked
// against the model after every operation.
TEST_F(ReplayRing, MatchesTheListModelOverLongRandomRuns) {
  // Half a megabyte: 1,092 slots and 8 buffers, so that 20,000 steps go round both many times.
  ring.Destroy();
  ASSERT_TRUE(ring.Init(0, 0, kTwoMegabytes / 4, 0.75f));
  ring.AllocateBuffers();
  ASSERT_EQ(ring.frameCount, 1092);
  ASSERT_EQ(ring.bufferManager->count, 8);
  RingModel model;
  model.slots = ring.frameCount;
  // Sizes the slot table, which liveAt indexes without a check, before the first Store.
  model.Compact();
  for (int b = 0; b < ring.bufferManager->count; ++b) model.capacities.push_back(ring.bufferManager->At(b)->Capacity());
  // The fixed seed repeats the same operations on each run, so the op number printed by a failure
  // is enough to reach it again.
  std::mt19937 random(1234);
  int32_t step = 0;
  int32_t largest = 4500;
  int outsideChain = 0, discards = 0;
  for (int op = 0; op < 20000; ++op) {
    if (op % 2000 == 0) largest = (op / 2000) % 2 ? 300 : 4500;  // small frames let the slots overtake the bytes
    // Out of 1,000, 15 draws pin, 10 unpin, 3 cut back and the rest store. A pin draw that finds
    // the chain empty or 100,000 bytes already pinned falls through to the unpin branch, which
    // keeps pins from choking the ring.
    const int kind = static_cast<int>(random() % 1000);
    const std::vector<int> chain = model.chain();  // before the operation
    const int32_t first = chain.empty() ? 0 : model.frames[chain.front()].step * 330;
    const int32_t last = chain.empty() ? 0 : model.frames[chain.back()].step * 330;
    if (kind < 15 && !chain.empty() && model.PinnedBytes() < 100000) {
      const int32_t from = first + static_cast<int32_t>(random() % static_cast<uint32_t>(last - first + 1));
      const int32_t to = from + static_cast<int32_t>(random() % 3000);
      const uint32_t mask = 1u << (random() % 8);
      ring.PinRange(mask, from, to);
      model.Pin(mask, from, to);
      ASSERT_EQ(ring.BytesInRange(from, to), model.BytesInRange(from, to)) << op;
    } else if (kind < 25) {
      const uint32_t mask = 1u << (random() % 8);
      ring.Unpin(mask);
      model.Unpin(mask);
    } else if (kind < 28 && !chain.empty()) {
      // Aims within about 20 steps of the end, never before the first frame. The added offset can
      // carry t past the last frame, which tests the cut that does nothing.
      const int32_t t = std::max(first, last - static_cast<int32_t>(random() % 6600)) + static_cast<int32_t>(random() % 700);
      // Gathers the masks on the frames about to go, and on the one before the target, and removes
      // them first, so the cut meets no pinned frame. Unpin clears a mask wherever it occurs, so
      // frames elsewhere may lose theirs too.
      uint32_t masks = 0;
      const int target = model.Find(t, true);
      for (int k = 0; target >= 0 && k < static_cast<int>(model.frames.size()); ++k)
        if (model.frames[k].live && k >= target - 1) masks |= model.frames[k].pins;
      ring.Unpin(masks);
      model.Unpin(masks);
      ring.DiscardAfter(t);
      model.DiscardAfter(t);
      ++discards;
      // The step never goes back after a cut. Steps keep rising along the chain, and since a step
      // is also the payload's seed, bytes left from a cut frame cannot pass for those of a new
      // one.
      step = std::max(step, t / 330 + 1);
    } else {
      const int32_t n = static_cast<int32_t>(random() % static_cast<uint32_t>(largest + 1));
      ++step;
      // A size of zero stores nothing but still uses up a step, which leaves gaps in the times for
      // Find to round over.
      if (n > 0) {
        ASSERT_EQ(Store(step, n, step), model.Store(step, n)) << op;
      }
    }

    // The chain, slot by slot.
    const std::vector<int>& expected = model.chain();
    // Live frames listed before the oldest are pinned ones that the chain has passed; the count
    // proves at the end that the run reached this state.
    if (model.oldest > 0) ++outsideChain;
    const std::vector<int> actual = SutChain();
    std::vector<int> expectedSlots;
    for (int k : expected) expectedSlots.push_back(model.frames[static_cast<size_t>(k)].slot);
    ASSERT_EQ(actual, expectedSlots) << op;
    ASSERT_EQ(ring.currentFrame, model.currentSlot) << op;
    ASSERT_EQ(ring.CurrentEntry()->buffer(), model.currentBuffer) << op;
    ASSERT_EQ(ring.CurrentEntry()->offset(), model.currentOffset) << op;
    if (!expected.empty()) {
      ASSERT_EQ(ring.lastClosed, model.frames[expected.back()].slot) << op;
      ASSERT_EQ(ring.Entry(ring.currentFrame)->prev(), ring.lastClosed) << op;
    }
    ASSERT_EQ(ring.CountFrames(), std::max<int32_t>(static_cast<int32_t>(expected.size()), 1)) << op;
    ASSERT_EQ(ring.pinnedBytes, model.PinnedBytes()) << op;
    bool linkedBack = true, stepsRise = true;
    for (size_t k = 1; k < actual.size(); ++k) {
      stepsRise = stepsRise && ring.Entry(actual[k - 1])->step() <= ring.Entry(actual[k])->step();
      linkedBack = linkedBack && ring.Entry(actual[k])->prev() == actual[k - 1];
    }
    ASSERT_TRUE(stepsRise) << op;
    ASSERT_TRUE(linkedBack) << op;
    if (!actual.empty()) {
      // The oldest keeps a link back only to a frame pinned by the same replays.
      const ReplayFrame& o = *ring.Entry(actual.front());
      if (o.prev() != REPLAY_NO_FRAME) {
        ASSERT_NE(o.pins(), 0u) << op;
        ASSERT_EQ(ring.Entry(o.prev())->pins(), o.pins()) << op;
      }
    }
    // Find both ways and Contains at a few times around the recording.
    const int32_t held0 = expected.empty() ? 0 : model.frames[expected.front()].step * 330;
    const int32_t held1 = expected.empty() ? 0 : model.frames[expected.back()].step * 330;
    for (int probe = 0; probe < 4; ++probe) {
      // The times run from 400 before the first frame to 799 after the last, so both ends and the
      // gaps between steps are probed.
      const int32_t t = held0 - 400 + static_cast<int32_t>(random() % static_cast<uint32_t>(held1 - held0 + 1200));
      for (bool prefer : {false, true}) {
        const int k = model.Find(t, prefer);
        // The model's -1 stands for the open slot, except on an empty chain, where the ring
        // answers its oldest slot.
        const int slot = k < 0 ? (expected.empty() ? ring.oldestFrame : model.currentSlot) : model.frames[k].slot;
        ASSERT_EQ(ring.Find(t, prefer), slot) << op << " t " << t << " prefer " << prefer;
      }
      ASSERT_EQ(ring.Contains(t), !expected.empty() && held0 <= t && t <= held1) << op;
    }
    // Every held frame's entry and bytes, and the buffer lists, every 16th operation and after
    // every cut-back or pin change (the chain, positions and counts above after every one).
    if (op % 16 != 0 && kind >= 28) continue;
    // Indexes live frames by slot, including those outside the chain, so a slot the ring wrongly
    // keeps closed is caught as well as one it lost.
    std::vector<int> held(static_cast<size_t>(ring.frameCount), -1);
    for (int k = 0; k < static_cast<int>(model.frames.size()); ++k)
      if (model.frames[k].live) held[static_cast<size_t>(model.frames[k].slot)] = k;
    for (int slot = 0; slot < ring.frameCount; ++slot) {
      const ReplayFrame& f = *ring.Entry(slot);
      const int k = held[static_cast<size_t>(slot)];
      ASSERT_EQ(f.closed(), k >= 0) << op << " slot " << slot;
      if (k < 0) continue;
      const ModelFrame& m = model.frames[static_cast<size_t>(k)];
      ASSERT_EQ(f.step(), m.step) << op;
      ASSERT_EQ(f.buffer(), m.buffer) << op;
      ASSERT_EQ(f.offset(), m.offset) << op;
      ASSERT_EQ(f.size(), m.size) << op;
      ASSERT_EQ(f.pins(), m.pins) << op;
      const uint8_t* bytes = ring.FrameData(slot);
      ASSERT_NE(bytes, nullptr);
      ASSERT_EQ(bytes[0], PayloadByte(m.step, 0)) << op;
      ASSERT_EQ(bytes[m.size - 1], PayloadByte(m.step, m.size - 1)) << op;
      if (op % 256 == 0) {
        for (int32_t b = 0; b < m.size; ++b) ASSERT_EQ(bytes[b], PayloadByte(m.step, b)) << op << " byte " << b;
      }
    }
    // One buffer list per closed frame, newest first, links both ways.
    int listed = 0;
    for (int b = 0; b < ring.bufferManager->count; ++b) {
      int newer = REPLAY_NO_FRAME;
      for (int i = ring.listHeads[b]; i != REPLAY_NO_FRAME; i = ring.Entry(i)->older()) {
        // Counting across all the lists also bounds the walk, so a loop in the older links fails
        // here instead of running for ever.
        ASSERT_LE(++listed, ring.frameCount) << op;
        ASSERT_EQ(ring.Entry(i)->buffer(), b) << op;
        ASSERT_EQ(ring.Entry(i)->newer(), newer) << op;
        ASSERT_TRUE(ring.Entry(i)->closed()) << op;
        newer = i;
      }
    }
    int closedCount = 0;
    for (int slot = 0; slot < ring.frameCount; ++slot) closedCount += ring.Entry(slot)->closed();
    // Each listed frame was closed and in the right buffer; equal totals show that no closed frame
    // is missing from the lists.
    ASSERT_EQ(listed, closedCount) << op;
  }
  // The run went where the faults hide: round the slots and the buffers, past pinned frames.
  EXPECT_GT(ring.wrapCount, 3);
  EXPECT_GT(outsideChain, 100) << "pinned frames held outside the chain";
  EXPECT_GT(discards, 20);
}

}  // namespace replay_ring_test
