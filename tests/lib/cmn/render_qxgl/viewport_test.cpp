// Viewports, the projector, screen quads and immediate drawing on the host's
// device: view modes, recomputing, zoom, texture viewports, and pictures read
// back from the back buffer and compared with golden PNGs.
#include "lib/cmn/render_qxgl/viewport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "host/d3d8/adapter_profile.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_obj.h"
#include "lib/cmn/render_qxgl/render_quad.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"
#include "sheet_fixture.h"
#include "platform/memory/memory.h"
#include "qxgl/back_buffer.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/render_context.h"
#include "qxgl/methods/golden_png.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/textures/tar.h"
#include "qxgl/views/view.h"

namespace {

using namespace D3D8;

// Side of the square back buffer, and so also the row stride: pixel (x, y) is read at y * 64 + x.
constexpr int kViewportTargetSize = 64;

// Counts its renders; draws a filled rectangle in screen space when given one.
class Painter : public CRenderObj {
 public:
  // State 4 set to 2 selects screen space, so x, y, w and h are pixels of the viewport. The pop
  // restores the caller's mode. With colour left at 0 the object only counts.
  void Render() override {
    ++renders;
    if (colour) {
      CRender::PushGameRenderState(4, 2);
      CRender::DrawFilledRect(x, y, w, h, 0.0f, colour, nullptr);
      CRender::PopGameRenderState(4);
    }
  }
  int GetType() const override { return 99; }
  int renders = 0;
  uint32_t colour = 0;
  float x = 0, y = 0, w = 0, h = 0;
};

class ViewPortTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
  }
  // The zoom state is static and outlives a viewport, so it is reset here for the next test. The
  // profile and the capability record go last, after the renderer that used them.
  void TearDown() override {
    CRenderViewPort::ResetZoom();
    CRender::Shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    RemoveAdapterProfile();
    QXGL::ForgetCaps();
  }
  // The default is 256 MB. Tests that render into textures pass less, because the size and depth
  // of a texture target follow the video memory.
  void Start(float width, float height, uint32_t videoMemory = 0x10000000) {
    // The host's adapter (vertex shaders for the quad's method) with the video memory asked.
    AdapterProfile profile = HostAdapterProfile();
    profile.videoMemory = videoMemory;
    // A 32-bit desktop: the window's back buffer is read as 0xAARRGGBB words.
    profile.currentMode.Format = D3DFMT_X8R8G8B8;
    InstallAdapterProfile(profile);
    ASSERT_TRUE(CRender::CreateDevice(false));
    ASSERT_TRUE(CRender::Init(width, height, nullptr, false, 0));
  }
  // The order a viewport needs: Begin makes it the current one, clearing and drawing go to it, and
  // End leaves no viewport current.
  static void Draw(CRenderViewPort& viewport) {
    viewport.Begin();
    viewport.Clear();
    viewport.RenderScene();
    viewport.End();
  }
  // The back buffer is read only after End, when the viewport has finished drawing.
  static std::vector<uint32_t> Frame(CRenderViewPort& viewport) {
    Draw(viewport);
    return ReadLibraryBackBuffer(kViewportTargetSize);
  }
  // An orange 16 x 8 rectangle at (8, 8) of its viewport.
  static void PaintOrangeRectangle(Painter& painter) {
    painter.colour = 0xFFFF8000u;
    painter.x = 8;
    painter.y = 8;
    painter.w = 16;
    painter.h = 8;
  }
};

