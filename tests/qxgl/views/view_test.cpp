/*
 * Tests the arithmetic and the bookkeeping of views against an in-memory device, so no real
 * graphics hardware is needed. A viewport is first clipped to the 640 x 480 context, which yields
 * scales and shifts that the projection then takes in; edge slopes derived from them drive sphere
 * culling. Begin makes a view current and publishes its matrices in shared state, and End restores
 * the view that was active before. The expected values are mostly written as fractions, so that
 * their origin stays visible.
 */
#include "qxgl/views/view.h"

#include <gtest/gtest.h>

#include <cmath>

#include "geomlib/math/matrix_helpers.h"
#include "qxgl/device/device.h"
#include "qxgl/device/render_method_constants.h"
#include "qxgl/effects/viewport.h"
#include "qxgl/fake_d3d8.h"

namespace {

using QXGL::View;
using QXGL::ViewPort::CurrentMatrices;

// The offset goes into the last row, as these matrices multiply row vectors from the left.
Matrix4 Translation(float x, float y, float z) {
  Matrix4 m;
  MATRIX4_SetIdentity(m);
  m(3, 0) = x, m(3, 1) = y, m(3, 2) = z;
  return m;
}

// A 640 x 480 window context over the in-memory device.
class ViewTest : public testing::Test {
 protected:
  void SetUp() override {
    qxgltest::Log() = {};
    // The profile and the create function must be in place before Init, or the device would not be
    // built on the fake one.
    D3D8::InstallAdapterProfile(qxgltest::StandardProfile());
    D3D8::SetDirect3DCreateFunction(qxgltest::FakeDirect3D::Create);
    ASSERT_TRUE(device.Init());
    context = device.CreateContext();
    // Size and window mode are set before Open, so the context opens with them.
    context->SetSize(640, 480);
    context->SetWindowMode(QXGL::DeviceContext::kOwnDesktopWindow);
    ASSERT_EQ(context->Open(), 1);
    view = context->CreateView();
    ASSERT_NE(view, nullptr);
  }
  void TearDown() override {
    // Shut down while the fake is still installed; the hooks are taken away afterwards.
    device.Shutdown();
    D3D8::SetDirect3DCreateFunction(nullptr);
    D3D8::RemoveAdapterProfile();
  }

