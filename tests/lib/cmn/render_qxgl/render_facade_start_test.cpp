// The facade brought up with the default data's render-method module on disk.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "captured_errors.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "host/d3d8/device_fixture.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device_context.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/loader/module_fixture.h"
#include "temp_home.h"

namespace {

namespace fs = std::filesystem;
using namespace D3D8;

// Fixture that builds the method module from its text, writes it into a temporary game folder and
// only then starts the file layer. CRender itself is left to the tests, because the order of
// CreateDevice and Init is part of what they check.
class RenderFacadeStart : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    std::memset(&g_Settings, 0, sizeof(g_Settings));
    // The folder name ends in a slash, and both the setting and the module file are in place
    // before FILELOC_start runs.
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    std::ifstream source(std::string(GELVARO_DATA_DIR) + "/gamedata/qxglrm.module.txt");
    std::stringstream text;
    text << source.rdbuf();
    ModuleImageBytes module = BuildModule(text.str());
    fs::create_directories(home.root / "game" / "gamedata");
    std::ofstream out(home.root / "game" / "gamedata" / "qxglrm.o", std::ios::binary);
    out.write(reinterpret_cast<const char*>(module.data()), module.size());
    // Closing flushes the stream, so the whole module is on disk before anything opens it by name.
    out.close();
    FILELOC_start();
    InstallAdapterProfile(d3d8_test::TestProfile());
  }
  // The texture manager goes before CRender, and the allocation hooks are cleared after both, so
  // whatever these two free still passes through the hooks that were set while they ran.
  void TearDown() override {
    CTextureManager::Destroy();
    CRender::Shutdown();
    FILE_shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    RemoveAdapterProfile();
    QXGL::ForgetCaps();
  }
  TempHome home;
  ErrorCapture errors;
};

TEST_F(RenderFacadeStart, TheFirstInitLoadsTheMethodModuleAndBatchesOnceAndShutdownGivesAllBack) {
  // The library keeps tables of its own for the process from its first device
  // and its first loaded module on, and the shape conversions from the default
  // font's first picture on (what other tests left in them decides when they
  // grow): a whole cycle first, then the counts of a second one.
  ASSERT_TRUE(CRender::CreateDevice(false));
  ASSERT_TRUE(CRender::Init(64, 48, nullptr, false, 0));
  CRender::Shutdown();
  CRenderHeap* heap = CRender::GetAllocator();
  // Baselines for the second cycle, read while no device exists. The last three checks of the test
  // compare against them after the second Shutdown.
  const int32_t blocks = heap->BlockCount(), bytes = heap->BytesInUse();
  const int32_t heapFree = MEM_totalfree(0);
  ASSERT_TRUE(CRender::CreateDevice(false));
  ASSERT_TRUE(CRender::Init(64, 48, nullptr, false, 0));
  DynamicLoader* module = CRender::GetMethodModule();
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->GetStatus(), DynamicLoader::Status::kLoaded);
  EXPECT_NE(CRender::GetPrimitiveBatch(), nullptr);
  EXPECT_NE(CRender::GetTexturedBatch(), nullptr);
  CRender::PushGameRenderState(0, 1);
  const int pushed = CRender::GetRenderState(0);
  // Another size on the same device: Init runs again without a Shutdown in between, so the module
  // pointer taken above has to stay valid.
  ASSERT_TRUE(CRender::Init(80, 60, nullptr, false, 0));
  EXPECT_EQ(CRender::GetMethodModule(), module) << "not loaded again";
  EXPECT_EQ(CRender::GetRenderState(0), pushed) << "the states are not set up again";
  CRender::Shutdown();
  EXPECT_EQ(heap->BlockCount(), blocks);
  EXPECT_EQ(heap->BytesInUse(), bytes);
  EXPECT_EQ(MEM_totalfree(0), heapFree);
}

TEST_F(RenderFacadeStart, FlushingPresentsTwoFramesAndReleasesTheManagersTextures) {
  ASSERT_TRUE(CRender::CreateDevice(false));
  ASSERT_TRUE(CRender::Init(64, 48, nullptr, false, 0));
  CTextureManager::Create(25, 5);
  // Counted after Create, so the manager's own blocks belong to the baseline and only the block
  // added next can change the figure.
  const int32_t blocks = RenderAllocator().BlockCount();
  ASSERT_TRUE(CTextureManager::Get()->AddTexture(RenderAllocator().Allocate("texture", 64, 0)));
  // The counter is compared as a difference, so frames presented before this point don't matter.
  const uint32_t frames = QXGL::GetFrameCounter();
  CRender::FlushFrames();
  EXPECT_EQ(QXGL::GetFrameCounter(), frames + 2);
  EXPECT_FALSE(CRender::IsFrameOpen());
  EXPECT_EQ(CTextureManager::Get()->GetUsedCount(), 0);
  EXPECT_EQ(RenderAllocator().BlockCount(), blocks);
}

TEST_F(RenderFacadeStart, TheVideoMemoryIsTheDevicesFigure) {
  // Asked before CreateDevice, so the query has to cope with having no device and answer 0. Later
  // only a figure above 0 is required, not an exact one.
  EXPECT_EQ(CRender::GetVideoMemory(), 0u) << "no device";
  ASSERT_TRUE(CRender::CreateDevice(false));
  ASSERT_TRUE(CRender::Init(64, 48, nullptr, false, 0));
  EXPECT_GT(CRender::GetVideoMemory(), 0u);
}

}  // namespace
