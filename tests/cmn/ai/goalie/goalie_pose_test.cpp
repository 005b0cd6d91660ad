// The goalie between shots: his positioning target on the arc in front of
// his net, the standing steps, going down and coming up, the post and
// stoppage poses, and a goalie following the puck along his arc.
#include "cmn/ai/goalie/goalie_pose.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/goalie/goalie_save.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_world.h"
#include "../motion_fixture.h"

namespace {

// Distance of either goal line from centre ice. Positions at the two ends are NetSide(handle) *
// kGoal, so +4176 for goalie 18 and -4176 for goalie 38.
constexpr float kGoal = 4176.0f;

// Starts a test with both goalies upright at the top of the crease, a loose puck at centre ice and
// no stoppage. The helpers below change one part of that scene at a time.
class GoaliePose : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    // Some tests end with the whistle still set, so both stoppage globals are cleared on the way
    // in and not left to the previous test.
    g_AD.whistle = 0;
    g_PlayGlob.rules.pendingWhistle = 0;
    SKATER_ReleasePuck();
    PlacePuck(0.0f, 0.0f);
    for (int handle : {18, 38}) {
      // 144 in front of the goal line, which is the largest radius of the arc: z = 4032 or -4032.
      // Angle pi faces -z and 0 faces +z, so both goalies look toward centre ice.
      Place(handle, 0.0f, NetSide(handle) * (kGoal - 144.0f), NetSide(handle) > 0 ? kPi : 0.0f);
      tGoalie& g = G(handle);
      // Fresh structs drop the stance, state flags, skate-out permission and old target. The
      // controller lies outside both, so a test that makes a goalie user-controlled has to put it
      // back itself.
      g.goalie = GoalieFields{};
      g.ai = SGoalieAI{};
    }
  }
  // Undoes what the tests write outside the goalie structs: the mirroring bit, the sorted-list
  // links, the goalie's rating, the carrier and the count of held frames. An index of -1 marks an
  // empty list or the end of one.
  void TearDown() override {
    for (GameSetupTeam& team : g_GameSetup.data.teams) team.players[18].flags &= ~(1u << 30);
    for (int team = 0; team < 2; ++team) MATCH_GetOnIce(team).lists[1].head = -1;
    SKATER_Get(18)->sortLinks[1].next = -1;
    SKATER_Get(18)->ratings[10] = 0;
    SKATER_ReleasePuck();
    CPuckReceive::Reset();
    MotionWorld::TearDown();
  }
  // Goalie 18 defends the net at +z, goalie 38 the one at -z.
  static float NetSide(int handle) { return handle == 18 ? 1.0f : -1.0f; }
  // The cast is unchecked, so the handle has to be a goalie's, 18 or 38 here.
  static tGoalie& G(int handle) { return *static_cast<tGoalie*>(AI_GetObject(handle)); }
  static Skater* R(int handle) { return SKATER_Get(handle); }
  // The puck at rest at (x, z) on the ice.
  static void PlacePuck(float x, float z, float vx = 0.0f, float vz = 0.0f) {
    // The position goes to the object, the trajectory and the predictor, because the code under
    // test may consult more than one of them; updating just one would leave the others at the last
    // row's spot. The predictor also gets the velocity, which is what a shot toward the net is
    // recognised by.
    CAIObject* puck = AI_GetPuck();
    puck->SetPosition({x, 0.0f, z});
    if (CAITrajectory* t = AITRAJ_Get(puck->Handle())) {
      t->InitPosition(x, 0.0f, z);
      t->SetVelocity({vx, 0.0f, vz});
    }
    if (CPuckPredictor* predictor = PUCKPRED_Get()) predictor->Update({x, 0.0f, z}, {vx, 0.0f, vz}, 60.0f);
  }
  // Reads the trajectory and not the object, so it shows movement made by the call just tested.
  static CFVector3 At(int handle) { return Traj(handle).Position(); }
  // The down stances' handlers with their animation sets.
  static void kStanceStep(int stance) {
    // The arguments after the stance are the one other stance that has its own move, then
    // animation A for going there and animation B for the remaining cases. For stance 3 that means
    // 133 into stance 5 and 139 otherwise. A stance outside 3 to 5 does nothing here.
    if (stance == 3) GOALIEPOSE_DownStanceStep(R(18), 3, 5, 133, 139);
    if (stance == 4) GOALIEPOSE_DownStanceStep(R(18), 4, 3, 151, 153);
    if (stance == 5) GOALIEPOSE_DownStanceStep(R(18), 5, 3, 155, 167);
  }
  // The second sorted lists: goalie 18 heads his team's with skater 3 after
  // him; skater 23 heads the other team's. Both skaters at (x, z) offsets.
  static void Lists(float mateDistance, float opponentDistance) {
    // Distances are measured from where the puck is now, so PlacePuck has to come before this
    // call. Both skaters are put on the -z side of the puck, in line with it.
    const CFVector3 puck = AI_GetPuck()->Position();
    MATCH_GetOnIce(0).lists[1].head = 18;
    // The teammate is reached through the goalie's own link, so setting this link to -1 afterwards
    // gives a goalie with no teammate in the list.
    SKATER_Get(18)->sortLinks[1].next = 3;
    MATCH_GetOnIce(1).lists[1].head = 23;
    Place(3, puck.x, puck.z - mateDistance);
    Place(23, puck.x, puck.z - opponentDistance);
  }
  static int Animation(int handle) { return LOCO_GetAnimNode(handle)->animation; }
};

// The arc point as a plain double computation in the end's frame.
// k is 1/4 (1/6 in stances 4 and 5); a carrier scales the depth by 0.75.
void ExpectedArc(double px, double pz, double* x, double* z, double k = 0.25, double s = 1.0) {
  // The vector from the goal centre to the puck. A puck behind the goal line counts as level with
  // it, since the depth is clamped to 0 before scaling.
  const double vx = px, vz = std::min(0.0, pz - kGoal) * s;
  const double length = std::hypot(vx, vz);
  // With the puck exactly on the goal centre there is no direction, and the divisions below would
  // give NaN.
  if (length == 0.0) {
    *x = 0.0;
    *z = kGoal;
    return;
  }
  // The radius is a share of the puck's distance, capped at 144, which k = 1/4 reaches at 576.
  // Puck (600, 3000): the vector is (600, -1176), its length about 1320, so r = 144 and the point
  // is about (65.4, 4047.7). Afterwards x is held within 100 of the centre, and z at least 44
  // |sin| in front of the line, so a puck far out level with the line gives (100, 4132).
  const double r = std::min(144.0, k * length);
  *x = std::max(-100.0, std::min(100.0, r * vx / length));
  *z = std::min(kGoal + r * vz / length, kGoal - 44.0 * std::fabs(vx / length));
}

