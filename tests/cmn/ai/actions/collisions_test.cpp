// Player collisions: the rounded boards against a double-precision model,
// wall heights, the nearer net, the impulse, pairs pushed apart by their
// masses, busy pairs passing through, and the chance of knocking a net loose.
#include "cmn/ai/actions/collisions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include <memory>
#include <vector>

#include "../motion_fixture.h"
#include "anim/skeleton/player_skeleton.h"
#include "anim/skeleton/skeleton.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/fouls/puck_control.h"
#include "file_fixture.h"
#include "physics/physics_engine.h"
#include "player_skeleton_fixture.h"

namespace {

// The clearance of a sphere inside the rounded rectangle, in double precision:
// the distance to the nearest board minus the radius.
double ModelClearance(double x, double z, double r, double w, double l) {
  const double cx = w - 960.0, cz = l - 960.0;
  if (std::fabs(x) >= cx && std::fabs(z) >= cz) {
    const double dx = std::fabs(x) - cx, dz = std::fabs(z) - cz;
    return 960.0 - std::sqrt(dx * dx + dz * dz) - r;
  }
  if (std::fabs(z) >= cz) return l - std::fabs(z) - r;
  if (std::fabs(x) >= cx) return w - std::fabs(x) - r;
  return std::fmin(w - std::fabs(x), l - std::fabs(z)) - r;
}

TEST(Boards, ClearanceMatchesADoubleModelNearTheBoards) {
  AIARENA_SetRinkSize();
  const double w = g_RinkExtents.halfWidth, l = g_RinkExtents.halfLength;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> across(-w - 50.0, w + 50.0), along(-l - 50.0, l + 50.0);
  int tested = 0;
  for (int i = 0; i < 20000; ++i) {
    const CFVector3 p{static_cast<float>(across(random)), 0.0f, static_cast<float>(along(random))};
    const int region = PCLD_BoardRegion(p, 24.0f);
    if (region == 4) {
      EXPECT_GT(ModelClearance(p.x, p.z, 24.0, w, l), 0.0) << p.x << "," << p.z;
      continue;
    }
    CFVector3 n;
    const float d = PCLD_BoardDistance(&n, p, region, 24.0f);
    const double model = ModelClearance(p.x, p.z, 24.0, w, l);
    // Near a side board inside the corner rows the nearer board is the end's; only compare the region's own board.
    if ((region == 1 || region == 7) && std::fabs(p.x) >= w - 960.0) continue;
    ASSERT_NEAR(d, model, 0.05) << p.x << "," << p.z << " region " << region;
    EXPECT_NEAR(n.x * n.x + n.z * n.z, 1.0f, 1e-4f);
    ++tested;
  }
  EXPECT_GT(tested, 1000);
}

TEST(Boards, RegionsCornerCentreAndWalls) {
  AIARENA_SetRinkSize();
  const float w = g_RinkExtents.halfWidth, l = g_RinkExtents.halfLength;
  const float cx = w - 960.0f, cz = l - 960.0f;
  const struct {
    float x, z;
    int region;
  } rows[] = {{cx + 700, cz + 700, 0}, {0, l - 10, 1},        {-cx - 700, cz + 700, 2}, {w - 10, 0, 3},
              {0, 0, 4},               {-w + 10, 0, 5},       {cx + 700, -cz - 700, 6}, {0, -l + 10, 7},
              {-cx - 700, -cz - 700, 8}, {cx + 400, cz + 400, 4}};
  for (const auto& row : rows) EXPECT_EQ(PCLD_BoardRegion({row.x, 0, row.z}, 24.0f), row.region) << row.x << "," << row.z;
  // Exactly at a corner centre: no normal, the whole corner radius less the sphere's.
  CFVector3 n{9, 9, 9};
  EXPECT_EQ(PCLD_BoardDistance(&n, {cx, 0, cz}, 0, 24.0f), 960.0f - 24.0f);
  EXPECT_EQ(n.x, 0.0f);
  EXPECT_EQ(n.z, 0.0f);
  EXPECT_EQ(PCLD_BoardDistance(&n, {0, 0, 0}, 4, 24.0f), 0.0f);
  const struct {
    float z;
    int region;
    float height;
  } walls[] = {{119, 3, 552}, {120, 3, 168}, {-1440, 3, 168}, {1441, 3, 552}, {500, 5, 552}, {500, 1, 552}};
  for (const auto& row : walls) EXPECT_EQ(PCLD_WallHeight({w, 0, row.z}, row.region), row.height) << row.z;
}

class Collisions : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    tPhysicsEngine::Init();
    PCLD_CreatePairs();
    g_AD.whistle = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
  }
  // Play goes on after each whistle a loose net asks for.
  static void Live() {
    g_AD.whistle = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
  }
  void TearDown() override {
    PCLD_FreePairs();
    tPhysicsEngine::Shutdown();
    MotionWorld::TearDown();
  }
  // The object at (x, z) moving with the velocity (its previous position one step back).
  static void Moving(int handle, float x, float z, float vx, float vz) {
    Place(handle, x - vx, z - vz);
    Traj(handle).BeginStep();
    Traj(handle).InitPosition(x, 0, z);
    Traj(handle).state.previousPosition = {x - vx, 0, z - vz};
    Traj(handle).SetVelocity({vx, 0, vz});
    Tact(handle).fields.maxSpeed = 60.0f;
  }
};

