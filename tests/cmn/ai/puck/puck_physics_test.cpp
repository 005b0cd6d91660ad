// The puck's launches, board and glass contacts, deflection chances and the
// pickup chance, against values typed from the tuning table and exact maths.
#include "puck_fixture.h"

#include <cmath>
#include <random>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/puck/puck_physics.h"
#include "cmn/ai/whistle/whistle.h"

namespace {

// The value AI_Random(n) will draw next, without drawing it.
int32_t PeekRandom(int32_t n) {
  // Putting the state word back makes the next AI_Random(n) draw this same value, which lets a
  // test predict a roll that the tested function is about to make.
  const uint32_t saved = g_AIRandomState;
  const int32_t value = AI_Random(n);
  g_AIRandomState = saved;
  return value;
}

// A generator state whose next AI_Random(n) is (or is not) the value.
uint32_t StateDrawing(int32_t n, bool equal, int32_t value) {
  // The search has no upper bound: it ends only once a seed fits, so the value must be one that
  // AI_Random(n) can draw. The generator is left on the returned seed as well, because PeekRandom
  // restores what it changed.
  for (uint32_t seed = 1;; ++seed) {
    g_AIRandomState = seed;
    if ((PeekRandom(n) == value) == equal) return seed;
  }
}

class PuckPhysics : public PuckWorld {
 protected:
  // A loose puck at the +x side boards, at height y, moving into them.
  static void AtSideBoards(float speed, float y = 6.0f) {
    CPuckTrajectory* puck = PUCKTRJ_Get();
    // z starts at 0, so a push along the boards can be read straight off the position afterwards.
    puck->InitPosition(g_RinkExtents.halfWidth - 4.0f, y, 0.0f);
    puck->SetVelocity({speed, 0.0f, 0.0f});
  }
};

TEST(PuckTuning, TheNamedTableHoldsThePuckPhysicsValues) {
  const MatchTuning t = MATCHTUNING_Constants();
  struct Row {
    const char* name;
    float value;
    float expected;
  } rows[] = {
      {"contactResponse", t.contactResponse, 0.24f},   {"maxGroundSpeed", t.maxGroundSpeed, 60.0f},
      {"maxRisingSpeed", t.maxRisingSpeed, 25.0f},     {"leaveRinkSpeed", t.leaveRinkSpeed, 200.0f},
      {"lobLift", t.lobLift, 75.0f},                   {"stickHeight", t.stickHeight, 24.0f},
      {"stickReachFactor", t.stickReachFactor, 89.5f}, {"handReachFactor", t.handReachFactor, 75.0f},
      {"freePickupSpeed", t.freePickupSpeed, 105.0f},  {"hardestPickupSpeed", t.hardestPickupSpeed, 160.0f},
      {"pickupWindow", t.pickupWindow, 3.0f},          {"sameTeamWeight", t.sameTeamWeight, 0.9f},
      {"ratingWeightBase", t.ratingWeightBase, 0.9f},  {"deflectionGain", t.deflectionGain, 1.0f},
      {"deflectionSpeedUp", t.deflectionSpeedUp, 1.35f}, {"goalieSweepReach", t.goalieSweepReach, 60.0f},
  };
  for (const Row& row : rows) EXPECT_FLOAT_EQ(row.value, row.expected) << row.name;
  const float chances[] = {1.0f, 0.99f, 0.97f, 0.95f};
  for (int level = 0; level < 4; ++level) EXPECT_FLOAT_EQ(MATCHTUNING_GetPickupChance(level), chances[level]);
  // A level past the four entries gives the same chance as the last one.
  EXPECT_FLOAT_EQ(MATCHTUNING_GetPickupChance(9), 0.95f);
}

TEST(PuckTuning, BoardElasticityAndFrictionFollowTheBoardLevel) {
  const float elasticity[] = {0.1f, 0.022f, 0.25f, 0.28f, 0.32f, 0.35f, 0.5f, 0.65f};
  const float friction[] = {0.95f, 0.97f, 0.975f, 0.98f, 0.985f, 0.99f, 0.995f, 1.0f};
  // The leave-rink level runs the other way, 7 - level, so that mixed-up bit fields would show.
  // Level 2 writes 0x2500 and must come back as elasticity 0.25, friction 0.975 and leave-rink
  // level 5.
  for (uint32_t level = 0; level < 8; ++level) {
    GAMESETUP_Reset(&g_GameSetup);
    // The board level lies in bits 12-15 of the fourth slider word, the leave-rink level in bits 8-11.
    g_GameSetup.data.sliders[3] = (g_GameSetup.data.sliders[3] & ~0xFF00u) | (level << 12) | ((7 - level) << 8);
    SLIDERS_ApplyMatchTuning();
    EXPECT_FLOAT_EQ(g_MatchTuning.boardElasticity, elasticity[level]) << level;
    EXPECT_FLOAT_EQ(g_MatchTuning.boardFriction, friction[level]) << level;
    EXPECT_EQ(g_MatchTuning.leaveRinkLevel, static_cast<int32_t>(7 - level)) << level;
  }
  // The setup and the tuning are globals that outlive this test, so the sliders are reset and then
  // applied again; the reset alone would leave the last level's values in the tuning.
  GAMESETUP_Reset(&g_GameSetup);
  SLIDERS_ApplyMatchTuning();
}

TEST_F(PuckPhysics, TheDeflectionCurvesRunFromFiftyToAHundredMilesAnHour) {
  const ShotCurveSet* curves = SHOTCURVES_Get();
  ASSERT_NE(curves, nullptr);
  struct Row {
    float x;
    float y;
  };
  // One mile an hour is 2.34667 in the puck's units, so 50 is 117.33, 75 is 176 and 100 is 234.67.
  // Outside that span the curve stays flat at its end values.
  for (const Row& r : {Row{0.0f, -1000.0f}, Row{117.33333f, -1000.0f}, Row{176.0f, 0.0f}, Row{234.66666f, 1000.0f},
                       Row{500.0f, 1000.0f}})
    EXPECT_NEAR(CURVE_Evaluate(curves->deflectSpeedCurve, r.x), r.y, 0.1f) << r.x;
  for (const Row& r : {Row{0, 800}, Row{50, 800}, Row{75, 0}, Row{100, -800}, Row{120, -800}})
    EXPECT_NEAR(CURVE_Evaluate(curves->deflectSkillCurve, r.x), r.y, 0.01f) << r.x;
  // Speed and skill add, clamped to 0..999.
  EXPECT_EQ(PUCK_DeflectionChance(0.0f, 100), 0);
  // Here 1000 + 800 is cut to 999, while speed 0 with skill 100 gives -1000 - 800 and is raised to
  // 0. At speed 176 the speed part is 0, so skill 50 alone makes 800.
  EXPECT_EQ(PUCK_DeflectionChance(300.0f, 0), 999);
  EXPECT_EQ(PUCK_DeflectionChance(176.0f, 75), 0);
  EXPECT_NEAR(PUCK_DeflectionChance(234.66666f, 75), 999, 1);
  EXPECT_NEAR(PUCK_DeflectionChance(176.0f, 50), 800, 1);
}

TEST_F(PuckPhysics, AChanceOf999AlwaysBouncesAndAChanceOf0OnlyOnARollOf0) {
  for (uint32_t seed = 1; seed < 3000; ++seed) {
    g_AIRandomState = seed;
    EXPECT_TRUE(PUCK_IsPlainBounce(999));
    // The call above may have moved the generator, so the seed is set again before the roll is
    // predicted.
    g_AIRandomState = seed;
    const bool rollZero = PeekRandom(1000) == 0;
    EXPECT_EQ(PUCK_IsPlainBounce(0), rollZero) << seed;
  }
  // The seeds above need not include a roll of 0, so one is searched for to make sure the lucky
  // case is run.
  g_AIRandomState = StateDrawing(1000, true, 0);
  EXPECT_TRUE(PUCK_IsPlainBounce(0));
}

TEST_F(PuckPhysics, BallisticVelocityLandsOnTheTargetAgainstExactMaths) {
  // The fixed seed repeats the same 500 cases on every run, so a failure reported by its index can
  // be reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> coord(-3000.0f, 3000.0f);
  std::uniform_real_distribution<float> height(0.0f, 200.0f);
  std::uniform_real_distribution<float> speed(5.0f, 120.0f);
  const double g = -2.5;
  for (int i = 0; i < 500; ++i) {
    const CFVector3 from{coord(rng), height(rng), coord(rng)};
    const CFVector3 to{coord(rng), height(rng), coord(rng)};
    const float s = speed(rng);
    CFVector3 v{};
    // The huge lift limit keeps the cap out of play, so each target can be reached.
    const bool reached = PUCK_BallisticVelocity(from, to, s, 1.0e9f, &v);
    ASSERT_TRUE(reached);
    const double dx = to.x - from.x, dz = to.z - from.z;
    const double ground = std::sqrt(dx * dx + dz * dz);
    // The speed is measured along the ground, which fixes the flight time whatever the height. A
    // target 500 away at speed 50 takes 10 steps, in which gravity takes off 0.5 x 2.5 x 100 =
    // 125, so a level shot needs a lift of 12.5.
    const double t = ground / s;
    EXPECT_NEAR(std::hypot(v.x, v.z), s, s * 1e-4);
    const double landed = from.y + v.y * t + 0.5 * g * t * t;
    // The tolerance grows with the climb, since float rounding in the lift is multiplied by the
    // flight time.
    EXPECT_NEAR(landed, to.y, 1e-3 * (1.0 + std::fabs(v.y * t))) << i;
    EXPECT_NEAR(PUCK_PredictAxis(from.y, v.y, static_cast<float>(t)), landed, 1e-2 * (1.0 + std::fabs(v.y * t)));
  }
}

TEST_F(PuckPhysics, BallisticVelocityRefusesACappedLiftAStraightUpTargetAndAZeroSpeed) {
  CFVector3 v{1, 2, 3};
  // Straight up there is no ground distance and so no flight time to solve for; the caller's
  // vector must stay as it was.
  EXPECT_FALSE(PUCK_BallisticVelocity({0, 6, 0}, {0, 100, 0}, 50.0f, 100.0f, &v));
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 2.0f);
  EXPECT_EQ(v.z, 3.0f);
  EXPECT_FALSE(PUCK_BallisticVelocity({0, 6, 0}, {100, 6, 0}, 0.0f, 100.0f, &v));
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, 2.0f);
  // Lifting to 2000 over 100 units at 10 a step needs far more than 20.
  EXPECT_FALSE(PUCK_BallisticVelocity({0, 6, 0}, {100, 2000, 0}, 10.0f, 20.0f, &v));
  // Unlike the two refusals above, a capped lift still fills in the vector: full ground speed,
  // with the lift cut to the limit. The flight takes 10 steps, so the lift needed is (1994 + 125)
  // / 10 = 211.9.
  EXPECT_EQ(v.y, 20.0f);
  EXPECT_FLOAT_EQ(v.x, 10.0f);
}

