#pragma once
// A match with skater records and no world for the line and energy tests: a
// fresh set-up block, state records and team objects, the sliders applied,
// both teams at full strength and the game flow in live play.

#include <gtest/gtest.h>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"

class LinesFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    GAMEFLOW_Reset();
    MATCH_ResetTeams();
    ACTOR_ResetSlots();
    LINECHG_SetSwitches(true, true);
    for (int team = 0; team < 2; ++team) {
      setLineChange(team, 2);
      lineBytes(team)[52] = 18;
      lineBytes(team)[53] = 19;
    }
    SLIDERS_Apply(g_GameSetup.data.sliders);
    SKATER_ResetWorld();
    g_AD.period = 1;
    CLOCK_SetSeconds(700);
    CLOCK_SetStopped(false);
    setLive(true);
  }

  void TearDown() override {
    setLive(false);
    GAMESETUP_Reset(&g_GameSetup);
  }

  static void setLive(bool live) {
    g_GameFlow.state = live ? GAMEFLOW_LIVE : GAMEFLOW_NONE;
    g_AD.whistle = 0;
  }
  static void setLineChange(int team, uint32_t value) {
    uint32_t& word = g_GameSetup.data.teamSettings[team];
    word = (word & ~0x300u) | value << 8;
  }
  static void setStartingLine(int team, uint32_t line) {
    uint32_t& word = g_GameSetup.data.teamSettings[team];
    word = (word & ~(7u << 17)) | line << 17;
  }
  static uint8_t* lineBytes(int team) { return g_GameSetup.data.teams[team].lines; }
  static void setOnIce(int own, int other) {
    MATCH_GetCoach(0).skatersOnIce = static_cast<uint8_t>(own);
    MATCH_GetCoach(1).skatersOnIce = static_cast<uint8_t>(other);
  }
  // Every current rating of a player at value.
  static void setRatings(int handle, int value) {
    Skater* record = SKATER_Get(handle);
    for (uint8_t& rating : record->ratings) rating = static_cast<uint8_t>(value);
  }
};
