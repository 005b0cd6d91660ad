/*
 * Collects the archive's members from the data folder, runs the model and picture build steps over
 * them, and packs the remaining ones into a byte image in memory.
 */
#pragma once
// The actor archive "gamedata/actor.viv" as mkdata builds it from the
// default data, less the members named.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "data_source.h"
#include "platform/files/bigfile.h"
#include "cached_builds.h"

namespace {

// The steps are chained, so the first failure skips the rest and its error text is reported. The
// expectation does not stop the function, which still packs the members it has. Names to leave out
// must match exactly and are removed after the build steps.
inline std::vector<uint8_t> ActorArchive(const std::set<std::string>& leftOut = {}) {
  const std::filesystem::path folder = std::filesystem::path(GELVARO_DATA_DIR) / "gamedata" / "actor.viv";
  std::vector<BigfMember> members;
  std::string error;
  std::vector<uint8_t> image;
  EXPECT_TRUE(tools::membersOf(folder, false, &members, &error) && CachedBuildModelMembers(folder, members, error) &&
              tools::buildPictureMembers(folder, members, error))
      << error;
  members.erase(std::remove_if(members.begin(), members.end(),
                               [&](const BigfMember& m) { return leftOut.count(m.name) != 0; }),
                members.end());
  EXPECT_TRUE(BIGF_build({}, members, &image));
  return image;
}

}  // namespace