TEST_F(PuckPhysics, ALaunchAlongTheIceKeepsItFlatAndARaisedTargetGetsACappedLift) {
  CPuckTrajectory* puck = PUCKTRJ_Get();
  puck->InitPosition(0, 6, 0);
  // The target is 500 away on the ground, so speed 50 splits into 30 and 40. It lies 6 lower than
  // the puck, yet the launch stays flat.
  PUCK_LaunchAt(AI_GetPuck(), {300, 0, 400}, 50.0f);
  EXPECT_FLOAT_EQ(puck->state.velocity.x, 30.0f);
  EXPECT_FLOAT_EQ(puck->state.velocity.z, 40.0f);
  EXPECT_EQ(puck->state.velocity.y, 0.0f);
  for (uint32_t seed = 1; seed < 200; ++seed) {
    g_AIRandomState = seed;
    const int32_t roll = PeekRandom(20);
    puck->InitPosition(0, 6, 0);
    PUCK_LaunchAt(AI_GetPuck(), {0, 5000, 100}, 10.0f);
    // The lift needed is far over the limit, so the launch gets lobLift 75 scaled by the roll: a
    // roll of 7 gives 0.87 x 75 = 65.25. The roll must be the launch's first draw for the
    // prediction to hold.
    EXPECT_FLOAT_EQ(puck->state.velocity.y, static_cast<float>(roll + 80) * 0.01f * 75.0f) << seed;
  }
  puck->InitPosition(0, 6, 0);
  puck->SetVelocity({1, 2, 3});
  // A launch at speed 0 leaves the earlier velocity in place instead of stopping the puck.
  PUCK_LaunchAt(AI_GetPuck(), {100, 0, 100}, 0.0f);
  EXPECT_EQ(puck->state.velocity.z, 3.0f);
}

