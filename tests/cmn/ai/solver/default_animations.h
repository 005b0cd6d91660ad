#pragma once
// The default data's skeleton and animation set, built as mkdata builds them
// and loaded as the match start loads them, and the default solver files'
// rows from their sources.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "checked_file.h"
#include "cmn/ai/actions/ai_data_files.h"
#include "cmn/ai/solver/solver_data.h"
#include "default_game_data.h"
#include "solvergen/solver_writer.h"

class DefaultAnimations {
 public:
  // Before the match world is made.
  void Load() { ASSERT_TRUE(data.Load()); }
  // After the match world is gone.
  void Unload() { data.Unload(); }
  DefaultGameData data;
};

inline std::vector<int32_t> DefaultSolverRows(const char* name, int width) {
  namespace fs = std::filesystem;
  std::string text, error;
  EXPECT_TRUE(tools::readFile(fs::path(GELVARO_DATA_DIR) / "gamedata" / (std::string(name) + ".solver.txt"), &text,
                              &error))
      << error;
  std::vector<uint8_t> bytes;
  EXPECT_TRUE(solvergen::BuildSolverFile(text, &bytes, &error)) << error;
  std::vector<int32_t> words(bytes.size() / 4), rows;
  if (!words.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
  EXPECT_TRUE(AIDATA_ParseTable(words, name, {width, SOLVER_MAX_ROWS}, &rows)) << name;
  return rows;
}

// The four default files' rows, measured on the scratch player's pose.
inline void LoadDefaultSolverRows() {
  SOLVER_AddRows(DefaultSolverRows("shoots.bin", SOLVER_SHOT_WORDS),
                 DefaultSolverRows("pickups.bin", SOLVER_PICKUP_WORDS),
                 DefaultSolverRows("puckpick.bin", SOLVER_TABLE_WORDS),
                 DefaultSolverRows("onetimes.bin", SOLVER_TABLE_WORDS));
}
