#pragma once
// The network layer's counted allocation: every object of the layer and of
// the transport comes from the game heap's network category with a tag that
// names it, and three counters follow the live allocations, the live bytes
// and the highest live bytes reached. The counters are statistics only.

#include <atomic>
#include <cstddef>
#include <cstdint>

// The layer's allocation flags: the network category, second alignment.
constexpr uint32_t kNILAllocFlags = 0x411;
// The tag of every record of the transport library.
constexpr const char* kSootwireTag = "Sootwire";

extern std::atomic<int32_t> NILAllocCount;
extern std::atomic<int32_t> NILAllocBytes;
extern std::atomic<int32_t> NILAllocPeakBytes;

// A block of size bytes tagged with tag, counted; null (reported) when there
// is no room. Until the network category exists (tools, tests), the game
// heap's system category serves.
void* NILAlloc(const char* tag, int32_t size, uint32_t flags = kNILAllocFlags);
// The pool flags of the layer's platform objects: the network category, or
// the system category where the network one is not active.
uint32_t NILPoolFlags();
// Frees a block of NILAlloc (null: nothing), uncounting its usable size.
void NILFree(void* block);

// The allocation flags of the message copies kept by the allocating stream buffers.
constexpr uint32_t kNILMessageAllocFlags = 0x500;

// Base of every object of the layer: its blocks are counted under the tag
// Derived::kTag, and a failed allocation makes new give null.
template <class Derived>
struct NILCounted {
  static void* operator new(std::size_t size) noexcept { return NILAlloc(Derived::kTag, static_cast<int32_t>(size)); }
  static void operator delete(void* block) noexcept { NILFree(block); }
};