TEST_F(GoaliePose, TheTargetFollowsTheArcOfADoubleModelAtBothEnds) {
  // The fixed seed repeats the same 400 pucks per end on a given library. The z range runs past
  // both goal lines, so pucks behind the net are drawn too.
  std::mt19937 random(82);
  std::uniform_real_distribution<float> across(-2400.0f, 2400.0f), along(-4800.0f, 4800.0f);
  std::uniform_int_distribution<int> coin(0, 1);
  for (int handle : {18, 38}) {
    const float s = NetSide(handle);
    for (int i = 0; i < 400; ++i) {
      const float px = across(random), pz = along(random);
      const bool lowStance = coin(random) == 1, carried = coin(random) == 1;
      // Stance 4 stands for the low stances with the 1/6 share, stance 0 for the 1/4 share.
      G(handle).goalie.stance = lowStance ? 4 : 0;
      // Both branches are needed: without the release, a carrier from an earlier round would stay
      // and scale the depth again.
      if (carried) SKATER_SetCarrier(SKATER_Get(23));
      else SKATER_ReleasePuck();
      PlacePuck(px, pz);
      float x = 0.0f, z = 0.0f;
      GOALIEPOSE_ComputeTarget(R(handle), &x, &z);
      double ex = 0.0, ez = 0.0;
      // The model in the opponents' frame, (-x, z) at the +z end, (x, -z) at the other.
      ExpectedArc(-s * px, s * pz, &ex, &ez, lowStance ? 1.0 / 6.0 : 0.25, carried ? 0.75 : 1.0);
      // The same sign flips that took the puck into the model's frame bring the result there,
      // since mirroring twice is no change. At the +z end x is negated, at the -z end z is.
      const double fx = -s * x, fz = s * z;
      ASSERT_NEAR(fx, ex, 0.01) << handle << " puck " << px << "," << pz << " " << lowStance << carried;
      ASSERT_NEAR(fz, ez, 0.01) << handle << " puck " << px << "," << pz << " " << lowStance << carried;
      // Never beyond the arc, never within 44 |sin| of the goal line.
      const double vx = -s * px, vz = std::min(0.0, static_cast<double>(s * pz) - kGoal) * (carried ? 0.75 : 1.0);
      // The sine is taken from the scaled vector, as in the model, and is 0 when the vector has no
      // length.
      const double sine = std::hypot(vx, vz) > 0.0 ? std::fabs(vx / std::hypot(vx, vz)) : 0.0;
      EXPECT_LE(std::hypot(fx, fz - kGoal), 144.01);
      EXPECT_LE(fz, kGoal - 44.0 * sine + 0.01);
    }
  }
}

TEST_F(GoaliePose, APuckOnTheGoalLineCentreKeepsTheGoalCentre) {
  for (int handle : {18, 38}) {
    // And one level with the line somewhere else: the same direction rule.
    PlacePuck(0.0f, NetSide(handle) * kGoal);
    // Starting at -1 makes an output that was not written fail the comparison with 0.
    float x = -1.0f, z = -1.0f;
    GOALIEPOSE_ComputeTarget(R(handle), &x, &z);
    EXPECT_FLOAT_EQ(x, 0.0f) << handle;
    EXPECT_FLOAT_EQ(z, NetSide(handle) * kGoal) << handle;
    EXPECT_FALSE(std::isnan(x) || std::isnan(z));
  }
}

TEST_F(GoaliePose, APuckHeadingIntoTheNetIsMetOnItsPath) {
  for (int handle : {18, 38}) {
    const float s = NetSide(handle);
    // The end point uses the net's own z, so the path is aimed at the net that this goalie
    // defends.
    const CFVector3 net = AI_GetDefendedNet(&G(handle))->Position();
    // From (600, 3000) in his frame toward a point 60 inside the near post.
    const float fromX = 600.0f, fromZ = s * 3000.0f, toX = 84.0f, toZ = net.z;
    // Speed 40 along the unit vector to (84, net.z). With the net at z = 4176 the vector is (-516,
    // 1176), about 1284 long, and 96 back along it gives about (122.6, 4088.1). That lies outside
    // the arc's limit of 100 on x, so an arc point could not pass for it.
    const float dx = toX - fromX, dz = toZ - fromZ, length = std::hypot(dx, dz);
    PlacePuck(fromX, fromZ, 40.0f * dx / length, 40.0f * dz / length);
    float x = 0.0f, z = 0.0f;
    GOALIEPOSE_ComputeTarget(R(handle), &x, &z);
    // 96 back along the path from where it crosses the goal line.
    EXPECT_NEAR(x, toX - 96.0f * dx / length, 0.5f) << handle;
    EXPECT_NEAR(z, toZ - 96.0f * dz / length, 0.5f) << handle;
  }
}

TEST_F(GoaliePose, PostStancesAndAStoppageHaveFixedTargets) {
  // Worked out, stance 7 gives (106.8, 4161.2) and stance 8 gives (-98.5, 4161.2). During a
  // stoppage the target is 96 straight out from the goal centre, z = 4080.
  const struct {
    int stance;
    bool stopped;
    float x, z;
  } rows[] = {
      {7, false, 144.0f - 4.0f * 9.3f, kGoal - 4.0f * 3.7f},
      {8, false, 4.0f * 11.36669f - 144.0f, kGoal - 4.0f * 3.7f},
      {0, true, 0.0f, kGoal - 96.0f},
  };
  // The puck is well off centre, so a target that still followed it would miss the fixed points.
  PlacePuck(700.0f, 2000.0f);
  for (int handle : {18, 38}) {
    for (const auto& row : rows) {
      G(handle).goalie.stance = row.stance;
      g_AD.whistle = row.stopped ? 1 : 0;
      float x = 0.0f, z = 0.0f;
      GOALIEPOSE_ComputeTarget(R(handle), &x, &z);
      // The opponents' attack frame: (-x, z) at the +z end, (x, -z) at the other.
      EXPECT_NEAR(x, -NetSide(handle) * row.x, 1e-3f) << handle << " stance " << row.stance;
      EXPECT_NEAR(z, NetSide(handle) * row.z, 1e-3f) << handle << " stance " << row.stance;
    }
  }
}

