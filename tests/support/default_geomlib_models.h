#pragma once
// The default data's collision models (players, goalies, the net), compiled
// and written as the game folder's "geomlib/geomlib.viv", as mkdata does.
// Free of the test framework, so the benchmarks write them too.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "gldgen/gld_writer.h"
#include "platform/files/bigfile.h"

// False, with the reason in *error, when a model does not compile or the
// archive cannot be written.
inline bool writeDefaultGeomlibModels(const std::filesystem::path& gameRoot, std::string* error) {
  static const char* const kModels[] = {"player-body",     "player-stick",    "goalie-body",
                                        "goalie-stick",    "goalie-lblocker", "goalie-rblocker",
                                        "goalie-ltrapper", "goalie-rtrapper", "net"};
  std::vector<BigfMember> members;
  for (const char* model : kModels) {
    std::ifstream source(std::string(GELVARO_DATA_DIR "/geomlib/geomlib.viv/") + model + ".gld.txt");
    const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
    BigfMember member{std::string(model) + ".gld", {}};
    if (!gldgen::Compile(text, &member.data, error)) {
      *error = std::string(model) + ": " + *error;
      return false;
    }
    members.push_back(std::move(member));
  }
  std::vector<uint8_t> image;
  if (!BIGF_build({}, members, &image)) {
    *error = "the archive does not build";
    return false;
  }
  const std::filesystem::path folder = gameRoot / "geomlib";
  std::filesystem::create_directories(folder);
  std::ofstream out(folder / "geomlib.viv", std::ios::binary);
  out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
  if (!out) *error = "geomlib.viv cannot be written";
  return static_cast<bool>(out);
}
