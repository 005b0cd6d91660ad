#pragma once
// The match set-up file: the whole 10,164-byte set-up block as the set-up
// writer (tools/setupgen) stores it. The reader refuses a file of any other
// size, a text without its terminator inside its field and an index out of
// range, and then leaves the block it was given unchanged.

#include <cstddef>
#include <cstdint>

#include "cmn/ai/game_setup.h"

constexpr size_t SETUPFILE_BYTES = sizeof(GameSetupBlock);
// A line slot holds a player index (0 to 19) or this value for an empty slot.
constexpr uint8_t SETUPFILE_EMPTY_SLOT = 255;
// The default exhibition set-up in the game folder, and the run setting that names another.
constexpr const char* SETUPFILE_DEFAULT = "setup/exhibition.set";
constexpr const char* SETUPFILE_SETTING = "GELVARO_SETUP";

// Checks an image; on success copies it into *block. On failure prints the
// reason on the general channel, returns false and leaves *block unchanged.
bool SETUPFILE_Read(const uint8_t* bytes, size_t size, GameSetupBlock* block);
// Reads the file at path (opening it is the job: the path is the user's) the same way.
bool SETUPFILE_Load(const char* path, GameSetupBlock* block);
// The headless start: the set-up named by GELVARO_SETUP, or, when nothing set a
// match up (team 0 has no name), the default exhibition. True when one was loaded.
bool SETUPFILE_LoadForMatch(GameSetupBlock* block);
