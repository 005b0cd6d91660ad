#pragma once
// solvergen's writer: one of the animation solver's four files from a text
// description. Each file is a 12-byte header (three little-endian words, the
// third the row count) and its rows of 32-bit words.
//
// Description, one row a line ('#' comments), all of one kind:
//   shot ANIMATION START RELEASE POWER STYLE END CONDITION   -> "shoots.bin"
//        (the power is stored plus 1)
//   pickup ANIMATION BONE END HOLD                           -> "pickups.bin"
//   puckpick PUCK_SECTOR ANIMATION MOVING                    -> "puckpick.bin"
//   onetimer PUCK_SECTOR AIM_SECTOR ANIMATION                -> "onetimes.bin"
// Sectors are 0-7 in the text (stored plus 1); a sector or the moving flag
// given as "*" writes one row for each of its values.

#include <cstdint>
#include <string>
#include <vector>

namespace solvergen {

constexpr int kHeaderWords = 3;
constexpr int kCountWord = 2;

bool BuildSolverFile(const std::string& description, std::vector<uint8_t>* file, std::string* error);

}  // namespace solvergen
