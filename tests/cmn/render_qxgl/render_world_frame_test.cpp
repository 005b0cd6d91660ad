// The render world's frame on the host's device, with the default data's
// method module and rink model in a game folder of its own, and the
// screenshot pictures it writes.
#include "cmn/render_qxgl/render_scene.h"
#include "render_world_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "cmn/render_qxgl/screenshot.h"
#include "host/d3d8/adapter_profile.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_font.h"
#include "modgen/model_encoder.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "platform/settings/settings.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/loader/module_fixture.h"
#include "qxgl/methods/golden_png.h"
#include "replay/data_provider.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace D3D8;


// SCREENSHOT_Tga lays down an 18 byte header and then the rows from the top. Six pixels of three
// bytes make 18 + 18 = 36 bytes. The input's alpha byte is dropped.
TEST(RenderScreenshot, ATgaIsAnUncompressedTopFirstPictureOfThreeBytesAPixel) {
  const std::vector<uint32_t> pixels = {0xFF102030u, 0xFF405060u, 0xFF708090u, 0xFFA0B0C0u, 0xFFD0E0F0u, 0xFF000000u};
  const std::vector<uint8_t> image = SCREENSHOT_Tga(pixels, 3, 2);
  ASSERT_EQ(image.size(), 18u + 6 * 3);
  // Byte 2 is the picture type, uncompressed true colour. The width 3 and the height 2 follow as
  // little-endian pairs at bytes 12 and 14, then 24 bits a pixel. The 0x20 in the last byte marks
  // the first row as the top one; without it a reader shows the picture upside down.
  const uint8_t header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 0, 2, 0, 24, 0x20};
  EXPECT_EQ(std::memcmp(image.data(), header, 18), 0);
  // The first pixel 0xFF102030 has red 0x10, green 0x20 and blue 0x30, so the file holds 30 20 10.
  const uint8_t first[6] = {0x30, 0x20, 0x10, 0x60, 0x50, 0x40};
  EXPECT_EQ(std::memcmp(image.data() + 18, first, 6), 0) << "blue, green, red";
}

// The text is split at its first colon, so "1:a:b.tga" gives frame 1 and the path "a:b.tga". A
// frame below 1, a missing number or an empty path refuses the setting.
TEST(RenderScreenshot, TheSettingIsAFrameAndAFile) {
  const struct {
    const char* value;
    int frame;
    const char* path;
  } cases[] = {{"200:/tmp/shot.tga", 200, "/tmp/shot.tga"}, {"1:a:b.tga", 1, "a:b.tga"}, {"0:x.tga", 0, ""},
               {"-3:x.tga", 0, ""},  {"12", 0, ""}, {"12:", 0, ""}, {":x.tga", 0, ""}, {"x:y", 0, ""},
               {nullptr, 0, ""}};
  for (const auto& c : cases) {
    // Both outputs start with values no case expects, which shows that a refused setting still
    // overwrites them with frame 0 and an empty path.
    int frame = -1;
    std::string path = "old";
    EXPECT_EQ(SCREENSHOT_ParseSetting(c.value, &frame, &path), c.frame > 0) << (c.value ? c.value : "null");
    EXPECT_EQ(frame, c.frame);
    EXPECT_EQ(path, c.path);
  }
}

class RenderWorldFrame : public RenderWorldFixture {};

TEST_F(RenderWorldFrame, TheRinkFillsTheMiddleOfTheScreenAndTheAskedFrameIsWritten) {
  const std::string shot = (home.root / "shot.tga").string();
  // The variable is set before Start and names the second frame, so the first Frame must leave no
  // file behind.
  setenv("GELVARO_SCREENSHOT", ("2:" + shot).c_str(), 1);
  Start();
  Frame();
  EXPECT_FALSE(fs::exists(shot)) << "frame 1 is not the one asked";
  Frame();
  ASSERT_TRUE(fs::exists(shot));
  std::ifstream file(shot, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(image.size(), 18u + 320 * 240 * 3);
  // Steps over the header and packs the file's blue, green, red bytes into 0xRRGGBB. Pixel (100,
  // 120) starts at 18 + 3 * (320 * 120 + 100) = 115518.
  const auto pixel = [&](int x, int y) {
    const uint8_t* p = &image[18 + 3 * (320 * y + x)];
    return static_cast<uint32_t>(p[2]) << 16 | p[1] << 8 | p[0];
  };
  // Compares red, green and blue separately and allows a difference of 8 in each, so small
  // rasteriser differences pass: 0xE8 accepts 0xE0 to 0xF0.
  const auto near = [](uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8)
      if (std::abs(static_cast<int>(a >> shift & 0xFF) - static_cast<int>(b >> shift & 0xFF)) > 8) return false;
    return true;
  };
  EXPECT_TRUE(near(pixel(100, 120), 0xE8EEF4u)) << std::hex << pixel(100, 120) << " the ice";
  bool centreLine = false;  // a pixel or two wide at this size
  // The line is thin and may land a column or so off x = 160, so one matching pixel between 155
  // and 165 is enough.
  for (int x = 155; x <= 165; ++x) centreLine = centreLine || near(pixel(x, 150), 0xC01818u);
  EXPECT_TRUE(centreLine) << "the centre line from the near boards to the far ones";
  EXPECT_TRUE(near(pixel(3, 3), 0x262626u)) << std::hex << pixel(3, 3) << " the clear colour above the rink";
}

