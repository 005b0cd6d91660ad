#pragma once
// Platform heaps: a table of 64 heap slots addressed by the low 6 bits of an
// allocation's flag word. Heap 0 ("RAM") is one reservation in the low 2 GB of
// the address space; memory categories carve their own heaps out of it or
// alias it. Each heap is a chain of blocks in address order, each behind a
// 16-byte marked header, with an address-ordered free list, first-fit or
// largest-block search, placement at the low or high end of a free block,
// merging of free neighbours and an optional lock. Tags are accepted and
// dropped. Sizes are signed 32-bit values; every address fits in 31 bits.

#include <cstdint>

constexpr int MEM_HEAP_SLOTS = 64;
// The size of heap 0 that the memory system reserves: every allocation of the
// process lives in it, the 64-bit objects and the platform layer's own
// buffers (the windowed device's read-backs among them) too, so it is larger
// than the 64,000,000 bytes the game's own data were measured against.
constexpr int32_t MEM_RAM_BYTES = 96000000;
// The bytes in front of every block's data.
constexpr int32_t MEM_HEADER_BYTES = 16;

// Allocation flag word (the low 16 bits are kept in every block header).
constexpr uint32_t MEM_HEAP_MASK = 0x003F;
constexpr uint32_t MEM_HIGH = 0x0100;          // from the high end of the free block found
constexpr uint32_t MEM_LARGEST = 0x0200;       // largest-block search instead of first fit
constexpr uint32_t MEM_SECOND_ALIGN = 0x0400;  // the heap's second alignment
constexpr uint32_t MEM_USER_WORD = 0x0800;     // a user word in the block's trailer
constexpr uint32_t MEM_FREE = 0x4000;          // header of a block on the free list
constexpr uint32_t MEM_SENTINEL = 0x8000;      // the LOW and HIGH end blocks

// Header marks.
constexpr uint16_t MEM_MARK_NEW = 0x424D;       // a block handed out
constexpr uint16_t MEM_MARK_FREE = 0x4246;      // a block on the free list
constexpr uint16_t MEM_MARK_TAKEN = 0x424F;     // off the free list, being carved or merged
constexpr uint16_t MEM_MARK_SENTINEL = 0x4253;  // LOW, HIGH and the free-list head

// What the observer callbacks receive: the tag is always null; data is the
// result after an allocation, the block for the free callbacks.
struct MemCallRecord {
  const char* tag;
  int32_t size;
  int32_t alignment;
  int32_t offset;
  uint32_t flags;
  void* data;
};
using MemCallback = void (*)(MemCallRecord* record);
// Called when no block fits; 1 makes the allocation search again.
using MemFailureHook = int (*)(int zero, int32_t size, uint32_t flags);

// Reserves size bytes in the low 2 GB (once per process: a second call is
// refused and reported) and makes heap 0 over them: alignment 16, second
// alignment 128, locked. Registers MEM_shutdown as an exit handler. The size
// field of the heap's free block, or 0 on failure.
int32_t MEM_init(int32_t size);
// MEM_init with 0x4000000 bytes.
int32_t MEM_initdefault();
// Lays a heap over [memory, memory + size) and stores it in slot (flags & 0x3F),
// replacing what was there. Alignments are powers of two of at least 4; the
// memory must lie in the low 2 GB. The two option bits are only kept in the
// heap's flags. The size field of the heap's free block, or 0 for a refused
// request (reported).
int32_t MEM_createheap(uint32_t flags, const char* name, void* memory, int32_t size, int32_t alignment,
                       int32_t secondAlignment, int32_t trailer, bool option2000, bool option1000, bool lock);
// Drops the heap of a slot without visiting its blocks; a slot that only
// aliases another slot's heap is just emptied. False for an empty slot.
bool MEM_destroyheap(int index);
// Empties the alias slots, then destroys every heap. The reservation stays
// mapped until the process ends (objects of static storage may still point
// into it) but serves no further block.
void MEM_shutdown();
// Frees every block in use of the heap in address order, stopping at the
// first failure; the last result (true for a heap without blocks).
bool MEM_freeall(int index);
// Frees every block in use of slot index's heap whose heap index is tag; the
// number of blocks freed.
int MEM_freetagged(int index, int tag);
// The first empty slot from 2 on, 64 when there is none.
int MEM_unusedheap();
// Points slot index at slot target's heap (a heap under another name); a
// negative target empties the slot. False when either index is outside the
// table or the target slot is empty.
bool MEM_aliasheap(int index, int target);
// True while slot index holds a heap.
bool MEM_heapexists(int index);
void MEM_setcallbacks(int index, MemCallback beforeAllocation, MemCallback afterAllocation,
                      MemCallback beforeFree, MemCallback afterFree);
void MEM_clearheaps();
// The flags used whenever an allocation passes exactly 0 (0 at start: heap 0).
void MEM_setdefaultflags(uint32_t flags);
void MEM_setfailurehook(MemFailureHook hook);

// Allocation: the data pointer or null (no room, an empty slot, a negative
// size). The tag is not stored.
void* MEM_alloc(const char* tag, int32_t size, uint32_t flags);
// alignment 0 takes the heap's default (or second, with MEM_SECOND_ALIGN);
// otherwise a power of two; data + offset is aligned.
void* MEM_allocaligned(const char* tag, int32_t size, int32_t alignment, int32_t offset, uint32_t flags);
void* MEM_allocdefault(int32_t size);

// True for null and after freeing; false (reported) for a pointer that is not
// a block in use of a live heap.
bool MEM_free(void* pointer);
// Resizes in place: -1 takes all the room up to the next block in use, 0..7
// reserve 8 bytes; a larger request is cut to the room there is (read
// MEM_size afterwards). Returns the same pointer, or null (reported, the block
// unchanged) for a size below -1 or a pointer that is not a block in use.
void* MEM_resize(void* pointer, int32_t size);
// The requested size of a block in use (0 for null or a foreign pointer).
int32_t MEM_size(const void* pointer);
// The header's flag word (0 for null or a foreign pointer).
uint16_t MEM_flags(const void* pointer);
// pointer + MEM_size(pointer).
void* MEM_end(void* pointer);
// The word kept in the trailer of a block allocated with MEM_USER_WORD, else 0.
uint32_t MEM_getuserword(const void* pointer);
// Writes it; false when the block has no user word.
bool MEM_setuserword(void* pointer, uint32_t value);
// True when the pointer lies in heap 0's reservation or in a live heap, so
// that it must never be handed to the C library.
bool MEM_isheapmemory(const void* pointer);

// The size field (header included) of the largest free block of heap
// (flags & 0x3F), 0 meaning the default flags; 0 for an empty free list.
int32_t MEM_largestfree(uint32_t flags);
// The free bytes of that heap: the free blocks' size fields less their headers.
int32_t MEM_totalfree(uint32_t flags);

// A copy of one header, for checks and statistics.
struct MemBlockInfo {
  uintptr_t header;
  uint16_t mark;
  uint16_t flags;
  int32_t size;
  uintptr_t next;
  uintptr_t previous;
};
// Copies up to capacity headers of the heap's chain in address order, LOW
// and HIGH included; the number of blocks in the chain (0 for an empty slot).
int MEM_snapshot(int index, MemBlockInfo* out, int capacity);
// Copies up to capacity header addresses of the free list from its lowest
// entry on; the length of the list.
int MEM_freesnapshot(int index, uintptr_t* out, int capacity);