TEST_F(Collisions, TheNearerNetInRangeTheFirstOnATie) {
  const float netZ = g_RinkExtents.goalLine - 10.0f;
  EXPECT_EQ(AI_NetWithinRange({0, 0, netZ - 100}, 720), AI_GetObject(AI_NET_1));
  EXPECT_EQ(AI_NetWithinRange({0, 0, -netZ + 100}, 720), AI_GetObject(AI_NET_0));
  EXPECT_EQ(AI_NetWithinRange({0, 0, netZ - 720}, 720), nullptr) << "the bound is strict";
  EXPECT_EQ(AI_NetWithinRange({0, 0, 0}, 5000), AI_GetObject(AI_NET_0)) << "a tie keeps the first net";
}

TEST_F(Collisions, AnImpulseOnlyBetweenClosingPlayersAndNeverPastTheMaximum) {
  // Apart: nothing changes.
  Moving(3, 0, 0, 0, -4);
  Moving(23, 0, 100, 0, 4);
  PCLD_ApplyImpulse(&Object(3), &Object(23), {0, 0, 1}, 0.1f, 0.85f);
  EXPECT_EQ(Traj(3).state.velocity.z, -4.0f);
  EXPECT_EQ(Traj(23).state.velocity.z, 4.0f);
  // Head on, equal masses: the normal speeds swap, damped by the restitution.
  Moving(3, 0, 0, 3, 10);
  Moving(23, 0, 100, 0, -10);
  g_GameSetup.data.teams[0].players[3].ratings[0] = 200u << 10;
  g_GameSetup.data.teams[1].players[3].ratings[0] = 200u << 10;
  PCLD_ApplyImpulse(&Object(3), &Object(23), {0, 0, 1}, 0.1f, 0.85f);
  EXPECT_NEAR(Traj(3).state.velocity.z, -10.0f * 0.1f + 0.0f, 0.6f);
  EXPECT_NEAR(Traj(3).state.velocity.x, 3.0f * 0.85f, 1e-4f) << "the sliding speed kept at 0.85";
  EXPECT_NEAR(Traj(3).state.velocity.z + Traj(23).state.velocity.z, 0.0f, 1e-3f) << "momentum kept";
  // A light player hit by a heavy one never leaves faster than his maximum.
  g_GameSetup.data.teams[0].players[3].ratings[0] = 100u << 10;
  g_GameSetup.data.teams[1].players[3].ratings[0] = 1000u << 10;
  Moving(3, 0, 0, 0, 0);
  Moving(23, 0, 100, 0, -50);
  Tact(3).fields.maxSpeed = 30.0f;
  PCLD_ApplyImpulse(&Object(23), &Object(3), {0, 0, -1}, 1.0f, 1.0f);
  EXPECT_LE(std::fabs(Traj(3).state.velocity.z), 30.0f);
  EXPECT_EQ(Traj(3).state.velocity.z, -30.0f);
}

