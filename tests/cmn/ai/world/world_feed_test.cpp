#include "cmn/ai/world/world_feed.h"

#include <gtest/gtest.h>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/choreo.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"

namespace {

class WorldFeed : public ::testing::Test {
 protected:
  void SetUp() override {
    GAMESETUP_Reset(&g_GameSetup);
    GAME_ResetState();
    MATCH_ResetTeams();
    ACTOR_ResetSlots();
    SLIDERS_Apply(g_GameSetup.data.sliders);
    AIARENA_SetRinkSize();
    SKATER_ResetWorld();
    RULES_ResetWorld();
    ASSERT_TRUE(AI_BuildWorld());
    AI_ClearAndBindAll();
    // Player 2 of team 0 among five of team 1 and a goalie.
    const struct {
      int handle, role;
      CFVector3 at;
    } placed[] = {{2, 3, {0, 0, 0}},      {21, 3, {0, 0, -300}}, {22, 4, {600, 0, 0}},
                  {23, 5, {0, 0, 700}},   {38, 0, {0, 0, -100}}, {25, 1, {2000, 0, 0}}};
    // Everyone else stands far off along the boards.
    for (int handle = 0; handle < AI_WORLD_PLAYERS; ++handle)
      AI_GetObject(handle)->SetPosition({-3000.0f, 0.0f, 200.0f * static_cast<float>(handle - 20)});
    int slot = 0;
    for (const auto& p : placed) {
      ACTOR_SetDesiredSlot(slot++, p.handle, p.role);
      AI_GetObject(p.handle)->SetPosition(p.at);
    }
    ACTOR_StartPlay();  // the desired slots on the ice at once, as at a faceoff
    SKATER_RebuildLists();
  }
  void TearDown() override {
    AI_FreeWorld();
    ACTOR_ResetSlots();
    RULES_ResetWorld();
    GAME_ResetState();
  }
};

TEST_F(WorldFeed, MasksMarkNearAndFarOpponentsByOctantInTheAttackingFrame) {
  uint8_t nearMask = 0xFF, farMask = 0xFF;
  AI_NearbyOpponentOctants(SKATER_Get(2), 1, &nearMask, 480, &farMask, 1056);
  // 21 ahead and near (octant 0); 22 to the side and far (octant 6); 23
  // behind a player who is behind him, left out; the goalie and 25 neither.
  EXPECT_EQ(nearMask, 1u << 0);
  EXPECT_EQ(farMask, 1u << 6);
  AI_UpdateProximityMasks();
  EXPECT_EQ(SKATER_Get(2)->role->innerMask, 1u << 0);
  EXPECT_EQ(SKATER_Get(2)->role->outerMask, 1u << 6);
  // Seen from goalie 38, who attacks +z: player 2 is 100 ahead of him.
  AI_NearbyOpponentOctants(SKATER_Get(38), 0, &nearMask, 720, &farMask, 1440);
  EXPECT_EQ(nearMask, 1u << 0);
  AI_NearbyOpponentOctants(nullptr, 1, &nearMask, 480, &farMask, 1056);
  EXPECT_EQ(nearMask | farMask, 0);
}

TEST_F(WorldFeed, TheRulesSeeThePuckAndThePlayersMove) {
  AI_GetPuck()->SetPosition({120, 5, -900});
  SKATER_SetCarrier(SKATER_Get(22));
  AI_FeedRulesWorld();
  const RulesWorld& world = RULES_World();
  EXPECT_EQ(world.puck.position, (CFVector3{120, 5, -900}));
  EXPECT_EQ(world.carrier, 22);
  EXPECT_EQ(world.players[22].onIce, 1);
  EXPECT_EQ(world.players[22].body, (CFVector3{600, 0, 0}));
  EXPECT_EQ(world.players[38].goalie, 1);
  EXPECT_EQ(world.players[5].onIce, 0) << "not in position";
  EXPECT_EQ(AI_GetObject(22)->fields.offIce, 0);
  EXPECT_EQ(AI_GetObject(5)->fields.offIce, 1);
  MATCH_GetOnIce(1).slots[0] = 38;
  AI_FeedRulesWorld();
  EXPECT_EQ(world.goalieInNet[1], 38) << "the team's position 0";
  auto* fighter = static_cast<tPlayer*>(AI_GetObject(22));
  fighter->player.fighting = 1;
  fighter->fields.offIce = fighter->fields.offIceCollisions = 1;
  AI_FeedRulesWorld();
  EXPECT_EQ(fighter->fields.offIceCollisions, 1) << "a fighter keeps the fight's off-ice bytes";
  fighter->player.fighting = 0;
  AI_FeedRulesWorld();
  EXPECT_EQ(fighter->fields.offIce, 0);
  AI_GetObject(22)->SetPosition({650, 0, 40});
  AI_GetPuck()->SetPosition({130, 0, -880});
  SKATER_SetCarrier(SKATER_Get(21));
  AI_FeedRulesWorld();
  EXPECT_EQ(world.players[22].body, (CFVector3{650, 0, 40}));
  EXPECT_EQ(world.puck.position, (CFVector3{130, 0, -880}));
  EXPECT_EQ(world.carrier, 21);
  EXPECT_EQ(world.previousCarrier, 22);
}

TEST_F(WorldFeed, AChangedOffPlayerStaysOffTheIceFromTheBenchDoorUntilASlotTakesHimBack) {
  CAIObject& player = *AI_GetObject(2);
  AI_FeedRulesWorld();
  EXPECT_EQ(player.fields.offIce, 0);
  // Changed off: out of the on-ice slots, still in his team's position until it takes him out.
  ACTOR_SetDesiredSlot(0, 5, 3);
  ACTOR_StartPlay();
  SKATER_RebuildLists();
  SKATER_Get(2)->presence = 2;
  AI_FeedRulesWorld();
  EXPECT_EQ(player.fields.offIce, 0) << "on the ice while he skates to the bench";
  EXPECT_EQ(RULES_World().players[2].onIce, 1);
  BENCH_StepOffIce(&player);
  for (int frame = 0; frame < 3; ++frame) {
    AI_FeedRulesWorld();
    EXPECT_EQ(player.fields.offIce, 1) << "off from the bench door";
    EXPECT_EQ(player.fields.offIceCollisions, 1);
    EXPECT_EQ(RULES_World().players[2].onIce, 0);
  }
  // The next line change puts him back on.
  ACTOR_SetDesiredSlot(0, 2, 3);
  ACTOR_StartPlay();
  SKATER_RebuildLists();
  AI_FeedRulesWorld();
  EXPECT_EQ(player.fields.offIce, 0);
  EXPECT_EQ(player.fields.offIceCollisions, 0);
  EXPECT_EQ(RULES_World().players[2].onIce, 1);
  // Out of position altogether: off.
  SKATER_Get(2)->presence = 0;
  AI_FeedRulesWorld();
  EXPECT_EQ(player.fields.offIce, 1);
}

}  // namespace
