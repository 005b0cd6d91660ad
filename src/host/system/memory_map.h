#pragma once
// Memory for the game heap, mapped below 2 GB so that every address in it fits
// the 32-bit address words of the records whose layout is fixed.

#include <cstddef>

namespace host {

// Maps bytes of zeroed, readable and writable memory in the low 2 GB of the
// address space; null when the system refuses. The leak checker of sanitizer
// builds scans the mapping for pointers to C-library blocks.
void* mapLowMemory(size_t bytes);

// Gives back a mapping of mapLowMemory: the low 2 GB hold few of them.
void unmapLowMemory(void* memory, size_t bytes);

}  // namespace host