// Modes 0 and 1 use view 0, with and without the camera. Modes 2 to 5 use the orthographic view 1:
// even modes set its far plane to 1, odd ones to the viewport's own 500, and 4 and 5 add the
// camera. The cases run on one viewport, so the range changes at each step from 2 to 5.
TEST_F(ViewPortTest, ViewModesPickTheViewAndCameraAndSetTheOrthographicRangeOnce) {
  Start(kViewportTargetSize, kViewportTargetSize);
  CRenderCamera camera;
  CRenderViewPort viewport(0, 0, kViewportTargetSize, kViewportTargetSize, 2, 500, &camera, nullptr, 0, 0, 0);
  const struct {
    int mode, view;
    bool useCamera;
    float orthographicFar;  // 0: not asked
  } cases[] = {{0, 0, true, 0}, {1, 0, false, 0}, {2, 1, false, 1}, {3, 1, false, 500},
               {4, 1, true, 1}, {5, 1, true, 500}};
  for (const auto& c : cases) {
    viewport.SetViewMode(c.mode);
    EXPECT_EQ(viewport.currentView, c.view) << c.mode;
    EXPECT_EQ(viewport.useCamera != 0, c.useCamera) << c.mode;
    if (c.orthographicFar != 0) {
      EXPECT_EQ(viewport.views[1]->GetFar(), c.orthographicFar) << c.mode;
      EXPECT_EQ(viewport.views[1]->GetProjectionKind(), QXGL::View::kOrthographic);
    }
  }
  // The last case was mode 5, and an unknown mode must leave its view and camera setting as they
  // were.
  viewport.SetViewMode(6);
  EXPECT_EQ(viewport.currentView, 1) << "mode 6 changes nothing";
  EXPECT_EQ(viewport.useCamera, 1);
  // Mode 3 twice: the second finds near to far already set and leaves the view alone.
  viewport.SetViewMode(3);
  // 7 to 8 is a marker set behind the viewport's back. If the second mode 3 wrote the range again,
  // far would be 500 and not 8. Mode 2 asks for another range, so it does write.
  viewport.views[1]->SetOrthographic(7, 8);
  viewport.SetViewMode(3);
  EXPECT_EQ(viewport.views[1]->GetFar(), 8.0f);
  viewport.SetViewMode(2);
  EXPECT_EQ(viewport.views[1]->GetFar(), 1.0f);
}

// State 4 is the view mode and state 5 the culling, and both go to whichever viewport is current.
// The culling lands on the view that the mode picked, so the mode is pushed first and popped last.
TEST_F(ViewPortTest, GameRenderStatesFourAndFiveReachTheCurrentViewport) {
  Start(kViewportTargetSize, kViewportTargetSize);
  CRenderViewPort viewport(0, 0, kViewportTargetSize, kViewportTargetSize, 2, 500, nullptr, nullptr, 0, 0, 0);
  viewport.Begin();
  CRender::PushGameRenderState(4, 3);
  CRender::PushGameRenderState(5, 1);
  EXPECT_EQ(viewport.currentView, 1);
  EXPECT_EQ(viewport.views[1]->cull, 1);
  CRender::PopGameRenderState(5);
  CRender::PopGameRenderState(4);
  EXPECT_EQ(viewport.currentView, 0);
  // Once both are popped, view 0 has to agree with the state that is now on top, whatever its
  // default is.
  EXPECT_EQ(viewport.views[0]->cull, CRender::GetRenderState(5) == 1 ? 1 : 0);
  viewport.End();
  EXPECT_EQ(CRenderViewPort::Current(), nullptr);
  CRender::PushGameRenderState(4, 3);
  EXPECT_EQ(viewport.currentView, 0) << "no viewport is current";
  // Popped although the push reached no viewport: the state stack is separate and has to stay
  // balanced.
  CRender::PopGameRenderState(4);
}

// The scale is the screen size over the viewport size: 640 / 320 = 2 across and 480 / 480 = 1
// down.
TEST_F(ViewPortTest, AViewportOfHalfTheScreenScalesScreenSpaceByTwo) {
  Start(640, 480);
  CRenderViewPort viewport(0, 0, 320, 480, 2, 500, nullptr, nullptr, 0, 0, 0);
  EXPECT_EQ(viewport.screenScale(0, 0), 2.0f);
  EXPECT_EQ(viewport.screenScale(1, 1), 1.0f);
  CRenderCamera flat;
  Matrix4 shift = g_IdentityMatrix4;
  // Row 3 holds the translation. The shift of 10 is applied first and scaled afterwards, giving
  // 20; in the other order it would stay 10.
  shift(3, 0) = 10;
  flat.SetMatrix(shift);
  viewport.Set2DCamera(&flat);
  viewport.ComputeMatrices();
  EXPECT_EQ(viewport.screenView(3, 0), 20.0f) << "the 2D camera's view, then the screen scale";
  EXPECT_EQ(viewport.centreX, 160.0f);
  EXPECT_EQ(viewport.right, 320.0f);
}

