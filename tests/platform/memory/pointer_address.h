#pragma once
// A pointer as a number, for tests of alignment and of distances in a heap.

#include <cstdint>

inline uintptr_t address(const void* pointer) { return reinterpret_cast<uintptr_t>(pointer); }
