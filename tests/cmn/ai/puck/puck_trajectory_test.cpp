/*
 * Checks the puck's motion against worked numbers and double-precision models: slides under
 * friction, flight with bounces, spin and settling, then the displayed position, the scene's held
 * flag and the snapshot. A test launches the puck and moves it on with StepPhysics or with
 * Simulate, which takes a duration and works on the position, velocity and speed handed to it.
 * Speeds and gravity count per step, durations in timer units. The expected values rest on the
 * gravity, friction scale and restitution set in SetUp unless a test sets its own.
 */
#include "cmn/ai/puck/puck_trajectory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "cmn/ai/ai_tuning.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr float kDeg = static_cast<float>(kPiD / 180.0);
// Turns a number of steps into the timer units that Simulate and EvaluateDisplay take.
constexpr int32_t kStep = CGameTimer::kUnitsPerStep;

class PuckTrajectory : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tuning is global, so TearDown puts the whole of it back.
    saved_ = g_MatchTuning;
    g_MatchTuning.flatPuckSpeed = 55.0f;
    clock_.SetTime(33000);
    puck_.puck.gravity = -1.0f;
    puck_.puck.frictionScale = 4.0f;
    puck_.puck.restitution = 0.5f;
  }
  void TearDown() override { g_MatchTuning = saved_; }

  // A flat puck at the height with the velocity; the heading and speed follow
  // from the ground velocity.
  void Launch(CPuckTrajectory* puck, float y, CFVector3 velocity) {
    // Does not itself clear onIce, which starts at 1: a test that drops the puck clears it first.
    // Equal positions leave no earlier travel behind the puck.
    puck->SetPosition({0, y, 0});
    puck->SetVelocity(velocity);
    puck->state.previousPosition = puck->state.position;
  }
  // Simulates the puck's own state over a number of steps.
  void Simulate(float steps) {
    // Position, velocity and speed run on copies and are stored afterwards, while the spin state
    // is passed directly and changes in place. The puck's time is not moved on.
    CFVector3 position = puck_.state.position, velocity = puck_.state.velocity;
    float speed = puck_.state.speed;
    puck_.Simulate(static_cast<int32_t>(steps * kStep), &position, &velocity, &speed, &puck_.puck.state);
    puck_.state.position = position;
    puck_.state.velocity = velocity;
    puck_.state.speed = speed;
  }
  // The face normal of a state's orientation.
  static Vector3 FaceNormal(const Vector4& q) {
    Vector3 normal;
    q.AxisY(normal);
    return normal;
  }

  // Stands before puck_ because members are built in order and the puck's constructor is given the
  // clock's address.
  CSimClock clock_;
  CTrajectory path_;
  CPuckTrajectory puck_{46, &clock_};
  MatchTuning saved_{};
};

TEST_F(PuckTrajectory, StartsFlatStillAndWithoutAContact) {
  const PuckSpinState& s = puck_.puck.state;
  EXPECT_STREQ(puck_.name, "PUCKTRJ");
  EXPECT_EQ(s.extents.x, 12.0f);
  EXPECT_EQ(s.extents.y, 4.0f);
  EXPECT_EQ(s.extents.z, 12.0f);
  EXPECT_EQ(s.onIce, 1);
  EXPECT_EQ(puck_.puck.contactValue, -1.0f);
  EXPECT_EQ(puck_.puck.iceFriction, -0.3f);
  puck_.puck.contactValue = 0.5f;
  puck_.BeginStep();
  EXPECT_EQ(puck_.puck.contactValue, -1.0f) << "no contact in a new step";
}

TEST_F(PuckTrajectory, APuckRestingOnTheIceOnlySlidesAndLosesItsFrictionShareEachStep) {
  Launch(&puck_, 4.0f, {0, 0, 50});
  for (int step = 1; step <= 3; ++step) {
    // The loss is a share of the speed at the start of each step, so it shrinks: 50, 49.4, 48.81,
    // 48.22.
    const float before = puck_.state.speed;
    puck_.StepPhysics();
    EXPECT_EQ(puck_.state.position.y, 4.0f);
    EXPECT_EQ(puck_.state.velocity.y, 0.0f);
    EXPECT_NEAR(puck_.state.speed, before * (1.0f - 0.012f), 1e-4f) << "-0.3 x 4 loses 1.2 % a step";
  }
  EXPECT_EQ(puck_.puck.state.bounced, 0);
}

