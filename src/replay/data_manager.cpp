/*
 * Records frames into a ring and plays back or cuts what it holds. StoreFrame finds room for the
 * current entry's bytes, closeFrame evicts the frames about to be overwritten and advanceFrame
 * opens the next unpinned slot. Two sets of links run through the frame table: next and prev
 * follow recording order, newer and older join the frames of one data buffer, starting at
 * listHeads. Init, then AllocateBuffers, must come before recording; current equal to oldest means
 * an empty ring. Pins protect frames from both slot reuse and overwriting, and pinnedBytes has to
 * follow each change of a pinned frame.
 */
#include "replay/data_manager.h"

#include <algorithm>
#include <cstring>

#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint32_t kNone = REPLAY_NO_FRAME;
// One list head for each number the 5-bit buffer field can hold.
constexpr int kBufferLists = 32;

// A frame's byte range [fs, fe) lies in the way of [s, end).
bool overlaps(int32_t fs, int32_t fe, int32_t s, int32_t end) {
  // Ranges that merely touch do not count: against [200, 300), a frame at [100, 200) is clear and
  // one at [150, 250) is in the way.
  return (fs > s && fs < end) || (fs <= s && (fe > s || fe >= end));
}

}  // namespace

// The masks write 2047, all 11 bits set, into the four link fields, which is REPLAY_NO_FRAME. Step
// and record count become 0 as well.
void ReplayFrame::Clear() {
  words[0] &= 0x80000000u;
  words[1] = 0x07FF0000u;
  words[2] = 0xFFE00000u;
  words[3] |= 0x003FFFFFu;
}

bool DataManager::Init(uint32_t pool, int32_t hold, int32_t bytes, float share) {
  Destroy();
  holdSize = hold;
  maxPinnedShare = share;
  poolFlags = pool;
  budget = bytes;
  // A budget of 1,000,000 bytes gives 2083, capped at 2046; the loop below then lowers it to 2044,
  // the next count whose table size is a multiple of 64 bytes.
  int32_t count = std::min(bytes / kBudgetPerFrame, static_cast<int32_t>(kMaxFrames));
  while (count > 0 && (count * 16) % 64 != 0) --count;
  if (count < 4) {
    PRINT_print(PRINT_GENERAL, "DataManager::Init - a budget of %d bytes holds no frames\n", bytes);
    return false;
  }
  bufferManager = new DataBufferManager();
  frames = static_cast<ReplayFrame*>(NSMEM_alloc("DataFrames", count * 16, pool));
  listHeads = static_cast<uint16_t*>(NSMEM_alloc("DataBufferLists", kBufferLists * 4, pool));
  if (!bufferManager->Init(REPLAY_BUFFER_SLOTS, pool) || !frames || !listHeads) {
    PRINT_print(PRINT_GENERAL, "DataManager::Init - no room for %d frames\n", count);
    Destroy();
    return false;
  }
  // Clear keeps bit 31 of word 0 and the top bits of word 3, so without this they would hold
  // whatever the heap block contained.
  std::memset(frames, 0, static_cast<size_t>(count) * 16);
  frameCount = count;
  tableBytes = count * 16;
  Reset();
  return true;
}

// Data buffers and their old bytes stay; with no entry or list head pointing at them they are
// simply written over. The list heads are tested because a loaded ring has none.
void DataManager::Reset() {
  currentFrame = 0;
  oldestFrame = 0;
  lastClosed = REPLAY_NO_FRAME;
  walkIndex = REPLAY_NO_FRAME;
  wrapCount = 0;
  if (listHeads)
    for (int i = 0; i < kBufferLists; ++i) listHeads[i] = REPLAY_NO_FRAME;
  for (int i = 0; i < frameCount && frames; ++i) frames[i].Clear();
  framesStored = 0;
  largestFrame = 0;
  totalBytes = 0;
  averageFrameSize = 0.0f;
  pinnedBytes = 0;
}

