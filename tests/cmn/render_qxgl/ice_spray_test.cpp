// The ice spray: its parameter rows and curves, the emission test of the
// feet, the ring, and where the points of a particle fly (against the
// ballistic formula in double precision).
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "anim/player/player_fixture.h"
#include "anim/player/player_part.h"
#include "cmn/ai/director/director_scripts.h"
#include "cmn/render_qxgl/arena_objects.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/ice_effects.h"
#include "cmn/render_qxgl/ice_spray.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "host/d3d8/direct3d.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/math/runtime_rand.h"
#include "platform/memory/memory.h"
#include "qxgl/device/device_context.h"
#include "render_world_fixture.h"

namespace {

class IceSpray : public testing::Test {
 protected:
  // The generator has to be in place before SPRAY_Create, because creation fills the jitter table
  // from it; with the fixed seed each test starts from the same table.
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    random.Seed(1234);
    RUNTIME_setrandgenerator(&random);
    SPRAY_Create(kSprayLive);
    system = SPRAY_Get();
    ASSERT_NE(system, nullptr);
  }
  // The generator is a member of this fixture, so the global pointer to it is cleared before the
  // fixture dies.
  void TearDown() override {
    SPRAY_Destroy();
    RUNTIME_setrandgenerator(nullptr);
  }
  // Counts from tail to head round the ring: with head at 2 and tail at SPRAY_RING - 1 it gives 3.
  // Adding SPRAY_RING first keeps the remainder from going negative.
  int Live() const { return (system->head - system->tail + SPRAY_RING) % SPRAY_RING; }
  // One frame of dt seconds in the given mode: the update, then the feet.
  void Step(float dt, int mode) {
    // The update chooses a mode of its own from the state of the game, so the wanted mode is
    // written after it; in the other order it could be lost before the feet are tracked.
    SPRAY_Update(dt);
    system->mode = mode;
  }

  RuntimeRandom random;
  IceSpraySystem* system = nullptr;
};

// A foot bone at (x, y, z) turned as the skeleton holds a skate on the ice:
// its x toward the toe, its z up, its y backward.
struct Foot {
  // Row by row, a local point (x, y, z) ends up at (x, z, -y) plus the translation held in
  // elements 12 to 14.
  float m[16] = {1, 0, 0, 0, 0, 0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1};
  void MoveTo(double x, double y, double z) {
    m[12] = static_cast<float>(x);
    m[13] = static_cast<float>(y);
    m[14] = static_cast<float>(z);
  }
};

// The blade frame's first axis (across the blade) and second (along it) of
// such a foot, in double.
struct BladeAxes {
  double across[3], along[3];
};
// With a the heel and b the heel-to-toe vector, both relative to the bone, b x (a x b) is the part
// of a at right angles to the blade. The result is about (0.58, 0.03, -0.81), so a sideways foot
// also climbs a little: some 0.6 units in a frame of 1/60 s at 1007.87.
BladeAxes Axes() {
  const double toe[3] = {42.7, 0, 0}, heel[3] = {9.146, 1.012, -24.052};
  const double a[3] = {heel[0], heel[1], heel[2]};
  const double b[3] = {toe[0] - heel[0], toe[1] - heel[1], toe[2] - heel[2]};
  auto cross = [](const double* u, const double* v, double* out) {
    out[0] = u[1] * v[2] - u[2] * v[1];
    out[1] = u[2] * v[0] - u[0] * v[2];
    out[2] = u[0] * v[1] - u[1] * v[0];
  };
  auto normalise = [](double* v) {
    const double n = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    for (int i = 0; i < 3; ++i) v[i] /= n;
  };
  BladeAxes axes;
  double c[3];
  cross(a, b, c);
  cross(b, c, axes.across);
  normalise(axes.across);
  std::memcpy(axes.along, b, sizeof b);
  normalise(axes.along);
  return axes;
}

// Drives one foot (the left; the right stays far above the ice) at a steady
// velocity, across and along the blade, for frames of dt; the smoothed
// velocity starts at that velocity.
struct FootDriver {
  // The records carry a foot's last position and smoothed velocity from one frame to the next, and
  // flags holds 1 for a foot that is spraying. Both must live as long as the foot is followed.
  CFootRecord feet[2];
  uint8_t flags[2] = {0, 0};
  Foot left, right;
  double position[3] = {0, 0, 0};
  double velocity[3] = {0, 0, 0};

