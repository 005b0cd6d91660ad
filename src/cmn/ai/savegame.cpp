// Header of a saved match or highlight file (little-endian):
//   0  4  kind tag, 'GAME' or 'HLIT'
//   4  2  version
//   6  2  0
//   8  4  reserved
//   12 36 description (the list entries take its first 12 bytes)
#include "cmn/ai/savegame.h"

#include <cstdio>

#include "platform/runtime/print.h"

uint32_t SAVEGAME_read(const char* path, uint8_t* header) {
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    PRINT_print(PRINT_FILE, "SAVEGAME_read - unable to open file %s\n", path);
    return 0;
  }
  size_t got = std::fread(header, 1, SAVEGAME_HEADER, file);
  std::fclose(file);
  if (got != SAVEGAME_HEADER) {
    PRINT_print(PRINT_FILE, "SAVEGAME_read - %s is shorter than its header\n", path);
    return 0;
  }
  return static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
         static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24;
}
