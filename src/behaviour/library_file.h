#pragma once
// Loading behaviour library images (".blb") and graph files (".mgd") in
// place. Both are checked whole before anything is patched; bad input is
// refused with a print and leaves the registry as it was.

#include <cstddef>
#include <cstdint>

#include "behaviour/records.h"

// Loads every library block of a graph file of `size` bytes held in the game
// heap, then fixes up its graphs. Returns the number of graphs that loaded;
// refused blocks and graphs are skipped with a print.
int32_t OXAENGINE_LoadGraphs(void* file, size_t size);

// The section with that tag in a registered image, or null.
uint8_t* FindSection(uint32_t tag, uint8_t* image);
