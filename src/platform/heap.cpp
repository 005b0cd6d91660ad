/*
 * Hands out memory blocks from heaps that lie wholly in the low 2 GB. A heap is a chain of headers
 * between two sentinels, with a second, circular list through its free blocks, sorted by address.
 * Allocation picks the heap from the heap bits of the flags, searches that list and carves the
 * block out; freeing checks the header, then merges the block with its free neighbours. The slot
 * table, the default flags and the failure hook are shared by the functions here, and a slot must
 * hold a heap before it can serve requests.
 */
#include "platform/heap.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>

#include "host/memory_map.h"
#include "platform/critical_section.h"
#include "platform/exit_handlers.h"
#include "platform/print.h"

#if defined(__SANITIZE_ADDRESS__)
#define GELVARO_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define GELVARO_ASAN 1
#endif
#endif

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

namespace {

// The size means two things: a block in use keeps the bytes the caller asked for, a free block its
// whole extent with the header. A free block at 0x1000 before a header at 0x1100 has size 0x100
// and 0xF0 bytes behind its header.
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

// The list head has the shape of a free block, so linking and unlinking at either end of the list
// write through it as through a real block and need no special case.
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
constexpr int32_t kMaximumOffset = 0xFFFFFF;
constexpr int64_t kResizeAll = 0x40000000;
constexpr uintptr_t kLowMemoryEnd = uintptr_t{1} << 31;
constexpr int32_t kDefaultInitBytes = 0x4000000;

}  // namespace

// The heap record: the data of the heap's LOW sentinel. It lives only in
// memory, so it keeps native pointers; its size replaces the 108 bytes of a
// 32-bit record in the layout above.
struct MemHeap {
  char name[8];
  MemBlockHeader* base;
  MemBlockHeader* top;
  MemFreeHead freeHead;
  uint32_t alignment;
  uint32_t secondAlignment;
  uint32_t trailer;
  uint32_t flags;
  bool locked;
  PlatformCS lock;
  void* backing;
  MemCallback beforeAllocation;
  MemCallback afterAllocation;
  MemCallback beforeFree;
  MemCallback afterFree;
};