// Begin recomputes only when the dirty flag is set, and clears it. The test puts a false width of
// 10 into the view by hand: while nothing changed it must survive a Begin, and after SetAspect it
// must be replaced by 64.
TEST_F(ViewPortTest, TheViewsAreSetOnlyWhenTheProjectionChanged) {
  Start(kViewportTargetSize, kViewportTargetSize);
  CRenderViewPort viewport(0, 0, kViewportTargetSize, kViewportTargetSize, 2, 500, nullptr, nullptr, 0, 0, 0);
  viewport.Begin();
  viewport.End();
  EXPECT_EQ(viewport.dirty, 0);
  const auto widthOf = [&] { return viewport.views[0]->GetDeviceViewport().Width; };
  viewport.views[0]->SetViewport(0, 0, 10, 10, 0, 1);
  viewport.Begin();
  viewport.End();
  EXPECT_EQ(widthOf(), 10u) << "not dirty: the views are not touched";
  viewport.SetAspect(1.0f);
  viewport.Begin();
  viewport.End();
  EXPECT_EQ(widthOf(), static_cast<uint32_t>(kViewportTargetSize));
  // The stored inverse is refreshed together with the projection; a stale one would no longer be
  // its reciprocal.
  EXPECT_FLOAT_EQ(viewport.inverseProjection00, 1.0f / viewport.projection(0, 0));
}

// The near plane follows the distance of the field of view from 60 degrees. Beyond 10 degrees it
// is 12 units per degree plus the base of 25; closer in it is the base itself. Small changes are
// ignored unless forced.
TEST_F(ViewPortTest, ZoomMovesTheNearPlaneOutInStepsPastTwentyFiveUnits) {
  Start(kViewportTargetSize, kViewportTargetSize);
  CRenderViewPort viewport(0, 0, kViewportTargetSize, kViewportTargetSize, 25, 500, nullptr, nullptr, 0, 0, 0);
  // Cleared by hand, so that the flag checked after the loop can only have been set by UpdateZoom.
  viewport.dirty = 0;
  const struct {
    float fov;
    bool force;
    float nearPlane;
  } steps[] = {
      {45, false, 205},  // difference 15 > 10: 15 x 12 + 25, first step
      {44, false, 205},  // d 217, 12 from 205: kept
      {42, false, 205},  // d 241, 24 from 217: kept
      {40, true, 265},   // forced
      {55, false, 25},   // difference 5: the base near, 240 from 265
      {60, false, 25},   // the reference: the base near at once
  };
  // The rows share one viewport and build on each other, so their order is part of the test. The
  // forced row gives 20 x 12 + 25 = 265.
  for (const auto& s : steps) {
    viewport.fieldOfView = s.fov;
    viewport.UpdateZoom(s.force);
    EXPECT_EQ(viewport.nearPlane, s.nearPlane) << s.fov;
  }
  EXPECT_EQ(viewport.dirty, 1);
  viewport.dirty = 0;
  // Nothing moved since the last row, so the matrices need no recomputing and the flag has to stay
  // clear.
  viewport.UpdateZoom(false);
  EXPECT_EQ(viewport.dirty, 0) << "the same near plane again";
}

// World to screen in double precision: the right-handed perspective of the
// horizontal field of view, the view's adjustment to its inclusive pixel
// edges, then the pixel mapping.
void Expected(const Matrix4& view, double fov, double aspect, double w, double h, const QXGL::View& edges,
              const float p[3], double out[3]) {
  double v[4];
  // Points are row vectors with an implied w of 1, so row 3 of the view is added as the
  // translation.
  for (int c = 0; c < 4; ++c) v[c] = p[0] * view(0, c) + p[1] * view(1, c) + p[2] * view(2, c) + view(3, c);
  // Half the angle in radians: fov * pi / 360. For 50 degrees that is 25 degrees, and the scale is
  // about 2.14.
  const double scale = 1.0 / std::tan(fov * M_PI / 360.0);
  // The camera looks along negative z, so a point in front has a negative v[2] and the division
  // uses -v[2]. The field of view is horizontal, which is why only the y line below is multiplied
  // by the aspect.
  const double xn = v[0] * scale / -v[2] * edges.GetHorizontalScale() + edges.GetHorizontalShift();
  const double yn = v[1] * scale * aspect / -v[2] * edges.GetVerticalScale() + edges.GetVerticalShift();
  // Maps -1..1 to pixels: for a width of 64, 0 gives 32 and 1 gives 64. Screen y runs downwards,
  // hence the minus sign in the next line.
  out[0] = xn * w / 2 + w / 2;
  out[1] = -yn * h / 2 + h / 2;
  out[2] = v[2];
}