TEST_F(GoaliePose, APuckBesideThePostTakesHimToThatPost) {
  for (int handle : {18, 38}) {
    for (float side : {-1.0f, 1.0f}) {
      tGoalie& g = G(handle);
      // The previous side left him in a post stance with its flags set, so he is put back to
      // standing before the next puck.
      g.goalie.stance = 0;
      g.goalie.stateFlags = 0;
      g.goalie.postSide = 0;
      Place(handle, 0.0f, NetSide(handle) * (kGoal - 144.0f), NetSide(handle) > 0 ? kPi : 0.0f);
      PlacePuck(side * 400.0f, NetSide(handle) * (kGoal + 30.0f));
      // The step has to run first: it picks the stance, and ComputeTarget then derives the post
      // point from that stance.
      GOALIEPOSE_StandingStep(R(handle));
      ASSERT_TRUE(g.goalie.stance == 7 || g.goalie.stance == 8) << handle << " " << side;
      float x = 0.0f, z = 0.0f;
      GOALIEPOSE_ComputeTarget(R(handle), &x, &z);
      // The two post points lie 106.8 and 98.5 from the centre, so a bound of 90 accepts either
      // while still demanding the puck's side. The depth of 14.8 is 4 x 3.7.
      EXPECT_GT(x * side, 90.0f) << handle << " puck on side " << side << " stance " << g.goalie.stance;
      EXPECT_NEAR(std::fabs(z), kGoal - 14.8f, 0.01f);
    }
  }
}

TEST_F(GoaliePose, TheStandingStepTable) {
  // One row per step kind, one column per hand. Changing hands swaps the pair in kinds 1 to 5, and
  // kind 3 repeats kind 1; kinds 0 and 6 play the same animation for both hands.
  const int expected[7][2] = {{219, 219}, {205, 206}, {115, 116}, {205, 206}, {206, 205}, {116, 115}, {119, 119}};
  for (int kind = 0; kind < 7; ++kind)
    for (int hand = 0; hand < 2; ++hand) EXPECT_EQ(GOALIEPOSE_StepAnimation(kind, hand), expected[kind][hand]);
}

TEST_F(GoaliePose, TurnClassesSplitAt150And210Degrees) {
  const struct {
    int degrees;
    int turnClass;
  } rows[] = {{0, 1}, {149, 1}, {150, 2}, {180, 2}, {209, 2}, {210, 3}, {359, 3}};
  // The lower bounds are inclusive: 150 already belongs to class 2 and 210 to class 3. The angle
  // is read round the full circle, so 359 is class 3 although it is one degree from 0.
  for (const auto& row : rows) EXPECT_EQ(GOALIEPOSE_TurnClass(CAngle::FromDegrees(row.degrees)), row.turnClass) << row.degrees;
}

TEST_F(GoaliePose, TheStepByTheDistanceToTheTarget) {
  // The target straight ahead (turn class 1): small step kind 1, big kind 2.
  const struct {
    // A computer goalie makes no step at 10, a small one at 13 and 47, none at 48 and a big one at
    // 60. A user goalie takes the small step at 60.
    float distance;
    bool user;
    int kind;
  } rows[] = {{10.0f, false, 0}, {13.0f, false, 1}, {47.0f, false, 1}, {48.0f, false, 0},
              {60.0f, false, 2}, {60.0f, true, 1},  {10.0f, true, 0}};
  for (const auto& row : rows) {
    tGoalie& g = G(18);
    // The last row left GOALIE_STEPPING set, so it has to go before a new step is chosen.
    g.goalie.stateFlags = 0;
    g.goalie.stepKind = 0;
    // Controller 0 makes the goalie user-controlled, -1 computer-controlled.
    g.canSkate.controller = static_cast<int8_t>(row.user ? 0 : -1);
    g.ai.distance = row.distance;
    // A heading equal to his facing is a turn of 0 degrees, which is turn class 1.
    g.ai.heading = Traj(18).Facing();
    GOALIEPOSE_StandingStep(R(18));
    EXPECT_EQ(g.goalie.stepKind, row.kind) << row.distance << (row.user ? " user" : " computer");
    // Hand 0 picks the first column of the step table. Kind 0 still starts animation 219 and still
    // sets the stepping flag.
    EXPECT_EQ(Animation(18), GOALIEPOSE_StepAnimation(row.kind, 0)) << row.distance;
    EXPECT_TRUE(g.goalie.stateFlags & GOALIE_STEPPING);
  }
}

TEST_F(GoaliePose, AComputerGoalieKeepsHisTargetWhenTheNewOneIsNear) {
  PlacePuck(-600.0f, 3000.0f);
  float x = 0.0f, z = 0.0f;
  // With the puck fixed this is the new target that the rows measure their offsets from.
  GOALIEPOSE_ComputeTarget(R(18), &x, &z);
  const struct {
    float offset;  // the goalie's distance from the new target
    bool user;
    bool kept;
  } rows[] = {{20.0f, false, true}, {31.0f, false, true}, {40.0f, false, false}, {20.0f, true, false}};
  for (const auto& row : rows) {
    tGoalie& g = G(18);
    g.goalie.stateFlags = 0;
    g.canSkate.controller = static_cast<int8_t>(row.user ? 0 : -1);
    Place(18, x + row.offset, z, kPi);
    // The old target is put 500 to the side, far enough that keeping it and replacing it cannot be
    // confused.
    g.ai.targetX = x + 500.0f;
    g.ai.targetZ = z;
    // A user goalie in stance 0 follows his own position: stance 7 gives a fixed point.
    g.goalie.stance = row.user ? 7 : 0;
    float ux = x, uz = z;
    // Computed again because stance 7 has changed the target from the arc point to the post point.
    if (row.user) GOALIEPOSE_ComputeTarget(R(18), &ux, &uz);
    GOALIEPOSE_StanceStep(R(18));
    if (row.kept) {
      EXPECT_FLOAT_EQ(g.ai.targetX, x + 500.0f) << row.offset;
      // Keeping the target does not keep the old distance. At offset 20 it is measured again from
      // where he stands, 500 - 20 = 480.
      EXPECT_NEAR(g.ai.distance, 500.0f - row.offset, 0.01f) << "the distance is refreshed";
    } else {
      EXPECT_FLOAT_EQ(g.ai.targetX, ux) << row.offset << (row.user ? " user" : "");
      EXPECT_FLOAT_EQ(g.ai.targetZ, uz);
    }
  }
}

