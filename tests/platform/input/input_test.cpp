/*
 * Exercises keyboard translation, the device table, the mouse and the controller list against a
 * scripted machine instead of real hardware. The fixture installs the machine before each test; a
 * test scripts its controllers, has the devices set up, and then queries them by table index.
 * Controllers start at index 2 here, behind the mouse and the keyboard. Error messages are
 * captured as text, and some tests compare that text whole, so an unexpected extra message fails
 * them too.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <cstring>

#include "captured_errors.h"
#include "host/input/scripted_input.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/window/window.h"

namespace {

// The scripted machine's keyboard, mouse and controllers.
class Devices : public ::testing::Test {
 protected:
  void SetUp() override {
    captureErrors();
    host::setInputSystem(&machine);
  }
  void TearDown() override {
    // Runs while the scripted machine is still installed, so handlers that release devices find
    // the system they were created from.
    runexithandlers();
    // Caps Lock is the process's own toggle: the next test finds it off.
    if (KEY_translate(0x1E) == uint32_t{'A'}) KEY_translate(0x3A);
    // The machine is a member of the fixture and dies with it, so the global pointer must not
    // outlive the test.
    host::setInputSystem(nullptr);
    PRINT_seterroroutput(nullptr);
  }

  // INPUT_getstate returns an integer whose meaning depends on the request: a count or mode, or,
  // for this one, the address of a state record.
  const InputDeviceState* read(int index) {
    return reinterpret_cast<const InputDeviceState*>(INPUT_getstate(index, INPUT_STATE_READ));
  }

  host::ScriptedInputSystem machine;
};

struct TableRow {
  const char* table;
  // Key indexes use the same numbering as scan codes: 0x2A is the left Shift key in both.
  int modifier;  // key index held down, 0 for none
  bool capsLock;
  int firstScanCode;
  // Results for 16 consecutive scan codes. A character sits in the low byte, as 0x71 for q; keys
  // without one give a value in the high byte with the low byte zero, and 0 means no key.
  uint32_t codes[16];
};

// Rows of the five tables as the key codes they give (none holds Caps Lock,
// whose translation toggles the lock).
const TableRow kTableRows[] = {
    {"plain", 0, false, 0x10,
     {0x71, 0x77, 0x65, 0x72, 0x74, 0x79, 0x75, 0x69, 0x6F, 0x70, 0x5B, 0x5D, 0x0D, 0x00, 0x61, 0x73}},
    {"plain", 0, false, 0x50,
     {0x5000, 0x5100, 0x5200, 0x5300, 0, 0, 0, 0x8700, 0x8800, 0, 0, 0, 0, 0, 0, 0}},
    {"shift", 0x2A, false, 0x00,
     {0x00, 0x1B, 0x21, 0x40, 0x23, 0x24, 0x25, 0x5E, 0x26, 0x2A, 0x28, 0x29, 0x5F, 0x2B, 0x08, 0x8F00}},
    {"right shift", 0x36, false, 0x40,
     {0x5900, 0x5A00, 0x5B00, 0x5C00, 0x5D00, 0, 0, 0x4700, 0x4800, 0x4900, 0x2D, 0x4B00, 0x4C00, 0x4D00, 0x2B, 0x4F00}},
    {"caps lock", 0, true, 0x20,
     {0x44, 0x46, 0x47, 0x48, 0x4A, 0x4B, 0x4C, 0x3B, 0x27, 0x60, 0x00, 0x5C, 0x5A, 0x58, 0x43, 0x56}},
    {"ctrl", 0x1D, false, 0x00,
     {0x00, 0x1B, 0x21, 0x00, 0x23, 0x24, 0x25, 0x1E, 0x26, 0x2A, 0x28, 0x29, 0x1F, 0x3300, 0x7F, 0x09}},
    {"right ctrl", 0x9D, false, 0x20,
     {0x04, 0x06, 0x07, 0x08, 0x0A, 0x0B, 0x0C, 0x3B, 0x2C, 0x60, 0x00, 0x1C, 0x1A, 0x18, 0x03, 0x16}},
    {"alt", 0x38, false, 0x10,
     {0x1000, 0x1100, 0x1200, 0x1300, 0x1400, 0x1500, 0x1600, 0x1700, 0x1800, 0x1900, 0x7B, 0x7D, 0x0D, 0x00, 0x1E00, 0x1F00}},
    {"right alt", 0xB8, false, 0x40,
     {0x7D00, 0x7E00, 0x7F00, 0x8000, 0x8100, 0, 0, 0x4700, 0x4800, 0x4900, 0x2D, 0x4B00, 0x4C00, 0x4D00, 0x2B, 0x4F00}},
};

TEST_F(Devices, EachScanCodeTableGivesTheKeyCodesOfItsModifier) {
  INPUT_start();
  for (const TableRow& row : kTableRows) {
    // Releases all keys, so the modifier of the previous row does not select the table for this
    // one.
    machine.keyboard().setState(std::string(256, '\0').data(), 256);
    if (row.modifier) machine.keyboard().setKey(row.modifier, true);
    // Translating the Caps Lock scan code is what flips the lock. The second call, after the row,
    // flips it back for the rows that follow.
    if (row.capsLock) KEY_translate(0x3A);
    for (int i = 0; i < 16; ++i)
      EXPECT_EQ(KEY_translate(row.firstScanCode + i), row.codes[i])
          << row.table << " scan " << std::hex << row.firstScanCode + i;
    if (row.capsLock) KEY_translate(0x3A);
  }
}

// A scan code beyond the end of its table gives 0. The limit depends on the table chosen, so the
// Alt table is checked separately.
TEST_F(Devices, ScanCodesPastTheTablesGiveNoKey) {
  INPUT_start();
  EXPECT_EQ(KEY_translate(0x60), 0u);
  EXPECT_EQ(KEY_translate(0x7F), 0u);
  machine.keyboard().setKey(0x38, true);
  EXPECT_EQ(KEY_translate(0x5B), 0u);
  EXPECT_EQ(KEY_translate(0x5C), 0u) << "the Alt table ends at 0x5B";
}

TEST_F(Devices, CapsLockWithShiftUsesTheShiftTableAndAloneUpperCasesLettersOnly) {
  INPUT_start();
  EXPECT_EQ(KEY_translate(0x3A), 0u);
  EXPECT_EQ(KEY_translate(0x1E), uint32_t{'A'});
  EXPECT_EQ(KEY_translate(0x02), uint32_t{'1'});
  machine.keyboard().setKey(0x2A, true);
  // Shift does not cancel the lock: the letter stays upper case, where many keyboards would give a
  // lower-case one.
  EXPECT_EQ(KEY_translate(0x1E), uint32_t{'A'});
  EXPECT_EQ(KEY_translate(0x02), uint32_t{'!'});
}

TEST_F(Devices, CapsLockPressedTwiceGivesNoKeyAndChangesNothing) {
  INPUT_start();
  EXPECT_EQ(KEY_translate(0x3A), 0u);
  EXPECT_EQ(KEY_translate(0x3A), 0u);
  EXPECT_EQ(KEY_translate(0x1E), uint32_t{'a'});
}

// INPUT_start is left out, so there is no keyboard to ask for held modifiers and the unshifted
// table is used.
TEST_F(Devices, WithoutAKeyboardDeviceThePlainTableTranslates) {
  EXPECT_EQ(KEY_translate(0x1E), uint32_t{'a'});
  EXPECT_EQ(KEY_translate(0x3B), 0x3B00u);
}

TEST_F(Devices, RingEntriesWithoutAKeyCodeAreTranslatedWhenRead) {
  setmainwindow(nullptr, nullptr, false);
  WINDOW_enabledispatch(true);
  INPUT_start();
  intptr_t result = 0;
  // In a WM_CHAR message the low word of the last parameter is the repeat count and the scan code
  // starts at bit 16. A character of 0 leaves the translation until the entry is read.
  WINDOW_callhandler(nullptr, WM_CHAR, 0, 1 | 0x3A << 16, &result);  // Caps Lock: no key
  WINDOW_callhandler(nullptr, WM_CHAR, 0, 1 | 0x1E << 16, &result);
  WINDOW_callhandler(nullptr, WM_CHAR, 'z', 1 | 0x2C << 16, &result);
  // Entries read as scan code << 16 | character. Peeking passes over the Caps Lock entry, which
  // gives no key but turns the lock on, so the next entry becomes 'A'. It stays queued for the
  // poll below, which returns the character alone.
  EXPECT_EQ(KEY_peek(), 0x1E0041u);
  EXPECT_EQ(INPUT_poll(), 'A');
  // This entry arrived with its character, so the lock does not touch it and it stays a lower-case
  // z.
  EXPECT_EQ(KEY_read(), 0x2C007Au);
  EXPECT_EQ(INPUT_poll(), 0);
}

TEST_F(Devices, AControllerRefusingItsCooperativeLevelTakesNoSlot) {
  machine.addJoystick("Refuses", {true, false, 2, 4, 0}).refuseCooperativeLevel(true);
  ASSERT_TRUE(INPUT_init());
  // Only the mouse and the keyboard are counted.
  EXPECT_EQ(INPUT_getstate(0, INPUT_STATE_COUNT), 2);
}

TEST_F(Devices, TheTableListsMouseKeyboardAndControllersAndSkipsARefusedDevice) {
  machine.addJoystick("Refuses", {true, false, 2, 4, 0}).refuseDataFormat(true);
  // Added after the refused device, yet found at index 2: a refusal leaves no gap. Its 3 axes, 10
  // buttons and 1 POV come back as masks with that many low bits set, 0x7, 0x3FF and 0x1.
  machine.addJoystick("Pad", {true, true, 3, 10, 1});
  ASSERT_TRUE(INPUT_init());
  EXPECT_EQ(INPUT_getstate(0, INPUT_STATE_COUNT), 3);
  auto* about = reinterpret_cast<const InputDescription*>(INPUT_getstate(2, INPUT_STATE_ABOUT));
  ASSERT_NE(about, nullptr);
  EXPECT_STREQ(about->productName, "Pad");
  EXPECT_EQ(about->type & 0xFF, 4u);
  EXPECT_EQ(about->flags, 3u);
  EXPECT_EQ(about->axisMask, 0x7u);
  EXPECT_EQ(about->buttonMask, 0x3FFu);
  EXPECT_EQ(about->povMask, 0x1u);
  EXPECT_EQ(INPUT_getstate(3, INPUT_STATE_COUNT), 0) << "past the count";
  EXPECT_EQ(INPUT_getstate(-1, INPUT_STATE_COUNT), 0);
  EXPECT_EQ(INPUT_getstate(2, INPUT_STATE_AXISMODE), 2);
  EXPECT_EQ(INPUT_getstate(2, 42), 0);
  // Only the unknown request is reported. The out-of-range indexes above return 0 silently.
  EXPECT_EQ(capturedErrors(), "[INPUT] - Invalid getstate (42)\n");
}

TEST_F(Devices, ALostDeviceIsAcquiredAgainOnTheNextRead) {
  host::DeviceScript& pad = machine.addJoystick("Pad", {true, false, 2, 8, 1});
  ASSERT_TRUE(INPUT_init());
  pad.setButton(3, true);
  pad.setAxis(0, 65535);
  // In the state record the axes come first, 4 bytes each, the POVs start at byte 32 and the
  // buttons at byte 48, one byte per button with 0x80 for pressed.
  ASSERT_EQ(read(2)->state[48 + 3], 0x80);
  EXPECT_EQ(pad.acquisitions(), 1);
  pad.lose();
  pad.setButton(3, false);
  // One read both notices the loss and recovers from it: it acquires the device again and returns
  // fresh data, so the button released meanwhile is already up.
  const InputDeviceState* state = read(2);
  EXPECT_EQ(pad.acquisitions(), 2);
  EXPECT_EQ(state->state[48 + 3], 0);
  int32_t x;
  std::memcpy(&x, state->state, 4);
  EXPECT_EQ(x, 65535);
}

TEST_F(Devices, ADeviceThatCannotBeAcquiredAgainReadsAsReleased) {
  host::DeviceScript& pad = machine.addJoystick("Pad", {true, false, 2, 8, 1});
  ASSERT_TRUE(INPUT_init());
  pad.setButton(0, true);
  pad.setAxis(1, 0);
  pad.setPov(0, 9000);
  // Gives the table a last good state with the button down, which must not survive the loss.
  read(2);
  pad.lose();
  pad.failAcquire(true);
  const InputDeviceState* state = read(2);
  EXPECT_EQ(state->state[48], 0);
  int32_t y;
  uint32_t pov;
  std::memcpy(&y, state->state + 4, 4);
  std::memcpy(&pov, state->state + 32, 4);
  // Axes run from 0 to 65535, so zeroing the record would read as a stick pushed to one end; rest
  // is 32768.
  EXPECT_EQ(y, 32768) << "axes centred";
  EXPECT_EQ(pov, 0xFFFFFFFFu) << "POV centred";
  pad.failAcquire(false);
  // Acquiring is tried again on a later read, without another INPUT_init.
  EXPECT_EQ(read(2)->state[48], 0x80) << "the device comes back";
}

TEST_F(Devices, ForceFeedbackRunsOnlyOnDevicesThatHaveIt) {
  host::DeviceScript& rumbles = machine.addJoystick("Rumble", {true, true, 2, 8, 0});
  machine.addJoystick("Still", {true, false, 2, 8, 0});
  ASSERT_TRUE(INPUT_init());
  EXPECT_TRUE(INPUT_rumble(2, 1000, 2000, 250));
  uint16_t low;
  uint16_t high;
  uint32_t ms;
  rumbles.lastRumble(&low, &high, &ms);
  EXPECT_EQ(low, 1000);
  EXPECT_EQ(high, 2000);
  EXPECT_EQ(ms, 250u);
  // Index 3 exists but has no force feedback, and index 9 does not exist; both simply return
  // false.
  EXPECT_FALSE(INPUT_rumble(3, 1000, 2000, 250));
  EXPECT_FALSE(INPUT_rumble(9, 1000, 2000, 250));
}

TEST_F(Devices, TheMouseInADeviceModeAccumulatesClampedMovements) {
  MOUSE_init();
  MOUSE_setarea(0, 0, 0, 100, 50, 3);
  ASSERT_TRUE(MOUSE_setstate(INPUT_STATE_ACCESSMODE, MOUSE_ACCESS_SHARED));
  MOUSE_setstate(INPUT_STATE_X, 90);
  // X goes from 90 to 120 and is held at the area's edge, 100. Y reaches 20, inside its limit of
  // 50. The wheel's 240 ends at 3, the last argument of MOUSE_setarea.
  machine.mouse().moveMouse(30, 20, 240);
  machine.mouse().setMouseButton(0, true);
  auto* state = reinterpret_cast<const MouseStateRecord*>(MOUSE_getstate(INPUT_STATE_READ));
  EXPECT_EQ(state->x, 100);
  EXPECT_EQ(state->y, 20);
  EXPECT_EQ(state->wheel, 3);
  EXPECT_EQ(state->buttons[0], 0x80);
  // Raw mode returns the latest movement itself, neither added to the position nor clamped, so -7
  // may lie outside the area.
  MOUSE_setstate(INPUT_STATE_POSITIONMODE, MOUSE_POSITION_RAW);
  machine.mouse().moveMouse(-7, 5, 0);
  state = reinterpret_cast<const MouseStateRecord*>(MOUSE_getstate(INPUT_STATE_READ));
  EXPECT_EQ(state->x, -7);
  EXPECT_EQ(state->y, 5);
  EXPECT_EQ(MOUSE_getstate(INPUT_STATE_ACCESSMODE), MOUSE_ACCESS_SHARED);
  EXPECT_FALSE(MOUSE_setstate(12, 0));
  EXPECT_EQ(MOUSE_getstate(12), 0);
  EXPECT_EQ(capturedErrors(), "[MOUSE] - Invalid setstate\n[MOUSE] - Invalid getstate\n");
}

// The call returns 0 when there are controllers and -1 when there are none. pad counts controllers
// from 0, while device is the index in the input table and so starts at 2.
TEST_F(Devices, TheControllerListGivesOnePadPerControllerAndMinusOneForTheRest) {
  machine.addJoystick("Left Pad", {true, false, 2, 8, 1});
  machine.addJoystick("Right Pad", {true, false, 2, 8, 1});
  InputDeviceRecord records[INPUT_LIST_RECORDS];
  EXPECT_EQ(APP_listinputdevices(records), 0);
  EXPECT_EQ(records[0].pad, 0);
  EXPECT_EQ(records[0].device, 2);
  EXPECT_STREQ(records[0].name, "Left Pad");
  EXPECT_EQ(records[1].pad, 1);
  EXPECT_EQ(records[1].device, 3);
  for (int i = 2; i < INPUT_LIST_RECORDS; ++i) EXPECT_EQ(records[i].pad, -1) << i;
}

TEST_F(Devices, WithoutControllersTheListIsEmpty) {
  InputDeviceRecord records[INPUT_LIST_RECORDS];
  EXPECT_EQ(APP_listinputdevices(records), -1);
  // The -1 return does not leave the array untouched: each record is still marked unused.
  for (const InputDeviceRecord& record : records) EXPECT_EQ(record.pad, -1);
}

}  // namespace