  // The left record is filled with the starting point and the full velocity, so the first frame
  // sees neither a jump nor a speed still building up.
  FootDriver(double across, double along, double height) {
    const BladeAxes axes = Axes();
    for (int i = 0; i < 3; ++i) velocity[i] = across * axes.across[i] + along * axes.along[i];
    position[1] = height;
    left.MoveTo(position[0], position[1], position[2]);
    // At 5000 the right foot is far over the blade height, so the particles counted in these tests
    // come from the left one.
    right.MoveTo(0, 5000, 0);
    for (int i = 0; i < 3; ++i) {
      feet[0].position[i] = static_cast<float>(position[i]);
      feet[0].vector[i] = static_cast<float>(velocity[i]);
    }
  }
  // Moves the foot by dt and tracks it. It does not touch the spray's clock, so Step must come
  // first with the same dt. The position is kept in double, so rounding does not pile up over many
  // frames.
  void Frame(double dt) {
    for (int i = 0; i < 3; ++i) position[i] += velocity[i] * dt;
    left.MoveTo(position[0], position[1], position[2]);
    const float* matrices[2] = {left.m, right.m};
    SPRAY_TrackFeet(feet, flags, matrices, nullptr, false);
  }
};

TEST_F(IceSpray, TheFourModesRowsAreThoseOfTheTable) {
  const float pi4 = 0.785398163f;
  const float live[SPRAY_PARAMETERS] = {255, 255, 255, 255, 0, 0, 0, -200, -1, -1, 0, 0, 1, 1, 1, 1,
                                        0.25f, 0.18f, 0.8f, 0.5f, 0.2f, 1543.3f, 0, 31.496f, 314.96f,
                                        1007.87f, 0.707f, 1259.84f, pi4, 0.2f};
  struct Difference {
    int mode, index;
    float value;
  };
  // Each entry replaces one value of the live row for one mode. Mode 0 has no entry and is
  // compared with the live row itself.
  const Difference differences[] = {
      {1, 0, 224}, {1, 1, 224}, {1, 2, 224}, {3, 0, 206}, {3, 1, 212}, {3, 2, 226},
      {2, 16, 0.4f}, {2, 17, 0.1f}, {3, 18, 0.2f}, {2, 22, -150}, {1, 25, 3937}, {3, 25, 3937},
      {2, 25, 314.96f}, {1, 27, 157.48f}, {3, 27, 157.48f}, {2, 27, 1574.8f}};
  for (int mode = 0; mode < SPRAY_MODES; ++mode) {
    float expected[SPRAY_PARAMETERS];
    std::memcpy(expected, live, sizeof expected);
    for (const Difference& d : differences)
      if (d.mode == mode) expected[d.index] = d.value;
    const float* row = SPRAY_ModeParameters(mode);
    ASSERT_NE(row, nullptr);
    for (int i = 0; i < SPRAY_PARAMETERS; ++i) EXPECT_FLOAT_EQ(row[i], expected[i]) << "mode " << mode << " index " << i;
    // The running system holds a copy of the rows, so the bytes must be identical and no tolerance
    // is given.
    EXPECT_EQ(std::memcmp(system->parameters[mode], row, sizeof(float) * SPRAY_PARAMETERS), 0);
  }
  EXPECT_EQ(SPRAY_ModeParameters(4), nullptr);
}

TEST_F(IceSpray, CurvesHoldTheirEndsAndInterpolateBetweenKeys) {
  struct Case {
    float x, l0, l1, l2;
  };
  // The inputs -5 and 0.1 give the same triple because the curve is flat below its first key;
  // 1.414 checks the upper end, and the three in between check the interpolation.
  for (const Case& c : {Case{-5, 0, 1, 1}, Case{0.1f, 0, 1, 1}, Case{0.15f, 0.45f, 1, 0.95f},
                        Case{0.35f, 0.95f, 1, 0.85f}, Case{0.75f, 0.85f, 1, 0.9f}, Case{1.414f, 0.7f, 1, 1}}) {
    const SprayLateral l = SPRAY_LateralCurve(c.x);
    EXPECT_NEAR(l.l0, c.l0, 1e-6) << c.x;
    EXPECT_NEAR(l.l1, c.l1, 1e-6) << c.x;
    EXPECT_NEAR(l.l2, c.l2, 1e-6) << c.x;
  }
  const SpraySpeed half = SPRAY_SpeedCurve(0.5f);
  EXPECT_NEAR(half.s0, 0.615f, 1e-6);
  EXPECT_NEAR(half.s1, 0.925f, 1e-6);
  EXPECT_NEAR(half.s2, 0.85f, 1e-6);
  EXPECT_NEAR(half.s3, 0.74f, 1e-6);
  EXPECT_FLOAT_EQ(SPRAY_SpeedCurve(3.0f).s3, 0.5f);
  EXPECT_FLOAT_EQ(SPRAY_PointCountCurve(1.0f), 250.0f);
  // 135 is halfway between the end values 250 and 20.
  EXPECT_FLOAT_EQ(SPRAY_PointCountCurve(5.25f), 135.0f);
  EXPECT_FLOAT_EQ(SPRAY_PointCountCurve(100.0f), 20.0f);
}

