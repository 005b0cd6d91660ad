#pragma once
// The default data's collision models written into a test's game folder;
// the test fails when they do not build.

#include <filesystem>
#include <string>

#include "archive_files.h"
#include "default_geomlib_models.h"
#include "geom_fixture.h"

inline void writeDefaultGeomlibArchive(const std::filesystem::path& gameRoot) {
  std::string error;
  ASSERT_TRUE(writeDefaultGeomlibModels(gameRoot, &error)) << error;
}
