#pragma once
// A render world on the host's device for the tests: the default data's
// method module and rink model in a game folder of its own, the world made
// and loaded by Start, and one frame a Frame.

#include <gtest/gtest.h>

#include "platform/math/runtime_rand.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "camera/camera_rows.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_tune.h"
#include "host/d3d8/adapter_profile.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "modgen/model_encoder.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"
#include "platform/settings/settings.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/loader/module_fixture.h"
#include "qxgl/methods/golden_png.h"
#include "cmn/render_qxgl/screenshot.h"
#include "replay/data_provider.h"
#include "look_at.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace D3D8;

std::string ReadData(const std::string& name) {
  std::ifstream file(std::string(GELVARO_DATA_DIR) + "/gamedata/" + name);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

class RenderWorldFixture : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    // The stands deal their seats from the runtime's rand: the same crowd whatever ran before.
    RUNTIME_setrandgenerator(nullptr);
    RUNTIME_srand(1);
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    fs::create_directories(home.root / "game" / "gamedata");
    Write("qxglrm.o", BuildModule(ReadData("qxglrm.module.txt")));
    std::string text, error;
    ASSERT_TRUE(modgen::ModelModuleText(ReadData("rink.model.txt"), "rink", &text, &error)) << error;
    Write("rink.o", BuildModule(text));
    FILELOC_start();
    AdapterProfile profile = HostAdapterProfile();
    profile.currentMode.Format = D3DFMT_X8R8G8B8;
    InstallAdapterProfile(profile);
    EVInit();
    DataProviderManager::Init();
    ASSERT_NE(TUNER_CreateRegistry(), nullptr);
    frameClock.rateB = 1000;
    RENDER_SetFrameClock(&frameClock);
  }
  void Start(float width = 320, float height = 240) {
    ASSERT_TRUE(CRender::CreateDevice(false));
    ASSERT_TRUE(CRender::Init(width, height, nullptr, false, 0));
    if (beforeWorld) beforeWorld();
    const RenderSetup setup{words, &effects, &camera};
    RENDER_PreInit(setup);
    RENDER_Init(setup);
    if (beforeScene) beforeScene();
    RMLoad(setup);
    ICInit();
    PlaceSideStandsCamera();
  }
  // The pictures here are taken by camera row 0 from the side stands, 1,600
  // above the ice at x = -3,600, looking at centre ice, 60 degrees wide.
  static void PlaceSideStandsCamera() {
    const float pi = std::acos(-1.0f);
    CameraRow& row = *CM_GetRow(0);
    row.camPos = {-3600.0f, 1600.0f, 0.0f};
    row.camAngles[0] = std::atan2(1600.0f, 3600.0f);
    row.camAngles[1] = pi / 2;
    row.camAngles[2] = 0.0f;
    row.fov = pi / 3;
  }
  void Frame() {
    frameClock.Advance(16);
    RENDER_Frame();
  }
  void TearDown() override {
    RENDER_Shutdown();
    RENDER_SetFrameClock(nullptr);
    TUNER_DestroyRegistry();
    EVShutdown();
    DataProviderManager::Init();
    unsetenv("GELVARO_SCREENSHOT");
    CRender::Shutdown();
    FILE_shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    RemoveAdapterProfile();
    QXGL::ForgetCaps();
  }
  void Write(const std::string& name, ModuleImageBytes module) {
    std::ofstream out(home.root / "game" / "gamedata" / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(module.data()), static_cast<std::streamsize>(module.size()));
  }
  // The back buffer against the golden picture of that name
  // (GELVARO_UPDATE_GOLDEN=1 writes it instead).
  static void ExpectGolden(const std::string& name, int expectedWidth, int expectedHeight) {
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    ASSERT_EQ(width, expectedWidth);
    ASSERT_EQ(height, expectedHeight);
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;  // the back buffer keeps no alpha
    const std::string path = goldentest::GoldenPath(name);
    const char* update = std::getenv("GELVARO_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") {
      ASSERT_TRUE(goldentest::WritePng(path, pixels, width, height));
      return;
    }
    std::vector<uint32_t> golden;
    int goldenWidth = 0, goldenHeight = 0;
    ASSERT_TRUE(goldentest::ReadPng(path, &golden, &goldenWidth, &goldenHeight)) << path;
    ASSERT_EQ(goldenWidth, width);
    ASSERT_EQ(goldenHeight, height);
    EXPECT_TRUE(goldentest::SimilarPictures(pixels, golden))
        << goldentest::DifferingPixels(pixels, golden) << " pixels differ from " << path;
  }
  // One frame of the main viewport from the camera, draw run between the
  // viewport's begin and end, compared with the golden picture when one is
  // named.
  void DrawView(const Matrix4& camera, const std::function<void()>& draw, const char* golden) {
    HockeyRenderScene* scene = RENDER_GetHockeyRenderScene();
    ASSERT_NE(scene, nullptr);
    CRenderViewPort* viewport = scene->viewports[0];
    ASSERT_NE(viewport, nullptr);
    CRender::BeginFrame(1);
    viewport->camera->SetMatrix(camera);
    viewport->Begin();
    viewport->Clear();
    draw();
    viewport->End();
    if (golden) ExpectGolden(golden, 320, 240);
    CRender::EndFrame(1);
  }
  // The scene as its own viewport draw does it.
  void DrawScene(const Matrix4& camera, const char* golden) {
    DrawView(camera, [] { RENDER_GetHockeyRenderScene()->sceneRoot->Update(); }, golden);
  }
  // Runs once the device is up, before the world is made.
  std::function<void()> beforeWorld;
  // Runs once the render table is set up, before the scene is loaded.
  std::function<void()> beforeScene;
  TempHome home;
  CValueClock frameClock, effects, camera;
  int32_t words[ENGINE_PREFS_WORDS] = {};
};

}  // namespace