TEST_F(IceSpray, TheJitterTableDrawsFromTheInjectedRand) {
  // A second generator with the seed of SetUp repeats the same draws. This holds only if the table
  // takes its numbers entry by entry, four at a time, with nothing drawn before it.
  RuntimeRandom same;
  same.Seed(1234);
  const float min[4] = {-1, -1, 0, 0};
  for (const auto& entry : system->jitter)
    for (int i = 0; i < 4; ++i) {
      // The first two numbers run from -1 to 1 and the last two from 0 to 1: a draw of 0 gives -1
      // and 0, a draw of 32767 gives 1 in both cases.
      const float range = i < 2 ? 2.0f : 1.0f;
      EXPECT_FLOAT_EQ(entry[i], min[i] + range * static_cast<float>(same.Next()) / 32767.0f);
    }
}

TEST_F(IceSpray, GlidingAlongTheBladeNeverSpraysAndFullSidewaysAtTopSpeedGives0_7) {
  const float* P = SPRAY_ModeParameters(kSprayLive);
  // The arguments are the speed across the blade, then the speed along it; 1007.87 is the top
  // speed in the live row, at index 25. Going the other way, the ratio falls below the first key
  // of the lateral curve, where l0 stays at 0.
  EXPECT_FLOAT_EQ(SPRAY_Intensity(P, 0.0f, 1007.87f), 0.0f);
  EXPECT_NEAR(SPRAY_Intensity(P, 1007.87f, 0.0f), 0.7f, 1e-6);
  EXPECT_NEAR(SPRAY_Intensity(P, -1007.87f, 0.0f), 0.0f, 1e-6) << "the lateral curve sees the signed ratio";

  FootDriver glide(0.0, 1007.87, 0.0);
  FootDriver sideways(1007.87, 0.0, 0.0);
  // Twenty frames, so that a slow build-up of the smoothed velocity would show as well as a spray
  // on the first frame.
  for (int frame = 0; frame < 20; ++frame) {
    Step(1.0f / 60, kSprayLive);
    glide.Frame(1.0 / 60);
  }
  EXPECT_EQ(glide.flags[0], 0);
  EXPECT_EQ(Live(), 0);
  // One frame is enough for the sideways foot, since its record already holds the full speed. A
  // spraying foot emits one particle a frame.
  Step(1.0f / 60, kSprayLive);
  sideways.Frame(1.0 / 60);
  EXPECT_EQ(sideways.flags[0], 1);
  EXPECT_EQ(Live(), 1);
}

TEST_F(IceSpray, ZeroStepOrTeleportSpraysNothing) {
  FootDriver dt0(1007.87, 0.0, 0.0);
  // A frame without time moves nothing and gives no speed to measure, so a foot recorded at full
  // sideways speed must still neither emit nor raise its flag.
  Step(0.0f, kSprayLive);
  dt0.Frame(0.0);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(dt0.flags[0], 0);

  FootDriver jump(1007.87, 0.0, 0.0);
  Step(1.0f / 60, kSprayLive);
  // The limit is 314.96, index 24 of the live row.
  jump.position[0] += 315.0;  // above the largest step per frame
  jump.Frame(1.0 / 60);
  EXPECT_EQ(Live(), 0);
  EXPECT_EQ(jump.flags[0], 0);
  // The stored velocity is cleared, so the jump is not taken for speed on the next frame. Together
  // with the new point kept below, tracking starts afresh from where the foot landed.
  for (float v : jump.feet[0].vector) EXPECT_EQ(v, 0.0f);
  EXPECT_FLOAT_EQ(jump.feet[0].position[0], static_cast<float>(jump.position[0])) << "the new point is kept";
}

TEST_F(IceSpray, AFootAboveTheBladeHeightDoesNotSpray) {
  FootDriver high(1007.87, 0.0, 31.0);  // the heel at 32.01, above 31.496
  Step(1.0f / 60, kSprayLive);
  high.Frame(1.0 / 60);
  EXPECT_EQ(Live(), 0);
  // The heel is 1.012 above the bone, so this one starts at 26.01, under 31.496. No second Step is
  // needed: the frame time of the last update still applies.
  FootDriver low(1007.87, 0.0, 25.0);
  low.Frame(1.0 / 60);
  EXPECT_EQ(Live(), 1);
}

TEST_F(IceSpray, InsideTheHysteresisBandAFootKeepsItsState) {
  struct Case {
    int mode;
    double speed, height, low, high;
  };
  // Sideways speeds whose intensity lies inside each mode's band.
  for (const Case& c : {Case{kSprayLive, 296.3, 0.0, 0.18, 0.25}, Case{kSprayFrontEnd, 104.3, -200.0, 0.1, 0.4}}) {
    // The intensity is checked first. Should a curve or a row change, the case fails here, and not
    // later with a flag that seems wrong for no reason.
    const float intensity = SPRAY_Intensity(SPRAY_ModeParameters(c.mode), static_cast<float>(c.speed), 0.0f);
    ASSERT_GT(intensity, c.low);
    ASSERT_LT(intensity, c.high);
    for (uint8_t start : {0, 1}) {
      // The spray is made anew for each start, so the count below belongs to this run alone.
      SPRAY_Destroy();
      SPRAY_Create(c.mode);
      system = SPRAY_Get();
      FootDriver foot(c.speed, 0.0, c.height);
      foot.flags[0] = start;
      for (int frame = 0; frame < 5; ++frame) {
        Step(1.0f / 60, c.mode);
        foot.Frame(1.0 / 60);
        EXPECT_EQ(foot.flags[0], start) << "mode " << c.mode;
      }
      // A foot that starts spraying gives one particle in each of the five frames, and none has
      // time to fade in 5/60 s; one that starts silent gives none.
      EXPECT_EQ(Live(), start ? 5 : 0) << "mode " << c.mode;
    }
  }
}

