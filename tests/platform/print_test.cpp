/*
 * Checks how the PRINT_CHANNEL and PRINT_DEVICE environment variables switch print channels and
 * devices, and that text goes only where both are on. Tests begin with startWith, which sets the
 * variables and restarts the print service so that it reads them afresh.
 */
#include "platform/print.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

std::string captured;

void capture(int, const char* text) { captured += text; }

void startWith(const char* channels, const char* devices) {
  // Null removes the variable, so a value inherited from the shell or an earlier test cannot leak
  // in.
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
  // A name may be cut short ("gen") or run on ("graphicsxyz") and still match. An unknown one
  // changes nothing, which leaves only channel 2, the alert. An entry with - or ! takes channels
  // away again.
  const Case cases[] = {
      {"pelm,-memory", {0, 1, 2, 3, 5, 13}, {4, 14}},
      {"ALL", {0, 13, 14, 63}, {}},
      {"gen", {3}, {4}},
      {"graphicsxyz", {6}, {7}},
      {"xyz", {2}, {0, 3}},
      {"all !alert", {3, 40}, {2}},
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
  EXPECT_TRUE(PRINT_isdevice(PRINT_DEVICE_CONSOLE));
  startWith(nullptr, "-cons");
  EXPECT_FALSE(PRINT_isdevice(PRINT_DEVICE_CONSOLE));
  EXPECT_EQ(PRINT_finddevice("debug"), PRINT_DEVICE_DEBUGGER);
  EXPECT_EQ(PRINT_findchannel("xyz"), -1);
}

TEST(Print, TextReachesDevicesOfChannelsThatAreOn) {
  startWith("general", nullptr);
  // The console is silenced, and the installed device is switched on explicitly before anything is
  // printed.
  PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
  PRINT_installdevice(4, "capture", capture);
  PRINT_setdevice(4, true);
  captured.clear();
  PRINT_print(PRINT_GENERAL, "frame %d\n", 7);
  PRINT_print(PRINT_MEMORY, "hidden\n");
  EXPECT_EQ(captured, "frame 7\n");
}

}  // namespace
