/*
 * Drives the in-game input layer with scripted keys, mouse messages, pad events and fake ticks,
 * and compares what comes out with literal codes. Key messages wait in a ring until GMInputTask
 * turns them into handler calls, queued characters, pad events or commands. GMProcessPadEvents
 * then turns pad events into commands, line change requests or posted messages. Reading a ring
 * empties it, so padEvents() and commands() both check and clear. Menu mode, the whistle and the
 * game setup decide the route, so the tests set them before the input arrives.
 */
#include "gamemenu/ingame_input.h"

#include <gtest/gtest.h>

#include <vector>

#include "captured_prints.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/key_table.h"
#include "fake_tick_source.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/pause_menu.h"
#include "input_rig.h"
#include "platform/input/input_pace.h"
#include "platform/runtime/timer.h"

namespace {

// Key handlers receive nothing but the key code, so recordKey has to leave its trace in a global,
// which SetUp clears for each test.
std::vector<int> calledCodes;
void recordKey(int code) { calledCodes.push_back(code); }

constexpr uint8_t kScanF1 = 0x3B;
constexpr uint8_t kScanF11 = 0x57;

class GMInput : public InputRig {
 protected:
  void SetUp() override {
    InputRig::SetUp();
    calledCodes.clear();
  }
};

// Two different held keys can lead to one slot: indexes 0x2A and 0x36 both turn F1 into 0x5400.
// The plain key must stay silent, since F1 alone would push the pad event {0, 7, 9}.
TEST_F(GMInput, AFunctionKeyWithAModifierCallsTheModifiedSlotsHandler) {
  struct Row {
    uint8_t virtualKey;
    uint8_t scanCode;
    int modifierIndex;  // keyboard-state index held, 0 for none
    int called;
  };
  const Row rows[] = {{VK_F1, kScanF1, 0x2A, 0x5400},  {VK_F1, kScanF1, 0x36, 0x5400},
                      {VK_F1, kScanF1, 0x1D, 0x5E00},  {VK_F1, kScanF1, 0xB8, 0x6800},
                      {VK_F11, kScanF11, 0x2A, 0x8900}, {VK_F11, kScanF11, 0x9D, 0x8B00},
                      {VK_F11, kScanF11, 0x38, 0x8D00}};
  for (const Row& row : rows) {
    calledCodes.clear();
    GMSetKeyHandler(row.called, recordKey, 1);
    // pressKey sends no message for the modifier, so the keyboard state is the one place it shows.
    // It stays down until GMInputTask has run.
    machine.keyboard().setKey(row.modifierIndex, true);
    pressKey(row.virtualKey, row.scanCode);
    GMInputTask(0, 0);
    machine.keyboard().setKey(row.modifierIndex, false);
    EXPECT_EQ(calledCodes, std::vector<int>{row.called}) << std::hex << row.called;
    EXPECT_TRUE(padEvents().empty()) << "the plain key's handler was not called";
    // The first two rows share slot 0x5400, so each row empties the slot it filled.
    GMSetKeyHandler(row.called, nullptr, 1);
  }
}

// A refused GMSetKeyHandler hands back the handler it was given. The closing check on calledCodes
// proves that recordKey was never stored, whatever the return value says.
TEST_F(GMInput, FunctionKeysPushPadEventsAndTheirSlotsCannotBeReplaced) {
  struct Row {
    uint8_t virtualKey;
    uint8_t scanCode;
    std::vector<int> event;
  };
  // An event reads side, position, code: F1 gives side 0, position 7, code 9, and F9 gives the
  // same code for side 1.
  const Row rows[] = {{VK_F1, 0x3B, {0, 7, 9}},       {VK_F1 + 1, 0x3C, {0, 7, 11}}, {VK_F1 + 2, 0x3D, {0, 7, 10}},
                      {VK_F4, 0x3E, {0, 7, 12}},      {VK_F1 + 4, 0x3F, {0, 7, 3}},  {VK_F1 + 7, 0x42, {1, 7, 3}},
                      {VK_F1 + 8, 0x43, {1, 7, 9}},   {VK_F10, 0x44, {1, 7, 11}},    {VK_F11, 0x57, {1, 7, 10}},
                      {VK_F12, 0x58, {1, 7, 12}}};
  for (const Row& row : rows) {
    // F1 to F10 run from 0x3B00 in steps of 0x100, so F10 is 0x3B00 + 9 * 0x100 = 0x4400. F11 and
    // F12 do not continue that run and need their own codes.
    const int code = row.virtualKey == VK_F11 ? 0x8700
                     : row.virtualKey == VK_F12 ? 0x8800
                                                : 0x3B00 + (row.virtualKey - VK_F1) * 0x100;
    EXPECT_EQ(GMSetKeyHandler(code, recordKey, 1), recordKey) << "the slot is locked";
    pressKey(row.virtualKey, row.scanCode);
    GMInputTask(0, 0);
    EXPECT_EQ(padEvents(), row.event) << std::hex << code;
  }
  EXPECT_TRUE(calledCodes.empty());
}

TEST_F(GMInput, KeysOfExtendedCodesPastTheTableAreRefused) {
  capturePrints(PRINT_INPUT);
  // The high byte 0x8F is 143, and 128 + 143 = 271 is the last slot. One step further, 0x9000,
  // gets -1, and setting or calling a handler there must be refused instead of reaching past the
  // table.
  EXPECT_EQ(GMKeySlot(0x8F00), 271);
  EXPECT_EQ(GMKeySlot(0x9000), -1);
  EXPECT_EQ(GMKeySlot(-1), -1);
  EXPECT_EQ(GMSetKeyHandler(0x9000, recordKey, 1), recordKey);
  EXPECT_FALSE(GMCallKeyHandler(0x9000));
  EXPECT_TRUE(printedLine("GMSetKeyHandler - key code 0x9000 has no slot"));
}

TEST_F(GMInput, TheSixteenthQueuedKeyIsDropped) {
  // The ring keeps one key fewer than its size, so of the characters from 'a' on the last one sent
  // is lost and the earlier ones stay in order.
  for (int key = 0; key < GM_KEY_RING; ++key) pressKey(0, static_cast<uint8_t>(0x10 + key), static_cast<uint8_t>('a' + key));
  // At four keys a run, four runs are enough to move all fifteen kept keys on; fewer would leave
  // some behind and fail the count.
  for (int run = 0; run < 4; ++run) GMInputTask(0, 0);  // four keys a run
  std::vector<uint32_t> queued;
  while (uint32_t code = GMNextQueuedEvent()) queued.push_back(code);
  ASSERT_EQ(queued.size(), static_cast<size_t>(GM_KEY_RING - 1));
  EXPECT_EQ(queued.front(), uint32_t{'a'});
  EXPECT_EQ(queued.back(), uint32_t{'a' + GM_KEY_RING - 2});
}

// A full ring keeps its oldest entries and refuses the newcomer. Pad events come back as three
// numbers each, hence the factor 3 in the size.
TEST_F(GMInput, EveryRingDropsWhatDoesNotFit) {
  for (int i = 0; i < GM_PAD_RING; ++i) EXPECT_EQ(GMPushPadEvent(0, 1, 20 + i), i < GM_PAD_RING - 1) << i;
  EXPECT_EQ(padEvents().size(), static_cast<size_t>(3 * (GM_PAD_RING - 1)));
  for (int i = 0; i < GM_COMMAND_RING; ++i) GMPushCommand(40 + i);
  EXPECT_EQ(commands(), (std::vector<int>{40, 41, 42}));
  for (int i = 0; i < GM_REQUEST_RING; ++i) EXPECT_EQ(GMPushRequest(57, 1, i, 2 * i), i < GM_REQUEST_RING - 1 ? 1 : 0);
  GMRequest request;
  // The first request out has x 0, so requests leave in the order they came. The reset then has to
  // discard the rest.
  ASSERT_EQ(GMPopRequest(&request), 1);
  EXPECT_EQ(request.x, 0);
  GMResetRequestRings();
  EXPECT_EQ(GMPopRequest(&request), 0);
  EXPECT_FALSE(GMPushPadEvent(2, 0, 1)) << "no third side";
}

// The pause hangs on the change from held to released, so each row samples one frame with the key
// down and one with it up before the pad events are processed.
TEST_F(GMInput, EscapeReleasedRequestsThePauseByMenuStateAndGameMode) {
  struct Row {
    int gameMode;
    int menuRequest;  // the pending in-game menu request, 0 for none
    int menuSide;     // the side put in menu mode, -1 for none
    std::vector<int> commands;
    bool modeMessage;
  };
  const Row rows[] = {{0, 0, -1, {}, true}, {0, 1, 0, {18}, false}, {0, 1, 1, {32}, false}, {4, 0, -1, {18}, false}};
  for (const Row& row : rows) {
    g_GameSetup.data.gameMode = static_cast<uint8_t>(row.gameMode);
    g_InputPaceHooks.request(row.menuRequest);
    if (row.menuSide >= 0) {
      // Side 2 stands for both sides, so exactly one side is in menu mode after the next call.
      GMSetMenuMode(2, 0);
      GMSetMenuMode(row.menuSide, 1);
    }
    machine.keyboard().setKey(1, true);
    frame();
    EXPECT_TRUE(padEvents().empty()) << "nothing while Escape is held";
    machine.keyboard().setKey(1, false);
    frame(0);
    GMProcessPadEvents();
    EXPECT_EQ(commands(), row.commands) << "game mode " << row.gameMode << ", menu side " << row.menuSide;
    uint8_t chain[GM_MESSAGE_BYTES] = {};
    const bool posted = CtrlQueue::Pop(GMCommandQueue(), chain, sizeof chain) != nullptr;
    EXPECT_EQ(posted, row.modeMessage);
    if (posted) {
      // The first byte is the message's own length, 8 here. GMPostMenuMode(1) yields the same
      // bytes in input_frame_test.cpp.
      EXPECT_EQ(std::vector<uint8_t>(chain, chain + 8), (std::vector<uint8_t>{8, 1, 14, 0, 1, 0, 0, 0}));
    }
    GMSetMenuMode(2, 0);
  }
  GMCloseAllMenus();
}

// Puts the keyboard on side 0, gives that team a line change bit and runs the timer from a source
// the test steps by hand, so waits are exact to the tick. The source is a member, so it exists
// before TIMER_init and outlives TIMER_stop.
class GMInputLineChange : public GMInput {
 protected:
  void SetUp() override {
    GMInput::SetUp();
    ASSERT_EQ(TIMER_init(120), 120);
    claim(0, GM_KEYBOARD_POSITION);
    g_GameSetup.data.teamSettings[0] = 0x100;
  }
  void TearDown() override {
    TIMER_stop();
    GMInput::TearDown();
  }
  void request(int position = GM_FUNCTION_KEY_POSITION) {
    GMPushPadEvent(0, position, GM_PAD_LINE_CHANGE);
    GMProcessPadEvents();
  }
  FakeTickSource ticks;
};

TEST_F(GMInputLineChange, ASecondRequestWithinThirtyTicksIsIgnored) {
  CLOCK_SetStopped(false);
  request(0);
  GMFrameUpdate();
  EXPECT_EQ(GMGetLineChangeRequest(0), 2) << "from a controller slot";
  EXPECT_TRUE(GMIsSideMenuOpen(0));
  EXPECT_EQ(GMGetMenuOwner(), 1) << "the keyboard's side takes the menus";
  // Tick 29 is still refused and tick 30 accepted. The refused request does not restart the wait,
  // or the one at tick 30 would fail too.
  for (int tick = 0; tick < 29; ++tick) ticks.tickOnce();
  request();
  EXPECT_TRUE(commands().empty()) << "ignored at tick 29";
  ticks.tickOnce();
  request();
  EXPECT_EQ(commands(), std::vector<int>{GM_CMD_LINE_CHANGE0}) << "a pending request with the menu open";
}

TEST_F(GMInputLineChange, ARequestAtTheFirstPeriodsStartIsIgnoredButNotAtALaterOnes) {
  struct Row {
    int period;
    bool accepted;
  };
  for (const Row& row : {Row{0, false}, Row{1, true}}) {
    GMClearLineChangeRequest(0);
    GAME_SetPeriod(row.period);
    // A full period length on the clock means the period has just begun. The thirty ticks that
    // follow rule out the repeat wait as the cause of a refusal.
    CLOCK_SetSeconds(CLOCK_GetPeriodLength());
    for (int tick = 0; tick < 30; ++tick) ticks.tickOnce();
    request();
    EXPECT_EQ(GMGetLineChangeRequest(0), row.accepted ? 1 : 0) << "period " << row.period;
  }
}

// No ticks pass between these requests, so the last one succeeds only because refused requests
// start no wait. Bit 0x200 serves as well as the fixture's 0x100.
TEST_F(GMInputLineChange, ARequestIsIgnoredWithoutTheTeamsLineChangeBitsOrInAShootout) {
  g_GameSetup.data.teamSettings[0] = 0;
  request();
  EXPECT_EQ(GMGetLineChangeRequest(0), 0);
  g_GameSetup.data.teamSettings[0] = 0x200;
  GAME_SetPeriod(GAME_SHOOTOUT_PERIOD);
  request();
  EXPECT_EQ(GMGetLineChangeRequest(0), 0);
  GAME_SetPeriod(0);
  request();
  EXPECT_EQ(GMGetLineChangeRequest(0), 1);
}

TEST_F(GMInput, QuickActionsPostMenuActionsInLivePlayOnly) {
  // Slot 6 is the first slot of side 1, at six slots a side.
  claim(6, GM_KEYBOARD_POSITION);
  GMPushPadEvent(1, 7, 10);
  GMProcessPadEvents();
  uint8_t chain[GM_MESSAGE_BYTES] = {};
  ASSERT_TRUE(CtrlQueue::Pop(GMCommandQueue(), chain, sizeof chain));
  EXPECT_EQ(std::vector<uint8_t>(chain, chain + 4), (std::vector<uint8_t>{4, 2, 9, 0}));
  // The event handled under the whistle is used up, not kept: no message appears once the whistle
  // is cleared.
  g_AD.whistle = 1;
  GMPushPadEvent(1, 7, 10);
  GMProcessPadEvents();
  EXPECT_FALSE(GMHasPendingMessage());
  GMPushPadEvent(0, 7, 9);  // side 0 has no controller
  g_AD.whistle = 0;
  GMProcessPadEvents();
  EXPECT_FALSE(GMHasPendingMessage());
}

TEST_F(GMInput, TheMouseHookQueuesButtonRequestsWhileAMenuIsUpAndPassesTheMessageOn) {
  GMSetMenuMode(0, 1);
  g_InputPaceHooks.request(1);
  intptr_t result = 0;
  // The position is packed with x in the low 16 bits and y above them, so 20 | 30 << 16 must come
  // back as x 20, y 30.
  WINDOW_callhandler(nullptr, WM_RBUTTONDOWN, 0, 20 | 30 << 16, &result);
  WINDOW_callhandler(nullptr, WM_LBUTTONUP, 0, 5 | 6 << 16, &result);
  GMRequest request;
  ASSERT_EQ(GMPopRequest(&request), 1);
  EXPECT_EQ((std::vector<int>{request.code, request.button, request.x, request.y}), (std::vector<int>{57, 2, 20, 30}));
  ASSERT_EQ(GMPopRequest(&request), 1);
  EXPECT_EQ((std::vector<int>{request.code, request.button, request.x, request.y}), (std::vector<int>{58, 1, 5, 6}));
  // The menu request is still pending here, so leaving menu mode is enough to stop the queueing.
  GMSetMenuMode(2, 0);
  WINDOW_callhandler(nullptr, WM_LBUTTONDOWN, 0, 0, &result);
  EXPECT_EQ(GMPopRequest(&request), 0);
  GMCloseAllMenus();
}

TEST_F(GMInput, ArrowKeysBecomeTheOwningSidesCommands) {
  GMSetMenuMode(1, 1);
  pressKey(VK_UP, 0x48);
  pressKey(VK_LEFT, 0x4B);
  GMInputTask(0, 0);
  EXPECT_EQ(commands(), (std::vector<int>{26, 29}));
  GMSetMenuMode(2, 0);
  pressKey(VK_UP, 0x48);
  GMInputTask(0, 0);
  EXPECT_TRUE(commands().empty());
}

// displayCursor moves a counter by one and returns the new value, so every probe also changes it.
// After the hide, raising -1 returns 0; four decrements then take it to -4, and the show must
// climb back to 0.
TEST_F(GMInput, TheSystemCursorCountEndsAtZeroShownAndMinusOneHidden) {
  for (int i = 0; i < 3; ++i) host::displayCursor(true);
  GMHideSystemCursor();
  EXPECT_FALSE(GMSystemCursorShown());
  EXPECT_EQ(host::displayCursor(true), 0) << "hidden at -1";
  for (int i = 0; i < 4; ++i) host::displayCursor(false);
  GMShowSystemCursor();
  EXPECT_TRUE(GMSystemCursorShown());
  EXPECT_EQ(host::displayCursor(false), -1) << "shown at 0";
  // The probe above left the count at -1, so this brings it back to 0.
  GMShowSystemCursor();
}

int volumeUpdatesSeen = 0;
void countVolumeUpdate() { ++volumeUpdatesSeen; }
void volumeTestPaceStart() {}
void volumeTestPaceStop() {}
int volumeTestPaceFrame(uint8_t*) { return 0; }
int32_t volumeTestPaceTime() { return 0; }

TEST_F(GMInput, ResumeAndRestartSetTheCrowdVolumesThroughTheMixUpdate) {
  volumeUpdatesSeen = 0;
  GMSetVolumeUpdate(countVolumeUpdate);
  INPUTPACE_install(volumeTestPaceStart, volumeTestPaceStop, volumeTestPaceFrame, volumeTestPaceTime);
  ASSERT_NE(g_InputPaceHooks.request1, nullptr);
  ASSERT_NE(g_InputPaceHooks.pace1, nullptr);
  g_InputPaceHooks.request1(1);  // resume
  EXPECT_EQ(volumeUpdatesSeen, 1);
  g_InputPaceHooks.pace1(1);  // restart
  EXPECT_EQ(volumeUpdatesSeen, 2);
  // With the test's function removed, a resume must leave the counter at 2 and get by without a
  // sound module.
  GMSetVolumeUpdate(nullptr);
  g_InputPaceHooks.request1(1);  // the mix's own update, without a sound module
  EXPECT_EQ(volumeUpdatesSeen, 2);
  INPUTPACE_install();
}

}  // namespace
