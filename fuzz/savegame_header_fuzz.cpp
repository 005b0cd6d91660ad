// Feeds files of any length to the saved-file header reader: a header is
// taken only when it is whole and of version 1, and then gives its kind word.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/ai/savegame.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string path = "/tmp/savegame_header_fuzz_" + std::to_string(getpid()) + ".GAM";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return 0;
  if (size > 0) std::fwrite(data, 1, size, file);
  std::fclose(file);
  uint8_t header[SAVEGAME_HEADER + 1];
  header[SAVEGAME_HEADER] = 0x5A;
  const uint32_t kind = SAVEGAME_read(path.c_str(), header);
  // Nothing is written past the header.
  if (header[SAVEGAME_HEADER] != 0x5A) __builtin_trap();
  const bool whole = size >= SAVEGAME_HEADER && data[4] == 1 && data[5] == 0;
  if (!whole && kind != 0) __builtin_trap();
  if (whole) {
    uint32_t expected;
    std::memcpy(&expected, data, 4);
    if (kind != expected) __builtin_trap();
    if (std::memcmp(header, data, SAVEGAME_TIME_OFFSET) != 0) __builtin_trap();
  }
  return 0;
}
