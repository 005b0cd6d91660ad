/*
 * Runs the role strategies of rushes, stoppages and faceoffs on a small prepared world and checks
 * the movement targets, speeds and phases they leave behind. Attacker sets up one skater and
 * returns his role list; ROLE_RunList, or a strategy called directly, then works on that list, and
 * Chain shows which nodes were visited. Targets start at a marker value, so a node that made no
 * request can be recognised. Roles, puck, clock and faceoff state are global, so cases that build
 * new lists in a loop free and register the roles again in between.
 */
#include "cmn/ai/strategy/rush_strategies.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/offence/attack_world_fixture.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/strategy/faceoff_strategies.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/world/attack_frame.h"

namespace {

// The blue line's distance along the attack direction, the same for both teams.
constexpr float kBlue = 1316.0f;
// A marker no request is expected to produce: a target still at x 12345 was never set.
const CFVector3 kUntouched{12345.0f, 0.0f, 12345.0f};

class RushStrategies : public AttackWorld {
 protected:
  // The world comes first and the roles on top of it; TearDown goes in the opposite order.
  void SetUp() override {
    AttackWorld::SetUp();
    ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
    ROLE_RegisterAll();
    // Sprints stay sprints above the lowest difficulty.
    g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~3u) | 2u;
    // Enters the trailing defenceman's distance as 2 times 240.
    for (int team : {0, 1}) MATCH_GetCoach(team).activeTactics.offenceLevel = 2;
  }
  void TearDown() override {
    ROLE_FreeAll();
    AttackWorld::TearDown();
  }
  // An attacker of the team in the zone, at (x, along) of his frame, at coverage position k.
  RoleList* Attacker(int handle, int zone, int entryFrames, float x, float along, int position) {
    // The attacking team follows from the handle: 3 and 4 belong to team 0, 23 and 24 to team 1. A
    // negative position leaves coverage alone.
    const int team = SKATER_TeamOf(handle);
    SKATER_SetAttackingTeam(team);
    MATCH_GetCoach(team).attackZone = zone;
    MATCH_GetCoach(team).zoneEntryFrames = entryFrames;
    OnIce(handle, x, along);
    Role(handle).role = 3;
    Role(handle).order = ORDER_NONE;
    if (position >= 0) {
      // Coverage is stored twice, by position in the team and by player in his role, and the two
      // must agree.
      MATCH_GetOnIce(team).coverage[position] = handle;
      Role(handle).coveragePlace = static_cast<uint8_t>(position);
    }
    Tact(handle).fields.target = kUntouched;
    return ROLE_NewList(&Role(handle), ROLE_NODE_ROOT);
  }
  static std::vector<int32_t> Chain(const RoleList* list) {
    int32_t ids[32];
    const int n = ROLE_ChainIds(list, ids, 32);
    return std::vector<int32_t>(ids, ids + n);
  }
  // The world z of growing along-coordinates for the player.
  static float Ahead(int handle) { return AI_GetAttackedNet(&Object(handle))->Position().z < 0.0f ? -1.0f : 1.0f; }
};

TEST_F(RushStrategies, AKeyCarrierWithNoDefenderBackSwitchesToTheSlotBeforeAnyRequest) {
  for (int node : {42, 43, 44, 45, 46}) {
    for (int back : {0, 1}) {
      RoleList* list = Attacker(3, 1, 50, 600.0f, 2600.0f, 1);
      GivePuck(3);
      MATCH_GetCoach(0).rushDefenders = back;
      Role(3).roleNodeId = node;
      ROLE_RunList(list);
      // With no defender back, nodes 42, 44 and 45 hand over to 43 and return without a request.
      // The chain still ends in the old node because it was the one that ran; 43 takes effect on
      // the next run. Nodes 43 and 46 stay and make their request.
      const bool switches = back == 0 && (node == 42 || node == 44 || node == 45);
      EXPECT_EQ(Chain(list), (std::vector<int32_t>{0, 2, 18, 32, node})) << node;
      EXPECT_EQ(Role(3).roleNodeId, switches ? 43 : node) << node << " back " << back;
      if (switches)
        EXPECT_EQ(Tact(3).fields.target.x, kUntouched.x) << node;
      else
        EXPECT_NE(Tact(3).fields.target.x, kUntouched.x) << node;
      // The next case gives the puck and builds a list again, so both are undone here.
      SKATER_ReleasePuck();
      AI_GetPuck()->SetOwner(-1);
      ROLE_FreeAll();
      ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
      ROLE_RegisterAll();
    }
  }
}

