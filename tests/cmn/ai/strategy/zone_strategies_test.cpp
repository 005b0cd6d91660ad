// The zone strategies: the three trees, the key player's route stepping and
// following, the spot of every spot node for both ends, the spot request,
// the point depth, the roots and the crossing test.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "zone_world_fixture.h"

namespace {

class ZoneStrategies : public ZoneWorld {
 protected:
  // Team 0 with the key player (handle 0) at world (kx, a) on position 1 and
  // handles 1 to 5 on positions 2 to 6, spread across the zone.
  void FullTeam(float kx, float a) {
    Put(0, kx, a);
    AtPosition(0, 1);
    OFFCOACH_SetKeyPlayer(SKATER_Get(0));
    for (int h = 1; h <= 5; ++h) {
      Put(h, -1500.0f + 600.0f * static_cast<float>(h - 1), 2500.0f);
      AtPosition(h, h + 1);
    }
  }
  static void PowerPlay(bool on) {
    MATCH_GetCoach(0).skatersOnIce = 5;
    MATCH_GetCoach(1).skatersOnIce = on ? 4 : 5;
  }
  static std::vector<int32_t> Nodes() {
    std::vector<int32_t> n;
    for (int h = 1; h <= 5; ++h) n.push_back(Node(h));
    return n;
  }
};

TEST_F(ZoneStrategies, TreesGiveEachPositionItsNode) {
  struct Case {
    int code;
    bool powerPlay;
    float kx, a;
    bool shot;
    std::vector<int32_t> nodes;  // positions 2 to 6
  };
  const Case cases[] = {
      // Tree A.
      {1, false, 1000, G - 300, false, {49, 48, 52, 54, 56}},
      {1, false, 500, G - 300, false, {49, 48, 53, 54, 56}},
      {5, false, 0, G - 384, false, {50, 48, 53, 54, 56}},  // equal to the bound: the middle case
      {1, false, 0, G - 1000, true, {51, 48, 53, 54, 56}},
      {1, false, 1500, G - 2000, false, {50, 48, 49, 54, 56}},
      {1, false, 1000, G - 2000, true, {51, 48, 52, 55, 56}},
      // Tree B on the power play.
      {2, true, 0, G - 700, false, {69, 74, 73, 72, 70}},
      {2, true, -100, G - 2000, false, {70, 69, 73, 74, 70}},
      {6, true, 100, G - 2000, false, {70, 69, 73, 72, 70}},
      // Tree B at even strength.
      {2, false, 1000, G - 300, false, {68, 69, 71, 73, 70}},
      {2, false, 500, G - 300, false, {67, 69, 71, 73, 70}},
      {2, false, 0, G - 1000, false, {67, 69, 72, 73, 70}},
      {6, false, 0, G - 1000, true, {67, 70, 72, 73, 70}},
      {2, false, 2000, G - 2000, false, {67, 69, 68, 73, 70}},
      {2, false, 1000, G - 2000, false, {67, 69, 71, 74, 70}},
      // Tree C on the power play (no player with handedness 1).
      {3, true, 0, G - 600, false, {89, 90, 92, 93, 89}},
      {3, true, 100, G - 1000, false, {88, 89, 92, 93, 89}},
      {4, true, -100, G - 1000, false, {88, 89, 92, 91, 89}},
      {3, true, -100, G - 2000, false, {88, 89, 92, 90, 89}},
      {3, true, 100, G - 2000, false, {88, 89, 93, 90, 89}},
      // Tree C at even strength.
      {4, false, 1000, G - 300, false, {87, 86, 90, 92, 89}},
      {4, false, 1700, G - 300, false, {88, 86, 91, 92, 89}},
      {3, false, 0, G - 1000, false, {88, 86, 91, 92, 89}},
      {3, false, 0, G - 1000, true, {89, 86, 91, 92, 89}},
      {4, false, 1700, G - 2000, false, {88, 86, 87, 92, 89}},
      {4, false, 1000, G - 2000, true, {89, 86, 90, 93, 89}},
  };
  for (const Case& c : cases) {
    FullTeam(c.kx, c.a);
    PowerPlay(c.powerPlay);
    OFFCOACH_SetStrategyCode(c.code);
    SHOTM_Get(0)->current = c.shot ? &SHOTM_WindUp() : &SHOTM_Ready();
    STRAT_ZoneUpdate(Team(0));
    EXPECT_EQ(Nodes(), c.nodes) << "code " << c.code << " pp " << c.powerPlay << " kx " << c.kx << " a " << c.a;
  }
}

TEST_F(ZoneStrategies, TreeCPowerPlayFollowsHandedness) {
  auto handedness = [](int handle, int bit) {
    uint32_t& flags = g_GameSetup.data.teams[0].players[handle].flags;
    flags = (flags & ~(1u << 30)) | (static_cast<uint32_t>(bit) << 30);
  };
  OFFCOACH_SetStrategyCode(3);
  PowerPlay(true);
  FullTeam(0, G - 600);
  handedness(2, 1);  // position 3
  STRAT_ZoneUpdate(Team(0));
  EXPECT_EQ(Nodes(), (std::vector<int32_t>{89, 87, 92, 91, 89}));
  handedness(2, 0);
  FullTeam(100, G - 2000);
  handedness(4, 1);  // position 5
  STRAT_ZoneUpdate(Team(0));
  EXPECT_EQ(Nodes(), (std::vector<int32_t>{88, 89, 92, 87, 89}));
  handedness(4, 0);
}

TEST_F(ZoneStrategies, FourOnThreeComparesPositionsFiveAndFour) {
  OFFCOACH_SetStrategyCode(2);
  MATCH_GetCoach(0).skatersOnIce = 4;
  MATCH_GetCoach(1).skatersOnIce = 3;
  Put(0, 0, G - 2500);
  AtPosition(0, 1);
  OFFCOACH_SetKeyPlayer(SKATER_Get(0));
  Put(1, 0, 2500);
  AtPosition(1, 2);
  // Frame A turns world x around: position 5 at world x -600 has own x 600.
  for (float x5 : {-600.0f, 600.0f}) {
    Put(3, 0, 2000);
    AtPosition(3, 4);
    Put(4, x5, 2000);
    AtPosition(4, 5);
    STRAT_ZoneUpdate(Team(0));
    EXPECT_EQ(Node(1), 70);
    EXPECT_EQ(Node(4), x5 < 0 ? 74 : 72) << x5;
    EXPECT_EQ(Node(3), x5 < 0 ? 72 : 74) << x5;
  }
  MATCH_GetOnIce(0).coverage[5] = -1;
  STRAT_ZoneUpdate(Team(0));
  EXPECT_EQ(Node(3), 74);
}

TEST_F(ZoneStrategies, ThreeSkatersSkipPositionsTwoAndThree) {
  OFFCOACH_SetStrategyCode(1);
  Put(0, 0, G - 300);
  AtPosition(0, 1);
  OFFCOACH_SetKeyPlayer(SKATER_Get(0));
  Put(3, 1000, 2000);
  AtPosition(3, 4);
  Put(4, -1000, 2000);
  AtPosition(4, 5);
  Put(1, 0, 2000);  // on the ice but at no position
  Role(1).roleNodeId = 7;
  STRAT_ZoneUpdate(Team(0));
  EXPECT_EQ(Node(3), 53);
  EXPECT_EQ(Node(4), 54);
  EXPECT_EQ(Node(1), 7);
}

TEST_F(ZoneStrategies, AnyOtherCodeLeavesTheNodes) {
  FullTeam(0, G - 300);
  for (int h = 1; h <= 5; ++h) Role(h).roleNodeId = 11;
  OFFCOACH_SetStrategyCode(7);
  STRAT_ZoneUpdate(Team(0));
  EXPECT_EQ(Nodes(), (std::vector<int32_t>(5, 11)));
}

// The key player stands on every route point holding its node: his node
// moves on to the point's successor.
TEST_F(ZoneStrategies, RoutePointsLeadToTheirSuccessors) {
  struct Step {
    int code;
    int32_t node, next;
  };
  const Step steps[] = {
      {1, 57, 62}, {1, 62, 57}, {1, 58, 63}, {1, 63, 58}, {1, 59, 61},  {1, 60, 61},  {1, 61, 64},
      {1, 64, 65}, {1, 65, 65}, {2, 78, 77}, {2, 79, 77}, {2, 80, 77},  {2, 81, 77},  {2, 82, 76},
      {2, 83, 76}, {2, 84, 76}, {2, 76, 77}, {2, 77, 77}, {3, 99, 102}, {3, 102, 97}, {3, 97, 95},
      {3, 95, 96}, {3, 100, 103}, {3, 103, 98}, {3, 98, 95}, {3, 101, 96}, {3, 96, 96},
  };
  const StrategyRoutePoint* tables[] = {nullptr, STRAT_RouteA, STRAT_RouteB, STRAT_RouteC};
  OFFCOACH_SetKeyPlayer(SKATER_Get(0));
  AtPosition(0, 1);
  for (const Step& s : steps) {
    const StrategyRoutePoint* point = nullptr;
    for (int i = 0; i < STRAT_ROUTE_POINTS; ++i)
      if (tables[s.code][i].node == s.node) point = &tables[s.code][i];
    ASSERT_NE(point, nullptr) << s.node;
    Put(0, -point->x, point->along);  // frame A: own x is -world x
    Role(0).roleNodeId = s.node;
    OFFCOACH_SetStrategyCode(s.code);
    STRAT_ZoneUpdate(Team(0));
    EXPECT_EQ(Node(0), s.next) << s.node;
  }
}

TEST_F(ZoneStrategies, ArrivalNeedsTheSquaredDistanceBelowTheValue) {
  ASSERT_EQ(AI_Tuning.routeArrival, 120000.0f);
  // A distance whose square is the arrival value in single precision.
  float d = std::sqrt(120000.0f);
  while (d * d > 120000.0f) d = std::nextafter(d, 0.0f);
  while (d * d < 120000.0f) d = std::nextafter(d, 1000.0f);
  ASSERT_EQ(d * d, 120000.0f);
  OFFCOACH_SetKeyPlayer(SKATER_Get(0));
  AtPosition(0, 1);
  OFFCOACH_SetStrategyCode(1);
  // Point 7 of table A, (0, 3120) node 64 then 65.
  Put(0, -d, 3120);
  Role(0).roleNodeId = 64;
  STRAT_AdvanceRouteA(Team(0));
  EXPECT_EQ(Node(0), 64);
  Put(0, -std::nextafter(d, 0.0f), 3120);
  STRAT_AdvanceRouteA(Team(0));
  EXPECT_EQ(Node(0), 65);
}

TEST_F(ZoneStrategies, SuccessorKeepsItsNodeWhileAnotherPointIsNearer) {
  OFFCOACH_SetKeyPlayer(SKATER_Get(0));
  AtPosition(0, 1);
  Put(0, 1536 - 500.0f, 1824);  // own (-1036, 1824): nearest point 59 (-1536, 1824)
  Role(0).roleNodeId = 61;     // 59's successor
  STRAT_AdvanceRouteA(Team(0));
  EXPECT_EQ(Node(0), 61);
  Role(0).roleNodeId = 64;
  STRAT_AdvanceRouteA(Team(0));
  EXPECT_EQ(Node(0), 59);
}

TEST_F(ZoneStrategies, NearestRoutePointTakesTheFirstOfEquals) {
  const StrategyRoutePoint table[] = {{100, 0, 1, 1}, {-100, 0, 2, 2}, {0, 300, 3, 3}};
  RoleRecord record{};
  EXPECT_EQ(STRAT_NearestRoutePoint(&record, 3, table)->node, 1);
  record.ownZ = 250;
  EXPECT_EQ(STRAT_NearestRoutePoint(&record, 3, table)->node, 3);
  EXPECT_EQ(STRAT_NearestRoutePoint(&record, 0, table), nullptr);
  EXPECT_EQ(STRAT_NearestRoutePoint(nullptr, 3, table), nullptr);
}

TEST_F(ZoneStrategies, RouteFollowingSkatesToThePointOfEitherEnd) {
  for (int handle : {0, 20}) {
    Put(handle, 0, handle == 0 ? 3000.0f : -3000.0f);
    UserSteers(handle);
    RoleList* list = ListFor(handle, STRAT_ROOT_A);
    Enter(list, 57);
    STRAT_RouteNodeA(list);
    // Point 0 of table A, (-1536, 4224): side 1 turns x around, side 0 along.
    const CFVector3 target = Target(handle);
    EXPECT_FLOAT_EQ(target.x, handle == 0 ? 1536.0f : -1536.0f);
    EXPECT_FLOAT_EQ(target.z, handle == 0 ? 4224.0f : -4224.0f);
    EXPECT_EQ(Tact(handle).fields.speedMode, 2);
    EXPECT_FLOAT_EQ(Skating(handle).canSkate.spacingFactor, 0.85f);
  }
}

TEST_F(ZoneStrategies, SpotRequestFromBelowTheBlueLineAndFromFar) {
  struct Case {
    int handle;
    float z;             // where the player stands (world)
    float spotX, spotZ;  // the spot (world)
    float far;
    float targetZ;
    int speed;
    float spacing;
  };
  const Case cases[] = {
      {1, 1000, 100, 1500, 1056, B + 192, 1, 0.5f},        // below the blue line, near: inside the line first
      {21, -1000, 100, -1500, 1056, -(B + 192), 1, 0.5f},  // the same at the other end
      {1, 1000, 1000, 3000, 1056, 3000, 3, 0.15f},         // far: the spot itself, sprinting
      {1, 2000, 100, 2500, 1056, 2500, 1, 0.5f},           // inside the zone, near
  };
  for (const Case& c : cases) {
    Put(c.handle, 0, c.z);
    UserSteers(c.handle);
    STRAT_GoToSpot(1, &Object(c.handle), c.spotX, c.spotZ, 0, 1, 0.5f, c.far);
    EXPECT_FLOAT_EQ(Target(c.handle).x, c.spotX) << c.handle << " " << c.z;
    EXPECT_FLOAT_EQ(Target(c.handle).z, c.targetZ) << c.handle << " " << c.z;
    EXPECT_EQ(Tact(c.handle).fields.speedMode, c.speed) << c.z;
    EXPECT_NEAR(Skating(c.handle).canSkate.spacingFactor, c.spacing, 1e-6f) << c.z;
  }
}

// Every spot node with a loose puck at world (500, +-3000): the spot (x, d)
// typed from the rules, for team 0 at the +z end and team 1 at the -z end.
TEST_F(ZoneStrategies, SpotNodesSendPlayersToTheirSpotsAtEitherEnd) {
  struct Case {
    int node;
    bool powerPlay;
    float x, d;
  };
  const float W = 2040.0f;
  const Case cases[] = {
      {48, false, 0, G - 720},          {56, false, 0, G - 720},         {67, false, 0, G - 720},
      {49, false, W - 240, G - 1200},   {50, false, W - 720, G + 240},   {51, false, 576, G - 624},
      {52, false, W - 240, B + 480},    {53, false, W - 960, B + 192},   {54, false, -720, B + 192},
      {55, false, 0, B + 576},          {68, false, W - 288, G - 1200},  {69, false, -(W - 960), G - 1200},
      {70, false, -384, G - 384},       {71, false, W - 240, B + 240},   {72, false, W - 768, B + 192},
      {73, false, -720, B + 48},        {74, false, -960, B + 960},      {75, false, 144, G - 768},
      {86, false, -192, G - 720},       {94, false, -192, G - 720},      {87, false, W - 240, G - 288},
      {88, false, 192, G + 336},        {89, false, -672, G - 192},      {90, false, W - 240, B + 960},
      {91, false, W - 384, B + 192},    {92, false, -720, B},            {93, false, -960, B + 576},
      {48, true, 0, G - 960},           {69, true, 336, G - 528},        {70, true, -336, G - 240},
      {72, true, -1440, B + 1056},      {73, true, 0, B + 144},          {74, true, 1440, B + 1056},
      {75, true, 336, G - 240},         {86, true, -192, G - 384},       {87, true, -1104, G - 1104},
      {88, true, -336, G - 336},        {89, true, 336, G - 336},        {90, true, 1104, G - 1104},
      {91, true, 1152, B + 672},        {92, true, 0, B + 480},          {93, true, -1152, B + 672},
  };
  for (int team : {0, 1}) {
    const int handle = team == 0 ? 1 : 21;
    const float end = team == 0 ? 1.0f : -1.0f;
    PUCKTRJ_Get()->InitPosition(500, 0, 3000 * end);
    Put(handle, 0, 2500 * end);
    UserSteers(handle);
    for (const Case& c : cases) {
      MATCH_GetCoach(team).skatersOnIce = 5;
      MATCH_GetCoach(1 - team).skatersOnIce = c.powerPlay ? 4 : 5;
      RoleList* list = ListFor(handle, STRAT_ROOT_A);
      Enter(list, c.node);
      STRAT_SpotNode(list);
      EXPECT_FLOAT_EQ(Target(handle).x, c.x) << "team " << team << " node " << c.node << " pp " << c.powerPlay;
      EXPECT_FLOAT_EQ(Target(handle).z, c.d * end) << "team " << team << " node " << c.node << " pp " << c.powerPlay;
      ROLE_FreeAll();
      ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
      ROLE_RegisterAll();
    }
  }
}

TEST_F(ZoneStrategies, NetFrontStepsAsideOfACarrierInTheSlot) {
  Put(2, 300, 3000);
  GivePuck(2);
  Put(1, 0, 2500);
  UserSteers(1);
  RoleList* list = ListFor(1, STRAT_ROOT_A);
  Enter(list, 48);
  STRAT_SpotNode(list);
  EXPECT_FLOAT_EQ(Target(1).x, -432.0f);
  EXPECT_FLOAT_EQ(Target(1).z, G - 720);
}

TEST_F(ZoneStrategies, PointAndBehindNetHandOverForPositionFive) {
  Put(1, 0, 2500);
  AtPosition(1, 5);
  UserSteers(1);
  Put(2, 100, 4300);  // carrier behind the goal line near the middle
  GivePuck(2);
  RoleList* list = ListFor(1, STRAT_ROOT_C);
  Enter(list, 92);
  STRAT_SpotNode(list);
  EXPECT_TRUE(ROLE_IsInChain(list, 89));
  // In node 89 the carrier moving wide makes position 5 leave it.
  Put(2, 1200, 4300);
  GivePuck(2);
  list->current = list->last;
  STRAT_SpotNode(list);
  const RoleElement* e = ROLE_GetElement(list->current);
  EXPECT_EQ(e->id, 89);
  EXPECT_TRUE(e->endMark);
}

TEST_F(ZoneStrategies, BehindNetSpotDeepensForAPlayerBeyondTheGoalLine) {
  PUCKTRJ_Get()->InitPosition(500, 0, 3000);
  Put(1, 1000, 4300);
  UserSteers(1);
  RoleList* list = ListFor(1, STRAT_ROOT_C);
  Enter(list, 89);
  STRAT_SpotNode(list);
  EXPECT_FLOAT_EQ(Target(1).x, -672.0f);
  EXPECT_FLOAT_EQ(Target(1).z, G - 192 + 480);
}

TEST_F(ZoneStrategies, PointDepthFollowsTheOpponentsRearmostSkater) {
  struct Case {
    float along;
    float depth;
  };
  const Case cases[] = {{100, 720}, {0, 384}, {-835, 384}, {-836, 0}, {-2000, 0}};
  TeamOnIce& opponents = MATCH_GetOnIce(1);
  opponents.lists[0].head = 38;  // the goalie first: the next one counts
  SKATER_Get(38)->sortLinks[0].next = 20;
  ASSERT_EQ(Object(38).Kind(), AI_KIND_GOALIE);
  for (const Case& c : cases) {
    Role(20).ownZ = c.along;
    EXPECT_EQ(STRAT_PointDepth(SKATER_Get(1)), c.depth) << c.along;
  }
  opponents.lists[0].head = -1;
  EXPECT_EQ(STRAT_PointDepth(SKATER_Get(1)), 0.0f);
}

TEST_F(ZoneStrategies, RootsDescendOnlyForTheirFamily) {
  Put(1, 0, 2500);
  Role(1).roleNodeId = 50;
  OFFCOACH_SetStrategyCode(5);
  RoleList* list = ListFor(1, STRAT_ROOT_A);
  STRAT_RootA(list);
  EXPECT_TRUE(ROLE_IsInChain(list, 50));
  OFFCOACH_SetStrategyCode(2);
  list->current = list->first;
  STRAT_RootA(list);
  EXPECT_TRUE(ROLE_GetElement(list->first)->endMark);
  // A node id left by another play (none yet, or a rush node) is no child of
  // a root: the root waits for the next team update.
  for (int32_t id : {0, 33}) {
    RoleList* fresh = ListFor(2, STRAT_ROOT_B);
    Role(2).roleNodeId = id;
    OFFCOACH_SetStrategyCode(2);
    STRAT_RootB(fresh);
    int32_t ids[8];
    EXPECT_EQ(ROLE_ChainIds(fresh, ids, 8), 1) << id;
    EXPECT_FALSE(ROLE_GetElement(fresh->first)->endMark) << id;
  }
}

TEST_F(ZoneStrategies, ParentNodePicksTheRootOfTheCode) {
  struct Case {
    int code;
    bool stopped;
    int root;
  };
  const Case cases[] = {{1, false, 47}, {5, false, 47}, {2, false, 66}, {6, false, 66}, {3, false, 85},
                        {4, false, 85}, {0, false, 47}, {7, false, 47}, {3, true, 47}};
  for (const Case& c : cases) EXPECT_EQ(STRAT_RootForCode(c.code, c.stopped), c.root) << c.code;
  OFFCOACH_SetStrategyCode(3);
  CLOCK_SetStopped(false);
  RoleList* list = ListFor(1, ROLE_NODE_STRATEGY);
  STRAT_ParentNode(list);
  EXPECT_TRUE(ROLE_IsInChain(list, 85));
}

TEST_F(ZoneStrategies, CarrierCrossingTheMiddle) {
  struct Case {
    float x, vx;
    bool powerPlay;
    int code;
    bool crosses;
  };
  const Case cases[] = {
      {100, -30, false, 1, true}, {-100, 30, false, 1, true}, {100, -10, false, 1, false},
      {0, -1, false, 1, true},    {100, -30, true, 1, false}, {100, -30, true, 5, true},
  };
  for (const Case& c : cases) {
    Put(2, c.x, 3000);
    Traj(2).SetVelocity(CFVector3{c.vx, 0, 0});
    GivePuck(2);
    PowerPlay(c.powerPlay);
    OFFCOACH_SetStrategyCode(c.code);
    EXPECT_EQ(STRAT_CarrierCrossesMiddle(Team(0)), c.crosses) << c.x << " " << c.vx << " code " << c.code;
  }
  SKATER_ReleasePuck();
  AI_GetPuck()->SetOwner(-1);
  EXPECT_FALSE(STRAT_CarrierCrossesMiddle(Team(0)));
}

// On the power play a carrier about to cross the middle makes the update
// rebuild the positions (and with them the key player, the carrier) only
// under code 5.
TEST_F(ZoneStrategies, PowerPlayCrossingRebuildsOnlyUnderCodeFive) {
  for (int code : {1, 5}) {
    FullTeam(0, G - 1000);
    PowerPlay(true);
    Put(2, 100, 3000);
    Traj(2).SetVelocity(CFVector3{-30, 0, 0});
    GivePuck(2);
    OFFCOACH_SetKeyPlayer(SKATER_Get(0));
    OFFCOACH_SetStrategyCode(code);
    STRAT_ZoneUpdate(Team(0));
    EXPECT_EQ(OFFCOACH_KeyPlayer(), SKATER_Get(code == 5 ? 2 : 0)) << code;
  }
}

TEST_F(ZoneStrategies, UpdateWithoutKeyPlayerRebuildsThePositions) {
  FullTeam(0, G - 300);
  GivePuck(0);
  OFFCOACH_SetKeyPlayer(nullptr);
  OFFCOACH_SetStrategyCode(1);
  STRAT_ZoneUpdate(Team(0));
  EXPECT_EQ(OFFCOACH_KeyPlayer(), SKATER_Get(0));
}

}  // namespace