TEST_F(GoaliePose, AUserGoalieStandingTakesHisControlsTarget) {
  G(18).canSkate.controller = 0;
  // The arc point for this puck would be about (-65.4, 4047.7), so a result of (40, 3900) can come
  // from the control target alone.
  Tact(18).SetTarget(40.0f, 0.0f, 3900.0f);
  PlacePuck(-600.0f, 3000.0f);
  float x = 0.0f, z = 0.0f;
  GOALIEPOSE_ComputeTarget(R(18), &x, &z);
  EXPECT_FLOAT_EQ(x, 40.0f);
  EXPECT_FLOAT_EQ(z, 3900.0f);
  // Put back by hand, since this fixture's SetUp does not touch the controller.
  G(18).canSkate.controller = -1;
}

TEST_F(GoaliePose, TheSideStanceGoesDownOrUpByThePuckDistance) {
  const struct {
    // The goalie stands at z = 4032, so the rows are pucks 900, 1300 and 800 away from him. At 900
    // he goes down to stance 3, at 1300 he stands up, and at 800 he stays in the side stance.
    float puckZ;
    int stance;
    int animation;
  } rows[] = {{kGoal - 144.0f - 900.0f, 3, 184},
              {kGoal - 144.0f - 1300.0f, 0, 185},
              {kGoal - 144.0f - 800.0f, 1, -1}};
  for (const auto& row : rows) {
    tGoalie& g = G(18);
    g.goalie.stance = 1;
    g.goalie.stateFlags = 0;
    // The -1 marks that no animation was started, which is what the row that keeps its stance
    // checks.
    LOCO_GetAnimNode(18)->animation = -1;
    PlacePuck(0.0f, row.puckZ);
    GOALIEPOSE_SideStanceStep(R(18));
    EXPECT_EQ(g.goalie.stance, row.stance) << row.puckZ;
    EXPECT_EQ(Animation(18), row.animation) << row.puckZ;
  }
  // From stance 2 the mirrored moves.
  G(18).goalie.stance = 2;
  PlacePuck(0.0f, kGoal - 144.0f - 900.0f);
  GOALIEPOSE_SideStanceStep(R(18));
  EXPECT_EQ(Animation(18), 192);
}

TEST_F(GoaliePose, TheDownStanceBySideAndHandedness) {
  const struct {
    int handle;
    // The offset is along the world's x axis, so the same -100 gives stance 5 for goalie 18 and
    // stance 4 for goalie 38, who faces the other way. The mirroring bit swaps 4 and 5. Offsets of
    // 5 and 40 are close enough for stance 3.
    float dx;
    bool mirrored;
    int stance;
  } rows[] = {{18, -100.0f, false, 5}, {18, -100.0f, true, 4}, {18, 100.0f, false, 4}, {18, 100.0f, true, 5},
              {38, -100.0f, false, 4}, {38, 100.0f, false, 5}, {18, 5.0f, false, 3},  {18, 40.0f, false, 3}};
  for (const auto& row : rows) {
    // Cleared before it is set, so a mirrored row does not leak into the next one.
    g_GameSetup.data.teams[0].players[18].flags &= ~(1u << 30);
    if (row.mirrored) g_GameSetup.data.teams[0].players[18].flags |= 1u << 30;
    tGoalie& g = G(row.handle);
    g.ai.targetX = At(row.handle).x + row.dx;
    EXPECT_EQ(GOALIEPOSE_ChooseDownStance(R(row.handle)), row.stance) << row.handle << " " << row.dx;
  }
}

TEST_F(GoaliePose, GettingUpAndGoingDownStartTheirMovesOnce) {
  tGoalie& g = G(18);
  // Indexed by the stance he gets up from; entry 0 is a filler, as the loop starts at 1.
  const int getUp[7] = {0, 185, 193, 99, 152, 166, 178};
  for (int stance = 1; stance <= 6; ++stance) {
    g.goalie.stance = stance;
    // GetUp sets GOALIE_ANIM_OWNED and does nothing while it is set, so without this reset the
    // second round would keep its stance.
    g.goalie.stateFlags = 0;
    GOALIEPOSE_GetUp(R(18), GOALIEPOSE_OnIdleStep);
    EXPECT_EQ(Animation(18), getUp[stance]) << stance;
    EXPECT_EQ(g.goalie.stance, 0);
    EXPECT_TRUE(g.goalie.stateFlags & GOALIE_ANIM_OWNED);
  }
  // A pose still running keeps him where he is.
  g.goalie.stance = 3;
  // The flag is still set from the loop's last round, which is what makes this call a refusal.
  GOALIEPOSE_GetUp(R(18), GOALIEPOSE_OnIdleStep);
  EXPECT_EQ(g.goalie.stance, 3);

  g.goalie.stance = 0;
  g.goalie.stateFlags = 0;
  // A target at his own x is an offset of 0, which selects stance 3 and with it animation 100.
  g.ai.targetX = At(18).x;
  GOALIEPOSE_GoDown(R(18));
  EXPECT_EQ(g.goalie.stance, 3);
  EXPECT_EQ(Animation(18), 100);
  GOALIEPOSE_GoDown(R(18));
  EXPECT_EQ(g.goalie.stance, 3) << "already down";
}

TEST_F(GoaliePose, TheStepCallbackEndsAPoseAtItsEnd) {
  tGoalie& g = G(18);
  g.goalie.stance = 3;
  GOALIEPOSE_GetUp(R(18), GOALIEPOSE_OnIdleStep);
  ASSERT_TRUE(g.goalie.stateFlags & GOALIE_ANIM_OWNED);
  // Runs until the step callback given to GetUp releases the pose. The limit of 200 turns a pose
  // that does not end into a failed check instead of an endless loop.
  for (int step = 0; step < 200 && (g.goalie.stateFlags & GOALIE_ANIM_OWNED); ++step) LOCO_AdvanceAnimation(18);
  EXPECT_FALSE(g.goalie.stateFlags & GOALIE_ANIM_OWNED);
  EXPECT_FALSE(g.stickValues[tPlayer::kShotKindWord] & GOALIE_WORD_STARTING);
}

