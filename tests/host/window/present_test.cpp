/*
 * Presents small pixel arrays in both frame layouts to a window and checks the result, the copy
 * kept for capture and the refusal of bad arguments. Presenting succeeds just when there is a
 * display, but the copy is kept either way, so the tests hold on a desktop and on the off-screen
 * driver. A window's copy is no longer available once the window is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/window/video.h"
#include "host/window/window.h"

namespace {

using host::FrameFormat;

// Shown with a display; refused cleanly on the off-screen one the tests run on.
TEST(PresentPixels, AFrameOfEitherLayoutIsShownInALiveWindowWithADisplay) {
  host::Window* window = host::createWindow("present", 0, 0, 64, 48, false, nullptr);
  ASSERT_NE(window, nullptr);
  host::showWindow(window, 1);
  const bool shows = !host::videoIsHeadless();
  const uint32_t wide[2 * 3] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x00FFFFFF, 0};
  // Each row takes four 16-bit words, 8 bytes, of which a frame 2 pixels wide uses the first two.
  const uint16_t narrow[4 * 2] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0, 0, 0, 0};
  // A pitch wider than the row, as a locked surface may have.
  EXPECT_EQ(host::presentPixels(window, wide, 2, 3, 8, FrameFormat::kXrgb8888), shows);
  EXPECT_EQ(host::presentPixels(window, narrow, 2, 2, 8, FrameFormat::kRgb565), shows);
  host::destroyWindow(window);
  host::stopVideo();
}

// Kept with or without a display, as 0x00RRGGBB words at the size presented.
TEST(PresentPixels, TheLastFrameOfEitherLayoutIsKeptForTheWindowsCapture) {
  host::Window* window = host::createWindow("present", 0, 0, 64, 48, false, nullptr);
  ASSERT_NE(window, nullptr);
  std::vector<uint32_t> kept;
  int width = -1, height = -1;
  EXPECT_FALSE(host::lastPresentedFrame(window, &kept, &width, &height)) << "nothing presented yet";
  const uint32_t wide[2 * 3] = {0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000, 0x00FFFFFF, 0};
  // The result isn't checked because it depends on the display; the frame must be kept even when
  // showing it is refused.
  host::presentPixels(window, wide, 2, 3, 8, FrameFormat::kXrgb8888);
  ASSERT_TRUE(host::lastPresentedFrame(window, &kept, &width, &height));
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 3);
  EXPECT_EQ(kept, (std::vector<uint32_t>{0x00FF0000, 0x0000FF00, 0x000000FF, 0, 0x00FFFFFF, 0}))
      << "the alpha byte dropped";
  // Rows 8 bytes apart: the second row starts at the fifth word.
  const uint16_t narrow[4 * 2] = {0xF800, 0x07E0, 0x001F, 0xFFFF, 0x8410, 0, 0, 0};
  host::presentPixels(window, narrow, 2, 2, 8, FrameFormat::kRgb565);
  ASSERT_TRUE(host::lastPresentedFrame(window, &kept, &width, &height));
  // Channels are scaled to 0-255 and truncated. 0x8410 holds red 16, green 32 and blue 16, so 16 *
  // 255 / 31 = 131 (0x83) and 32 * 255 / 63 = 129 (0x81). The padding words 0x001F and 0xFFFF
  // don't appear.
  EXPECT_EQ(kept, (std::vector<uint32_t>{0x00FF0000, 0x0000FF00, 0x00838183, 0}));
  host::destroyWindow(window);
  EXPECT_FALSE(host::lastPresentedFrame(window, &kept, &width, &height));
  host::stopVideo();
}

TEST(PresentPixels, AMissingWindowOrABadFrameIsRefused) {
  host::Window* window = host::createWindow("present", 0, 0, 32, 32, false, nullptr);
  ASSERT_NE(window, nullptr);
  const uint32_t pixels[4] = {};
  struct Row {
    const void* pixels;
    int width, height, pitch;
  };
  // A null frame, a zero width, a negative height, and a pitch of 7 bytes where a row of two
  // 4-byte pixels needs 8.
  const Row bad[] = {{nullptr, 2, 2, 8}, {pixels, 0, 2, 8}, {pixels, 2, -1, 8}, {pixels, 2, 2, 7}};
  for (const Row& row : bad)
    EXPECT_FALSE(host::presentPixels(window, row.pixels, row.width, row.height, row.pitch, FrameFormat::kXrgb8888))
        << row.width << "x" << row.height << " pitch " << row.pitch;
  EXPECT_FALSE(host::presentPixels(nullptr, pixels, 2, 2, 8, FrameFormat::kXrgb8888));
  host::destroyWindow(window);
  // The pointer is stale here, so a destroyed window must be refused just as a null one is.
  EXPECT_FALSE(host::presentPixels(window, pixels, 2, 2, 8, FrameFormat::kXrgb8888));
  host::stopVideo();
}

}  // namespace