TEST_F(PuckTrajectory, ASlidingPuckStopsWhereItsSpeedRunsOut) {
  puck_.puck.frictionScale = 200.0f;  // -0.6 of the speed a step: stops after 1/0.6 step
  Launch(&puck_, 4.0f, {0, 0, 30});
  Simulate(2.0f);
  // The slide loses 0.6 x 30 = 18 a step and stops after 1.67 steps at 50 - 25 = 25. Run on for
  // the full 2 steps, the same formula would give 60 - 36 = 24, a puck sliding backwards.
  const double stop = 1.0 / 0.6;
  EXPECT_NEAR(puck_.state.position.z, 30.0 * stop - 0.5 * 18.0 * stop * stop, 1e-3);
  EXPECT_EQ(puck_.state.speed, 0.0f);
  EXPECT_EQ(puck_.state.velocity.z, 0.0f);
  Simulate(1.0f);
  EXPECT_NEAR(puck_.state.position.z, 30.0 * stop - 0.5 * 18.0 * stop * stop, 1e-3) << "a stopped puck stays";
}

TEST_F(PuckTrajectory, SlidesMatchUniformDecelerationInDoublePrecision) {
  // Over one interval the slide slows at a constant s x 0.01 x friction x
  // scale a step (its value at the start), and stops for good at zero speed.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> speed(0.5, 150), heading(0, 2 * kPiD), friction(-0.4, -0.3),
      scale(2.0, 6.3), steps(0.1, 40);
  for (int i = 0; i < 300; ++i) {
    CPuckTrajectory puck(46, &clock_);
    puck.puck.iceFriction = static_cast<float>(friction(random));
    puck.puck.frictionScale = static_cast<float>(scale(random));
    const double s = speed(random), h = heading(random);
    puck.SetPosition({0, 4, 0});
    puck.SetVelocity({static_cast<float>(s * std::sin(h)), 0, static_cast<float>(s * std::cos(h))});
    // Rounded to whole timer units so that the model and Simulate cover exactly the same time.
    const double t = std::round(steps(random) * kStep) / kStep;
    const double e = s * 0.01 * puck.puck.iceFriction * puck.puck.frictionScale;
    // e is negative and proportional to s, so the stopping time -s / e does not depend on the
    // speed. At the strongest friction drawn, 0.4 x 6.3, it is 39.7 steps, so nearly all cases end
    // still sliding; the test above covers the stop.
    const double time = std::min(t, -s / e);
    const double distance = time * (s + 0.5 * e * time);
    CFVector3 position = puck.state.position, velocity = puck.state.velocity;
    float slide = puck.state.speed;
    puck.Simulate(static_cast<int32_t>(std::lround(t * kStep)), &position, &velocity, &slide, &puck.puck.state);
    // Read back from the puck, so that rounding in its stored heading does not count as an error
    // of the slide.
    const double heading0 = puck.state.heading.Value();
    ASSERT_NEAR(position.x, distance * std::sin(heading0), 1e-3 * (1 + distance)) << i;
    ASSERT_NEAR(position.z, distance * std::cos(heading0), 1e-3 * (1 + distance)) << i;
    ASSERT_NEAR(slide, std::max(0.0, s + e * time), 1e-3 * s) << i;
    ASSERT_EQ(position.y, 4.0f) << i;
  }
}