void DataManager::AllocateBuffers() {
  if (!bufferManager || bufferManager->count > 0) return;
  allocatedBytes = 0;
  // Held only while the buffers are made, then freed, so that much heap is still there for others
  // afterwards. If the full size is not free it shrinks in steps of 5120 bytes, down to no hold at
  // all.
  void* holdBlock = nullptr;
  if (holdSize > 0) {
    int32_t hold = holdSize;
    while (hold > 0 && MEM_largestfree(0) < hold) hold -= kShrinkStep;
    if (hold > 0) holdBlock = NSMEM_alloc("ReplayHoldRAM", hold, poolFlags | MEM_HIGH);
  }
  int32_t size = std::min(budget, REPLAY_BUFFER_LIMIT);
  bool finished = false;
  // Buffers of the current size are made until the budget is reached, the limit of 32 is hit or
  // the size falls below 5120. The size only shrinks. The total may pass the budget by part of a
  // buffer: with 100,000 bytes, two buffers of 65,536 are made.
  while (allocatedBytes < budget && !finished) {
    DataBuffer* buffer = MEM_largestfree(poolFlags) >= size ? new DataBuffer(size) : nullptr;
    if (buffer && buffer->Allocate(poolFlags, 0) && bufferManager->Append(buffer)) {
      allocatedBytes += size;
      finished = bufferManager->count == REPLAY_MaxBuffers();
      continue;
    }
    // A buffer that got no block or was not appended still belongs to this loop.
    delete buffer;
    size -= kShrinkStep;
    finished = size < kShrinkStep;
  }
  if (holdBlock) MEM_free(holdBlock);
  if (bufferManager->count == 0) PRINT_print(PRINT_GENERAL, "DataManager::AllocateBuffers - no buffer could be made\n");
}

// A missing buffer counts as 0 bytes, so StoreFrame finds no room in it and moves on.
int32_t DataManager::bufferCapacity(int buffer) const {
  const DataBuffer* b = bufferManager ? bufferManager->At(buffer) : nullptr;
  return b ? b->Capacity() : 0;
}

int DataManager::nextBuffer(int buffer) const {
  return bufferManager && buffer + 1 < bufferManager->count ? buffer + 1 : 0;
}

const uint8_t* DataManager::FrameData(int index) const {
  const ReplayFrame* f = Entry(index);
  const DataBuffer* b = f && bufferManager ? bufferManager->At(f->buffer()) : nullptr;
  // Entries loaded from a file may name a buffer or range that does not exist, so the end is
  // tested before a pointer is handed out.
  if (!b || f->offset() + f->size() > b->Capacity()) return nullptr;
  return b->GetDataAt(f->offset(), f->size(), scratch[0]);
}

// Moves *start past pinned frames in the way of n bytes and returns true if it moved. With n = 50
// and start 100, a pinned frame at [80, 120) moves the range to [120, 170). The walk stops at the
// first pinned frame that is clear after a hit, so the caller must test the new start again until
// this returns false.
bool DataManager::findPinnedOverlap(int32_t* start, int32_t n, int buffer) const {
  int32_t s = *start;
  int32_t end = s + n;
  bool found = false;
  int steps = 0;
  // The step count ends the walk even if damaged links form a circle.
  for (int i = listHeads[buffer]; i != REPLAY_NO_FRAME && valid(i) && steps < frameCount;
       i = frames[i].older(), ++steps) {
    const ReplayFrame& f = frames[i];
    if (f.pins() == 0) continue;
    const int32_t fs = f.offset(), fe = fs + f.size();
    if (overlaps(fs, fe, s, end)) {
      s = fe;
      end = fe + n;
      found = true;
    } else if (found) {
      break;
    }
  }
  *start = s;
  return found;
}

// Closing the current frame needs another unpinned slot to open; without one advanceFrame would
// find nowhere to go. No pinned bytes means no scan is needed.
bool DataManager::freeSlotExists() const {
  if (pinnedBytes == 0) return true;
  for (int i = 0; i < frameCount; ++i)
    if (i != currentFrame && frames[i].pins() == 0) return true;
  return false;
}

