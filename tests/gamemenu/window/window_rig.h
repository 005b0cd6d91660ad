#pragma once
// The window page over a 640 x 480 grid of dirty tiles, the front end's
// menu sounds recorded, the page emptied before and after each test.

#include <gtest/gtest.h>

#include <vector>

#include "gamemenu/menu_toolkit.h"
#include "gamemenu/window/dirty_tiles.h"
#include "gamemenu/window/window_page.h"
#include "platform/memory/memory.h"

inline std::vector<int>& WindowRigSounds() {
  static std::vector<int> sounds;
  return sounds;
}

class WindowRig : public ::testing::Test {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    GMWinResetPage();
    ASSERT_TRUE(GMWinSetTileGrid(kWidth, kHeight));
    WindowRigSounds().clear();
    GMSetSoundSink([](int id, int, int) { WindowRigSounds().push_back(id); });
    GMSelectTable(0);
  }
  void TearDown() override {
    GMSelectTable(-1);
    GMSetSoundSink(nullptr);
    GMWinResetPage();
  }
};