TEST_F(GoaliePose, AStoppagePoseIsShownOncePerStoppage) {
  tGoalie& g = G(18);
  g_AD.whistle = 1;
  // Starting from stance 4 makes the move to stance 3 visible.
  g.goalie.stance = 4;
  GOALIEPOSE_StoppagePose(&g);
  EXPECT_EQ(g.goalie.stance, 3);
  const int down = Animation(18);
  EXPECT_TRUE(down == 103 || down == 104 || down == 105) << down;
  EXPECT_TRUE(g.goalie.stateFlags & GOALIE_STOPPAGE_SHOWN);
  // Until the pose ends nothing else starts.
  GOALIEPOSE_StoppagePose(&g);
  EXPECT_EQ(Animation(18), down);
  // Once it has ended, the idle of the stoppage: he gets up.
  g.goalie.stateFlags &= ~GOALIE_ANIM_OWNED;
  g.stickValues[tPlayer::kShotKindWord] = 0;
  GOALIEPOSE_StoppagePose(&g);
  EXPECT_EQ(Animation(18), 99);
  EXPECT_EQ(g.goalie.stance, 0);
}

TEST_F(GoaliePose, TheGoalieLeavesForALoosePuckOnlyWhenNobodyIsNearer) {
  // Puck 400 from the goalie: margin 1536, rating 10 of 80 gives the reach
  // (1.01 - 0.8) x 1536 + 400 = 722.56.
  SKATER_Get(18)->ratings[10] = 80;
  // Both skaters have to be farther from the puck than 722.56: 800 and 800 pass, while a 700 on
  // either side keeps him home. He also stays in stance 1, when someone carries the puck, and when
  // he has no teammate in the list.
  const struct {
    float mate, opponent;
    int stance;
    bool carried;
    bool hasMate;
    bool plays;
  } rows[] = {{800, 800, 0, false, true, true},  {700, 800, 0, false, true, false}, {800, 700, 0, false, true, false},
              {800, 800, 1, false, true, false}, {800, 800, 0, true, true, false},  {800, 800, 0, false, false, false}};
  for (const auto& row : rows) {
    PlacePuck(0.0f, kGoal - 144.0f - 400.0f);
    Lists(row.mate, row.opponent);
    // After Lists, because Lists links the teammate again.
    if (!row.hasMate) SKATER_Get(18)->sortLinks[1].next = -1;
    G(18).goalie.stance = row.stance;
    if (row.carried) SKATER_SetCarrier(SKATER_Get(23));
    else SKATER_ReleasePuck();
    EXPECT_EQ(GOALIEPOSE_ShouldPlayLoosePuck(R(18)), row.plays) << row.mate << " " << row.opponent;
  }
}

TEST_F(GoaliePose, PlayableSpotsLieBehindTheGoalLineOrNearOnceOut) {
  // Out of the crease, any point passes at n = 24; at 25 it has to be near him, and from z = 4032
  // the point at 3500 is 532 away and passes while 3000 is 1032 away. In the crease the point has
  // to be behind the goal line, 4200 but not 4100, and not as far out as x = 1201. A puck at
  // height 20 counts once it is itself behind the line.
  const struct {
    bool out;
    int n;
    float px, pz;      // the predicted point
    float puckZ, puckY;  // the puck itself
    bool playable;
  } rows[] = {{true, 24, 0, 0, 3000, 0, true},         {true, 25, 0, 3000, 3000, 0, false},
              {true, 25, 0, 3500, 3000, 0, true},      {false, 10, 0, 4100, 4000, 0, false},
              {false, 10, 0, 4200, 4000, 0, true},     {false, 10, 0, 4200, 4000, 20, false},
              {false, 10, 0, 4200, 4250, 20, true},    {false, 10, 1201, 4300, 4250, 0, false}};
  for (const auto& row : rows) {
    G(18).goalie.stateFlags = row.out ? GOALIE_OUT_OF_CREASE : 0;
    PlacePuck(0.0f, row.puckZ);
    // Set after PlacePuck, which puts the puck back on the ice.
    Traj(AI_PUCK).SetHeight(row.puckY);
    EXPECT_EQ(GOALIEPOSE_IsPlayablePuckSpot(R(18), {row.px, 0.0f, row.pz}, row.n), row.playable)
        << row.out << " " << row.n << " " << row.pz << " " << row.puckY;
  }
  // The other end reads the same points mirrored.
  PlacePuck(0.0f, -4000.0f);
  EXPECT_TRUE(GOALIEPOSE_IsPlayablePuckSpot(R(38), {0.0f, 0.0f, -4200.0f}, 10));
  EXPECT_FALSE(GOALIEPOSE_IsPlayablePuckSpot(R(38), {0.0f, 0.0f, -4100.0f}, 10));
}

TEST_F(GoaliePose, APuckBehindTheNetSendsHimOutAndHeComesBack) {
  SKATER_Get(18)->ratings[10] = 80;
  PlacePuck(300.0f, kGoal + 150.0f);
  // With both skaters 2000 from the puck, nobody is near enough to keep him at home.
  Lists(2000.0f, 2000.0f);
  GOALIEPOSE_Update(SKATER_GetRole(18), R(18), &G(18), 0);
  EXPECT_TRUE(G(18).goalie.stateFlags & GOALIE_OUT_OF_CREASE);
  // The puck gone up-ice: back to the top of the crease.
  PlacePuck(0.0f, 0.0f);
  // He is moved away from the crease by hand. The puck being gone does not end the trip by itself;
  // the flag stays until he is back.
  Place(18, 600.0f, 3000.0f, kPi);
  GOALIEPOSE_Update(SKATER_GetRole(18), R(18), &G(18), 0);
  EXPECT_TRUE(G(18).goalie.stateFlags & GOALIE_OUT_OF_CREASE) << "out until the crease test holds";
  Place(18, 0.0f, kGoal - 144.0f, kPi);
  GOALIEPOSE_Update(SKATER_GetRole(18), R(18), &G(18), 0);
  EXPECT_FALSE(G(18).goalie.stateFlags & GOALIE_OUT_OF_CREASE);
}

