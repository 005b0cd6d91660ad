// The load screen and its bar: the bar's box and matrix, its textures from the
// default data, the periodic task's pace and the fill's wrap, the frame only
// with a main window, the screenshot's load form, and the pixels drawn.
#include "cmn/fe/load_bar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cmn/render_qxgl/screenshot.h"
#include "fake_tick_source.h"
#include "file_fixture.h"
#include "host/window/window.h"
#include "lib/cmn/render_qxgl/background_capture.h"
#include "lib/cmn/render_qxgl/render.h"
#include "picture_tool.h"
#include "platform/memory/memory.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/timer.h"
#include "platform/window/window.h"
#include "qxgl/textures/tar.h"
#include "strict_golden.h"
#include "render_device.h"

namespace {

intptr_t LoadBarIgnoreMessages(host::Window*, uint32_t, uintptr_t, intptr_t) { return 0; }

// Writes the bar's texture file for each test and takes down what the test opened. Tests that draw
// call Open for the device and main window before CLoadBarCircle::Init.
class LoadBar : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    std::vector<uint8_t> shape;
    std::string error;
    ASSERT_TRUE(tools::buildShapeFile({{"loadbar", std::filesystem::path(GELVARO_DATA_DIR) / "fe/loadbar.fsh.txt"}},
                                      tools::ShapeOptions{}, &shape, error))
        << error;
    file("fe/loadbar.fsh", shape);
    // A screenshot setting inherited from the shell would otherwise reach tests that do not set
    // one.
    unsetenv("GELVARO_SCREENSHOT");
  }
  void TearDown() override {
    // The bar goes while the device is still open: it holds textures, and destroying it can write
    // the screenshot of the last draw. The main window is forgotten before the windows are
    // destroyed, so that no pointer to a destroyed one stays behind.
    CLoadBarCircle::Destroy();
    CBackgroundCapture::Destroy();
    WINDOW_forgetmain();
    for (host::Window* window : windows) host::destroyWindow(window);
    RenderDevice_Close();
    unsetenv("GELVARO_SCREENSHOT");
    FileSystemTest::TearDown();
  }
  // A render device of that size and a main window.
  void Open(int width, int height) {
    ASSERT_NO_FATAL_FAILURE(RenderDevice_Open(width, height));
    host::Window* main = Window(width, height);
    ASSERT_NE(main, nullptr);
    setmainwindow(main, main, false);
  }
  host::Window* Window(int width, int height) {
    host::Window* window = host::createWindow("load", 0, 0, width, height, false, LoadBarIgnoreMessages);
    if (window) windows.push_back(window);
    return window;
  }
  static std::vector<uint32_t> BackBuffer(int* width, int* height) {
    std::vector<uint32_t> pixels;
    // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value.
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, width, height));
    return pixels;
  }
  std::vector<host::Window*> windows;
};

TEST_F(LoadBar, TheTexturesComeFromTheDefaultDataAndOnlyTheFillRepeats) {
  Open(64, 48);
  CLoadBarCircle::Init();
  CLoadBarCircle* bar = CLoadBarCircle::Instance();
  ASSERT_NE(bar, nullptr);
  CLoadBarTextureSet& set = bar->Textures();
  ASSERT_EQ(set.Count(), 3);
  // The clamp mode is 2 while a texture repeats and 1 when it does not; index 2 is the fill, the
  // last of the three.
  EXPECT_EQ(set.Texture(2)->GetTAR()->clampMode, 2) << "the fill's mode word is set";
  set.SetMode(2, false);
  EXPECT_EQ(set.Texture(2)->GetTAR()->clampMode, 1);
  for (int outside : {-1, 3, 1000}) {
    set.SetMode(outside, true);  // ignored, no crash
    EXPECT_EQ(set.Texture(outside), nullptr);
  }
}

TEST_F(LoadBar, StartTakesWidthHeightXAndYAndTheCaptureMovesTheBar) {
  Open(64, 48);
  // Start without an instance is not remembered: Init below still brings a box of 208 x 28 at
  // (320, 240), not the numbers given here.
  CLoadBarCircle::Start(1, 2, 3, 4, 1);
  EXPECT_FALSE(CLoadBarCircle::IsRunning()) << "nothing without Init";
  CLoadBarCircle::Init();
  const LoadBarBox initial = CLoadBarCircle::Box();
  EXPECT_EQ(initial.width, 208.0f);
  EXPECT_EQ(initial.height, 28.0f);
  EXPECT_EQ(initial.x, 320.0f);
  EXPECT_EQ(initial.y, 240.0f);
  CLoadBarCircle::Start(173.6f, 27.2f, 318.4f, 282.8f, 1);
  EXPECT_TRUE(CLoadBarCircle::IsRunning());
  LoadBarBox box = CLoadBarCircle::Box();
  EXPECT_EQ(box.width, 173.6f);
  EXPECT_EQ(box.height, 27.2f);
  EXPECT_EQ(box.x, 318.4f);
  EXPECT_EQ(box.y, 282.8f);
  LoadBarCall(171.2f, 25.6f, 319.2f, 424.8f, 0);
  box = CLoadBarCircle::Box();
  EXPECT_EQ(box.width, 171.2f);
  EXPECT_EQ(box.y, 424.8f);
  EXPECT_EQ(CLoadBarCircle::Flag(), 0);
  // Stop ends the running state but keeps the instance; Destroy is what removes it.
  CLoadBarCircle::Stop();
  EXPECT_FALSE(CLoadBarCircle::IsRunning());
  EXPECT_TRUE(CLoadBarCircle::Exists());
  CLoadBarCircle::Destroy();
  EXPECT_FALSE(CLoadBarCircle::Exists());
  LoadBarCall(1, 2, 3, 4, 1);  // no bar: nothing
  CLoadBarCircle::Stop();
}

