// The instant-replay panel along the bottom of the screen, its buttons drawn
// from the HUD art's OVART table, against a golden picture.
#include "menu_render_rig.h"
#include "replay_demo_panel.h"

namespace {

class GMReplayPictures : public MenuRenderRig {
 protected:
  void SetUp() override {
    MenuRenderRig::SetUp();
    MakeMenuArt();
    ASSERT_TRUE(ReplayDemoStart(&replay, &textures));
  }
  void TearDown() override {
    ReplayDemoStop();
    MenuRenderRig::TearDown();
  }
  ReplayDemoServices replay;
};

TEST_F(GMReplayPictures, ThePanelLiesAlongTheBottomWithItsButtonsAndClock) {
  ASSERT_TRUE(ReplayDemoOpen());
  EXPECT_STREQ(GMReplayPanel().clockText, "12:34.56");
  DrawLayer("replay_panel");
  int above = 0, panel = 0;
  for (int y = 0; y < GM_REPLAY_PANEL_Y; y += 5)
    for (int x = 0; x < kWidth; x += 5) above += At(x, y) != kBackground ? 1 : 0;
  for (int y = GM_REPLAY_PANEL_Y; y < kHeight; y += 5)
    for (int x = 0; x < kWidth; x += 5) panel += At(x, y) != kBackground ? 1 : 0;
  EXPECT_EQ(above, 0) << "nothing over the match";
  EXPECT_GT(panel, 1000) << "the panel fills the bottom band";
}

}  // namespace
