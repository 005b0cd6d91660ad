// Feeds files of any length to the saved-file header reader: a header is
// taken only when it is whole and of version 1, and then gives its kind word.
// The same file, stored in the user folder under a saved match's and a
// highlight's name, then goes through the saved-games lists the menus show:
// each list takes it only under its own kind, as the entry of its number,
// with the 12 description bytes of its header.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "cmn/ai/savegame.h"
#include "platform/app/game_main.h"
#include "platform/files/fileloc.h"

namespace {

constexpr int kListIndex = 1;  // the number both list names carry

bool storeFile(const std::string& path, const uint8_t* data, size_t size) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) return false;
  if (size > 0) std::fwrite(data, 1, size, file);
  return std::fclose(file) == 0;
}

// A user folder of this process's own, made once.
const std::string& userFolder() {
  static const std::string folder = [] {
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("savegame_header_fuzz_" + std::to_string(getpid()));
    setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
    FILELOC_start();
    std::string user = FILELOC_makepath(FILELOC_USER, false);
    std::error_code error;
    std::filesystem::create_directories(user, error);
    return user;
  }();
  return folder;
}

template <typename List>
void checkList(const List& list, bool taken, const uint8_t* header) {
  if (list.count != (taken ? 1 : 0)) __builtin_trap();
  if (taken && std::memcmp(list.entries[kListIndex].data, header + SAVEGAME_DESCRIPTION_OFFSET,
                           sizeof(list.entries[kListIndex].data)) != 0)
    __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string& folder = userFolder();
  const std::string game = folder + "ZYVSG101.GAM";
  const std::string highlight = folder + "ZYVSG001.HLT";
  if (!storeFile(game, data, size) || !storeFile(highlight, data, size)) return 0;
  uint8_t header[SAVEGAME_HEADER + 1];
  header[SAVEGAME_HEADER] = 0x5A;
  const uint32_t kind = SAVEGAME_read(game.c_str(), header);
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
  SAVEGAME_scan(SAVEGAME_TAG_GAME);
  checkList(g_SavedGames, whole && kind == SAVEGAME_TAG_GAME, data);
  SAVEGAME_scan(SAVEGAME_TAG_HLIT);
  checkList(g_Highlights, whole && kind == SAVEGAME_TAG_HLIT, data);
  return 0;
}