TEST_F(PuckTrajectory, ADroppedPuckReachesTheIceAfterTheRootOfFortySteps) {
  // From 20 with gravity -1 the ice (y = 0) is reached after sqrt(40) = 6.32
  // steps at 6.32 a step. After 6 steps it is at 2, under the rest height 4,
  // but has not reached the ice yet: held at the rest height, still falling.
  Launch(&puck_, 20.0f, {0, 0, 0});
  puck_.puck.state.onIce = 0;
  Simulate(6.0f);
  EXPECT_EQ(puck_.puck.state.bounced, 1);
  EXPECT_EQ(puck_.state.position.y, 4.0f);
  EXPECT_FLOAT_EQ(puck_.state.velocity.y, -6.0f);
  // After 7 it has landed, slower than 10: on the ice, at rest vertically.
  Launch(&puck_, 20.0f, {0, 0, 0});
  puck_.puck.state.onIce = 0;
  Simulate(7.0f);
  EXPECT_EQ(puck_.puck.state.bounced, 1);
  EXPECT_EQ(puck_.puck.state.onIce, 1);
  EXPECT_EQ(puck_.state.position.y, 4.0f);
  EXPECT_EQ(puck_.state.velocity.y, 0.0f);
}

// The vertical motion in double precision: free flight under gravity g,
// first down to the ice (y = 0), then bounces that keep r of the impact speed
// and start from the rest height; a landing slower than 10 ends on the ice.
struct Vertical {
  double y, vy;
  bool onIce;
};
Vertical FlightModel(double y, double vy, double g, double r, double t) {
  const double rest = 4.0;
  double h = y + t * vy + 0.5 * g * t * t;
  // Gravity bends the path only downward, so a puck at or above the rest height now cannot have
  // touched the ice in between.
  if (h >= rest) return {h, vy + g * t, false};
  // With g negative the minus sign picks the later root, the one ahead in time: from 20 at rest
  // under -1 it is 6.32 steps. The other root lies at or before the start.
  double w = (-vy - std::sqrt(vy * vy - 2.0 * g * y)) / g;  // down to y = 0
  bool onIce = false;
  while (w < t) {
    vy += g * w;
    t -= w;
    if (vy >= -10.0) return {rest, 0.0, true};
    vy = -r * vy;
    // A bounce starts and ends at the rest height, so it lands as fast as it rose and each impact
    // is r times the one before. That brings the landings below 10 and ends the loop, if the time
    // does not run out first.
    w = -2.0 * vy / g;  // back down to the rest height
    h = rest + t * vy + 0.5 * g * t * t;
    onIce = h >= rest;
  }
  // Between the rest height and the ice the puck is held at 4, but its velocity keeps falling.
  if (h < rest) h = rest;
  return {h, vy + g * t, onIce};
}

TEST_F(PuckTrajectory, FreeFlightAndBouncesMatchADoublePrecisionModel) {
  std::mt19937 random(77);
  std::uniform_real_distribution<float> height(5.0f, 400.0f), rise(-20.0f, 30.0f), gravity(-3.0f, -0.5f),
      restitution(0.05f, 0.95f), steps(0.2f, 4.0f);
  for (int i = 0; i < 400; ++i) {
    CPuckTrajectory puck(46, &clock_);
    puck.puck.gravity = gravity(random);
    puck.puck.restitution = restitution(random);
    puck.puck.state.onIce = 0;
    Launch(&puck, height(random), {0, rise(random), 0});
    const float t = std::round(steps(random) * kStep) / kStep;
    const Vertical expected = FlightModel(puck.state.position.y, puck.state.velocity.y, puck.puck.gravity,
                                          puck.puck.restitution, t);
    CFVector3 position = puck.state.position, velocity = puck.state.velocity;
    // Without ground speed only the vertical motion is under test.
    float speed = 0;
    puck.Simulate(static_cast<int32_t>(std::lround(t * kStep)), &position, &velocity, &speed, &puck.puck.state);
    const double tolerance = 2e-3 * (1.0 + std::fabs(expected.y));
    ASSERT_NEAR(position.y, expected.y, tolerance) << "case " << i;
    ASSERT_NEAR(velocity.y, expected.vy, 2e-3 * (1.0 + std::fabs(expected.vy))) << "case " << i;
  }
}

