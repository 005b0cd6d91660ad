#pragma once
// The in-game input over the scripted input system: a headless main window
// whose key messages fill the key ring, the scripted keyboard and pads, the
// menus' queue and input started as at match start, and a match state with
// play live in the middle of the first period.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "cmn/ai/fights/fight_block.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/pads.h"
#include "gamemenu/controller_slots.h"
#include "gamemenu/ingame_input.h"
#include "host/input/scripted_input.h"
#include "host/window/window.h"
#include "platform/app/ctrl.h"
#include "platform/input/input.h"
#include "platform/window/window.h"
#include "queue_heap.h"

class InputRig : public ::testing::Test {
 protected:
  void SetUp() override {
    host::setInputSystem(&machine);
    makeQueueHeap();
    GAMESETUP_Reset(&g_GameSetup);
    g_AD.whistle = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
    FIGHT_Block().state = 0;
    GAME_SetPeriod(0);
    CLOCK_SetSeconds(600);
    CTRL_reset();
    window = host::createWindow("input", 0, 0, 64, 48, false, nullptr);
    ASSERT_NE(window, nullptr);
    setmainwindow(window, nullptr, false);
    WINDOW_enabledispatch(true);
    INPUT_start();
    INPUT_release();
    GMInitPads();
    GMInitMENU();
  }
  void TearDown() override {
    GMShutdownMENU();
    GAMESETUP_Reset(&g_GameSetup);
    INPUT_release();
    host::setInputSystem(nullptr);
    WINDOW_forgetmain();
    host::destroyWindow(window);
  }

  // The device table again with the controllers the machine has now; the pad count.
  int plugPads() {
    INPUT_release();
    return GMInitPads();
  }

  // The local machine's slot claims a position; the sides are assigned again.
  void claim(int slot, int position) {
    g_GameSetup.data.slotPads[slot] = static_cast<uint8_t>(position + 1);
    g_GameSetup.data.slotOwners[slot] = g_GameSetup.data.localPlayerId;
    g_GameSetup.data.slotControllers[slot] = static_cast<uint8_t>(position);
    GMAssignSides();
    GMApplyControllerSetup(1);
  }

  // A key as the host window delivers it: down (with its character) and up.
  void pressKey(uint8_t virtualKey, uint8_t scanCode, uint8_t character = 0) {
    intptr_t result = 0;
    const intptr_t lParam = 1 | intptr_t{scanCode} << 16;
    WINDOW_callhandler(window, WM_KEYDOWN, virtualKey, lParam, &result);
    if (character) WINDOW_callhandler(window, WM_CHAR, character, lParam, &result);
    WINDOW_callhandler(window, WM_KEYUP, virtualKey, lParam | intptr_t{0xC0000000}, &result);
  }

  // Every waiting pad event as (side, position, code) triples.
  std::vector<int> padEvents() {
    std::vector<int> events;
    int side, position, code;
    while (GMPopPadEvent(&side, &position, &code)) events.insert(events.end(), {side, position, code});
    return events;
  }

  std::vector<int> commands() {
    std::vector<int> codes;
    int code;
    while (GMPopCommand(&code)) codes.push_back(code);
    return codes;
  }

  std::vector<uint8_t> frame(int take = 1) {
    std::vector<uint8_t> bytes(INPUT_FRAME_BYTES);
    GMSampleInputFrame(bytes.data(), take);
    return bytes;
  }

  host::ScriptedInputSystem machine;
  host::Window* window = nullptr;
};