TEST(PuckBoardBounce, FullFrictionKeepsTheSlideAndLowElasticityNearlyStopsAHeadOnPuck) {
  // The normal points from the boards into the rink. The part of the velocity along it is turned
  // round and scaled by elasticity, and the part along the boards is scaled by friction: 30 into
  // the boards at 0.25 comes back as 7.5.
  const CFVector3 inward{-1, 0, 0};
  const CFVector3 glancing = PUCK_BoardBounce({30, 0, 40}, inward, 0.25f, 1.0f);
  EXPECT_FLOAT_EQ(glancing.z, 40.0f);
  EXPECT_FLOAT_EQ(glancing.x, -7.5f);
  const CFVector3 headOn = PUCK_BoardBounce({50, 0, 0}, inward, 0.022f, 0.95f);
  EXPECT_NEAR(headOn.x, -1.1f, 1e-5f);
  EXPECT_EQ(headOn.z, 0.0f);
  // A corner's diagonal normal against exact maths.
  const float r = std::sqrt(0.5f);
  const CFVector3 corner = PUCK_BoardBounce({10, 0, 20}, {-r, 0, -r}, 0.5f, 0.9f);
  // The speed along the normal is -21.21, which is (15, 15) as a vector and leaves a slide of (-5,
  // 5). The result is 0.9 x -5 - 0.5 x 15 = -12 in x and 0.9 x 5 - 7.5 = -3 in z.
  const double vn = -(10 + 20) * std::sqrt(0.5);
  const double tx = 10 - vn * -std::sqrt(0.5), tz = 20 - vn * -std::sqrt(0.5);
  EXPECT_NEAR(corner.x, 0.9 * tx - 0.5 * vn * -std::sqrt(0.5), 1e-4);
  EXPECT_NEAR(corner.z, 0.9 * tz - 0.5 * vn * -std::sqrt(0.5), 1e-4);
}

