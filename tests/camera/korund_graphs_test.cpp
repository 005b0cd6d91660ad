/*
 * Plays the authored camera modes against a moving puck and judges the camera from outside. Play
 * is the shared loop: it passes through mode 0, requests a mode, then for 600 steps moves the
 * world, steps the system and reads the camera back. The tests check its summary, compare two runs
 * eye by eye, or look at where the camera ended.
 */
#include <cmath>

#include "korund_fixture.h"

namespace {

constexpr float kGraphStep = 3.96f;  // one simulation step in camera units
constexpr int kGraphSteps = 600;

// The view direction of the rows' angle convention (pitch, yaw).
Vector3 ViewDirection(const float* angles) {
  // With pitch and yaw at 0 this looks along -z, and a positive pitch looks down.
  return {std::sin(angles[1]) * std::cos(angles[0]), -std::sin(angles[0]), -std::cos(angles[1]) * std::cos(angles[0])};
}

float AngleBetween(const Vector3& a, const Vector3& b) {
  // Rounding can push the cosine just past 1, where acos would give NaN, hence the clamp. If eye
  // and puck coincide the division gives NaN, which fmax turns into -1, so the angle reads as pi
  // and fails the check.
  const float c = Dot(a, b) / std::sqrt(Dot(a, a) * Dot(b, b));
  return std::acos(std::fmin(1.0f, std::fmax(-1.0f, c)));
}

class KorundGraphs : public KorundFixture {
 protected:
  void SetUp() override {
    KorundFixture::SetUp();
    WriteArchive(KorundArchive());
    Start();
    KORUND_ClearIdle();
    KORUND_TwoShot() = KorundTwoShot{2, 3, 5};
    KORUND_SetSubject(3);
  }
  // A puck looping over the rink, carried by player 3 (attacking +z) or
  // player 5 for stretches, loose between; zSign mirrors the whole path.
  void MovePuck(int step, float zSign, bool carried) {
    const float t = static_cast<float>(step) * 0.02f;
    const Vector3 at = {1500.0f * std::sin(t), 0.0f, zSign * 3000.0f * std::sin(0.7f * t)};
    // The point one step ahead, so that next - at is the distance covered per step.
    const Vector3 next = {1500.0f * std::sin(t + 0.02f), 0.0f, zSign * 3000.0f * std::sin(0.7f * (t + 0.02f))};
    // Each phase lasts 100 steps: loose, then player 3, then player 5. The 600 steps go round
    // twice.
    const int phase = (step / 100) % 3;
    const int carrier = !carried || phase == 0 ? -1 : (phase == 1 ? 3 : 5);
    world.puck = KorundPuck{at, next - at, carrier >= 0, carrier};
    world.players[3] = KorundPlayer{at + Vector3{0, 0, -40}, next - at, true};
    world.players[5] = KorundPlayer{at + Vector3{150, 0, 120}, next - at, false};
  }
  struct Run {
    std::vector<Vector3> eyes;
    float worstAngle = 0.0f;
    float lowestEye = 1e9f;
    bool finite = true;
  };
  Run Play(int mode, float zSign, bool carried) {
    Run run;
    // A step in mode 0 stops the previous mode. Without it, requesting the mode already running
    // would change nothing and the mirror would not be decided anew.
    KORUND_RequestMode(0, 0.0f);
    KORUND_Step(kGraphStep);
    MovePuck(0, zSign, carried);
    KORUND_RequestMode(mode, 0.0f);
    for (int step = 0; step < kGraphSteps; ++step) {
      MovePuck(step, zSign, carried);
      KORUND_Step(kGraphStep);
      Vector3 eye = {0, 0, 0};
      float angles[3] = {0, 0, 0};
      float fov = 0;
      EXPECT_TRUE(KORUND_OverrideCamera(&eye, angles, &fov)) << mode;
      run.eyes.push_back(eye);
      run.finite = run.finite && std::isfinite(eye.x) && std::isfinite(eye.y) && std::isfinite(eye.z) &&
                   std::isfinite(angles[0]) && std::isfinite(angles[1]) && std::isfinite(fov);
      run.lowestEye = std::fmin(run.lowestEye, eye.y);
      // After the eye has caught up with the first point.
      if (step >= 20) run.worstAngle = std::fmax(run.worstAngle, AngleBetween(ViewDirection(angles), world.puck.position - eye));
    }
    return run;
  }
};

TEST_F(KorundGraphs, EveryAuthoredModeKeepsThePuckInViewFromAboveTheIce) {
  for (int mode : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}) {
    const Run run = Play(mode, 1.0f, true);
    EXPECT_TRUE(run.finite) << mode;
    EXPECT_GE(run.lowestEye, 50.0f) << mode;
    // Within half the narrowest field of view (0.5), the smoothing's lag included.
    EXPECT_LT(run.worstAngle, 0.25f) << mode;
  }
}

TEST_F(KorundGraphs, AMirroredGameplayViewMirrorsTheEye) {
  for (int mode : {1, 2, 3, 4}) {
    KORUND_SetMirrorPolicy(1);
    world.ends = true;  // policy 1 with the ends flag set: no mirror
    // The plain run follows the path with z negated and the mirrored run the path itself, so the
    // eyes should agree in x and y and be opposite in z.
    const Run plain = Play(mode, -1.0f, false);
    ASSERT_FALSE(KORUND_GetMirror());
    world.ends = false;
    const Run mirrored = Play(mode, 1.0f, false);
    ASSERT_TRUE(KORUND_GetMirror());
    for (size_t i = 0; i < plain.eyes.size(); i += 50) {
      EXPECT_NEAR(mirrored.eyes[i].x, plain.eyes[i].x, 1e-2f) << mode << " step " << i;
      EXPECT_NEAR(mirrored.eyes[i].y, plain.eyes[i].y, 1e-2f) << mode << " step " << i;
      EXPECT_NEAR(mirrored.eyes[i].z, -plain.eyes[i].z, 1e-2f) << mode << " step " << i;
    }
  }
}

TEST_F(KorundGraphs, TheIdleGameplayPositionIsTheOrigin) {
  KORUND_SetIdle();
  KORUND_SetMirrorPolicy(2);  // ends flag clear: not mirrored
  Play(2, 1.0f, false);
  Vector3 eye;
  float angles[3], fov;
  ASSERT_TRUE(KORUND_OverrideCamera(&eye, angles, &fov));
  EXPECT_NEAR(eye.x, 0.0f, 1.0f);
  // The puck has moved, yet the eye stands 3000 out at 30 degrees, about -2598 in z, measured from
  // the origin and not from the puck.
  EXPECT_NEAR(eye.z, -3000.0f * std::cos(30.0f * 3.14159265f / 180.0f), 1.0f);
}

}  // namespace