// The entry must be the current one with its size already set. Its buffer and offset are a first
// proposal from advanceFrame; the loop corrects them until the bytes fit and meet no pinned frame.
bool DataManager::StoreFrame(ReplayFrame* entry, const DataBuffer* source) {
  if (!frames || !listHeads || !entry || entry != &frames[currentFrame]) {
    PRINT_print(PRINT_GENERAL, "DataManager::StoreFrame - not the current frame's entry of a recording ring\n");
    return false;
  }
  const int32_t n = entry->size();
  const int buffers = bufferManager ? bufferManager->count : 0;
  bool placed = false;
  // A counted frame of no bytes (a damaged entry) has nothing to place.
  if (buffers > 0 && source && source->data && n > 0 && n <= source->Capacity() && freeSlotExists()) {
    int moves = 0;
    // Counts buffer changes. With 3 buffers and a start in buffer 0, the loop tries 0, 1, 2 and
    // then 0 again from offset 0, which covers the part before the first offset.
    while (moves <= buffers) {
      const int b = entry->buffer() < buffers ? entry->buffer() : 0;
      int32_t o = entry->offset();
      // A frame is not split over two buffers: at offset 65,000 of a 65,536-byte buffer 536 bytes
      // remain, so a 600-byte frame goes to the start of the next.
      if (bufferCapacity(b) - o < n) {
        ReplayFrame::Buffer::Set(*entry, static_cast<uint32_t>(nextBuffer(b)));
        ReplayFrame::Offset::Set(*entry, 0);
        ++moves;
        continue;
      }
      if (findPinnedOverlap(&o, n, b)) {
        // The offset field has 16 bits; 65,536 would be stored as 0.
        if (o >= REPLAY_BUFFER_LIMIT) {
          ReplayFrame::Buffer::Set(*entry, static_cast<uint32_t>(nextBuffer(b)));
          ReplayFrame::Offset::Set(*entry, 0);
          ++moves;
        } else {
          // The loop runs again because the new offset may leave too little room or meet another
          // pinned frame.
          ReplayFrame::Offset::Set(*entry, static_cast<uint32_t>(o));
        }
        continue;
      }
      ReplayFrame::Buffer::Set(*entry, static_cast<uint32_t>(b));
      placed = true;
      break;
    }
  }
  if (!placed) {
    PRINT_print(PRINT_GENERAL, "DataManager::StoreFrame - frame of %d bytes at step %d not stored\n", n, entry->step());
    ReplayFrame::Count::Set(*entry, 0);
    ReplayFrame::Size::Set(*entry, 0);
    return false;
  }
  const int buffer = entry->buffer();
  const int32_t offset = entry->offset();
  // Frames under the new bytes are evicted before the copy, so no listed entry is left describing
  // overwritten data.
  closeFrame(*entry);
  bufferManager->At(buffer)->Write(offset, source->data, n);
  totalBytes += n;
  ++framesStored;
  largestFrame = std::max(largestFrame, n);
  averageFrameSize = static_cast<float>(static_cast<double>(totalBytes) / framesStored);
  return true;
}

// Takes the entry out of its buffer's list and joins its neighbours. The entry's buffer field must
// still be the old one, since it selects the head to move. A neighbour is changed only if it
// points back here, because its slot may have been linked elsewhere since.
void DataManager::leaveList(int index) {
  ReplayFrame& f = frames[index];
  const int newer = f.newer(), older = f.older();
  const int b = f.buffer();
  if (valid(newer) && frames[newer].older() == index) ReplayFrame::Older::Set(frames[newer], static_cast<uint32_t>(older));
  if (valid(older) && frames[older].newer() == index) ReplayFrame::Newer::Set(frames[older], static_cast<uint32_t>(newer));
  if (listHeads && b < kBufferLists && listHeads[b] == index) listHeads[b] = static_cast<uint16_t>(older);
  ReplayFrame::Newer::Set(f, kNone);
  ReplayFrame::Older::Set(f, kNone);
}

// Joins the frames before and after the entry, unlike cutPrevious, which leaves a gap between
// them.
void DataManager::leaveChain(int index) {
  ReplayFrame& f = frames[index];
  const int next = f.next(), prev = f.prev();
  if (valid(prev) && frames[prev].next() == index) ReplayFrame::Next::Set(frames[prev], static_cast<uint32_t>(next));
  if (valid(next) && frames[next].prev() == index) ReplayFrame::Prev::Set(frames[next], static_cast<uint32_t>(prev));
  ReplayFrame::Next::Set(f, kNone);
  ReplayFrame::Prev::Set(f, kNone);
}