TEST_F(RushStrategies, TheRushRequestGoesFastForAFarSpot) {
  OnIce(3, 0.0f, 0.0f);
  Place(3, 0.0f, 0.0f);
  // The spot is exactly 1000 away and the limit is 1000. The comparison is strict, so only 1001
  // goes fast.
  STRAT_RushGoTo(1, &Object(3), 0.0f, 1000.0f, 3, 1, 0.5f, 1000.0f);
  EXPECT_EQ(Tact(3).fields.speedMode, 1);  // exactly at the far distance
  STRAT_RushGoTo(1, &Object(3), 0.0f, 1001.0f, 3, 1, 0.3f, 1000.0f);
  EXPECT_EQ(Tact(3).fields.speedMode, 3);
}

TEST_F(RushStrategies, ANeutralZoneSupportBeyondTheBlueLineSkatesBackAtEitherEnd) {
  for (int handle : {3, 23}) {
    // The puck owner is support while a delayed offside is pending.
    RoleList* list = Attacker(handle, 2, 0, 200.0f, kBlue + 200.0f, 2);
    GivePuck(handle);
    g_PlayGlob.rules.offsideCandidate = 1;
    ROLE_RunList(list);
    EXPECT_EQ(Chain(list), (std::vector<int32_t>{0, 2, 18, 26, 27})) << handle;
    // He stands at 1516, beyond the line at 1316, and is sent back to 1316 - 576 = 740. Ahead
    // gives that distance the sign of his own attack.
    EXPECT_NEAR(Tact(handle).fields.target.z, Ahead(handle) * (kBlue - 576.0f), 1.0f) << handle;
    EXPECT_EQ(Tact(handle).fields.speedMode, 3) << handle;
    SKATER_ReleasePuck();
    AI_GetPuck()->SetOwner(-1);
    // The pending offside is global and would turn later puck carriers into support players.
    g_PlayGlob.rules.offsideCandidate = 0;
  }
}

TEST_F(RushStrategies, ASupportPlayerCrossesToTheFarBoards) {
  for (float x : {-300.0f, 300.0f}) {
    RoleList* list = Attacker(3, 2, 0, 0.0f, kBlue - 700.0f, 2);
    // The expected boards depend on this world x: from -300 he goes to node 30 and a positive
    // target x, from 300 to node 29 and a negative one.
    Place(3, x, Ahead(3) * (kBlue - 700.0f));
    ROLE_RunList(list);
    const int boards = x < 0.0f ? 30 : 29;
    EXPECT_EQ(Chain(list), (std::vector<int32_t>{0, 2, 18, 26, 27, 28, boards})) << x;
    EXPECT_EQ(Role(3).roleNodeId, boards);
    EXPECT_NEAR(Tact(3).fields.target.x, (x < 0.0f ? 1.0f : -1.0f) * (g_RinkExtents.halfWidth - 480.0f), 1.0f);
    ROLE_FreeAll();
    ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
    ROLE_RegisterAll();
  }
}

TEST_F(RushStrategies, TheTrailingDefencemanMirrorsFromEndToEnd) {
  const float x = 400.0f, z = -300.0f, px = -700.0f, pz = 900.0f;
  CFVector3 targets[2];
  for (int handle : {4, 24}) {
    // A half turn of the rink negates both x and z, so team 1 sees the same scene from the other
    // end.
    const float mirror = handle == 4 ? 1.0f : -1.0f;
    RoleList* list = Attacker(handle, 2, 0, 0.0f, 0.0f, 4);
    Place(handle, mirror * x, mirror * z);
    PUCKTRJ_Get()->InitPosition(mirror * px, 0, mirror * pz);
    ROLE_RunList(list);
    EXPECT_EQ(Chain(list), (std::vector<int32_t>{0, 2, 18, 26, 31})) << handle;
    targets[handle == 4 ? 0 : 1] = Tact(handle).fields.target;
  }
  // Turned scenes must give turned targets, so each pair of coordinates adds up to about zero.
  EXPECT_NEAR(targets[0].x, -targets[1].x, 1.0f);
  EXPECT_NEAR(targets[0].z, -targets[1].z, 1.0f);
  // Behind the forecast by 1680 and the offence level's 240 each, toward his own end.
  EXPECT_NEAR(std::fabs(targets[0].z - pz), 1680.0f + 2 * 240.0f, 1.0f);
  EXPECT_NEAR(std::fabs(targets[0].x), 960.0f, 1.0f);
}

