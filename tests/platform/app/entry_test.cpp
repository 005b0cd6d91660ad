#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/system/instance.h"
#include "in_child.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/app/game_main.h"
#include "temp_home.h"

namespace {

std::vector<std::string> split(std::string line) {
  std::vector<char> buffer(line.begin(), line.end());
  buffer.push_back(0);
  char* argv[APP_MAX_ARGUMENTS + 1] = {};
  int argc = APP_splitcommandline(buffer.data(), argv);
  return {argv, argv + argc};
}

TEST(CommandLine, SplitsAtBlanksIntoAtMostThirtyArguments) {
  EXPECT_EQ(split(""), std::vector<std::string>{"hockey"});
  EXPECT_EQ(split("   "), std::vector<std::string>{"hockey"});
  EXPECT_EQ(split("  one    two  "), (std::vector<std::string>{"hockey", "one", "two"}));
  // Only the blank separates: tabs and quotes belong to the words.
  EXPECT_EQ(split("a\tb \"c d\""), (std::vector<std::string>{"hockey", "a\tb", "\"c", "d\""}));

  std::string forty;
  for (int i = 0; i < 40; ++i) forty += "w" + std::to_string(i) + " ";
  std::vector<std::string> arguments = split(forty);
  ASSERT_EQ(arguments.size(), 30u);
  EXPECT_EQ(arguments[1], "w0");
  EXPECT_EQ(arguments[29], "w28");
}

TEST(SingleInstance, ASecondCopyEndsAtOnceWithZero) {
  TempHome home;
  ASSERT_TRUE(host::acquireInstanceLock("Gelvaro"));
  char line[] = "";
  EXPECT_EQ(WinMain(nullptr, nullptr, line, 0), 0);
  EXPECT_TRUE(singleinstance("Gelvaro", false));
  EXPECT_FALSE(singleinstance("Other", false));
}

TEST(SingleInstance, AnUnusableRuntimeFolderFallsBackToTheSettingsFolder) {
  TempHome home;
  // The runtime folder's place is taken by a file: no lock file can be made there.
  std::ofstream(home.root / "run") << "a file";
  ASSERT_TRUE(host::acquireInstanceLock("Gelvaro"));
  EXPECT_TRUE(std::filesystem::exists(home.root / "config" / "gelvaro" / "Gelvaro.lock"));
  // A second copy finds the lock there and does not run.
  EXPECT_FALSE(host::acquireInstanceLock("Gelvaro"));
}

std::vector<int> calls;
void first() { calls.push_back(1); }
void second() { calls.push_back(2); }
void third() { calls.push_back(3); }

// Running the handlers ends the memory system with them: a fresh process.
TEST(ExitHandlers, RunLastRegisteredFirstAndOnlyOnce) {
  RunInChild([] {
    calls.clear();
    addexithandler(first);
    addexithandler(second);
    addexithandler(first);
    addexithandler(third);
    removeexithandler(second);
    runexithandlers();
    EXPECT_EQ(calls, (std::vector<int>{3, 1}));
    runexithandlers();
    EXPECT_EQ(calls.size(), 2u);
  });
}

}  // namespace
