// Crowd camera flashes: how many bulbs the rate lights, how long a flash
// lasts, the twenty-second limit, the places in the stands, and the sprites
// drawn over the projected places.
#include "cmn/render_qxgl/crowd_bulbs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "lib/cmn/render_qxgl/render_obj.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "look_at.h"
#include "platform/image/shape.h"
#include "platform/math/runtime_rand.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "render_world_fixture.h"

namespace {

// Counts the lit slots themselves, apart from the count field the bulbs keep, so that the two can
// be compared.
int Lit(const CHRCrowdBulbs& bulbs) {
  return static_cast<int>(std::count_if(std::begin(bulbs.bulbs), std::end(bulbs.bulbs),
                                        [](const CHRCrowdBulbs::Bulb& b) { return b.lit != 0; }));
}

// Gives each test the same random sequence and a clock that moves only when the test moves it. The
// generator is a member handed over by address, so TearDown puts null in its place before the
// fixture goes.
class CrowdBulbs : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    random.Seed(132);
    RUNTIME_setrandgenerator(&random);
    // 120 units make a second, so a tenth of a second is 12 units and twenty seconds are 2400.
    clock.SetRate(120, 120);
  }
  void TearDown() override {
    RUNTIME_setrandgenerator(nullptr);
    CHRCrowdBulbs::SetFlashTexture(nullptr);
  }
  RuntimeRandom random;
  CValueClock clock;
};

TEST_F(CrowdBulbs, TheRateLightsTenBulbsAUnitUpToFifty) {
  const struct {
    float rate;
    int lit;
  } cases[] = {{0.25f, 2}, {0.09f, 0}, {0.1f, 1}, {1.0f, 10}, {4.99f, 49}, {10.0f, 50}, {250.0f, 50}};
  for (const auto& c : cases) {
    CHRCrowdBulbs bulbs(&clock);
    bulbs.rate = c.rate;
    int most = 0;
    // Half a second of updates four units apart: flashes end and new ones light.
    for (int step = 0; step < 15; ++step) {
      bulbs.Update();
      EXPECT_EQ(bulbs.count, Lit(bulbs));
      // The number lit drops whenever flashes end, so each step only checks that it stays within
      // the limit, and the peak over all steps must reach it exactly.
      most = std::max(most, Lit(bulbs));
      EXPECT_LE(Lit(bulbs), c.lit) << c.rate;
      clock.Advance(4);
    }
    EXPECT_EQ(most, c.lit) << c.rate;
    EXPECT_EQ(bulbs.visible, 1);
  }
}

TEST_F(CrowdBulbs, AFlashLastsATenthOfASecond) {
  CHRCrowdBulbs bulbs(&clock);
  EXPECT_EQ(bulbs.duration, 12);
  EXPECT_EQ(bulbs.limit, 2400);
  bulbs.rate = 0.1f;
  bulbs.Update();
  ASSERT_EQ(Lit(bulbs), 1);
  clock.Advance(11);
  bulbs.Update();
  EXPECT_EQ(Lit(bulbs), 1);
  EXPECT_EQ(bulbs.bulbs[0].timeLit, 0) << "the same flash";
  clock.Advance(1);
  bulbs.Update();
  EXPECT_EQ(Lit(bulbs), 0) << "out after 12 units; none lit in the update it ends";
  // The clock has not moved since the flash went out, so it takes a second update at the same time
  // to light the bulb again, with 12 as its start.
  bulbs.Update();
  EXPECT_EQ(Lit(bulbs), 1);
  EXPECT_EQ(bulbs.bulbs[0].timeLit, 12);
}

