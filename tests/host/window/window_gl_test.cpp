#include "host/window/window_gl.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "host/window/video.h"
#include "host/window/window.h"

namespace {

// On the off-screen display windows have no OpenGL surface of their own: the
// render device draws without a window there, and nothing can be read back.
TEST(WindowGl, TheOffScreenDisplayHasNoWindowContextAndNoCapture) {
  host::Window* window = host::createWindow("gl", 0, 0, 32, 32, false, nullptr);
  ASSERT_NE(window, nullptr);
  ASSERT_TRUE(host::videoIsHeadless());
  EXPECT_EQ(host::createWindowGlContext(window), nullptr);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  EXPECT_FALSE(host::captureWindow(window, &pixels, &width, &height));
  host::destroyWindow(window);
  host::stopVideo();
}

TEST(WindowGl, NoContextMeansEveryCallFails) {
  int width = 0, height = 0;
  EXPECT_EQ(host::createWindowGlContext(nullptr), nullptr);
  EXPECT_FALSE(host::makeWindowGlCurrent(nullptr));
  EXPECT_FALSE(host::windowGlSize(nullptr, &width, &height));
  EXPECT_FALSE(host::swapWindowGl(nullptr, 1));
  EXPECT_EQ(host::nativeGlContext(nullptr), nullptr);
  host::destroyWindowGlContext(nullptr);
}

}  // namespace
