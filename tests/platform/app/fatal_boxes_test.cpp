/*
 * Checks that a fatal box shows its text in the chosen language and that fatal endings give exit
 * code 1, after the registered exit handlers where a test adds one. The ending arrives as a
 * ProcessExit exception, which a helper turns into a plain code to compare.
 */
#include <gtest/gtest.h>

#include <string>

#include "fake_system.h"
#include "in_child.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/app/game_main.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"

namespace {

bool handlerRan = false;
void handler() { handlerRan = true; }

int exitCodeOf(void (*action)()) {
  try {
    action();
  } catch (const ProcessExit& exit) {
    return exit.code;
  }
  // Reached when the action returns normally; -1 keeps that apart from the expected code 1.
  return -1;
}

TEST(FatalBoxes, ShowTheTextOfTheLanguageAndAnUnknownCodeGivesEnglish) {
  FakeSystem machine;
  struct Row {
    int language;
    const char* start;
  };
  const Row rows[] = {{0, "There is not enough"}, {1, "Det finns inte"}, {2, "Sie haben nicht"},
                      {3, "Kovalevyasemallasi"},  {4, "Il n'y a pas"},   {9, "There is not enough"}};
  for (const Row& row : rows) {
    g_Settings.language = row.language;
    // Boxes from the previous row would spoil the count of one and the look at index 0.
    machine.boxes.clear();
    EXPECT_EQ(exitCodeOf([] { NoDiskSpaceBox(); }), 1);
    ASSERT_EQ(machine.boxes.size(), 1u);
    // Searching backwards from position 0 can match only there, so a result of 0 means the box
    // begins with this text.
    EXPECT_EQ(machine.boxes[0].rfind(std::string("Gelvaro: ") + row.start, 0), 0u) << row.language;
  }
}

// A fatal box runs the exit handlers, the memory system's shut-down among
// them: these run in a fresh process.
TEST(FatalBoxes, GraphicsFailureRunsHandlersAndEndsNonZero) {
  RunInChild([] {
    FakeSystem machine;
    g_Settings.language = 1;
    handlerRan = false;
    addexithandler(handler);
    EXPECT_EQ(exitCodeOf([] { NoGraphicsBox(); }), 1);
    EXPECT_TRUE(handlerRan);
    EXPECT_EQ(machine.boxes[0].rfind("Gelvaro: Din 3D accelerator", 0), 0u);
  });
}

TEST(FatalBoxes, FatalReportRunsHandlersAndEndsNonZero) {
  RunInChild([] {
    FakeSystem machine;
    handlerRan = false;
    addexithandler(handler);
    EXPECT_EQ(exitCodeOf([] { PRINT_fatal("broken %d", 7); }), 1);
    EXPECT_TRUE(handlerRan);
  });
}

}  // namespace