// Makes the frame the start of its chain, so a walk back stops here and a walk forward from the
// former predecessor does not reach it.
void DataManager::cutPrevious(int index) {
  ReplayFrame& f = frames[index];
  const int prev = f.prev();
  if (valid(prev) && frames[prev].next() == index) ReplayFrame::Next::Set(frames[prev], kNone);
  ReplayFrame::Prev::Set(f, kNone);
}

// Forgets a frame whose bytes are about to be overwritten. If it was the oldest, the next frame
// takes over that role first, while the next link still exists.
void DataManager::evict(int index) {
  ReplayFrame& f = frames[index];
  if (index == oldestFrame) {
    const int next = valid(f.next()) ? f.next() : index;
    oldestFrame = next;
    if (next != index) {
      ReplayFrame& o = frames[next];
      const int prev = o.prev();
      // Neighbours held by the same pins stay linked, so a pinned clip can still be walked in one
      // piece.
      const bool samePins = valid(prev) && frames[prev].pins() != 0 && frames[prev].pins() == o.pins();
      if (!samePins) cutPrevious(next);
    }
  }
  // The size leaves the pinned total before the mask is cleared; afterwards nothing would tell
  // that it had been counted.
  if (f.pins() != 0) pinnedBytes -= f.size();
  ReplayFrame::Closed::Set(f, 0);
  ReplayFrame::Pins::Set(f, 0);
  leaveList(index);
  leaveChain(index);
}

void DataManager::closeFrame(ReplayFrame& entry) {
  const int closed = static_cast<int>(&entry - frames);
  ReplayFrame::Closed::Set(entry, 1);
  // Saved because advanceFrame makes this very entry the last closed one, and its prev link must
  // name the frame before it.
  const int notedLast = lastClosed;
  const int b = entry.buffer();
  const int32_t s = entry.offset(), end = s + entry.size();
  int steps = 0;
  for (int i = listHeads[b]; i != REPLAY_NO_FRAME && valid(i) && steps < frameCount; ++steps) {
    // Read before evict, which clears the links of the frame it removes.
    const int older = frames[i].older();
    const int32_t fs = frames[i].offset(), fe = fs + frames[i].size();
    if (i != closed && overlaps(fs, fe, s, end)) evict(i);
    i = older;
  }
  advanceFrame();
  ReplayFrame::Prev::Set(entry, static_cast<uint32_t>(notedLast));
  ReplayFrame::Next::Set(entry, static_cast<uint32_t>(currentFrame));
  // Read after advanceFrame, since reopening the next slot can take that slot off this list and
  // change its head.
  const int head = listHeads[b];
  ReplayFrame::Older::Set(entry, static_cast<uint32_t>(head));
  ReplayFrame::Newer::Set(entry, kNone);
  if (valid(head)) ReplayFrame::Newer::Set(frames[head], static_cast<uint32_t>(closed));
  listHeads[b] = static_cast<uint16_t>(closed);
}