// At 1280 x 960 one screen unit is two pixels. In the second row the width 104 is half of 208, so
// the corner's x goes from 104 to 52, doubles to 104, and with the centre at 100 * 2 lands on 304.
// The height 56 is twice 28, so y goes from 14 to 28 to 56 and lands on 156.
TEST_F(LoadBar, TheMatrixScalesThenTurnsAQuarterAndMovesInScreenUnits) {
  Open(1280, 960);
  CLoadBarCircle::Init();
  CLoadBarCircle* bar = CLoadBarCircle::Instance();
  // Row vectors: the bar's corner (104, 14) through the matrix, in double precision.
  const struct {
    float width, height, x, y;
    int rotate;
    double cornerX, cornerY;
  } cases[] = {
      {208, 28, 320, 240, 0, 640 + 208, 480 + 28},
      {104, 56, 100, 50, 0, 200 + 104, 100 + 56},
      // Scaled to (208, 28) first, then turned: (x, y) becomes (-y, x).
      {208, 28, 320, 240, 1, 640 - 28, 480 + 208},
  };
  for (const auto& c : cases) {
    bar->SetRect({c.width, c.height, c.x, c.y, 0, c.rotate});
    Vector4 corner{104, 14, 0, 1}, out{};
    corner.TransformBy(out, bar->BarMatrix());
    EXPECT_NEAR(out.x, c.cornerX, 1e-3) << c.rotate;
    EXPECT_NEAR(out.y, c.cornerY, 1e-3) << c.rotate;
  }
}

TEST_F(LoadBar, At1280By960TheBarIs416By56PixelsAroundTheCentre) {
  Open(1280, 960);
  CLoadBarCircle::Init();
  CLoadBarCircle::Start(208, 28, 320, 240, 0);
  ASSERT_TRUE(LoadScreen_Frame());
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = BackBuffer(&width, &height);
  ASSERT_EQ(width, 1280);
  // The limits start inverted, so the first lit pixel sets all four, and a black frame gives a
  // negative width that fails the checks.
  int left = width, right = -1, top = height, bottom = -1;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      if (pixels[static_cast<size_t>(y) * width + x] & 0xFFFFFF) {
        // The mask above drops the top byte, so alpha alone does not count as lit.
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  EXPECT_EQ(right - left + 1, 416);
  EXPECT_EQ(bottom - top + 1, 56);
  // Equal margins on both sides: left is 432 and right 847, and 432 + 847 + 1 = 1280.
  EXPECT_EQ(left + right + 1, 1280) << "centred across";
  EXPECT_EQ(top + bottom + 1, 960) << "centred down";
}

TEST_F(LoadBar, At120TicksASecondTheBarDraws60TimesASecond) {
  FakeTickSource source;
  ASSERT_EQ(TIMER_init(120), 120);
  Open(64, 48);
  CLoadBarCircle::Init();
  CLoadBarCircle::Start();
  // One second of ticks; the task gets a chance to run before each and draws at half of them.
  for (int tick = 0; tick < 120; ++tick) {
    SYNCTASK_run(0);
    source.tickOnce();
  }
  EXPECT_EQ(LoadScreen_DrawCount(), 60);
  // Each draw moves the fill by 0.1, so 60 draws give 6.0.
  EXPECT_NEAR(CLoadBarCircle::Instance()->Offset(), 6.0f, 1e-4);
  CLoadBarCircle::Stop();
  // Two ticks are enough for one more draw, had the task survived Stop.
  source.tickOnce();
  source.tickOnce();
  SYNCTASK_run(0);
  EXPECT_EQ(LoadScreen_DrawCount(), 60) << "the task is gone";
}

TEST_F(LoadBar, TheFillOffsetWrapsAfter2560Draws) {
  Open(16, 16);
  CLoadBarCircle::Init();
  CLoadBarCircle* bar = CLoadBarCircle::Instance();
  // 2559 * 0.1 = 255.9, still short of 256; the next draw reaches 256 and starts again near 0. The
  // limits are loose because the added tenths round.
  for (int draw = 0; draw < 2559; ++draw) bar->Draw();
  EXPECT_GT(bar->Offset(), 255.8f);
  bar->Draw();
  EXPECT_LT(bar->Offset(), 0.1f) << "wrapped at the 2560th";
  bar->Reset();
  EXPECT_EQ(bar->Offset(), 0.0f);
}

TEST_F(LoadBar, NoMainWindowNoDraw) {
  Open(64, 48);
  CLoadBarCircle::Init();
  // Open set a main window, so it is taken away again. The refused frame must leave both the draw
  // count and the fill offset alone.
  WINDOW_forgetmain();
  EXPECT_FALSE(LoadScreen_Frame());
  EXPECT_EQ(LoadScreen_DrawCount(), 0);
  EXPECT_EQ(CLoadBarCircle::Instance()->Offset(), 0.0f);
}

TEST_F(LoadBar, TheBarOverACapturedPicture) {
  constexpr int kSize = 128;
  Open(kSize, kSize);
  ASSERT_TRUE(CBackgroundCapture::Create());
  host::Window* page = Window(kSize, kSize);
  ASSERT_NE(page, nullptr);
  std::vector<uint32_t> frame(kSize * kSize);
  // Red grows with x and green with y over a fixed blue, so a shifted or flipped capture changes
  // the picture; 127 * 2 = 254 still fits a byte.
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x)
      frame[y * kSize + x] = static_cast<uint32_t>(x * 2) << 16 | static_cast<uint32_t>(y * 2) << 8 | 0x40;
  host::presentPixels(page, frame.data(), kSize, kSize, kSize * 4, host::FrameFormat::kXrgb8888);
  CBackgroundCapture::Get()->Capture(0, page);
  CLoadBarCircle::Init();
  CLoadBarCircle::Start(560, 120, 320, 300, 0);
  for (int draw = 0; draw < 5; ++draw) ASSERT_TRUE(LoadScreen_Frame());
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = BackBuffer(&width, &height);
  EXPECT_EQ(CRender::GetRenderState(4), 0) << "view mode popped";
  EXPECT_EQ(CRender::GetRenderState(2), 0) << "blending popped";
  EXPECT_EQ(strictgolden::Compare("load_bar_over_capture", pixels, width, height), "");
}

