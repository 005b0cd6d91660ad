// What the platform's static objects hold when the program starts and do
// when it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "archive_files.h"
#include "captured_errors.h"
#include "fake_tick_source.h"
#include "in_child.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/game_timer.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/files/preloaded_archive.h"
#include "platform/settings/settings.h"
#include "temp_home.h"

namespace {

// Read by a static initialiser of this program, as early as anything could.
const std::string firstNameAtStart = FILELOC_preloaded(0).Name();
// These copies are taken before main runs, so archives that later tests preload cannot change what
// the first test sees.
const std::string secondNameAtStart = FILELOC_preloaded(1).Name();
const bool firstLoadedAtStart = FILELOC_preloaded(0).IsLoaded();
const bool secondLoadedAtStart = FILELOC_preloaded(1).IsLoaded();

TEST(StaticStart, BothPreloadedArchivesAreEmptyAtTheStart) {
  EXPECT_EQ(firstNameAtStart, "NoFileLoaded");
  EXPECT_EQ(secondNameAtStart, "NoFileLoaded");
  EXPECT_FALSE(firstLoadedAtStart);
  EXPECT_FALSE(secondLoadedAtStart);
}

// Init must not move the clock's base: 5300 - 5000 gives 300, where a base reset by Init would
// give 50.
TEST(StaticStart, TheRealTimeClockCountsFromConstructionNotFromInit) {
  // The tick source must be in place before the timer is built, because construction reads the
  // base time from it.
  FakeTickSource ticks;
  ticks.now = 5000;
  CGameTimer timer;
  ticks.now = 5250;
  EXPECT_EQ(timer.realTimeClock.Now(), 250);
  timer.Init();
  ticks.now = 5300;
  EXPECT_EQ(timer.realTimeClock.Now(), 300);
}

TEST(StaticStart, FileLocationsReadTheGameTimersClock) {
  ASSERT_TRUE(NSMEM_ensureinit());
  TempHome home;
  std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
  FakeTickSource ticks;
  // Setting the ticks relative to the clock's own base makes the expected time exactly 1234,
  // whatever the base was at static construction.
  ticks.now = g_ZYVTimer.realTimeClock.baseTime + 1234;
  FILELOC_start();
  EXPECT_EQ(FILELOC_lastloadtime(), 1234) << "milliseconds since the static construction";
  FILE_shutdown();
}

// Starts each test with one archive image loaded in the first preloaded slot. The heap comes
// first, then the game folder and the archive in it, and only then the file locations and the
// preload that reads from them.
class PreloadedAtExit : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    writeArchive(home.root / "game" / "GUI" / "BG.VIV", {{"logo.fsh", textOf("logo")}});
    FILELOC_start();
    FILELOC_preload("GUI/BG.VIV");
    ASSERT_TRUE(FILELOC_preloaded(0).IsLoaded());
  }
  void TearDown() override { FILE_shutdown(); }

  ErrorCapture errors;
  TempHome home;
};

// Free returns 1 when it releases an image and 0 when none is held, so a repeated call does no
// harm. The growth in free memory shows that the image really went back to the heap.
TEST_F(PreloadedAtExit, AnImageStillHeldIsFreedOnce) {
  const int32_t freeBefore = MEM_totalfree(0);
  EXPECT_EQ(FILELOC_preloaded(0).Free(), 1);
  EXPECT_GT(MEM_totalfree(0), freeBefore);
  EXPECT_EQ(FILELOC_preloaded(0).Name(), "NoFileLoaded");
  EXPECT_EQ(FILELOC_preloaded(0).Free(), 0);
  EXPECT_EQ(FILELOC_preloaded(1).Free(), 0) << "the second archive is only searched";
  EXPECT_EQ(errors.reports(), "");
}

// The exit handlers end the heap for the process: a fresh one.
TEST_F(PreloadedAtExit, AfterTheExitHandlersTheImageGoesWithTheHeap) {
  RunInChild([&] {
    runexithandlers();
    ASSERT_FALSE(MEM_heapexists(0));
    // Free still returns 1 and clears the loaded state here, although the heap that held the image
    // is gone.
    EXPECT_EQ(FILELOC_preloaded(0).Free(), 1);
    EXPECT_EQ(errors.reports(), "") << "no report from a heap that has ended";
    EXPECT_FALSE(FILELOC_preloaded(0).IsLoaded());
  });
}

}  // namespace
