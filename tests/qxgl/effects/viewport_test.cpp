/*
 * Checks the matrix products kept for drawing, the clip planes derived from a view rectangle, and
 * the test of boxes against those planes. SetViewMatrices and SetModelMatrix change matrices
 * shared by the whole program, and BoxInView reads the current view matrix from them, so a test
 * that depends on a matrix sets it first. View space looks along negative z, and a point lies
 * inside a plane when its normal times the point plus d is positive.
 */
#include "qxgl/effects/viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "geomlib/math/matrix_helpers.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/effects/effect_fixture.h"

namespace {

using namespace QXGL::ViewPort;
using effecttest::EffectTest;

// The offset goes into row 3 because points are row vectors multiplied from the left.
Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  MATRIX4_SetIdentity(m);
  m(3, 0) = x, m(3, 1) = y, m(3, 2) = z;
  return m;
}

Matrix4 Scale(float s) {
  Matrix4 m;
  MATRIX4_SetIdentity(m);
  m(0, 0) = m(1, 1) = m(2, 2) = s;
  return m;
}

// A 90-degree view of aspect 1 over the whole 640 x 480 screen, near 1, far 100.
ClipView Symmetric() { return {0, 0, 640, 480, 1.0f, 100.0f, 90.0f, 1.0f, 640, 480}; }

// The distance gets a wider tolerance than the normal, since it reaches 100 here while the parts
// of a unit normal stay within 1.
void ExpectPlane(const ClipPlane& plane, float x, float y, float z, float d, const char* name) {
  EXPECT_NEAR(plane.x, x, 1e-5f) << name;
  EXPECT_NEAR(plane.y, y, 1e-5f) << name;
  EXPECT_NEAR(plane.z, z, 1e-5f) << name;
  EXPECT_NEAR(plane.d, d, 1e-4f) << name;
}

TEST(ViewPortMatrices, ProductsAreReadLeftToRightWithRowVectors) {
  // An offset and a scale do not commute, so they reveal the order. View first and projection
  // second gives -10 * 2 = -20 at (3, 2); the other order would leave -10 there.
  SetViewMatrices(Translation(0, 0, -10), Scale(2));
  const Matrices& m = CurrentMatrices();
  EXPECT_FLOAT_EQ(m.viewProjection(3, 2), -20.0f);
  EXPECT_FLOAT_EQ(m.viewProjection(0, 0), 2.0f);
  // The reference taken above is read again after this call, so the setter has to refresh the
  // products in place. The model offset of 1 stays 1 in modelView and becomes 2 after the
  // projection's scale.
  SetModelMatrix(Translation(1, 0, 0));
  EXPECT_FLOAT_EQ(m.modelView(3, 0), 1.0f);
  EXPECT_FLOAT_EQ(m.modelView(3, 2), -10.0f);
  EXPECT_FLOAT_EQ(m.modelViewProjection(3, 0), 2.0f);
  EXPECT_FLOAT_EQ(m.modelViewProjection(3, 2), -20.0f);
}