TEST_F(GoaliePose, HeDropsForAShooterInFrontOfHisNet) {
  // The puck is measured from the goal line and the opponent from the puck. An opponent at 400
  // makes him drop and one at 481 does not; a puck 800 out or a busy goalie rules it out as well.
  const struct {
    float puckZ, opponent;
    bool busy;
    bool drops;
  } rows[] = {{kGoal - 500.0f, 400.0f, false, true},  {kGoal - 500.0f, 481.0f, false, false},
              {kGoal - 800.0f, 400.0f, false, false}, {kGoal - 500.0f, 400.0f, true, false}};
  for (const auto& row : rows) {
    PlacePuck(0.0f, row.puckZ);
    Lists(2000.0f, row.opponent);
    G(18).goalie.stateFlags = row.busy ? GOALIE_BUSY : 0;
    EXPECT_EQ(GOALIEPOSE_ShouldDrop(R(18)), row.drops) << row.puckZ << " " << row.opponent;
  }
  // From the standing stance the drop starts the going-down move.
  PlacePuck(0.0f, kGoal - 500.0f);
  Lists(2000.0f, 400.0f);
  G(18).goalie.stateFlags = 0;
  // With no sideways offset the drop goes to stance 3, whose move is animation 100.
  G(18).ai.targetX = At(18).x;
  GOALIEPOSE_StandingStep(R(18));
  EXPECT_EQ(G(18).goalie.stance, 3);
  EXPECT_EQ(Animation(18), 100);
}

TEST_F(GoaliePose, WhenADownGoalieGetsUp) {
  const float front = kGoal - 500.0f;
  // A loose puck 500 out with an opponent 1000 from it keeps him down. He gets up once the
  // opponent is 1500 away, the puck is 900 out, play has stopped or his teammate, skater 3, has
  // the puck. A standing opponent with the puck at 1000 keeps him down; one at 1500 moving at
  // speed 5 does not.
  const struct {
    float puckZ, opponent;
    int carrier;  // -1 none
    float carrierSpeed;
    bool stopped;
    bool getsUp;
  } rows[] = {{front, 1000.0f, -1, 0.0f, false, false},  {front, 1500.0f, -1, 0.0f, false, true},
              {kGoal - 900.0f, 1000.0f, -1, 0.0f, false, true}, {front, 1000.0f, -1, 0.0f, true, true},
              {front, 1000.0f, 3, 0.0f, false, true},    {front, 1000.0f, 23, 0.0f, false, false},
              {front, 1500.0f, 23, 5.0f, false, true}};
  for (const auto& row : rows) {
    PlacePuck(0.0f, row.puckZ);
    Lists(3000.0f, row.opponent);
    g_AD.whistle = row.stopped ? 1 : 0;
    if (row.carrier >= 0) {
      SKATER_SetCarrier(SKATER_Get(row.carrier));
      Traj(row.carrier).SetSpeed(row.carrierSpeed);
      // Brings the object to the same spot as the trajectory, so either source gives one position
      // for the carrier.
      Object(row.carrier).SetPosition(Traj(row.carrier).Position());
    } else {
      SKATER_ReleasePuck();
    }
    EXPECT_EQ(GOALIEPOSE_ShouldGetUp(R(18)), row.getsUp) << row.puckZ << " " << row.opponent << " " << row.carrier;
  }
}

TEST_F(GoaliePose, TheDownStanceShiftsSlidesOrGetsUp) {
  // A shooter in front keeps him down.
  PlacePuck(0.0f, kGoal - 500.0f);
  Lists(3000.0f, 300.0f);
  tGoalie& g = G(18);
  // Offset -100 from stance 3 chooses stance 5, the partner passed in, so animation A (133) plays.
  // Offset 100 chooses stance 4, which is not the partner, so B (139) plays. From stance 4 an
  // offset of 2 chooses 3, its partner, hence 151.
  const struct {
    int stance;
    float dx;       // target x - goalie x
    float dz;       // target z - goalie z
    int nextStance;
    int animation;
  } rows[] = {{3, -100.0f, 0.0f, 5, 133},  // to the other stance: animation A
              {3, 100.0f, 0.0f, 4, 139},   // to any other: animation B
              {4, 2.0f, 0.0f, 3, 151},     // stance 4's other stance is 3
              {3, 4.0f, 0.0f, 3, 139},     // no change, near: the idle B
              {3, 4.0f, -120.0f, 3, 139}}; // straight ahead: octant 0 keeps B
  for (const auto& row : rows) {
    g.goalie.stance = row.stance;
    g.goalie.stateFlags = 0;
    LOCO_GetAnimNode(18)->animation = -1;
    g.ai.targetX = At(18).x + row.dx;
    g.ai.targetZ = At(18).z + row.dz;
    // Filled in by hand because the handler is called directly, without the stance step that
    // refreshes the distance.
    g.ai.distance = std::hypot(row.dx, row.dz);
    kStanceStep(row.stance);
    EXPECT_EQ(g.goalie.stance, row.nextStance) << row.stance << " " << row.dx;
    EXPECT_EQ(Animation(18), row.animation) << row.stance << " " << row.dx;
  }
  // Play stopped: he gets up.
  g_AD.whistle = 1;
  g.goalie.stance = 3;
  g.goalie.stateFlags = 0;
  // The shooter is still in front, so the stoppage alone gets him up, with stance 3's animation
  // 99.
  kStanceStep(3);
  EXPECT_EQ(g.goalie.stance, 0);
  EXPECT_EQ(Animation(18), 99);
}

