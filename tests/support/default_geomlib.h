#pragma once
// The default data's collision models (players, goalies, the net), compiled
// and written as the game folder's "geomlib/geomlib.viv", as mkdata does.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "archive_files.h"
#include "geom_fixture.h"

inline void writeDefaultGeomlibArchive(const std::filesystem::path& gameRoot) {
  static const char* const kModels[] = {"player-body",     "player-stick",    "goalie-body",
                                        "goalie-stick",    "goalie-lblocker", "goalie-rblocker",
                                        "goalie-ltrapper", "goalie-rtrapper", "net"};
  std::vector<BigfMember> members;
  for (const char* model : kModels) {
    std::ifstream source(std::string(GELVARO_DATA_DIR "/geomlib/geomlib.viv/") + model + ".gld.txt");
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    members.push_back({std::string(model) + ".gld", compileGld(text)});
  }
  writeArchive(gameRoot / "geomlib" / "geomlib.viv", members);
}