TEST_F(IceSpray, AParticleOlderThanItsLifetimeLeavesTheRingInEveryMode) {
  for (int mode = 0; mode < SPRAY_MODES; ++mode) {
    // The alpha falls by 510 a second from 255, so a particle lives 255 / 510 = 0.5 s. It is alive
    // at 0.49 and gone at 0.51.
    SPRAY_Emit({0, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, 100}, 1, -510);
    SPRAY_Update(0.49f);
    // Written after the first update, which sets a mode itself, so that the update which ends the
    // particle starts from this mode.
    system->mode = mode;
    EXPECT_EQ(Live(), 1) << mode;
    SPRAY_Update(0.02f);
    EXPECT_EQ(Live(), 0) << mode;
    EXPECT_EQ(system->tail, system->head);
  }
}

TEST_F(IceSpray, ANegativeAgeCutsTheRingThere) {
  // The first particle is 0.1 s old when the two others are born. Stepping back by 0.05 leaves it
  // at 0.05 and takes the others to -0.05. Particles lie in the ring from the oldest at the tail
  // to the youngest, so cutting at the first negative age drops just the young ones.
  SPRAY_Emit({0, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, 100}, 1, -510);
  SPRAY_Update(0.1f);
  SPRAY_Emit({0, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, 100}, 1, -510);
  SPRAY_Emit({0, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, 100}, 1, -510);
  SPRAY_Update(-0.05f);  // the clock went back: the two younger ones go
  EXPECT_EQ(Live(), 1);
  EXPECT_NEAR(system->particles[system->tail].age, 0.05f, 1e-6);
}

TEST_F(IceSpray, AFullRingOverwritesItsOldestAndNeverGrows) {
  // One place in the ring stays free, since head equal to tail means empty. It therefore holds
  // SPRAY_RING - 1 particles at most.
  for (int i = 0; i < SPRAY_RING - 1; ++i) SPRAY_Emit({0, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, float(i)}, 1, -510);
  EXPECT_EQ(Live(), SPRAY_RING - 1);
  EXPECT_EQ((system->head + 1) % SPRAY_RING, system->tail) << "full";
  const int oldest = system->tail;
  // With no place left, the new particle pushes the tail on by one: the oldest is lost and the
  // count stays the same.
  SPRAY_Emit({0, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, 500}, 1, -510);
  EXPECT_EQ(Live(), SPRAY_RING - 1);
  EXPECT_EQ(system->tail, (oldest + 1) % SPRAY_RING);

  FootDriver foot(1007.87, 0.0, 0.0);
  // A step of 1/60 s is far shorter than the 0.5 s these particles live, so the ring is still full
  // when the foot is tracked.
  Step(1.0f / 60, kSprayLive);
  const float before = foot.feet[0].position[0];
  foot.Frame(1.0 / 60);
  // The record keeps its old position although the foot moved, which shows that the call returned
  // before it read the matrices into the record.
  EXPECT_EQ(foot.feet[0].position[0], before) << "a full ring stops the feet's test before tracking";
}

TEST_F(IceSpray, EmittedVelocitiesSpreadAlongTheBladeAndThrowAcrossIt) {
  // A level blade along x: d = x, e = (0,-1,0) x d = z, r = d x e = -y.
  SPRAY_Emit({20, 0, 0, 1}, {0, 0, 0, 1}, {-30, 0, 40}, 7, -100);
  const SprayParticle& p = system->particles[system->tail];
  // A newborn particle carries a fixed point count; the first update after its birth replaces it.
  EXPECT_EQ(p.pointCount, SPRAY_BIRTH_POINTS);
  EXPECT_EQ(p.age, 0.0f);
  EXPECT_EQ(p.spread, 7.0f);
  EXPECT_EQ(p.alphaRate, -100.0f);
  const float along = 50.0f * 0.2f;
  EXPECT_NEAR(p.velocityA.x, along, 1e-4);
  EXPECT_NEAR(p.velocityA.y, 30.0f, 1e-4) << "-s sin(theta) along r = down lifts the spray";
  EXPECT_NEAR(p.velocityA.z, 40.0f, 1e-4);
  EXPECT_NEAR(p.velocityB.x, -along, 1e-4);
  EXPECT_NEAR(p.velocityB.y, 30.0f, 1e-4);
}

