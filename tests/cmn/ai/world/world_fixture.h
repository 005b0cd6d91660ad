#pragma once
// The 47 objects built, cleared and bound for period 0 over a fresh set-up
// and game state; no tacticians, trajectories or locomotion records.

#include <gtest/gtest.h>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"

class World : public ::testing::Test {
 protected:
  void SetUp() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    AIARENA_SetRinkSize();
    SKATER_CreateAll();
    ASSERT_TRUE(AI_BuildWorld());
    AI_ClearAndBindAll();
  }
  void TearDown() override {
    AI_FreeWorld();
    GAME_ResetState();
  }
};
