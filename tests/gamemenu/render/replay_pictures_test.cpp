// The instant-replay panel along the bottom of the screen, its buttons drawn
// from the HUD art's OVART table, against a golden picture.
#include <string>
#include <vector>

#include "camera/camera_memory.h"
#include "cmn/feng_support/hud_art.h"
#include "gamemenu/replay_panel.h"
#include "menu_render_rig.h"
#include "replay/replay_manager.h"

namespace {

constexpr int kRecordedFrames = 400;

// The replay's clock and the cameras, fixed; nothing moves a camera.
class PictureReplay : public ReplayPanelServices {
 public:
  int mode = 1;
  int ReplayMode() override { return mode; }
  void SetReplayMode(int m) override { mode = m; }
  void ReplayClock(int* minutes, int* seconds, int* hundredths) override {
    *minutes = 12;
    *seconds = 34;
    *hundredths = 56;
  }
  int CameraKind() override { return 0; }
  int CameraInUse() override { return 0; }
  void SetUserCamera(int) override {}
  void SetUserCameraMode(int) override {}
  void UserCameraControl(int, int, int) override {}
  void SetUserCameraState(int) override {}
  void EnterUserCamera() override {}
  void LeaveUserCamera() override {}
  bool PartAvailable(int) override { return false; }
  const char* PlayerName(int) override { return ""; }
  void Sound(int) override {}
};

class GMReplayPictures : public MenuRenderRig {
 protected:
  void SetUp() override {
    MenuRenderRig::SetUp();
    MakeMenuArt();
    CAMTEST_OpenCameraCategories();
    _InitLoop_Replay(1 << 20, 0, 0.0f);
    ReplayManager::Ready();
    for (int i = 0; i < kRecordedFrames; ++i) ReplayManager::RecordFrame(i * 3);
    GM_SetReplayServices(&replay);
    // Every OVART name its own plain picture: the frame parts wide and grey, the icons coloured by name.
    ASSERT_TRUE(HUDART_BuildOvartTable(
        [](int, const char* name, void* rig) -> CTexture* {
          if (!name) return nullptr;
          const uint32_t hash = (static_cast<uint32_t>(name[0]) * 131u + static_cast<uint32_t>(name[2])) * 7919u +
                                static_cast<uint32_t>(name[3]) * 31u;
          const bool frame = name[0] == 'O';
          const uint32_t argb = frame ? 0xFF606878u : 0xFF000000u | (hash & 0x7F7F7Fu) | 0x404040u;
          return static_cast<GMReplayPictures*>(rig)->Picture(name, frame ? 36 : 30, frame ? 36 : 30, argb);
        },
        this));
  }
  void TearDown() override {
    if (GMReplayPanel().open) {
      GMCloseReplayPanel(&GMPageItems(0)[7], GM_EV_ACTIVATE);
      GMFrameUpdate();
    }
    HUDART_ReleaseOvart();
    GM_SetReplayServices(nullptr);
    ReplayManager::Shutdown();
    MenuRenderRig::TearDown();
  }
  PictureReplay replay;
};

TEST_F(GMReplayPictures, ThePanelLiesAlongTheBottomWithItsButtonsAndClock) {
  GMOpenReplayPanel(nullptr);
  ASSERT_TRUE(GMReplayPanel().open);
  GMReplayClockTask(nullptr);
  EXPECT_STREQ(GMReplayPanel().clockText, "12:34.56");
  // The panel holds the layer's regular updates while it is open; its frame is drawn all the same.
  RENDER_RestoreLayer();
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