TEST_F(Collisions, OverlappingPlayersArePushedApartByTheirMassesUnlessBothAreBusy) {
  g_GameSetup.data.teams[0].players[3].ratings[0] = 100u << 10;
  g_GameSetup.data.teams[1].players[3].ratings[0] = 300u << 10;
  const float ma = static_cast<float>(100) * 0.45454544f, mb = static_cast<float>(300) * 0.45454544f;
  for (bool busy : {false, true}) {
    // Standing side by side, 60 apart across: the bodies (44 half wide) overlap by 28, moving apart.
    Moving(3, 0, 0, -1, 0);
    Moving(23, 60, 0, 1, 0);
    ACTION_GetState(3)->flags = busy ? uint32_t{ACTION_INITIATOR} : 0u;
    ACTION_GetState(23)->flags = busy ? uint32_t{ACTION_RECEIVER} : 0u;
    PCLD_Update();  // nobody on the ice: nothing
    EXPECT_EQ(Traj(3).Position().x, 0.0f);
    PCLD_RefreshBody(&Object(3));
    PCLD_RefreshBody(&Object(23));
    PCLD_CollidePair(&Object(3), &Object(23));
    const float gap = Traj(23).Position().x - Traj(3).Position().x;
    if (busy) {
      EXPECT_EQ(gap, 60.0f) << "busy players pass through";
      continue;
    }
    EXPECT_NEAR(gap, 88.0f, 0.05f) << "the whole overlap";
    EXPECT_NEAR(-Traj(3).Position().x / (Traj(23).Position().x - 60.0f), mb / ma, 0.05f) << "the lighter moves more";
    EXPECT_EQ(Traj(3).state.velocity.x, -1.0f) << "moving apart: no bounce";
  }
}

TEST_F(Collisions, TwoPlayersOnOneSpotPartAcrossTheRink) {
  Moving(3, 200, 300, 0, 0);
  Moving(23, 200, 300, 0, 0);
  PCLD_RefreshBody(&Object(3));
  PCLD_RefreshBody(&Object(23));
  PCLD_CollidePair(&Object(3), &Object(23));
  EXPECT_NEAR(Traj(23).Position().x - Traj(3).Position().x, 2.0f * tCanSkate::kBodyWidth, 0.05f);
  EXPECT_EQ(Traj(3).Position().z, 300.0f);
  EXPECT_EQ(Traj(23).Position().z, 300.0f);
}

TEST_F(Collisions, AGoalieBumpedByASkaterClearsTheSkatersContactWord) {
  Moving(3, 0, 0, 2, 0);
  Moving(18, 60, 0, 0, 0);
  ACTION_GetState(3)->contactWord = 5;
  PCLD_RefreshBody(&Object(3));
  PCLD_RefreshBody(&Object(18));
  PCLD_CollidePair(&Object(3), &Object(18));
  EXPECT_EQ(ACTION_GetState(3)->contactWord, 0);
}

