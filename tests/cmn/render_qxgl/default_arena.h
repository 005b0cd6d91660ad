/*
 * Packs the default data set's arena text into arena.viv and the members gathered from its
 * characs.viv folder into characs.viv. Each archive is written only once its build has succeeded.
 */
#pragma once
// The default data set's arena archive and character archive, built by the
// data tools into a game folder's "gamedata" for the scene tests.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "arena_source.h"
#include "data_source.h"
#include "platform/files/bigfile.h"
#include "cached_builds.h"

// An ASSERT_TRUE that fails returns from this helper only, so the caller runs on unless it checks
// for itself. The folder gamedata must exist already, since opening a file stream creates no
// folders.
inline void WriteDefaultArena(const std::filesystem::path& gamedata) {
  const std::filesystem::path data = std::filesystem::path(GELVARO_DATA_DIR) / "gamedata";
  const auto write = [&](const char* name, const std::vector<uint8_t>& bytes) {
    std::ofstream(gamedata / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  };
  std::vector<uint8_t> arena;
  std::string error;
  ASSERT_TRUE(tools::buildArenaSource(data / "arena.arena.txt", &arena, &error)) << error;
  write("arena.viv", arena);
  const std::filesystem::path folder = data / "characs.viv";
  std::vector<BigfMember> members;
  std::vector<uint8_t> characs;
  // The steps share one member list and run in this order, and the first that fails stops the
  // rest.
  ASSERT_TRUE(tools::membersOf(folder, false, &members, &error) && CachedBuildModelMembers(folder, members, error) &&
              tools::buildPictureMembers(folder, members, error) && BIGF_build({}, members, &characs))
      << error;
  write("characs.viv", characs);
}