TEST_F(PuckPhysics, ALoosePuckBouncesOffTheBoardsPushedBackInside) {
  g_MatchTuning.boardElasticity = 0.25f;
  g_MatchTuning.boardFriction = 1.0f;
  AtSideBoards(40.0f);
  PUCK_CollideBoards(AI_GetPuck());
  CPuckTrajectory* puck = PUCKTRJ_Get();
  EXPECT_LE(puck->Position().x, g_RinkExtents.halfWidth - AI_GetPuck()->fields.radius + 0.01f);
  EXPECT_FLOAT_EQ(puck->state.velocity.x, -10.0f);
  EXPECT_EQ(Count(93), 1);
  // Already moving away: pushed out, no bounce.
  Seen().clear();
  // A bounce here would turn the puck back toward the boards it is leaving, so only a puck moving
  // into them may bounce and send event 93.
  AtSideBoards(-5.0f);
  PUCK_CollideBoards(AI_GetPuck());
  EXPECT_FLOAT_EQ(puck->state.velocity.x, -5.0f);
  EXPECT_EQ(Count(93), 0);
}

TEST_F(PuckPhysics, APuckJustBelowTheLeaveRinkSpeedNeverFliesIntoTheCrowd) {
  // Speed alone has to refuse here: leaveRinkSpeed is 200, and 199.9 falls short of it on every
  // seed tried.
  g_MatchTuning.leaveRinkLevel = 7;
  for (uint32_t seed = 1; seed < 300; ++seed) {
    g_AIRandomState = seed;
    AtSideBoards(199.9f);
    EXPECT_FALSE(PUCK_TryLeaveRink(AI_GetPuck())) << seed;
  }
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 0);
}

