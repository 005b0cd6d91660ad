#pragma once
// The character archive "gamedata/characs.viv" as mkdata builds it from the
// default data (models, the "plyrind" and "misc" sheets, the indicator font).

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "data_source.h"
#include "platform/files/bigfile.h"
#include "cached_builds.h"

namespace {

inline std::vector<uint8_t> CharacterArchive() {
  const std::filesystem::path folder = std::filesystem::path(GELVARO_DATA_DIR) / "gamedata" / "characs.viv";
  std::vector<BigfMember> members;
  std::string error;
  std::vector<uint8_t> image;
  EXPECT_TRUE(tools::membersOf(folder, false, &members, &error) && CachedBuildModelMembers(folder, members, error) &&
              tools::buildPictureMembers(folder, members, error) && BIGF_build({}, members, &image))
      << error;
  return image;
}

}  // namespace
