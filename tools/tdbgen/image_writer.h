#pragma once
// The writer of database images (".tdb"): the tables of an engine slot, in slot
// order, with every check the reader verifies. The engine itself only reads
// images; this writer serves tdbgen, the tests and the fuzz seeds.

#include <cstdint>
#include <vector>

#include "tdb/code.h"

namespace tdbgen {

// The image of every table of the slot; an empty vector when the slot is unknown.
std::vector<uint8_t> WriteImage(int32_t slotId);

}  // namespace tdbgen