TEST_F(GoaliePose, APenaltyCountdownLetsHimSkateOutOnce) {
  // Besides the permission, he needs the nearest opponent far from the puck, 1500 but not 1000. A
  // puck at (0, 3500) holds him back while one at (800, 3500) does not, and so does a puck at z =
  // -1000.
  const struct {
    bool allowed;
    float puckX, puckZ, opponent;
    bool out;
  } rows[] = {{true, 0.0f, 0.0f, 1500.0f, true},     {false, 0.0f, 0.0f, 1500.0f, false},
              {true, 0.0f, 0.0f, 1000.0f, false},     {true, 0.0f, 3500.0f, 1500.0f, false},
              {true, 800.0f, 3500.0f, 1500.0f, true}, {true, 0.0f, -1000.0f, 1500.0f, false}};
  for (const auto& row : rows) {
    PlacePuck(row.puckX, row.puckZ);
    Lists(3000.0f, row.opponent);
    G(18).goalie.skateOut = row.allowed ? 1 : 0;
    EXPECT_EQ(GOALIEPOSE_ShouldSkateOut(R(18)), row.out) << row.allowed << " " << row.puckZ << " " << row.opponent;
  }
  PlacePuck(0.0f, 0.0f);
  Lists(3000.0f, 1500.0f);
  G(18).goalie.skateOut = 1;
  G(18).goalie.stateFlags = 0;
  GOALIEPOSE_StandingStep(R(18));
  EXPECT_EQ(Animation(18), 108);
  // Starting the move uses up the permission, which is what limits it to once.
  EXPECT_EQ(G(18).goalie.skateOut, 0);
  EXPECT_TRUE(G(18).goalie.stateFlags & GOALIE_ANIM_OWNED);
}

TEST_F(GoaliePose, HeChallengesForAPuckBehindHisNetDuringADelayedCall) {
  // The first row meets the conditions and each later row breaks one: the teammate at 600 instead
  // of 500, no call, a user goalie, and a puck in front of the goal line instead of 74 behind it.
  const struct {
    bool callAgainstOther;
    bool user;
    float puckX, puckZ, mate, opponent;
    bool challenges;
  } rows[] = {{true, false, 200.0f, kGoal + 74.0f, 500.0f, 900.0f, true},
              {true, false, 200.0f, kGoal + 74.0f, 600.0f, 900.0f, false},
              {false, false, 200.0f, kGoal + 74.0f, 500.0f, 900.0f, false},
              {true, true, 200.0f, kGoal + 74.0f, 500.0f, 900.0f, false},
              {true, false, 200.0f, kGoal - 1000.0f, 500.0f, 900.0f, false},
              {true, false, 200.0f, 0.0f, 500.0f, 900.0f, false}};
  for (const auto& row : rows) {
    g_PlayGlob.rules.pendingWhistle = row.callAgainstOther ? 2 + 1 : 0;
    G(18).canSkate.controller = static_cast<int8_t>(row.user ? 0 : -1);
    G(18).goalie.stateFlags = 0;
    PlacePuck(row.puckX, row.puckZ);
    Lists(row.mate, row.opponent);
    EXPECT_EQ(GOALIEPOSE_ShouldChallenge(R(18)), row.challenges) << row.callAgainstOther << " " << row.mate;
  }
  // The last row leaves a call pending, so it is cleared here.
  g_PlayGlob.rules.pendingWhistle = 0;
  G(18).canSkate.controller = -1;
}

TEST_F(GoaliePose, AHeldPuckIsCoveredOnceHeldTooLong) {
  tGoalie& g = G(18);
  SKATER_SetCarrier(R(18));
  // Starts the count of held frames that DoFrame advances; being the carrier is set separately
  // above.
  CPuckReceive::OnReceive(R(18));
  for (int frame = 0; frame < 50; ++frame) CPuckReceive::DoFrame();
  GOALIEPOSE_HandlePuck(R(18));
  EXPECT_EQ(g.goalie.stance, 0) << "50 frames are within the limit of 80 - 30";
  // The 51st frame passes the limit of 80 - 30 = 50, so from here the hold time is the one thing
  // left that delays the cover.
  CPuckReceive::DoFrame();
  g.ai.holdTime = 5.0f;
  GOALIEPOSE_HandlePuck(R(18));
  EXPECT_EQ(g.goalie.stance, 0) << "the hold time keeps it";
  g.ai.holdTime = 0.0f;
  GOALIEPOSE_HandlePuck(R(18));
  EXPECT_EQ(g.goalie.stance, 9);
  EXPECT_EQ(Animation(18), 220);
  EXPECT_TRUE(g.goalie.stateFlags & GOALIE_ANIM_OWNED);
}

TEST_F(GoaliePose, FacingIsHeldNearStraightAhead) {
  // Goalie 18 faces -z (pi); the puck at the given angle off straight ahead.
  const struct {
    // Standing, 10 degrees gives no turn and 40 gives 6, with the sign following the side. In
    // stance 3 there is no turn beyond 3, and a puck 2 degrees off is faced exactly.
    int stance;
    float degrees;
    float facingOff;  // the held turn from straight ahead
  } rows[] = {{0, 10.0f, 0.0f}, {0, 40.0f, 6.0f}, {0, -40.0f, -6.0f}, {3, 40.0f, 3.0f}, {3, 2.0f, 2.0f}};
  for (const auto& row : rows) {
    G(18).goalie.stance = row.stance;
    Place(18, 0.0f, kGoal - 144.0f, kPi);
    // Angles run from +z toward +x, so x takes the sine and z the cosine. At 0 degrees off, the
    // puck is 1000 straight up-ice of him.
    const float a = kPi + row.degrees * (kPi / 180.0f);
    PlacePuck(1000.0f * std::sin(a), kGoal - 144.0f + 1000.0f * std::cos(a));
    GOALIEPOSE_FacePuck(&G(18), AI_GetPuck(), 70.0f);
    const float off = CAngle::ScaleShortest(Traj(18).Facing() - CAngle(kPi), 1.0f).Value();
    // An angle past pi is a turn the other way: 354 degrees becomes -6, so it can be compared with
    // the signed table.
    const float signedOff = off > kPi ? off - 2.0f * kPi : off;
    EXPECT_NEAR(signedOff * (180.0f / kPi), row.facingOff, 0.01f) << row.stance << " " << row.degrees;
  }
}

