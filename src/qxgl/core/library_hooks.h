#pragma once
// The graphics library's hooks: where its blocks come from and go back to, and
// where its messages go. Every block is freed with the size it was allocated
// with, so a hook pair may keep sized pools. Until the game installs its own
// hooks the library allocates from the game heap and prints to standard output.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

namespace QXGL {

// A block of size bytes (never 0) tagged with tag (may be null), or null.
using AllocFunction = void* (*)(int32_t size, const char* tag);
// Gives back a block with the size it was allocated with.
using FreeFunction = void (*)(void* block, int32_t size);
// Receives a message's format and arguments; returns what it printed.
using PrintFunction = int (*)(const char* format, va_list arguments);

constexpr int kDefaultPrintLevel = 2;

// Messages of a level above this are dropped (default 2; the game sets 0).
void SetPrintLevel(int level);
int GetPrintLevel();
// Null puts the default back.
void SetAllocFunction(AllocFunction function);
void SetFreeFunction(FreeFunction function);
void SetPrintFunction(PrintFunction function);

// 0 without printing when level exceeds the threshold; otherwise the print
// hook's result, or what was written to standard output when there is none.
int Print(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Through the allocation hook; null for size 0, for a size beyond the hook's
// 32-bit reach, or when the hook has no room.
void* Alloc(std::size_t size, const char* tag);
// Through the free hook; nothing for null. size must be the allocated size.
void Free(void* block, std::size_t size);

}  // namespace QXGL