TEST_F(IceSpray, PointsFollowTheBallisticFormula) {
  std::mt19937 gen(7);
  std::uniform_real_distribution<double> coordinate(-500, 500), speed(-1500, 1500), unit(0, 1);
  const double g = 1543.3;
  for (int trial = 0; trial < 200; ++trial) {
    SprayParticle p{};
    double a[3], b[3], va[3], vb[3];
    for (int i = 0; i < 3; ++i) {
      a[i] = coordinate(gen);
      b[i] = coordinate(gen);
      va[i] = speed(gen);
      vb[i] = speed(gen);
    }
    // Both origins are lifted to between 0 and 50, so every point starts at or above the floor and
    // meets it only by falling.
    a[1] = std::abs(a[1]) / 10;
    b[1] = std::abs(b[1]) / 10;
    p.originA = {float(a[0]), float(a[1]), float(a[2]), 1};
    p.originB = {float(b[0]), float(b[1]), float(b[2]), 1};
    p.velocityA = {float(va[0]), float(va[1]), float(va[2]), 1};
    p.velocityB = {float(vb[0]), float(vb[1]), float(vb[2]), 1};
    p.spread = float(unit(gen) * 200);
    // Successive trials take successive rows of the jitter table, so many different blends and
    // scatters are covered.
    const int j = trial % SPRAY_JITTER;
    const float* jitter = system->jitter[j];
    for (double t = 0; t <= 0.5; t += 0.05) {
      const Vector4 got = SPRAY_PointPosition(p, jitter, float(t), float(g), 0.0f);
      // The fourth jitter number places the point between the two ends of the blade, for origin
      // and velocity alike: 1 is end A, 0 is end B. The first three, times the spread, are added
      // to the velocity.
      const double w = jitter[3];
      double expected[3];
      for (int i = 0; i < 3; ++i)
        expected[i] = w * a[i] + (1 - w) * b[i] + (w * va[i] + (1 - w) * vb[i] + p.spread * double(jitter[i])) * t;
      // The floor is the 0.0f passed as the last argument above. Clamping comes after gravity has
      // been taken off, as it has to for a point on its way down.
      expected[1] = std::max(expected[1] - g * t * t / 2, 0.0);
      EXPECT_NEAR(got.x, expected[0], 0.05);
      EXPECT_NEAR(got.y, expected[1], 0.05);
      EXPECT_NEAR(got.z, expected[2], 0.05);
      EXPECT_GE(got.y, 0.0f) << "a falling point stays at the floor";
    }
  }
}

TEST_F(IceSpray, ColourFadesByTheAlphaRateAndClampsAtZero) {
  const float* P = SPRAY_ModeParameters(kSprayReplay);
  // The replay row starts at 224 (0xE0) in each colour and 255 in alpha. After 0.25 s alpha is 255
  // - 127.5 = 127.5, cut to 0x7F; after 0.6 s it would be -51 and is held at 0. The colour itself
  // does not change.
  EXPECT_EQ(SPRAY_Colour(P, -510.0f, 0.0f), 0xFFE0E0E0u);
  EXPECT_EQ(SPRAY_Colour(P, -510.0f, 0.25f), 0x7FE0E0E0u);
  EXPECT_EQ(SPRAY_Colour(P, -510.0f, 0.6f), 0x00E0E0E0u);
}

TEST_F(IceSpray, APartOutsideTheSkateMarkModeHasItsFeetReset) {
  CPlayerAnimPart part;
  part.feet[0].position[0] = 3.0f;
  part.feet[1].vector[2] = 4.0f;
  part.footBytes[1] = 1;
  ICEFX_UpdatePlayerPart(&part);
  // The reset position is far away on purpose for what follows: when tracking starts again, the
  // step from there exceeds the largest step per frame, so it counts as a teleport and not as a
  // burst of speed.
  EXPECT_EQ(part.feet[0].position[0], 1000000.0f);
  EXPECT_EQ(part.feet[1].vector[2], 0.0f);
  EXPECT_EQ(part.footBytes[1], 0);
  // In this mode the feet are followed, but this part has no skeleton to take foot matrices from.
  // The flag must survive, unlike in the reset above.
  part.controlMode = kControlSkateMarks;
  part.footBytes[1] = 1;
  SPRAY_Update(1.0f / 60);
  ICEFX_UpdatePlayerPart(&part);  // no skeleton: nothing to follow, nothing reset
  EXPECT_EQ(part.footBytes[1], 1);
  EXPECT_EQ(Live(), 0);
}

