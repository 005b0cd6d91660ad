#pragma once
// Both sides given a controller and the game clock running: what the
// line-change side menus need before they open.

#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "cmn/feng_support/ingame_menus.h"

inline void SideMenusMayOpen() {
  g_GameSetup.data.slotPads[0] = 1;
  g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE] = 2;
  GMApplyControllerSetup(1);
  CLOCK_SetStopped(false);
}