TEST_F(PuckTrajectory, AFastLandingBouncesWithTheRestitutionOfTheImpactSpeed) {
  Launch(&puck_, 80.0f, {0, 0, 0});
  puck_.puck.state.onIce = 0;
  const double impact = std::sqrt(160.0);  // steps to y = 0 from 80 under gravity -1, and the speed there
  Simulate(13.0f);
  // The impact at 12.65 is faster than 10, so the puck leaves the rest height at 6.32. The 0.35
  // steps left bring it to about 6.16, still rising at 5.97.
  const double left = 13.0 - impact;
  EXPECT_EQ(puck_.puck.state.bounced, 1);
  EXPECT_NEAR(puck_.state.velocity.y, 0.5 * impact - left, 1e-3);
  EXPECT_NEAR(puck_.state.position.y, 4.0 + 0.5 * impact * left - 0.5 * left * left, 1e-3);
}

TEST_F(PuckTrajectory, IceFrictionGrowsOverThePeriod) {
  struct Row {
    float secondsLeft, friction;
  };
  // The rows fit a straight line over the time played: half the period gone adds half of the 0.1.
  for (const Row& row : {Row{1200, -0.3f}, Row{600, -0.35f}, Row{0, -0.4f}}) {
    puck_.SetIceFriction(row.secondsLeft, 1200.0f);
    EXPECT_FLOAT_EQ(puck_.puck.iceFriction, row.friction) << row.secondsLeft;
  }
}

TEST_F(PuckTrajectory, SpinTumblesAcrossTheHeadingAndWobblesByTheSpeedCurves) {
  struct Row {
    float speed, heading;
    float spinDegrees;  // about the axis across the heading
    float wobbleRate, wobbleTilt;
  };
  // The wobble values are interpolated: 150 lies 50/156 of the way from 100 to 256, so the rate is
  // 35 + 40 x 0.32 = 47.8 and the tilt 5 - 2.5 x 0.32 = 4.2. The spin fits 70/150 of the speed,
  // held at 70.
  const Row rows[] = {
      {150, 0, 70, 47.8f, 4.2f},                  // between the curve points 100 and 256
      {60, 0, 28, 35, 5},                         // below the first points: their values
      {300, 0.5f * static_cast<float>(kPiD), 70, 75, 2.5f},  // beyond the last points
  };
  for (const Row& row : rows) {
    puck_.SetPosition({0, 10, 0});
    puck_.SetSpeedAndHeading(row.speed, CAngle(row.heading));
    puck_.SetSpin(true);
    const PuckSpinState& s = puck_.puck.state;
    const float a = row.spinDegrees * kDeg;
    // Heading 0 runs along +z, so the axis (cos, 0, -sin) is level and at right angles to the
    // travel.
    EXPECT_NEAR(s.angularVelocity.x, a * std::cos(row.heading), 1e-5f) << row.speed;
    EXPECT_EQ(s.angularVelocity.y, 0.0f);
    EXPECT_NEAR(s.angularVelocity.z, -a * std::sin(row.heading), 1e-5f) << row.speed;
    EXPECT_NEAR(s.wobbleRate.Value() / kDeg, row.wobbleRate, 0.05f) << row.speed;
    EXPECT_NEAR(s.wobbleTilt.Value() / kDeg, row.wobbleTilt, 0.05f) << row.speed;
    EXPECT_EQ(s.wobblePhase.Value(), 0.0f);
  }
}

TEST_F(PuckTrajectory, SpinSettlesASlowLowPuckAndAFastOneUnlessItMustTumble) {
  struct Row {
    float y, speed;
    bool tumbleAlways, tumbles;
  };
  // Low and slow together settle the puck even when it must tumble; height 10 or speed 20 alone is
  // enough to let it. Above flatPuckSpeed, 55 here, it flies flat unless it must tumble, hence 60
  // against 50.
  const Row rows[] = {{2, 5, true, false},     {10, 5, true, true},   {2, 20, true, true},
                      {10, 60, false, false},  {10, 60, true, true},  {10, 50, false, true}};
  for (const Row& row : rows) {
    puck_.SetPosition({0, row.y, 0});
    puck_.SetSpeedAndHeading(row.speed, CAngle(0.0f));
    puck_.SetSpin(row.tumbleAlways);
    const PuckSpinState& s = puck_.puck.state;
    EXPECT_EQ(s.angularVelocity.x != 0.0f, row.tumbles) << row.y << " " << row.speed;
    EXPECT_EQ(s.wobbleRate.Value() != 0.0f, row.tumbles) << row.y << " " << row.speed;
  }
}