// Live play selects no director script: it sprays with the live row, and
// a director scene (a script selected) with the replay row, as replays do.
TEST_F(IceSpray, LivePlayWithoutADirectorScriptSpraysWithTheLiveRow) {
  struct Case {
    int current;
    bool notLive, scriptSelected, fight;
    int mode;
  };
  // A fight gives mode 3 and wins over a replay or a script; either of those gives mode 1, and
  // anything else falls back to 0. Mode 2 is kept whatever the other inputs say. Modes 1 and 3 are
  // not kept: they last only while their cause does.
  for (const Case& c : {Case{0, false, false, false, 0}, Case{0, true, false, false, 1}, Case{0, false, true, false, 1},
                        Case{1, false, false, false, 0}, Case{3, false, false, false, 0},
                        Case{0, false, false, true, 3}, Case{3, true, true, true, 3},
                        Case{2, true, true, true, 2}, Case{2, false, false, false, 2}})
    EXPECT_EQ(SPRAY_ChooseMode(c.current, c.notLive, c.scriptSelected, c.fight), c.mode)
        << c.current << c.notLive << c.scriptSelected << c.fight;
  // The update reads the game: no director script selected, no fight.
  ASSERT_TRUE(DIR_HasNoScript());
  // Starting from the replay mode shows that the update really changes it and does not just leave
  // it alone.
  system->mode = kSprayReplay;
  SPRAY_Update(1.0f / 60);
  EXPECT_EQ(system->mode, kSprayLive);
}

TEST_F(IceSpray, AFightersFeetAreFollowedAtTheHeadAndNeverSpray) {
  FootDriver foot(1007.87, 0.0, 0.0);
  // The head is not turned and stands at (100, 170, 50), so the offsets are simply added: 170 + 15
  // = 185 in height for the left foot, 100 + 25 = 125 in x for the right.
  const float head[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 100, 170, 50, 1};
  const float* matrices[2] = {foot.left.m, foot.left.m};
  // Both flags begin at 1, so finding 0 afterwards shows that they were cleared.
  foot.flags[0] = foot.flags[1] = 1;
  Step(1.0f / 60, kSprayLive);
  SPRAY_TrackFeet(foot.feet, foot.flags, matrices, head, true);
  EXPECT_FLOAT_EQ(foot.feet[0].position[0], 100.0f) << "left: (0, 15, 0) of the head";
  EXPECT_FLOAT_EQ(foot.feet[0].position[1], 185.0f);
  EXPECT_FLOAT_EQ(foot.feet[1].position[0], 125.0f) << "right: (25, 15, 0) of the head";
  EXPECT_EQ(foot.flags[0], 0);
  EXPECT_EQ(foot.flags[1], 0);
  EXPECT_EQ(Live(), 0);
}

// The feet of a player part over a player skeleton, its foot bones' global
// matrices written as an evaluation would leave them.
class IceSprayPart : public PlayerTest {
 protected:
  // As in the other fixture, the generator is installed before the spray is created. The list of
  // two players is built over the skeleton that the base fixture sets up, so the base comes first.
  void SetUp() override {
    PlayerTest::SetUp();
    list.Create(&skeleton, 2);
    random.Seed(3);
    RUNTIME_setrandgenerator(&random);
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    SPRAY_Create(kSprayLive);
    ASSERT_NE(SPRAY_Get(), nullptr);
  }
  // The reverse of SetUp: the list is cleared while the base fixture's skeleton still exists.
  void TearDown() override {
    SPRAY_Destroy();
    RUNTIME_setrandgenerator(nullptr);
    list.Clear();
    PlayerTest::TearDown();
  }
  CPlayerAnimPartList list;
  RuntimeRandom random;
};

TEST_F(IceSprayPart, AFootSlidingSidewaysInTheSkateMarkModeSprays) {
  auto* part = static_cast<CPlayerAnimPart*>(list.GetPart(0));
  // The loop below writes straight into the part's global matrices, so they have to be there
  // first.
  ASSERT_NE(part->GetPose(CSkeleton::kGlobalMatrices, 0), nullptr);
  part->controlMode = kControlSkateMarks;
  const BladeAxes axes = Axes();
  const Foot turned;
  int sprayed = 0;
  // Each frame carries both feet 1007.87 / 60, about 16.8 units, across the blade. The right one
  // runs 40 units beside the left.
  for (int frame = 0; frame < 10; ++frame) {
    for (int bone : {kLFoot, kRFoot}) {
      float* m = GlobalOf(part, bone);
      std::memcpy(m, turned.m, sizeof turned.m);
      m[12] = static_cast<float>(axes.across[0] * 1007.87 * frame / 60) + (bone == kLFoot ? 0.0f : 40.0f);
      m[13] = static_cast<float>(axes.across[1] * 1007.87 * frame / 60);
      m[14] = static_cast<float>(axes.across[2] * 1007.87 * frame / 60);
    }
    SPRAY_Update(1.0f / 60);
    // Set after the update for the same reason as in Step: the update picks its own mode.
    SPRAY_Get()->mode = kSprayLive;
    ICEFX_UpdatePlayerPart(part);
    sprayed += part->footBytes[0] + part->footBytes[1];
  }
  // Two feet over ten frames can give 20 at most. Asking for more than 10 leaves room for the
  // first frames, in which the smoothed speed is still growing.
  EXPECT_GT(sprayed, 10) << "both feet spray once their smoothed speed is up";
  const IceSpraySystem* s = SPRAY_Get();
  EXPECT_GT((s->head - s->tail + SPRAY_RING) % SPRAY_RING, 10);
  // Leaving the mode is enough: the next update of the part clears the flags and sends the
  // positions far off.
  part->controlMode = kControlNormal;
  ICEFX_UpdatePlayerPart(part);
  EXPECT_EQ(part->footBytes[0], 0);
  EXPECT_EQ(part->feet[1].position[0], 1000000.0f);
}