TEST_F(Collisions, AHardCrashAlwaysKnocksTheNetLooseASlowOneAsAtFifty) {
  const float netZ = g_RinkExtents.goalLine - 10.0f;
  for (uint32_t seed : {1u, 77u, 123456u}) {
    g_AIRandomState = seed;
    Live();
    Moving(3, 0, netZ - 100, 0, 200);
    LINEUP_ResetActors();
    PCLD_TryDislodgeNet(&Object(3));
    EXPECT_EQ(LINEUP_GetActor(LINEUP_NET_DISLODGER), 3) << "the staged scenes' dislodger";
    EXPECT_GE(Traj(AI_NET_1).Speed(), 5.0f) << seed;
    EXPECT_LT(Traj(AI_NET_1).Speed(), 15.0f) << seed;
    Traj(AI_NET_1).SetSpeed(0);
  }
  // Speeds 20 and 50 draw the same chance: the same seed gives the same outcomes.
  auto loose = [&](float speed) {
    g_AIRandomState = 99;
    int count = 0;
    for (int frame = 0; frame < 4000; ++frame) {
      Live();
      Moving(3, 0, netZ - 100, 0, speed);
      PCLD_TryDislodgeNet(&Object(3));
      if (Traj(AI_NET_1).Speed() > 0.0f) ++count;
      Traj(AI_NET_1).SetSpeed(0);
    }
    return count;
  };
  const int at20 = loose(20.0f);
  EXPECT_EQ(loose(50.0f), at20);
  EXPECT_GT(at20, 0);
  EXPECT_LT(at20, 30) << "about 1 in 450";
  // Never a goalie, nor below 10, nor while play is stopped.
  Live();
  Moving(18, 0, netZ - 100, 0, 300);
  PCLD_TryDislodgeNet(&Object(18));
  Moving(3, 0, netZ - 100, 0, 9);
  PCLD_TryDislodgeNet(&Object(3));
  g_AD.whistle = 1;
  Moving(3, 0, netZ - 100, 0, 300);
  PCLD_TryDislodgeNet(&Object(3));
  EXPECT_EQ(Traj(AI_NET_1).Speed(), 0.0f);
}

TEST_F(Collisions, ThePassSeparatesPlayersOnTheIceAndKeepsThemInsideTheBoards) {
  const float w = g_RinkExtents.halfWidth;
  // Roster entries without a weight still bounce and part: no division by zero.
  g_GameSetup.data.teams[0].players[3].ratings[0] = 0;
  g_GameSetup.data.teams[1].players[3].ratings[0] = 0;
  for (int handle : {3, 23, 7}) {
    SKATER_Get(handle)->presence = 2;
    Object(handle).fields.offIce = 0;
    Object(handle).fields.offIceCollisions = 0;
  }
  Moving(3, 0, 0, -1, 0);
  Moving(23, 60, 0, 1, 0);
  Moving(7, w + 10.0f, 0, 4, 3);
  Tact(7).SetTarget(w + 10.0f, 0, 500);
  PCLD_Update();
  EXPECT_NEAR(Traj(23).Position().x - Traj(3).Position().x, 88.0f, 0.05f);
  EXPECT_NEAR(Traj(7).Position().x, w - 24.0f, 0.01f) << "back inside with the body point's radius";
  EXPECT_NEAR(Traj(7).state.velocity.x, -0.01f * 4.0f, 1e-3f) << "a 1% bounce";
  EXPECT_NEAR(Traj(7).state.velocity.z, 3.0f, 1e-4f) << "all of the sliding speed";
  EXPECT_NEAR(Tact(7).fields.target.x, w - 24.0f, 0.01f) << "the target moved with him";
  // Off the ice nobody is collided.
  Object(3).fields.offIce = 1;
  Moving(3, 0, 0, -1, 0);
  Moving(23, 60, 0, 1, 0);
  PCLD_Update();
  EXPECT_EQ(Traj(23).Position().x - Traj(3).Position().x, 60.0f);
}

TEST_F(Collisions, APlayerPushedInsideTheBoardsOntoANeighbourPushesHimToo) {
  const float w = g_RinkExtents.halfWidth;
  for (int handle : {3, 23}) {
    SKATER_Get(handle)->presence = 2;
    Object(handle).fields.offIce = 0;
    Object(handle).fields.offIceCollisions = 0;
  }
  // Apart (bodies 88 wide across) until the boards push 3 back inside onto 23.
  Moving(3, w + 10.0f, 0, 0, 0);
  Moving(23, w - 90.0f, 0, 0, 0);
  PCLD_Update();
  EXPECT_GE(Traj(3).Position().x - Traj(23).Position().x, 2.0f * tCanSkate::kBodyWidth - 0.05f)
      << "the pair met again after the boards and parted";
}