TEST_F(GoaliePose, TheDownFrameMovesOnlyTheWayItsAnimationAllows) {
  // For goalie 18, animation 133 lets him move toward +x and 135 toward -x. For goalie 38 the
  // direction of 133 is reversed, as he faces the other way. With 139 he also moves toward -x,
  // which 133 refuses.
  const struct {
    int handle;
    int animation;
    float puckX;
    bool moves;
  } rows[] = {{18, 133, 600.0f, true},  {18, 133, -600.0f, false}, {18, 135, -600.0f, true},
              {18, 135, 600.0f, false}, {38, 133, 600.0f, false},  {38, 133, -600.0f, true},
              {18, 139, -600.0f, true}};
  for (const auto& row : rows) {
    const float s = NetSide(row.handle);
    Place(row.handle, 0.0f, s * (kGoal - 60.0f), s > 0 ? kPi : 0.0f);
    PlacePuck(row.puckX, s * 3000.0f);
    G(row.handle).goalie.stance = 3;
    G(row.handle).goalie.stateFlags = 0;
    // Written straight into the node, because the frame step decides by the animation that is
    // playing.
    LOCO_GetAnimNode(row.handle)->animation = row.animation;
    const float before = At(row.handle).x;
    GOALIEPOSE_FrameDown(&G(row.handle));
    const float moved = std::fabs(At(row.handle).x - before);
    if (row.moves) EXPECT_GT(moved, 1.0f) << row.handle << " " << row.animation << " " << row.puckX;
    else EXPECT_FLOAT_EQ(moved, 0.0f) << row.handle << " " << row.animation << " " << row.puckX;
    EXPECT_LE(Traj(row.handle).Speed(), 20.0f);
  }
}

TEST_F(GoaliePose, ASideStanceDeepInTheNetMovesOut) {
  // Only 20 in front of the line, closer than the 28 he is meant to keep, so one frame at speed 2
  // takes him to 22. In the second placing he is 40 out and stays.
  Place(18, 0.0f, kGoal - 20.0f, kPi);
  G(18).goalie.stance = 1;
  GOALIEPOSE_FrameIdle(&G(18));
  EXPECT_NEAR(At(18).z, kGoal - 22.0f, 0.01f) << "speed 2 up-ice";
  Place(18, 0.0f, kGoal - 40.0f, kPi);
  GOALIEPOSE_FrameIdle(&G(18));
  EXPECT_FLOAT_EQ(At(18).z, kGoal - 40.0f) << "not deeper than 4176 - 28";
}

TEST_F(GoaliePose, GoingDownHeadsBetweenThePuckAndTheNet) {
  tGoalie& g = G(18);
  g.goalie.stateFlags = 0;
  PlacePuck(400.0f, kGoal - 800.0f);
  const CFVector3 before = At(18);
  GOALIEPOSE_FrameDropping(&g);
  const CFVector3 after = At(18);
  // Toward the puck's side, at most 20 a step.
  EXPECT_GT(after.x, before.x);
  // The small extra allows for float rounding in the difference of two positions.
  EXPECT_LE(std::hypot(after.x - before.x, after.z - before.z), 20.0f + 1e-3f);
}

TEST_F(GoaliePose, AFaceoffPlacesHimFacingUpIce) {
  g_AD.faceoff.active = 1;
  for (int handle : {18, 38}) {
    RoleRecord* role = SKATER_GetRole(handle);
    role->faceoffPosition = 0;
    // Far from the crease and turned to an odd angle, so the right place and facing have to come
    // from the update.
    Place(handle, 300.0f, 0.0f, 1.0f);
    GOALIEPOSE_Update(role, R(handle), &G(handle), 0);
    EXPECT_FLOAT_EQ(At(handle).x, role->faceoffTarget[0]) << handle;
    EXPECT_FLOAT_EQ(At(handle).z, role->faceoffTarget[1]) << handle;
    EXPECT_GT(std::fabs(At(handle).z), kGoal - 400.0f) << "in front of his own net";
    EXPECT_NEAR(Traj(handle).Facing().Value(), NetSide(handle) > 0 ? kPi : 0.0f, 1e-4f) << handle;
  }
  // Cleared by hand, since this fixture's SetUp and TearDown leave the face-off state alone.
  g_AD.faceoff.active = 0;
}

TEST_F(GoaliePose, AGoalieTracksThePuckAlongHisArc) {
  // The puck sweeps across the slot and back; the goalie follows on his arc.
  const float sweep[] = {-600.0f, 600.0f, -200.0f};
  for (float puckX : sweep) {
    PlacePuck(puckX, 3000.0f);
    for (int frame = 0; frame < 60; ++frame) {
      // The update chooses the goalie's move and target first, then the tacticians run, so a frame
      // here has the same two stages in the same order.
      GOALIEPOSE_Update(SKATER_GetRole(18), R(18), &G(18), 0);
      TACTICIAN_UpdateAll();
      const CFVector3 at = At(18);
      // The 12 is slack beyond the arc's radius for the positions he passes through between two
      // targets.
      ASSERT_LE(std::hypot(at.x, at.z - kGoal), 144.0f + 12.0f) << "frame " << frame << " puck " << puckX;
    }
    double ex = 0.0, ez = 0.0;
    // The world x goes in without the mirroring used above. Negating the puck's x just negates the
    // arc point's x, so the two flips cancel.
    ExpectedArc(puckX, 3000.0f, &ex, &ez);
    // He need not end exactly on the point: a computer goalie keeps an old target that is 31 off
    // the new one and makes no step for a distance of 10.
    EXPECT_NEAR(At(18).x, ex, 33.0) << puckX;
    EXPECT_NEAR(At(18).z, ez, 33.0) << puckX;
    EXPECT_EQ(G(18).goalie.stance, 0);
  }
}

TEST_F(GoaliePose, AGoalieGoesDownForAShooterInFrontAndGetsUpWhenThePuckLeaves) {
  // Plays whole frames, decision and then movement, so stance changes come from the normal update
  // and not from a direct call.
  auto run = [](int frames) {
    for (int frame = 0; frame < frames; ++frame) {
      GOALIEPOSE_Update(SKATER_GetRole(18), R(18), &G(18), 0);
      TACTICIAN_UpdateAll();
    }
  };
  // A shooter with the puck 500 in front of the net.
  PlacePuck(60.0f, kGoal - 500.0f);
  Lists(3000.0f, 100.0f);
  run(40);
  const int down = G(18).goalie.stance;
  // Which down stance he takes depends on his sideways offset when he drops, so any of the three
  // is accepted.
  EXPECT_TRUE(down >= 3 && down <= 5) << down;
  // The puck cleared up-ice and nobody near it: he stands up again.
  PlacePuck(0.0f, 0.0f);
  Lists(3000.0f, 3000.0f);
  // Long enough for the getting-up move to finish as well, which the last check confirms by the
  // released animation flag.
  run(80);
  EXPECT_EQ(G(18).goalie.stance, 0);
  EXPECT_FALSE(G(18).goalie.stateFlags & GOALIE_ANIM_OWNED);
}

}  // namespace