TEST(IceSprayWithout, EveryCallDoesNothingWithoutASystem) {
  // Holds only because each fixture that creates a spray also destroys it; one left over from
  // another test would make the rest of this test meaningless.
  ASSERT_EQ(SPRAY_Get(), nullptr);
  SPRAY_Update(0.1f);
  SPRAY_Draw();
  SPRAY_Emit({0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0}, 1, 1);
  CFootRecord feet[2];
  uint8_t flags[2] = {1, 1};
  // Null matrices would crash if they were read, so getting past the call shows that it returned
  // before touching them; the flags stay at 1 as well.
  const float* matrices[2] = {nullptr, nullptr};
  SPRAY_TrackFeet(feet, flags, matrices, nullptr, false);
  EXPECT_EQ(flags[0], 1);
  SPRAY_Destroy();
  EXPECT_EQ(SPRAY_Get(), nullptr);
}

// The spray drawn on its own through the main viewport, from a camera close by.
class IceSprayPicture : public RenderWorldFixture {
 protected:
  // The spray is created later, in Start, so here the generator only has to be installed before a
  // test calls that.
  void SetUp() override {
    RenderWorldFixture::SetUp();
    random.Seed(99);
    RUNTIME_setrandgenerator(&random);
  }
  // The base fixture takes the scene down while the generator is still installed; the pointer is
  // cleared last, before the member it points to is destroyed.
  void TearDown() override {
    RenderWorldFixture::TearDown();
    RUNTIME_setrandgenerator(nullptr);
  }
  // Ages the spray by step inside the viewport (the point counts follow its
  // projector), draws it through its render object and keeps the pixels.
  // With oneByOne the spray is not aged and each live particle is drawn on
  // its own, tail first, as a ring of one.
  void Draw(float step, bool oneByOne = false) {
    // A failed ASSERT in here ends Draw but not the test that called it, which then goes on with
    // the pixels of an earlier draw.
    HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
    ASSERT_NE(scene, nullptr);
    CRenderViewPort* viewport = scene->viewports[0];
    CRender::BeginFrame(1);
    viewport->camera->SetMatrix(LookAt({0, 200, -700}, {0, 60, 0}));
    viewport->Begin();
    viewport->Clear();
    // Taken after the clear, so the difference further down counts the draws of the spray and
    // nothing else.
    const uint64_t draws = QXGL::GetD3DDevice()->DriverDrawCalls();
    if (oneByOne) {
      IceSpraySystem* s = SPRAY_Get();
      // The real bounds are saved, because the loop narrows the ring to one particle at a time:
      // tail at i, head just after it. They are put back afterwards, or all but the last particle
      // would be lost to later draws.
      const int tail = s->tail, head = s->head;
      for (int i = tail; i != head; i = (i + 1) % SPRAY_RING) {
        s->tail = i;
        s->head = (i + 1) % SPRAY_RING;
        spray.Render();
      }
      s->tail = tail;
      s->head = head;
    } else {
      SPRAY_Update(step);
      spray.Render();
    }
    driverDraws = QXGL::GetD3DDevice()->DriverDrawCalls() - draws;
    int width = 0, height = 0;
    ASSERT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    // Alpha is forced to 255, so two pictures are compared by colour alone.
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
    viewport->End();
    CRender::EndFrame(1);
  }
  // Pixels brighter than the clear colour (0x262626) in every channel.
  int Lit() const {
    int n = 0;
    // The clear colour is 0x26 and the threshold 0x30, so a faintly lit pixel has to rise by more
    // than ten levels to count.
    for (uint32_t pixel : pixels) n += (pixel >> 16 & 0xFF) > 0x30 && (pixel >> 8 & 0xFF) > 0x30 && (pixel & 0xFF) > 0x30;
    return n;
  }
  // The brightest red channel drawn.
  int Brightest() const {
    int most = 0;
    // Live spray is white, so red stands for all three channels. With nothing drawn the answer is
    // the clear colour's 0x26.
    for (uint32_t pixel : pixels) most = std::max(most, static_cast<int>(pixel >> 16 & 0xFF));
    return most;
  }
  RuntimeRandom random;
  CHRSpray spray;
  std::vector<uint32_t> pixels;
  uint64_t driverDraws = 0;
};

