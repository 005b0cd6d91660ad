// The create-player preview on the render device with the front end's
// player: the default data's generators make the player models, uniforms,
// face and art; the loads are finished by hand; the preview task draws its
// frames, which are read back and compared with a golden PNG and with each
// other after the player changes.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "anim/skeleton/anim_buffer.h"
#include "archive_files.h"
#include "automation/player_preview.h"
#include "cmn/fesystem/dressed_player_folder.h"
#include "cmn/fesystem/fe_player_manager.h"
#include "cmn/fesystem/manual_load_source.h"
#include "cmn/render_qxgl/face_manager.h"
#include "cmn/render_qxgl/player_uniform.h"
#include "fake_system.h"
#include "host/components/http_front_end.h"
#include "host/d3d8/adapter_profile.h"
#include "page_object.h"
#include "platform/events/event_manager.h"
#include "platform/memory/heap.h"
#include "platform/runtime/game_timer.h"
#include "player_sources.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/methods/golden_png.h"

namespace {

namespace fs = std::filesystem;
constexpr int kPreviewSize = 160;

// The render device with a main window to wait for.
class WindowedRenderDevice final : public PreviewDevice {
 public:
  WindowedRenderDevice() { PLAYERPREVIEW_SetDevice(this); }
  ~WindowedRenderDevice() override { PLAYERPREVIEW_SetDevice(nullptr); }
  bool HasMainWindow() override { return true; }
  bool CreateDevice() override { return real.CreateDevice(); }
  bool QueryCaps(int code) override { return real.QueryCaps(code); }
  bool FindDisplayMode(int w, int h) override { return real.FindDisplayMode(w, h); }
  bool SetUp(int w, int h, void (*lost)()) override { return real.SetUp(w, h, lost); }
  void BeginFrame() override { real.BeginFrame(); }
  void EndFrame() override { real.EndFrame(); }
  void LoadBackground(const char* path) override { real.LoadBackground(path); }
  void PushState(int s, int v) override { real.PushState(s, v); }
  void PopState(int s) override { real.PopState(s); }
  void BeginViewport() override { real.BeginViewport(); }
  void DrawBackground(int w, int h) override { real.DrawBackground(w, h); }
  void EndViewport() override { real.EndViewport(); }
  void TearDown() override { real.TearDown(); }
  void Shutdown() override { real.Shutdown(); }

  PreviewDevice& real = PLAYERPREVIEW_RenderDevice();
};

class PlayerPreviewPictures : public DressedPlayerFolder {
 protected:
  void SetUp() override {
    DressedPlayerFolder::SetUp();
    if (HasFatalFailure()) return;
    D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
    profile.currentMode.Format = D3D8::D3DFMT_X8R8G8B8;
    D3D8::InstallAdapterProfile(profile);
    EVMGR_create();
    clock.rateA = clock.rateB = FEPlayerManager::kTicksPerSecond;
    PLAYERPREVIEW_Reset();
    PLAYERPREVIEW_SetManagerLoads(&source, &clock);
    window = automation_test::PageObject::Make();
    window->readable["width"] = kPreviewSize;
    window->readable["height"] = kPreviewSize;
  }
  void TearDown() override {
    if (PLAYERPREVIEW_Record().state == PREVIEW_RENDER) {
      PLAYERPREVIEW_RequestShutdown();
      PLAYERPREVIEW_Task(0, 0);
    }
    window->Release();
    PLAYERPREVIEW_Reset();
    PLAYERPREVIEW_SetManagerLoads(nullptr, nullptr);
    EVMGR_destroy();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    D3D8::RemoveAdapterProfile();
    QXGL::ForgetCaps();
    DressedPlayerFolder::TearDown();
  }
  // Frames of the running preview, ticks apart; the last one's pixels.
  std::vector<uint32_t> Frames(int count, int ticks = 5) {
    for (int n = 0; n < count; ++n) {
      FinishLoads();
      clock.Advance(ticks);
      PLAYERPREVIEW_Task(0, 0);
    }
    return PLAYERPREVIEW_LastFrame().pixels;
  }

  CValueClock clock;
  WindowedRenderDevice device;
  FakeSystem machine;
  automation_test::PageObject* window = nullptr;
};

TEST_F(PlayerPreviewPictures, TheDefaultPlayerTurnsInThePreviewAndFollowsHisChanges) {
  ASSERT_EQ(PLAYERPREVIEW_Start(window), host::com::S_OK);
  PLAYERPREVIEW_Task(0, 0);
  ASSERT_EQ(PLAYERPREVIEW_Record().state, PREVIEW_RENDER) << (machine.boxes.empty() ? "" : machine.boxes[0]);
  FEPlayer* player = FEPlayerManager_GetPreview();
  ASSERT_NE(player, nullptr);
  player->SetTeam(2);
  player->SetHead(5004);
  const std::vector<uint32_t> first = Frames(30);
  ASSERT_EQ(first.size(), size_t(kPreviewSize * kPreviewSize));
  EXPECT_EQ(PLAYERPREVIEW_LastFrame().width, kPreviewSize);
  EXPECT_EQ(goldentest::CompareWithGolden("preview_default", first, kPreviewSize), "");

  // The page's picture: the same frame as a PNG, read back by libpng.
  std::string png;
  ASSERT_TRUE(host::HTTPFRONTEND_PreviewPng(&png));
  const fs::path served = home.root / "preview.png";
  std::ofstream(served, std::ios::binary).write(png.data(), std::streamsize(png.size()));
  std::vector<uint32_t> decoded;
  int width = 0, height = 0;
  ASSERT_TRUE(goldentest::ReadPng(served.string(), &decoded, &width, &height));
  EXPECT_EQ(width, kPreviewSize);
  EXPECT_EQ(height, kPreviewSize);
  ASSERT_EQ(decoded.size(), first.size());
  size_t different = 0;
  for (size_t i = 0; i < first.size(); ++i) different += (decoded[i] & 0xFFFFFF) != (first[i] & 0xFFFFFF);
  EXPECT_EQ(different, 0u);

  struct Change {
    const char* what;
    void (*apply)(FEPlayer&);
  };
  const Change changes[] = {
      {"height", [](FEPlayer& p) { p.SetHeight(84); }},
      {"goalie", [](FEPlayer& p) { p.SetPosition(4); }},
      {"jersey number", [](FEPlayer& p) { p.SetJerseyNumber(88); }},
  };
  // Each picture beside the one before it at the same moment of the idle
  // animation: only the change tells them apart.
  for (const Change& change : changes) {
    const std::vector<uint32_t> before = Frames(1, 0);
    change.apply(*player);
    const std::vector<uint32_t> after = Frames(2, 0);
    EXPECT_GT(goldentest::DifferingPixels(before, after), size_t(16)) << change.what;
  }
}

}  // namespace
