// The user camera: each input kind's edge cases, the rink outline against a
// double-precision model, the view-number steps and the menus' bound calls.
#include "camera/user_camera.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>

#include "camera/camera_rows.h"
#include "cmn/render_qxgl/render_scene.h"

namespace user_camera_test {

// Word 8 of the setup block is the rink size switch: the clamp test below expects a half width of
// 2064 when it is 0 and 2424 when it is 1.
void UserCamRink(bool large) {
  int32_t words[11] = {};
  words[8] = large ? 1 : 0;
  RMLoad(RenderSetup{words, nullptr, nullptr});
}

float Length(const Vector3& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

// The camera rows, the replay flag and the rink size outlive a single test, so SetUp puts all
// three back. TearDown restores the small rink and clears the flag again, so a test that stops
// early leaves neither behind.
class UserCamera : public ::testing::Test {
 protected:
  void SetUp() override {
    UserCamRink(false);
    CM_InitRows();
    CM_SetReplayFlag(false);
  }
  void TearDown() override {
    CM_SetReplayFlag(false);
    UserCamRink(false);
  }
  // CM_UserCameraControl takes no row number. The tests prepare row 0 through this reference and
  // look for the call's effect in the same row.
  CameraRow& Row() { return *CM_GetRow(0); }
};

TEST_F(UserCamera, ViewNumbersWrapBetweenTwentySixAndZero) {
  // The numbers 0 to 26 form a ring, so stepping forward from 26 gives 0 and stepping back from 0
  // gives 26.
  const struct {
    int from, next, previous;
  } cases[] = {{26, 0, 25}, {0, 1, 26}, {16, 17, 15}, {21, 22, 20}};
  for (const auto& c : cases) {
    int v = c.from;
    CM_NextViewNumber(&v);
    EXPECT_EQ(v, c.next) << c.from;
    v = c.from;
    CM_PrevViewNumber(&v);
    EXPECT_EQ(v, c.previous) << c.from;
  }
  // A null pointer must be accepted; returning at all is the whole check.
  CM_NextViewNumber(nullptr);
}

// The outline in double precision, written from its description.
void ModelClamp(double w, double* x, double* z) {
  // The corner arcs have radius 1160 around (w - 1160, 3640), so x = 904 on the small rink. An arc
  // alone would reach z = 4800, which is why the straight limits still apply after it.
  const double cx = w - 1160.0;
  if (std::fabs(*x) > cx && std::fabs(*z) > 3640.0) {
    double vx = std::fabs(*x) - cx, vz = std::fabs(*z) - 3640.0;
    const double h = std::hypot(vx, vz);
    // Both offsets shrink by the same factor, so the point slides straight toward the corner
    // centre. A point already within the radius is not moved by this step.
    if (h > 1160.0) {
      vx *= 1160.0 / h;
      vz *= 1160.0 / h;
      *x = (*x > 0 ? 1 : -1) * (cx + vx);
      *z = (*z > 0 ? 1 : -1) * (3640.0 + vz);
    }
  }
  *x = std::fmin(std::fmax(*x, -(w - 200.0)), w - 200.0);
  *z = std::fmin(std::fmax(*z, -4600.0), 4600.0);
}

TEST_F(UserCamera, ClampToRinkPullsCornersOntoTheirArcsAndKeepsInsidePoints) {
  for (bool large : {false, true}) {
    UserCamRink(large);
    const float w = large ? 2424.0f : 2064.0f;
    for (float sx : {1.0f, -1.0f})
      for (float sz : {1.0f, -1.0f}) {
        // On the small rink this corner is (1160, 960) from the arc's centre, about 1505.7 away.
        // Scaling by 1160 / 1505.7 brings it to about (1797.7, 4379.6), still beyond the centre on
        // both axes.
        Vector3 p = {sx * w, 0.0f, sz * 4600.0f};
        CM_ClampToRink(&p);
        EXPECT_NEAR(std::hypot(p.x - sx * (w - 1160.0f), p.z - sz * 3640.0f), 1160.0f, 0.01f) << w;
        EXPECT_GT(sx * p.x, w - 1160.0f);
        EXPECT_GT(sz * p.z, 3640.0f);
      }
    // These are compared byte for byte, so the clamp may not even round a point it has no reason
    // to move. The third lies exactly on two limits, and the last is about 707 from its corner
    // centre, under 1160.
    for (Vector3 inside : {Vector3{0, 30, 0}, Vector3{w - 201.0f, 5, 3000}, Vector3{-(w - 1160.0f), 0, -4600.0f},
                           Vector3{w - 1160.0f + 500.0f, 0, 3640.0f + 500.0f}}) {
      Vector3 p = inside;
      CM_ClampToRink(&p);
      EXPECT_EQ(std::memcmp(&p, &inside, sizeof p), 0) << inside.x << "," << inside.z;
    }
    // Fixed seeds make a failing index repeatable. The ranges run past the limits on both axes, so
    // arcs, straight boards and inside points all come up.
    std::mt19937 random(large ? 7 : 3);
    std::uniform_real_distribution<float> xs(-w - 800.0f, w + 800.0f), zs(-5500.0f, 5500.0f);
    for (int i = 0; i < 5000; ++i) {
      Vector3 p = {xs(random), 0.0f, zs(random)};
      if (i % 7 == 0) p.x = 0.0f;  // sign of 0
      double x = p.x, z = p.z;
      ModelClamp(w, &x, &z);
      CM_ClampToRink(&p);
      ASSERT_NEAR(p.x, x, 0.01) << i;
      ASSERT_NEAR(p.z, z, 0.01) << i;
    }
  }
}

TEST_F(UserCamera, ZoomNeverLeavesItsRangeAndSetsTheFovMode) {
  CameraRow& row = Row();
  row.camPos = {0, 500, -1000};
  row.targetPos = {0, 0, 0};
  row.desiredFov = 0.2f;
  // The inputs build on each other, since desiredFov carries over from one call to the next. The
  // last two come close to the ends of a 32-bit int.
  for (int a : {100000, -3, -100000, 7, 1, -1, 0, 2000000000, -2000000000}) {
    CM_UserCameraControl(5, a, 0);
    EXPECT_GE(row.desiredFov, 0.013025f) << a;
    EXPECT_LE(row.desiredFov, 0.3887f) << a;
    EXPECT_EQ(row.snap, 1) << a;
    // Cleared so that the next call has to raise it again itself.
    row.snap = 0;
  }
  // The fourth mode is the fov mode: zooming turns 0 into 1 but leaves 2 alone.
  CM_SetModes(row, 0, 0, 0, 0, 0);
  CM_UserCameraControl(5, 10, 0);
  EXPECT_EQ(CM_FovMode(row), 1);
  CM_SetModes(row, 0, 0, 0, 2, 0);
  CM_UserCameraControl(5, 10, 0);
  EXPECT_EQ(CM_FovMode(row), 2);
  // The target is at the origin, so the camera's length is its distance, and the subject size is
  // that distance times the tangent of the fov.
  EXPECT_NEAR(row.subjectSize, Length(row.camPos) * std::tan(row.desiredFov), 0.01f);
}

TEST_F(UserCamera, AimPointSteeringOutsideReplayNeverLocks) {
  CameraRow& row = Row();
  row.target = 0;
  row.targetPos = {100, 0, 200};
  row.desiredAngles[1] = 0.0f;
  // Each unit of input moves the point by 10: 200 - 3 * 10 = 170 along and 100 + 2 * 10 = 120
  // across.
  CM_UserCameraControl(6, 3, 2);
  EXPECT_EQ(row.target, 3);
  EXPECT_EQ(CM_GetLastTarget(), 3);
  // Forward is -z at yaw 0, side is +x: 30 forward and 20 to the side of the old target.
  EXPECT_NEAR(row.fixedPoint.x, 120.0f, 1e-3f);
  EXPECT_NEAR(row.fixedPoint.z, 170.0f, 1e-3f);
  for (int i = 0; i < 50; ++i) CM_UserCameraControl(6, 100, 100);
  EXPECT_EQ(row.target, 3);
  EXPECT_LE(std::fabs(row.fixedPoint.z), 4600.0f) << "kept inside the rink";
}

TEST_F(UserCamera, DollyWithNoTargetLeavesTheRowUntouched) {
  CameraRow& row = Row();
  row.target = -1;
  row.desiredPos = {10, 5, 10};  // below the floor of the other kinds
  row.modeFlags |= CM_USER_MOVED_BIT;
  CameraRow before;
  // The copy is taken with the moved bit already set, so the whole-row comparison also catches a
  // call that clears it.
  std::memcpy(&before, &row, sizeof row);
  CM_UserCameraControl(7, 50, 0);
  EXPECT_EQ(std::memcmp(&before, &row, sizeof row), 0);
  row.target = 3;
  row.targetPos = {0, 0, 0};
  row.camPos = {0, 0, -1000};
  const struct {
    int a;
    // From a distance of 1000, an input of 100 gives 500, while the larger inputs stop at the
    // limits of 300 and 4000.
    float distance;
  } dolly[] = {{100, 500.0f}, {1000, 300.0f}, {-1000000, 4000.0f}};
  for (const auto& d : dolly) {
    row.camPos = {0, 0, -1000};
    CM_UserCameraControl(7, d.a, 0);
    EXPECT_FLOAT_EQ(row.distance, d.distance) << d.a;
    EXPECT_NEAR(row.offset.z, -d.distance, 1e-2f) << d.a;
    EXPECT_GE(row.desiredPos.y, 50.0f);
  }
}

TEST_F(UserCamera, AnOrbitThatWouldDipUnderTheLimitKeepsItsRadius) {
  CameraRow& row = Row();
  row.target = 3;
  row.targetPos = {0, 100, 0};
  row.camPos = {0, 300, -1000};
  // The radius, about 1019.8, has to come from the two positions, because the stored distance says
  // 0.
  row.distance = 0.0f;
  CM_SetModes(row, 1, 0, 0, 0, 3);
  const float r = Length(row.camPos - row.targetPos);
  CM_UserCameraControl(1, 0, 0);
  EXPECT_NEAR(Length(row.camPos - Vector3{0, 300, -1000}), 0.0f, 0.05f) << "no input, no move";
  EXPECT_NE(row.modeFlags & CM_USER_MOVED_BIT, 0u);
  CM_UserCameraControl(1, 50, -300);
  EXPECT_GE(row.camPos.y, 200.0f) << "at or above the limit's height";
  EXPECT_NEAR(Length(row.offset), r, 0.05f) << "the radius is kept";
  EXPECT_EQ(CM_LimitMode(row), 3);
  EXPECT_EQ(CM_AngleMode(row), 0);
  EXPECT_GT(std::fabs(row.camPos.x), 1.0f);
}

// The calls run on one row without a reset, so each expected value starts from what the call
// before it left. One unit of input turns by 0.01 and moves by 10; a drop of 1000 from 400
// therefore ends on the floor.
TEST_F(UserCamera, TheMovingKindsSetTheirFieldAndTheTail) {
  CameraRow& row = Row();
  row.targetPos = {0, 0, 0};
  row.desiredPos = row.camPos = {0, 400, -1000};
  row.desiredAngles[0] = row.desiredAngles[1] = row.desiredAngles[2] = 0.0f;
  CM_UserCameraControl(2, 10, 3);
  EXPECT_FLOAT_EQ(row.desiredAngles[0], -0.1f);
  EXPECT_FLOAT_EQ(row.camPos.x, 30.0f);
  CM_UserCameraControl(3, 10, -100);
  EXPECT_FLOAT_EQ(row.desiredAngles[1], -0.1f);
  EXPECT_FLOAT_EQ(row.camPos.y, 50.0f) << "the floor of 50";
  CM_UserCameraControl(4, -10, 2);
  EXPECT_FLOAT_EQ(row.desiredAngles[2], 0.1f);
  EXPECT_FLOAT_EQ(row.camPos.z, -980.0f);
  EXPECT_NEAR(row.distance, Length(row.camPos), 1e-3f);
  EXPECT_NEAR(Length(row.offset), row.distance, 1e-3f);
  // The yaw was left at -0.1. At 0 the advance runs along z alone, taking -980 to -930.
  row.desiredAngles[1] = 0.0f;
  CM_UserCameraControl(0, 0, 5);
  EXPECT_NEAR(row.desiredPos.z, -930.0f, 1e-3f) << "advance along the view";
  EXPECT_EQ(row.distance, 0.0f);
  CM_UserCameraControl(0, 100, 0);
  EXPECT_GT(row.desiredAngles[1], -3.1416f);
  EXPECT_LE(row.desiredAngles[1], 3.1416f);
}

TEST_F(UserCamera, TheMenusCallsSetTheRowFieldsTheyAreBoundTo) {
  CameraRow& row = Row();
  // This makes row 0 the active one, which the later calls without a row number act on.
  CM_SetUserCameraMode(0, 18, 1);
  EXPECT_EQ(CM_GetActiveRow(), 0);
  CM_SetUserCamera(0, 12);
  EXPECT_EQ(row.target, 12);
  EXPECT_EQ(CM_GetLastTarget(), 12);
  CM_SetUserCameraState(4);
  EXPECT_EQ(row.filterMode, 4);
  CM_SetUserCameraState(0);
  EXPECT_EQ(row.filterMode, 0);
  row.snap = 0;
  CM_MarkUserCameraChanged();
  EXPECT_EQ(row.snap, 1);
  CM_SetUserCameraDistance(0, 50.0f);
  EXPECT_EQ(row.distance, 50.0f);
  CM_SetUserCameraAngle(1.25f);
  EXPECT_EQ(CM_GetUserCameraAngle(), 1.25f);
  CM_SetUserCameraDistance(5, 70.0f);  // no such row
  EXPECT_EQ(row.distance, 50.0f);
}

}  // namespace user_camera_test
