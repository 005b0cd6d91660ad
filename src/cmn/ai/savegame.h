#pragma once
// Saved matches and highlights: the header that lists them (little-endian):
//   0  4  kind, 0x47414D45 'GAME' (bytes "EMAG") or 0x484C4954 'HLIT'
//   4  2  version, 1
//   6  2  0
//   8  4  not set by the writer
//   12 32 description, zero-terminated when shorter (the list keeps 12 bytes)
//   44 4  not set by the writer; the reader stores the modification time here

#include <cstdint>

constexpr uint32_t SAVEGAME_TAG_GAME = 0x47414D45;  // 'GAME'
constexpr uint32_t SAVEGAME_TAG_HLIT = 0x484C4954;  // 'HLIT'
constexpr int SAVEGAME_HEADER = 48;
constexpr uint16_t SAVEGAME_VERSION = 1;
constexpr int SAVEGAME_DESCRIPTION_OFFSET = 12;
constexpr int SAVEGAME_DESCRIPTION_BYTES = 32;
constexpr int SAVEGAME_TIME_OFFSET = 44;

// Reads the first 48 bytes of a saved match or highlight into header, stores
// the file's modification time (seconds, 0 when unknown) in its last word and
// returns its kind word; 0 when the file cannot be opened, is shorter than
// the header or is not of version 1.
uint32_t SAVEGAME_read(const char* path, uint8_t* header);
