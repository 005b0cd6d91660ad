// The defenders' situation, covering point and step-up, and the chase,
// line-change and facing questions.
#include <gtest/gtest.h>

#include <cmath>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "defence_fixture.h"

namespace {

class Behaviours : public DefenceWorld {
 protected:
  // The attacker moving along the heading at the speed.
  static void Move(int handle, float speed, float heading) {
    Traj(handle).SetSpeedAndHeading(speed, CAngle(heading));
    Traj(handle).state.facing = CAngle(heading);
  }
  // A one-target situation on the attacker.
  static CoverageSituation On(int handle) {
    CoverageSituation s;
    s.valid = 1;
    s.speed = Object(handle).Speed();
    s.x = Object(handle).Position().x;
    s.z = Object(handle).Position().z;
    s.heading = Traj(handle).Heading();
    s.reference = &Object(handle);
    return s;
  }
  // A defender in line slot 3 at (0, 3000) covering attackers at (-800, 2000) and (800, 2000).
  static int DefenderWithTwoTargets() {
    const int defender = Put(kDefenders, 3, 0, 3000);
    g_DefenseCoverage.attacking[1] = S(Put(kAttackers, 1, -800, 2000));
    g_DefenseCoverage.attacking[2] = S(Put(kAttackers, 2, 800, 2000));
    SKATER_SetTargetSlots(S(defender)->role, 1, 2, -1);
    return defender;
  }
  // A seed whose first AI_Random(n) gives the value.
  static uint32_t SeedFor(int n, int value) {
    for (uint32_t seed = 1;; ++seed) {
      g_AIRandomState = seed;
      if (AI_Random(n) == value) return seed;
    }
  }
};

// A slow carrier among the defender's targets within the engage range
// (rating 10 of 75) scores above 1: the defender pursues him at full speed.
TEST_F(Behaviours, ADefenderEngagesASlowCarrierWithinRange) {
  const int defender = Put(kDefenders, 3, 0, 3000);
  const int carrier = Put(kAttackers, 1, 0, 2800);
  g_DefenseCoverage.attacking[1] = S(carrier);
  SKATER_SetTargetSlot(S(defender)->role, 1);
  SKATER_SetCarrier(S(carrier));
  SortLists();
  struct Case {
    uint8_t rating;
    bool pursues;
  };
  // R = (q + 0.4) x 480 x (rating / 75)^2 with q = 0.2: 288 at 75, 147 at 50 (the carrier is 200 away).
  for (const Case& c : {Case{75, true}, Case{50, false}}) {
    S(defender)->ratings[10] = c.rating;
    TACTICIAN_Get(defender)->fields.speedMode = 0;
    DEFENSE_Engage(S(defender)->role);
    EXPECT_EQ(TACTICIAN_Get(defender)->fields.speedMode == 3, c.pursues) << int(c.rating);
  }
}

// Pursuing a carrier does not end the engagement: a defender who closes in on
// him and faces him also steps up on him in the same step.
TEST_F(Behaviours, APursuingDefenderStillStepsUpOnTheCarrier) {
  const int defender = Put(kDefenders, 3, 0, 3000);
  const int carrier = Put(kAttackers, 1, 0, 2850);
  Place(defender, 0, 3000, kPi);  // facing the carrier, 150 away
  g_DefenseCoverage.attacking[1] = S(carrier);
  SKATER_SetTargetSlot(S(defender)->role, 1);
  SKATER_SetCarrier(S(carrier));
  SortLists();
  S(defender)->ratings[10] = 75;
  g_AIRandomState = SeedFor(60, 0);  // the check approach's draw passes
  DEFENSE_Engage(S(defender)->role);
  EXPECT_EQ(TACTICIAN_Get(defender)->fields.speedMode, 3) << "he pursues the carrier";
  EXPECT_EQ(S(defender)->role->checkTarget, carrier) << "and steps up on him";
}

// On the easiest level most frames refuse the step-up, but a defender who
// keeps facing a carrier within his check range still steps up on him within
// a second of frames.
TEST_F(Behaviours, OnTheEasiestLevelAFacingDefenderStepsUpWithinASecond) {
  const int defender = Put(kDefenders, 3, 0, 3000);
  const int carrier = Put(kAttackers, 1, 0, 2900);
  Place(defender, 0, 3000, kPi);  // facing the carrier, 100 away
  g_DefenseCoverage.attacking[1] = S(carrier);
  SKATER_SetTargetSlot(S(defender)->role, 1);
  SKATER_SetCarrier(S(carrier));
  SortLists();
  S(defender)->ratings[10] = 75;
  g_GameSetup.data.rulesWord = 0;  // difficulty level 0
  g_AIRandomState = 19;
  int frames = 0;
  for (; frames < 40 && S(defender)->role->checkTarget != carrier; ++frames) DEFENSE_Engage(S(defender)->role);
  EXPECT_EQ(S(defender)->role->checkTarget, carrier) << "after " << frames << " frames";
}

// A defender backing in on a carrier who skates at him, facing him with the
// puck within the poke range and closing slower than 30, pokes at the puck
// (a stick check of mode 1); one who closes on him from behind, moving and
// facing as he does, stick-checks him instead (mode 0).
TEST_F(Behaviours, ABackingDefenderPokesAtTheCarriersPuck) {
  const int defender = Put(kDefenders, 3, 0, 3000);
  const int carrier = Put(kAttackers, 1, 0, 2800);
  SKATER_SetCarrier(S(carrier));
  AI_GetPuck()->SetOwner(carrier);
  PuckAt(0, 2830);
  SortLists();
  struct Case {
    float defenderAlong, defenderFacing, carrierSpeed;
    int stateKinds[2];
  } cases[] = {
      {3000, kPi, 12, {4, 8}},  // backing in, facing the carrier: a poke
      {2650, 0, 12, {6, 6}},    // behind him, skating as he does: a stick check
  };
  for (const Case& c : cases) {
    ACTION_Clear(defender);
    S(defender)->role->checkTarget = -1;
    Place(defender, 0, c.defenderAlong, c.defenderFacing);
    Move(carrier, c.carrierSpeed, 0);
    Traj(defender).SetSpeedAndHeading(10, CAngle(0));  // skating toward his own net
    Traj(defender).state.facing = CAngle(c.defenderFacing);
    g_AIRandomState = SeedFor(60, 59);  // the check approach's draw fails
    EXPECT_TRUE(DEFENSE_StepUp(S(defender), S(carrier))) << c.defenderAlong;
    const int kind = ACTION_GetState(defender)->stateKind;
    EXPECT_TRUE(kind == c.stateKinds[0] || kind == c.stateKinds[1]) << c.defenderAlong << " state kind " << kind;
  }
}

TEST_F(Behaviours, SlidersByLevelAndTheUserColumn) {
  struct Case {
    uint32_t level;
    DefenseSliders expected;  // engage, gap cap, gap speed, net zone, check, poke, danger
  };
  const Case cases[] = {
      {0, {5, 20, 0.5f, 15, 3.5f, 2.5f, 5}},
      {1, {7, 20, 0.4f, 15, 5, 4, 10}},
      {2, {10, 20, 0.33f, 20, 7.8f, 6.8f, 25}},
      {3, {16, 15, 0.3f, 25, 7.8f, 6.5f, 35}},
  };
  for (const Case& c : cases) {
    g_GameSetup.data.rulesWord = c.level;
    const DefenseSliders got = DEFENSE_GetSliders(kDefenders);
    EXPECT_EQ(got.engageRange, c.expected.engageRange) << c.level;
    EXPECT_EQ(got.gapCap, c.expected.gapCap) << c.level;
    EXPECT_EQ(got.gapSpeedFactor, c.expected.gapSpeedFactor) << c.level;
    EXPECT_EQ(got.netZone, c.expected.netZone) << c.level;
    EXPECT_EQ(got.checkRange, c.expected.checkRange) << c.level;
    EXPECT_EQ(got.pokeRange, c.expected.pokeRange) << c.level;
    EXPECT_EQ(got.dangerRange, c.expected.dangerRange) << c.level;
  }
  EXPECT_EQ(AI_Tuning.coverCloseFeet, 8.0f);
  EXPECT_EQ(AI_Tuning.coverCloseCarrierFeet, 4.0f);
  EXPECT_EQ(AI_Tuning.netGuardFeet, 13.0f);
  EXPECT_EQ(AI_Tuning.threatOffsetFeet, 10.0f);
  EXPECT_EQ(AI_Tuning.tightCoverFeet, 10.0f);
  EXPECT_EQ(AI_Tuning.carrierThreatWeight, 3.0f);
}

// Team 0 defends the +z net: a point deeper in its zone has a larger z.
TEST_F(Behaviours, TwoTargetsFormOnePointUpToThePairSpread) {
  const int defender = Put(kDefenders, 3, 0, 3000);
  const int near = Put(kAttackers, 1, 0, 2000);
  const int deep = Put(kAttackers, 2, 200, 0);
  g_DefenseCoverage.attacking[1] = S(near);
  g_DefenseCoverage.attacking[2] = S(deep);
  struct Case {
    float deepAlong;
    bool several;
  };
  for (const Case& c : {Case{3440.0f, true}, Case{3441.0f, false}}) {
    Place(deep, 200, c.deepAlong);
    SKATER_SetTargetSlots(S(defender)->role, 1, 2, -1);
    const CoverageSituation s = DEFENSE_BuildSituation(S(defender)->role);
    ASSERT_TRUE(s.valid);
    EXPECT_EQ(s.several, c.several) << c.deepAlong;
    if (c.several) {
      EXPECT_GT(s.x, 0.0f) << "a point between the two";
      EXPECT_LT(s.x, 200.0f);
      EXPECT_EQ(s.z, c.deepAlong) << "far from the net the point takes the deeper attacker's depth";
      EXPECT_EQ(s.reference, AI_GetPuck());
    } else {
      EXPECT_EQ(s.x, 200.0f) << "only the deeper attacker";
      EXPECT_EQ(s.z, c.deepAlong);
      EXPECT_EQ(s.reference, &Object(deep));
    }
  }
}

TEST_F(Behaviours, OnTheEasiestLevelAStepUpNeedsADrawAbove89) {
  g_GameSetup.data.rulesWord = 0;
  const int defender = Put(kDefenders, 3, 0, 3000);
  const int carrier = Put(kAttackers, 1, 0, 2940);
  Place(defender, 0, 3000, kPi);  // facing the carrier, 60 away
  SKATER_SetCarrier(S(carrier));
  struct Case {
    int draw;
    bool stepsUp;
  };
  for (const Case& c : {Case{89, false}, Case{90, true}}) {
    const uint32_t seed = SeedFor(100, c.draw);
    g_AIRandomState = seed;
    S(defender)->role->checkTarget = -1;
    EXPECT_EQ(DEFENSE_StepUp(S(defender), S(carrier)), c.stepsUp) << "draw " << c.draw;
    EXPECT_EQ(S(defender)->role->checkTarget, c.stepsUp ? carrier : -1);
    if (!c.stepsUp) {
      g_AIRandomState = seed;
      AI_Random(100);
      EXPECT_EQ(S(defender)->role->checkTarget, -1);
    }
  }
  g_GameSetup.data.rulesWord = 2;
  g_AIRandomState = SeedFor(100, 0);
  EXPECT_TRUE(DEFENSE_StepUp(S(defender), S(carrier))) << "other levels draw no such number";
}

TEST_F(Behaviours, ADefencemanLeavingTheZoneStops480InsideTheBlueLine) {
  const int defender = Put(kDefenders, 1, 0, 1000);
  const int target = Put(kAttackers, 1, 0, -1000);
  const int other = Put(kAttackers, 2, 500, 0);
  g_DefenseCoverage.attacking[1] = S(target);
  g_DefenseCoverage.attacking[2] = S(other);
  SortLists();
  struct Case {
    float otherZ;
    bool pulledBack;
  };
  // The defender's along-coordinate is -1000: an attacker deeper than -1480 pulls him back.
  for (const Case& c : {Case{3000.0f, true}, Case{1481.0f, true}, Case{1480.0f, false}, Case{0.0f, false}}) {
    Place(other, 500, c.otherZ);
    bool backwards = false;
    const CFVector3 point = DEFENSE_CoveringPoint(S(defender), On(target), &backwards);
    if (c.pulledBack) EXPECT_EQ(point.z, 1316.0f + 480.0f) << c.otherZ;
    else EXPECT_LT(point.z, 1316.0f + 480.0f) << c.otherZ;
  }
}

TEST_F(Behaviours, TheHoldRuleNeedsASpeedAbove40) {
  const int defender = Put(kDefenders, 3, 0, 2800);
  const int target = Put(kAttackers, 1, 0, 2000);
  for (float speed : {40.0f, 41.0f}) {
    Move(target, speed, 0.0f);
    ASSERT_NEAR(Object(target).Speed(), speed, 1e-3f);
    const CFVector3 point = DEFENSE_CoveringPoint(S(defender), On(target), nullptr);
    if (speed > 40.0f) {
      EXPECT_EQ(point.z, 2800.0f) << "he holds where he is";
    } else {
      EXPECT_LT(point.z, 2800.0f);
      EXPECT_GT(point.z, 2000.0f) << "between the attacker and the net";
    }
  }
}

// Far from his zone the defender's point would lie in the neutral zone; the
// puck on the blue line (inside the zone) keeps it in, and it never lies
// shallower than the puck.
TEST_F(Behaviours, APuckOnTheBlueLineIsInsideTheZone) {
  const int defender = Put(kDefenders, 3, 0, -1000);
  const int target = Put(kAttackers, 1, 0, -1500);
  for (float puckZ : {1316.0f, 1315.0f}) {
    PuckAt(0, puckZ);
    const CFVector3 point = DEFENSE_CoveringPoint(S(defender), On(target), nullptr);
    EXPECT_EQ(point.z, puckZ) << "puck at " << puckZ;
  }
  PuckAt(0, -200);
  const CFVector3 free = DEFENSE_CoveringPoint(S(defender), On(target), nullptr);
  EXPECT_GT(free.z, -200.0f);
  EXPECT_LT(free.z, 1315.0f) << "with the puck out of the zone the point stays out";
}

TEST_F(Behaviours, FacingRows) {
  const int a = 20, b = 0;
  struct Case {
    float bFacingDegrees;
    bool faces;
  };
  // b at the origin, a straight ahead along +z: b faces a within 45 degrees.
  for (const Case& c : {Case{0, true}, Case{44, true}, Case{46, false}, Case{316, true}, Case{180, false}}) {
    Place(a, 0, 500);
    Place(b, 0, 0, Degrees(c.bFacingDegrees));
    EXPECT_EQ(DEFENSE_Faces(&Object(a), &Object(b)), c.faces) << c.bFacingDegrees;
  }
  EXPECT_FALSE(DEFENSE_Faces(nullptr, &Object(b)));
  EXPECT_FALSE(DEFENSE_Faces(&Object(a), nullptr));
}

TEST_F(Behaviours, ADefenderBetweenHisTwoTargetsAndThePuckDoesNotChase) {
  const int defender = DefenderWithTwoTargets();
  SortLists();
  struct Case {
    float puckX, puckZ;
    bool chases;
  };
  for (const Case& c : {Case{0, 1500, false}, Case{0, 3600, true}}) {
    PuckAt(c.puckX, c.puckZ);
    EXPECT_EQ(DEFENSE_MayChase(&Object(defender)), c.chases) << c.puckZ;
  }
}

// The defending team's chaser must pass the chase test; the attacking
// team's is chosen without it.
TEST_F(Behaviours, ChoosingThePuckChaserAsksTheChaseTest) {
  const int defender = DefenderWithTwoTargets();
  struct Case {
    float puckZ;
    int chaser;
  };
  for (const Case& c : {Case{1500, -1}, Case{3600, defender}}) {
    PuckAt(0, c.puckZ);
    SortLists();
    MATCH_GetCoach(kDefenders).ChoosePuckChaser();
    EXPECT_EQ(MATCH_GetOnIce(kDefenders).puckChaser, c.chaser) << c.puckZ;
  }
  PuckAt(0, 1500);
  SKATER_SetAttackingTeam(kDefenders);
  MATCH_GetCoach(kDefenders).ChoosePuckChaser();
  EXPECT_EQ(MATCH_GetOnIce(kDefenders).puckChaser, defender) << "attacking, the chase test is not asked";
}

TEST_F(Behaviours, TheFirstDefenderStaysOnTheIceUnlessAtTheDoor) {
  const int first = Put(kDefenders, 1, 0, 3800);
  const int second = Put(kDefenders, 2, 600, 3000);
  for (int handle : {first, second}) S(handle)->role->ownZ = -Object(handle).Position().z;
  SortLists();
  PuckAt(0, -3000);
  ASSERT_EQ(MATCH_GetOnIce(kDefenders).lists[0].head, first);
  EXPECT_FALSE(DEFENSE_MayChangeDefender(S(first)));
  float x = 0, z = 0;
  AI_BenchDoorApproach(&Object(first), &x, &z);
  Place(first, x, z);
  EXPECT_TRUE(DEFENSE_MayChangeDefender(S(first))) << "at his door with the puck far away";
  PuckAt(x, z + 100);
  EXPECT_FALSE(DEFENSE_MayChangeDefender(S(first))) << "the puck is within 480";
}

// The attacker's permission by the puck's zone and the zone census; the
// player stands far from his bench door.
TEST_F(Behaviours, AnAttackerMayLeaveByThePucksZoneAndTheCensus) {
  const int x = Put(kAttackers, 1, 0, 0);
  const int role2 = Put(kAttackers, 2, 0, 0);
  float doorX = 0, doorZ = 0;
  AI_BenchDoorApproach(&Object(x), &doorX, &doorZ);
  const float farX = doorX > 0 ? -1500.0f : 1500.0f;
  struct Case {
    const char* what;
    float puckZ, xZ;
    int xRole;
    bool carrier;
    int defendersHalf4, defendersZone1, defendersHalf5, attackersZone3, attackersHalf4;
    bool allowed;
  };
  const Case cases[] = {
      {"puck in his own zone, a low forward nearer the door than role 2", -3000, -2000, 1, false, 0, 0, 5, 0, 0, true},
      {"puck in his own zone, a defender in the attackers' half", -3000, -2000, 1, false, 1, 0, 4, 0, 0, false},
      {"puck in his own zone, a high player", -3000, -2000, 4, false, 0, 0, 5, 0, 0, false},
      {"puck in the attacking zone, he is there too", 3000, 2000, 1, false, 0, 3, 5, 2, 4, false},
      {"puck in the attacking zone, few defenders back", 3000, 0, 1, false, 0, 1, 5, 0, 4, true},
      {"attackers up, he is in half 4", 3000, 0, 1, true, 0, 3, 5, 2, 4, false},
      {"attackers up, he is back, a carrier", 3000, -100, 1, true, 0, 3, 5, 2, 4, true},
      {"attackers up, he is back, no carrier", 3000, -100, 1, false, 0, 3, 5, 2, 4, false},
  };
  for (const Case& c : cases) {
    DEFENSE_Reset();
    g_DefenseCoverage.attacking[c.xRole] = S(x);
    g_DefenseCoverage.attacking[c.xRole == 1 ? 2 : 1] = S(role2);
    ZoneCensus& defenders = g_DefenseCoverage.census[kDefenders];
    ZoneCensus& attackers = g_DefenseCoverage.census[kAttackers];
    defenders.half4 = c.defendersHalf4;
    defenders.zone1 = c.defendersZone1;
    defenders.half5 = c.defendersHalf5;
    attackers.zone3 = c.attackersZone3;
    attackers.half4 = c.attackersHalf4;
    Place(x, farX, c.xZ);
    Place(role2, farX * 1.2f, c.xZ - 300.0f);
    PuckAt(0, c.puckZ);
    if (c.carrier) SKATER_SetCarrier(S(22));
    else SKATER_ReleasePuck();
    EXPECT_EQ(DEFENSE_MayChangeAttacker(S(x)), c.allowed) << c.what;
  }
}

TEST_F(Behaviours, TheCarrierAndTheChaserNeverLeave) {
  const int carrier = Put(kAttackers, 1, 0, 0);
  const int chaser = Put(kAttackers, 2, 100, 0);
  float x = 0, z = 0;
  AI_BenchDoorApproach(&Object(chaser), &x, &z);
  Place(chaser, x, z);
  EXPECT_TRUE(DEFENSE_MayChangeAttacker(S(chaser))) << "at the door outside the attacking zone";
  SKATER_SetCarrier(S(carrier));
  MATCH_GetOnIce(kAttackers).puckChaser = chaser;
  EXPECT_FALSE(DEFENSE_MayChangeAttacker(S(carrier)));
  EXPECT_FALSE(DEFENSE_MayChangeAttacker(S(chaser)));
}

}  // namespace

