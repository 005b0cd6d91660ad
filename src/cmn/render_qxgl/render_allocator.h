#pragma once
// The render allocator: every render object, and the graphics library's
// blocks through its hooks, come from the game heap through this one object,
// with its own stack of pool flags and counters of what it handed out.

#include <cstdint>
#include <new>
#include <unordered_set>

class CRenderAllocator {
 public:
  static constexpr int kFlagStackEntries = 5;
  static constexpr int32_t kRestingFlags = 0x400;
  static constexpr int32_t kHeapBits = 2;

  constexpr CRenderAllocator() = default;
  virtual ~CRenderAllocator() = default;

  // A block of size bytes tagged with tag, or null when the heap has no room.
  // flags -1: no pool word; 0: the word on top of the flag stack; any other
  // value as given. Always OR-ed with HeapBits() and 0x400.
  virtual void* Allocate(const char* tag, int32_t size, int32_t flags);
  // Gives back a block from Allocate; nothing for null.
  virtual void Free(void* block);
  // Writes the text to the standard output.
  virtual void Print(const char* text);
  // When condition is false, the message goes to an attached debugger (which
  // stops there) or, without one, is printed.
  virtual void Check(const char* message, bool condition);
  virtual int32_t HeapBits();
  virtual int32_t BytesInUse();
  virtual int32_t BlockCount();
  // Pushes a pool word and returns the new top index; beyond four pushed
  // words the push is reported and not stored.
  virtual int32_t PushFlags(int32_t flags);
  // Pops the top word; at the resting entry it is reported and does nothing.
  virtual void PopFlags();
  virtual int32_t TopFlags();

  // The flag word Allocate asks the heap for, given its flags argument.
  uint32_t EffectiveFlags(int32_t flags);

  // A scope counts the blocks handed out since it began and not yet given
  // back, whatever older blocks are freed meanwhile; BeginScope restarts it.
  void BeginScope();
  int32_t ScopeBlocks() const;
  void EndScope();

 private:
  std::unordered_set<void*>* scope = nullptr;
  int32_t blockCount = 0;
  int32_t bytesInUse = 0;
  int32_t flagStack[kFlagStackEntries] = {kRestingFlags, 0, 0, 0, 0};
  int32_t top = 0;
};

// The name the render classes use for it.
using CRenderHeap = CRenderAllocator;

// The process-wide render allocator.
CRenderAllocator& RenderAllocator();

// Frees a block through the render allocator; nothing for null.
void RENDER_HeapFree(void* block);

// A render object made in a block of the render allocator (flags 0: the pool
// word on top of its stack), tagged with tag; null when there is no room.
template <class T, class... Args>
T* RENDER_New(const char* tag, Args&&... args) {
  void* block = RenderAllocator().Allocate(tag, static_cast<int32_t>(sizeof(T)), 0);
  return block ? ::new (block) T(static_cast<Args&&>(args)...) : nullptr;
}

// Destroys an object made by RENDER_New and gives its block back; nothing for null.
template <class T>
void RENDER_Delete(T* object) {
  if (!object) return;
  object->~T();
  RENDER_HeapFree(object);
}
