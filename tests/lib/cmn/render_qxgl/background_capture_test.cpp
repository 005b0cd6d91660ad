// The background capture's textures from the frames presented into windows:
// their type by the desktop's depth, the picture's place and cut, the
// texture coordinates, and the picture drawn over the screen.
#include "lib/cmn/render_qxgl/background_capture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "cmn/fe/load_bar.h"
#include "fake_tick_source.h"
#include "host/d3d8/adapter_profile.h"
#include "host/window/window.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"
#include "qxgl/back_buffer.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/methods/golden_png.h"

namespace {

using namespace D3D8;

// The screen's width and height in pixels, twice the 32-pixel page of the drawing test, so that
// each captured pixel covers a 2 x 2 block there.
constexpr int kCaptureTargetSize = 64;

// A window procedure that answers 0 to every message; the windows here are needed just to have
// frames presented into them.
intptr_t Ignore(host::Window*, uint32_t, uintptr_t, intptr_t) { return 0; }

// Each pixel's colour from its position: red x, green y, blue x + y.
uint32_t Colour(int x, int y) {
  // The masks keep each channel inside its own byte and leave the top byte 0, so a test can OR in
  // the alpha it expects. At (39, 29) red is 273 & 0xFF = 17, green 145 and blue 68, giving
  // 0x119144.
  return static_cast<uint32_t>((x * 7) & 0xFF) << 16 | static_cast<uint32_t>((y * 5) & 0xFF) << 8 |
         static_cast<uint32_t>((x + y) & 0xFF);
}

// Keeps a list of the windows it makes and leaves the device to Start, because each test picks the
// desktop format and that has to be in place before the device is created.
class BackgroundCaptureTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
  }
  void TearDown() override {
    // The capture goes first, while the renderer its textures were made under is still up; the
    // renderer's shutdown follows the windows.
    CBackgroundCapture::Destroy();
    for (host::Window* window : windows) host::destroyWindow(window);
    CRender::Shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    RemoveAdapterProfile();
    // Forgotten after the profile is removed, so that the next test does not run on capabilities
    // read from this test's profile.
    QXGL::ForgetCaps();
  }
  void Start(Format desktop) {
    AdapterProfile profile = HostAdapterProfile();
    profile.currentMode.Format = desktop;
    // Installed before CreateDevice, so that the device comes up on the desktop format under test.
    InstallAdapterProfile(profile);
    ASSERT_TRUE(CRender::CreateDevice(false));
    ASSERT_TRUE(CRender::Init(kCaptureTargetSize, kCaptureTargetSize, nullptr, false, 0));
    ASSERT_TRUE(CBackgroundCapture::Create());
  }
  // A window of the size with a frame of the same size presented into it.
  host::Window* PagedWindow(int width, int height) {
    host::Window* window = host::createWindow("page", 0, 0, width, height, false, Ignore);
    if (!window) return nullptr;
    // Listed as soon as it exists, so TearDown destroys it even when the test stops early.
    windows.push_back(window);
    std::vector<uint32_t> frame(static_cast<size_t>(width) * height);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) frame[static_cast<size_t>(y) * width + x] = Colour(x, y);
    // The frame has no padding between rows, so its pitch is the width times 4 bytes.
    host::presentPixels(window, frame.data(), width, height, width * 4, host::FrameFormat::kXrgb8888);
    return window;
  }
  std::vector<host::Window*> windows;
};

