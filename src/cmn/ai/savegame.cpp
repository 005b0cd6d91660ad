/*
 * Reads and checks the fixed header of a saved file, puts the file's modification time into it and
 * returns the kind word. The kind is not compared with the known tags, so that is left to the
 * caller.
 */
#include "cmn/ai/savegame.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/runtime/print.h"

namespace {

void StoreWord(uint8_t* at, uint32_t value) {
  for (int n = 0; n < 4; ++n) at[n] = static_cast<uint8_t>(value >> (8 * n));
}

}  // namespace

uint32_t SAVEGAME_read(const char* path, uint8_t* header) {
  // Without the file's status the stored time is 0; the header is still read.
  uint32_t modified = 0;
  struct stat status;
  if (stat(path, &status) == 0)
    modified = static_cast<uint32_t>(status.st_mtime);
  else
    PRINT_print(PRINT_FILE, "SAVEGAME_read - cannot read file stats: %s\n", path);
  std::FILE* file = std::fopen(path, "rb");
  if (!file) {
    PRINT_print(PRINT_FILE, "SAVEGAME_read - cannot open file: %s\n", path);
    return 0;
  }
  // header needs room for all 48 bytes, and may already be overwritten when 0 is returned.
  const size_t got = std::fread(header, 1, SAVEGAME_HEADER, file);
  std::fclose(file);
  if (got != SAVEGAME_HEADER) {
    PRINT_print(PRINT_FILE, "SAVEGAME_read - cannot read file: %s\n", path);
    return 0;
  }
  // Put together low byte first, whatever the machine's byte order: bytes 01 00 give 1.
  const uint16_t version = static_cast<uint16_t>(header[4] | header[5] << 8);
  if (version != SAVEGAME_VERSION) {
    PRINT_print(PRINT_FILE, "SAVEGAME_read - Wrong version in saved game/hilight file: %s\n", path);
    return 0;
  }
  StoreWord(header + SAVEGAME_TIME_OFFSET, modified);
  return static_cast<uint32_t>(header[0]) | static_cast<uint32_t>(header[1]) << 8 |
         static_cast<uint32_t>(header[2]) << 16 | static_cast<uint32_t>(header[3]) << 24;
}
