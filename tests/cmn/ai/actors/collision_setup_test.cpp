// The actors' collision set-up over the default data's geometry archive and
// player skeleton: the templates, the puck's body and the pool, and the
// groups the skaters on the ice hold.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "../on_ice_fixture.h"

#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/goalie.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "default_geomlib.h"
#include "file_fixture.h"
#include "geom_fixture.h"
#include "geomlib/groups/collision_groups.h"
#include "physics/physics_engine.h"
#include "player_skeleton_fixture.h"

namespace {

const char* const kModels[] = {"player-body",     "player-stick",    "goalie-body",
                               "goalie-stick",    "goalie-lblocker", "goalie-rblocker",
                               "goalie-ltrapper", "goalie-rtrapper", "net"};

class CollisionSetup : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    FLOW_SetServices(&quiet);
    GEOMLIB::GeomLib()->Init(&allocator, 200);
    tPhysicsEngine::Init();
    LoadDataPlayerSkeleton(home);
    writeDefaultGeomlibArchive(home.root / "game");
  }
  void TearDown() override {
    ACTOR_ReleaseCollisionGroups();
    COLLIDE_FreeModels();
    ACTOR_ForgetCollisionGroups();
    SKEL_ReleaseAll();
    tPhysicsEngine::Shutdown();
    GEOMLIB::GeomLib()->Shutdown();
    FLOW_SetServices(nullptr);
    FileSystemTest::TearDown();
  }

  // The pose slots of the groups taken from the pool.
  static std::set<int> takenSlots() {
    std::set<int> slots;
    for (int i = 0; i < COLLIDE_POOL_GROUPS; ++i)
      if (COLLIDE_IsGroupInUse(i)) slots.insert(COLLIDE_PoolGroup(i)->slot);
    return slots;
  }
  // The skaters (no goalies) in the current slots.
  static std::set<int> skatersOnIce() {
    std::set<int> handles;
    for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
      const int handle = ACTOR_GetSlot(slot);
      if (handle >= 0 && handle < ACTOR_PLAYERS && handle % 20 < 18) handles.insert(handle);
    }
    return handles;
  }

  FlowServices quiet;
  GameHeapAllocator allocator;
};

TEST_F(CollisionSetup, TheTemplatesPuckAndPoolComeFromTheGeometryArchive) {
  Actor_InitCollision();
  ASSERT_TRUE(ACTOR_IsCollisionReady());
  for (int slot = 0; slot < COLLIDE_TEMPLATES; ++slot) EXPECT_NE(COLLIDE_Template(slot), nullptr) << kModels[slot];
  EXPECT_NE(COLLIDE_Trapper(COLLIDE_LEFT_TRAPPER), nullptr);
  EXPECT_NE(COLLIDE_Trapper(COLLIDE_RIGHT_TRAPPER), nullptr);
  EXPECT_NE(COLLIDE_NetTemplate(), nullptr);
  EXPECT_NE(COLLIDE_PuckBody(), nullptr);
  for (int i = 0; i < COLLIDE_POOL_GROUPS; ++i) {
    EXPECT_FALSE(COLLIDE_IsGroupInUse(i)) << i;
    ASSERT_NE(COLLIDE_PoolGroup(i), nullptr) << i;
    EXPECT_EQ(COLLIDE_PoolGroup(i)->itemCount, 2) << "a body and a stick";
  }
}

TEST_F(CollisionSetup, EachActiveSkaterHoldsAGroupOnHisPoseSlotUntilHeLeaves) {
  Actor_InitCollision();
  ONICE_StartMatch();
  ACTOR_UpdateCollisionGroups();
  const std::set<int> onIce = skatersOnIce();
  ASSERT_EQ(onIce.size(), 10u);
  EXPECT_EQ(takenSlots(), onIce);
  for (int i = 0; i < COLLIDE_POOL_GROUPS; ++i) {
    if (!COLLIDE_IsGroupInUse(i)) continue;
    EXPECT_EQ(COLLIDE_PoolGroup(i)->skeleton, SKEL_PlayerSkeleton()) << i;
  }
  for (int handle : onIce) EXPECT_NE(SKEL_Instance(handle), nullptr) << handle;
  ACTOR_UpdateCollisionGroups();
  EXPECT_EQ(takenSlots(), onIce) << "a second pass changes nothing";

  // A line change in live play: the leaving skater gives his group back, the arriving one takes one.
  GAMEFLOW_SetState(GAMEFLOW_FACEOFF_SETUP);
  GAMEFLOW_BeginPlay();
  CLOCK_SetStopped(false);
  const int leaving = ACTOR_GetSlot(3);
  ACTOR_SetDesiredSlot(3, 6, 3);
  ACTOR_UpdateSlots();
  ACTOR_UpdateCollisionGroups();
  std::set<int> expected = onIce;
  expected.erase(leaving);
  expected.insert(6);
  EXPECT_EQ(takenSlots(), expected);
  EXPECT_EQ(SKEL_Instance(leaving), nullptr);

  ACTOR_ReleaseCollisionGroups();
  EXPECT_TRUE(takenSlots().empty());
}

TEST_F(CollisionSetup, EachGoalieHoldsAGoalieBodyOnHisPoseSlotWithTheBlockerOfHisHandedness) {
  Actor_InitCollision();
  ONICE_StartMatch();
  AI_InitObjects();
  ASSERT_TRUE(AI_ObjectsExist());
  // Goalies 19 and 39 have the handedness bit: the left blocker and right trapper.
  for (int team = 0; team < 2; ++team) {
    g_GameSetup.data.teams[team].players[18].flags &= ~(1u << 30);
    g_GameSetup.data.teams[team].players[19].flags |= 1u << 30;
  }
  GOALIE_CreateCollisionBodies();
  for (int i = 0; i < AI_WORLD_GOALIES; ++i) {
    const tGoalie* goalie = AI_GetGoalie(i);
    const CCollisionGroup* body = goalie->collisionBody;
    ASSERT_NE(body, nullptr) << i;
    EXPECT_EQ(body->slot, goalie->Handle());
    EXPECT_EQ(body->skeleton, SKEL_PlayerSkeleton());
    ASSERT_EQ(body->itemCount, 4);
    const bool left = goalie->Handle() % 20 == 19;
    EXPECT_STREQ(body->items[0]->name, "goalieBody");
    EXPECT_STREQ(body->items[2]->name, left ? "goalielBlocker" : "goalierBlocker") << goalie->Handle();
    EXPECT_STREQ(body->items[3]->name, left ? "goalierTrapper" : "goalielTrapper") << goalie->Handle();
  }
  // A second world reset replaces the bodies (the old ones freed: LeakSanitizer would tell).
  GOALIE_CreateCollisionBodies();
  for (int i = 0; i < AI_WORLD_GOALIES; ++i) EXPECT_NE(AI_GetGoalie(i)->collisionBody, nullptr);
  AI_ShutdownObjects();
}

// Without its archive the match goes on: no templates, yet the puck's body
// and a pool of empty groups.
TEST_F(CollisionSetup, AMissingArchiveLeavesTheTemplatesEmpty) {
  std::filesystem::remove(home.root / "game" / "geomlib" / "geomlib.viv");
  Actor_InitCollision();
  EXPECT_EQ(COLLIDE_Template(COLLIDE_PLAYER_BODY), nullptr);
  EXPECT_NE(COLLIDE_PuckBody(), nullptr);
  ASSERT_NE(COLLIDE_PoolGroup(0), nullptr);
  EXPECT_EQ(COLLIDE_PoolGroup(0)->itemCount, 0);
}

}  // namespace