// Staggered flashes keep a bulb lit at every update: after twenty seconds of
// that the flashing stops by itself. Flashes that all end together leave an
// update without a lit bulb, which starts the twenty seconds again.
TEST_F(CrowdBulbs, FlashingStopsAfterTwentySecondsWithoutAPauseAndRateZeroPutsAllOut) {
  CHRCrowdBulbs bulbs(&clock);
  bulbs.rate = 0.1f;
  bulbs.Update();
  for (int t = 2; t <= 2400; t += 2) {
    // The second bulb joins six units after the first, so their ends never fall together: the
    // first goes out at 12 while the second burns until 18, and by then the first has been lit
    // again at 14.
    if (t == 6) bulbs.rate = 0.2f;
    clock.SetTime(t);
    bulbs.Update();
    ASSERT_GE(bulbs.count, 1) << t;
  }
  EXPECT_EQ(bulbs.rate, 0.2f) << "20 s exactly";
  // The limit must be passed, not just reached: at 2400 the rate still stands, and two units later
  // it is zero and all bulbs are out.
  clock.SetTime(2402);
  bulbs.Update();
  EXPECT_EQ(bulbs.rate, 0.0f);
  EXPECT_EQ(Lit(bulbs), 0);
  bulbs.Update();
  EXPECT_EQ(bulbs.visible, 0);

  CHRCrowdBulbs together(&clock);
  together.rate = 10.0f;
  // All fifty light at 2402 and end at 2414, which leaves that update dark, and they light again
  // at 2418. The run lasts 4800 units, twice the limit, yet the rate survives.
  for (int t = 2402; t <= 2402 + 4800; t += 4) {
    clock.SetTime(t);
    together.Update();
  }
  EXPECT_EQ(together.rate, 10.0f);
  together.rate = 0.0f;
  together.Update();
  EXPECT_EQ(Lit(together), 0);
  EXPECT_EQ(together.count, 0);
  EXPECT_EQ(together.visible, 0);
}

TEST_F(CrowdBulbs, WithoutAFlashTextureNothingIsDrawnButTheBulbsStillCycle) {
  CHRCrowdBulbs bulbs(&clock);
  bulbs.rate = 1.0f;
  // Bulb 0 lights at 0, ends at 12 and lights again at 18, so its start time is above zero by the
  // end of the loop.
  for (int step = 0; step < 10; ++step) {
    bulbs.Update();
    bulbs.Render();  // no texture (and no viewport): nothing to draw
    clock.Advance(6);
  }
  EXPECT_GT(bulbs.bulbs[0].timeLit, 0) << "flashes ended and new ones lit";
}

// The places in the stands, typed here from the description of the stands.
TEST_F(CrowdBulbs, BulbsArePlacedInTheSideAndEndStands) {
  // A second generator with the fixture's seed repeats the draws PlaceBulb makes. Each bulb takes
  // five: the stand, x, z, the sign of z and the sign of x. One draw more or out of order would
  // put every later bulb out of step.
  RuntimeRandom model;
  model.Seed(132);
  // The width passed in is 2040.7, and the expected places use it with the fraction dropped.
  const int w = 2040;
  for (int i = 0; i < 2000; ++i) {
    CHRCrowdBulbs::Bulb bulb{};
    CHRCrowdBulbs::PlaceBulb(&bulb, 2040.7f);
    auto r = [&](int k) { return model.Next() % k; };
    double x, y, z;
    if (model.Next() % 3 != 0) {
      x = r(4300);
      // Below 2540 the bulb lies along the side, with z from 5300 to 7399 and the height rising
      // with z. From there on the height rises with x instead: x = 2540 gives (2540 - 2040) * 0.6
      // = 300.
      if (x < w + 500) {
        z = r(2100) + 5300;
        y = (z - 4800) * 0.6;
      } else {
        z = r(6900);
        y = (x - w) * 0.6;
      }
    } else {
      x = r(5500);
      if (x < 4600) {
        z = r(1350) + 6900;
        y = (z - 6900) * 0.95 + 2000;
      } else {
        z = r(8250);
        y = (x - 4300) * 0.95 + 2000;
      }
    }
    if (model.Next() % 2 == 0) z = -z;
    if (model.Next() % 100 >= 50) x = -x;
    // x and z are whole numbers small enough for a float to hold exactly, while y has a fraction
    // and needs a tolerance.
    ASSERT_EQ(bulb.x, x) << i;
    ASSERT_EQ(bulb.z, z) << i;
    ASSERT_NEAR(bulb.y, y, 1e-3) << i;
  }
}