// An accepted setting has the word load, a draw number of at least 1, a colon and a path. The
// refused rows each lack one of these, and the last is null.
TEST_F(LoadBar, TheLoadFormOfTheScreenshotSetting) {
  const struct {
    const char* value;
    int draw;
    const char* path;
  } cases[] = {{"load30:/tmp/a.tga", 30, "/tmp/a.tga"}, {"load1:x", 1, "x"},  {"30:/tmp/a.tga", 0, ""},
               {"load0:x", 0, ""},                      {"load-2:x", 0, ""}, {"load30:", 0, ""},
               {"loadx:y", 0, ""},                      {nullptr, 0, ""}};
  for (const auto& c : cases) {
    // Stale values go in, to show that a refused setting still overwrites both outputs.
    int draw = -1;
    std::string path = "stale";
    EXPECT_EQ(SCREENSHOT_ParseLoadSetting(c.value, &draw, &path), c.draw > 0) << (c.value ? c.value : "null");
    EXPECT_EQ(draw, c.draw);
    EXPECT_EQ(path, c.path);
  }
  int frame = 0;
  std::string path;
  EXPECT_FALSE(SCREENSHOT_ParseSetting("load30:/tmp/a.tga", &frame, &path)) << "the frame form ignores it";
}

TEST_F(LoadBar, TheScreenshotTakesTheAskedDrawOrTheLastWhenLoadingEndsSooner) {
  Open(32, 32);
  // Three frames are drawn: the second draw is reached, so its file exists at once, while the
  // fiftieth is not, so Destroy writes the file.
  for (const int asked : {2, 50}) {
    const std::filesystem::path shot = home.root / ("load" + std::to_string(asked) + ".tga");
    setenv("GELVARO_SCREENSHOT", ("load" + std::to_string(asked) + ":" + shot.string()).c_str(), 1);
    CLoadBarCircle::Init();
    CLoadBarCircle::Start();
    for (int draw = 0; draw < 3; ++draw) ASSERT_TRUE(LoadScreen_Frame());
    EXPECT_EQ(std::filesystem::exists(shot), asked == 2) << asked;
    CLoadBarCircle::Destroy();
    ASSERT_TRUE(std::filesystem::exists(shot)) << asked;
    // The 18-byte TGA header and three bytes a pixel: 18 + 3072 = 3090.
    EXPECT_EQ(std::filesystem::file_size(shot), 18u + 32 * 32 * 3);
  }
}

}  // namespace

namespace {

TEST_F(LoadBar, WithoutItsTextureFileTheBarDrawsItsFrameAndEnds) {
  std::filesystem::remove(home.root / "game" / "fe/loadbar.fsh");
  Open(64, 48);
  CLoadBarCircle::Init();
  ASSERT_NE(CLoadBarCircle::Instance(), nullptr);
  // A missing file leaves an instance with no textures, and a frame still succeeds, so loading
  // goes on without the picture.
  EXPECT_EQ(CLoadBarCircle::Instance()->Textures().Count(), 0);
  CLoadBarCircle::Start();
  EXPECT_TRUE(LoadScreen_Frame());
  CLoadBarCircle::Destroy();
}

}  // namespace
