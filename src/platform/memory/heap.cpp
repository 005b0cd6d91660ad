#include "platform/memory/heap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "host/system/memory_map.h"
#include "host/system/sanitizers.h"
#include "platform/runtime/critical_section.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/mem.h"
#include "platform/runtime/print.h"

#ifdef GELVARO_ASAN
#include <sanitizer/asan_interface.h>
// Headers and free space stay poisoned for everyone but the heap itself, so an
// overrun from one block into the next header or a free block is reported.
#define HEAP_INTERNAL __attribute__((no_sanitize_address))
#else
#define HEAP_INTERNAL
#define ASAN_POISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(address, size) ((void)(address), (void)(size))
#endif

// Layout of a heap over [base, base + size):
//   base            LOW sentinel header; its data is the MemHeap record
//   first free      first multiple of the second alignment at or above
//                   base + 16 + record + 48 + trailer, less 16
//   ...             blocks, each a 16-byte header and its data, in address order
//   end - T - 48    HIGH sentinel header (T = trailer bytes)
// Headers hold their neighbours as 32-bit addresses: every heap lies in the
// low 2 GB, which keeps the header at 16 bytes and the data 16-byte aligned.
// Headers always sit on a 4-byte boundary: an alignment offset that leaves
// the data off that boundary puts up to 3 pad bytes between the header and
// the data, their count kept in the header's flag bits 6-7.

