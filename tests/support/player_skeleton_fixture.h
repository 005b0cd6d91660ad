#pragma once
// The default data's player skeleton, built with modgen's skeleton encoder
// into the scratch game folder of a file-system test and loaded as the match does.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "anim/skeleton/player_skeleton.h"
#include "archive_files.h"
#include "modgen/skeleton_encoder.h"
#include "temp_home.h"

inline void LoadDataPlayerSkeleton(const TempHome& home) {
  std::ifstream source(GELVARO_DATA_DIR "/gamedata/skel.skeleton.txt");
  const std::string text((std::istreambuf_iterator<char>(source)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(modgen::anim::BuildSkeletonModule(text, "skel.skeleton.txt", &bytes, &error)) << error;
  std::filesystem::create_directories(home.root / "game" / "gamedata");
  writeFile(home.root / "game" / "gamedata" / "skel.o", bytes);
  ASSERT_TRUE(SKEL_LoadPlayerSkeleton("gamedata/skel.o"));
}
