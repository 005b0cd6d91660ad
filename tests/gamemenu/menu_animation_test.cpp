// Frame animations stepped tick by tick as the ticker steps them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_toolkit.h"

namespace {

uint32_t animationClock = 0;
uint32_t animationTicks() { return animationClock; }
int animationEnds = 0;
void animationEnded(GMGraphic*, GMItem*) { ++animationEnds; }

class GMAnimation : public ::testing::Test {
 protected:
  void SetUp() override {
    animationClock = 0;
    animationEnds = 0;
    GMSetTickClock(animationTicks);
  }
  void TearDown() override { GMSetTickClock(nullptr); }
  // The frames shown at every interval from tick 5 to the last.
  static std::string Run(GMGraphic* g, int steps) {
    std::string frames;
    for (int step = 1; step <= steps; ++step) {
      GMStepAnimation(g, static_cast<uint32_t>(step * 5));
      frames += std::to_string(g->frame);
    }
    return frames;
  }
};

TEST_F(GMAnimation, ModesStepTheFramesAsTheyPlay) {
  struct Case {
    int mode, first;
    const char* frames;
    int ends;
  };
  // Three frames, a step every 5 ticks, eight steps.
  const Case cases[] = {
      {0, 0, "12222222", 1},       // forwards, stopping at the last frame
      {1, 2, "10000000", 1},       // backwards
      {2, 0, "12012012", 0},       // loop
      {32, 0, "12210012", 0},      // ping-pong holds each end frame one interval
      {32 | 1, 2, "10012210", 0},  // ping-pong from the end
      {32 | 2, 0, "12210012", 0},  // ping-pong wins over loop at an end
  };
  for (const Case& c : cases) {
    animationEnds = 0;
    GMGraphic g = {};
    GMInitAnimation(&g, GMG_MASK_ALWAYS, 0, 0, 0, 0, 3, c.first, nullptr, 5, animationEnded, nullptr, 0, 0);
    GMStartAnimation(&g, c.mode);
    EXPECT_EQ(Run(&g, 8), c.frames) << "mode " << c.mode;
    EXPECT_EQ(animationEnds, c.ends) << "mode " << c.mode;
  }
}

TEST_F(GMAnimation, NothingMovesBeforeTheIntervalAndRandomFramesChange) {
  GMGraphic g = {};
  GMInitAnimation(&g, GMG_MASK_ALWAYS, 0, 0, 0, 0, 4, 9, nullptr, 5, nullptr, nullptr, 0, 0);
  EXPECT_EQ(g.frame, 3) << "a first frame past the count is clamped";
  GMSetAnimationFrame(&g, -2);
  EXPECT_EQ(g.frame, 0);
  GMStepAnimation(&g, 100);
  EXPECT_EQ(g.frame, 0) << "a stopped animation does not step";
  GMStartAnimation(&g, 4);
  GMStepAnimation(&g, 4);
  EXPECT_EQ(g.frame, 0) << "before the interval";
  for (uint32_t tick = 5; tick < 200; tick += 5) {
    const int before = g.frame;
    GMStepAnimation(&g, tick);
    EXPECT_NE(g.frame, before) << "a random frame differs from the current one";
    EXPECT_LT(g.frame, 4);
  }
}

TEST_F(GMAnimation, AnAutomaticRestartBeginsAgainAfterItsDelay) {
  GMGraphic g = {};
  GMInitAnimation(&g, GMG_MASK_ALWAYS, 0, 0, 0, 0, 2, 0, nullptr, 5, animationEnded, nullptr, 0, 0);
  GMStartAnimation(&g, 16);
  GMStepAnimation(&g, 5);
  GMStepAnimation(&g, 10);
  EXPECT_FALSE(g.flags & GMG_ANIM_RUNNING);
  EXPECT_EQ(animationEnds, 1);
  GMStepAnimation(&g, 10 + GMG_ANIM_RESTART_DELAY - 1);
  EXPECT_FALSE(g.flags & GMG_ANIM_RUNNING);
  GMStepAnimation(&g, 10 + GMG_ANIM_RESTART_DELAY);
  EXPECT_TRUE(g.flags & GMG_ANIM_RUNNING);
  EXPECT_EQ(g.frame, 0);
}

}  // namespace
