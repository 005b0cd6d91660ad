// A fight in a running match: once play stops for it, the fighters' role
// chains reach the fighter node, so a computer fighter throws punches, and the
// other skaters gather to watch.
#include <gtest/gtest.h>

#include "cmn/ai/actions/momentum.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/fights/fight_block.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"

namespace {

// Follows handle, skater, role and role list to the chain. A missing link on the way gives false,
// so callers need not check the handle first.
bool InChain(int handle, int node) {
  const Skater* s = SKATER_Get(handle);
  const RoleList* list = s && s->role ? ROLE_GetList(s->role->roleList) : nullptr;
  return list && ROLE_IsInChain(list, node);
}

// Runs the real director from the start of a match, so the fight arises from simulation steps and
// not from a prepared fight block.
class FightInAMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    g_GameSetup = {};
    g_GameSetup.data.rulesWord |= 1u << 23;  // fighting on
    AI_InitObjects();
    AIARENA_SetRinkSize();
    DIR_Init();
    // Steps until play is live; the limit turns a match that never starts into a failed assertion
    // instead of a hang.
    for (int step = 0; step < 4000 && GAMEFLOW_GetState() != GAMEFLOW_LIVE; ++step) DIR_SimStep();
    ASSERT_EQ(GAMEFLOW_GetState(), GAMEFLOW_LIVE);
    // Tough enough to be nominated.
    for (int handle = 0; handle < 40; ++handle)
      if (Skater* s = SKATER_Get(handle)) s->baseRatings[13] = 60;
  }
  // The match lives in globals shared with the other tests of the process, so each part touched
  // here is put back.
  void TearDown() override {
    FIGHT_Reset();
    MOMENTUM_ResetAll();
    g_GameSetup = {};
    RULES_ResetWorld();
    GAMEFLOW_Reset();
    GAME_SetPeriod(0);
    g_AD.faceoff = {};
    EVENTS_Shutdown();
  }
};

TEST_F(FightInAMatch, TheFightersFightInNodeFiveAndPlayResumesAfterTheBout) {
  // These flags latch, because the conditions hold in different steps of the bout.
  bool fighterNodes = false, watcher = false, thrown = false, ended = false;
  int step = 0;
  for (; step < 6000 && !(ended && GAMEFLOW_GetState() == GAMEFLOW_LIVE); ++step) {
    // Momentum is fed to both teams only until the first fight has begun or been counted. Feeding
    // it longer could bring a second fight and spoil the count of 1.
    if (!FIGHT_IsActive() && GAME_GetFightCount() == 0) {
      MOMENTUM_Add(0, MOMENTUM_MAX);
      MOMENTUM_Add(1, MOMENTUM_MAX);
    }
    DIR_SimStep();
    // Must stay ahead of the continue, which skips steps without engaged fighters. It needs a
    // punch from an earlier step, so the time before the fight does not count as its end.
    ended = ended || (thrown && !FIGHT_IsActive());
    int a = -1, b = -1;
    if (!FIGHT_IsEngaged() || !FIGHT_GetFighters(&a, &b)) continue;
    // Both fighters must be in the node in the same step.
    fighterNodes = fighterNodes || (InChain(a, ROLE_NODE_FIGHTER) && InChain(b, ROLE_NODE_FIGHTER));
    for (int slot = 1; slot <= 5; ++slot) {
      const int h = MATCH_GetOnIce(0).slots[slot];
      // Skips empty slots and team 0's own fighter, leaving only his teammates as possible
      // watchers.
      watcher = watcher || (h >= 0 && h != a && InChain(h, ROLE_NODE_FIGHT_WATCHER));
    }
    thrown = thrown || FIGHT_Block().move != 0;
  }
  EXPECT_TRUE(fighterNodes) << "both fighters in node 5 during the bout";
  EXPECT_TRUE(watcher) << "a teammate watches from node 6";
  EXPECT_TRUE(thrown) << "the computer fighters chose a move";
  EXPECT_TRUE(ended) << "the bout ended";
  EXPECT_EQ(GAME_GetFightCount(), 1);
  EXPECT_EQ(GAMEFLOW_GetState(), GAMEFLOW_LIVE) << "play resumed after " << step << " steps";
}

}  // namespace