// Looks for the next unpinned slot after the closed one, wrapping at the table's end. With 8
// slots, current 6 and oldest 7, slot 7 is reused if unpinned and the search for a new oldest
// starts at slot 0. The new entry gets the offset right behind the closed frame's bytes.
void DataManager::advanceFrame() {
  const ReplayFrame& closed = frames[currentFrame];
  const int buffer = closed.buffer();
  const int32_t endOffset = closed.offset() + closed.size();
  int notedOldest = oldestFrame;
  bool overtaken = false;
  int skipped = 0, firstSkipped = REPLAY_NO_FRAME, lastSkipped = REPLAY_NO_FRAME;
  int i = currentFrame;
  for (int tries = 0; tries < frameCount; ++tries) {
    if (++i == frameCount) {
      i = 0;
      ++wrapCount;
    }
    // The oldest mark is pushed ahead of the search even over pinned slots, so the later search
    // for the oldest starts beyond them.
    if (i == notedOldest) {
      notedOldest = (notedOldest + 1) % frameCount;
      overtaken = true;
    }
    if (frames[i].pins() == 0) break;
    if (skipped++ == 0) {
      firstSkipped = i;
      const int prev = frames[i].prev();
      // The first pinned slot passed over keeps its link back only if it shares a pin with its
      // predecessor.
      if (valid(prev) && (frames[prev].pins() & frames[i].pins()) == 0) cutPrevious(i);
    }
    lastSkipped = i;
  }
  (void)firstSkipped;
  // Slot i is about to hold a new frame, so the last pinned frame passed over must not lead into
  // it.
  if (skipped > 0 && frames[lastSkipped].next() == i) ReplayFrame::Next::Set(frames[lastSkipped], kNone);
  beginFrame(i, false);
  if (overtaken) findNewOldest(notedOldest);
  ReplayFrame& current = frames[currentFrame];
  // An end at 65,536 or more does not fit the offset field, so the next frame starts in the
  // following buffer. Any smaller end is kept here even if the frame will not fit; StoreFrame
  // sorts that out once the size is known.
  if (endOffset >= REPLAY_BUFFER_LIMIT) {
    ReplayFrame::Buffer::Set(current, static_cast<uint32_t>(nextBuffer(buffer)));
    ReplayFrame::Offset::Set(current, 0);
  } else {
    ReplayFrame::Buffer::Set(current, static_cast<uint32_t>(buffer));
    ReplayFrame::Offset::Set(current, static_cast<uint32_t>(endOffset));
  }
}

// Empties a slot for recording but leaves step, offset, buffer and the next and prev links.
// findNewOldest still reads the old step, and DiscardAfter records again at the old offset. Size
// and pins must be read before they are cleared.
void DataManager::reopen(int index) {
  ReplayFrame& f = frames[index];
  if (f.pins() != 0) pinnedBytes -= f.size();
  leaveList(index);
  ReplayFrame::Closed::Set(f, 0);
  ReplayFrame::Pins::Set(f, 0);
  ReplayFrame::Count::Set(f, 0);
  ReplayFrame::Size::Set(f, 0);
}

void DataManager::beginFrame(int slot, bool rewinding) {
  if (!rewinding) {
    lastClosed = currentFrame;
  } else if (valid(lastClosed) && valid(frames[lastClosed].prev())) {
    lastClosed = frames[lastClosed].prev();
  }
  currentFrame = slot;
  ReplayFrame& f = frames[slot];
  reopen(slot);
  if (rewinding) {
    ReplayFrame::Next::Set(f, kNone);
    return;
  }
  const int oldPrev = f.prev();
  // After a wrap the slot's former predecessor may still point to it, which would lead a walk from
  // an old frame into the new one. This has to happen before prev is replaced.
  if (wrapCount > 0 && valid(oldPrev) && frames[oldPrev].next() == slot) ReplayFrame::Next::Set(frames[oldPrev], kNone);
  ReplayFrame::Prev::Set(f, static_cast<uint32_t>(lastClosed));
  ReplayFrame::Next::Set(f, kNone);
}

// Takes the first closed frame after start that is later than the former oldest. Pinned leftovers
// from earlier laps fail the time test: if the former oldest was step 100, a pinned step 40 is
// passed and step 101 chosen. With no match the ring counts as empty.
void DataManager::findNewOldest(int start) {
  const int32_t t = frames[oldestFrame].time();
  int i = start;
  for (int tries = 0; tries < frameCount; ++tries, i = (i + 1) % frameCount) {
    if (frames[i].closed() && frames[i].time() > t) {
      setOldest(i);
      return;
    }
  }
  setOldest(currentFrame);
}

void DataManager::setOldest(int index) {
  oldestFrame = index;
  const int prev = frames[index].prev();
  // The link back survives only when both frames carry the same non-zero pins, so a pinned clip
  // reaching behind the oldest frame stays whole.
  if (valid(prev) && (frames[prev].pins() == 0 || frames[prev].pins() != frames[index].pins())) cutPrevious(index);
}

int DataManager::Previous(int index) const {
  const ReplayFrame* f = Entry(index);
  return f && valid(f->prev()) ? f->prev() : index;
}

int DataManager::Next(int index) const {
  const ReplayFrame* f = Entry(index);
  return f && valid(f->next()) ? f->next() : index;
}