TEST_F(PuckTrajectory, SettlingLaysThePuckOnItsNearerFaceAtTwentyFiveDegreesAStep) {
  struct Row {
    float tiltDegrees;   // of the face normal from up, about x
    float afterDegrees;  // after one step
  };
  // A tilt below 90 goes down to 0, one above goes up to 180, and neither overshoots: 20 ends at
  // 0, not at -5.
  const Row rows[] = {{180, 180}, {90 - 1, 64}, {90 + 1, 116}, {20, 0}, {150, 175}};
  for (const Row& row : rows) {
    const float half = row.tiltDegrees * kDeg * 0.5f;
    PuckSpinState& s = puck_.puck.state;
    // A turn by the tilt about x, as a quaternion of the half angle. The tilt goes in through spin
    // and is read back from orientation, which SettleFlat has to bring up to date.
    s.spin = {std::sin(half), 0, 0, std::cos(half)};
    s.angularVelocity = {1, 0, 0};
    puck_.SettleFlat(1.0f, &s);
    const Vector3 normal = FaceNormal(s.orientation);
    // Rounding can push the normal just past 1, where acos would give no number.
    const float after = std::acos(std::clamp(normal.y, -1.0f, 1.0f)) / kDeg;
    EXPECT_NEAR(after, row.afterDegrees, 0.05f) << row.tiltDegrees;
    EXPECT_EQ(s.angularVelocity.x, 0.0f);
    EXPECT_EQ(s.wobbleRate.Value(), 0.0f);
    // Half the thickness and the radius, each by its share of the tilt: 4 lying flat, 12 on edge,
    // about 12.5 at 64 degrees.
    const float expectedHeight = 4.0f * std::fabs(std::cos(after * kDeg)) + 12.0f * std::fabs(std::sin(after * kDeg));
    EXPECT_NEAR(s.extents.y, expectedHeight, 1e-3f) << "the rest height follows the attitude";
  }
}

TEST_F(PuckTrajectory, TumblingTurnsTheFaceByTheAngularVelocity) {
  PuckSpinState& s = puck_.puck.state;
  s.angularVelocity = {0.1f, 0, 0};
  puck_.puck.state.onIce = 0;
  // Three steps of gravity take only 4.5 off the height, so no landing disturbs the turn of 3 x
  // 0.1.
  Launch(&puck_, 500.0f, {0, 0, 10});
  for (int step = 0; step < 3; ++step) Simulate(1.0f);
  const Vector3 normal = FaceNormal(s.orientation);
  EXPECT_NEAR(std::acos(normal.y), 0.3f, 2e-3f);
}

TEST_F(PuckTrajectory, TheDisplayPlacesThePuckBetweenStepsAndSimulatesAtMostFourAhead) {
  puck_.Attach(&path_);
  Launch(&puck_, 4.0f, {0, 0, 40});
  // Launch has just made both positions equal, so the last step's travel of 40 is set after it.
  puck_.state.previousPosition = {0, 4, -40};
  puck_.state.time = clock_.Now();
  struct Row {
    float fraction;
    float z;
  };
  // Behind the step: back toward the previous position, not beyond it; just
  // ahead: on along the last step.
  for (const Row& row : {Row{0, 0}, Row{-0.5f, -20}, Row{-3, -40}, Row{0.5f, 20}, Row{1, 40}}) {
    puck_.EvaluateDisplay(clock_.Now() + static_cast<int32_t>(row.fraction * kStep));
    EXPECT_FLOAT_EQ(puck_.DisplayPosition().z, row.z) << row.fraction;
  }
  // Far ahead: the slide simulated ahead on a copy (-0.3 x 4 x 40 / 100 =
  // -0.48 a step, so 2 steps ahead is 2 x (40 - 0.48)), never beyond 4 steps.
  struct Ahead {
    float fraction;
    float z;
  };
  for (const Ahead& row : {Ahead{2, 2 * (40 - 0.48f)}, Ahead{4, 4 * (40 - 0.96f)}, Ahead{6, 4 * (40 - 0.96f)}}) {
    puck_.EvaluateDisplay(clock_.Now() + static_cast<int32_t>(row.fraction * kStep));
    EXPECT_NEAR(puck_.DisplayPosition().z, row.z, 1e-3f) << row.fraction;
    EXPECT_EQ(path_.world(3, 2), puck_.DisplayPosition().z) << "the path's matrix shows the display position";
  }
  // Looking ahead must leave the real state alone, or the display rate would change the physics.
  EXPECT_EQ(puck_.state.position.z, 0.0f);
  EXPECT_EQ(puck_.state.speed, 40.0f);
}