TEST_F(RushStrategies, OnlyALeadAtTheEndSendsAQuietStoppageToItsCelebration) {
  // The third period at 0:00 with a tie ending the match: the match is over.
  g_AD.period = 2;
  CLOCK_SetSeconds(0);
  // The three bits from 19 up are cleared before 5 is stored; otherwise bits already set would mix
  // into the value.
  g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~(7u << 19)) | (5u << 19) | 2u;
  struct Row {
    int seconds, own, other, node;
  } rows[] = {{0, 0, 0, 13}, {0, 2, 2, 13}, {0, 3, 2, 9}, {0, 1, 2, 13}, {30, 3, 2, 13}};
  for (const Row& r : rows) {
    OnIce(3, 0.0f, 0.0f);
    CLOCK_SetSeconds(r.seconds);
    MATCH_GetCoach(0).score = static_cast<int16_t>(r.own);
    MATCH_GetCoach(1).score = static_cast<int16_t>(r.other);
    RoleList* list = ROLE_NewList(&Role(3), ROLE_NODE_ROOT);
    // Called directly on a list holding just the root, so the chain is the root and the chosen
    // node.
    STRAT_StoppageRoles(list);
    EXPECT_EQ(Chain(list), (std::vector<int32_t>{0, r.node})) << r.seconds << " s " << r.own << "-" << r.other;
    ROLE_FreeAll();
    ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
    ROLE_RegisterAll();
  }
  // The period outlives the fixture's role lists and is put back by hand.
  g_AD.period = 0;
}

// After the offence swapped coverage positions and a line change inherited
// them, the player at the dot (faceoff position 4) still takes the draw and
// the holder of coverage position 4 lines up as a winger.
TEST_F(RushStrategies, TheDrawIsTakenByThePlayerAtTheDotWhateverHisCoveragePosition) {
  // The first two rows pull the positions apart: faceoff 4 with coverage 1 gives phase 3, the
  // draw, while faceoff 2 with coverage 4 gives phase 2, the winger. In the other two rows both
  // positions agree.
  struct Row {
    int handle, faceoffPosition, coveragePlace, phase;
  } rows[] = {{4, 4, 1, 3}, {3, 2, 4, 2}, {2, 4, 4, 3}, {1, 1, 1, 2}};
  FACEOFF_SetState(2);
  for (const Row& r : rows) {
    OnIce(r.handle, 0.0f, 0.0f);
    Role(r.handle).faceoffPosition = static_cast<uint8_t>(r.faceoffPosition);
    Role(r.handle).coveragePlace = static_cast<uint8_t>(r.coveragePlace);
    RoleList* list = ROLE_NewList(&Role(r.handle), ROLE_NODE_ROOT);
    // Starts from a phase that is neither result, so an unchanged value would show.
    SKATER_Get(r.handle)->faceoffPhase = 1;
    STRAT_FaceoffRole(list);
    EXPECT_EQ(SKATER_Get(r.handle)->faceoffPhase, r.phase) << r.handle;
  }
  FACEOFF_SetState(0);
}

TEST_F(RushStrategies, TheCentreTriesTheStraightBackDrawInAboutTwelveOfAHundredFrames) {
  OnIce(4, 0.0f, 0.0f);
  Role(4).coveragePlace = 4;
  RoleList* list = ROLE_NewList(&Role(4), ROLE_NODE_ROOT);
  FACEOFF_SetState(6);
  // The handle is checked first, because the cast to a biped is valid only for objects below the
  // coaches.
  const int straightBack = Object(4).Handle() < AI_COACH_0 && static_cast<tThinkingBiped&>(Object(4)).Side() == 1 ? 4 : 0;
  // Controller -1 draws with the counter at 0. Controller 0 does not at -15 but does at -16.
  struct Case {
    int controller, counter;
    bool draws;
  } cases[] = {{-1, 0, true}, {0, -15, false}, {0, -16, true}};
  for (const Case& c : cases) {
    Skating(4).canSkate.controller = static_cast<int8_t>(c.controller);
    FACEOFF_SetCounter(c.counter);
    int tries = 0;
    for (uint32_t seed = 1; seed <= 100; ++seed) {
      SKATER_Get(4)->faceoffPhase = 3;
      Skating(4).canSkate.holdFlags = 0;
      g_FaceoffDraw.winner = -1;
      // Another marker: the strategy writes 0 or 4, so 9 means no draw was tried. The fields
      // around it are reset too, since an earlier try may have changed them.
      g_FaceoffDraw.direction[0] = 9;
      if (LocoAnimNode* node = LOCO_GetAnimNode(4)) node->animation = 0;
      g_AIRandomState = seed;
      // Looks ahead at the roll: values 0 to 11 of 100 are the twelve lucky ones. The seed is then
      // set again, so the strategy gets the same number, provided this roll is its first use of
      // the generator.
      const bool lucky = AI_Random(100) <= 11;
      g_AIRandomState = seed;
      STRAT_FaceoffRole(list);
      const bool tried = g_FaceoffDraw.direction[0] != 9;
      EXPECT_EQ(tried, c.draws && lucky) << seed;
      if (tried) {
        EXPECT_EQ(g_FaceoffDraw.direction[0], straightBack);
        ++tries;
      }
    }
    if (c.draws) {
      // A hundred consecutive seeds need not give exactly 12 hits, so the bounds are wide; the
      // exact check is the one per seed.
      EXPECT_GE(tries, 4);
      EXPECT_LE(tries, 24);
    } else {
      EXPECT_EQ(tries, 0);
    }
  }
  Skating(4).canSkate.controller = -1;
  FACEOFF_SetState(0);
  FACEOFF_SetCounter(0);
}

}  // namespace