TEST_F(EffectTest, TheSixMatricesArePublishedBelow2GBAndKeepTheirValues) {
  // Set before the device is opened, so the checks below show that the values survive both
  // publication and the later shutdown.
  SetViewMatrices(Translation(0, 0, -7), Scale(1));
  Open(effecttest::ShaderCard());
  const char* names[] = {"QXGL::ViewPort::gpProjectionMatrix", "QXGL::ViewPort::gpViewMatrix",
                         "QXGL::ViewPort::gpViewProjectionMatrix", "QXGL::ViewPort::gpModelMatrix",
                         "QXGL::ViewPort::gpModelViewMatrix", "QXGL::ViewPort::gpModelViewProjectionMatrix"};
  // The addresses are taken after Open, in the same order as the names, because the loop pairs the
  // two lists by index.
  const Matrix4* matrices[] = {&CurrentMatrices().projection, &CurrentMatrices().view,
                               &CurrentMatrices().viewProjection, &CurrentMatrices().model,
                               &CurrentMatrices().modelView, &CurrentMatrices().modelViewProjection};
  for (int i = 0; i < 6; ++i) {
    bool found = false;
    void* address = QXGL::FindGlobalSymbol(names[i], found);
    EXPECT_TRUE(found) << names[i];
    EXPECT_EQ(address, matrices[i]) << names[i];
    EXPECT_LT(reinterpret_cast<uintptr_t>(address), uintptr_t{1} << 31) << names[i];
  }
  EXPECT_FLOAT_EQ(CurrentMatrices().view(3, 2), -7.0f);
  device.Shutdown();
  // Starts as true so that the false expected below must come from the lookup: shutdown withdraws
  // the names but leaves the values readable.
  bool found = true;
  QXGL::FindGlobalSymbol(names[1], found);
  EXPECT_FALSE(found);
  EXPECT_FLOAT_EQ(CurrentMatrices().view(3, 2), -7.0f);
}

TEST(ClipData, ASymmetricViewHasPlanesThroughTheEye) {
  ClipData data;
  ComputeClipData(data, Symmetric());
  for (float fraction : data.screenFractions) EXPECT_FLOAT_EQ(fraction, 1.0f);
  // Half of the 90-degree view is 45 degrees, whose tangent is 1 and whose sine and cosine are
  // both 0.7071. The signs in the next array tell opposite sides apart.
  const float c = std::sqrt(0.5f);
  const float tangents[4] = {-1, 1, 1, -1};
  for (int side = 0; side < 4; ++side) {
    EXPECT_NEAR(data.sideAngles[side][0], tangents[side], 1e-6f) << side;
    EXPECT_NEAR(data.sideAngles[side][1], c, 1e-6f) << side;
  }
  // The four side planes pass through the eye, so their distance is 0. Near is -z - 1, which is
  // zero at z = -1, and far is z + 100, which is zero at z = -100; a point at z = -10 gives 9 and
  // 90 and is inside both.
  ExpectPlane(data.planes[ClipData::kTopPlane], 0, -c, -c, 0, "top");
  ExpectPlane(data.planes[ClipData::kBottomPlane], 0, c, -c, 0, "bottom");
  ExpectPlane(data.planes[ClipData::kLeftPlane], c, 0, -c, 0, "left");
  ExpectPlane(data.planes[ClipData::kRightPlane], -c, 0, -c, 0, "right");
  ExpectPlane(data.planes[ClipData::kNearPlane], 0, 0, -1, -1, "near");
  ExpectPlane(data.planes[ClipData::kFarPlane], 0, 0, 1, 100, "far");
}

TEST(ClipData, AViewPastTheRightEdgeNarrowsTheRightPlane) {
  ClipView view = Symmetric();
  view.x = 20;  // reaches 20 pixels past the right edge
  ClipData data;
  ComputeClipData(data, view);
  EXPECT_FLOAT_EQ(data.screenFractions[ClipData::kLeft], 1.0f);
  // The view spans x from 20 to 660 with its centre at 340. Of the 320 pixels right of the centre,
  // 300 lie on the screen, so the tangent of 1 on that side shrinks to 0.9375.
  EXPECT_FLOAT_EQ(data.screenFractions[ClipData::kRight], 300.0f / 320.0f);
  EXPECT_FLOAT_EQ(data.screenFractions[ClipData::kTop], 1.0f);
  EXPECT_FLOAT_EQ(data.screenFractions[ClipData::kBottom], 1.0f);
  EXPECT_NEAR(data.sideAngles[ClipData::kRight][0], 0.9375f, 1e-6f);
  // The plane x = -0.9375 z, near and far alike.
  const float length = std::sqrt(1.0f + 0.9375f * 0.9375f);
  ExpectPlane(data.planes[ClipData::kRightPlane], -1 / length, 0, -0.9375f / length, 0, "right");
  // At z = -100 the narrowed plane lies at x = 93.75, so 93 is inside and 94.5 is not. The full
  // view would have reached 100 and kept both.
  const Vector3 inside{93.0f, 0, -100.0f}, outside{94.5f, 0, -100.0f};
  EXPECT_FALSE(AllOutside(1, &inside, data.planes[ClipData::kRightPlane]));
  EXPECT_TRUE(AllOutside(1, &outside, data.planes[ClipData::kRightPlane]));
}

