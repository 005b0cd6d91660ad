/*
 * Drives the skating layer through a shared motion world and checks the state it leaves behind.
 * Setting a target fixes a player's distance to it, the tactician's update derives top speed and
 * acceleration, and the locomotion move turns those into a new trajectory speed, so the tests call
 * them in that order or leave a step out on purpose. Other cases cover how a locomotion state is
 * replaced, how an animation hands its player back to skating, how the records survive a snapshot
 * and how speed costs energy. Players, referee and coaches are reached by handle, and tests write
 * their fields directly to set up a case.
 */
#include "cmn/ai/tactician/tactician.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "../motion_fixture.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/locomotion/loco_states.h"
#include "platform/runtime/game_timer.h"

namespace {

// A state that records the operations it runs.
class SpyState : public CLocomotionStateBase {
 public:
  // The log is borrowed and must outlive the spy. Several spies can share one log, which is what
  // makes the order of calls across states visible.
  SpyState(const char* name, std::vector<std::string>* log) : CLocomotionStateBase(name, 18, nullptr, 1.0f, 0), log_(log) {}
  void Plan(CLocomotion&) override { log_->push_back(std::string(name) + ".Plan"); }
  void Begin(CLocomotion&) override { log_->push_back(std::string(name) + ".Begin"); }
  void Exit(CLocomotion&) override { log_->push_back(std::string(name) + ".Exit"); }
  void Transition(CLocomotion&) override { log_->push_back(std::string(name) + ".Transition"); }
  void Start(CLocomotion&, const LocoAnimStart&) override {}
  bool CheckAnimation(CLocomotion&) override { return false; }

