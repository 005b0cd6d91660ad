// Coverage roles by depth and side, the manpower code and its grids, the
// penalty-kill box and the targets a defending team forms against an attack.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "cmn/ai/strategy_word.h"
#include "defence_fixture.h"

namespace {

// Each test places players and the puck, then either calls one stage of the defensive coverage
// alone or runs the whole DEFENSE_Update step, and reads the result from g_DefenseCoverage and the
// defenders' role records. The stages feed one another: players in line slots are sorted into
// roles, the filled roles give the manpower code, the code fills the grid, and the grid guides
// which attacking roles each defender takes as targets. The tests share global state, so a changed
// placement needs a refresh counter of 0 before the roles are sorted again. The defended net lies
// at z = 4176.
class Coverage : public DefenceWorld {};

TEST_F(Coverage, ManpowerCodeMultipliesTheTwoCounts) {
  // Typed: A = (0, 0, 0, 2, 3, 5, 7), D = (0, 0, 0, 11, 13, 17, 19).
  const int attackerFactor[7] = {0, 0, 0, 2, 3, 5, 7};
  // The non-zero factors are different primes, so a product tells which two counts made it: 85 can
  // only be 17 x 5, five defenders against five attackers. Fewer than three players on either side
  // gives 0.
  const int defenderFactor[7] = {0, 0, 0, 11, 13, 17, 19};
  for (int defenders = 0; defenders <= 6; ++defenders) {
    for (int attackers = 0; attackers <= 6; ++attackers) {
      DEFENSE_Reset();
      // Role 0 is left empty on both sides, since the counts cover roles 1 to 6 only.
      for (int role = 1; role <= attackers; ++role) g_DefenseCoverage.attacking[role] = S(20 + role);
      for (int role = 1; role <= defenders; ++role) g_DefenseCoverage.defending[role] = S(role);
      EXPECT_EQ(DEFENSE_ManpowerCode(), defenderFactor[defenders] * attackerFactor[attackers])
          << defenders << " v " << attackers;
    }
  }
}

TEST_F(Coverage, EveryManpowerCodeFillsItsGrid) {
  // An entry of -1 names no attacking role.
  constexpr int N = -1;
  struct Case {
    int code;
    int rows[6][3];
  };
  // Row r lists the attacking roles for defending role r + 1. At 85 = 17 x 5 row 5 is empty and no
  // row names role 5, because five skaters fill roles 1 to 4 and 6. The last row's 21 is no
  // product of the two factor tables, so it must leave the grid empty just as 0 does.
  const Case cases[] = {
      {22, {{1, N, N}, {2, N, N}, {3, N, N}, {N, N, N}, {N, N, N}, {N, N, N}}},
      {33, {{1, 2, N}, {4, N, N}, {3, 2, N}, {N, N, N}, {N, N, N}, {N, N, N}}},
      {55, {{1, 2, N}, {4, 6, N}, {3, 2, N}, {N, N, N}, {N, N, N}, {N, N, N}}},
      {77, {{1, 2, N}, {4, 6, 5}, {3, 2, N}, {N, N, N}, {N, N, N}, {N, N, N}}},
      {26, {{1, N, N}, {2, N, N}, {3, N, N}, {2, N, N}, {N, N, N}, {N, N, N}}},
      {39, {{1, N, N}, {2, N, N}, {3, N, N}, {4, N, N}, {N, N, N}, {N, N, N}}},
      {65, {{1, N, N}, {2, N, N}, {3, N, N}, {4, 6, N}, {N, N, N}, {N, N, N}}},
      {91, {{1, N, N}, {2, N, N}, {3, N, N}, {4, 6, 5}, {N, N, N}, {N, N, N}}},
      {34, {{1, N, N}, {2, N, N}, {3, N, N}, {1, 2, N}, {N, N, N}, {3, 2, N}}},
      {51, {{1, N, N}, {2, N, N}, {3, N, N}, {4, N, N}, {N, N, N}, {4, N, N}}},
      {85, {{1, N, N}, {2, N, N}, {3, N, N}, {4, N, N}, {N, N, N}, {6, N, N}}},
      {119, {{1, N, N}, {2, N, N}, {3, N, N}, {4, 5, N}, {N, N, N}, {6, 5, N}}},
      {38, {{1, N, N}, {2, N, N}, {3, N, N}, {1, N, N}, {2, N, N}, {3, N, N}}},
      {57, {{1, N, N}, {2, N, N}, {3, N, N}, {1, 2, N}, {4, N, N}, {3, 2, N}}},
      {95, {{1, N, N}, {2, N, N}, {3, N, N}, {4, N, N}, {4, 6, N}, {6, N, N}}},
      {133, {{1, N, N}, {2, N, N}, {3, N, N}, {4, N, N}, {5, N, N}, {6, N, N}}},
      {0, {{N, N, N}, {N, N, N}, {N, N, N}, {N, N, N}, {N, N, N}, {N, N, N}}},
      {21, {{N, N, N}, {N, N, N}, {N, N, N}, {N, N, N}, {N, N, N}, {N, N, N}}},
  };
  CoverageGrid& grid = *g_DefenseCoverage.grid;
  for (const Case& c : cases) {
    // Code 133 puts an entry in each of the six rows first, so a Fill that leaves old entries
    // standing shows up, above all for the codes that expect empty rows.
    grid.Fill(133);
    grid.Fill(c.code);
    for (int row = 0; row < 6; ++row)
      for (int i = 0; i < 3; ++i) EXPECT_EQ(grid.grid[row][i], c.rows[row][i]) << "code " << c.code << " role " << row + 1;
  }
}

// Six attackers: the three deepest are roles 1-3, the others 4-6, the puck's
// side first; a puck exactly on x = 0 counts as the positive side.
TEST_F(Coverage, RolesByDepthAndSideWithThePuckOnEitherSide) {
  // The goalkeeper in slot 0 takes role 0 and stays out of the depth sort, however far he is from
  // the net.
  Put(kAttackers, 0, 0, -4000);
  const int deepLeft = Put(kAttackers, 1, -600, 3800);
  const int deepMid = Put(kAttackers, 2, 100, 3700);
  const int deepRight = Put(kAttackers, 3, 700, 3600);
  const int highLeft = Put(kAttackers, 4, -900, 1800);
  const int highMid = Put(kAttackers, 5, 0, 1700);
  const int highRight = Put(kAttackers, 6, 900, 1600);
  struct Case {
    float puckX;
    int roles[6];
  };
  const Case cases[] = {
      {0.0f, {deepRight, deepMid, deepLeft, highRight, highMid, highLeft}},
      {-1.0f, {deepLeft, deepMid, deepRight, highLeft, highMid, highRight}},
      {500.0f, {deepRight, deepMid, deepLeft, highRight, highMid, highLeft}},
  };
  for (const Case& c : cases) {
    PuckAt(c.puckX, 0);
    // A counter of 0 makes the roles be sorted again. The players are the same in each case, so
    // without it the roles of the previous puck side would be kept.
    g_DefenseCoverage.refreshCounter = 0;
    DEFENSE_AssignCoverage(&MATCH_GetCoach(kAttackers), 1);
    EXPECT_EQ(AttackingRoleHandle(0), 38);
    for (int role = 1; role <= 6; ++role) EXPECT_EQ(AttackingRoleHandle(role), c.roles[role - 1]) << "puck x " << c.puckX << " role " << role;
  }
}

// Random placements against a model in double precision: depth value,
// ascending sort, groups of three by x, the puck's side first.
TEST_F(Coverage, RolesMatchADoublePrecisionModelOnRandomPlacements) {
  std::mt19937 random(20261216);
  std::uniform_real_distribution<double> across(-2000.0, 2000.0), along(-4700.0, 4700.0);
  for (int round = 0; round < 300; ++round) {
    MATCH_GetOnIce(kAttackers).Clear();
    // The count runs through 3, 4, 5 and 6, so the high group is tried empty, with one, with two
    // and with three players.
    const int count = 3 + round % 4;
    std::vector<std::pair<double, int>> byDepth;
    for (int i = 0; i < count; ++i) {
      const float x = static_cast<float>(across(random)), z = static_cast<float>(along(random));
      const int handle = Put(kAttackers, i + 1, x, z);
      double v = std::hypot(double(x), double(z) - 4176.0);
      // A smaller value means deeper. At (100, 3700) the distance 486 is divided by 3748, giving
      // about 0.13. Inside 4176 the quotient stays below 4176 / 48 = 87, so a player at that
      // distance or beyond, whose value is not divided, sorts after all those inside.
      if (v < 4176.0) v /= std::fabs(double(z)) + 48.0;
      byDepth.push_back({v, handle});
    }
    const float puckX = static_cast<float>(across(random));
    PuckAt(puckX, 0);
    std::sort(byDepth.begin(), byDepth.end());
    // Index 0 is a placeholder that keeps the role numbers as indices; -1 means the role must be
    // empty.
    int expected[7] = {-1, -1, -1, -1, -1, -1, -1};
    for (int group = 0; group < 2; ++group) {
      std::vector<std::pair<double, int>> byX;
      // The upper bound stops at the number of players, so the high group comes out empty with
      // three attackers and partly filled with four or five.
      for (int i = group * 3; i < std::min(count, group * 3 + 3); ++i)
        byX.push_back({Object(byDepth[i].second).Position().x, byDepth[i].second});
      std::sort(byX.begin(), byX.end());
      // After this the back of the list is the player farthest toward the puck's side, whichever
      // side that is.
      if (puckX < 0) std::reverse(byX.begin(), byX.end());
      const int n = static_cast<int>(byX.size());
      if (n == 0) continue;
      // A lone player takes the first role of his group, two take the first and third, and the
      // middle role needs all three. Five attackers therefore leave role 5 empty.
      expected[group * 3 + 1] = byX.back().second;
      if (n > 1) expected[group * 3 + 3] = byX.front().second;
      if (n == 3) expected[group * 3 + 2] = byX[1].second;
    }
    // The new placements reach the roles only through a fresh sort, so the counter is cleared
    // every round.
    g_DefenseCoverage.refreshCounter = 0;
    DEFENSE_AssignCoverage(&MATCH_GetCoach(kAttackers), 1);
    for (int role = 1; role <= 6; ++role)
      ASSERT_EQ(AttackingRoleHandle(role), expected[role]) << "round " << round << " role " << role;
  }
}

TEST_F(Coverage, WithFourSkatersRoleSixIsEmptyAndRoleFourIsTheHighPlayer) {
  Put(kAttackers, 1, -600, 3800);
  Put(kAttackers, 2, 100, 3700);
  Put(kAttackers, 3, 700, 3600);
  const int high = Put(kAttackers, 4, -900, 1800);
  DEFENSE_AssignCoverage(&MATCH_GetCoach(kAttackers), 1);
  EXPECT_EQ(AttackingRoleHandle(4), high);
  EXPECT_EQ(AttackingRoleHandle(5), -1);
  EXPECT_EQ(AttackingRoleHandle(6), -1);
  EXPECT_EQ(AttackingRoleHandle(0), -1) << "no goalie in slot 0";
}

// Equal depth: the entry met first in a pass is the larger, so of two players
// on one spot the earlier slot is the shallower; equal x keeps the earlier
// (deeper-first) player first.
TEST_F(Coverage, TiesGoToTheEntryMetFirst) {
  // Two players are clearly deeper than the tied pair, which leaves one place in the low group.
  // Which of the pair gets it shows how the tie is broken.
  const int deep1 = Put(kAttackers, 3, 400, 3900);
  const int deep2 = Put(kAttackers, 4, -400, 3800);
  const int first = Put(kAttackers, 1, 0, 3000);
  const int second = Put(kAttackers, 2, 0, 3000);
  PuckAt(100, 0);
  DEFENSE_AssignCoverage(&MATCH_GetCoach(kAttackers), 1);
  EXPECT_EQ(AttackingRoleHandle(4), first);
  EXPECT_EQ(AttackingRoleHandle(2), second);
  EXPECT_EQ(AttackingRoleHandle(1), deep1);
  EXPECT_EQ(AttackingRoleHandle(3), deep2);

  // Equal x in the low group: the deeper of the two comes first, so the
  // shallower one is the smallest x and takes role 3.
  Place(deep2, 0, 3800);
  // Only a position has changed, not the players, so the sort has to be asked for.
  g_DefenseCoverage.refreshCounter = 0;
  DEFENSE_AssignCoverage(&MATCH_GetCoach(kAttackers), 1);
  EXPECT_EQ(AttackingRoleHandle(1), deep1);
  EXPECT_EQ(AttackingRoleHandle(2), deep2);
  EXPECT_EQ(AttackingRoleHandle(3), second);
}

TEST_F(Coverage, RolesAreKeptBetweenRefreshesUnlessThePlayersChange) {
  const int a = Put(kAttackers, 1, -600, 3800);
  const int b = Put(kAttackers, 2, 600, 3700);
  Put(kAttackers, 3, 0, 3600);
  Put(kDefenders, 1, 0, 3900);
  Put(kDefenders, 2, 300, 3800);
  Put(kDefenders, 3, -300, 3700);
  PuckAt(1000, 0);
  DEFENSE_AssignCoverage(&MATCH_GetCoach(kAttackers), 1);
  DEFENSE_AssignCoverage(&MATCH_GetCoach(kDefenders), 0);
  EXPECT_EQ(AttackingRoleHandle(1), b);
  // With a counter that is not 0 and the same players, the call keeps the existing roles. The two
  // placements below exchange the sides of a and b, so a sort at this point would hand role 1 to
  // a.
  g_DefenseCoverage.refreshCounter = 5;
  Place(a, 900, 3800);
  Place(b, -900, 3800);
  DEFENSE_AssignCoverage(&MATCH_GetCoach(kAttackers), 1);
  EXPECT_EQ(AttackingRoleHandle(1), b) << "kept between refreshes";
  // The counter is still not 0, so only the change of players can make the roles stale here.
  const int newcomer = Put(kAttackers, 4, 0, 1500);
  EXPECT_TRUE(DEFENSE_RolesStale(&MATCH_GetCoach(kAttackers), 1));
  DEFENSE_AssignCoverage(&MATCH_GetCoach(kAttackers), 1);
  EXPECT_EQ(AttackingRoleHandle(1), a) << "a new player forces the sort";
  EXPECT_EQ(AttackingRoleHandle(4), newcomer);
}

TEST_F(Coverage, FiveAgainstSixFormsNoBoxAndRolesFourAndSixTakeTwoAttackers) {
  PutLines(6, 5);
  PuckAt(300, 3000);
  SortLists();
  DEFENSE_Update();
  // 119 = 17 x 7, five defenders against six attackers.
  EXPECT_EQ(g_DefenseCoverage.manpowerCode, 119);
  EXPECT_FALSE(DEFENSE_BoxFormed());
  const CoverageGrid& grid = *g_DefenseCoverage.grid;
  for (int role : {4, 6}) {
    // Only the number of entries matters here. The grid for 119 gives row 4 the roles 4 and 5 and
    // row 6 the roles 6 and 5, so two defenders share the sixth attacker.
    const int filled = static_cast<int>(std::count_if(grid.grid[role - 1], grid.grid[role - 1] + 3, [](int r) { return r >= 0; }));
    EXPECT_EQ(filled, 2) << "role " << role;
  }
}

TEST_F(Coverage, APowerPlayFormsTheBoxOnlyWithThePuckInTheZone) {
  struct Case {
    float puckAlong;
    bool box;
  };
  // The zone starts at 1316 and includes that value, so 1315 and 1316 are the two sides of the
  // limit.
  for (const Case& c : {Case{1000.0f, false}, Case{1315.0f, false}, Case{1316.0f, true}, Case{3000.0f, true}}) {
    // Every case starts from empty coverage and empty line slots, so a box or roles from the
    // previous case cannot decide the result.
    DEFENSE_Reset();
    for (int team = 0; team < 2; ++team) MATCH_GetOnIce(team).Clear();
    PutLines(4, 3);
    PuckAt(300, c.puckAlong);
    SortLists();
    DEFENSE_Update();
    EXPECT_EQ(g_DefenseCoverage.manpowerCode, 13 * 0 + 11 * 3) << c.puckAlong;
    EXPECT_EQ(DEFENSE_BoxFormed(), c.box) << "4 on 3, puck along " << c.puckAlong;
  }
}

TEST_F(Coverage, TheBoxPlacesGoByDepthAndPuckSide) {
  PutLines(5, 4);
  PuckAt(600, 3000);
  SortLists();
  DEFENSE_Update();
  ASSERT_TRUE(DEFENSE_BoxFormed());
  // Defenders at (-500, 3800), (0, 3700), (500, 3800), (-900, 2400): the two
  // deepest at 3800, the puck side the larger x.
  EXPECT_EQ(g_DefenseCoverage.box[BOX_LOW_PUCK_SIDE], S(2));
  // The two remaining defenders take the high places by the same rule: x = 0 is nearer the puck's
  // side than x = -900.
  EXPECT_EQ(g_DefenseCoverage.box[BOX_LOW_FAR_SIDE], S(0));
  EXPECT_EQ(g_DefenseCoverage.box[BOX_HIGH_PUCK_SIDE], S(1));
  EXPECT_EQ(g_DefenseCoverage.box[BOX_HIGH_FAR_SIDE], S(3));
  // Zone scheme A: the low puck-side place covers the deep attacker on its side.
  const RoleRecord* low = S(2)->role;
  // The record and the role number are two forms of one target and must name the same player.
  EXPECT_EQ(low->targetRecords[0], DEFENSE_AttackingRole(low->targets[0]));
  EXPECT_EQ(low->targetRecords[0], S(22)) << "the attacker at (700, 3700)";
}

// With the box formed each box defender's point is fitted into his place:
// the low puck-side place lies within 720 of the goal line and of x = 0 on
// the puck's side.
TEST_F(Coverage, BoxDefendersStayInTheirRectangles) {
  PutLines(5, 4);
  PuckAt(600, 3000);
  SortLists();
  DEFENSE_Update();
  ASSERT_TRUE(DEFENSE_BoxFormed());
  // The rectangles below are checked for mode 0, so the test stops here if another mode is in
  // force.
  ASSERT_EQ(g_DefenseCoverage.grid->penaltyKillMode, 0);
  CoverageSituation far;
  far.valid = 1;
  // The point (-1500, 1500) lies outside all four rectangles, so a covering point inside one shows
  // that it was fitted to the defender's place.
  far.x = -1500.0f;
  far.z = 1500.0f;
  far.heading = CAngle(0.0f);
  far.reference = &Object(23);
  struct Case {
    int handle;
    float minX, maxX, minZ, maxZ;
  };
  // The puck at x = 600 makes positive x the puck's side. The low places span z 3456 to 4176 and
  // the high ones 2736 to 3456.
  const Case cases[] = {
      {2, 0, 720, 4176 - 720, 4176},          // low puck side
      {0, -720, 0, 4176 - 720, 4176},         // low far side
      {1, 0, 720, 4176 - 1440, 4176 - 720},   // high puck side
      {3, -720, 0, 4176 - 1440, 4176 - 720},  // high far side
  };
  for (const Case& c : cases) {
    const CFVector3 point = DEFENSE_CoveringPoint(S(c.handle), far, nullptr);
    EXPECT_GE(point.x, c.minX) << c.handle;
    EXPECT_LE(point.x, c.maxX) << c.handle;
    EXPECT_GE(point.z, c.minZ) << c.handle;
    EXPECT_LE(point.z, c.maxZ) << c.handle;
  }
}

// Role 2 ends up the deepest of roles 1 to 3; after two exchanges role 1 is
// put back on the puck's side.
TEST_F(Coverage, TheBoxOrderPutsTheDeepestInRoleTwo) {
  const int a = Put(kDefenders, 1, 500, 3800), b = Put(kDefenders, 2, 0, 3000), c = Put(kDefenders, 3, -500, 3900);
  PuckAt(300, 3000);
  struct Case {
    bool box;
    int roles[3];
  };
  // With the box, c at z = 3900 is the deepest and moves to role 2, a at x = 500 keeps role 1 on
  // the puck's side, and b is left with role 3. Without it the order stays as it was.
  for (const Case& k : {Case{true, {a, c, b}}, Case{false, {a, b, c}}}) {
    g_DefenseCoverage.defending[1] = S(a);
    g_DefenseCoverage.defending[2] = S(b);
    g_DefenseCoverage.defending[3] = S(c);
    // One filled place is enough to have the roles reordered; with a null one they are left alone.
    g_DefenseCoverage.box[BOX_LOW_PUCK_SIDE] = k.box ? S(a) : nullptr;
    DEFENSE_OrderBox();
    for (int role = 1; role <= 3; ++role) EXPECT_EQ(DefendingRoleHandle(role), k.roles[role - 1]) << k.box << " role " << role;
  }
}

// Penalty-kill mode 2 (strategy bits 18-20) with the puck high enough:
// each box role covers its zone's attackers.
TEST_F(Coverage, ZoneSchemeBCoversByRole) {
  // The mode has to be in the strategy word before the update, which carries it into the grid.
  GAMESETUP_StrategyWord(kDefenders) = 2u << 18;
  PutLines(5, 4);
  PuckAt(600, 2500);
  SortLists();
  DEFENSE_Update();
  ASSERT_TRUE(DEFENSE_BoxFormed());
  ASSERT_EQ(g_DefenseCoverage.grid->penaltyKillMode, 2);
  // The handles go into a set because the order of the target slots does not matter here, and
  // empty slots are skipped.
  auto targets = [](int role) {
    std::set<int> handles;
    for (const Skater* t : DEFENSE_DefendingRole(role)->role->targetRecords)
      if (t) handles.insert(t->handle);
    return handles;
  };
  // Attackers 20 (-700, 3700), 21 (0, 3500), 22 (700, 3700), 23 (-1200, 2000), 24 (1200, 2000).
  EXPECT_EQ(targets(2), (std::set<int>{20, 21, 22})) << "deep, the whole width";
  EXPECT_EQ(targets(1), (std::set<int>{24})) << "high on the puck's side";
  EXPECT_EQ(targets(4), (std::set<int>{23, 24})) << "the high slot";
  EXPECT_EQ(targets(3), (std::set<int>{23})) << "high on the far side";
  PuckAt(600, 3000);
  // The limit is 1316 + 1680 = 2996, so the puck at 2500 kept mode 2 and at 3000 is just past it.
  DEFENSE_Update();
  EXPECT_EQ(g_DefenseCoverage.grid->penaltyKillMode, 1) << "mode 2 becomes 1 with the puck beyond 1316 + 1680";
  GAMESETUP_StrategyWord(kDefenders) = 0;
}

// A five-on-five attack in the defending zone: every defender gets targets,
// every attacker is covered, and the two deep defenders cover the two deep
// wingers on their sides.
TEST_F(Coverage, ADefendingTeamsCoverageFormsAgainstAnAttack) {
  PutLines(5, 5);
  const int carrier = 21;  // the attacker at (0, 3500)
  PuckAt(0, 3500);
  SKATER_SetCarrier(S(carrier));
  SortLists();
  DEFENSE_Update();
  EXPECT_EQ(g_DefenseCoverage.manpowerCode, 85);
  EXPECT_FALSE(DEFENSE_BoxFormed());
  // The set counts an attacker covered by two defenders once, so a size of five means that none of
  // the five is left free.
  std::set<const Skater*> covered;
  for (int handle = 0; handle < 5; ++handle) {
    const RoleRecord* role = S(handle)->role;
    EXPECT_NE(role->targetRecords[0], nullptr) << "defender " << handle;
    for (const Skater* t : role->targetRecords)
      if (t) {
        EXPECT_EQ(t->team, kAttackers);
        covered.insert(t);
      }
  }
  EXPECT_EQ(covered.size(), 5u);
  EXPECT_TRUE(SKATER_IsTarget(S(0)->role, S(20))) << "the deep left defender covers the deep left winger";
  EXPECT_TRUE(SKATER_IsTarget(S(2)->role, S(22)));
  // The step after: the same coverage, and the previous targets are the same.
  DEFENSE_Update();
  for (int handle = 0; handle < 5; ++handle)
    for (int i = 0; i < 3; ++i) EXPECT_EQ(S(handle)->role->targets[i], S(handle)->role->previousTargets[i]);
}

// With the puck in the attackers' own half an aggressive team's forward
// takes the carrier into his targets (forecheck); a passive one does not.
TEST_F(Coverage, AnAggressiveForwardForechecksTheCarrier) {
  PutLines(5, 5);
  const int carrier = 23;
  Place(carrier, 0, -2000);
  PuckAt(0, -2000);
  SKATER_SetCarrier(S(carrier));
  SortLists();
  // The levels rise, so the passive ones are checked before a forecheck has happened, and 2 and 3
  // lie on either side of the threshold.
  for (uint8_t level : {uint8_t{0}, uint8_t{2}, uint8_t{3}, uint8_t{4}}) {
    MATCH_GetCoach(kDefenders).activeTactics.offenceLevel = level;
    DEFENSE_Update();
    // The expectation is about a forward. This makes sure that handle 2 really holds role 1 before
    // his targets are read.
    ASSERT_EQ(DefendingRoleHandle(1), 2) << "the deep forward at x = 500, line slot 3";
    EXPECT_EQ(SKATER_IsTarget(S(2)->role, S(carrier)), level >= 3) << "offence level " << int(level);
  }
}

// Two forwards (line slots 3 and 4) whose first attackers stand crossed: the
// swap is taken when r_i x r_j exceeds 1.2; a defenceman (slot 1) low in his
// zone gains 2 for taking the attacker nearer the net.
TEST_F(Coverage, SwapGainRows) {
  const int di = Put(kDefenders, 3, -600, 3000);
  const int dj = Put(kDefenders, 4, 600, 3000);
  const int ai = Put(kAttackers, 1, 0, 0);
  const int aj = Put(kAttackers, 2, 0, 0);
  g_DefenseCoverage.defending[1] = S(di);
  g_DefenseCoverage.defending[3] = S(dj);
  g_DefenseCoverage.attacking[1] = S(ai);
  g_DefenseCoverage.attacking[2] = S(aj);
  struct Case {
    const char* what;
    float aix, aiz, ajx, ajz;
    bool swaps;
  };
  // r = (d(D, own) + 336) / (d(D, other) + 336), each side.
  const Case cases[] = {
      {"crossed", 700, 3000, -700, 3000, true},
      {"each on his own side", -700, 3000, 700, 3000, false},
      {"crossed but close: ratio below 1.2", 30, 3000, -30, 3000, false},
  };
  for (const Case& c : cases) {
    Place(ai, c.aix, c.aiz);
    Place(aj, c.ajx, c.ajz);
    // The added 336 keeps a ratio finite when a defender stands on an attacker and damps it at
    // short range. Crossed gives (1300 + 336) / (100 + 336) = 3.75 on each side, product 14. The
    // close pair gives 966 / 906 = 1.07 on each side, product 1.14, short of 1.2.
    const double ri = (std::hypot(c.aix + 600.0, c.aiz - 3000.0) + 336) / (std::hypot(c.ajx + 600.0, c.ajz - 3000.0) + 336);
    const double rj = (std::hypot(c.ajx - 600.0, c.ajz - 3000.0) + 336) / (std::hypot(c.aix - 600.0, c.aiz - 3000.0) + 336);
    // The model is checked against the table first, so a wrong row is reported as such and not as
    // a failure of DEFENSE_SwapGain.
    ASSERT_EQ(ri * rj > 1.2, c.swaps) << c.what << ": the model";
    EXPECT_EQ(DEFENSE_SwapGain(1, 3, 1, 2), c.swaps) << c.what;
  }
  EXPECT_FALSE(DEFENSE_SwapGain(1, 3, 1, 3)) << "an empty attacking role";
  EXPECT_FALSE(DEFENSE_SwapGain(1, -1, 1, 2)) << "no role";

  // A defenceman (slot 1) near his net would get the attacker nearer it.
  MATCH_GetOnIce(kDefenders).Clear();
  g_DefenseCoverage.defending[1] = S(Put(kDefenders, 1, -600, 3600));
  Put(kDefenders, 4, 600, 3000);
  // By distance alone the ratios are about 1.10 and 0.70, product 0.77, which would refuse the
  // swap. Only the bonus for the attacker nearer the net can turn it.
  Place(ai, -650, 2900);
  Place(aj, 0, 3500);
  EXPECT_TRUE(DEFENSE_SwapGain(1, 3, 1, 2)) << "w = 2 beats the distances";
  // The positions are unchanged, so the refusal comes from the carrier alone.
  SKATER_SetCarrier(S(aj));
  EXPECT_FALSE(DEFENSE_SwapGain(1, 3, 1, 2)) << "no bonus with a carrier";
}

// The coverage test against a model in double precision on random
// placements around the defended net (+z), cases near a threshold left out.
TEST_F(Coverage, CoverageTestMatchesADoublePrecisionModel) {
  std::mt19937 random(4176);
  std::uniform_real_distribution<double> across(-2400.0, 2400.0), along(1000.0, 4790.0);
  const double nx = 0.0, nz = 4176.0;
  auto angle = [](double ax, double az, double bx, double bz) {
    const double c = (ax * bx + az * bz) / (std::hypot(ax, az) * std::hypot(bx, bz));
    // Rounding can push the cosine slightly past 1, where acos would return NaN, so it is clamped.
    return std::acos(std::clamp(c, -1.0, 1.0)) * 180.0 / 3.14159265358979323846;
  };
  // The tolerance is relative, with a floor for values below 1. It marks rounds where single and
  // double precision could fall on different sides of a limit.
  auto near = [](double a, double b) { return std::fabs(a - b) <= 1e-3 * std::max(1.0, std::fabs(b)); };
  int compared = 0;
  for (int round = 0; round < 3000; ++round) {
    // The defender's slot changes between 1 and 3, so without this the previous defender would
    // stay on the ice beside the new one.
    MATCH_GetOnIce(kDefenders).Clear();
    // The periods 3 and 2 give all four combinations of slot and carrier within every six rounds.
    const bool back = round % 3 == 0, withCarrier = round % 2 == 0;
    const double dx = across(random), dz = along(random), ax = across(random), az = along(random);
    const int d = Put(kDefenders, back ? 1 : 3, static_cast<float>(dx), static_cast<float>(dz));
    Put(kAttackers, 1, static_cast<float>(ax), static_cast<float>(az));
    g_DefenseCoverage.defending[1] = S(d);
    g_DefenseCoverage.attacking[1] = S(20);
    // The carrier is not the attacker under test, who is handle 20. It only matters that there is
    // one.
    if (withCarrier) SKATER_SetCarrier(S(21));
    else SKATER_ReleasePuck();
    // A carrier halves the covering distance from 8 feet to 4, at 48 units to the foot. Slot 1
    // guards his net from 1.5 times as far as slot 3.
    const double r = withCarrier ? 192.0 : 384.0, guard = back ? 936.0 : 624.0;
    const double da = (dx - ax) * (dx - ax) + (dz - az) * (dz - az);
    const double dn = (dx - nx) * (dx - nx) + (dz - nz) * (dz - nz);
    const double an = (ax - nx) * (ax - nx) + (az - nz) * (az - nz);
    // This angle is taken at the attacker, between the defender and the net. The next one is taken
    // at the defender, between the net and the attacker, and is near 180 degrees when he stands
    // between them.
    const double behindAngle = angle(dx - ax, dz - az, nx - ax, nz - az);
    const double goalSideAngle = angle(nx - dx, nz - dz, ax - dx, az - dz);
    if (near(da, r * r) || near(dn, guard * guard) || near(dn, an + r * r) || near(behindAngle, 100.0) ||
        near(goalSideAngle, 100.0) || near(az, 4176.0) || near(std::fabs(dz), 3216.0))
      continue;
    // Being close to the attacker or close to his own net is enough by itself, whatever the
    // angles.
    bool covers = da < r * r || dn <= guard * guard;
    // With the attacker behind the goal line, a defender also covers if he is nearer the net, with
    // r squared as the margin between squared distances, or if he is deep and on the net's side of
    // the attacker.
    if (az > 4176.0) covers = covers || dn < an + r * r || (behindAngle < 100.0 && std::fabs(dz) > 3216.0);
    // Elsewhere being nearer the net is not enough: the defender must also stand goal side, at an
    // angle above 100 degrees.
    covers = covers || (goalSideAngle > 100.0 && dn < an + r * r);
    ++compared;
    ASSERT_EQ(DEFENSE_CanCover(1, 1), covers)
        << "round " << round << " defender (" << dx << ", " << dz << ") attacker (" << ax << ", " << az << ")";
  }
  // This keeps the skipped rounds below 100 of 3000, so the comparison cannot pass by leaving most
  // of them out.
  EXPECT_GT(compared, 2900);
  SKATER_ReleasePuck();
}

// Random line-ups, placements, carriers and tactic levels: every slot player
// holds exactly one role, and each defender's targets are distinct players of
// the attacking team, each the holder of the role that names him.
TEST_F(Coverage, TargetsStayWellFormedOnRandomSituations) {
  std::mt19937 random(85);
  std::uniform_real_distribution<float> across(-2000.0f, 2000.0f), along(-4700.0f, 4700.0f);
  for (int round = 0; round < 400; ++round) {
    DEFENSE_Reset();
    for (int team = 0; team < 2; ++team) MATCH_GetOnIce(team).Clear();
    const int attackers = 3 + static_cast<int>(random() % 4), defenders = 3 + static_cast<int>(random() % 3);
    for (int i = 0; i < attackers; ++i) Put(kAttackers, i + 1, across(random), along(random));
    for (int i = 0; i < defenders; ++i) Put(kDefenders, i + 1, across(random), along(random));
    Put(kDefenders, 0, 0, 4000);
    // The counts match the placed skaters; the goalkeeper in the defenders' slot 0 is not
    // included.
    MATCH_GetCoach(kAttackers).skatersOnIce = static_cast<uint8_t>(attackers);
    MATCH_GetCoach(kDefenders).skatersOnIce = static_cast<uint8_t>(defenders);
    MATCH_GetCoach(kDefenders).activeTactics.offenceLevel = static_cast<uint8_t>(random() % 5);
    MATCH_GetCoach(kDefenders).activeTactics.defenceLevel = static_cast<uint8_t>(random() % 5);
    GAMESETUP_StrategyWord(kDefenders) = static_cast<uint32_t>(random() % 3) << 18;
    PuckAt(across(random), along(random));
    // Handles start at 20 for slot 1, so the carrier is one of the attackers placed in this round.
    if (random() % 2) SKATER_SetCarrier(S(20 + static_cast<int>(random() % attackers)));
    else SKATER_ReleasePuck();
    SortLists();
    // Several steps are run so that the rules are also checked on roles and targets carried over
    // from an earlier step.
    for (int step = 0; step < 3; ++step) DEFENSE_Update();
    for (int team : {kAttackers, kDefenders}) {
      Skater* const* roles = team == kAttackers ? g_DefenseCoverage.attacking : g_DefenseCoverage.defending;
      for (int slot = 1; slot < ONICE_SLOTS; ++slot) {
        const Skater* player = MATCH_GetOnIce(team).SlotPlayer(slot);
        if (!player) continue;
        // The search starts at role 1, leaving out the goalkeeper's. A count of 0 is a forgotten
        // player and 2 is one listed twice.
        ASSERT_EQ(std::count(roles + 1, roles + DEFENSE_ROLES, player), 1) << "round " << round << " team " << team;
      }
    }
    for (int role = 1; role < DEFENSE_ROLES; ++role) {
      const Skater* d = DEFENSE_DefendingRole(role);
      if (!d) continue;
      std::set<const Skater*> seen;
      for (int i = 0; i < 3; ++i) {
        const Skater* t = d->role->targetRecords[i];
        if (!t) continue;
        ASSERT_EQ(t->team, kAttackers) << "round " << round;
        // A record left over from before the roles changed would point to a player who no longer
        // holds that role.
        ASSERT_EQ(t, DEFENSE_AttackingRole(d->role->targets[i])) << "round " << round;
        ASSERT_TRUE(seen.insert(t).second) << "round " << round << " role " << role << " names a player twice";
      }
    }
  }
  // The carrier and the strategy word are global, so both are cleared before the test ends.
  SKATER_ReleasePuck();
  GAMESETUP_StrategyWord(kDefenders) = 0;
}

TEST_F(Coverage, NothingHappensWithoutAnAttackingTeamOrWhilePlayIsStopped) {
  PutLines(5, 5);
  SKATER_ClearAttackingTeam();
  DEFENSE_Update();
  // Ten players are on the ice, yet no role is filled and the counter stays at 0: the step did no
  // coverage work.
  EXPECT_EQ(g_DefenseCoverage.attacking[1], nullptr);
  EXPECT_EQ(g_DefenseCoverage.refreshCounter, 0);
}

TEST_F(Coverage, CoverageTestRows) {
  Put(kDefenders, 1, 0, 3000);
  Put(kAttackers, 1, 0, 2000);
  g_DefenseCoverage.defending[1] = S(0);
  g_DefenseCoverage.attacking[1] = S(20);
  struct Case {
    const char* what;
    float dx, dAlong, ax, aAlong;
    bool carrier;
    bool covers;
  };
  // At 48 units to the foot the limits are 384 and, with a carrier, 192, so 383 is just inside and
  // 193 just outside. In the fifth row the defender is 1176 from his net, beyond the 936 of the
  // net guard, and covers only by standing goal side.
  const Case cases[] = {
      {"within 8 feet", 0, 1000, 383, 1000, false, true},
      {"beyond 8 feet, not goal side", 0, 1000, 0, 1400, false, false},
      {"beyond 4 feet with a carrier", 0, 1000, 193, 1000, true, false},
      {"near his net", 0, 3560, 2000, 0, false, true},
      {"goal side and nearer the net", 0, 3000, 0, 2000, false, true},
      {"behind the goal line, defender nearer the net", 300, 3900, 600, 4500, false, true},
  };
  for (const Case& c : cases) {
    Place(0, c.dx, c.dAlong);
    Place(20, c.ax, c.aAlong);
    if (c.carrier) SKATER_SetCarrier(S(21));
    else SKATER_ReleasePuck();
    EXPECT_EQ(DEFENSE_CanCover(1, 1), c.covers) << c.what;
  }
  SKATER_ReleasePuck();
  // An empty attacking role leaves nothing to cover and passes, while an empty defending role has
  // nobody to cover with and fails.
  EXPECT_TRUE(DEFENSE_CanCover(1, 2)) << "an absent attacker";
  EXPECT_FALSE(DEFENSE_CanCover(2, 1)) << "an absent defender";
  // The players still stand as in the last row, which covers, so only this flag can change the
  // answer.
  S(0)->role->unavailable = 1;
  EXPECT_FALSE(DEFENSE_CanCover(1, 1)) << "a defender being changed";
  S(0)->role->unavailable = 0;
}

}  // namespace