namespace {

struct MemBlockHeader {
  uint16_t mark;
  uint16_t flags;
  int32_t size;       // in use: the requested size; free: bytes to the next header
  uint32_t next;      // next header in address order, 0 in HIGH
  uint32_t previous;  // previous header in address order, 0 in LOW
};
static_assert(sizeof(MemBlockHeader) == MEM_HEADER_BYTES);

// A free block keeps its free-list links in its first 8 data bytes.
struct MemFreeLinks {
  uint32_t next;      // next free block, higher address
  uint32_t previous;  // previous free block, lower address
};

struct MemFreeHead {
  MemBlockHeader header;
  MemFreeLinks links;
};
static_assert(offsetof(MemFreeHead, links) == sizeof(MemBlockHeader));

constexpr int32_t kMinimumData = sizeof(MemFreeLinks);
constexpr int32_t kLowGap = 48;
constexpr int32_t kHighGap = 48;
constexpr int32_t kSplitSlack = 48;
constexpr int32_t kResizeSplitMinimum = 768;
constexpr int32_t kMinimumAlignment = 4;
// Flag bits of a header in use that count the pad bytes in front of its data.
constexpr uint16_t kPadMask = 0x00C0;
constexpr int kPadShift = 6;
constexpr int32_t kMaximumOffset = 0xFFFFFF;
constexpr int64_t kResizeAll = 0x40000000;
constexpr uintptr_t kLowMemoryEnd = uintptr_t{1} << 31;
constexpr int32_t kDefaultInitBytes = 0x4000000;
// First-fit search hints by size class: class i holds sizes from 32 << 2i.
constexpr int kSearchClasses = 13;
constexpr int kSmallestClassBits = 5;

// The heap record: the data of the heap's LOW sentinel. It lives only in
// memory, so it keeps native pointers; its size replaces the 108 bytes of a
// 32-bit record in the layout above.
struct MemHeap {
  char name[8];
  uint32_t top;  // the HIGH sentinel; LOW is the header in front of the record
  MemFreeHead freeHead;
  uint32_t alignment;
  uint32_t secondAlignment;
  uint32_t trailer;
  uint32_t flags;
  // searchHints[i]: no free block below it has a size field of at least
  // 32 << 2i (the list head stands for "none at all").
  uint32_t searchHints[kSearchClasses];
  bool locked;
  PlatformCS lock;
  MemCallback beforeAllocation;
  MemCallback afterAllocation;
  MemCallback beforeFree;
  MemCallback afterFree;
};
// The record fits where a 32-bit one of 108 bytes puts heap 0's first block:
// at the first multiple of 128 above base + 172, base + 256.
static_assert(MEM_HEADER_BYTES + sizeof(MemHeap) + kLowGap <= 256);

MemHeap* slots[MEM_HEAP_SLOTS];
uint32_t defaultFlags;
MemFailureHook failureHook;
// Heap 0's memory: mapped once per process and never handed to anything else.
uint8_t* reservation;
int32_t reservationBytes;

HEAP_INTERNAL MemBlockHeader* at(uint32_t address) {
  return reinterpret_cast<MemBlockHeader*>(static_cast<uintptr_t>(address));
}

HEAP_INTERNAL uintptr_t addressOf(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }

HEAP_INTERNAL uint32_t word(const void* pointer) { return static_cast<uint32_t>(addressOf(pointer)); }

// Only blocks in use have pad bytes; the sentinels' flag words are the heap's.
HEAP_INTERNAL int padOf(const MemBlockHeader* block) {
  return block->flags & (MEM_FREE | MEM_SENTINEL) ? 0 : (block->flags & kPadMask) >> kPadShift;
}

HEAP_INTERNAL uint8_t* dataOf(MemBlockHeader* block) { return reinterpret_cast<uint8_t*>(block + 1) + padOf(block); }

HEAP_INTERNAL MemBlockHeader* headerOf(const void* data) {
  return reinterpret_cast<MemBlockHeader*>((addressOf(data) - sizeof(MemBlockHeader)) & ~uintptr_t{kMinimumAlignment - 1});
}

// Pad bytes between a header placed by headerOf and its data.
HEAP_INTERNAL uint16_t padFlags(uintptr_t data) {
  return static_cast<uint16_t>(((data - sizeof(MemBlockHeader)) & (kMinimumAlignment - 1)) << kPadShift);
}

HEAP_INTERNAL MemFreeLinks* links(MemBlockHeader* block) { return reinterpret_cast<MemFreeLinks*>(block + 1); }

HEAP_INTERNAL MemBlockHeader* head(MemHeap* heap) { return &heap->freeHead.header; }

HEAP_INTERNAL MemBlockHeader* lowOf(MemHeap* heap) { return reinterpret_cast<MemBlockHeader*>(heap) - 1; }

HEAP_INTERNAL MemBlockHeader* topOf(MemHeap* heap) { return at(heap->top); }

HEAP_INTERNAL int64_t classThreshold(int searchClass) { return int64_t{1} << (kSmallestClassBits + 2 * searchClass); }

// The largest class whose threshold is at most size (0 for smaller sizes).
HEAP_INTERNAL int searchClassOf(int64_t size) {
  int searchClass = 0;
  while (searchClass + 1 < kSearchClasses && classThreshold(searchClass + 1) <= size) ++searchClass;
  return searchClass;
}

HEAP_INTERNAL uintptr_t alignUp(uintptr_t value, uintptr_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

HEAP_INTERNAL uintptr_t alignDown(uintptr_t value, uintptr_t alignment) { return value & ~(alignment - 1); }

HEAP_INTERNAL bool isPowerOfTwo(int64_t value) { return value > 0 && (value & (value - 1)) == 0; }

HEAP_INTERNAL bool inUse(const MemBlockHeader* block) { return !(block->flags & (MEM_FREE | MEM_SENTINEL)); }

HEAP_INTERNAL bool isFree(const MemBlockHeader* block) { return block->flags & MEM_FREE; }

HEAP_INTERNAL int heapIndex(const MemHeap* heap) { return static_cast<int>(heap->flags & MEM_HEAP_MASK); }

HEAP_INTERNAL void enter(MemHeap* heap) {
  if (heap->locked) CS_enter(&heap->lock);
}

HEAP_INTERNAL void leave(MemHeap* heap) {
  if (heap->locked) CS_leave(&heap->lock);
}

HEAP_INTERNAL MemHeap* slotHeap(int index) {
  return index >= 0 && index < MEM_HEAP_SLOTS ? slots[index] : nullptr;
}

HEAP_INTERNAL MemHeap* heapFor(uint32_t flags) {
  if (flags == 0) flags = defaultFlags;
  return slots[flags & MEM_HEAP_MASK];
}

// In sanitizer builds only the data of blocks in use is addressable. Free
// blocks stay poisoned as they are split and merged, so each operation
// poisons no more than the span of the block it hands out or takes back.
HEAP_INTERNAL void exposeBlock(MemBlockHeader* block, uintptr_t spanEnd) {
  ASAN_POISON_MEMORY_REGION(block, spanEnd - addressOf(block));
  ASAN_UNPOISON_MEMORY_REGION(dataOf(block), block->size);
}

// A place in the free list: the free blocks (or the list head) on either side.
struct FreePlace {
  uint32_t before;
  uint32_t after;
};

// Takes a block off the free list; where it stood. A search hint that named
// the block moves on to the next free block.
HEAP_INTERNAL FreePlace unlinkFree(MemHeap* heap, MemBlockHeader* block) {
  MemFreeLinks* own = links(block);
  FreePlace place{own->previous, own->next};
  links(at(place.before))->next = place.after;
  links(at(place.after))->previous = place.before;
  for (uint32_t& hint : heap->searchHints)
    if (hint == word(block)) hint = place.after;
  return place;
}

// Puts a free block into the list at its place; it becomes the search hint of
// every class its size reaches whose hint lies above it.
HEAP_INTERNAL void linkAt(MemHeap* heap, MemBlockHeader* block, FreePlace place) {
  links(block)->previous = place.before;
  links(block)->next = place.after;
  links(at(place.before))->next = word(block);
  links(at(place.after))->previous = word(block);
  const uint32_t headWord = word(head(heap));
  for (int i = 0; i < kSearchClasses && classThreshold(i) <= block->size; ++i) {
    uint32_t& hint = heap->searchHints[i];
    if (hint == headWord || hint > word(block)) hint = word(block);
  }
}

// Where a new free block goes in the address-ordered free list: between the
// nearest free blocks below and above it. Three walks look for them a step at
// a time, along the address chain down and up from the block and along the
// free list from its nearer end; the first to arrive decides.
HEAP_INTERNAL FreePlace findPlace(MemHeap* heap, MemBlockHeader* block) {
  MemBlockHeader* listHead = head(heap);
  const uint32_t headWord = word(listHead);
  const uint32_t self = word(block);
  const uint32_t lowest = links(listHead)->next;
  const uint32_t highest = links(listHead)->previous;
  if (lowest == headWord) return {headWord, headWord};
  const bool fromTop = self > lowest / 2 + highest / 2;
  uint32_t listed = fromTop ? highest : lowest;
  MemBlockHeader* down = at(block->previous);
  MemBlockHeader* up = at(block->next);
  uint32_t before;
  for (;;) {
    if (isFree(down)) {
      before = word(down);
      break;
    }
    if (down == lowOf(heap)) {
      before = headWord;
      break;
    }
    if (isFree(up)) {
      before = links(up)->previous;
      break;
    }
    if (up == topOf(heap)) {
      before = highest;
      break;
    }
    if (fromTop) {
      if (listed == headWord || listed < self) {
        before = listed;
        break;
      }
      listed = links(at(listed))->previous;
    } else {
      if (listed == headWord || listed > self) {
        before = links(at(listed))->previous;
        break;
      }
      listed = links(at(listed))->next;
    }
    down = at(down->previous);
    up = at(up->next);
  }
  return {before, links(at(before))->next};
}

// Takes the free block next off the list to merge it into the block before
// it: next moves on to the block after it. Where it stood in the list.
HEAP_INTERNAL FreePlace absorbNext(MemHeap* heap, MemBlockHeader*& next) {
  const FreePlace place = unlinkFree(heap, next);
  next->mark = MEM_MARK_TAKEN;
  next = at(next->next);
  return place;
}

// Makes block a free block reaching up to next; the free list is the caller's.
HEAP_INTERNAL void markFree(MemBlockHeader* block, MemBlockHeader* next) {
  block->next = word(next);
  next->previous = word(block);
  block->size = static_cast<int32_t>(addressOf(next) - addressOf(block));
  block->flags = static_cast<uint16_t>((block->flags & ~kPadMask) | MEM_FREE);
  block->mark = MEM_MARK_FREE;
}

// A fresh free block between previous and next, at its place in the free list.
HEAP_INTERNAL void newFreeBlock(MemHeap* heap, uintptr_t address, MemBlockHeader* previous, MemBlockHeader* next,
                                const FreePlace* place) {
  MemBlockHeader* block = at(static_cast<uint32_t>(address));
  block->flags = static_cast<uint16_t>(heapIndex(heap));
  block->previous = word(previous);
  previous->next = word(block);
  markFree(block, next);
  linkAt(heap, block, place ? *place : findPlace(heap, block));
}

HEAP_INTERNAL MemBlockHeader* findFree(MemHeap* heap, int64_t needed, uint32_t flags) {
  MemBlockHeader* listHead = head(heap);
  const uint32_t headWord = word(listHead);
  const bool downward = flags & MEM_HIGH;
  if (!(flags & MEM_LARGEST)) {
    if (!downward) {
      // From the hint of the request's class on: nothing below it is large enough.
      const int searchClass = searchClassOf(needed);
      const int64_t threshold = classThreshold(searchClass);
      uint32_t current = heap->searchHints[searchClass];
      while (current != headWord && at(current)->size < threshold) current = links(at(current))->next;
      heap->searchHints[searchClass] = current;
      while (current != headWord && at(current)->size < needed) current = links(at(current))->next;
      return current == headWord ? nullptr : at(current);
    }
    for (uint32_t current = links(listHead)->previous; current != headWord;) {
      MemBlockHeader* block = at(current);
      if (block->size >= needed) return block;
      current = links(block)->previous;
    }
    return nullptr;
  }
  MemBlockHeader* best = nullptr;
  int64_t bestRoom = -1;
  for (uint32_t current = downward ? links(listHead)->previous : links(listHead)->next; current != headWord;) {
    MemBlockHeader* block = at(current);
    int64_t room = int64_t{block->size} - MEM_HEADER_BYTES;
    if (room >= needed && room > bestRoom) {
      best = block;
      bestRoom = room;
    }
    current = downward ? links(block)->previous : links(block)->next;
  }
  return best;
}

struct Request {
  int32_t size;
  int64_t net;     // data bytes reserved: the size and the trailer, at least 8
  int64_t needed;  // what a free block must hold to place it at any alignment
  uintptr_t alignment;
  int32_t offset;
  uint32_t flags;
};

// Takes a block for the request out of the free block found; the data pointer.
// A remainder keeps the found block's place in the free list.
HEAP_INTERNAL uint8_t* carve(MemHeap* heap, MemBlockHeader* found, const Request& request) {
  const FreePlace place = unlinkFree(heap, found);
  found->flags &= ~MEM_FREE;
  found->mark = MEM_MARK_TAKEN;
  MemBlockHeader* previous = at(found->previous);
  MemBlockHeader* next = at(found->next);
  const int64_t room = found->size;
  const bool split = room - request.needed > int64_t{heap->alignment} - 1 + kSplitSlack;
  const intptr_t offset = request.offset;
  MemBlockHeader* block;
  uintptr_t data;
  if (!(request.flags & MEM_HIGH)) {
    data = alignUp(addressOf(found) + MEM_HEADER_BYTES + offset, request.alignment) - offset;
    block = headerOf(reinterpret_cast<void*>(data));
    block->previous = word(previous);
    previous->next = word(block);
    if (split) {
      newFreeBlock(heap, alignUp(data + request.net, heap->alignment), block, next, &place);
    } else {
      block->next = word(next);
      next->previous = word(block);
    }
  } else {
    data = alignDown(addressOf(next) - request.net + offset, request.alignment) - offset;
    block = headerOf(reinterpret_cast<void*>(data));
    block->next = word(next);
    next->previous = word(block);
    if (split) {
      markFree(found, block);
      linkAt(heap, found, place);
    } else {
      block->previous = word(previous);
      previous->next = word(block);
    }
  }
  block->mark = MEM_MARK_NEW;
  block->flags = static_cast<uint16_t>((request.flags & ~(MEM_FREE | MEM_SENTINEL | kPadMask)) | padFlags(data));
  block->size = request.size;
  exposeBlock(block, block->next);
  return dataOf(block);
}

// Frees a block in use, merging it with free neighbours and reclaiming the
// alignment slack behind the block in use before it. Merged with a neighbour,
// the block takes the neighbour's place in the free list.
HEAP_INTERNAL void release(MemHeap* heap, MemBlockHeader* block) {
  MemBlockHeader* start = block;
  MemBlockHeader* previous = at(block->previous);
  MemBlockHeader* next = at(block->next);
  ASAN_POISON_MEMORY_REGION(block, addressOf(next) - addressOf(block));
  block->mark = MEM_MARK_TAKEN;
  bool placed = false;
  FreePlace place{};
  if (isFree(previous)) {
    place = unlinkFree(heap, previous);
    placed = true;
    previous->mark = MEM_MARK_TAKEN;
    start = previous;
  }
  if (isFree(next)) {
    place = absorbNext(heap, next);
    placed = true;
  }
  MemBlockHeader* before = at(start->previous);
  if (inUse(before)) {
    int64_t used =
        std::max<int64_t>(int64_t{before->size} + heap->trailer, kMinimumData) + MEM_HEADER_BYTES + padOf(before);
    uintptr_t reclaimed = addressOf(before) + alignUp(static_cast<uintptr_t>(used), heap->alignment);
    if (reclaimed < addressOf(start)) {
      MemBlockHeader* moved = at(static_cast<uint32_t>(reclaimed));
      moved->flags = start->flags;
      moved->previous = word(before);
      before->next = word(moved);
      start = moved;
    }
  }
  markFree(start, next);
  linkAt(heap, start, placed ? place : findPlace(heap, start));
}

bool isLowMemory(const void* memory, int64_t size) {
  return addressOf(memory) + static_cast<uint64_t>(size) <= kLowMemoryEnd;
}

// The heap whose memory holds pointer, or null.
HEAP_INTERNAL MemHeap* heapContaining(const void* pointer) {
  uintptr_t address = addressOf(pointer);
  for (MemHeap* heap : slots) {
    if (heap && address >= addressOf(lowOf(heap)) && address < addressOf(topOf(heap))) return heap;
  }
  return nullptr;
}

// The header of a block in use of a live heap, or null.
HEAP_INTERNAL MemBlockHeader* blockInUse(const void* pointer, MemHeap** heapOut) {
  if (!pointer) return nullptr;
  uintptr_t address = addressOf(pointer);
  bool inReservation = reservation && address >= addressOf(reservation) + MEM_HEADER_BYTES &&
                       address < addressOf(reservation) + reservationBytes;
  if (!inReservation && !heapContaining(pointer)) return nullptr;
  MemBlockHeader* block = headerOf(pointer);
  if (block->mark != MEM_MARK_NEW || !inUse(block) || dataOf(block) != pointer) return nullptr;
  MemHeap* heap = slots[block->flags & MEM_HEAP_MASK];
  if (!heap || address <= addressOf(lowOf(heap)) || address >= addressOf(topOf(heap))) return nullptr;
  if (heapOut) *heapOut = heap;
  return block;
}

// release() between the heap's free callbacks, which see the block as it was.
HEAP_INTERNAL void releaseWithCallbacks(MemHeap* heap, MemBlockHeader* block) {
  MemCallRecord record{nullptr, block->size, 0, 0, static_cast<uint16_t>(block->flags & ~kPadMask), dataOf(block)};
  if (heap->beforeFree) heap->beforeFree(&record);
  release(heap, block);
  if (heap->afterFree) heap->afterFree(&record);
}

constexpr int kEveryTag = -1;

// Frees the blocks in use whose heap index is tag (every block for
// kEveryTag), in address order. The walk goes on behind the free block each
// release leaves, which frees the same blocks in the same order as restarting
// from LOW after every release, without the quadratic cost.
HEAP_INTERNAL int releaseTagged(MemHeap* heap, int tag) {
  int released = 0;
  enter(heap);
  MemBlockHeader* block = at(lowOf(heap)->next);
  while (block != topOf(heap)) {
    MemBlockHeader* next = at(block->next);
    if (inUse(block) && (tag == kEveryTag || (block->flags & MEM_HEAP_MASK) == static_cast<uint32_t>(tag))) {
      if (isFree(next)) next = at(next->next);
      releaseWithCallbacks(heap, block);
      ++released;
    }
    block = next;
  }
  leave(heap);
  return released;
}

HEAP_INTERNAL void destroyHeap(MemHeap* heap) {
  for (MemHeap*& slot : slots)
    if (slot == heap) slot = nullptr;
  if (heap->locked) CS_delete(&heap->lock);
  heap->~MemHeap();
  std::memset(static_cast<void*>(heap), 0, sizeof(MemHeap));
}

}  // namespace

int32_t MEM_init(int32_t size) {
  if (slots[0] || reservation) {
    PRINT_error("MEM_init - heap 0 was made already\n");
    return 0;
  }
  if (size <= 0) return 0;
  void* memory = host::mapLowMemory(static_cast<size_t>(size));
  if (!memory) return 0;
  reservation = static_cast<uint8_t*>(memory);
  reservationBytes = size;
  addexithandler(MEM_shutdown);
  return MEM_createheap(0, "RAM", memory, size, 16, 128, 0, false, false, true);
}

int32_t MEM_initdefault() { return MEM_init(kDefaultInitBytes); }

HEAP_INTERNAL int32_t MEM_createheap(uint32_t flags, const char* name, void* memory, int32_t size,
                                     int32_t alignment, int32_t secondAlignment, int32_t trailer,
                                     bool option2000, bool option1000, bool lock) {
  const char* refusal = nullptr;
  uintptr_t base = addressOf(memory);
  if (!memory || size <= 0 || base % alignof(MemHeap) != 0 || !isLowMemory(memory, size))
    refusal = "memory outside the low 2 GB or misaligned";
  else if (!isPowerOfTwo(alignment) || !isPowerOfTwo(secondAlignment) || alignment < kMinimumAlignment ||
           secondAlignment < kMinimumAlignment)
    refusal = "alignments must be powers of two of at least 4";
  else if (trailer < 0 || trailer > kMaximumOffset)
    refusal = "bad trailer size";
  uintptr_t firstData = 0;
  uintptr_t high = 0;
  if (!refusal) {
    firstData = alignUp(base + MEM_HEADER_BYTES + sizeof(MemHeap) + kLowGap + trailer, secondAlignment);
    high = alignDown(base + size - trailer - kHighGap, kMinimumAlignment);
    if (high < firstData + kMinimumData) refusal = "too small";
  }
  if (refusal) {
    PRINT_error("MEM_createheap - %s: %s\n", name ? name : "(no name)", refusal);
    return 0;
  }
  const uint32_t heapFlags = flags | (option2000 ? 0x2000u : 0u) | (option1000 ? 0x1000u : 0u);
  // The region is the new heap's: poisoning left from an earlier heap over
  // the same addresses (mappings come back at the same place) is stale.
  ASAN_UNPOISON_MEMORY_REGION(memory, size);
  MemBlockHeader* low = at(word(memory));
  MemHeap* heap = new (low + 1) MemHeap{};
  std::strncpy(heap->name, name ? name : "", sizeof(heap->name) - 1);
  heap->alignment = static_cast<uint32_t>(alignment);
  heap->secondAlignment = static_cast<uint32_t>(secondAlignment);
  heap->trailer = static_cast<uint32_t>(trailer);
  heap->flags = heapFlags;
  heap->locked = lock;
  if (lock) CS_init(&heap->lock);

  MemBlockHeader* first = headerOf(reinterpret_cast<void*>(firstData));
  MemBlockHeader* top = at(static_cast<uint32_t>(high));
  *low = {MEM_MARK_SENTINEL, static_cast<uint16_t>(heapFlags | MEM_SENTINEL), sizeof(MemHeap), word(first), 0};
  *top = {MEM_MARK_SENTINEL, static_cast<uint16_t>(heapFlags | MEM_SENTINEL | MEM_HIGH), 0, 0, word(first)};
  heap->top = word(top);
  MemBlockHeader* listHead = head(heap);
  *listHead = {MEM_MARK_SENTINEL, static_cast<uint16_t>(heapFlags | MEM_SENTINEL), 0x7FFFFFFF, 0, 0};
  links(listHead)->next = links(listHead)->previous = word(listHead);
  for (uint32_t& hint : heap->searchHints) hint = word(listHead);

  ASAN_POISON_MEMORY_REGION(low, MEM_HEADER_BYTES);
  ASAN_POISON_MEMORY_REGION(heap + 1, base + size - addressOf(heap + 1));
  first->flags = static_cast<uint16_t>(flags & MEM_HEAP_MASK);
  first->previous = word(low);
  markFree(first, top);
  linkAt(heap, first, {word(listHead), word(listHead)});
  slots[flags & MEM_HEAP_MASK] = heap;
  return first->size;
}

HEAP_INTERNAL bool MEM_destroyheap(int index) {
  MemHeap* heap = slotHeap(index);
  if (!heap) return false;
  if (heapIndex(heap) != index) {
    slots[index] = nullptr;
    return true;
  }
  destroyHeap(heap);
  return true;
}

HEAP_INTERNAL void MEM_shutdown() {
  for (int index = 0; index < MEM_HEAP_SLOTS; ++index)
    if (slots[index] && heapIndex(slots[index]) != index) slots[index] = nullptr;
  if (MemHeap* ram = slots[0]) {
    int blocks = 0;
    int64_t bytes = 0;
    for (MemBlockHeader* block = at(lowOf(ram)->next); block != topOf(ram); block = at(block->next)) {
      if (!inUse(block)) continue;
      ++blocks;
      bytes += block->size;
    }
    PRINT_print(PRINT_MEMORY, "MEM_shutdown - %d blocks of %lld bytes still in use in %s\n", blocks,
                static_cast<long long>(bytes), ram->name);
  }
  for (int index = MEM_HEAP_SLOTS - 1; index >= 0; --index)
    if (slots[index]) destroyHeap(slots[index]);
}

bool MEM_freeall(int index) {
  MemHeap* heap = slotHeap(index);
  if (!heap) return false;
  releaseTagged(heap, kEveryTag);
  return true;
}

HEAP_INTERNAL int MEM_freetagged(int index, int tag) {
  MemHeap* heap = slotHeap(index);
  if (!heap || tag < 0 || tag >= MEM_HEAP_SLOTS) return 0;
  return releaseTagged(heap, tag);
}

int MEM_unusedheap() {
  for (int index = 2; index < MEM_HEAP_SLOTS; ++index)
    if (!slots[index]) return index;
  return MEM_HEAP_SLOTS;
}

bool MEM_aliasheap(int index, int target) {
  if (index < 0 || index >= MEM_HEAP_SLOTS || target >= MEM_HEAP_SLOTS) return false;
  if (target < 0) {
    slots[index] = nullptr;
    return true;
  }
  if (!slots[target]) return false;
  slots[index] = slots[target];
  return true;
}

bool MEM_heapexists(int index) { return slotHeap(index) != nullptr; }

void MEM_setcallbacks(int index, MemCallback beforeAllocation, MemCallback afterAllocation,
                      MemCallback beforeFree, MemCallback afterFree) {
  MemHeap* heap = slotHeap(index);
  if (!heap) return;
  heap->beforeAllocation = beforeAllocation;
  heap->afterAllocation = afterAllocation;
  heap->beforeFree = beforeFree;
  heap->afterFree = afterFree;
}

void MEM_clearheaps() {
  for (MemHeap*& slot : slots) slot = nullptr;
}

void MEM_setdefaultflags(uint32_t flags) { defaultFlags = flags; }

void MEM_setfailurehook(MemFailureHook hook) { failureHook = hook; }

void* MEM_alloc(const char* tag, int32_t size, uint32_t flags) { return MEM_allocaligned(tag, size, 0, 0, flags); }

HEAP_INTERNAL void* MEM_allocaligned(const char*, int32_t size, int32_t alignment, int32_t offset, uint32_t flags) {
  if (flags == 0) flags = defaultFlags;
  MemHeap* heap = slots[flags & MEM_HEAP_MASK];
  if (!heap) return nullptr;
  if ((alignment != 0 && !isPowerOfTwo(alignment)) || offset < 0 || offset > kMaximumOffset) {
    PRINT_error("MEM_allocaligned - alignment %d or offset %d refused\n", alignment, offset);
    return nullptr;
  }
  MemCallRecord record{nullptr, size, alignment, offset, flags, nullptr};
  uint8_t* data = nullptr;
  enter(heap);
  if (heap->beforeAllocation) heap->beforeAllocation(&record);
  while (size >= 0) {
    Request request;
    request.size = size;
    request.alignment = alignment != 0   ? std::max<uint32_t>(alignment, kMinimumAlignment)
                        : (flags & MEM_SECOND_ALIGN) ? heap->secondAlignment
                                                     : heap->alignment;
    // 64-bit sums: a size near 2^31 must not wrap into a small request.
    request.net = std::max<int64_t>(int64_t{size} + heap->trailer, kMinimumData);
    request.needed = request.net + static_cast<int64_t>(request.alignment) - 1 + MEM_HEADER_BYTES;
    request.offset = offset;
    request.flags = flags;
    if (MemBlockHeader* found = findFree(heap, request.needed, flags)) {
      data = carve(heap, found, request);
      break;
    }
    if (!failureHook) break;
    leave(heap);
    int again = failureHook(0, size, flags);
    enter(heap);
    if (again != 1) break;
  }
  record.data = data;
  if (heap->afterAllocation) heap->afterAllocation(&record);
  leave(heap);
  return data;
}

void* MEM_allocdefault(int32_t size) { return MEM_allocaligned(nullptr, size, 0, 0, 0); }

HEAP_INTERNAL bool MEM_free(void* pointer) {
  if (!pointer) return true;
  MemHeap* heap = nullptr;
  MemBlockHeader* block = blockInUse(pointer, &heap);
  if (!block) {
    PRINT_error("MEM_free - %p is not a block in use\n", pointer);
    return false;
  }
  enter(heap);
  releaseWithCallbacks(heap, block);
  leave(heap);
  return true;
}

HEAP_INTERNAL void* MEM_resize(void* pointer, int32_t size) {
  MemHeap* heap = nullptr;
  MemBlockHeader* block = blockInUse(pointer, &heap);
  if (!block || size < -1) {
    PRINT_error("MEM_resize - %p to %d bytes refused\n", pointer, size);
    return nullptr;
  }
  enter(heap);
  MemBlockHeader* next = at(block->next);
  bool absorbed = false;
  FreePlace place{};
  if (isFree(next)) {
    place = absorbNext(heap, next);
    absorbed = true;
    block->next = word(next);
    next->previous = word(block);
  }
  uint8_t* data = dataOf(block);
  const int64_t trailer = heap->trailer;
  int64_t wanted = size >= kMinimumData ? size : size == -1 ? kResizeAll : kMinimumData;
  int64_t newSize = size;
  const int64_t room = static_cast<int64_t>(addressOf(next) - addressOf(data));
  if (wanted + trailer > room) wanted = newSize = room - trailer;
  if (trailer > 0) {
    ASAN_UNPOISON_MEMORY_REGION(data + block->size, trailer);
    ASAN_UNPOISON_MEMORY_REGION(data + newSize, trailer);
    MEM_move(data + newSize, data + block->size, static_cast<int32_t>(trailer));
  }
  block->size = static_cast<int32_t>(newSize);
  uintptr_t candidate = alignUp(addressOf(data) + wanted + trailer, heap->alignment);
  int64_t rest = static_cast<int64_t>(addressOf(next)) - static_cast<int64_t>(candidate);
  if (rest > 0 && (rest & ~int64_t{15}) > kResizeSplitMinimum) newFreeBlock(heap, candidate, block, next, absorbed ? &place : nullptr);
  exposeBlock(block, addressOf(next));
  leave(heap);
  return pointer;
}

HEAP_INTERNAL int32_t MEM_size(const void* pointer) {
  MemBlockHeader* block = blockInUse(pointer, nullptr);
  return block ? block->size : 0;
}

HEAP_INTERNAL uint16_t MEM_flags(const void* pointer) {
  MemBlockHeader* block = blockInUse(pointer, nullptr);
  return block ? static_cast<uint16_t>(block->flags & ~kPadMask) : 0;
}

void* MEM_end(void* pointer) { return static_cast<uint8_t*>(pointer) + MEM_size(pointer); }

namespace {

// The user word sits 4 bytes into the trailer; a heap whose trailer cannot
// hold it has no user words.
HEAP_INTERNAL uint8_t* userWord(const void* pointer) {
  MemHeap* heap = nullptr;
  MemBlockHeader* block = blockInUse(pointer, &heap);
  if (!block || !(block->flags & MEM_USER_WORD) || heap->trailer < 8) return nullptr;
  return dataOf(block) + block->size + 4;
}

}  // namespace

HEAP_INTERNAL uint32_t MEM_getuserword(const void* pointer) {
  const uint8_t* bytes = userWord(pointer);
  if (!bytes) return 0;
  uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = value << 8 | bytes[i];
  return value;
}

HEAP_INTERNAL bool MEM_setuserword(void* pointer, uint32_t value) {
  uint8_t* bytes = userWord(pointer);
  if (!bytes) return false;
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
  return true;
}

bool MEM_isheapmemory(const void* pointer) {
  uintptr_t address = addressOf(pointer);
  if (reservation && address >= addressOf(reservation) && address < addressOf(reservation) + reservationBytes)
    return true;
  return heapContaining(pointer) != nullptr;
}

namespace {

struct FreeFigures {
  int32_t largest;  // the largest size field
  int64_t total;    // the size fields less their headers
};

HEAP_INTERNAL FreeFigures freeFigures(uint32_t flags) {
  FreeFigures figures{0, 0};
  MemHeap* heap = heapFor(flags);
  if (!heap) return figures;
  enter(heap);
  MemBlockHeader* listHead = head(heap);
  for (uint32_t current = links(listHead)->next; current != word(listHead); current = links(at(current))->next) {
    const int32_t size = at(current)->size;
    if (size > figures.largest) figures.largest = size;
    figures.total += size - MEM_HEADER_BYTES;
  }
  leave(heap);
  return figures;
}

}  // namespace

int32_t MEM_largestfree(uint32_t flags) { return freeFigures(flags).largest; }

int32_t MEM_totalfree(uint32_t flags) { return static_cast<int32_t>(freeFigures(flags).total); }

HEAP_INTERNAL int MEM_snapshot(int index, MemBlockInfo* out, int capacity) {
  MemHeap* heap = slotHeap(index);
  if (!heap) return 0;
  enter(heap);
  int count = 0;
  MemBlockHeader* block = lowOf(heap);
  for (;;) {
    if (count < capacity)
      out[count] = {addressOf(block), block->mark, block->flags, block->size, block->next, block->previous};
    ++count;
    if (!block->next) break;
    block = at(block->next);
  }
  leave(heap);
  return count;
}

HEAP_INTERNAL int MEM_freesnapshot(int index, uintptr_t* out, int capacity) {
  MemHeap* heap = slotHeap(index);
  if (!heap) return 0;
  enter(heap);
  int count = 0;
  MemBlockHeader* listHead = head(heap);
  for (uint32_t current = links(listHead)->next; current != word(listHead); current = links(at(current))->next) {
    if (count < capacity) out[count] = current;
    ++count;
  }
  leave(heap);
  return count;
}