TEST_F(BackgroundCaptureTest, TheTextureTakesThePictureAtTheTopLeftByTheDesktopsDepth) {
  const struct {
    Format desktop;
    int type;
    bool blank;
  } cases[] = {{D3DFMT_X8R8G8B8, SHAPE_8888, false}, {D3DFMT_R5G6B5, SHAPE_1555, false}};
  // Each desktop format needs a device of its own, so every pass starts the renderer and takes it
  // down again at the end.
  for (const auto& c : cases) {
    Start(c.desktop);
    // Far smaller than the 1024 x 1024 texture, which leaves room to look for stray pixels to the
    // right and below.
    host::Window* window = PagedWindow(40, 30);
    ASSERT_NE(window, nullptr);
    CBackgroundCapture* capture = CBackgroundCapture::Get();
    capture->Capture(1, window);
    CTexture* texture = capture->Texture(1);
    ASSERT_NE(texture, nullptr);
    EXPECT_STREQ(texture->GetName(), "BACK") << "\"BACKGROUND\" in a texture's four characters";
    const Shape* entry = texture->GetEntry();
    EXPECT_EQ(entry->width, 1024);
    EXPECT_EQ(entry->height, 1024);
    EXPECT_EQ(entry->type(), c.type);
    // The picture's last pixel: a wrong row order, pitch or size would put another colour here.
    const uint32_t corner = SHAPE_getpixel(entry, 39, 29, 0);
    if (c.blank) {
      EXPECT_EQ(corner, 0u) << "a 24-bit desktop gives no picture";
    } else if (c.type == SHAPE_8888) {
      EXPECT_EQ(corner, 0xFF000000u | Colour(39, 29)) << "rows top first, alpha 0xFF";
    } else {
      // The 16-bit pixel keeps the top five bits of each channel below a set alpha bit. For
      // 0x119144 these are 2, 18 and 8, so the pixel is 0x8A48.
      const uint32_t rgb = Colour(39, 29);
      EXPECT_EQ(corner, 0x8000u | (rgb >> 19 & 31) << 10 | (rgb >> 11 & 31) << 5 | (rgb >> 3 & 31));
    }
    EXPECT_EQ(SHAPE_getpixel(entry, 40, 0, 0), 0u) << "nothing right of the picture";
    EXPECT_EQ(SHAPE_getpixel(entry, 0, 30, 0), 0u) << "nothing below it";
    // Capture and renderer have to be gone before Start runs again with the next format; the
    // windows stay until TearDown.
    CBackgroundCapture::Destroy();
    CRender::Shutdown();
    QXGL::ForgetCaps();
  }
}

TEST_F(BackgroundCaptureTest, TextureCoordinatesAreThePictureSizeOverTheTextureAndWideWindowsAreCut) {
  Start(D3DFMT_X8R8G8B8);
  CBackgroundCapture* capture = CBackgroundCapture::Get();
  host::Window* page = PagedWindow(800, 600);
  ASSERT_NE(page, nullptr);
  capture->Capture(0, page);
  // 800 / 1024 across and 600 / 1024 down.
  EXPECT_FLOAT_EQ(capture->MaxU(0), 0.78125f);
  EXPECT_FLOAT_EQ(capture->MaxV(0), 0.5859375f);
  // 256 pixels wider than the texture. If a whole row were copied, its last 256 pixels would run
  // on into the start of the next texture row, which is why (0, 8), just below the last row, is
  // read as well.
  host::Window* wide = PagedWindow(1280, 8);
  ASSERT_NE(wide, nullptr);
  capture->Capture(1, wide);
  ASSERT_NE(capture->Texture(1), nullptr);
  EXPECT_EQ(SHAPE_getpixel(capture->Texture(1)->GetEntry(), 1023, 7, 0), 0xFF000000u | Colour(1023, 7));
  EXPECT_EQ(SHAPE_getpixel(capture->Texture(1)->GetEntry(), 0, 8, 0), 0u) << "the next row starts clear";
  // Slot 0 still holds the 800 x 600 page, so the zero width and the blank pixel show that a null
  // window replaces an earlier picture.
  capture->Capture(0, nullptr);
  EXPECT_EQ(capture->PictureWidth(0), 0.0f);
  ASSERT_NE(capture->Texture(0), nullptr);
  EXPECT_EQ(SHAPE_getpixel(capture->Texture(0)->GetEntry(), 0, 0, 0), 0u) << "no window, a blank picture";
}