// Compares the projector with an independent calculation in double precision, first for one point
// whose place is known and then for 100 random ones.
TEST_F(ViewPortTest, TheProjectorMatchesTheDirectFormulaOnRandomPoints) {
  Start(kViewportTargetSize, kViewportTargetSize);
  CRenderCamera camera;
  // Camera at (5, 3, 40) turned a little about y.
  const float a = 0.3f;
  Matrix4 cameraToWorld{{std::cos(a), 0, -std::sin(a), 0, 0, 1, 0, 0, std::sin(a), 0, std::cos(a), 0, 5, 3, 40, 1}};
  Matrix4 view = cameraToWorld;
  // The camera wants world to camera, while the matrix above is written as the camera's place in
  // the world, so it is inverted. The original is kept to put the test points in front of the
  // camera.
  ASSERT_TRUE(view.Invert());
  camera.SetMatrix(view);
  CRenderViewPort viewport(0, 0, kViewportTargetSize, kViewportTargetSize, 1, 1000, &camera, nullptr, 0, 0, 0);
  viewport.SetProjection(50, 1.25f, 1, 1000);
  // The projector is asked for after Begin, so it belongs to this viewport with its projection
  // already computed.
  viewport.Begin();
  CRenderProjector* projector = CRenderViewPort::GetProjector();
  ASSERT_NE(projector, nullptr);
  // A point on the camera's axis lands on the viewport's centre (within the
  // half pixel the inclusive edges move it).
  const float onAxis[4] = {cameraToWorld(3, 0) - 30 * cameraToWorld(2, 0), 3, cameraToWorld(3, 2) - 30 * cameraToWorld(2, 2), 1};
  float screen[4];
  // The point lies 30 units ahead of the camera, so its view depth is -30. Its y is the camera's
  // own 3, because a turn about y leaves the viewing axis level.
  projector->Project(1, onAxis, screen, nullptr, 1, true);
  EXPECT_NEAR(screen[0], viewport.centreX, 0.51);
  EXPECT_NEAR(screen[1], viewport.centreY, 0.51);
  EXPECT_NEAR(screen[2], -30.0f, 1e-3) << "keepDepth: the view depth";
  // A fixed seed gives the same points on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // Depths from -400 to -2 stay between the near plane at 1 and the far plane at 1000.
  std::uniform_real_distribution<float> spread(-50, 50), depth(-400, -2);
  // Eight floats per point, because the projector is called with a step of two records of four
  // floats. The fourth float of each point stays 0, yet the expected values include the
  // translation, so the input w must not matter.
  std::vector<float> points(8 * 100), out(8 * 100);
  for (int i = 0; i < 100; ++i) {
    // Points in front of the camera, in world space, every second record used.
    const float local[3] = {spread(random), spread(random), depth(random)};
    for (int c = 0; c < 3; ++c)
      points[8 * i + c] = local[0] * cameraToWorld(0, c) + local[1] * cameraToWorld(1, c) +
                          local[2] * cameraToWorld(2, c) + cameraToWorld(3, c);
  }
  projector->Project(2, points.data(), out.data(), nullptr, 100, true);
  for (int i = 0; i < 100; ++i) {
    double expected[3];
    Expected(view, 50, 1.25, kViewportTargetSize, kViewportTargetSize, *viewport.views[0], &points[8 * i], expected);
    // The tolerance grows with the coordinate. A point 50 to the side at depth 2 lands more than
    // 1700 pixels out, where single precision cannot keep a fixed 0.001.
    EXPECT_NEAR(out[8 * i], expected[0], 1e-3 * (1 + std::fabs(expected[0])));
    EXPECT_NEAR(out[8 * i + 1], expected[1], 1e-3 * (1 + std::fabs(expected[1])));
    EXPECT_NEAR(out[8 * i + 2], expected[2], 1e-3 * std::fabs(expected[2]));
    EXPECT_EQ(out[8 * i + 3], 1.0f);
    EXPECT_NEAR(projector->ProjectDepth(Vector4{0, 0, out[8 * i + 2], 1}),
                -out[8 * i + 2] / projector->projectionToScreen(0, 0), 1e-6);
  }
  // Without keepDepth z is the depth-buffer value: the view depth through DepthToScreen.
  projector->Project(2, points.data(), out.data(), nullptr, 1, false);
  float kept[4];
  projector->Project(1, points.data(), kept, nullptr, 1, true);
  EXPECT_NEAR(out[2], projector->DepthToScreen(kept[2]), 1e-5);
  // View depth 0 has no perspective quotient, so 0 is returned for it.
  EXPECT_EQ(projector->DepthToScreen(0), 0.0f);
  viewport.End();
}