TEST_F(PuckPhysics, AtLevelZeroAFastPuckLeavesOnlyOnARollOfZeroWithWhistleTwelve) {
  g_MatchTuning.leaveRinkLevel = 0;
  g_AIRandomState = StateDrawing(100, false, 0);
  // Exactly 200 is fast enough, as the second half shows, so only the roll keeps this puck in.
  AtSideBoards(200.0f);
  EXPECT_FALSE(PUCK_TryLeaveRink(AI_GetPuck()));
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 0);

  g_AIRandomState = StateDrawing(100, true, 0);
  AtSideBoards(200.0f, 40.0f);
  ASSERT_TRUE(PUCK_TryLeaveRink(AI_GetPuck()));
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 1);
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, 12);
  EXPECT_EQ(AI_GetPuck()->fields.frameCountdown, PUCK_OUT_OF_PLAY_FRAMES);
  // The pickup delay is held apart from the puck's own countdown, and both must get the same
  // number of frames.
  EXPECT_EQ(PUCK_GetPickupDelay(), PUCK_OUT_OF_PLAY_FRAMES);
  CPuckTrajectory* puck = PUCKTRJ_Get();
  // The puck is stopped dead but keeps its height of 40.
  EXPECT_EQ(puck->Speed(), 0.0f);
  EXPECT_FLOAT_EQ(puck->Position().y, 40.0f);
  EXPECT_FLOAT_EQ(puck->Position().z, 24.0f) << "pushed 24 away from centre ice";
  // Nobody touched it: no team on the whistle, player 0 in the event.
  EXPECT_EQ(g_PlayGlob.rules.pendingTeam, WHISTLE_NO_TEAM);
  const SeenEvent* stoppage = Find(48);
  ASSERT_NE(stoppage, nullptr);
  EXPECT_EQ(stoppage->args[0], 0);
  EXPECT_EQ(stoppage->args[1], 12);
}

TEST_F(PuckPhysics, APuckAboveTheGlassIsFlaggedAndItsWhistleNamesTheLastToucher) {
  AtSideBoards(30.0f, 600.0f);
  PUCK_CollideBoards(AI_GetPuck());
  EXPECT_EQ(AI_GetPuck()->puck.overTheBoards, 1);
  EXPECT_EQ(Count(93), 0);
  // The touch is set after the puck was flagged and the whistle still names player 23, so the
  // toucher is read when the whistle is blown. Flagging and whistling are separate steps.
  GAME_SetLastPuckTouch(23, 0, 0);
  PUCK_WhistleOverBoards();
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, 10);
  EXPECT_EQ(g_PlayGlob.rules.pendingTeam, 1);
  const SeenEvent* stoppage = Find(48);
  ASSERT_NE(stoppage, nullptr);
  EXPECT_EQ(stoppage->args[0], 23);
  EXPECT_EQ(stoppage->args[1], 10);
  EXPECT_EQ(AI_GetPuck()->fields.frameCountdown, PUCK_OUT_OF_PLAY_FRAMES);
}

TEST_F(PuckPhysics, APuckHeadsIntoAGoalWhenItsPathMeetsTheMouthBelowTheBar) {
  // Side 1 is the +z end and side 0 the -z end. The height at the line is reckoned without
  // gravity: from 3176 at 100 a step the line at 4176 is 10 steps off, so a rise of 10 gives 100 +
  // 100 = 200. Gravity would take off 125 and bring that row under the bar.
  struct Row {
    CFVector3 at, velocity;
    int side;
    bool expected;
  } rows[] = {
      {{0, 6, 3000}, {0, 0, 40}, 1, true},
      {{0, 6, 3000}, {0, 0, 40}, 0, false},     // moving away from that end
      {{0, 6, -3000}, {0, 0, -40}, 0, true},
      {{143, 6, 4000}, {0, 0, 10}, 1, true},
      {{144, 6, 4000}, {0, 0, 10}, 1, false},   // on the post line is outside
      {{0, 100, 3176}, {0, 10, 100}, 1, false}, // over the bar at the line (200)
      {{0, 100, 3176}, {0, 9, 100}, 1, true},   // 190 at the line
      {{0, 6, 3000}, {40, 0, 0}, 1, false},     // along the plane
  };
  for (const Row& row : rows) {
    Path()->InitPosition(row.at.x, row.at.y, row.at.z);
    Path()->SetVelocity(row.velocity);
    EXPECT_EQ(PUCK_IsHeadingIntoGoal(row.side), row.expected) << row.at.x << " " << row.at.z << " " << row.side;
  }
}