TEST_F(BackgroundCaptureTest, DrawShowsTheCapturedPictureOverTheScreen) {
  Start(D3DFMT_X8R8G8B8);
  CBackgroundCapture* capture = CBackgroundCapture::Get();
  host::Window* page = PagedWindow(32, 32);
  ASSERT_NE(page, nullptr);
  // Draw takes no slot number; the picture captured into slot 0 is the one expected on the screen.
  capture->Capture(0, page);
  CRenderViewPort viewport(0, 0, kCaptureTargetSize, kCaptureTargetSize, 1, 100, nullptr, nullptr, 0, 0, 0);
  viewport.Begin();
  viewport.Clear();
  capture->Draw();
  viewport.End();
  EXPECT_EQ(CRender::GetRenderState(4), 0) << "state 4 popped";
  const std::vector<uint32_t> pixels = ReadLibraryBackBuffer(kCaptureTargetSize);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kCaptureTargetSize * kCaptureTargetSize));
  // The 32 x 32 picture stretched over the 64 x 64 screen: pixel (2x, 2y) shows (x, y).
  for (const auto& [x, y] : {std::pair{3, 4}, std::pair{20, 10}, std::pair{30, 30}}) {
    // Picture pixel (3, 4) is looked up at screen pixel (6, 8), index 8 x 64 + 6 = 518. The mask
    // drops the top byte, which Colour leaves 0.
    const uint32_t expected = Colour(x, y), got = pixels[(2 * y) * kCaptureTargetSize + 2 * x] & 0xFFFFFF;
    // At these points neighbouring picture pixels differ by 7 in red, 5 in green and 1 in blue, so
    // a tolerance of 12 still passes a pixel blended with its neighbour.
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(expected >> shift & 0xFF), 12)
          << x << "," << y;
  }
  EXPECT_EQ(goldentest::CompareWithGolden("background_capture", pixels, kCaptureTargetSize), "");
}

// Ticks of the fake clock, one at a time.
void Advance(FakeTickSource& source, int ticks) {
  for (int i = 0; i < ticks; ++i) source.tickOnce();
}

TEST(BackgroundCapturePacing, AnUpdateAdvancesOnceEveryThreeSecondsAndMovesTheLoadBar) {
  FakeTickSource source;
  // 120 ticks make a second, so the three-second period is 360 ticks.
  ASSERT_EQ(TIMER_init(120), 120);
  ASSERT_TRUE(CBackgroundCapture::Create());
  CLoadBarCircle::Init();
  // Starts the bar in a different rectangle, so the box read further down shows that the update
  // moved it.
  CLoadBarCircle::Start(173.6f, 27.2f, 318.4f, 282.8f, 1);
  CBackgroundCapture* capture = CBackgroundCapture::Get();
  capture->Reset();
  // One request is enough: it stays pending through the OnTask that comes too early and is served
  // once the three seconds are over.
  capture->RequestUpdate();
  capture->OnTask();
  EXPECT_EQ(capture->CurrentSlot(), 0) << "not before three seconds";
  Advance(source, 3 * 120);
  capture->OnTask();
  EXPECT_EQ(capture->CurrentSlot(), 1);
  const LoadBarBox box = CLoadBarCircle::Box();
  EXPECT_FLOAT_EQ(box.x, 319.2f);
  EXPECT_FLOAT_EQ(box.y, 424.8f);
  EXPECT_FLOAT_EQ(box.width, 171.2f);
  EXPECT_FLOAT_EQ(box.height, 25.6f);
  EXPECT_EQ(CLoadBarCircle::Flag(), 0);
  capture->RequestUpdate();
  // Just one of the three seconds since the last advance, so OnTask does nothing yet. RequestStop
  // then answers false, because it reports whether the capture has already stopped; the 240 ticks
  // that follow complete the period, and the next OnTask stops it.
  Advance(source, 120);
  capture->OnTask();
  EXPECT_FALSE(capture->IsStopped());
  EXPECT_FALSE(capture->RequestStop());
  Advance(source, 2 * 120);
  capture->OnTask();
  EXPECT_TRUE(capture->IsStopped()) << "stopped at its next due time";
  EXPECT_TRUE(capture->RequestStop());
  CLoadBarCircle::Destroy();
  CBackgroundCapture::Destroy();
}

}  // namespace
