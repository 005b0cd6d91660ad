/*
 * Drives the pad code with scripted joysticks, from device names and raw axes up to the slots and
 * sides of a match. A test describes its devices first and then attaches them with plugPads; only
 * after that can GMReadPads take a sample for the state getters to return. Changes to a device
 * script show up at the next sample. The stick direction tests call the arithmetic directly, and
 * the slot tests fill the global game setup by hand before they let the code settle who gets which
 * controller.
 */
#include "cmn/feng_support/pads.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "gamemenu/controller_slots.h"
#include "input_rig.h"
#include "platform/math/trigint.h"

namespace {

// The fourth value is the number of buttons, which the limit tests vary and read back through
// GMGetPadLimit.
constexpr host::DeviceCapabilities kTenButtons = {true, false, 6, 10, 1};

class GMPads : public InputRig {
 protected:
  // Starts a pad at rest, with centred axes and the hat at 0xFFFFFFFF, its released reading. An
  // axis left at 0 would count as pushed fully to one side. The returned script stays usable after
  // plugPads, so tests can move the pad later.
  host::DeviceScript& addPad(const std::string& name, host::DeviceCapabilities caps = kTenButtons) {
    host::DeviceScript& pad = machine.addJoystick(name, caps);
    for (int axis = 0; axis < 8; ++axis) pad.setAxis(axis, GM_PAD_AXIS_CENTRE);
    pad.setPov(0, 0xFFFFFFFF);
    return pad;
  }
};

TEST_F(GMPads, ASeventhPadIsIgnoredAndTheLimitCountsTheUsableButtons) {
  // The pads get 10 to 16 buttons, so each limit identifies its pad: pad 5 reports 15. The seventh
  // would be index 6, where the getters must answer 0, null and false.
  for (int i = 0; i < 7; ++i) addPad("Pad " + std::to_string(i), {true, false, 2, 10 + i, 1});
  ASSERT_EQ(plugPads(), GM_PADS);
  EXPECT_STREQ(GMGetPadName(5), "Pad 5");
  EXPECT_EQ(GMGetPadLimit(0), 10);
  EXPECT_EQ(GMGetPadLimit(5), 15);
  EXPECT_EQ(GMGetPadLimit(6), 0);
  EXPECT_EQ(GMGetPadName(6), nullptr);
  EXPECT_FALSE(GMIsPadPresent(6));
}

TEST_F(GMPads, OnlyTheFirstSixteenButtonsAreUsable) {
  // Button 17 is held down but lies past the usable sixteen, so it must not show up in the button
  // mask or wrap round onto a lower bit.
  addPad("Big", {true, false, 2, 24, 0}).setButton(17, true);
  ASSERT_EQ(plugPads(), 1);
  EXPECT_EQ(GMGetPadLimit(0), 16);
  GMReadPads();
  EXPECT_EQ(GMGetPadButtons(0), 0u);
}

TEST_F(GMPads, TheModelComesFromTheFirstKnownNameInTheDeviceName) {
  struct Row {
    const char* name;
    int model;
  };
  // The known name may sit anywhere in a longer device name and in any case. Unknown, empty and
  // null names all give model 4.
  const Row rows[] = {{"Logitech WingMan Rumble Pad USB", 0}, {"logitech dual action", 1},
                      {"Microsoft SideWinder Game Pad Pro", 2}, {"Generic USB Joystick", 4},
                      {"", 4}, {nullptr, 4}};
  for (const Row& row : rows) EXPECT_EQ(GMDetectPadModel(row.name), row.model) << (row.name ? row.name : "null");
}

TEST_F(GMPads, TheHatGivesOneBitPerReadingInHundredthsOfADegree) {
  host::DeviceScript& pad = addPad("Pad");
  ASSERT_EQ(plugPads(), 1);
  struct Row {
    uint32_t pov;
    uint32_t hat;
  };
  // Each bit covers a quarter turn centred on its direction, so the borders lie at 4500, 13500,
  // 22500 and 31500. Up straddles zero: 31500 to 35999 and 0 to 4499 both give bit 1.
  const Row rows[] = {{0xFFFFFFFF, 0}, {0, 1},     {4499, 1},  {4500, 2},  {13499, 2}, {13500, 4},
                      {22499, 4},      {22500, 8}, {31499, 8}, {31500, 1}, {35999, 1}};
  for (const Row& row : rows) {
    pad.setPov(0, row.pov);
    GMReadPads();
    EXPECT_EQ(GMGetPadState(0).hat, row.hat) << row.pov;
  }
}

TEST_F(GMPads, TheSecondStickFollowsThePadModel) {
  struct Row {
    const char* name;
    int32_t z, rz, slider;
    int32_t x2, y2;
  };
  const int32_t c = GM_PAD_AXIS_CENTRE;
  // The Dual Action takes axes 2 and 5 as they are. Other pads need a nonzero axis 5 for x2, with
  // y2 from axis 6, or from axis 2 when axis 6 reads 0; if no such pair is there, the second stick
  // stays centred.
  const Row rows[] = {{"Logitech Dual Action", 100, 200, 300, 100, 200}, {"Other", 100, 0, 300, c, c},
                      {"Other", 100, 200, 300, 200, 300},       {"Other", 100, 200, 0, 200, 100},
                      {"Other", 0, 200, 0, c, c}};
  for (const Row& row : rows) {
    // A fresh machine for each row, since pads added earlier would otherwise still be present and
    // the count would not be 1. It is installed again before the new pad is attached.
    machine = {};
    host::setInputSystem(&machine);
    host::DeviceScript& pad = addPad(row.name);
    pad.setAxis(2, row.z);
    pad.setAxis(5, row.rz);
    pad.setAxis(6, row.slider);
    ASSERT_EQ(plugPads(), 1);
    GMReadPads();
    EXPECT_EQ(GMGetPadState(0).x2, row.x2) << row.name << " " << row.rz;
    EXPECT_EQ(GMGetPadState(0).y2, row.y2) << row.name << " " << row.rz;
  }
}

TEST_F(GMPads, StickDirectionsAndMagnitudesAtTheDeadZones) {
  struct Row {
    int32_t dx, dy;
    uint32_t direction, magnitude;
  };
  // Offsets are halved by an arithmetic shift, which floors: -10921 halves to -5461.
  const Row rows[] = {{0, 0, 0, 0},          {10921, 0, 0, 0},       {-10920, 0, 0, 0},     {-10921, 0, 64, 1},
                      {10922, 0, 192, 1},    {0, -21842, 0, 1},      {0, -21843, 0, 2},     {-30000, 0, 64, 2},
                      {0, 30000, 128, 2},    {30000, 0, 192, 2},     {-30000, -30000, 32, 2}};
  for (const Row& row : rows) {
    // Starting at 99 exposes an output the function fails to write, as the rows at rest expect 0
    // for both.
    uint32_t direction = 99, magnitude = 99;
    GMStickDirection(row.dx, row.dy, &direction, &magnitude);
    EXPECT_EQ(magnitude, row.magnitude) << row.dx << "," << row.dy;
    EXPECT_EQ(direction, row.direction) << row.dx << "," << row.dy;
  }
}

TEST_F(GMPads, StickDirectionsAgreeWithTheExactAngleOnRandomOffsets) {
  // The fixed seed gives the same 20000 offsets on each run, so a failure can be repeated.
  std::mt19937 random(138);
  std::uniform_int_distribution<int32_t> offset(-0x8000, 0x7FFF);
  for (int i = 0; i < 20000; ++i) {
    const int32_t dx = offset(random), dy = offset(random);
    uint32_t direction, magnitude;
    GMStickDirection(dx, dy, &direction, &magnitude);
    const double hx = dx >> 1, hy = dy >> 1;
    const double squared = hx * hx + hy * hy;
    // Compares squares with the limits 5461 and 10922, on the same floored halves the function
    // works with, so no rounding of a root can disagree at the border.
    const uint32_t expectedMagnitude = squared < 5461.0 * 5461.0 ? 0 : squared < 10922.0 * 10922.0 ? 1 : 2;
    ASSERT_EQ(magnitude, expectedMagnitude) << dx << "," << dy;
    if (!magnitude) continue;
    // Up 0, left 64, down 128, right 192: a quarter turn counter-clockwise on screen per 64.
    const double turns = std::atan2(-hx, -hy) / (2 * M_PI);
    const double exact = std::fmod(turns * 256 + 256, 256);
    // The remainder measures the error the short way round the circle: an exact 255.8 against
    // direction 0 is 0.2 off, not 255.8.
    const double error = std::fabs(std::remainder(exact - direction, 256.0));
    ASSERT_LE(error, 1.5) << dx << "," << dy << " exact " << exact;
  }
}

TEST_F(GMPads, ASecondClaimOfAPositionMovesToAFreePadThenTheKeyboardElseIsEmptied) {
  struct Row {
    int pads;
    std::vector<int> claims;  // the position each slot claims
    std::vector<int> positions;  // where each slot ends, -1 emptied
  };
  // Position 0 is the keyboard, higher ones are pads. With one pad and claims 0, 1, 1 the third
  // slot finds both taken and is emptied. With three pads and claims 3, 3, 3 the first keeps 3 and
  // the others take the lowest free pads. The claim on 9, which no pad backs, ends on the keyboard
  // while pad 1 goes to the slot that asked for it.
  const Row rows[] = {{2, {1, 1}, {1, 2}},   {1, {1, 1}, {1, 0}},       {1, {0, 1, 1}, {0, 1, -1}},
                      {0, {0, 0}, {0, -1}},  {3, {3, 3, 3}, {3, 1, 2}}, {1, {9, 1}, {0, 1}}};
  for (const Row& row : rows) {
    machine = {};
    host::setInputSystem(&machine);
    for (int pad = 0; pad < row.pads; ++pad) addPad("Pad");
    ASSERT_EQ(plugPads(), row.pads);
    GAMESETUP_Reset(&g_GameSetup);
    for (size_t slot = 0; slot < row.claims.size(); ++slot) {
      // A nonzero value marks the slot as in use; the resolver empties a slot by setting it to 0,
      // which is what the check below reads.
      g_GameSetup.data.slotPads[slot] = 3;
      g_GameSetup.data.slotOwners[slot] = g_GameSetup.data.localPlayerId;
      g_GameSetup.data.slotControllers[slot] = static_cast<uint8_t>(row.claims[slot]);
    }
    GMResolvePadSlots();
    for (size_t slot = 0; slot < row.claims.size(); ++slot) {
      const bool emptied = g_GameSetup.data.slotPads[slot] == 0;
      EXPECT_EQ(emptied ? -1 : g_GameSetup.data.slotControllers[slot], row.positions[slot])
          << row.pads << " pads, slot " << slot;
    }
  }
}

TEST_F(GMPads, AHeldHatPushesOneQuickActionAndAStickAtRestGivesNoDirection) {
  host::DeviceScript& pad = addPad("Pad");
  ASSERT_EQ(plugPads(), 1);
  claim(8, 1);  // side 1, slot 2 on the first pad
  // 10000 halves to 5000, short of the 5461 where the stick starts to count.
  pad.setAxis(0, GM_PAD_AXIS_CENTRE + 10000);  // inside the dead zone
  pad.setPov(0, 0);
  for (int sample = 0; sample < 3; ++sample) {
    const std::vector<uint8_t> bytes = frame();
    EXPECT_EQ(INPUTFRAME_Word(bytes.data(), 8, 0) & 0x3FF00, 0u) << "no direction, magnitude 0";
  }
  EXPECT_EQ(padEvents(), (std::vector<int>{1, 2, 9}));
  // The hat has to come back to rest for a frame before the next push. 27000 then lies between
  // 22500 and 31500, a different quarter, and gives action 12 instead of 9.
  pad.setPov(0, 0xFFFFFFFF);
  frame();
  pad.setPov(0, 27000);
  frame();
  EXPECT_EQ(padEvents(), (std::vector<int>{1, 2, 12}));
}

TEST_F(GMPads, ATakenKeyboardEmptiesTheSlotAndAnAbsentPadIsRefusedItsSide) {
  addPad("Pad");
  ASSERT_EQ(plugPads(), 1);
  claim(0, GM_KEYBOARD_POSITION);
  const int claims[][2] = {{7, GM_KEYBOARD_POSITION}, {9, 4}};  // a second keyboard; a pad not attached
  for (const auto& [slot, position] : claims) {
    g_GameSetup.data.slotPads[slot] = 1;
    g_GameSetup.data.slotOwners[slot] = g_GameSetup.data.localPlayerId;
    g_GameSetup.data.slotControllers[slot] = static_cast<uint8_t>(position);
    // A nonzero mark in the record, so that the check at the end can tell a cleared record from
    // one that was never filled.
    g_GameSetup.stats.userRecords[slot][4] = 0x77;
  }
  GMAssignSides();
  EXPECT_EQ(GMGetPosition(0)->side, 0);
  EXPECT_EQ(g_GameSetup.data.slotPads[7], 0) << "a slot that claimed the keyboard does not move to a pad";
  EXPECT_EQ(GMGetPosition(1)->side, GM_SIDE_AVAILABLE);
  EXPECT_EQ(GMGetPosition(4)->side, GM_SIDE_NONE);
  EXPECT_EQ(g_GameSetup.stats.userRecords[9][4], 0) << "the refused slot's record is cleared";
  EXPECT_EQ(GMGetKeyboardSide(), 1);
}

}  // namespace
