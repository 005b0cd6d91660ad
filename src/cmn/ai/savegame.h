#pragma once
// Saved matches and highlights: the header that lists them.

#include <cstdint>

constexpr uint32_t SAVEGAME_TAG_GAME = 0x47414D45;  // 'GAME'
constexpr uint32_t SAVEGAME_TAG_HLIT = 0x484C4954;  // 'HLIT'
constexpr int SAVEGAME_HEADER = 48;

// Reads the first 48 bytes of a saved match or highlight into header and returns
// its kind tag; 0 when the file cannot be opened or is shorter.
uint32_t SAVEGAME_read(const char* path, uint8_t* header);