// A count of -1 renders in each frame, 2 renders twice and then stops, and 0 never renders. Begin
// and End must also work in the frames that are skipped.
TEST_F(ViewPortTest, ATextureViewportRendersByItsCount) {
  Start(kViewportTargetSize, kViewportTargetSize);
  Painter painter;
  CRenderViewPortTexture target(0, 0, 32, 32, 2, 500, nullptr, &painter, 0, 0, 0);
  const struct {
    int32_t count;
    int renders[3];
  } cases[] = {{-1, {1, 2, 3}}, {2, {1, 2, 2}}, {0, {0, 0, 0}}};
  for (const auto& c : cases) {
    // The painter is shared by the cases, so its counter starts again for each one, while within a
    // case it adds up over the three frames.
    painter.renders = 0;
    target.renderCount = c.count;
    for (int frame = 0; frame < 3; ++frame) {
      target.Begin();
      target.Clear();
      target.RenderScene();
      target.End();
      EXPECT_EQ(painter.renders, c.renders[frame]) << "count " << c.count << " frame " << frame;
    }
  }
}

// The same 32 x 32 request gives three results: 64 pixels wide at 64 MB, 32 at 48 MB, and 32 with
// 16-bit colour at 32 MB.
TEST_F(ViewPortTest, TextureTargetsFollowTheVideoMemory) {
  const struct {
    uint32_t videoMemory;
    float size;
    int32_t bits;  // 0: the depth buffer's
  } cases[] = {{64u << 20, 64, 0}, {48u << 20, 32, 0}, {32u << 20, 32, 16}};
  for (const auto& c : cases) {
    Start(kViewportTargetSize, kViewportTargetSize, c.videoMemory);
    {
      // The inner scope destroys the target before CRender::Shutdown below, so its surfaces go
      // while the device still exists.
      CRenderViewPortTexture target(0, 0, 32, 32, 2, 500, nullptr, nullptr, 0, 0, 0);
      EXPECT_EQ(target.width, c.size) << c.videoMemory;
      ASSERT_NE(target.ColourTarget(), nullptr);
      SurfaceDesc desc{};
      ASSERT_EQ(target.ColourTarget()->GetTexture()->GetLevelDesc(0, &desc), D3D_OK);
      EXPECT_EQ(desc.Width, static_cast<uint32_t>(c.size));
      EXPECT_EQ(target.Context()->GetColourBits(), c.bits ? c.bits : (desc.Format == D3DFMT_R5G6B5 ? 16 : 32));
      if (c.bits) EXPECT_EQ(desc.Format, D3DFMT_R5G6B5);
      else EXPECT_NE(desc.Format, D3DFMT_R5G6B5);
    }
    CRender::Shutdown();
    // Start runs again for the next case and must read the new video memory, not the record of the
    // case before.
    QXGL::ForgetCaps();
  }
}

// A shape file of one 8 x 8 entry of four 4 x 4 quarters: red, green, blue and white.
std::vector<uint32_t> Quarters() {
  // The quarter is picked by (y / 4) * 2 + x / 4: pixel (0, 4) gives 2, so blue is at the bottom
  // left and white at the bottom right. Four different colours make a flipped or shifted picture
  // visible.
  std::vector<uint8_t> pixels(8 * 8 * 4);
  const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) std::memcpy(&pixels[4 * (8 * y + x)], &colours[(y / 4) * 2 + x / 4], 4);
  std::vector<uint8_t> image = sheet_fixture::RawImage(SHAPE_8888, 8, 8, {0});
  // The pixels start after the entry's 16-byte header.
  std::memcpy(image.data() + 16, pixels.data(), pixels.size());
  return sheet_fixture::Build({{"four", image, true, "", false, {}}});
}