namespace {

// The match's own decision step: the coverage forms and every computer
// defender's role chain reaches the defensive node, whose request sends him
// to a point between his attacker and his net.
TEST_F(Behaviours, TheDecisionStepSendsEveryDefenderBetweenHisAttackerAndTheNet) {
  ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
  ROLE_RegisterAll();
  PutLines(5, 5);
  const int carrier = 21;
  PuckAt(0, 3500);
  SKATER_SetCarrier(S(carrier));
  for (int handle = 0; handle < 5; ++handle) {
    S(handle)->presence = 2;
    S(handle)->role->role = 1;
    S(handle)->role->roleList = ROLE_ListIndex(ROLE_NewList(S(handle)->role, ROLE_NODE_ROOT));
    TACTICIAN_Get(handle)->SetTarget(0, 0, 0);
  }
  SKATER_UpdateDecisions();
  EXPECT_EQ(g_DefenseCoverage.manpowerCode, 85);
  const CFVector3 net{0, 0, 4176};
  for (int handle = 0; handle < 5; ++handle) {
    int32_t ids[16];
    const int n = ROLE_ChainIds(ROLE_GetList(S(handle)->role->roleList), ids, 16);
    ASSERT_GE(n, 3) << handle;
    EXPECT_EQ(ids[2], ROLE_NODE_DEFENCE) << handle;
    const Skater* target = S(handle)->role->targetRecords[0];
    ASSERT_NE(target, nullptr) << handle;
    const CFVector3 goal = TACTICIAN_Get(handle)->fields.target;
    const CFVector3 at = Object(target->handle).Position();
    const float toNet = std::hypot(at.x - net.x, at.z - net.z);
    EXPECT_LT(std::hypot(goal.x - net.x, goal.z - net.z), toNet + 1.0f) << "defender " << handle << " goes goal side";
    EXPECT_GT(goal.z, 0.0f) << handle;
  }
}

}  // namespace