// Searches from whichever end is nearer in time, and the direction decides the rounding. With
// steps 10 to 20 recorded, t = 3500 walks forward to step 11 (3630), while t = 6400 walks back to
// step 19 (6270). A time that matches a frame exactly gives that frame either way.
int DataManager::Find(int32_t t, bool preferCurrent) const {
  const int O = oldestFrame, C = currentFrame, L = lastClosed;
  if (!frames || C == O || !valid(L)) return O;
  if (t > TimeOf(L)) return preferCurrent ? C : L;
  if (t < TimeOf(O)) return O;
  if (t - TimeOf(O) < TimeOf(L) - t) {
    int i = O;
    for (int steps = 0; steps <= frameCount && valid(i); ++steps, i = frames[i].next()) {
      if (i == C) return preferCurrent ? C : Previous(C);
      if (frames[i].time() >= t) return i;
    }
    return C;
  }
  int i = Previous(C);
  for (int steps = 0; steps <= frameCount && valid(i); ++steps, i = frames[i].prev()) {
    if (frames[i].time() <= t || i == O) return i;
  }
  return C;
}

// Compares only the two ends, both included; steps missing in between are not noticed. Pinned
// frames behind the oldest do not count.
bool DataManager::Contains(int32_t t) const {
  return frames && currentFrame != oldestFrame && valid(lastClosed) && TimeOf(oldestFrame) <= t && t <= TimeOf(lastClosed);
}

int32_t DataManager::CountFrames() const {
  if (!frames) return 1;
  int32_t links = 0;
  // Ends early at a broken link. An empty ring and a missing table both give 1.
  for (int i = oldestFrame; i != currentFrame && valid(i) && links < frameCount; i = frames[i].next()) ++links;
  return std::max(links, 1);
}

// Both end frames are pinned, but the open current frame is not. The walk leaves walkIndex on the
// last frame it reached.
void DataManager::PinRange(uint32_t mask, int32_t from, int32_t to) {
  if (!frames) return;
  const int last = Find(to, false);
  walkIndex = Find(from, false);
  for (int steps = 0; steps < frameCount && valid(walkIndex) && walkIndex != currentFrame; ++steps) {
    ReplayFrame& f = frames[walkIndex];
    // Counted only on the first pin. A 200-byte frame pinned with 1 and then with 2 adds 200 once,
    // and Unpin takes it off when the second of the two bits goes.
    if (f.pins() == 0) pinnedBytes += f.size();
    ReplayFrame::Pins::Set(f, f.pins() | (mask & 0xFF));
    if (walkIndex == last) break;
    walkIndex = f.next();
  }
}

// Sums frames without a pin, since the others are already in pinnedBytes. The walk stops before
// the frame found for the end time, so a range within one frame gives 0.
int32_t DataManager::BytesInRange(int32_t from, int32_t to) const {
  if (!frames) return 0;
  const int last = Find(to, false);
  int32_t bytes = 0;
  int i = Find(from, false);
  for (int steps = 0; steps < frameCount && valid(i) && i != last && i != currentFrame; ++steps, i = frames[i].next())
    if (frames[i].pins() == 0) bytes += frames[i].size();
  return bytes;
}

// Goes through the whole table, because pinned frames older than the oldest cannot be reached from
// it by next links.
void DataManager::Unpin(uint32_t mask) {
  for (int i = 0; i < frameCount && frames; ++i) {
    ReplayFrame& f = frames[i];
    if ((f.pins() & mask) == 0) continue;
    ReplayFrame::Pins::Set(f, f.pins() & ~mask);
    if (f.pins() != 0) continue;
    pinnedBytes -= f.size();
    // The ring has already moved past such a frame and only the pin kept it, so it is unlinked and
    // its slot becomes free. Newer frames stay part of the recording.
    if (f.time() < TimeOf(oldestFrame)) {
      leaveChain(i);
      ReplayFrame::Closed::Set(f, 0);
      leaveList(i);
    }
  }
}

// Uses the average over frames stored since Reset, 0 before the first one, and drops the fraction:
// 3 frames at 150.5 bytes give 451.
int32_t DataManager::AverageFrameBytes(int32_t n) const { return static_cast<int32_t>(static_cast<float>(n) * averageFrameSize); }