TEST_F(Collisions, APlayerSkatingIntoTheBackOfANetIsStoppedAtItBySideItLastSawApart) {
  tNet& net = *AI_GetNet(1);  // at +z, its back toward the end boards
  const float back = net.FrameCorner(2).z;
  ASSERT_NEAR(back, g_RinkExtents.goalLine - 10.0f + 167.0f, 0.01f);
  auto skateAt = [&](float z) {
    Moving(3, 0, z, 0, -5);
    Traj(3).SetFacing(g_Angle180);  // toward the net
  };
  // Apart: a side of the net separates them and is remembered.
  skateAt(back + 96.0f + 60.0f);
  EXPECT_FALSE(PCLD_CollideNet(&Object(3), &net));
  const int kept = PCLD_RememberedNetSide(3);
  ASSERT_GE(kept, 3) << "no side of his triangle has the whole net in front";
  const PCLD_Side side{net.FrameCorner(kept - 3), net.FrameNormal(kept - 3)};
  // His stick reaches 30 into the net: pushed back along that side until it
  // touches, with a 1% bounce of his speed into it.
  skateAt(back + 96.0f - 30.0f);
  const float into = -(side.normal.z * -5.0f);
  EXPECT_TRUE(PCLD_CollideNet(&Object(3), &net));
  EXPECT_GT(Traj(3).Position().z, back + 96.0f - 30.0f);
  static_cast<tCanSkate&>(Object(3)).UpdateReachZone();
  CFVector3 corners[3];
  for (int i = 0; i < 3; ++i) corners[i] = static_cast<tCanSkate&>(Object(3)).reachZone[i].point;
  EXPECT_NEAR(PCLD_MinSeparation(side, corners, nullptr, 3), 0.0f, 0.02f);
  const CFVector3 v = Traj(3).state.velocity;
  EXPECT_NEAR(v.x * side.normal.x + v.z * side.normal.z, 0.01f * into, 1e-3f);
  // A player overlapping a net with no side remembered is not pushed.
  PCLD_FreePairs();
  skateAt(back + 96.0f - 30.0f);
  EXPECT_TRUE(PCLD_CollideNet(&Object(3), &net));
  EXPECT_NEAR(Traj(3).Position().z, back + 96.0f - 30.0f, 0.01f);
  // The separation helpers.
  const CFVector3 points[3] = {{0, 0, 5}, {0, 0, -2}, {0, 0, 1}};
  int index = -1;
  EXPECT_EQ(PCLD_MinSeparation({{0, 0, 0}, {0, 0, 1}}, points, &index, 3), -2.0f);
  EXPECT_EQ(index, 1);
  EXPECT_FALSE(PCLD_AllInFront({{0, 0, 0}, {0, 0, 1}}, points, 3));
  EXPECT_TRUE(PCLD_AllInFront({{0, 0, -2}, {0, 0, 1}}, points, 3)) << "on the side counts as in front";
}

TEST_F(Collisions, AComputersGoalieIsNotCollidedWithTheNetsInPlayUnlessHisStateWordHoldsBit0x10) {
  tNet& net = *AI_GetNet(1);
  auto& goalie = static_cast<tPlayer&>(Object(18));
  for (int32_t word : {0, 0x2f, 0x10}) {
    goalie.stickValues[tPlayer::kShotKindWord] = word;
    PCLD_FreePairs();
    Moving(18, 0, net.FrameCorner(2).z + 500.0f, 0, 0);
    Traj(18).SetFacing(g_Angle180);
    EXPECT_FALSE(PCLD_CollideNet(&Object(18), &net)) << word;
    const float back = net.FrameCorner(2).z;
    Moving(18, 0, back + 40.0f, 0, -3);
    const bool met = PCLD_CollideNet(&Object(18), &net);
    EXPECT_EQ(met, word == 0x10) << word;
    if (met) {
      EXPECT_GT(Traj(18).Position().z, back + 40.0f) << "pushed back out of the net";
    } else {
      EXPECT_EQ(Traj(18).Position().z, back + 40.0f) << word;
    }
  }
}