class CrowdBulbsDrawn : public RenderWorldFixture {
 protected:
  void TearDown() override {
    // The texture is taken away from the bulbs before it is deleted, so they are not left pointing
    // at it.
    CHRCrowdBulbs::SetFlashTexture(nullptr);
    RENDER_Delete(flash);
    HRS_SetFactories(HRSceneFactories{});
    RenderWorldFixture::TearDown();
  }
  CTexture* flash = nullptr;
};

TEST_F(CrowdBulbsDrawn, EachLitBulbDrawsAFlashOverItsProjectedPlace) {
  HRSceneFactories factories;
  factories.crowdBulbs = CHRCrowdBulbs::Make;
  // The factory has to be in place before Start, so that the scene's bulbs are made by it.
  HRS_SetFactories(factories);
  Start();
  HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
  ASSERT_NE(scene, nullptr);
  auto* bulbs = static_cast<CHRCrowdBulbs*>(scene->crowdBulbs);
  ASSERT_NE(bulbs, nullptr);
  ASSERT_EQ(bulbs->GetType(), CROWD_BULBS_TYPE);
  CValueClock clock;
  clock.SetRate(120, 120);
  // The test's own clock stands still, so the single scene update lights all fifty bulbs and none
  // can end before the pixels are read.
  bulbs->clock = &clock;
  flash = RENDER_New<CTexture>("CTexture");
  Shape* white = SHAPE_create(8, 8, 32, 0, 0, 0, 0, 64);  // with the room the library keeps its texture in
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) SHAPE_setpixel(white, x, y, 0, 0xFFFFFFFFu);
  flash->Init(white, "FLSH", true);
  CHRCrowdBulbs::SetFlashTexture(flash);
  RENDER_SetCrowdFlashRate(10.0f);
  EXPECT_EQ(bulbs->rate, 10.0f);
  CRenderViewPort* viewport = scene->viewports[0];
  const Matrix4 camera = LookAt({0, 400, -1000}, {0, 1200, -7000});
  CRender::BeginFrame(1);
  viewport->camera->SetMatrix(camera);
  viewport->Begin();
  // With a black background, a bright pixel at a bulb's place must come from its flash.
  viewport->SetClearColour(0, 0, 0, 0);
  viewport->Clear();
  scene->sceneRoot->Update();
  viewport->End();
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
  CRender::EndFrame(1);
  ASSERT_EQ(Lit(*bulbs), 50);
  int seen = 0;
  for (const CHRCrowdBulbs::Bulb& b : bulbs->bulbs) {
    // View space, then clip space, in double precision.
    double v[4], c[4];
    for (int col = 0; col < 4; ++col)
      v[col] = b.x * camera(0, col) + b.y * camera(1, col) + b.z * camera(2, col) + camera(3, col);
    for (int col = 0; col < 4; ++col) {
      c[col] = 0;
      for (int row = 0; row < 4; ++row) c[col] += v[row] * viewport->projection(row, col);
    }
    // The camera looks down negative z, so a larger z than this lies behind the camera or in front
    // of the near plane.
    if (v[2] > -viewport->nearPlane) continue;
    // Pixel rows run downwards while clip y points up, hence the minus sign for sy.
    const double sx = width / 2.0 * (1 + c[0] / c[3]), sy = height / 2.0 * (1 - c[1] / c[3]);
    if (sx < 2 || sy < 2 || sx > width - 3 || sy > height - 3) continue;
    const uint32_t p = pixels[size_t(sy) * width + size_t(sx)];
    EXPECT_GE(p >> 16 & 0xFF, 130u) << b.x << " " << b.y << " " << b.z;
    EXPECT_GE(p & 0xFF, 130u);
    ++seen;
  }
  // The loop skips bulbs out of view, so without this check it could pass having tested none.
  EXPECT_GT(seen, 5) << "bulbs in view";
  RENDER_SetCrowdFlashRate(0.0f);
  EXPECT_EQ(bulbs->rate, 0.0f);
}

}  // namespace