// Thirty bursts side by side, crossing one another: every live particle's
// points go to the driver in one draw, and the picture is the one drawn a
// particle at a time.
TEST_F(IceSprayPicture, EveryParticleGoesIntoOneDrawWithThePictureOfADrawEach) {
  Start();
  ASSERT_NE(SPRAY_Get(), nullptr);
  constexpr int kBursts = 30;
  for (int b = 0; b < kBursts; ++b) {
    CPlayerAnimPart part;
    // The bursts stand 12 units apart, from -180 to 168, while the feet of each are 40 apart, so
    // neighbours overlap. Where they do, the order of drawing can show in the picture.
    const float x = static_cast<float>(b - kBursts / 2) * 12.0f;
    const float feet[2][3] = {{x - 20, 5, 0}, {x + 20, 5, 0}};
    for (int foot = 0; foot < 2; ++foot) {
      std::memcpy(part.feet[foot].position, feet[foot], sizeof feet[foot]);
      part.feet[foot].vector[0] = (foot ? 300.0f : -300.0f) + static_cast<float>(b) * 10.0f;
      part.feet[foot].vector[1] = 500.0f;
      part.feet[foot].vector[2] = 200.0f - static_cast<float>(b) * 10.0f;
    }
    SPRAY_EmitBurst(&part);
  }
  // After 0.1 s of a 0.4 s life all thirty bursts are still alive.
  Draw(0.1f);
  EXPECT_EQ(driverDraws, 1u);
  const std::vector<uint32_t> together = pixels;
  EXPECT_GT(Lit(), 200);
  // Not aged this time, so both pictures show the same moment. Thirty draws also show that a burst
  // is one particle with a foot at either end, not one for each foot.
  Draw(0.0f, true);
  EXPECT_EQ(driverDraws, static_cast<uint64_t>(kBursts));
  EXPECT_EQ(goldentest::DifferingPixels(together, pixels), 0u);
}

TEST_F(IceSprayPicture, ABurstFliesOutFallsAndFadesOverItsLife) {
  Start();
  ASSERT_NE(SPRAY_Get(), nullptr) << "the scene services start the spray";
  // An empty picture first: it shows that the clear colour alone does not count as lit.
  Draw(0.0f);
  EXPECT_EQ(Lit(), 0);
  // Two feet a blade apart at centre ice, thrown up and sideways.
  CPlayerAnimPart part;
  const float feet[2][3] = {{-20, 5, 0}, {20, 5, 0}};
  for (int foot = 0; foot < 2; ++foot) {
    std::memcpy(part.feet[foot].position, feet[foot], sizeof feet[foot]);
    part.feet[foot].vector[0] = foot ? 300.0f : -300.0f;
    part.feet[foot].vector[1] = 500.0f;
    part.feet[foot].vector[2] = 200.0f;
  }
  SPRAY_EmitBurst(&part);
  const struct {
    float step;
    const char* golden;
  } ages[] = {{0.02f, "ice_spray_young"}, {0.18f, "ice_spray_middle"}, {0.13f, "ice_spray_old"}};
  int lit[3] = {}, brightest[3] = {};
  for (int i = 0; i < 3; ++i) {
    Draw(ages[i].step);
    EXPECT_EQ(SPRAY_Get()->particles[SPRAY_Get()->tail].pointCount, 246) << "close by: nearly the most points";
    ExpectGolden(ages[i].golden, 320, 240);
    lit[i] = Lit();
    brightest[i] = Brightest();
  }
  EXPECT_GT(lit[0], 20) << "a young burst";
  EXPECT_GT(lit[1], lit[0]) << "spread out";
  // In live play the spray is white; a burst fades out over 0.4 s.
  EXPECT_GE(brightest[0], 0x26 + (255 - 0x26) * 242 / 255) << "alpha 242 = 255 - 637.5 x 0.02";
  // Here the same sum gives 38 + 37 = 75, with 3 levels allowed either way.
  EXPECT_NEAR(brightest[2], 0x26 + (255 - 0x26) * 44 / 255, 3) << "alpha 44 = 255 - 637.5 x 0.33";
  // This takes the age to 0.53 s, past the 0.4 s at which alpha reaches zero.
  Draw(0.2f);
  EXPECT_EQ(Lit(), 0) << "a particle past its lifetime is gone";
}

TEST_F(IceSprayPicture, TheSprayObjectAgesTheSprayByTheEffectsClock) {
  // The clock then runs at 9900 ticks a second, so the 990 ticks further down are 0.1 s.
  effects.rateB = 9900;
  Start();
  SPRAY_Emit({0, 0, 0, 1}, {10, 0, 0, 1}, {0, 0, 100}, 1, -510);
  // The reference stays good to the end of the test: the particle lives 0.5 s, is aged by 0.1 s
  // only, and no other is emitted into its place.
  const SprayParticle& p = SPRAY_Get()->particles[SPRAY_Get()->tail];
  spray.Update();
  EXPECT_EQ(p.age, 0.0f) << "the first update only reads the clock";
  effects.Advance(990);
  spray.Update();
  EXPECT_FLOAT_EQ(p.age, 0.1f);
  spray.Update();
  EXPECT_FLOAT_EQ(p.age, 0.1f) << "no ticks, no time";
}

}  // namespace