// The pointer leads into the vector, so the caller must keep the vector alive and not resize it
// while a texture uses it.
Shape* FirstEntry(std::vector<uint32_t>& file) { return const_cast<Shape*>(FSH_entry(file.data(), 0)); }

TEST_F(ViewPortTest, AQuadShowsItsTexturesRectangleAtItsRectangle) {
  Start(kViewportTargetSize, kViewportTargetSize);
  std::vector<uint32_t> file = Quarters();
  CTexture blue;
  // The bottom-left quarter.
  blue.InitRect(FirstEntry(file), "blue", 0, 4, 4, 4, false);
  CRenderObjQuad* quad = RENDER_New<CRenderObjQuad>("CRenderObjQuad", 16.0f, 8.0f, 0.0f, -1.0f, -1.0f, &blue);
  ASSERT_NE(quad, nullptr);
  // Position, depth, then width and height, so the quad covers x 16 to 48 and y 8 to 32. This
  // replaces the 4 x 4 size it took from the texture.
  quad->SetRect(16, 8, 0.0f, 32, 24);
  CRenderObjGroup scene;
  scene.Append(quad);
  CRender::PushGameRenderState(4, 2);
  CRenderViewPort viewport(0, 0, kViewportTargetSize, kViewportTargetSize, 1, 100, nullptr, &scene, 0.125f, 0.125f, 0.125f);
  const std::vector<uint32_t> pixels = Frame(viewport);
  CRender::PopGameRenderState(4);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kViewportTargetSize * kViewportTargetSize));
  // (32, 20) is the middle of the quad and (17, 9) lies just inside its corner. Only blue may
  // show: at the corner any other colour would mean that a neighbouring quarter of the sheet was
  // sampled.
  EXPECT_TRUE(ColourNear(pixels[20 * kViewportTargetSize + 32], 0xFF0000FFu, 8)) << std::hex << pixels[20 * kViewportTargetSize + 32];
  EXPECT_TRUE(ColourNear(pixels[9 * kViewportTargetSize + 17], 0xFF0000FFu, 8)) << std::hex << pixels[9 * kViewportTargetSize + 17];
  // The clear colour 0.125 is about 32 of 255, or 0x20. (4, 4) lies above and left of the quad,
  // and (32, 40) below its lower edge at 32.
  EXPECT_TRUE(ColourNear(pixels[4 * kViewportTargetSize + 4], 0xFF202020u, 8)) << "outside the rectangle: the clear colour";
  EXPECT_TRUE(ColourNear(pixels[40 * kViewportTargetSize + 32], 0xFF202020u, 8));
  EXPECT_EQ(goldentest::CompareWithGolden("quad", pixels, kViewportTargetSize), "");
  CRenderObj::Delete(quad);
}

// -1 for width and height takes the texture's 8 x 8, so the corner opposite (3, 4) is at (11, 12).
TEST_F(ViewPortTest, AQuadsRectTakesTheTexturesSizeForMinusOne) {
  Start(kViewportTargetSize, kViewportTargetSize);
  std::vector<uint32_t> file = Quarters();
  CTexture whole;
  whole.Init(FirstEntry(file), "four", false);
  CRenderObjQuad* quad = RENDER_New<CRenderObjQuad>("CRenderObjQuad", 3.0f, 4.0f, 0.0f, -1.0f, -1.0f, &whole);
  ASSERT_NE(quad, nullptr);
  EXPECT_EQ(quad->GetType(), CRenderObj::kQuad);
  EXPECT_EQ(quad->Corner(3)[0], 11.0f);
  EXPECT_EQ(quad->Corner(3)[1], 12.0f);
  EXPECT_EQ(quad->Corner(1)[3], 1.0f);
  EXPECT_EQ(quad->UV(3)[0], 1.0f);
  quad->SetUV(0.25f, 0.5f, 0.75f, 1.0f);
  // Corners run left to right, then top to bottom: 1 is the top right with u 0.75 and v 0.5, and 2
  // the bottom left with u 0.25 and v 1.
  EXPECT_EQ(quad->UV(1)[0], 0.75f);
  EXPECT_EQ(quad->UV(1)[1], 0.5f);
  EXPECT_EQ(quad->UV(2)[0], 0.25f);
  EXPECT_EQ(quad->UV(2)[1], 1.0f);
  EXPECT_EQ(quad->State()->primitiveType, 5);
  EXPECT_EQ(quad->State()->depthTestMethod, 4);
  EXPECT_EQ(quad->State()->transparencyMethod, 1);
  CRenderObj::Delete(quad);
}

