#pragma once
// A scratch game folder for the front-end player's tests: the game heap, the
// file locations over the folder, and the default data's skeletons and
// front-end animations built into it by the data tools.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "cached_builds.h"
#include "captured_errors.h"
#include "data_source.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "temp_home.h"

class FEGameFolder : public testing::Test {
 protected:
  void SetUp() override {
    // The loads name the game's memory categories in their flags.
    if (!CNSMem::Instance()) {
      ASSERT_TRUE(CNSMem::Init());
    }
    CNSMem::Get(0);
    game = home.root / "game";
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", game.c_str());
    const std::filesystem::path data = GELVARO_DATA_DIR;
    for (const char* source : {"gamedata/skel.skeleton.txt", "gamedata/faceskel.skeleton.txt", "fe/play_an.bank.txt",
                               "fe/play_an.map.txt"}) {
      const std::filesystem::path path = data / source;
      ASSERT_TRUE(CachedBuildSource(path, game / path.parent_path().filename()));
    }
    FILELOC_start();
  }
  void TearDown() override {
    FILELOC_openarchive(nullptr);
    FILELOC_purgepreload();
    FILE_shutdown();
  }

  TempHome home;
  std::filesystem::path game;
  ErrorCapture errors;
};
