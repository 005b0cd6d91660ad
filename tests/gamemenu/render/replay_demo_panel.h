#pragma once
// The instant-replay panel of the tests and the demonstration: a fixed
// replay clock with cameras that never move, a stretch of recorded frames,
// and the HUD's OVART table of plain pictures, one colour a name (the frame
// parts grey, the icons coloured by name).

#include <vector>

#include "camera/camera_memory.h"
#include "cmn/feng_support/hud_art.h"
#include "gamemenu/replay_panel.h"
#include "menu_demo_screen.h"
#include "replay/replay_manager.h"

class ReplayDemoServices : public ReplayPanelServices {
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

constexpr int REPLAY_DEMO_FRAMES = 400;

// The replay recorder with its frames, the services and the OVART table; false when the table has no room.
inline bool ReplayDemoStart(ReplayDemoServices* services, std::vector<CTexture*>* owned) {
  CAMTEST_OpenCameraCategories();
  _InitLoop_Replay(1 << 20, 0, 0.0f);
  ReplayManager::Ready();
  for (int i = 0; i < REPLAY_DEMO_FRAMES; ++i) ReplayManager::RecordFrame(i * 3);
  GM_SetReplayServices(services);
  return HUDART_BuildOvartTable(
      [](int, const char* name, void* pictures) -> CTexture* {
        if (!name) return nullptr;
        const uint32_t hash = (static_cast<uint32_t>(name[0]) * 131u + static_cast<uint32_t>(name[2])) * 7919u +
                              static_cast<uint32_t>(name[3]) * 31u;
        const bool frame = name[0] == 'O';
        const uint32_t argb = frame ? 0xFF606878u : 0xFF000000u | (hash & 0x7F7F7Fu) | 0x404040u;
        return MenuDemoPicture(static_cast<std::vector<CTexture*>*>(pictures), name, frame ? 36 : 30, frame ? 36 : 30,
                               argb);
      },
      owned);
}

// Opens the panel with its clock shown. The panel holds the 2D layer's
// regular updates while it is open; its frame is drawn all the same.
inline bool ReplayDemoOpen() {
  GMOpenReplayPanel(nullptr);
  if (!GMReplayPanel().open) return false;
  GMReplayClockTask(nullptr);
  RENDER_RestoreLayer();
  return true;
}

inline void ReplayDemoStop() {
  if (GMReplayPanel().open && GMPageItems(0)) {
    GMCloseReplayPanel(&GMPageItems(0)[7], GM_EV_ACTIVATE);
    GMFrameUpdate();
  }
  HUDART_ReleaseOvart();
  GM_SetReplayServices(nullptr);
  ReplayManager::Shutdown();
}
