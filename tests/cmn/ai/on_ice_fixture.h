#pragma once
// A match with real lines on the ice: each team's line bytes name its
// players (forward lines 0-11, defence pairs 12-17, goalies 18 and 19,
// shooters 3-7), the first lines are set and play has started.

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"

inline void ONICE_StartMatch() {
  GAMESETUP_Reset(&g_GameSetup);
  for (GameSetupTeam& team : g_GameSetup.data.teams) {
    for (int i = 0; i < 18; ++i) team.lines[i] = uint8_t(i);
    team.lines[52] = 18;
    team.lines[53] = 19;
    for (int i = 0; i < 5; ++i) team.lines[54 + i] = uint8_t(3 + i);
  }
  GAME_ResetState();
  GAMEFLOW_Reset();
  MATCH_ResetTeams();
  ACTOR_ResetSlots();
  EVENTS_Init();
  SLIDERS_Apply(g_GameSetup.data.sliders);
  SKATER_ResetWorld();
  ACTOR_StartPlay();
}
