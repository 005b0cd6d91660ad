/*
 * Checks vector arithmetic, float-key comparison and the conversion of rink positions into the two
 * attacking frames. The vector, key and player-position tests work on local values alone. The
 * puck-point test goes through the globals g_AD and g_PlayGlob, so it resets the game state before
 * each row and once more at the end.
 */
#include <gtest/gtest.h>

#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/world/vector3.h"

namespace {

TEST(WorldVector, LengthSumScaleAndEquality) {
  EXPECT_EQ((CFVector3{3, 4, 0}.Length()), 5.0f);
  EXPECT_EQ((CFVector3{0, 0, 0}.Length()), 0.0f);
  CFVector3 out{};
  EXPECT_EQ(CFVector3_Add(&out, {1, 2, 3}, {10, 20, -30}), &out);
  EXPECT_EQ(out, (CFVector3{11, 22, -27}));
  EXPECT_EQ(CFVector3_Scale(&out, {1, -2, 0.5f}, 2.0f), &out);
  EXPECT_EQ(out, (CFVector3{2, -4, 1}));
  // Equality goes by float value, not by bytes: the two zeros differ in their sign bit yet must
  // match.
  EXPECT_TRUE((CFVector3{0.0f, 1, 1} == CFVector3{-0.0f, 1, 1}));
  EXPECT_FALSE((CFVector3{1, 1, 1} == CFVector3{1, 1, 2}));
}

TEST(WorldVector, FloatKeyPredicates) {
  struct Keyed {
    float key;
    int payload;
  };
  // low and same share key 1 but carry payloads 9 and 3, so the last row fails if the payload
  // affects the order.
  const Keyed low{1.0f, 9}, high{2.0f, 0}, same{1.0f, 3};
  struct Row {
    const Keyed* a;
    const Keyed* b;
    int less, greater, lessEqual;
  } rows[] = {{&low, &high, 1, 0, 1}, {&high, &low, 0, 1, 0}, {&low, &same, 0, 0, 1}};
  for (const Row& row : rows) {
    EXPECT_EQ(FKEY_Less(row.a, row.b), row.less);
    EXPECT_EQ(FKEY_Greater(row.a, row.b), row.greater);
    EXPECT_EQ(FKEY_LessEqual(row.a, row.b), row.lessEqual);
  }
}

TEST(AttackFrames, PlayerPositionByEndFlag) {
  struct Row {
    bool endFlag;
    // With the flag clear, (100, -2000) keeps x and flips z for own, and flips x alone for
    // opponent; setting the flag swaps the two results.
    AttackPoint own, opponent;
  } rows[] = {{false, {100, 2000}, {-100, -2000}}, {true, {-100, -2000}, {100, 2000}}};
  for (const Row& row : rows) {
    AttackPoint own{}, opponent{};
    ATTACK_PlayerPosition(100, -2000, row.endFlag, &own, &opponent);
    EXPECT_EQ(own.x, row.own.x);
    EXPECT_EQ(own.z, row.own.z);
    EXPECT_EQ(opponent.x, row.opponent.x);
    EXPECT_EQ(opponent.z, row.opponent.z);
  }
}

TEST(AttackFrames, PuckPointsFollowTheAttackingTeamAndTheEnds) {
  struct Row {
    uint8_t endsFlag;
    int8_t team;
    // Point A is the attacker's exactly when team and endsFlag differ.
    bool attackingIsA;
  } rows[] = {{0, 1, true}, {0, 0, false}, {1, 0, true}, {1, 1, false}};
  for (const Row& row : rows) {
    GAME_ResetState();
    g_AD.endsFlag = row.endsFlag;
    g_PlayGlob.attack.attackingTeam = row.team;
    ATTACK_UpdatePuckPoints(300, -1200);
    EXPECT_EQ(g_PlayGlob.attack.pointA[0], -300);
    EXPECT_EQ(g_PlayGlob.attack.pointA[1], -1200);
    EXPECT_EQ(g_PlayGlob.attack.pointB[0], 300);
    EXPECT_EQ(g_PlayGlob.attack.pointB[1], 1200);
    const float* a = g_PlayGlob.attack.pointA;
    const float* b = g_PlayGlob.attack.pointB;
    // These compare addresses, not coordinates: the getters must return the global arrays
    // themselves.
    EXPECT_EQ(ATTACK_AttackingPuckPoint(), row.attackingIsA ? a : b);
    EXPECT_EQ(ATTACK_DefendingPuckPoint(), row.attackingIsA ? b : a);
  }
  GAME_ResetState();
  g_PlayGlob.attack.attackingTeam = -1;
  ATTACK_UpdatePuckPoints(1, 2);
  EXPECT_EQ(g_PlayGlob.attack.pointB[1], -2);
  EXPECT_EQ(ATTACK_AttackingPuckPoint(), nullptr) << "no attacking team: only the points";
  GAME_ResetState();
}

}  // namespace
