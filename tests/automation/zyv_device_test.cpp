/*
 * Tests the input device automation object on a scripted keyboard and scripted pads. A device's
 * configuration must be loaded before defaults can change it; after that a request to configure
 * one action starts a task, which waits for a key or button, stores it in the action's slot and
 * fires ControlConfigChanged. The tests run that task and the device poll by hand, changing the
 * scripted input and the recorded clock in between. The key names come from the real word source,
 * so the expected texts are the ones a page would show.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "automation/zyv_control.h"
#include "automation/zyv_device.h"
#include "file_fixture.h"
#include "frontend_recorder.h"
#include "host/com/dispatch.h"
#include "host/input/scripted_input.h"
#include "page_object.h"
#include "platform/app/frontend.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/runtime/synctask.h"
#include "platform/text/wordapi.h"
#include "word_source.h"
#include "word_table.h"

namespace {

using namespace host::com;
using automation_test::RecordingServices;

// The default tables, by control slot 0 to 17.
constexpr int16_t kKeys[18] = {200, 208, 203, 205, 46, 45, 57, 44, 1, 33, 30, -1, -1, 29, 210, 2, 31, -1};
// A button is stored as a mask with one bit set, so 8 is the fourth button; -1 marks an unassigned
// slot. Slots 0 to 3 hold 0 here, where the key table has Up, Down, Left and Right.
constexpr int16_t kButtonsKind1[18] = {0, 0, 0, 0, 2, 1, 4, 8, 512, 256, 64, -1, -1, 32, 16, 128, 2048, -1};
constexpr int16_t kButtonsKind2[18] = {0, 0, 0, 0, 1, 8, 2, 16, 512, -1, 4, -1, -1, 128, 64, 32, -1, -1};
// Differs from the kind 2 table only in slot 8, 256 instead of 512, and slot 16, 2048 instead of
// -1.
constexpr int16_t kButtonsOther[18] = {0, 0, 0, 0, 1, 8, 2, 16, 256, -1, 4, -1, -1, 128, 64, 32, 2048, -1};

constexpr int kSpace = 57, kEnter = 28, kF1 = 59, kRight = 205;

class ZyvDevice : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    FILELOC_initfolders();
    std::vector<tools::Word> words;
    std::string error;
    ASSERT_TRUE(tools::readWordSource(GELVARO_DATA_DIR "/FE/local.viv/front.eng.words", words, error, true)) << error;
    const std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
    // The scripted machine has to be in place before INPUT_start, so that the input layer starts
    // on it and not on real devices.
    host::setInputSystem(&machine);
    INPUT_start();
    ASSERT_TRUE(FEHOST_create());
    control = CZYVControl::Create();
    ASSERT_NE(control, nullptr);
    device = control->Device();
    ASSERT_EQ(CZYVDevice::Registered(), device);
  }
  void TearDown() override {
    control->Release();
    FEHOST_destroy();
    WORDAPI_freetables();
    // The input devices' handlers only: the heap stays for the other tests of this program.
    removeexithandler(MEM_shutdown);
    runexithandlers();
    // Cleared only after the exit handlers have run on the scripted devices, and before the
    // machine, a member of this fixture, is destroyed.
    host::setInputSystem(nullptr);
    FileSystemTest::TearDown();
  }

  HRESULT call(const char* member, std::initializer_list<Variant> args = {}) {
    return callMethod(device, member, args);
  }
  // The page's texts of the eleven actions of a device.
  std::vector<std::string> actions(int id) {
    PageHolder page;
    EXPECT_EQ(call("GetInputDeviceConfig", {variantInt(id), variantObject(page.page)}), S_OK);
    std::vector<std::string> shown;
    // The page's names count from 1 and the action numbers from 0, so shown[0] is "Action1", the
    // text for action 0.
    for (int n = 1; n <= 11; ++n) shown.push_back(page->values["Action" + std::to_string(n)]);
    return shown;
  }
  void press(int code, bool down = true) { machine.keyboard().setKey(code, down); }
  // The pads' list, as the controller page asks for it first.
  void listDevices() { ASSERT_EQ(call("GetInputDevices", {variantObject(nullptr)}), S_OK); }

  host::ScriptedInputSystem machine;
  RecordingServices services;
  CZYVControl* control = nullptr;
  CZYVDevice* device = nullptr;
};

// Checks both the word number and the text of a key. Codes without a name, including -1 and codes
// past the table, must give word 0 and an empty text.
TEST_F(ZyvDevice, TheKeyNameTableFollowsTheScanCodes) {
  struct Row {
    int code;
    int word;
    const char* text;
  };
  // Left and right keys can share a word: 29 and 157 both give 227, "Ctrl". For a plain key the
  // number is 198 + code, so Q, code 16, gives 214.
  const Row rows[] = {
      {0, 0, ""},         {1, 199, "ESC"},      {2, 200, "1"},       {11, 209, "0"},     {12, 0, ""},
      {15, 0, ""},        {16, 214, "Q"},       {28, 0, ""},         {29, 227, "Ctrl"},  {55, 0, ""},
      {57, 255, "Space"}, {59, 257, "F1"},      {69, 0, ""},         {70, 0, ""},        {83, 281, "Delete"},
      {84, 0, ""},        {157, 227, "Ctrl"},   {181, 251, "/"},     {184, 254, "Alt"},  {199, 269, "Home"},
      {200, 270, "Up"},   {201, 271, "Page Up"}, {203, 273, "Left"}, {205, 275, "Right"}, {207, 277, "End"},
      {208, 278, "Down"}, {209, 279, "Page Down"}, {210, 280, "Insert"}, {211, 281, "Delete"}, {212, 0, ""},
      {223, 0, ""},       {224, 0, ""},         {255, 0, ""},        {-1, 0, ""},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ZYVDEVICE_keyword(row.code), row.word) << row.code;
    EXPECT_EQ(ZYVDEVICE_keytext(row.code), row.text) << row.code;
  }
  // Every other code from 1 to 83 is named by word 198 + code.
  for (int code = 1; code <= 83; ++code) {
    const bool unnamed = code == 12 || code == 13 || code == 14 || code == 15 || code == 28 || code == 55 ||
                         code == 69 || code == 70;
    EXPECT_EQ(ZYVDEVICE_keyword(code), unnamed ? 0 : 198 + code) << code;
  }
}

TEST_F(ZyvDevice, ActionsMapToTheirSlots) {
  // Slots 0 to 3, 11, 12 and 17 belong to no action, and the last action goes back to slot 9. The
  // tests below need this map to get from an action to a place in the profile.
  const int slots[11] = {4, 5, 6, 7, 8, 10, 13, 14, 15, 16, 9};
  for (int action = 0; action < 11; ++action) EXPECT_EQ(ZYVDEVICE_slot(action), slots[action]);
  EXPECT_EQ(ZYVDEVICE_slot(11), -1);
  EXPECT_EQ(ZYVDEVICE_slot(-1), -1);
}

// Goes through the keys the configuring task must refuse before giving it one it accepts. Each
// refusal has to leave the task waiting and fire no event.
TEST_F(ZyvDevice, SpaceIsTakenWhileFunctionKeysAndUnnamedKeysKeepItWaiting) {
  // Loading comes first because defaults are ignored for a device that has not been loaded.
  ASSERT_EQ(call("GetInputDeviceConfig", {variantInt(0), variantObject(nullptr)}), S_OK);
  ASSERT_EQ(call("DefaultInputDeviceConfig", {variantInt(0)}), S_OK);
  services.events.clear();
  ASSERT_EQ(call("ConfigureInputDeviceItem", {variantInt(0), variantInt(0)}), S_OK);
  EXPECT_TRUE(device->Configuring());
  EXPECT_TRUE(SYNCTASK_has(CZYVDevice::KeyboardConfigureTask));

  press(kF1);
  CZYVDevice::KeyboardConfigureTask(0, 0);
  EXPECT_TRUE(device->Configuring());
  // The highest pressed code decides: F1 above Space refuses both.
  press(kSpace);
  CZYVDevice::KeyboardConfigureTask(0, 0);
  EXPECT_TRUE(device->Configuring());
  // Both keys are released, so Enter, code 28, is tested alone; otherwise the higher code of F1
  // would still decide.
  press(kF1, false);
  press(kSpace, false);
  press(kEnter);
  CZYVDevice::KeyboardConfigureTask(0, 0);
  EXPECT_TRUE(device->Configuring());
  EXPECT_TRUE(services.events.empty());
  press(kEnter, false);

  press(kSpace);
  CZYVDevice::KeyboardConfigureTask(0, 0);
  EXPECT_FALSE(device->Configuring());
  EXPECT_FALSE(SYNCTASK_has(CZYVDevice::KeyboardConfigureTask));
  EXPECT_EQ(services.events, std::vector<std::string>{"ControlConfigChanged"});
  EXPECT_EQ(device->Profile().keys[4], kSpace);
  // A key can serve only one slot. Space was the default of slot 6, so giving it to slot 4 leaves
  // slot 6 at -1, and the third action's text is empty.
  EXPECT_EQ(device->Profile().keys[6], -1) << "the slot that held Space before";
  const std::vector<std::string> shown = actions(0);
  EXPECT_EQ(shown[0], "Space");
  EXPECT_EQ(shown[2], "");
  EXPECT_EQ(shown[1], "X");  // key 45
  EXPECT_EQ(shown[4], "ESC");
  EXPECT_EQ(shown[8], "1");  // key 2
  EXPECT_EQ(shown[9], "S");  // key 31
}

// The button defaults depend on the pad's name, while the key defaults are the same for each
// device. Id 0 is the keyboard, and the pads follow from 1 in the order they were added.
TEST_F(ZyvDevice, DefaultsFollowThePadKind) {
  machine.addJoystick("Logitech Dual Action", {true, false, 2, 12, 1});
  machine.addJoystick("SideWinder Game Pad", {true, false, 2, 12, 1});
  machine.addJoystick("Generic USB Pad", {true, false, 2, 12, 1});
  listDevices();
  const int16_t* expected[4] = {kButtonsOther, kButtonsKind1, kButtonsKind2, kButtonsOther};
  for (int id = 0; id < 4; ++id) {
    // Cleared for each device, so the one event expected below comes from the second defaults call
    // and the first is shown to be silent.
    services.events.clear();
    // Not loaded yet: nothing changes and nothing is told.
    ASSERT_EQ(call("DefaultInputDeviceConfig", {variantInt(id)}), S_OK);
    EXPECT_TRUE(services.events.empty()) << id;
    ASSERT_EQ(call("GetInputDeviceConfig", {variantInt(id), variantObject(nullptr)}), S_OK);
    ASSERT_EQ(call("DefaultInputDeviceConfig", {variantInt(id)}), S_OK);
    EXPECT_EQ(services.events, std::vector<std::string>{"ControlConfigChanged"}) << id;
    // The profile's number is one more than the device id.
    EXPECT_EQ(device->Profile().number, id + 1);
    EXPECT_EQ(std::vector<int16_t>(device->Profile().keys, device->Profile().keys + 18),
              std::vector<int16_t>(kKeys, kKeys + 18))
        << id;
    EXPECT_EQ(std::vector<int16_t>(device->Profile().pads, device->Profile().pads + 18),
              std::vector<int16_t>(expected[id], expected[id] + 18))
        << id;
  }
}

TEST_F(ZyvDevice, PadActionsShowButtonNumbersWithinTheButtonCount) {
  // The fourth number is the pad's button count. With 4 buttons, mask 4 is shown as "3", but mask
  // 512, the tenth button, is shown as an empty text.
  machine.addJoystick("Logitech Dual Action", {true, false, 2, 4, 1});
  listDevices();
  ASSERT_EQ(call("GetInputDeviceConfig", {variantInt(1), variantObject(nullptr)}), S_OK);
  ASSERT_EQ(call("DefaultInputDeviceConfig", {variantInt(1)}), S_OK);
  // Slots 4, 5, 6, 7 hold masks 2, 1, 4, 8; the rest lie past button 4 or are unassigned.
  EXPECT_EQ(actions(1), (std::vector<std::string>{"2", "1", "3", "4", "", "", "", "", "", "", ""}));
}

TEST_F(ZyvDevice, APressedButtonIsTakenAndClearsTheSlotThatHeldIt) {
  host::DeviceScript& pad = machine.addJoystick("Logitech Dual Action", {true, false, 2, 12, 1});
  listDevices();
  ASSERT_EQ(call("GetInputDeviceConfig", {variantInt(1), variantObject(nullptr)}), S_OK);
  ASSERT_EQ(call("DefaultInputDeviceConfig", {variantInt(1)}), S_OK);
  services.events.clear();
  ASSERT_EQ(call("ConfigureInputDeviceItem", {variantInt(1), variantInt(0)}), S_OK);
  EXPECT_TRUE(SYNCTASK_has(CZYVDevice::PadConfigureTask));
  CZYVDevice::PadConfigureTask(0, 0);
  EXPECT_TRUE(device->Configuring()) << "no button yet";
  // Buttons are numbered from 0 here, so button 3 gives mask 1 << 3 = 8. Slot 7 held that mask by
  // default, so it is cleared when slot 4 takes it.
  pad.setButton(3, true);
  CZYVDevice::PadConfigureTask(0, 0);
  EXPECT_FALSE(device->Configuring());
  EXPECT_EQ(device->Profile().pads[4], 8);
  EXPECT_EQ(device->Profile().pads[7], -1);
  EXPECT_EQ(services.events, std::vector<std::string>{"ControlConfigChanged"});
}

// Cancelling ends the configuring state at once but leaves the task registered and fires nothing.
// The task's next run fires the event and removes the task.
TEST_F(ZyvDevice, ACancelledConfigurationEndsAtTheTasksNextRun) {
  ASSERT_EQ(call("ConfigureInputDeviceItem", {variantInt(0), variantInt(3)}), S_OK);
  // A second request while configuring is ignored.
  ASSERT_EQ(call("ConfigureInputDeviceItem", {variantInt(0), variantInt(5)}), S_OK);
  ASSERT_EQ(call("CancelConfigureInputDevice"), S_OK);
  EXPECT_FALSE(device->Configuring());
  EXPECT_TRUE(services.events.empty());
  // Space is held down during that last run to show that a cancelled task takes no key even when
  // one is ready.
  press(kSpace);
  CZYVDevice::KeyboardConfigureTask(0, 0);
  EXPECT_EQ(services.events, std::vector<std::string>{"ControlConfigChanged"});
  EXPECT_FALSE(SYNCTASK_has(CZYVDevice::KeyboardConfigureTask));
  EXPECT_NE(device->Profile().keys[ZYVDEVICE_slot(3)], kSpace) << "nothing assigned";
}

// Ids -1 and 6 lie just outside the range. The load, default and save members answer S_FALSE for
// them.
TEST_F(ZyvDevice, InvalidDevicesAndActionsAreRefused) {
  for (int id : {-1, 6}) {
    EXPECT_EQ(call("GetInputDeviceConfig", {variantInt(id), variantObject(nullptr)}), S_FALSE) << id;
    EXPECT_EQ(call("DefaultInputDeviceConfig", {variantInt(id)}), S_FALSE) << id;
    EXPECT_EQ(call("SaveInputDeviceConfig", {variantInt(id)}), S_FALSE) << id;
  }
  // Configuring answers S_OK even for a bad device or action. It fires the event straight away and
  // starts nothing, so a page waiting for ControlConfigChanged is not left waiting.
  for (auto [id, action] : {std::pair{6, 0}, std::pair{0, 11}, std::pair{0, -1}}) {
    services.events.clear();
    EXPECT_EQ(call("ConfigureInputDeviceItem", {variantInt(id), variantInt(action)}), S_OK);
    EXPECT_EQ(services.events, std::vector<std::string>{"ControlConfigChanged"}) << id << " " << action;
    EXPECT_FALSE(device->Configuring());
  }
}

TEST_F(ZyvDevice, HoldingRightGivesOneEventForTheKeyboardEveryTenTicks) {
  host::DeviceScript& pad = machine.addJoystick("Generic USB Pad", {true, false, 2, 12, 1});
  listDevices();
  ASSERT_EQ(call("StartDevicePoll"), S_OK);
  EXPECT_TRUE(SYNCTASK_has(CZYVDevice::DevicePollTask));
  press(kRight);
  struct Step {
    uint32_t tick;
    bool event;
  };
  // A held direction repeats only when more than ten ticks have passed since its last event: 110 -
  // 100 = 10 is too soon, 111 - 100 = 11 is enough, and 120 - 111 = 9 is too soon again.
  for (Step step : {Step{100, true}, Step{105, false}, Step{110, false}, Step{111, true}, Step{120, false}}) {
    services.ticks = step.tick;
    services.events.clear();
    CZYVDevice::DevicePollTask(0, 0);
    PageHolder event;
    Variant success;
    ASSERT_EQ(callMethod(device, "GetDevicePoll", {variantObject(event.page)}, &success), S_OK);
    EXPECT_EQ(success.lVal, step.event ? 1 : 0) << step.tick;
    if (step.event) {
      EXPECT_EQ(event->values["deviceID"], "0");
      EXPECT_EQ(event->values["event"], "3");
      EXPECT_EQ(services.events, std::vector<std::string>{"DeviceInputDetected"});
    } else {
      // Without an event the member answers 0 and must leave the page untouched.
      EXPECT_TRUE(event->order.empty()) << step.tick;
    }
  }
  // A stick pushed right: the pad's event follows the keyboard's.
  press(kRight, false);
  pad.setAxis(0, 65535);
  services.ticks = 200;
  CZYVDevice::DevicePollTask(0, 0);
  PageHolder event;
  Variant success;
  callMethod(device, "GetDevicePoll", {variantObject(event.page)}, &success);
  EXPECT_EQ(success.lVal, 1);
  EXPECT_EQ(event->values["deviceID"], "1");
  EXPECT_EQ(event->values["event"], "3");
  // Without a main window the poll reads nothing.
  services.mainWindow = false;
  // Tick 300 is well past the repeat gap and the stick is still pushed, so the silence can come
  // only from the missing window.
  services.ticks = 300;
  services.events.clear();
  CZYVDevice::DevicePollTask(0, 0);
  EXPECT_TRUE(services.events.empty());
  ASSERT_EQ(call("StopDevicePoll"), S_OK);
  EXPECT_FALSE(SYNCTASK_has(CZYVDevice::DevicePollTask));
}

// An axis rests at 32768 and counts as pushed only when it is more than 24576 away: 24577 gives an
// event, 24576 does not. The events are 0 and 1 for low and high y, 2 and 3 for low and high x.
TEST_F(ZyvDevice, StickDirectionsPassTheThresholdOnly) {
  host::DeviceScript& pad = machine.addJoystick("Generic USB Pad", {true, false, 2, 12, 1});
  listDevices();
  call("StartDevicePoll");
  struct Row {
    int32_t x, y;
    int32_t event;  // -1: none
  };
  // The last row pushes both axes past the threshold, x by 32767 and y by 32768. The answer is 3,
  // so the x axis decides even when y is further out.
  const Row rows[] = {{32768 + 24577, 32768, 3}, {32768 + 24576, 32768, -1}, {32768 - 24577, 32768, 2},
                      {32768, 32768 + 24577, 1}, {32768, 32768 - 24577, 0},  {32768 - 24576, 32768 - 24576, -1},
                      {65535, 0, 3}};
  uint32_t tick = 1000;
  for (const Row& row : rows) {
    pad.setAxis(0, row.x);
    pad.setAxis(1, row.y);
    // Moves the clock 20 ticks for each row, more than the ten-tick repeat gap, so a row without
    // an event is silent because of its stick position.
    services.ticks = tick += 20;
    CZYVDevice::DevicePollTask(0, 0);
    PageHolder event;
    Variant success;
    callMethod(device, "GetDevicePoll", {variantObject(event.page)}, &success);
    EXPECT_EQ(success.lVal, row.event < 0 ? 0 : 1) << row.x << "," << row.y;
    if (row.event >= 0) {
      EXPECT_EQ(event->values["event"], std::to_string(row.event)) << row.x << "," << row.y;
    }
  }
}

// Works in two parts: a save with nothing loaded must leave the user file as it was, and a saved
// change must be found by an object that did not make it.
TEST_F(ZyvDevice, ASavedProfileIsReadBackByANewObject) {
  const std::string path = USERLOG_path();
  // Nothing loaded: saving the last device writes nothing.
  ASSERT_EQ(call("GetInputDeviceConfig", {variantInt(0), variantObject(nullptr)}), S_OK);
  std::ifstream before(path, std::ios::binary);
  // If the file does not exist, both reads give no bytes, so the comparison also fails when the
  // save creates a file with content.
  const std::vector<char> bytesBefore{std::istreambuf_iterator<char>(before), std::istreambuf_iterator<char>()};
  CZYVDevice* fresh = CZYVDevice::Create();
  ASSERT_NE(fresh, nullptr);
  // Id 5 is the last valid device. This new object has loaded nothing, so the save answers S_OK
  // without writing.
  EXPECT_EQ(callMethod(fresh, "SaveInputDeviceConfig", {variantInt(5)}), S_OK);
  std::ifstream after(path, std::ios::binary);
  EXPECT_EQ(bytesBefore, (std::vector<char>{std::istreambuf_iterator<char>(after), std::istreambuf_iterator<char>()}));
  fresh->Release();

  call("ConfigureInputDeviceItem", {variantInt(0), variantInt(0)});
  press(kSpace);
  CZYVDevice::KeyboardConfigureTask(0, 0);
  ASSERT_EQ(call("SaveInputDeviceConfig", {variantInt(0)}), S_OK);
  // A second new object has no profile in memory, so "Space" can reach its page only through the
  // saved file.
  fresh = CZYVDevice::Create();
  PageHolder page;
  ASSERT_EQ(callMethod(fresh, "GetInputDeviceConfig", {variantInt(0), variantObject(page.page)}), S_OK);
  EXPECT_EQ(page->values["Action1"], "Space");
  fresh->Release();
}

}  // namespace
