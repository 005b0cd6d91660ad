/*
 * Tests printing through channels, which say what is printed, and devices, which say where it
 * goes. Most tests begin with startWith, which sets the two environment variables and initialises
 * printing anew, and then read what arrived in a capturing device, on standard output or in the
 * log file. The capture strings are globals that only grow, so a test clears them before it
 * prints.
 */
#include "platform/runtime/print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "captured_errors.h"
#include "platform/runtime/print_file.h"
#include "temp_home.h"

namespace {

std::string captured;
std::string capturedOther;

void capture(int, const char* text) { captured += text; }
void captureOther(int, const char* text) { capturedOther += text; }

// A null argument removes the variable, so a setting from the surrounding shell cannot change the
// result. The variables must be in place before PRINT_init runs.
void startWith(const char* channels, const char* devices) {
  if (channels) setenv("PRINT_CHANNEL", channels, 1); else unsetenv("PRINT_CHANNEL");
  if (devices) setenv("PRINT_DEVICE", devices, 1); else unsetenv("PRINT_DEVICE");
  PRINT_reset();
  PRINT_init();
}

TEST(Print, WithoutEnvironmentOnlyAlertIsOn) {
  startWith(nullptr, nullptr);
  EXPECT_TRUE(PRINT_ischannel(PRINT_ALERT));
  for (int channel = 0; channel < PRINT_CHANNELS; ++channel)
    if (channel != PRINT_ALERT) {
      EXPECT_FALSE(PRINT_ischannel(channel)) << channel;
    }
}

TEST(Print, ChannelListsFollowTheGrammar) {
  struct Case {
    const char* list;
    std::vector<int> on;
    std::vector<int> off;
  };
  // Entries are separated by commas or blanks, may be shortened or have extra letters after the
  // name, and ignore case. A leading - or ! switches a channel off. Later entries act on earlier
  // ones, so "all,-mem" leaves everything but channel 4 on. An unknown name changes nothing, and
  // alert, channel 2, stays on unless it is switched off by name.
  const Case cases[] = {
      {"pelm,-memory", {0, 1, 2, 3, 5, 13}, {4, 14}},
      {"ALL", {0, 13, 14, 63}, {}},
      {"gen", {3}, {4}},
      {"graphicsxyz", {6}, {7}},
      {"xyz", {2}, {0, 3}},
      {"all !alert", {3, 40}, {2}},
      {"all,-mem", {3, 5, 63}, {4}},
      {"-mem", {2}, {4}},
      {"gen, mem  FILE", {3, 4, 7}, {5}},
      {"-", {2}, {0, 3}},
  };
  for (const Case& c : cases) {
    startWith(c.list, nullptr);
    for (int n : c.on) EXPECT_TRUE(PRINT_ischannel(n)) << c.list << " channel " << n;
    for (int n : c.off) EXPECT_FALSE(PRINT_ischannel(n)) << c.list << " channel " << n;
  }
}

TEST(Print, DeviceListsSwitchDevices) {
  startWith(nullptr, "debug");
  EXPECT_TRUE(PRINT_isdevice(PRINT_DEVICE_DEBUGGER));
  // The console is on although the list names only the debugger; it takes an entry such as "-cons"
  // to switch it off.
  EXPECT_TRUE(PRINT_isdevice(PRINT_DEVICE_CONSOLE));
  startWith(nullptr, "-cons");
  EXPECT_FALSE(PRINT_isdevice(PRINT_DEVICE_CONSOLE));
  EXPECT_EQ(PRINT_finddevice("debug"), PRINT_DEVICE_DEBUGGER);
  EXPECT_EQ(PRINT_findchannel("xyz"), -1);
}

TEST(Print, TextReachesDevicesOfChannelsThatAreOn) {
  startWith("general", nullptr);
  PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
  PRINT_installdevice(4, "capture", capture);
  PRINT_installdevice(5, "other", captureOther);
  // Device 5 is deliberately left off, so it must stay empty below.
  PRINT_setdevice(4, true);
  captured.clear();
  capturedOther.clear();
  PRINT_print(PRINT_GENERAL, "frame %d\n", 7);
  PRINT_print(PRINT_MEMORY, "hidden\n");
  EXPECT_EQ(captured, "frame 7\n");
  EXPECT_EQ(capturedOther, "") << "installed but off";
  // Printing straight to a device ignores its switch and returns 1; device 6 has nothing installed
  // and gives 0.
  EXPECT_EQ(PRINT_todevice(5, PRINT_GENERAL, "direct\n"), 1);
  EXPECT_EQ(capturedOther, "direct\n");
  EXPECT_EQ(PRINT_todevice(6, PRINT_GENERAL, "nowhere\n"), 0);
}

TEST(Print, TheConsoleWritesToStandardOutput) {
  startWith("general", "console");
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  PRINT_print(PRINT_GENERAL, "on the console\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "on the console\n");
}

TEST(Print, ReportsLongerThanTheBuffersAreCut) {
  startWith("general", "-console");
  PRINT_installdevice(4, "capture", capture);
  PRINT_setdevice(4, true);
  captured.clear();
  std::string longText(PRINT_TEXT_BYTES + 100, 'x');
  PRINT_print(PRINT_GENERAL, "%s", longText.c_str());
  // One byte of the buffer goes to the terminating zero.
  EXPECT_EQ(captured, longText.substr(0, PRINT_TEXT_BYTES - 1));
  captureErrors();
  PRINT_error("%s", longText.c_str());
  EXPECT_EQ(capturedErrors(), longText.substr(0, PRINT_ERROR_BYTES - 1));
  capturedErrors().clear();
  PRINT_error(nullptr);
  EXPECT_EQ(capturedErrors(), "");
}

TEST(Print, FatalEndsTheProgramWithCodeOne) {
  startWith(nullptr, nullptr);
  // The statement runs in a child process, so the exit does not end the test run.
  EXPECT_EXIT(PRINT_fatal("disk %d gone", 3), testing::ExitedWithCode(1), "");
}

TEST(Print, TheLogFileIsOpenedOnlyOnRequest) {
  TempHome home;
  startWith("general", "-console,file");
  PRINT_print(PRINT_GENERAL, "before\n");
  // Naming the file device in the list opens nothing, so the earlier "before" line is lost, just
  // as "after" is once the file is closed.
  ASSERT_TRUE(PRINTFILE_open("test.log"));
  PRINT_print(PRINT_GENERAL, "line %d\n", 1);
  PRINT_print(PRINT_MEMORY, "hidden\n");
  PRINTFILE_close();
  PRINT_print(PRINT_GENERAL, "after\n");
  std::ifstream file(home.root / "data" / "gelvaro" / "test.log");
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(text.str(), "line 1\n");
}

TEST(Print, LogFileNamesStayInTheUserFolder) {
  // A name must be a single path component: empty and dot names are refused, and so are both kinds
  // of slash.
  for (const char* name : {"", ".", "..", "../escape.log", "logs/a.log", "a\\b.log"})
    EXPECT_FALSE(PRINTFILE_open(name)) << name;
  EXPECT_FALSE(PRINTFILE_open(nullptr));
}

}  // namespace