// With steps 10 to 20 closed, 21 current and t = 6000, Find gives step 18 (5940), which is before
// t, so the target becomes step 19. Steps 21 and 20 are cleared in turn, 19 is reopened at its old
// offset, and 18 is the last closed frame.
void DataManager::DiscardAfter(int32_t t) {
  if (!frames) return;
  int target = Find(t, true);
  if (target == currentFrame) return;
  if (frames[target].time() < t) target = Next(target);
  if (target == currentFrame) return;
  for (int steps = 0; steps < frameCount && currentFrame != target; ++steps) {
    const int C = currentFrame;
    const int prev = frames[C].prev();
    // The current frame is in no buffer list, as reopen took it out, so its links can be wiped
    // without mending neighbours there.
    frames[C].Clear();
    if (valid(lastClosed) && valid(frames[lastClosed].prev())) lastClosed = frames[lastClosed].prev();
    if (!valid(prev)) break;
    currentFrame = prev;
    reopen(prev);
    ReplayFrame::Next::Set(frames[prev], kNone);
  }
  if (currentFrame != oldestFrame) lastClosed = Previous(currentFrame);
}

// Init and LoadState start with this and use it again when they fail, so it copes with a
// half-built ring and with repeated calls. The pool flags and budget are kept.
void DataManager::Destroy() {
  if (bufferManager) {
    bufferManager->Destroy();
    delete bufferManager;
  }
  bufferManager = nullptr;
  if (frames) MEM_free(frames);
  if (listHeads) MEM_free(listHeads);
  for (void*& block : scratch) {
    if (block) MEM_free(block);
    block = nullptr;
  }
  frames = nullptr;
  listHeads = nullptr;
  frameCount = 0;
  tableBytes = 0;
  allocatedBytes = 0;
}

bool DataManager::LoadState(const uint8_t* image, size_t size, int32_t offset) {
  Destroy();
  ByteCursor cursor(image, size);
  cursor.seek(static_cast<size_t>(offset));
  currentFrame = static_cast<int>(cursor.le32());
  oldestFrame = static_cast<int>(cursor.le32());
  lastClosed = static_cast<int>(cursor.le32());
  walkIndex = static_cast<int>(cursor.le32());
  const int32_t count = static_cast<int32_t>(cursor.le32());
  wrapCount = static_cast<int32_t>(cursor.le32());
  // The count is checked before it is multiplied into a byte size.
  const uint8_t* table = count > 0 && count <= kMaxFrames ? cursor.take(static_cast<size_t>(count) * 16) : nullptr;
  const uint32_t buffers = cursor.le32();
  if (!table || !cursor.ok() || buffers > static_cast<uint32_t>(REPLAY_BUFFER_SLOTS)) {
    PRINT_print(PRINT_GENERAL, "DataManager::LoadState - the ring state at %d is not whole\n", offset);
    return false;
  }
  frames = static_cast<ReplayFrame*>(NSMEM_alloc("DataFrames", count * 16, poolFlags));
  bufferManager = new DataBufferManager();
  bool loaded = frames && bufferManager->Init(REPLAY_BUFFER_SLOTS, poolFlags);
  if (frames) std::memcpy(frames, table, static_cast<size_t>(count) * 16);
  frameCount = count;
  tableBytes = count * 16;
  for (uint32_t b = 0; b < buffers && loaded; ++b) {
    const int32_t bytes = static_cast<int32_t>(cursor.le32());
    const uint8_t* data = cursor.take(static_cast<size_t>(bytes));
    auto* buffer = new DataBuffer(bytes);
    // Each stored buffer is a size followed by its bytes. If any step fails, this buffer is still
    // owned here and is deleted; those already appended go with Destroy below.
    loaded = data && bytes > 0 && buffer->Allocate(poolFlags, 0) && buffer->Write(0, data, bytes) == bytes &&
             bufferManager->Append(buffer);
    if (!loaded) delete buffer;
  }
  if (!loaded) {
    PRINT_print(PRINT_GENERAL, "DataManager::LoadState - no room for the stored ring (%d frames, %u buffers)\n", count,
                buffers);
    Destroy();
  }
  return loaded;
}