// A screenshot asked while the match runs: the frame that many frames on,
// in place of the setting's; a frame not ahead is refused.
TEST_F(RenderWorldFrame, AScheduledScreenshotWritesTheFrameItNames) {
  const std::string setting = (home.root / "setting.tga").string();
  const std::string shot = (home.root / "scheduled.tga").string();
  setenv("GELVARO_SCREENSHOT", ("5:" + setting).c_str(), 1);
  Start();
  Frame();
  // Neither a distance of 0 nor a null path may disturb the pending request for frame 5.
  RENDER_ScheduleScreenshot(0, shot.c_str());
  RENDER_ScheduleScreenshot(2, nullptr);
  EXPECT_TRUE(RENDER_ScreenshotDue()) << "the setting's frame still stands";
  // One frame has been drawn, so two frames on is frame 3: the next Frame writes nothing and the
  // one after it writes the file.
  RENDER_ScheduleScreenshot(2, shot.c_str());
  Frame();
  EXPECT_FALSE(fs::exists(shot));
  EXPECT_TRUE(RENDER_ScreenshotDue());
  Frame();
  EXPECT_TRUE(fs::exists(shot)) << "two frames on";
  EXPECT_EQ(fs::file_size(shot), 18u + 320 * 240 * 3);
  EXPECT_FALSE(RENDER_ScreenshotDue());
  // These are frames 4 to 6. They run past frame 5, where the setting's file would have appeared
  // had its request survived.
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_FALSE(fs::exists(setting)) << "the scheduled shot took the setting's place";
}

TEST_F(RenderWorldFrame, TheFrameMatchesItsGoldenPicture) {
  Start();
  // The golden picture belongs to the third frame, 48 ms into the frame clock. Another number of
  // frames may show another picture and would need a new golden file.
  for (int i = 0; i < 3; ++i) Frame();
  ExpectGolden("rink_frame", 320, 240);
}

TEST_F(RenderWorldFrame, OnlyASecondaryViewportWithCapturesAboveZeroIsDrawnFirst) {
  Start();
  HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
  ASSERT_NE(scene, nullptr);
  // Records, when it begins, how many main viewports the scene had drawn.
  class RecordingViewport : public CRenderViewPort {
   public:
    using CRenderViewPort::CRenderViewPort;
    // Reads the main viewport's counter before the base class begins, so the value tells whether
    // the main view of this frame was already drawn.
    void Begin() override {
      mainDrawnAtBegin = RENDER_GetHockeyRenderScene()->viewportsDrawn[0];
      CRenderViewPort::Begin();
    }
    int mainDrawnAtBegin = -1;
  };
  CRenderCamera camera;
  RecordingViewport secondary(0, 0, 64, 64, 25, 24000, &camera, nullptr, 0, 0, 0);
  const struct {
    bool present;
    int captures;
    int secondaryDrawn;
  } cases[] = {{false, 2, 0}, {true, -1, 0}, {true, 0, 0}, {true, 2, 1}};
  for (const auto& c : cases) {
    scene->viewports[1] = c.present ? &secondary : nullptr;
    scene->captureCount = c.captures;
    // The scene's counters run on from frame to frame, so the checks look at the difference this
    // frame makes.
    const int secondaryBefore = scene->viewportsDrawn[1], mainBefore = scene->viewportsDrawn[0];
    Frame();
    EXPECT_EQ(scene->viewportsDrawn[1] - secondaryBefore, c.secondaryDrawn) << c.present << " " << c.captures;
    EXPECT_EQ(scene->viewportsDrawn[0] - mainBefore, 1);
    if (c.secondaryDrawn) {
      EXPECT_EQ(secondary.mainDrawnAtBegin, mainBefore) << "the secondary viewport comes first";
    }
    EXPECT_FALSE(CRender::IsFrameOpen());
  }
  // The secondary viewport lives on this test's stack and TearDown runs after it is gone, so the
  // scene must let go of it here.
  scene->viewports[1] = nullptr;
}

// Text printed between two frames leaves nothing behind that hides the rink.
TEST_F(RenderWorldFrame, TheRinkStillDrawsAfterTextWasPrinted) {
  const std::string shot = (home.root / "after_text.tga").string();
  setenv("GELVARO_SCREENSHOT", ("2:" + shot).c_str(), 1);
  Start();
  Frame();
  CRenderFont* font = CRender::GetDefaultFont();
  ASSERT_NE(font, nullptr);
  CRenderViewPort overlay(0, 0, 320, 240, 1, 100, nullptr, nullptr, 0, 0, 0);
  // The text gets a begin and end of its own between the two world frames, so state it leaves set
  // would carry into the second Frame.
  CRender::BeginFrame(0);
  overlay.Begin();
  font->Print(8, 8, "P1 20:00");
  overlay.End();
  CRender::EndFrame(0);
  Frame();
  ASSERT_TRUE(fs::exists(shot));
  std::ifstream file(shot, std::ios::binary);
  std::vector<uint8_t> image((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(image.size(), 18u + 320 * 240 * 3);
  // This is the ice pixel (100, 120), well away from the text at (8, 8). The ice is about 0xF4 in
  // blue and 0xE8 in red against 0x26 for the clear colour, so 0xC0 separates them.
  const uint8_t* p = &image[18 + 3 * (320 * 120 + 100)];
  EXPECT_GT(p[0], 0xC0) << "the ice, not the clear colour";
  EXPECT_GT(p[2], 0xC0);
}

}  // namespace
