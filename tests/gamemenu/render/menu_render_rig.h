#pragma once
// The menus on the host's render device: a 640 x 480 device, the 2D layer in
// its 640 x 480 mode, and one item pass a frame whose back buffer is kept
// (and compared with a golden PNG when one is named).

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "cmn/feng_support/ingame_menus.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "cmn/render_qxgl/screenshot.h"
#include "file_fixture.h"
#include "menu_demo_screen.h"
#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/menu_widgets.h"
#include "host/d3d8/adapter_profile.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "strict_golden.h"

class MenuRenderRig : public FileSystemTest {
 protected:
  static constexpr int kWidth = 640;
  static constexpr int kHeight = 480;
  static constexpr uint32_t kBackground = 0xFF000000u;

  void SetUp() override {
    FileSystemTest::SetUp();
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    D3D8::AdapterProfile profile = D3D8::HostAdapterProfile();
    profile.currentMode.Format = D3D8::D3DFMT_X8R8G8B8;
    D3D8::InstallAdapterProfile(profile);
    ASSERT_TRUE(CRender::CreateDevice(false));
    ASSERT_TRUE(CRender::Init(kWidth, kHeight, nullptr, false, 0));
    RENDER_Init2D(nullptr);
    RENDER_Set2DMode(0);
    GMStartToolkit();
  }
  void MakeMenuArt() {
    artLibrary = MenuDemoArt(&textures);
    GMSetMenuArt(artLibrary);
  }

  void TearDown() override {
    GMSetMenuArt(nullptr);
    delete artLibrary;
    artLibrary = nullptr;
    GMCloseScreen(0);
    GMReleaseScreen(0);
    GMResetToolkit();
    for (CTexture* texture : textures) delete texture;
    RENDER_Shutdown2D();
    CRender::Shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    D3D8::RemoveAdapterProfile();
    QXGL::ForgetCaps();
    FileSystemTest::TearDown();
  }

  CTexture* Picture(const char* name, int width, int height, uint32_t argb) {
    return MenuDemoPicture(&textures, name, width, height, argb);
  }

  // One item pass over a cleared screen, draw run inside an item over the
  // whole screen; the back buffer is kept in pixels.
  void Pass(const std::function<void()>& draw, const char* golden = nullptr) {
    static std::function<void()> current;
    current = draw;
    const int slot = RENDER_Add2DItem(0, 0, kWidth, kHeight, [](Screen2DItem*, void*) { current(); }, nullptr, -1,
                                      nullptr, SCREEN2D_CLASS_TOP, 0);
    ASSERT_GE(slot, 0);
    DrawLayer(golden);
    RENDER_Remove2DItem(slot);
    current = nullptr;
  }
  // One item pass of the layer as it stands.
  void DrawLayer(const char* golden = nullptr) {
    CRender::BeginFrame(1);
    CRenderViewPort* viewport = RENDER_Get2DViewport();
    viewport->Begin();
    viewport->Clear();
    viewport->End();
    RENDER_Draw2DItems();
    int width = 0, height = 0;
    ASSERT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
    if (golden) {
      EXPECT_EQ(strictgolden::Compare(golden, pixels, width, height), "");
    }
    CRender::EndFrame(1);
  }
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * kWidth + x]; }

  std::vector<uint32_t> pixels;
  std::vector<CTexture*> textures;
  CTextureLibrary* artLibrary = nullptr;
};
