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
#include "cmn/fesystem/fe_game_folder.h"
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

class PlayerPreviewPictures : public FEGameFolder {
 protected:
  void SetUp() override {
    FEGameFolder::SetUp();
    const fs::path data = GELVARO_DATA_DIR;
    const fs::path sources = home.root / "sources";
    fs::create_directories(sources);
    fs::copy_file(data / "gamedata/face.figure.txt", sources / "face.figure.txt");
    std::ofstream(sources / "jerseys.uniforms.txt") << "uniforms 20 20\nuniforms 30 30\nlogos 3 3\n";
    std::ofstream(sources / "faceKolt.faces.txt") << "model face.figure.txt 0\nfaces 5004\n";
    std::ofstream(sources / "masks.masks.txt") << "teams 2 3\n";
    Build(tools::buildUniformArchive, sources / "jerseys.uniforms.txt", UNIFORM_ARCHIVE);
    Build(tools::buildMaskArchive, sources / "masks.masks.txt", UNIFORM_MASK_ARCHIVE);
    Build(tools::buildFaceArchive, sources / "faceKolt.faces.txt", FACE_ARCHIVE);
    std::string error;
    std::vector<BigfMember> models = {{"rows.modelset.txt", {}}, {"player2.model.txt", {}}, {"goalie2.model.txt", {}}};
    ASSERT_TRUE(CachedBuildModelMembers(data / "gamedata" / "players.viv", models, error)) << error;
    writeArchive(game / "gamedata" / "players.viv", models);
    std::vector<BigfMember> art;
    for (const auto& entry : fs::directory_iterator(data / "fe" / "CP_Art.viv"))
      art.push_back({entry.path().filename().string(), {}});
    ASSERT_TRUE(tools::buildPictureMembers(data / "fe" / "CP_Art.viv", art, error)) << error;
    writeArchive(game / "fe" / "CP_Art.viv", art);
    std::ifstream anims(data / "db" / "tuning.viv" / "playeranims.txt");
    std::string text((std::istreambuf_iterator<char>(anims)), std::istreambuf_iterator<char>());
    writeArchive(game / "db" / "tuning.viv", {{"playeranims.txt", textOf(text)}});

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
    FEGameFolder::TearDown();
  }
  void Build(bool (*build)(const fs::path&, Bytes*, std::string*), const fs::path& path, const char* target) {
    Bytes bytes;
    std::string error;
    ASSERT_TRUE(build(path, &bytes, &error)) << error;
    writeFile(game / target, bytes);
  }
  // Every pending load finished with its file's bytes.
  void FinishLoads() {
    for (size_t i = 0; i < source.live.size(); ++i) {
      if (source.live[i]->state != ManualLoadSource::kWorking) continue;
      int32_t length = 0;
      void* block = FILELOC_loadpacklen(source.live[i]->path.c_str(), 0, &length);
      ASSERT_NE(block, nullptr) << source.live[i]->path;
      const auto* bytes = static_cast<const uint8_t*>(block);
      source.Finish(i, std::vector<uint8_t>(bytes, bytes + length));
      MEM_free(block);
    }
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

  ManualLoadSource source;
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