  QXGL::Device device;
  QXGL::DeviceContext* context = nullptr;
  View* view = nullptr;
};

// The viewport covers columns -100 to 100, of which 100 remain. The scale is the full width over
// the span between first and last column, 200 / 99. The visible left edge is the middle of the
// projection, hence edge fraction 0.
TEST_F(ViewTest, AViewportHalfOffTheLeftEdgeShowsTheRightHalfOfTheWholeProjection) {
  view->SetViewport(-100, 0, 200, 100, 0, 1);
  const D3D8::Viewport& rect = view->GetDeviceViewport();
  EXPECT_EQ(rect.X, 0u);
  EXPECT_EQ(rect.Width, 100u);
  EXPECT_EQ(rect.Height, 100u);
  EXPECT_FLOAT_EQ(view->GetHorizontalScale(), 200.0f / 99.0f);
  EXPECT_FLOAT_EQ(view->GetHorizontalShift(), -1.0f);
  EXPECT_FLOAT_EQ(view->GetEdgeFraction(0), 0.0f);
}

TEST_F(ViewTest, AWholeContextViewportGetsTheInclusiveEdgeScales) {
  view->SetViewport(0, 0, 640, 480, 0, 1);
  const D3D8::Viewport& rect = view->GetDeviceViewport();
  EXPECT_EQ(rect.X, 0u);
  EXPECT_EQ(rect.Y, 0u);
  EXPECT_EQ(rect.Width, 640u);
  EXPECT_EQ(rect.Height, 480u);
  // The last column is 639, so the span is 639 and not 640. The shift is what remains: 640/639 - 1
  // = 1/639.
  EXPECT_FLOAT_EQ(view->GetHorizontalScale(), 640.0f / 639.0f);
  EXPECT_FLOAT_EQ(view->GetVerticalScale(), 480.0f / 479.0f);
  EXPECT_FLOAT_EQ(view->GetHorizontalShift(), 1.0f / 639.0f);
  EXPECT_FLOAT_EQ(view->GetVerticalShift(), -1.0f / 479.0f);
  EXPECT_FLOAT_EQ(view->GetEdgeFraction(0), 1.0f);
  // The right edge sits at (1 - 1/639) / (640/639) = 638/640 of the projection, while the left one
  // reaches exactly 1.
  EXPECT_FLOAT_EQ(view->GetEdgeFraction(1), 319.0f / 320.0f);
  EXPECT_FLOAT_EQ(view->GetEdgeFraction(2), 1.0f);
  EXPECT_FLOAT_EQ(view->GetEdgeFraction(3), 239.0f / 240.0f);
}

TEST_F(ViewTest, AViewportBeyondTheRightEdgeStartsAtTheLastColumn) {
  view->SetViewport(700, 10, 50, 50, 0, 1);
  EXPECT_EQ(view->GetDeviceViewport().X, 639u);
  EXPECT_EQ(view->GetDeviceViewport().Width, 1u);
  // A one-column viewport keeps the whole projection rather than dividing by no span.
  EXPECT_FLOAT_EQ(view->GetHorizontalScale(), 1.0f);
}

TEST_F(ViewTest, AnEmptyViewportBecomesAllZero) {
  // A full viewport comes first, so the zeros below cannot be left over from the initial state.
  view->SetViewport(0, 0, 640, 480, 0, 1);
  view->SetViewport(10, 10, 0, 50, 0.5f, 1);
  const D3D8::Viewport& rect = view->GetDeviceViewport();
  EXPECT_EQ(rect.X + rect.Y + rect.Width + rect.Height, 0u);
  EXPECT_EQ(rect.MinZ, 0.0f);
  EXPECT_FLOAT_EQ(view->GetHorizontalScale(), 1.0f);
  EXPECT_FLOAT_EQ(view->GetEdgeFraction(1), 1.0f);
}

TEST_F(ViewTest, APerspectiveCarriesTheClipAdjustmentAndTheSidePlanes) {
  view->SetViewport(0, 0, 640, 480, 0, 1);
  view->SetPerspective(90.0f, 4.0f / 3.0f, 1.0f, 101.0f);
  const Matrix4& p = view->GetProjectionMatrix();
  // Half of 90 degrees has tangent 1, so the scale appears unchanged here, while the vertical term
  // is multiplied by the aspect.
  EXPECT_NEAR(p(0, 0), 640.0f / 639.0f, 1e-6f);
  EXPECT_NEAR(p(1, 1), 480.0f / 479.0f * 4.0f / 3.0f, 1e-6f);
  // The sign is reversed because the division is by -z: at z = -1 the term adds 1/639, the
  // viewport's shift.
  EXPECT_FLOAT_EQ(p(2, 0), -1.0f / 639.0f);
  EXPECT_FLOAT_EQ(p(2, 1), 1.0f / 479.0f);
  // With the term at (3, 2), z = -1 gives depth 1.01 - 1.01 = 0, and z = -101 gives 102.01 - 1.01
  // = 101, which divided by 101 is 1.
  EXPECT_FLOAT_EQ(p(2, 2), 101.0f / -100.0f);
  EXPECT_FLOAT_EQ(p(2, 3), -1.0f);
  EXPECT_FLOAT_EQ(p(3, 2), 101.0f / -100.0f);
  EXPECT_FLOAT_EQ(p(3, 3), 0.0f);
  EXPECT_NEAR(view->GetSideSlope(0), -1.0f, 1e-6f);
  EXPECT_NEAR(view->GetSideSlope(1), 319.0f / 320.0f, 1e-6f);
  EXPECT_NEAR(view->GetSideSlope(2), 0.75f, 1e-6f);
  EXPECT_NEAR(view->GetSideSlope(3), -0.75f * 239.0f / 240.0f, 1e-6f);
  EXPECT_NEAR(view->GetSideCosine(0), std::sqrt(0.5f), 1e-6f);
  // A slope of 0.75 has the cosine 1 / sqrt(1 + 0.5625) = 0.8.
  EXPECT_NEAR(view->GetSideCosine(2), 0.8f, 1e-6f);
  float fov, aspect, nearZ, farZ;
  view->GetProjectionParameters(fov, aspect, nearZ, farZ);
  EXPECT_EQ(fov, 90.0f);
  EXPECT_EQ(aspect, 4.0f / 3.0f);
  EXPECT_EQ(nearZ, 1.0f);
  EXPECT_EQ(farZ, 101.0f);
}

TEST_F(ViewTest, AnOrthographicViewRunsOverThePixelsDownward) {
  view->SetViewport(0, 0, 640, 480, 0, 1);
  view->SetOrthographic(0.0f, 10.0f);
  const Matrix4& p = view->GetProjectionMatrix();
  // Pixel (0, 0) lands at (-1, 1), pixel (640, 480) at (1, -1).
  EXPECT_FLOAT_EQ(p(0, 0), 2.0f / 640.0f);
  EXPECT_FLOAT_EQ(p(1, 1), -2.0f / 480.0f);
  EXPECT_FLOAT_EQ(p(3, 0), -1.0f);
  EXPECT_FLOAT_EQ(p(3, 1), 1.0f);
  // The depth term is -1 / (10 - 0), so z = -10 lands at 1.
  EXPECT_FLOAT_EQ(p(2, 2), -0.1f);
  EXPECT_EQ(view->GetFieldOfView(), 0.0f);
  EXPECT_EQ(view->GetAspect(), 1.0f);
  EXPECT_EQ(view->GetProjectionKind(), View::kOrthographic);
}

TEST_F(ViewTest, BeginPublishesTheMatricesAndTheScreenInformation) {
  view->SetViewport(0, 0, 320, 240, 0, 1);
  view->SetPerspective(60.0f, 1.0f, 1.0f, 100.0f);
  view->SetViewMatrix(Translation(0, 0, -5));
  view->Begin();
  EXPECT_TRUE(view->IsActive());
  EXPECT_EQ(context->GetCurrentView(), view);
  EXPECT_EQ(QXGL::GetCurrentView(), view);
  EXPECT_FLOAT_EQ(CurrentMatrices().view(3, 2), -5.0f);
  EXPECT_FLOAT_EQ(CurrentMatrices().projection(2, 3), -1.0f);
  Matrix4 product;
  // View first, then projection, which is the order for row vectors.
  view->GetViewMatrix().Multiply(product, view->GetProjectionMatrix());
  for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(CurrentMatrices().viewProjection.m[i], product.m[i]) << i;
  const float* info = QXGL::GetRenderMethodConstants()->gScreenInfo;
  // Half the size negated, then two over the size: pixel (0, 0) becomes -160 * 2/320 = -1 across
  // and -120 * -2/240 = 1 upwards.
  EXPECT_FLOAT_EQ(info[0], -160.0f);
  EXPECT_FLOAT_EQ(info[1], -120.0f);
  EXPECT_FLOAT_EQ(info[2], 2.0f / 320.0f);
  EXPECT_FLOAT_EQ(info[3], -2.0f / 240.0f);
  view->End();
  EXPECT_FALSE(view->IsActive());
  EXPECT_EQ(context->GetCurrentView(), nullptr);
}

TEST_F(ViewTest, ANestedViewSuspendsTheOuterOneAndResumesItAtItsEnd) {
  View* outer = view;
  View* inner = context->CreateView();
  outer->SetViewMatrix(Translation(1, 0, 0));
  inner->SetViewMatrix(Translation(2, 0, 0));
  outer->Begin();
  // kNoneActive marks a begun view with nothing beneath it, and differs from the null that a view
  // holds once it has ended.
  EXPECT_EQ(outer->GetPreviousView(), View::kNoneActive);
  inner->Begin();
  EXPECT_FALSE(outer->IsActive());
  EXPECT_EQ(inner->GetPreviousView(), outer);
  EXPECT_FLOAT_EQ(CurrentMatrices().view(3, 0), 2.0f);
  inner->End();
  EXPECT_TRUE(outer->IsActive());
  EXPECT_EQ(context->GetCurrentView(), outer);
  EXPECT_EQ(inner->GetPreviousView(), nullptr);
  // Ending the inner view must publish the outer matrices again and not merely change the current
  // pointer.
  EXPECT_FLOAT_EQ(CurrentMatrices().view(3, 0), 1.0f);
  outer->End();
  EXPECT_EQ(context->GetCurrentView(), nullptr);
}

TEST_F(ViewTest, ANewViewMatrixOnAnActiveViewIsPublishedAtOnce) {
  view->Begin();
  view->SetViewMatrix(Translation(0, 3, 0));
  EXPECT_TRUE(view->IsActive());
  EXPECT_FLOAT_EQ(CurrentMatrices().view(3, 1), 3.0f);
  view->End();
  view->SetViewMatrix(Translation(0, 4, 0));
  // After End the new matrix is stored in the view alone, so the published one still holds 3.
  EXPECT_FLOAT_EQ(CurrentMatrices().view(3, 1), 3.0f);
}

// The view looks down negative z. The right plane at z = -10 lies near x = 9.97, so a centre at
// 10.5 is about 0.37 away from it, less than the radius of 1. The sphere at z = -100.5 reaches
// back over the far plane at -100 in the same way.
TEST_F(ViewTest, SphereVisibility) {
  view->SetViewport(0, 0, 640, 480, 0, 1);
  view->SetPerspective(90.0f, 1.0f, 1.0f, 100.0f);
  view->Begin();
  struct {
    const char* name;
    Vector3 centre;
    float radius;
    int32_t visible;
  } const cases[] = {
      {"two units before the near plane", {0, 0, 1}, 1, 0},
      {"on the near plane", {0, 0, -1}, 1, 1},
      {"wholly beyond the far plane", {0, 0, -102}, 1, 0},
      {"touching the far plane", {0, 0, -100.5f}, 1, 1},
      {"far right of the view", {30, 0, -10}, 1, 0},
      {"just across the right plane", {10.5f, 0, -10}, 1, 1},
      {"far left of the view", {-30, 0, -10}, 1, 0},
      {"far above the view", {0, 30, -10}, 1, 0},
      {"far below the view", {0, -30, -10}, 1, 0},
      {"in the middle", {0, 0, -50}, 1, 1},
  };
  for (const auto& test : cases) EXPECT_EQ(view->IsSphereVisible(test.centre, test.radius), test.visible) << test.name;
  view->End();
}

TEST_F(ViewTest, AnOrthographicViewOnlyCullsByDepth) {
  view->SetViewport(0, 0, 640, 480, 0, 1);
  view->SetOrthographic(1.0f, 10.0f);
  view->Begin();
  // Far outside the 640 columns sideways, yet reported as visible, since just the near and far
  // distances are tested.
  EXPECT_EQ(view->IsSphereVisible({5000, 0, -5}, 1), 1);
  EXPECT_EQ(view->IsSphereVisible({0, 0, -20}, 1), 0);
  view->End();
}

TEST_F(ViewTest, ClipDataOfTheCurrentViewTakesItsRectangleAndProjection) {
  using QXGL::ViewPort::ClipData;
  ClipData fromView{};
  EXPECT_FALSE(QXGL::ViewPort::ComputeClipData(fromView));  // no view begun
  // The depth range 0.25 to 0.75 differs from the near and far distances of 2 and 300, so a mix-up
  // of the two would show.
  view->SetViewport(40, 20, 400, 300, 0.25f, 0.75f);
  view->SetPerspective(60.0f, 1.5f, 2.0f, 300.0f);
  view->Begin();
  ASSERT_TRUE(QXGL::ViewPort::ComputeClipData(fromView));
  view->End();
  ClipData expected{};
  QXGL::ViewPort::ComputeClipData(expected, {40, 20, 400, 300, 2.0f, 300.0f, 60.0f, 1.5f, 640, 480});
  const float* got = &fromView.sideAngles[0][0];
  const float* want = &expected.sideAngles[0][0];
  // Walks the whole structure as one run of floats, which relies on ClipData holding nothing else
  // and starting with sideAngles.
  for (size_t i = 0; i < sizeof(ClipData) / sizeof(float); ++i) EXPECT_FLOAT_EQ(got[i], want[i]) << i;
  // The far plane lies at the view's far distance, not at its depth range.
  EXPECT_NEAR(fromView.planes[ClipData::kFarPlane].d, 300.0f, 1e-3f);
}

TEST_F(ViewTest, DestroyingTheCurrentViewLeavesNone) {
  View* other = context->CreateView();
  // The newest view stands first in the context's list, so destroying it brings the older one back
  // to the front.
  EXPECT_EQ(context->FirstView(), other);
  other->Begin();
  // Destroyed while begun and without End, so the context itself has to drop its current view.
  context->DestroyView(other);
  EXPECT_EQ(context->GetCurrentView(), nullptr);
  EXPECT_EQ(context->FirstView(), view);
}

}  // namespace