TEST(ClipData, AViewWhollyOffTheScreenKeepsWholeFractions) {
  ClipView view = Symmetric();
  // The whole view lies beyond the 640-pixel screen. Scaling as in the case above would give (640
  // - 1020) / 320, a negative fraction, so the sides are left at 1.
  view.x = 700;
  ClipData data;
  ComputeClipData(data, view);
  for (float fraction : data.screenFractions) EXPECT_FLOAT_EQ(fraction, 1.0f);
}

TEST(ClipData, AllOutsideOfNoPointsIsTrue) {
  const ClipPlane plane{0, 0, 1, 0};
  // With no points there is none inside, so the answer is true, and the null pointer must not be
  // read. Callers with a possibly empty set have to expect this.
  EXPECT_TRUE(AllOutside(0, nullptr, plane));
  const Vector3 points[2] = {{0, 0, -1}, {0, 0, 1}};
  EXPECT_FALSE(AllOutside(2, points, plane));
  EXPECT_TRUE(AllOutside(1, points, plane));
}

TEST(BoxInView, BoxesAgainstTheSymmetricFrustum) {
  ClipData data;
  ComputeClipData(data, Symmetric());
  // An identity view, so the boxes below are already in view space and no matrix left by another
  // test can move them.
  SetViewMatrices(Translation(0, 0, 0), Scale(1));
  // The sides slope at 45 degrees, so at z = -10 the frustum reaches 10 units each way: a box
  // starting at x = 11 is outside, while one from 9 to 12 crosses the plane and counts as visible.
  // A box is rejected when it lies wholly beyond one plane.
  struct {
    const char* name;
    Vector3 minimum, maximum;
    bool visible;
  } const cases[] = {
      {"in front", {-1, -1, -20}, {1, 1, -10}, true},
      {"behind the eye", {-1, -1, 1}, {1, 1, 2}, false},
      {"between the eye and the near plane", {-1, -1, -0.9f}, {1, 1, -0.1f}, false},
      {"straddling the near plane", {-1, -1, -2}, {1, 1, 0}, true},
      {"beyond the far plane", {-1, -1, -200}, {1, 1, -101}, false},
      {"straddling the far plane", {-1, -1, -120}, {1, 1, -90}, true},
      {"right of the frustum", {11, -1, -10}, {12, 1, -9}, false},
      {"left of the frustum", {-12, -1, -10}, {-11, 1, -9}, false},
      {"above the frustum", {-1, 11, -10}, {1, 12, -9}, false},
      {"below the frustum", {-1, -12, -10}, {1, -11, -9}, false},
      {"across the right plane", {9, -1, -10}, {12, 1, -9}, true},
  };
  for (const auto& test : cases) EXPECT_EQ(BoxInView(data, test.minimum, test.maximum), test.visible) << test.name;
}

TEST(BoxInView, TheBoxIsTakenIntoViewSpaceByTheCurrentViewMatrix) {
  ClipData data;
  ComputeClipData(data, Symmetric());
  // In world space the box is behind an eye at the origin. Moving it by -50 puts it between z =
  // -40 and -30, well within the near and far planes, so only the view matrix changes the answer.
  const Vector3 minimum{-1, -1, 10}, maximum{1, 1, 20};
  SetViewMatrices(Translation(0, 0, 0), Scale(1));
  EXPECT_FALSE(BoxInView(data, minimum, maximum));
  SetViewMatrices(Translation(0, 0, -50), Scale(1));
  EXPECT_TRUE(BoxInView(data, minimum, maximum));
}

}  // namespace