TEST_F(ViewPortTest, ImmediateDrawingDrawsARectangleALineAndATexturedQuad) {
  Start(kViewportTargetSize, kViewportTargetSize);
  std::vector<uint32_t> file = Quarters();
  CTexture whole;
  whole.Init(FirstEntry(file), "four", false);
  CRenderViewPort viewport(0, 0, kViewportTargetSize, kViewportTargetSize, 1, 100, nullptr, nullptr, 0, 0, 0);
  // Screen space has to be chosen before drawing, because the coordinates below are pixels.
  CRender::PushGameRenderState(4, 2);
  viewport.Begin();
  viewport.Clear();
  // Takes a width and a height, so it covers x 4 to 28 and y 4 to 20.
  CRender::DrawFilledRect(4, 4, 24, 16, 0.0f, 0xFFFFFF00u, nullptr);
  CRender::DrawLine(Vector4{4, 40, 0.0f, 1}, Vector4{60, 40, 0.0f, 1}, 0xFF00FFFFu, 0xFF00FFFFu, nullptr);
  // Takes two opposite corners and not a size: the sheet is spread over x 36 to 60 and y 4 to 28,
  // twelve pixels per quarter. (40, 8) is then in the red quarter and (56, 24) in the white one.
  CRender::DrawTextureRect(36, 4, 0.0f, 60, 28, &whole, 0xFFFFFFFFu);
  viewport.End();
  CRender::PopGameRenderState(4);
  const std::vector<uint32_t> pixels = ReadLibraryBackBuffer(kViewportTargetSize);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kViewportTargetSize * kViewportTargetSize));
  EXPECT_TRUE(ColourNear(pixels[10 * kViewportTargetSize + 10], 0xFFFFFF00u, 8)) << std::hex << pixels[10 * kViewportTargetSize + 10];
  EXPECT_TRUE(ColourNear(pixels[40 * kViewportTargetSize + 30], 0xFF00FFFFu, 8)) << std::hex << pixels[40 * kViewportTargetSize + 30];
  EXPECT_TRUE(ColourNear(pixels[8 * kViewportTargetSize + 40], 0xFFFF0000u, 8)) << "the red quarter at the top left " << std::hex << pixels[8 * kViewportTargetSize + 40];
  EXPECT_TRUE(ColourNear(pixels[24 * kViewportTargetSize + 56], 0xFFFFFFFFu, 8)) << "the white quarter at the bottom right";
  // Below all three shapes, so the black clear colour must still be there.
  EXPECT_TRUE(ColourNear(pixels[50 * kViewportTargetSize + 10], 0xFF000000u, 8));
  EXPECT_EQ(goldentest::CompareWithGolden("immediate", pixels, kViewportTargetSize), "");
}