namespace {

// Adds nothing to the fixture; it only gives the symmetry check its own suite name.
class MirroredRoles : public RushStrategies {};

// Each node's request for a player of either team in a scene turned end to
// end: the targets turn with it, except across for the far boards of nodes
// 29 and 30 and the wide spots of nodes 21 (beside position 4) and 25,
// which keep their world side.
TEST_F(MirroredRoles, EveryNodesRequestTurnsWithTheScene) {
  struct Scene {
    int node, position;
    float along;
  } scenes[] = {
      {20, 1, -2600.0f}, {21, 4, -2600.0f}, {21, 5, -2600.0f}, {24, 2, -2600.0f}, {24, 3, -2600.0f},
      {25, 1, -2600.0f}, {27, 2, 300.0f},   {29, 2, 300.0f},   {30, 2, 300.0f},   {31, 4, 300.0f},
  };
  std::vector<Scene> all(std::begin(scenes), std::end(scenes));
  // Nodes 33 to 46 share one scene well inside the zone, which makes 24 scenes with the ten above.
  for (int node = 33; node <= 46; ++node) all.push_back({node, 2, 2400.0f});
  // One defender back keeps nodes 42, 44 and 45 from switching to 43 without a request, which
  // would leave their targets at the marker.
  MATCH_GetCoach(0).rushDefenders = MATCH_GetCoach(1).rushDefenders = 1;
  for (const Scene& s : all) {
    CFVector3 targets[2];
    for (int handle : {3, 23}) {
      const int team = SKATER_TeamOf(handle);
      RoleList* list = Attacker(handle, 1, 50, 0.0f, 0.0f, s.position);
      const float turn = team == 0 ? 1.0f : -1.0f;
      const float ahead = Ahead(3);  // the world z of team 0's attack
      Place(handle, turn * 700.0f, turn * ahead * s.along);
      // Coordinates in the player's own frame do not change in a half turn, so both teams get the
      // same values and turn does not appear.
      Role(handle).ownX = 700.0f * (ahead > 0.0f ? -1.0f : 1.0f);
      Role(handle).ownZ = s.along;
      PUCKTRJ_Get()->InitPosition(turn * -900.0f, 0, turn * ahead * (s.along + 500.0f));
      // The forecast and the attack's puck points are separate state, and nodes may read either,
      // so both get the spot 500 ahead of the player.
      ATTACK_UpdatePuckPoints(turn * -900.0f, turn * ahead * (s.along + 500.0f));
      OFFCOACH_SetKeyPlayer(SKATER_Get(handle));
      ROLE_FindNode(list, s.node);
      // The handler works on the current entry. Selecting it and calling it directly avoids the
      // conditions by which earlier nodes would choose another one.
      list->current = list->last;
      ROLE_GetRow(s.node)->handler(list);
      targets[team] = Tact(handle).fields.target;
      // Names the node that made no request, before the comparisons below fail less clearly.
      ASSERT_NE(targets[team].x, kUntouched.x) << "node " << s.node << " team " << team;
      // The next scene may use another position, as node 21 does with 4 and 5, and a leftover
      // entry would list the player twice.
      MATCH_GetOnIce(team).coverage[s.position] = -1;
      SKATER_SetAttackingTeam(0);
      ROLE_FreeAll();
      ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
      ROLE_RegisterAll();
    }
    EXPECT_NEAR(targets[0].z, -targets[1].z, 1.0f) << "node " << s.node << " position " << s.position;
    // For these nodes only z is compared. Node 21 is split: at position 4 its x turns with the
    // scene, at position 5 it keeps its world side.
    const bool sameSide = s.node == 25 || s.node == 29 || s.node == 30 || (s.node == 21 && s.position != 4);
    if (!sameSide) {
      EXPECT_NEAR(targets[0].x, -targets[1].x, 1.0f) << "node " << s.node << " position " << s.position;
    }
  }
}

}  // namespace