 private:
  std::vector<std::string>* log_;
};

TEST(LocomotionSwitch, AStateRequestedOnceIsNeverEnteredAndTwoInARowAre) {
  std::vector<std::string> log;
  SpyState idle("I", &log), a("A", &log), b("B", &log);
  CLocomotion loco;
  loco.current = &idle;
  // The null request drops the pending A without entering anything. If A were still pending, the
  // next request for A would be the second in a row and would enter it.
  loco.RequestState(&a);
  loco.RequestState(nullptr);
  EXPECT_EQ(loco.current, &idle);
  // A, then B three times: the second call cancels A, the third stores B, the fourth enters it.
  loco.RequestState(&a);
  loco.RequestState(&b);
  EXPECT_EQ(loco.current, &idle);
  loco.RequestState(&b);
  EXPECT_EQ(loco.current, &idle);
  loco.RequestState(&b);
  EXPECT_EQ(loco.current, &b);
  EXPECT_EQ(loco.previous, &idle);
  // Entering a state clears the pending target, so the next switch again needs two equal requests.
  EXPECT_EQ(loco.switchTarget, nullptr);
  // The whole log is compared: the old state exits before the new one plans and begins, Transition
  // is not called, and the cancelled A leaves no trace.
  EXPECT_EQ(log, (std::vector<std::string>{"I.Exit", "B.Plan", "B.Begin"}));
}

TEST(LocomotionSwitch, RequestingTheCurrentStateTwiceRunsExitPlanAndBeginAgain) {
  std::vector<std::string> log;
  SpyState a("A", &log);
  CLocomotion loco;
  loco.current = &a;
  // The current state gets no shortcut: the first request only stores it and the second restarts
  // it, so the log holds one set of three calls, not two.
  loco.RequestState(&a);
  loco.RequestState(&a);
  EXPECT_EQ(log, (std::vector<std::string>{"A.Exit", "A.Plan", "A.Begin"}));
  // A null state is ignored here, so a locomotion that has a state keeps it.
  loco.SetState(nullptr);
  EXPECT_EQ(loco.current, &a);
}

class Tactician : public MotionWorld {
 protected:
  // The skating move every state shares (the stride has its own).
  static void SharedMove(CLocomotion& loco) {
    // The qualified call bypasses virtual dispatch, so the base class move runs whatever the
    // skate-off state overrides.
    static_cast<CLocomotionState*>(LOCO_State(LOCO_SKATE_OFF))->CLocomotionState::Move(loco);
  }
};

TEST_F(Tactician, AUserPlayerPlansFirstOnTheFourthFrameAComputerPlayerEveryFrame) {
  std::vector<std::string> log;
  SpyState spy("S", &log);
  for (int controller : {0, -1}) {
    log.clear();
    CLocomotion& loco = Loco(3);
    // Assigned directly rather than requested, so no switch adds calls to the log before the first
    // frame.
    loco.current = &spy;
    Skating(3).canSkate.controller = static_cast<int8_t>(controller);
    // Both passes make this call, so the controller value (0 for a user, -1 for the computer) is
    // the input that differs between them.
    loco.ResetForUser();
    std::vector<int> plannedOn;
    for (int frame = 1; frame <= 6; ++frame) {
      const size_t before = log.size();
      loco.Update();
      // Only entries added during this frame are scanned, which ties each Plan to its frame
      // number.
      for (size_t i = before; i < log.size(); ++i)
        if (log[i] == "S.Plan") plannedOn.push_back(frame);
    }
    if (controller == 0) EXPECT_EQ(plannedOn, (std::vector<int>{4, 5, 6}));
    else EXPECT_EQ(plannedOn, (std::vector<int>{1, 2, 3, 4, 5, 6}));
    // The spy lives on this test's stack while the player's locomotion belongs to the fixture, so
    // the pointer must be replaced before the spy is destroyed.
    loco.current = LOCO_State(LOCO_GLIDE);
  }
}

TEST_F(Tactician, ArrivalRadiiAndArrivalByKind) {
  const struct {
    int kind;
    float radius;
  } radii[] = {{0, 240}, {1, 480}, {2, 0}, {3, 144}, {4, 0}};
  Place(0, 0, 0);
  for (const auto& row : radii) {
    CTactician& t = Tact(0);
    t.fields.arrivalKind = row.kind;
    EXPECT_EQ(t.GetArrivalRadius(), row.radius) << row.kind;
    // The player stands at the origin, so z is the distance. Arrival allows strictly less than 4
    // units beyond the radius: for kind 0, 243.9 has arrived and 244 has not. Kinds 2 and 4 both
    // have radius 0, yet kind 2 gets no such margin and 3.9 is still too far for it.
    t.SetTarget(0, 0, row.radius + 3.9f);
    EXPECT_EQ(t.HasArrived(), row.kind != 2) << row.kind;
    t.SetTarget(0, 0, row.radius + 4.0f);
    EXPECT_FALSE(t.HasArrived()) << row.kind;
    t.SetTarget(0, 0, 0);
    EXPECT_TRUE(t.HasArrived()) << row.kind;
  }
}

TEST_F(Tactician, ATargetOnThePlayerStopsHimDeadBelowFiveAndBrakesTwoAndAHalfDAbove) {
  const float d = g_LocoSpeedLimits.brakingDeceleration;
  // With a zero deceleration the braking rows would pass without any braking taking place.
  ASSERT_GT(d, 0.0f);
  for (float speed : {4.9f, 5.0f, 9.0f}) {
    Place(0, 0, 0);
    Traj(0).SetSpeed(speed);
    Tact(0).SetTarget(0, 0, 0);
    ASSERT_EQ(Tact(0).fields.distance, 0.0f);
    SharedMove(Loco(0));
    // The bound is strict: 4.9 drops to 0 in one move, while exactly 5.0 still brakes and loses
    // 2.5 d.
    EXPECT_FLOAT_EQ(Traj(0).Speed(), speed < 5.0f ? 0.0f : speed - 2.5f * d) << speed;
  }
}

TEST_F(Tactician, APlayerAcceleratesWhileHisBrakingDistanceIsShortAndBrakesAfter) {
  const float d = g_LocoSpeedLimits.brakingDeceleration;
  const float crossing = std::sqrt(2.0f * d * 100.0f);  // v with v^2 / 2D = 100
  for (float speed : {crossing * 0.9f, crossing * 1.1f}) {
    Place(0, 0, 0);
    Traj(0).SetSpeed(speed);
    Tact(0).fields.arrivalKind = 1;
    // Kind 1 arrives at 480, so a target at 580 leaves 100 units to brake in. Braking distance
    // grows with the square of the speed: at 0.9 of the crossing speed it is 81 units and he may
    // still accelerate, at 1.1 it is 121 and he must brake.
    Tact(0).SetTarget(0, 0, 580.0f);
    // Update fills in the acceleration and maximum speed that the expected value below is built
    // from, so it has to run before the move.
    Tact(0).Update();
    const float acceleration = Tact(0).fields.acceleration;
    ASSERT_GT(acceleration, 0.0f);
    SharedMove(Loco(0));
    if (speed < crossing) EXPECT_FLOAT_EQ(Traj(0).Speed(), std::fmin(speed + acceleration, Tact(0).fields.maxSpeed));
    else EXPECT_FLOAT_EQ(Traj(0).Speed(), speed - d);
  }
}

TEST_F(Tactician, SteerLeavesTheHeadingWithinThirtyDegreesAndOtherwiseTurnsByTheTuningRate) {
  const float rate = Degrees(g_MatchTuning.turnRate);
  const struct {
    float offDegrees;  // target direction off the heading
    float turn;
  } rows[] = {{29.0f, 0.0f}, {-29.0f, 0.0f}, {31.0f, rate}, {-31.0f, -rate}, {170.0f, rate}, {-170.0f, -rate}};
  for (const auto& row : rows) {
    Place(0, 0, 0, Degrees(90.0f));
    const float target = Degrees(90.0f + row.offDegrees);
    // Angles are measured from +z toward +x, hence sine for x and cosine for z. The row 29 degrees
    // off aims at 119 degrees, about (875, -485).
    Tact(0).SetTarget(1000.0f * std::sin(target), 0, 1000.0f * std::cos(target));
    EXPECT_EQ(Tact(0).Steer(&Object(0)), row.turn != 0.0f) << row.offDegrees;
    // One call turns by the rate alone, however far off the target is: 31 and 170 degrees give the
    // same step. Facing turns along with heading.
    EXPECT_NEAR(Traj(0).Heading().Value(), CAngle(Degrees(90.0f) + row.turn).Value(), 1e-5f) << row.offDegrees;
    EXPECT_NEAR(Traj(0).Facing().Value(), CAngle(Degrees(90.0f) + row.turn).Value(), 1e-5f) << row.offDegrees;
  }
}

TEST_F(Tactician, ASprinterIsNeverSlowedBelowHisNormalMaximumAndGainsTheFactorAboveOne) {
  Skater* record = Object(0).SkaterRecord();
  ASSERT_NE(record, nullptr);
  const float burst = SLIDERS_GetTeamFactorC(0);
  ASSERT_GT(burst, 0.0f);
  CTactician& t = Tact(0);
  t.fields.speedMode = SPEED_NORMAL;
  t.UpdateMaxSpeed();
  const float normal = t.fields.maxSpeed;
  ASSERT_GT(normal, 0.0f);
  // f = burst x (0.66 + energy / 4096 x 0.34), solved for the energy that gives f.
  int checked = 0;
  for (float f : {0.9f, 1.2f}) {
    const float blend = f / burst;
    // A blend outside 0.66 to 1 would need an energy below 0 or above 4096, so that factor cannot
    // be reached with this burst and is skipped.
    if (blend < 0.66f || blend > 1.0f) continue;
    ++checked;
    // With a burst of 1.25, for example, f = 0.9 gives a blend of 0.72 and an energy of 723, and f
    // = 1.2 gives 0.96 and 3614.
    record->energy = static_cast<int32_t>(std::lround((blend - 0.66f) / 0.34f * 4096.0f));
    // Energy is a whole number, so the factor is worked out again from the rounded value before
    // comparing.
    const float actual = burst * (0.66f + static_cast<float>(record->energy) / 4096.0f * 0.34f);
    t.fields.speedMode = SPEED_SPRINT;
    t.UpdateMaxSpeed();
    EXPECT_NEAR(t.fields.maxSpeed, normal * std::fmax(1.0f, actual), normal * 1e-5f) << f;
  }
  // Keeps the test from passing with both factors skipped.
  EXPECT_GT(checked, 0) << "burst factor " << burst;
  record->energy = 0;
  t.UpdateMaxSpeed();
  // Empty energy gives the lowest factor, 0.66 of the burst. Only when that is below 1 does the
  // floor at normal speed decide the result.
  if (burst * 0.66f < 1.0f) {
    EXPECT_EQ(t.fields.maxSpeed, normal);
  }
}

TEST_F(Tactician, ARefereeSprintingAcceleratesThreeTimesAsFastAsStandingOrSlow) {
  CTactician& t = Tact(AI_REFEREE);
  float acceleration[4];
  for (int mode = 0; mode < 4; ++mode) {
    t.fields.speedMode = mode;
    t.Update();
    acceleration[mode] = t.fields.acceleration;
  }
  EXPECT_GT(acceleration[0], 0.0f);
  EXPECT_EQ(acceleration[1], acceleration[0]);
  EXPECT_FLOAT_EQ(acceleration[2], 2.0f * acceleration[0]);
  EXPECT_FLOAT_EQ(acceleration[3], 3.0f * acceleration[0]);
  // The loop ended on mode 3, so this is the referee's sprinting maximum.
  EXPECT_FLOAT_EQ(t.fields.maxSpeed, 60.0f);
}

TEST_F(Tactician, AnAnimationIsReleasedWithThreeFramesLeftClearingPartnerAndFlags) {
  for (float left : {4.0f, 3.0f}) {
    AI_SetLocomotionState(&Object(2), 500, 0, 1.0f, 0.0f, 6.0f, nullptr, nullptr);
    ASSERT_TRUE(Loco(2).InState(LOCO_ANIMATION));
    ActionState& action = *ACTION_GetState(2);
    action.flags |= ACTION_FLAG_2 | ACTION_INTERRUPTIBLE | ACTION_FLAG_8;
    Object(2).SetPartner(Object(5));
    LocoAnimNode& node = *LOCO_GetAnimNode(2);
    // The end callback is called by hand with the time set relative to the end, so no frames have
    // to be played. Exactly 3 frames left already releases.
    node.currentTime = node.endTime - left;
    node.endCallback(&node);
    if (left > 3.0f) {
      EXPECT_TRUE(Loco(2).InState(LOCO_ANIMATION));
      // The partner is stored as his handle shifted up one bit with the low bit set, so handle 5
      // reads 11.
      EXPECT_EQ(action.partner, (5 << 1) | 1);
      continue;
    }
    EXPECT_TRUE(Loco(2).InState(LOCO_GLIDE));
    EXPECT_EQ(action.partner, ACTION_NO_PARTNER);
    EXPECT_EQ(action.flags & (ACTION_FLAG_2 | ACTION_INTERRUPTIBLE), 0u);
    // Release clears only the two flags tested above; this one was set with them and must survive.
    EXPECT_EQ(action.flags & ACTION_FLAG_8, uint32_t{ACTION_FLAG_8});
  }
}

TEST_F(Tactician, AGoalieLeavingAnAnimationAlwaysGoesIdleASkaterByHisTravel) {
  const struct {
    int handle;
    float travelOffFacing;  // degrees
    LocoStateId state;
  } rows[] = {{18, 0.0f, LOCO_IDLE}, {18, 180.0f, LOCO_IDLE}, {1, 0.0f, LOCO_GLIDE}, {1, 170.0f, LOCO_STANDING}};
  for (const auto& row : rows) {
    Place(row.handle, 0, 0);
    // Only the direction of travel varies between rows; the facing stays as placed. Travelling
    // along his facing a skater glides on, at 170 degrees to it he ends up standing, and the
    // goalie goes idle either way.
    Traj(row.handle).SetSpeedAndHeading(10.0f, CAngle(Degrees(row.travelOffFacing)));
    AI_SetLocomotionState(&Object(row.handle), 500, 0, 1.0f, 0.0f, 6.0f, nullptr, nullptr);
    Loco(row.handle).updateCallback = nullptr;
    LocoAnimNode& node = *LOCO_GetAnimNode(row.handle);
    node.currentTime = node.endTime;
    CLocomotion::ReleaseState(&node);
    EXPECT_TRUE(Loco(row.handle).InState(row.state)) << row.handle << " " << row.travelOffFacing;
    EXPECT_EQ(Loco(row.handle).updateCallback, nullptr);
  }
}

TEST_F(Tactician, ThePassMovesASkaterToHisTargetAndStopsHimInsideTheArrivalRadius) {
  Place(4, 0, 0);
  Tact(4).fields.arrivalKind = 0;
  Tact(4).fields.speedMode = SPEED_NORMAL;
  float distance = 0.0f;
  float topSpeed = 0.0f;
  for (int frame = 0; frame < 40 * 20; ++frame) {
    // The target is set again each frame so that the stored distance is measured from where the
    // player now is.
    Tact(4).SetTarget(0, 0, 2000.0f);
    TACTICIAN_UpdateAll();
    topSpeed = std::fmax(topSpeed, Traj(4).Speed());
    distance = Tact(4).fields.distance;
  }
  // Shows that he really skated, since a player who never moved would also end at speed 0.
  EXPECT_GT(topSpeed, 5.0f);
  EXPECT_LE(distance, 240.0f + 4.0f);
  EXPECT_EQ(Traj(4).Speed(), 0.0f);
  // The render path follows the AI trajectory.
  EXPECT_EQ(Object(4).Position().z, Traj(4).Position().z);
}

TEST_F(Tactician, TheRecordsSurviveASnapshotRoundTripByteForByte) {
  Place(6, 120.0f, -300.0f, 1.0f);
  Traj(6).SetSpeedAndHeading(12.5f, CAngle(2.0f));
  Traj(6).state.turnRate = CAngle(0.1f);
  Tact(6).fields.speedMode = SPEED_SPRINT;
  Tact(6).SetTarget(900.0f, 0.0f, 1500.0f);
  Tact(6).Update();
  // Set after Update, so the snapshot holds 1 whatever Update does to this field.
  Tact(6).fields.skatingBackward = 1;
  auto* skeletal = static_cast<CSkelTrajectory*>(&Traj(6));
  skeletal->SetRootSpeed(7.25f);
  skeletal->SetRootDirection(CAngle(0.3f));
  const TacticianFields tactician = Tact(6).fields;
  const AITrajectoryFields trajectory = Traj(6).state;
  const SkelTrajectoryFields root = skeletal->root;

  CDesyncChecker stream(4096, 2);
  stream.SetMode(CDesyncChecker::kWrite, nullptr);
  ASSERT_TRUE(Tact(6).DumpState(&stream));
  ASSERT_TRUE(Traj(6).DumpState(&stream));
  // The live records are wiped between writing and reading, so a read that restored nothing would
  // fail the comparisons.
  Tact(6).fields = TacticianFields{};
  Traj(6).state = AITrajectoryFields{};
  skeletal->root = SkelTrajectoryFields{};
  stream.SetMode(CDesyncChecker::kRead, nullptr);
  // The stream carries no choice of order here: records are read back in the sequence they were
  // written, tactician first, then trajectory.
  ASSERT_TRUE(Tact(6).DumpState(&stream));
  ASSERT_TRUE(Traj(6).DumpState(&stream));
  // Tactician fields are compared one by one, so a new field needs its own line here. The
  // trajectory records below are compared whole.
  EXPECT_EQ(std::memcmp(&Tact(6).fields.target, &tactician.target, sizeof(float) * 3), 0);
  EXPECT_EQ(Tact(6).fields.distance, tactician.distance);
  EXPECT_EQ(Tact(6).fields.speedMode, tactician.speedMode);
  EXPECT_EQ(Tact(6).fields.maxSpeed, tactician.maxSpeed);
  EXPECT_EQ(Tact(6).fields.acceleration, tactician.acceleration);
  EXPECT_EQ(Tact(6).fields.skatingBackward, tactician.skatingBackward);
  EXPECT_EQ(std::memcmp(&Traj(6).state, &trajectory, sizeof trajectory), 0);
  EXPECT_EQ(std::memcmp(&skeletal->root, &root, sizeof root), 0);
}

TEST_F(Tactician, TheIdleLoopRestartsAtItsEndUntilStopped) {
  Object(4).PlayIdleLoop();
  LocoAnimNode& node = *LOCO_GetAnimNode(4);
  EXPECT_EQ(node.animation, 222);
  EXPECT_TRUE(Loco(4).InState(LOCO_ANIMATION));
  EXPECT_NE(ACTION_GetState(4)->flags & ACTION_ANIMATING, 0u);
  bool restarted = false;
  for (int step = 0; step < 1000 && !restarted; ++step) {
    const float before = node.currentTime;
    LOCO_AdvanceAnimation(4);
    // Time running backward is the sign of a restart; the step limit keeps a loop that never
    // restarts from hanging the test.
    restarted = node.currentTime < before;
  }
  EXPECT_TRUE(restarted);
  EXPECT_EQ(node.animation, 222) << "started again from its end";
  EXPECT_EQ(node.flags & LOCO_NODE_FINISHED, 0u);
  // A stopped node is not restarted.
  node.currentTime = node.endTime;
  node.flags |= LOCO_NODE_FINISHED;
  node.stop = 1;
  // With stop set, the end callback must leave the time at the end instead of rewinding it.
  CAIObject::OnIdleLoopEnd(&node);
  EXPECT_EQ(node.currentTime, node.endTime);
}

TEST_F(Tactician, FinishingAnAnimationReleasesItOnlyNearItsEnd) {
  Object(5).FinishAnimation();
  EXPECT_EQ(LOCO_GetAnimNode(5)->flags & LOCO_NODE_FINISHED, 0u) << "no animation running";
  for (float left : {10.0f, 2.0f}) {
    AI_SetLocomotionState(&Object(5), 500, 0, 1.0f, 0.0f, 6.0f, nullptr, nullptr);
    LocoAnimNode& node = *LOCO_GetAnimNode(5);
    node.currentTime = node.endTime - left;
    // With 10 frames left the animation is only marked finished and keeps running; with 2 left the
    // player is released at once.
    Object(5).FinishAnimation();
    // Released, the player glides on a node of its own; kept, the node is marked.
    EXPECT_EQ(Loco(5).InState(LOCO_ANIMATION), left > 3.0f) << left;
    if (left > 3.0f) {
      EXPECT_NE(node.flags & LOCO_NODE_FINISHED, 0u);
    }
  }
}

TEST_F(Tactician, ACoachStandsAtHisBenchFacingTheIceAndIdles) {
  tCoach* coach = AI_GetCoach(1);
  Traj(AI_COACH_1).SetSpeed(12.0f);
  coach->PlaceAndIdle({2282.0f, 65.237f, -186.0f});
  EXPECT_EQ(Traj(AI_COACH_1).Position().x, 2282.0f);
  EXPECT_EQ(Traj(AI_COACH_1).Position().z, -186.0f);
  EXPECT_EQ(Traj(AI_COACH_1).Speed(), 0.0f);
  // At 1.5 pi the sine is -1, so he looks toward -x, from his bench at x 2282 back across the
  // rink.
  EXPECT_FLOAT_EQ(Traj(AI_COACH_1).Facing().Value(), 1.5f * kPi);
  EXPECT_FLOAT_EQ(Traj(AI_COACH_1).Heading().Value(), 1.5f * kPi);
  EXPECT_EQ(LOCO_GetAnimNode(AI_COACH_1)->animation, 222);
}

TEST_F(Tactician, EachPresentedFramePlacesTheActiveObjectsFigures) {
  // Both clocks show the same time, so the figures land exactly on the placed positions with no
  // interpolation between frames.
  g_ZYVTimer.interpolatedClock.SetTime(g_ZYVTimer.simClock.Now());
  Place(3, 100, 200);
  Place(4, 300, -50);
  Object(4).fields.active = 0;
  // Row 3 of the world matrix holds the position. The -1 is a marker that stays only if the object
  // is not placed.
  Object(3).Trajectory().world(3, 0) = -1.0f;
  Object(4).Trajectory().world(3, 0) = -1.0f;
  DIR_AnimateObjects();
  EXPECT_FLOAT_EQ(Object(3).Trajectory().world(3, 0), 100.0f);
  EXPECT_FLOAT_EQ(Object(3).Trajectory().world(3, 2), 200.0f);
  EXPECT_EQ(Object(4).Trajectory().world(3, 0), -1.0f) << "an inactive object is not placed";
  Object(4).fields.scriptControlled = 1;
  DIR_AnimateObjects();
  EXPECT_FLOAT_EQ(Object(4).Trajectory().world(3, 0), 300.0f) << "unless a script drives it";
}

// A player's own update hands his tactician's speed mode to the energy drain:
// a stopped player does not tire, a sprinter loses three more than a skater
// at normal or slow speed.
TEST_F(MotionWorld, APlayersUpdateTiresHimByHisTacticiansSpeedMode) {
  g_GameSetup.data.teamSettings[0] |= 2u << 8;  // automatic line changes, so fatigue
  g_GameFlow.state = GAMEFLOW_LIVE;
  CLOCK_SetSeconds(700);
  CLOCK_SetStopped(false);
  Skater* record = SKATER_Get(3);
  auto lossAt = [&](int32_t mode) {
    // Counter and energy are reset before each measurement, so every mode starts at the same point
    // of the cycle and the losses can be compared.
    record->fourFrameCounter = 0;
    LINECHG_SetEnergy(record, 4000);
    Tact(3).fields.speedMode = mode;
    AI_GetPlayer(3)->UpdateFrame();
    return 4000 - record->energy;
  };
  const int32_t normal = lossAt(SPEED_NORMAL);
  EXPECT_GT(normal, 0);
  EXPECT_EQ(lossAt(SPEED_SLOW), normal);
  EXPECT_EQ(lossAt(SPEED_SPRINT), normal + 3);
  EXPECT_EQ(lossAt(SPEED_STOP), 0);
  // The flow state is global and outlives this test, so it is put back by hand.
  g_GameFlow.state = GAMEFLOW_NONE;
}

}  // namespace