TEST_F(PuckTrajectory, DetachingKeepsTheHeldFlagAndAttachingGivesItBack) {
  // Without a scene the held flag reads as set: detaching saves it, attaching
  // clears what was saved.
  puck_.Attach(&path_);
  EXPECT_EQ(puck_.puck.savedRenderMode, 0);
  EXPECT_EQ(path_.orientationMode, kTrajectoryQuaternion) << "the path turns by the puck's attitude";
  puck_.ExportState();
  EXPECT_EQ(path_.orientationMode, kTrajectoryQuaternion) << "not turned back to a heading each step";
  puck_.Detach();
  EXPECT_EQ(puck_.puck.savedRenderMode, 1);
  EXPECT_TRUE(RENDER_IsPuckHeld());
  puck_.Attach(&path_);
  EXPECT_EQ(puck_.puck.savedRenderMode, 0);
}

TEST_F(PuckTrajectory, WhileAnotherControllerHoldsThePathTheSceneShowsThePuckHeld) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  int32_t words[8] = {};
  CSimClock effects, camera;
  RENDER_PreInit(RenderSetup{words, &effects, &camera});
  RENDER_SetPuckTraj(&path_);
  puck_.Attach(&path_);
  struct Row {
    bool heldBefore;
  };
  // Detach saves the flag before setting it, and Attach restores the saved value. Both rows are
  // needed: an Attach that merely cleared the flag would pass the first and fail the second.
  for (const Row& row : {Row{false}, Row{true}}) {
    if (row.heldBefore) RENDER_SetPuckHeld();
    else RENDER_ClearPuckHeld();
    puck_.Detach();
    EXPECT_TRUE(RENDER_IsPuckHeld()) << row.heldBefore;
    EXPECT_EQ(puck_.puck.savedRenderMode, row.heldBefore ? 1 : 0);
    puck_.Attach(&path_);
    EXPECT_EQ(RENDER_IsPuckHeld(), row.heldBefore) << "back to what it was";
    EXPECT_EQ(puck_.puck.savedRenderMode, 0);
  }
  // The scene was given the addresses of locals and of path_, so it is shut down before they go.
  RENDER_Shutdown();
}

TEST_F(PuckTrajectory, ASnapshotRestoresEveryFieldByteForByte) {
  puck_.puck.state.angularVelocity = {0.3f, 0, -0.2f};
  puck_.puck.state.onIce = 0;
  Launch(&puck_, 60.0f, {12, 9, -30});
  puck_.SetSpin(true);
  puck_.StepPhysics();
  puck_.puck.contactVector = {1, 2, 3};
  puck_.puck.contactValue = 0.25f;
  const PuckTrajectoryFields kept = puck_.puck;
  const AITrajectoryFields keptState = puck_.state;

  CDesyncChecker stream(4096, 2);
  stream.SetMode(CDesyncChecker::kWrite, nullptr);
  ASSERT_TRUE(puck_.DumpState(&stream));
  // DumpState writes or reads by the stream's mode. Resetting in between makes sure that the
  // values compared below come from the stream.
  puck_.ResetState();
  stream.SetMode(CDesyncChecker::kRead, nullptr);
  ASSERT_TRUE(puck_.DumpState(&stream));
  // Comparing bytes also catches a field added later but left out of DumpState, as long as the
  // reset changes it.
  EXPECT_EQ(std::memcmp(&puck_.puck, &kept, sizeof kept), 0);
  EXPECT_EQ(std::memcmp(&puck_.state, &keptState, sizeof keptState), 0);
}

}  // namespace
