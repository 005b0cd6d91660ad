#pragma once
// The match world as a headless test or benchmark needs it: default set-up,
// game state, rink, the sliders' match tuning, the 41 skater records and the
// AI objects bound to them, reset. True when the objects exist.

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"

inline bool MatchWorld_Create() {
  GAMESETUP_Reset(&g_GameSetup);
  GAME_ResetState();
  AIARENA_SetRinkSize();
  SLIDERS_ApplyMatchTuning();
  SKATER_CreateAll();
  AI_InitObjects();
  AI_ResetObjects();
  return AI_ObjectsExist();
}