namespace {

// Two slots can point to one heap, see MEM_aliasheap; the owner is the slot whose index equals
// heapIndex.
MemHeap* slots[MEM_HEAP_SLOTS];
// Takes the place of flags that are 0, so a caller passing 0 reaches the heap named here, which
// need not be heap 0.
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

HEAP_INTERNAL uint8_t* dataOf(MemBlockHeader* block) { return reinterpret_cast<uint8_t*>(block + 1); }

HEAP_INTERNAL MemBlockHeader* headerOf(const void* data) {
  return reinterpret_cast<MemBlockHeader*>(addressOf(data) - sizeof(MemBlockHeader));
}

HEAP_INTERNAL MemFreeLinks* links(MemBlockHeader* block) { return reinterpret_cast<MemFreeLinks*>(block + 1); }

HEAP_INTERNAL MemBlockHeader* head(MemHeap* heap) { return &heap->freeHead.header; }

HEAP_INTERNAL uintptr_t alignUp(uintptr_t value, uintptr_t alignment) {
  return (value + alignment - 1) & ~(alignment - 1);
}

HEAP_INTERNAL uintptr_t alignDown(uintptr_t value, uintptr_t alignment) { return value & ~(alignment - 1); }

HEAP_INTERNAL bool isPowerOfTwo(int64_t value) { return value > 0 && (value & (value - 1)) == 0; }

HEAP_INTERNAL bool inUse(const MemBlockHeader* block) { return !(block->flags & (MEM_FREE | MEM_SENTINEL)); }

HEAP_INTERNAL bool isFree(const MemBlockHeader* block) { return block->flags & MEM_FREE; }

HEAP_INTERNAL int heapIndex(const MemHeap* heap) { return static_cast<int>(heap->flags & MEM_HEAP_MASK); }

// A heap made without a lock skips both calls, so its callers must keep threads apart themselves.
// The heap's callbacks run between enter and leave.
HEAP_INTERNAL void enter(MemHeap* heap) {
  if (heap->locked) CS_enter(&heap->lock);
}

HEAP_INTERNAL void leave(MemHeap* heap) {
  if (heap->locked) CS_leave(&heap->lock);
}

HEAP_INTERNAL MemHeap* heapFor(uint32_t flags) {
  if (flags == 0) flags = defaultFlags;
  return slots[flags & MEM_HEAP_MASK];
}

// In sanitizer builds only the data of blocks in use is addressable.
HEAP_INTERNAL void exposeBlock(MemBlockHeader* block) {
  ASAN_POISON_MEMORY_REGION(block, block->next - addressOf(block));
  ASAN_UNPOISON_MEMORY_REGION(dataOf(block), block->size);
}

HEAP_INTERNAL void unlinkFree(MemBlockHeader* block) {
  MemFreeLinks* own = links(block);
  links(at(own->previous))->next = own->next;
  links(at(own->next))->previous = own->previous;
}

// The free list is sorted by address; the walk starts from the nearer end.
HEAP_INTERNAL void linkFree(MemHeap* heap, MemBlockHeader* block) {
  MemBlockHeader* listHead = head(heap);
  const uint32_t headWord = word(listHead);
  const uint32_t self = word(block);
  const uint32_t lowest = links(listHead)->next;
  const uint32_t highest = links(listHead)->previous;
  uint32_t before = headWord;
  uint32_t after = headWord;
  if (lowest != headWord) {
    // Above the midpoint between lowest and highest the walk comes down from the top. With free
    // blocks at 0x1000 and 0x9000, a block at 0x8000 starts at 0x9000, steps to 0x1000 and lands
    // between the two.
    if (self > lowest / 2 + highest / 2) {
      before = highest;
      while (before != headWord && before > self) before = links(at(before))->previous;
      after = links(at(before))->next;
    } else {
      after = lowest;
      while (after != headWord && after < self) after = links(at(after))->next;
      before = links(at(after))->previous;
    }
  }
  links(block)->previous = before;
  links(block)->next = after;
  links(at(before))->next = self;
  links(at(after))->previous = self;
}

// Makes block a free block reaching up to next and puts it on the free list.
HEAP_INTERNAL void makeFree(MemHeap* heap, MemBlockHeader* block, MemBlockHeader* next) {
  // The block must be off the free list and have its previous link and heap index set already; the
  // rest of the header is filled in here.
  block->next = word(next);
  next->previous = word(block);
  block->size = static_cast<int32_t>(addressOf(next) - addressOf(block));
  block->flags |= MEM_FREE;
  block->mark = MEM_MARK_FREE;
  linkFree(heap, block);
  ASAN_POISON_MEMORY_REGION(block, block->size);
}

// A fresh free block carved from the rest of another one.
HEAP_INTERNAL MemBlockHeader* newFreeBlock(MemHeap* heap, uintptr_t address, MemBlockHeader* previous,
                                           MemBlockHeader* next) {
  MemBlockHeader* block = at(static_cast<uint32_t>(address));
  // The address may hold old caller data, and makeFree just adds a bit, so the flags have to be
  // written afresh first.
  block->flags = static_cast<uint16_t>(heapIndex(heap));
  block->previous = word(previous);
  previous->next = word(block);
  makeFree(heap, block, next);
  return block;
}

// First fit by default, from the lowest block up or, with MEM_HIGH, from the highest down.
// MEM_LARGEST goes through the whole list for the block with the most room. Null means nothing
// fits.
HEAP_INTERNAL MemBlockHeader* findFree(MemHeap* heap, int64_t needed, uint32_t flags) {
  MemBlockHeader* listHead = head(heap);
  const uint32_t headWord = word(listHead);
  const bool downward = flags & MEM_HIGH;
  MemBlockHeader* best = nullptr;
  int64_t bestRoom = -1;
  for (MemBlockHeader* block = listHead;;) {
    uint32_t current = downward ? links(block)->previous : links(block)->next;
    if (current == headWord) break;
    block = at(current);
    if (!(flags & MEM_LARGEST)) {
      if (block->size >= needed) return block;
      continue;
    }
    int64_t room = int64_t{block->size} - MEM_HEADER_BYTES;
    if (room >= needed && room > bestRoom) {
      best = block;
      bestRoom = room;
    }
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
HEAP_INTERNAL uint8_t* carve(MemHeap* heap, MemBlockHeader* found, const Request& request) {
  // The links lie where the caller's data may go, so the block leaves the list before anything
  // else is written.
  unlinkFree(found);
  found->flags &= ~MEM_FREE;
  found->mark = MEM_MARK_TAKEN;
  MemBlockHeader* previous = at(found->previous);
  MemBlockHeader* next = at(found->next);
  const int64_t room = found->size;
  // Splitting must leave a usable rest. With a heap alignment of 16 the room left beyond needed
  // must exceed 63: a request needing 131 bytes splits a block of 256 (125 left) but takes one of
  // 192 (61 left) whole.
  const bool split = room - request.needed > int64_t{heap->alignment} - 1 + kSplitSlack;
  const intptr_t offset = request.offset;
  MemBlockHeader* block;
  if (!(request.flags & MEM_HIGH)) {
    // For a free block at 0x1000, offset 8 and alignment 16, 0x1018 rounds up to 0x1020 and the
    // data starts at 0x1018, with its header at 0x1008.
    uintptr_t data = alignUp(addressOf(found) + MEM_HEADER_BYTES + offset, request.alignment) - offset;
    block = headerOf(reinterpret_cast<void*>(data));
    block->previous = word(previous);
    // Space skipped in front of the new header drops out of the chain here; release can win it
    // back.
    previous->next = word(block);
    if (split) {
      newFreeBlock(heap, alignUp(data + request.net, heap->alignment), block, next);
    } else {
      block->next = word(next);
      next->previous = word(block);
    }
  } else {
    // Placed against the upper end: with next at 0x2000, 100 bytes reserved, alignment 16 and no
    // offset, 0x1F9C rounds down to 0x1F90 and the header sits at 0x1F80.
    uintptr_t data = alignDown(addressOf(next) - request.net + offset, request.alignment) - offset;
    block = headerOf(reinterpret_cast<void*>(data));
    block->next = word(next);
    next->previous = word(block);
    if (split) {
      makeFree(heap, found, block);
    } else {
      block->previous = word(previous);
      previous->next = word(block);
    }
  }
  block->mark = MEM_MARK_NEW;
  // The two state bits are stripped so that a caller cannot make its block look free or like a
  // sentinel; the heap bits stay and later lead back to the heap.
  block->flags = static_cast<uint16_t>(request.flags & ~(MEM_FREE | MEM_SENTINEL));
  block->size = request.size;
  exposeBlock(block);
  return dataOf(block);
}

// Frees a block in use, merging it with free neighbours and reclaiming the
// alignment slack behind the block in use before it.
HEAP_INTERNAL void release(MemHeap* heap, MemBlockHeader* block) {
  MemBlockHeader* start = block;
  MemBlockHeader* previous = at(block->previous);
  MemBlockHeader* next = at(block->next);
  // A merged header stays behind inside free space; without the new mark a second free of the same
  // pointer could still take it for a block in use.
  block->mark = MEM_MARK_TAKEN;
  if (isFree(previous)) {
    unlinkFree(previous);
    previous->mark = MEM_MARK_TAKEN;
    start = previous;
  }
  if (isFree(next)) {
    unlinkFree(next);
    next->mark = MEM_MARK_TAKEN;
    // One step is enough, since two free blocks never lie side by side.
    next = at(next->next);
  }
  MemBlockHeader* before = at(start->previous);
  if (inUse(before)) {
    // Where the block before really ends, rounded up. If it starts at 0x1000 with 100 bytes and no
    // trailer at alignment 16, that is 0x1080; a freed block whose header is at 0x10F0 moves down
    // and regains 0x70 bytes.
    int64_t used = std::max<int64_t>(int64_t{before->size} + heap->trailer, kMinimumData) + MEM_HEADER_BYTES;
    uintptr_t reclaimed = addressOf(before) + alignUp(static_cast<uintptr_t>(used), heap->alignment);
    if (reclaimed < addressOf(start)) {
      MemBlockHeader* moved = at(static_cast<uint32_t>(reclaimed));
      moved->flags = start->flags;
      moved->previous = word(before);
      before->next = word(moved);
      start = moved;
    }
  }
  makeFree(heap, start, next);
}

bool isLowMemory(const void* memory, int64_t size) {
  return addressOf(memory) + static_cast<uint64_t>(size) <= kLowMemoryEnd;
}

// The heap whose memory holds pointer, or null.
HEAP_INTERNAL MemHeap* heapContaining(const void* pointer) {
  uintptr_t address = addressOf(pointer);
  for (MemHeap* heap : slots) {
    if (heap && address >= addressOf(heap->base) && address < addressOf(heap->top)) return heap;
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
  if (block->mark != MEM_MARK_NEW || !inUse(block)) return nullptr;
  // The index stored at allocation decides the heap. A block allocated through an alias is
  // therefore refused once that alias is cleared.
  MemHeap* heap = slots[block->flags & MEM_HEAP_MASK];
  if (!heap || address <= addressOf(heap->base) || address >= addressOf(heap->top)) return nullptr;
  if (heapOut) *heapOut = heap;
  return block;
}

constexpr int kEveryTag = -1;

// Frees the blocks in use whose heap index is tag (every block for
// kEveryTag), in address order. The walk goes on behind the free block each
// release leaves, which frees the same blocks in the same order as restarting
// from LOW after every release, without the quadratic cost.
HEAP_INTERNAL int releaseTagged(MemHeap* heap, int tag) {
  int released = 0;
  enter(heap);
  MemBlockHeader* block = at(heap->base->next);
  while (block != heap->top) {
    MemBlockHeader* next = at(block->next);
    if (inUse(block) && (tag == kEveryTag || (block->flags & MEM_HEAP_MASK) == static_cast<uint32_t>(tag))) {
      // release merges a free neighbour into the block, so its header leaves the chain; the walk
      // aims past it before that happens.
      if (isFree(next)) next = at(next->next);
      MemCallRecord record{nullptr, block->size, 0, 0, block->flags, dataOf(block)};
      if (heap->beforeFree) heap->beforeFree(&record);
      release(heap, block);
      if (heap->afterFree) heap->afterFree(&record);
      ++released;
    }
    block = next;
  }
  leave(heap);
  return released;
}

// Aliases go along with the owner's slot, so no slot is left pointing at a dead record. The lock
// is deleted while the record still exists; the memory itself is not given back.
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
  int32_t freeBytes = MEM_createheap(0, "RAM", memory, size, 16, 128, 0, false, false, true);
  if (freeBytes) slots[0]->backing = memory;
  return freeBytes;
}

int32_t MEM_initdefault() { return MEM_init(kDefaultInitBytes); }

// Checks its arguments before writing to the memory, so a refusal leaves it untouched. The record,
// both sentinels and one free block spanning the rest are built inside the memory given, which
// must outlive the heap.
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
  MemBlockHeader* low = at(word(memory));
  MemHeap* heap = new (dataOf(low)) MemHeap{};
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
  heap->base = low;
  heap->top = top;
  MemBlockHeader* listHead = head(heap);
  *listHead = {MEM_MARK_SENTINEL, static_cast<uint16_t>(heapFlags | MEM_SENTINEL), 0x7FFFFFFF, 0, 0};
  links(listHead)->next = links(listHead)->previous = word(listHead);

  ASAN_POISON_MEMORY_REGION(low, MEM_HEADER_BYTES);
  ASAN_POISON_MEMORY_REGION(heap + 1, base + size - addressOf(heap + 1));
  first->flags = static_cast<uint16_t>(flags & MEM_HEAP_MASK);
  first->previous = word(low);
  makeFree(heap, first, top);
  slots[flags & MEM_HEAP_MASK] = heap;
  return first->size;
}

// Given an alias it clears just that slot and the heap lives on; given the owner's slot it ends
// the heap and its aliases.
HEAP_INTERNAL bool MEM_destroyheap(int index) {
  if (index < 0 || index >= MEM_HEAP_SLOTS || !slots[index]) return false;
  MemHeap* heap = slots[index];
  if (heapIndex(heap) != index) {
    slots[index] = nullptr;
    return true;
  }
  destroyHeap(heap);
  return true;
}

// Drops aliases first, reports what is still in use in heap 0, then destroys the heaps from the
// highest slot down, so heap 0 goes last.
HEAP_INTERNAL void MEM_shutdown() {
  for (int index = 0; index < MEM_HEAP_SLOTS; ++index)
    if (slots[index] && heapIndex(slots[index]) != index) slots[index] = nullptr;
  if (MemHeap* ram = slots[0]) {
    int blocks = 0;
    int64_t bytes = 0;
    for (MemBlockHeader* block = at(ram->base->next); block != ram->top; block = at(block->next)) {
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
  if (index < 0 || index >= MEM_HEAP_SLOTS || !slots[index]) return false;
  releaseTagged(slots[index], kEveryTag);
  return true;
}

// A tag is the slot index a block was allocated with. If slot 2 is an alias of heap 0, index 0
// with tag 2 frees the blocks taken through slot 2 and leaves the others. Gives the number freed.
HEAP_INTERNAL int MEM_freetagged(int index, int tag) {
  if (index < 0 || index >= MEM_HEAP_SLOTS || !slots[index]) return 0;
  if (tag < 0 || tag >= MEM_HEAP_SLOTS) return 0;
  return releaseTagged(slots[index], tag);
}

// Slots 0 and 1 are not offered. The slot found is not reserved: until something is put there, the
// next call gives it again. A full table gives MEM_HEAP_SLOTS, which is no valid index.
int MEM_unusedheap() {
  for (int index = 2; index < MEM_HEAP_SLOTS; ++index)
    if (!slots[index]) return index;
  return MEM_HEAP_SLOTS;
}

// A negative target empties the slot. Otherwise the pointer is copied, so an alias of an alias
// leads straight to the heap and does not depend on the slot between.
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

bool MEM_heapexists(int index) { return index >= 0 && index < MEM_HEAP_SLOTS && slots[index]; }

void MEM_setcallbacks(int index, MemCallback beforeAllocation, MemCallback afterAllocation,
                      MemCallback beforeFree, MemCallback afterFree) {
  if (index < 0 || index >= MEM_HEAP_SLOTS || !slots[index]) return;
  MemHeap* heap = slots[index];
  heap->beforeAllocation = beforeAllocation;
  heap->afterAllocation = afterAllocation;
  heap->beforeFree = beforeFree;
  heap->afterFree = afterFree;
}

// Forgets the heaps without destroying them: locks, records and blocks stay as they are, and a
// reservation once made still keeps MEM_init from running again.
void MEM_clearheaps() {
  for (MemHeap*& slot : slots) slot = nullptr;
}

void MEM_setdefaultflags(uint32_t flags) { defaultFlags = flags; }

void MEM_setfailurehook(MemFailureHook hook) { failureHook = hook; }

void* MEM_alloc(const char* tag, int32_t size, uint32_t flags) { return MEM_allocaligned(tag, size, 0, 0, flags); }

// Searches, carves and, when nothing fits, lets the failure hook make room and tries again. An
// empty slot, a refused argument and a negative size give null; size 0 is served with a real
// block.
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
    // The worst case: 100 bytes without trailer at alignment 16 need 100 + 15 + 16 = 131. The
    // offset adds nothing, since rounding still skips at most alignment - 1 bytes.
    request.needed = request.net + static_cast<int64_t>(request.alignment) - 1 + MEM_HEADER_BYTES;
    request.offset = offset;
    request.flags = flags;
    if (MemBlockHeader* found = findFree(heap, request.needed, flags)) {
      data = carve(heap, found, request);
      break;
    }
    if (!failureHook) break;
    // With the lock given up the hook can free blocks, and other threads can use the heap
    // meanwhile. Hence the fresh search on a retry, which takes an answer of exactly 1.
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
  MemCallRecord record{nullptr, block->size, 0, 0, block->flags, pointer};
  if (heap->beforeFree) heap->beforeFree(&record);
  release(heap, block);
  if (heap->afterFree) heap->afterFree(&record);
  leave(heap);
  return true;
}

// Never moves the block: it can grow only into the space up to the next block in use, and a larger
// request is cut to fit, so callers must ask MEM_size for the result. The callbacks are not run.
HEAP_INTERNAL void* MEM_resize(void* pointer, int32_t size) {
  MemHeap* heap = nullptr;
  MemBlockHeader* block = blockInUse(pointer, &heap);
  if (!block || size < -1) {
    PRINT_error("MEM_resize - %p to %d bytes refused\n", pointer, size);
    return nullptr;
  }
  enter(heap);
  MemBlockHeader* next = at(block->next);
  // A free neighbour is taken in whole, even when shrinking; a large enough rest is split off
  // again below.
  if (isFree(next)) {
    unlinkFree(next);
    next->mark = MEM_MARK_TAKEN;
    next = at(next->next);
    block->next = word(next);
    next->previous = word(block);
  }
  uint8_t* data = dataOf(block);
  const int64_t trailer = heap->trailer;
  int64_t wanted = size >= kMinimumData ? size : size == -1 ? kResizeAll : kMinimumData;
  int64_t newSize = size;
  const int64_t room = static_cast<int64_t>(addressOf(next) - addressOf(data));
  if (wanted + trailer > room) wanted = newSize = room - trailer;
  // The trailer has to follow the new end of the data, because the user word is found from the
  // recorded size. Old and new place can overlap, hence memmove.
  if (trailer > 0) {
    ASAN_UNPOISON_MEMORY_REGION(data + block->size, trailer);
    ASAN_UNPOISON_MEMORY_REGION(data + newSize, trailer);
    std::memmove(data + newSize, data + block->size, static_cast<size_t>(trailer));
  }
  block->size = static_cast<int32_t>(newSize);
  uintptr_t candidate = alignUp(addressOf(data) + wanted + trailer, heap->alignment);
  // With data at 0x1010, next at 0x1500, alignment 16 and no trailer, a new size of 100 puts the
  // candidate at 0x1080 and splits off 1152 bytes; at 600 bytes the 656 left over stay behind the
  // block as slack.
  int64_t rest = static_cast<int64_t>(addressOf(next)) - static_cast<int64_t>(candidate);
  if (rest > 0 && (rest & ~int64_t{15}) > kResizeSplitMinimum) newFreeBlock(heap, candidate, block, next);
  exposeBlock(block);
  leave(heap);
  return pointer;
}

HEAP_INTERNAL int32_t MEM_size(const void* pointer) {
  MemBlockHeader* block = blockInUse(pointer, nullptr);
  return block ? block->size : 0;
}

HEAP_INTERNAL uint16_t MEM_flags(const void* pointer) {
  MemBlockHeader* block = blockInUse(pointer, nullptr);
  return block ? block->flags : 0;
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

// A result of 0 can be the stored value or mean that there is no user word. Bytes 78 56 34 12 give
// 0x12345678, lowest byte first.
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

// Tells whether an address lies in heap memory, not whether a block starts there: headers and free
// space count too, and heap 0's reservation does so even after shutdown.
bool MEM_isheapmemory(const void* pointer) {
  uintptr_t address = addressOf(pointer);
  if (reservation && address >= addressOf(reservation) && address < addressOf(reservation) + reservationBytes)
    return true;
  return heapContaining(pointer) != nullptr;
}

// The figure includes the block's 16-byte header, so a request of that size does not fit in the
// block.
HEAP_INTERNAL int32_t MEM_largestfree(uint32_t flags) {
  MemHeap* heap = heapFor(flags);
  if (!heap) return 0;
  enter(heap);
  int32_t largest = 0;
  MemBlockHeader* listHead = head(heap);
  for (uint32_t current = links(listHead)->next; current != word(listHead); current = links(at(current))->next)
    if (at(current)->size > largest) largest = at(current)->size;
  leave(heap);
  return largest;
}

// Headers are left out here: a lone free block of 256 bytes counts 240, where MEM_largestfree
// gives 256.
HEAP_INTERNAL int32_t MEM_totalfree(uint32_t flags) {
  MemHeap* heap = heapFor(flags);
  if (!heap) return 0;
  enter(heap);
  int64_t total = 0;
  MemBlockHeader* listHead = head(heap);
  for (uint32_t current = links(listHead)->next; current != word(listHead); current = links(at(current))->next)
    total += at(current)->size - MEM_HEADER_BYTES;
  leave(heap);
  return static_cast<int32_t>(total);
}

// Lists the chain in address order with both sentinels. The count runs on past capacity, so
// capacity 0 asks how many entries are needed and writes nothing.
HEAP_INTERNAL int MEM_snapshot(int index, MemBlockInfo* out, int capacity) {
  if (index < 0 || index >= MEM_HEAP_SLOTS || !slots[index]) return 0;
  MemHeap* heap = slots[index];
  enter(heap);
  int count = 0;
  MemBlockHeader* block = heap->base;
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
  if (index < 0 || index >= MEM_HEAP_SLOTS || !slots[index]) return 0;
  MemHeap* heap = slots[index];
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