TEST_F(Collisions, AnOpponentsBumpDisturbsTheCarrierATeamMatesDoesNot) {
  const struct {
    int carrier, other;
    bool hit;
  } rows[] = {{3, 23, true}, {23, 3, true}, {3, 7, false}, {7, 8, false}};
  for (const auto& row : rows) {
    SKATER_SetCarrier(SKATER_Get(row.carrier == 7 ? 3 : row.carrier));
    CPuckReceive::OnReceive(SKATER_GetCarrier());
    const int32_t before = PUCK_GetHitCount();
    Moving(row.carrier, 0, 0, 2, 0);
    Moving(row.other, 60, 0, -2, 0);
    PCLD_RefreshBody(&Object(row.carrier));
    PCLD_RefreshBody(&Object(row.other));
    PCLD_CollidePair(&Object(row.carrier), &Object(row.other));
    EXPECT_EQ(PUCK_GetHitCount() - before, row.hit ? 1 : 0) << row.carrier << " with " << row.other;
    if (row.hit) {
      EXPECT_EQ(PUCK_GetLastHitType(), 10);
    }
  }
  // Apart: no contact, no hit.
  SKATER_SetCarrier(SKATER_Get(3));
  const int32_t before = PUCK_GetHitCount();
  Moving(3, 0, 0, 0, 0);
  Moving(23, 400, 0, 0, 0);
  PCLD_RefreshBody(&Object(3));
  PCLD_RefreshBody(&Object(23));
  PCLD_CollidePair(&Object(3), &Object(23));
  EXPECT_EQ(PUCK_GetHitCount(), before);
  SKATER_SetCarrier(nullptr);
  CPuckReceive::Reset();
}

// The bodies placed by the default data's skeleton, posed by the test: every
// bone of every figure at rest except the ones a test sets.
class PosedCollisions : public Collisions {
 protected:
  void SetUp() override {
    Collisions::SetUp();
    ASSERT_TRUE(NSMEM_ensureinit());
    host::setPathRoots("", "", "");
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    LoadDataPlayerSkeleton(home);
    InitZYVSkeletons(nullptr);  // as the match start: the central bones too
    ASSERT_NE(SKEL_PlayerSkeleton(), nullptr);
    const int bones = SKEL_PlayerSkeleton()->BoneCount();
    poses.assign(kPoseInstanceSlots, std::vector<float>(bones * 16, 0.0f));
    for (auto& part : poses)
      for (int b = 0; b < bones; ++b) part[b * 16] = part[b * 16 + 5] = part[b * 16 + 10] = part[b * 16 + 15] = 1.0f;
    SKEL_PlayerSkeleton()->SetCallbacks(&poses, Pose, nullptr, nullptr);
  }
  void TearDown() override {
    SKEL_ReleaseAll();
    FILE_shutdown();
    Collisions::TearDown();
  }
  static float* Pose(void* user, int part, int, int) {
    return (*static_cast<std::vector<std::vector<float>>*>(user))[part].data();
  }
  float* LowerBack(int handle) {
    return &poses[handle][SKEL_PlayerSkeleton()->FindBone("loback") * 16];
  }

  TempHome home;
  std::vector<std::vector<float>> poses;
};

