// The glass object on a render world without a device: wobbles push the
// flexing glass, a break starts in the pane nearest its point, and the break
// models answer the game's breakable-pane question.
#include "cmn/render_qxgl/hrglass.h"

#include <gtest/gtest.h>

#include <vector>

#include "arena_writer.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "game_side_fixture.h"
#include "glass_layout.h"

namespace {

// Five panes along the north end (x -500..500) of a model whose box runs
// from z 3000 to 4100; the ring's bone nearest its centre is ring bone 6
// (heading 15 degrees), group 2.
CGlassBreakModel NorthModelOfBoxes() {
  std::vector<PaneBox> boxes;
  for (int i = 0; i < 5; ++i)
    boxes.push_back({{-500.0f + 200 * i, 0, 3990}, {-300.0f + 200 * i, 200, 4010}});
  return CGlassBreakModel::Build(boxes, 5, {-500, 0, 3000, 1}, {500, 300, 4100, 1}, {100, 100, 10});
}

class CHRGlass_ : public GameSideFixture {
 protected:
  void SetUp() override {
    GameSideFixture::SetUp();
    const std::vector<uint8_t> layout = RingLayout();
    ASSERT_TRUE(glass.SetController(nullptr, layout.data(), layout.size()));
    glass.SetBreakModels({NorthModelOfBoxes()}, {nullptr});
  }
  CHRGlass glass;
};


TEST_F(CHRGlass_, TheGlassLightSetIsThreeWhiteLightsWithoutDirectionAndAWhiteAmbient) {
  GLASS_SetUpLighting(nullptr);
  const PlayerLightSet& set = GLASS_LightSet();
  for (int i = 0; i < PlayerLightSet::kLights; ++i) {
    Vector4 direction;
    LightColour colour;
    ASSERT_TRUE(set.GetLight(i, &direction, &colour));
    EXPECT_EQ(COLOUR_Word(colour), 0xFFFFFFFFu) << i;
    EXPECT_EQ(direction.x * direction.x + direction.y * direction.y + direction.z * direction.z, 0.0f) << i;
  }
  EXPECT_EQ(COLOUR_Word(set.ambient), 0xFFFFFFFFu);
}

TEST_F(CHRGlass_, StillWithoutWobblesOrBreak) {
  glass.Update();
  EXPECT_EQ(glass.DrawMode(), kGlassStill);
  EXPECT_FALSE(glass.Controller()->AnyGroupTouched());
  glass.Render();  // without a pcglass or animated instance nothing is drawn
}

TEST_F(CHRGlass_, AnActiveWobblePushesTheGlassUntilItIsDrawn) {
  // On ring bone 6 (heading 15 degrees).
  RENDER_AddGlassImpact({776, 0, 2898, 1}, 200, 0);
  effects.SetTime(100);
  glass.Update();
  EXPECT_EQ(glass.DrawMode(), kGlassFlexing);
  EXPECT_TRUE(glass.Controller()->AnyGroupTouched());
  glass.Render();
  EXPECT_FALSE(glass.Controller()->AnyGroupTouched());
}

TEST_F(CHRGlass_, ABreakStartsInTheNearestPaneAndHidesTheModelsGroup) {
  hri->glassBreak = HRGlassBreak{100, 100, 3995, 1, 0.0f};
  glass.Update();
  EXPECT_EQ(glass.DrawMode(), kGlassBreaking);
  EXPECT_TRUE(glass.BreakRunning());
  EXPECT_EQ(glass.BrokenModel(), 0);
  EXPECT_EQ(glass.BrokenPane(), 3);
  EXPECT_EQ(glass.HiddenGroup(), 2);
  // A new point while the break runs does not move it.
  hri->glassBreak.x = -400;
  glass.Update();
  EXPECT_EQ(glass.BrokenPane(), 3);
  hri->glassBreak.time = -1.0f;
  glass.Update();
  EXPECT_FALSE(glass.BreakRunning());
  EXPECT_EQ(glass.DrawMode(), kGlassStill);
}

TEST_F(CHRGlass_, ABreakOutsideEveryModelOrFarFromEveryPaneStartsNone) {
  for (const HRGlassBreak& record : {HRGlassBreak{0, 100, 5000, 1, 0.0f}, HRGlassBreak{0, 100, 3100, 1, 0.0f}}) {
    hri->glassBreak = record;
    glass.Update();
    EXPECT_FALSE(glass.BreakRunning()) << record.z;
    EXPECT_EQ(glass.BrokenPane(), -1);
    glass.Render();
  }
}

TEST_F(CHRGlass_, EndPanesBreakButAreNotBreakable) {
  EXPECT_TRUE(glass.IsOnBreakablePane({0, 100, 4000, 1}));
  EXPECT_FALSE(glass.IsOnBreakablePane({-450, 100, 4000, 1}));
  EXPECT_FALSE(glass.IsOnBreakablePane({450, 100, 4000, 1}));
  hri->glassBreak = HRGlassBreak{450, 100, 4000, 1, 0.0f};
  glass.Update();
  EXPECT_TRUE(glass.BreakRunning());
  EXPECT_EQ(glass.BrokenPane(), 4);
}

TEST_F(CHRGlass_, ARefusedLayoutLeavesNoController) {
  const std::vector<uint8_t> rootsOnly{1, 0, 0, 0};
  EXPECT_FALSE(glass.SetController(nullptr, rootsOnly.data(), rootsOnly.size()));
  EXPECT_EQ(glass.Controller(), nullptr);
  RENDER_AddGlassImpact({0, 0, 3000, 1}, 200, 0);
  glass.Update();
  EXPECT_EQ(glass.DrawMode(), kGlassStill);
}

}  // namespace
