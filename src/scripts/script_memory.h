#pragma once
// Memory of the script library: every block the bank objects, the players and
// the play requests allocate goes through one pair of hooks, so that the match
// director can put them in its own memory category.

#include <cstddef>
#include <cstdint>
#include <new>

using ScriptAllocHook = void* (*)(const char* tag, size_t size, uint32_t flags);
using ScriptFreeHook = void (*)(void* block);

// Installs both hooks (null restores the general heap for that side).
void SCRIPT_SetMemoryHooks(ScriptAllocHook alloc, ScriptFreeHook release);
// A block of size bytes, through the hook when one is installed; null when it fails.
void* SCRIPT_Alloc(const char* tag, size_t size, uint32_t flags);
// Ignores null.
void SCRIPT_Free(void* block);

// Arrays of trivially constructed records through the hooks, zero-filled;
// null for a count of 0 or when the allocation fails.
template <typename T>
T* SCRIPT_AllocArray(const char* tag, size_t count, uint32_t flags = 0) {
  if (count == 0 || count > SIZE_MAX / sizeof(T)) return nullptr;
  void* block = SCRIPT_Alloc(tag, count * sizeof(T), flags);
  if (!block) return nullptr;
  unsigned char* bytes = static_cast<unsigned char*>(block);
  for (size_t i = 0; i < count * sizeof(T); ++i) bytes[i] = 0;
  return static_cast<T*>(block);
}

// An object made in a block through the hooks; null when the block fails.
template <typename T, typename... Args>
T* SCRIPT_New(const char* tag, uint32_t flags, Args&&... args) {
  void* block = SCRIPT_Alloc(tag, sizeof(T), flags);
  return block ? new (block) T(static_cast<Args&&>(args)...) : nullptr;
}
// Destroys and frees an object of SCRIPT_New; ignores null.
template <typename T>
void SCRIPT_Delete(T* object) {
  if (!object) return;
  object->~T();
  SCRIPT_Free(object);
}
