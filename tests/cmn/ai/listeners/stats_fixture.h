#pragma once
// A match's statistics with nothing else running: a fresh set-up block and
// game state, the skater records, no users, the broadcaster with the
// statistics listeners installed, the goalies 18 (team 0) and 38 (team 1) to
// play and in net, skaters in on-ice slots 1-5 and the clock running.

#include <gtest/gtest.h>

#include <cstring>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/listeners/stats_listeners.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/shootout_board.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/listeners/cues.h"
#include "cmn/ai/userassign/user_assign.h"

class StatsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    MATCH_ResetTeams();
    SKATER_CreateAll();
    USERASS_Init();
    SHOOTOUT_ClearMarks();
    ASSERT_TRUE(EVENTS_Init());
    STATS_RegisterListeners();
    CUE_RegisterListeners();  // the cues group counts the goal into the team's record
    g_AD.period = 0;
    g_AD.secondsLeft = 600;
    for (int team = 0; team < 2; ++team) {
      Coach& coach = MATCH_GetCoach(team);
      coach.goalieToPlay = coach.goalieInNet = team * 20 + 18;
      TeamOnIce& onIce = MATCH_GetOnIce(team);
      onIce.slots[0] = team * 20 + 18;
      for (int slot = 1; slot <= 5; ++slot) onIce.slots[slot] = team * 20 + slot - 1;
      onIce.slots[6] = -1;
    }
  }
  void TearDown() override {
    CUE_UnregisterListeners();
    STATS_UnregisterListeners();
    EVENTS_Shutdown();
    SKATER_DestroyAll();
    MATCH_ResetTeams();
    GAME_ResetState();
    GAMESETUP_Reset(&g_GameSetup);
  }

  // A goal of the scorer's team as the goal rule sends it.
  static void goal(int scorer, int goalie = -2, int assist1 = -1, int assist2 = -1, bool powerPlay = false,
                   bool shortHanded = false, bool shootout = false) {
    GoalRecord record;
    std::memset(&record, 0, sizeof record);
    const int team = scorer / 20;
    record.shootout = shootout ? 1 : 0;
    record.powerPlay = powerPlay ? 1 : 0;
    record.shortHanded = shortHanded ? 1 : 0;
    record.announce = 1;
    record.scoringTeam = static_cast<uint8_t>(team);
    record.scorerIndex = static_cast<uint8_t>(scorer);
    record.scorer = scorer;
    record.assist1 = assist1;
    record.assist2 = assist2;
    record.goalie = goalie == -2 ? (1 - team) * 20 + 18 : goalie;
    // Byte 30 is the score difference after the goal, not the strength.
    if (!shootout)
      record.scoreDifference = static_cast<int8_t>(MATCH_GetCoach(team).score + 1 - MATCH_GetCoach(1 - team).score);
    EVENTS_Send(22, &record);
  }

  static uint8_t* player(int handle) { return STATS_PlayerRecord(handle); }
  static uint32_t word(int handle, int offset) { return STATS_Read32(player(handle), offset); }
  static bool hasBits(int handle, int offset, uint32_t bits) { return (word(handle, offset) & bits) == bits; }
};
