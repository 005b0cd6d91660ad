#pragma once
// A game folder of the process's own for the player-data fuzz targets: each
// input is written there as the archive a manager opens, with a match of two
// teams whose players have names, faces and goalies.
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "cmn/ai/game_setup.h"
#include "cmn/render_qxgl/player_objects.h"
#include "platform/files/bigfile.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "quiet_prints.h"
#include "qxgl/core/library_hooks.h"

namespace fuzzing {

inline void IgnoreErrors(const char*, ...) {}

// The folder, made once; false when the heap or folder cannot be had.
inline bool PlayerGameFolder() {
  static const bool ready = [] {
    QuietPrints();
    QXGL::SetPrintLevel(-1);
    PRINT_seterroroutput(IgnoreErrors);
    PRINT_setchannel(PRINT_GRAPHICS, false);
    PRINT_setchannel(PRINT_FILE, false);
    if (!CNSMem::Init()) return false;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("gelvaro-fuzz-" + std::to_string(::getpid()));
    std::error_code error;
    std::filesystem::create_directories(root / "gamedata", error);
    if (error) return false;
    std::memset(&g_Settings, 0, sizeof g_Settings);
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", root.c_str());
    FILELOC_start();
    const char* names[] = {"\xC5NGE", "M\xDCLLER", "O'NEIL 5", "ABCDEFGHIJKLMNOPQRS"};
    for (int player = 0; player < RENDER_PLAYER_ENTRIES; ++player) {
      PlayerRenderEntry* entry = RENDER_GetPlayerObject(player);
      std::strncpy(entry->name, names[player % 4], RENDER_NAME_BYTES - 1);
      entry->faceId = 5000 + player % 12;
      entry->skinKind = player % 4;
      entry->kindWord = player % 20 >= 18 ? 1 : 0;
    }
    GameSetupTeam* teams = g_GameSetup.data.teams;
    teams[0].option8 = 1, teams[0].option9 = 1, teams[0].teamId = 3;
    teams[1].option8 = 2, teams[1].option9 = -1, teams[1].teamId = 100;
    for (int player = 0; player < 20; ++player) {
      teams[0].players[player].flags = static_cast<uint32_t>(player) * 0x9E3779B9u;
      teams[1].players[player].word = static_cast<uint32_t>(player) << 18;
    }
    return true;
  }();
  return ready;
}

// The input as the game folder's file at path.
inline void WriteGameFile(const char* path, const uint8_t* data, size_t size) {
  std::ofstream out(std::string(g_Settings.gameFolder) + path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

// Larger archives only cost time: the readers are the same.
constexpr size_t kLargestArchive = 1 << 20;

// Calls visit(member, memberSize) for every member of a big-file archive
// (member null where the archive cannot give it).
template <typename Visit>
void ForEachArchiveMember(const uint8_t* data, size_t size, Visit visit) {
  const int64_t members = BIGF_entries(data, size);
  for (int64_t i = 0; i < members; ++i) {
    uint32_t memberSize = 0;
    const uint8_t* member = BIGF_databyindex(data, size, static_cast<int>(i), &memberSize);
    visit(member, memberSize);
  }
}

}  // namespace fuzzing