PuckPickupChance Reached(float speed) {
  // The fields not set here stay zero or false: no pass, no other team, no penalty and no pickup
  // action. Each test then changes just what it is about.
  PuckPickupChance in{};
  in.speed = speed;
  in.positionFlag = true;
  in.difficulty = 1;
  in.rating = 100;
  return in;
}

// How many of 2000 generator states let the player take the puck.
int Takes(const PuckPickupChance& in) {
  int n = 0;
  // The seeds are fixed, so the count is repeatable: 0 means never taken on these seeds, 2000
  // means taken on each of them.
  for (uint32_t seed = 1; seed <= 2000; ++seed) {
    g_AIRandomState = seed;
    n += PUCK_PickupAllowed(in);
  }
  return n;
}

TEST_F(PuckPhysics, ASlowerPuckThanTheFreePickupSpeedIsTakenWithoutADraw) {
  // 99 is only a marker: if the state still holds it after the call, nothing was drawn.
  g_AIRandomState = 99;
  EXPECT_TRUE(PUCK_PickupAllowed(Reached(104.99f)));
  EXPECT_EQ(g_AIRandomState, 99u);
  // Exactly 105 is not free: the chance is drawn.
  PUCK_PickupAllowed(Reached(105.0f));
  // The result depends on the roll, so only the fact that a draw took place is checked.
  EXPECT_NE(g_AIRandomState, 99u);
  // Below 132.5 with the position flag clear, or in a pickup action: taken without a draw.
  PuckPickupChance unflagged = Reached(132.0f);
  // 132.5 is halfway between the free speed 105 and the hardest speed 160.
  unflagged.positionFlag = false;
  g_AIRandomState = 99;
  EXPECT_TRUE(PUCK_PickupAllowed(unflagged));
  // 300 is well past the hardest pickup speed, yet the action lets the player take it.
  PuckPickupChance acting = Reached(300.0f);
  acting.inPickupAction = true;
  EXPECT_TRUE(PUCK_PickupAllowed(acting));
  EXPECT_EQ(g_AIRandomState, 99u);
}

TEST_F(PuckPhysics, ThePickupChanceIsKeptAt160AndGoneAboveIt) {
  // p = (0.1 x 0 + 0.9) x 1.0 x 0.99 = 0.891: 89 in 100.
  const int at160 = Takes(Reached(160.0f));
  // About 1782 of the 2000 are expected; the bounds of 1600 and 1940 leave room for the spread of
  // the rolls.
  EXPECT_GT(at160, 2000 * 80 / 100);
  EXPECT_LT(at160, 2000 * 97 / 100);
  EXPECT_EQ(Takes(Reached(160.01f)), 0);
}

TEST_F(PuckPhysics, AtDifficultyZeroASameTeamPlayerTakesAnyReachablePuck) {
  // 400 is far over the 160 at which the chance ends for difficulty 1, so it is not the usual
  // chance that lets this puck be taken.
  PuckPickupChance in = Reached(400.0f);
  in.difficulty = 0;
  EXPECT_EQ(Takes(in), 2000);
}

TEST_F(PuckPhysics, APassPickedOffWithATeamPenaltyAbove095IsNeverTaken) {
  // 106 is just over the free speed of 105; a slower puck would be taken before the penalty could
  // count.
  PuckPickupChance in = Reached(106.0f);
  in.fromOtherTeam = true;
  in.passWithTarget = true;
  in.teamPenalty = 0.96f;
  EXPECT_EQ(Takes(in), 0);
  // The same pass without the penalty can be taken, which shows that the penalty alone blocked it.
  in.teamPenalty = 0.0f;
  EXPECT_GT(Takes(in), 0);
}

}  // namespace