TEST_F(PosedCollisions, TheBodyStandsOnTheLowerBackBoneWithItsRowsMadeOrthonormal) {
  // A bone at (100, 150, -40), scaled by 2 along its forward row (+z), its up row leaning 0.1 across.
  float* bone = LowerBack(3);
  const float rows[16] = {0, 0, 2, 0, 0.1f, 1, 0, 0, 1, 0, 0.3f, 0, 100, 150, -40, 1};
  std::copy(std::begin(rows), std::end(rows), bone);
  PCLD_RefreshBody(&Object(3));
  const tCollideBox& body = PCLD_Body(3);
  EXPECT_NEAR(body.centre.x, 100.0f + 24.0f * 0.1f, 1e-4f);
  EXPECT_NEAR(body.centre.y, 150.0f + 24.0f, 1e-4f);
  EXPECT_NEAR(body.centre.z, -40.0f, 1e-4f);
  EXPECT_EQ(body.centre.w, 1.0f);
  const Vector3* axis = body.axis;
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(axis[i].x * axis[i].x + axis[i].y * axis[i].y + axis[i].z * axis[i].z, 1.0f, 1e-5f) << i;
    const Vector3& next = axis[(i + 1) % 3];
    EXPECT_NEAR(axis[i].x * next.x + axis[i].y * next.y + axis[i].z * next.z, 0.0f, 1e-5f) << i;
  }
  EXPECT_NEAR(axis[1].z, 1.0f, 1e-6f) << "the forward row keeps its direction";
  EXPECT_NEAR(axis[0].y, 1.0f / std::sqrt(1.01f), 1e-5f) << "the spine leans with the up row";
  EXPECT_NEAR(axis[0].x, 0.1f / std::sqrt(1.01f), 1e-5f);
  EXPECT_EQ(body.halfExtents.x, tCanSkate::kBodyLength) << "the length along the spine";
  // A bone low on the ice: the centre stays 48 up.
  bone[13] = 10.0f;
  PCLD_RefreshBody(&Object(3));
  EXPECT_EQ(PCLD_Body(3).centre.y, 48.0f);
  // A pose facing away from the player's facing is not his: the body stands about his position.
  Traj(3).state.facing = CAngle(Degrees(180.0f));
  PCLD_RefreshBody(&Object(3));
  EXPECT_EQ(PCLD_Body(3).centre.x, Traj(3).Position().x);
  EXPECT_EQ(PCLD_Body(3).centre.z, Traj(3).Position().z);
}

TEST_F(PosedCollisions, PlayersMeetWhereTheirBonesAreNotWhereTheirPathsAre) {
  // The paths stand 150 apart, clear of each other; the poses put the two lower backs 60 apart,
  // both facing +x as the players do.
  Moving(3, 0, 0, -1, 0);
  Moving(23, 150, 0, 1, 0);
  Traj(3).state.facing = Traj(23).state.facing = CAngle(Degrees(90.0f));
  LowerBack(3)[12] = 0.0f;
  LowerBack(23)[12] = 60.0f;
  LowerBack(3)[13] = LowerBack(23)[13] = 150.0f;
  PCLD_RefreshBody(&Object(3));
  PCLD_RefreshBody(&Object(23));
  PCLD_CollidePair(&Object(3), &Object(23));
  EXPECT_LT(Traj(3).Position().x, 0.0f) << "pushed apart by the bodies' overlap";
  EXPECT_GT(Traj(23).Position().x, 150.0f);
  EXPECT_NEAR(PCLD_Body(23).centre.x - PCLD_Body(3).centre.x, 72.0f, 0.05f)
      << "the bones face +x: the bodies' depths (36 each) touch";
}

TEST_F(PosedCollisions, APoseNotPlacedWhereThePlayerSkatesIsNotUsed) {
  // A figure the animation does not drive keeps its rest pose at the centre of the rink.
  Moving(3, 1000, -700, 0, 0);
  PCLD_RefreshBody(&Object(3));
  EXPECT_EQ(PCLD_Body(3).centre.x, 1000.0f);
  EXPECT_EQ(PCLD_Body(3).centre.z, -700.0f);
  EXPECT_EQ(PCLD_Body(3).centre.y, 48.0f);
  // Nor its body points at the boards: he is his position, inside them.
  const float w = g_RinkExtents.halfWidth;
  Moving(3, w + 10.0f, 0, 4, 0);
  EXPECT_TRUE(PCLD_CollideBoards(&Object(3)));
  EXPECT_NEAR(Traj(3).Position().x, w - 24.0f, 0.01f);
}

}  // namespace