// 40 MB is chosen so that the target is 32 pixels wide and still has 32-bit colour. The copy below
// reads 32 words from each row and would be wrong for a 64-pixel or 16-bit target.
TEST_F(ViewPortTest, ASceneRenderedIntoATextureViewportFillsItsColourTarget) {
  Start(kViewportTargetSize, kViewportTargetSize, 40u << 20);
  Painter painter;
  PaintOrangeRectangle(painter);
  CRenderViewPortTexture target(0, 0, 32, 32, 1, 100, nullptr, &painter, 0, 0, 0.5f);
  Draw(target);
  EXPECT_EQ(painter.renders, 1);
  Surface* surface = nullptr;
  ASSERT_EQ(target.ColourTarget()->GetTexture()->GetSurfaceLevel(0, &surface), D3D_OK);
  LockedRect locked{};
  ASSERT_EQ(surface->LockRect(&locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < 32; ++y) {
    // Rows are Pitch bytes apart, which may be more than 32 x 4, so each row's start is computed
    // in bytes.
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch);
    pixels.insert(pixels.end(), row, row + 32);
  }
  // The pixels are copied out by now; locked.pBits may not be used after this. GetSurfaceLevel
  // added a reference, which Release gives back.
  surface->UnlockRect();
  surface->Release();
  // The rectangle at its own size (no screen scale in a texture), the clear colour around it.
  EXPECT_TRUE(ColourNear(pixels[12 * 32 + 12], 0xFFFF8000u, 8)) << std::hex << pixels[12 * 32 + 12];
  // The rectangle spans x 8 to 24 and y 8 to 16, so 23 is its last column, while x 26 and y 20 lie
  // outside. Scaled by two it would start at 16 and miss the sample at (12, 12). The clear blue of
  // 0.5 is about 0x7F.
  EXPECT_TRUE(ColourNear(pixels[12 * 32 + 23], 0xFFFF8000u, 8)) << std::hex << pixels[12 * 32 + 23];
  EXPECT_TRUE(ColourNear(pixels[12 * 32 + 26], 0xFF00007Fu, 8)) << std::hex << pixels[12 * 32 + 26];
  EXPECT_TRUE(ColourNear(pixels[20 * 32 + 12], 0xFF00007Fu, 8)) << std::hex << pixels[20 * 32 + 12];
  EXPECT_EQ(goldentest::CompareWithGolden("texture_viewport", pixels, 32), "");
}

}  // namespace

// Renders into a texture first and then shows that texture on the screen through a quad, so a flip
// or shift in either step changes the picture.
TEST_F(ViewPortTest, ATextureViewportsPictureDrawsThroughAQuad) {
  Start(kViewportTargetSize, kViewportTargetSize, 40u << 20);
  Painter painter;
  PaintOrangeRectangle(painter);
  CRenderViewPortTexture target(0, 0, 32, 32, 1, 100, nullptr, &painter, 0, 0, 0.5f);
  ASSERT_NE(target.ColourTarget(), nullptr);
  // The target has to be filled before the screen viewport draws the quad that reads it.
  Draw(target);
  CTexture picture;
  // The picture uses the target's own colour texture, so the target must outlive it; it is
  // declared earlier and therefore destroyed later.
  picture.InitFromTAR(target.ColourTarget(), nullptr, "view", 32, 32, false, 0, 0, 0, 0);
  // Drawn at twice its size at (0, 0) of the screen.
  CRenderObjQuad* quad = RENDER_New<CRenderObjQuad>("CRenderObjQuad", 0.0f, 0.0f, 0.0f, 64.0f, 64.0f, &picture);
  ASSERT_NE(quad, nullptr);
  CRenderObjGroup scene;
  scene.Append(quad);
  CRender::PushGameRenderState(4, 2);
  CRenderViewPort viewport(0, 0, kViewportTargetSize, kViewportTargetSize, 1, 100, nullptr, &scene, 0.125f, 0.125f, 0.125f);
  const std::vector<uint32_t> pixels = Frame(viewport);
  CRender::PopGameRenderState(4);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kViewportTargetSize * kViewportTargetSize));
  // At twice the size the rectangle covers x 16 to 48 and y 16 to 32. (24, 24) comes from (12, 12)
  // in the texture and (24, 40) from (12, 20), below the rectangle. Upside down, that second
  // sample would come from about row 11 and be orange.
  EXPECT_TRUE(ColourNear(pixels[24 * kViewportTargetSize + 24], 0xFFFF8000u, 8)) << "the rectangle " << std::hex << pixels[24 * kViewportTargetSize + 24];
  EXPECT_TRUE(ColourNear(pixels[24 * kViewportTargetSize + 52], 0xFF00007Fu, 8)) << "the clear colour " << std::hex << pixels[24 * kViewportTargetSize + 52];
  EXPECT_TRUE(ColourNear(pixels[40 * kViewportTargetSize + 24], 0xFF00007Fu, 8)) << "not upside down " << std::hex << pixels[40 * kViewportTargetSize + 24];
  EXPECT_EQ(goldentest::CompareWithGolden("texture_viewport_quad", pixels, kViewportTargetSize), "");
  CRenderObj::Delete(quad);
}
