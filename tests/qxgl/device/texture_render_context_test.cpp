/*
 * Binds textures as render targets on the host's device and checks by pixels where drawing lands.
 * BindTargets ties a colour and a depth texture to a texture render context through binding nodes,
 * whose totals are counted across contexts. The tests follow those counts and the held surfaces
 * through rebinding, deletion and a device reset, which Present carries out after LoseDevice.
 * DrawsIntoTexture supplies the pixel check and needs a colour texture bound first.
 */
#include <gtest/gtest.h>

#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/direct3d.h"
#include "qxgl/back_buffer.h"
#include "qxgl/caps/caps.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/device/target_bindings.h"
#include "qxgl/effects/effect.h"
#include "qxgl/textures/tar.h"
#include "qxgl/textures/tar_shared.h"
#include "qxgl/views/view.h"

namespace {

using namespace D3D8;

// Texture render contexts on the host's own device: views begun on them draw
// into their textures, and a device reset gives them the re-made textures.
class TextureRenderContextTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.Init());
    context = OpenLibraryContext(device, kScreen);
    ASSERT_NE(context, nullptr);
    colour = QXGL::TAR::CreateRenderTarget(kTarget, kTarget, 32);
    depth = QXGL::TAR::CreateDepthTarget(context, kTarget, kTarget, 16);
    ASSERT_NE(colour, nullptr);
    ASSERT_NE(depth, nullptr);
    target = device.CreateTextureRenderContext();
    ASSERT_NE(target, nullptr);
  }
  void TearDown() override {
    // The context goes before its textures, so its bindings are gone when they are deleted. The
    // test for null covers a SetUp that stopped early.
    if (target) device.DeleteTextureRenderContext(target);
    QXGL::TAR::Delete(colour);
    QXGL::TAR::Delete(depth);
    device.Shutdown();
    QXGL::ForgetCaps();
    // The counts are global, so a node left over here would upset the counts in the next test.
    EXPECT_EQ(QXGL::ColourBindingCount(), 0);
    EXPECT_EQ(QXGL::DepthBindingCount(), 0);
  }

  // Begins a view on the texture context, clears it to the colour and tells
  // whether level 0 of the colour texture's current Direct3D texture took it.
  bool DrawsIntoTexture(uint32_t clearColour) {
    // Made anew for this one clear and destroyed before the pixels are read, so no view is left on
    // the context between calls.
    QXGL::View* view = target->CreateView();
    if (!view) return false;
    view->SetViewport(0, 0, kTarget, kTarget, 0, 1);
    view->SetClearColour(clearColour);
    view->Begin();
    // Direct3D rejects a depth clear when no depth buffer is set, so the flag is added only if the
    // context holds a depth surface.
    view->Clear(D3DCLEAR_TARGET | (target->GetDepthSurface() ? D3DCLEAR_ZBUFFER : 0u));
    view->End();
    target->DestroyView(view);
    Surface* level = nullptr;
    // The texture is asked for at this point because a reset replaces it. GetSurfaceLevel adds a
    // reference, which the Release below gives back.
    if (!colour->GetTexture() || Failed(colour->GetTexture()->GetSurfaceLevel(0, &level))) return false;
    // Zeroed so that pBits stays null if the lock fails, which is how the unlock below knows
    // whether there is anything to undo.
    LockedRect locked{};
    bool all = Succeeded(level->LockRect(&locked, nullptr, D3DLOCK_READONLY));
    // Pitch counts bytes and may exceed the 16 * 4 = 64 that a row of pixels takes, so the row
    // offset is added before the cast to words. The first mismatch ends the outer loop.
    for (int y = 0; all && y < kTarget; ++y)
      for (int x = 0; x < kTarget; ++x)
        all = all && (reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(locked.pBits) + y * locked.Pitch)[x] &
                      0xFFFFFFu) == (clearColour & 0xFFFFFFu);
    if (locked.pBits) level->UnlockRect();
    level->Release();
    return all;
  }

  static constexpr int kScreen = 32;
  // Differs from the screen size, so a context that kept the window's size would be noticed.
  static constexpr int kTarget = 16;
  QXGL::Device device;
  QXGL::DeviceContext* context = nullptr;
  QXGL::TAR* colour = nullptr;
  QXGL::TAR* depth = nullptr;
  QXGL::TextureRenderContext* target = nullptr;
};

TEST_F(TextureRenderContextTest, BindTargetsTakesTheSizeDepthsAndSurfacesOfItsTextures) {
  EXPECT_EQ(target->BindTargets(colour, depth), 1);
  float width = 0, height = 0;
  target->GetSize(width, height);
  EXPECT_EQ(width, kTarget);
  EXPECT_EQ(height, kTarget);
  EXPECT_EQ(target->GetColourBits(), 32);
  EXPECT_EQ(target->GetDepthBits(), 16);
  EXPECT_EQ(target->GetDepthSurface(), depth->GetDepthSurface());
  EXPECT_EQ(QXGL::ColourBindingCount(), 1);
  EXPECT_EQ(QXGL::DepthBindingCount(), 1);
  EXPECT_TRUE(DrawsIntoTexture(0xFF123456u));
}

TEST_F(TextureRenderContextTest, BindingAgainReplacesTheNodesAndNoDepthTextureStillGetsADepthNode) {
  target->BindTargets(colour, depth);
  EXPECT_EQ(target->BindTargets(colour, nullptr), 1);
  // The new binding drops the old depth surface and its bit count, yet a depth node without a
  // texture takes the old node's place, so both counts stay at 1.
  EXPECT_EQ(target->GetDepthSurface(), nullptr);
  EXPECT_EQ(target->GetDepthBits(), 0);
  EXPECT_EQ(QXGL::ColourBindingCount(), 1);
  EXPECT_EQ(QXGL::DepthBindingCount(), 1);

  QXGL::TextureRenderContext* second = device.CreateTextureRenderContext();
  // Both contexts share the same textures, but nodes belong to a context: the colour count rises
  // to 2, and deleting the second context takes away its own nodes alone.
  second->BindTargets(colour, depth);
  EXPECT_EQ(QXGL::ColourBindingCount(), 2);
  device.DeleteTextureRenderContext(second);
  EXPECT_EQ(QXGL::ColourBindingCount(), 1);
  EXPECT_EQ(QXGL::DepthBindingCount(), 1);
}

TEST_F(TextureRenderContextTest, AViewBegunOnTheContextDrawsIntoTheTextureNotTheBackBuffer) {
  // Blackens the back buffer first, so any other colour found there afterwards must have come from
  // the view.
  QXGL::GetD3DDevice()->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0);
  target->BindTargets(colour, depth);
  EXPECT_TRUE(DrawsIntoTexture(0xFF20C040u));
  for (uint32_t pixel : ReadLibraryBackBuffer(kScreen)) EXPECT_EQ(pixel & 0xFFFFFFu, 0u);
}

TEST_F(TextureRenderContextTest, ADeviceResetGivesTheContextTheRemadeTexturesSurfaces) {
  target->BindTargets(colour, depth);
  LoseDevice(QXGL::GetD3DDevice(), 1);
  context->Present();
  // The reset went through: the held surfaces were let go before it.
  EXPECT_EQ(QXGL::GetD3DDevice()->TestCooperativeLevel(), D3D_OK);
  ASSERT_NE(colour->GetTexture(), nullptr);
  EXPECT_TRUE(DrawsIntoTexture(0xFF805010u));
  EXPECT_EQ(target->GetDepthSurface(), depth->GetDepthSurface());
  // The equality above would also hold if both surfaces were null.
  EXPECT_NE(target->GetDepthSurface(), nullptr);
  EXPECT_EQ(QXGL::ColourBindingCount(), 1);
  EXPECT_EQ(QXGL::DepthBindingCount(), 1);
}

TEST_F(TextureRenderContextTest, ADepthNodeWithoutATextureIsDroppedAtAReset) {
  target->BindTargets(colour, nullptr);
  LoseDevice(QXGL::GetD3DDevice(), 1);
  context->Present();
  EXPECT_EQ(QXGL::ColourBindingCount(), 1);
  // The node has no texture to take a new surface from after the reset, so it goes, while the
  // colour node is restored.
  EXPECT_EQ(QXGL::DepthBindingCount(), 0);
  EXPECT_TRUE(DrawsIntoTexture(0xFF0000FFu));
}

TEST_F(TextureRenderContextTest, DeletingABoundTextureLeavesNoContextDrawingIntoIt) {
  target->BindTargets(colour, depth);
  QXGL::TAR::Delete(colour);
  // Keeps TearDown from deleting the same texture twice.
  colour = nullptr;
  // Deleting the texture has to reach into the context that holds its surface and remove the
  // colour node; the depth node is untouched.
  EXPECT_EQ(target->GetRenderTargetSurface(), nullptr);
  EXPECT_EQ(QXGL::ColourBindingCount(), 0);
  EXPECT_EQ(QXGL::DepthBindingCount(), 1);
  // A reset still goes through and restores the depth surface alone.
  LoseDevice(QXGL::GetD3DDevice(), 1);
  context->Present();
  EXPECT_EQ(QXGL::GetD3DDevice()->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(target->GetDepthSurface(), depth->GetDepthSurface());
}

TEST_F(TextureRenderContextTest, OpeningClearsTheRunsTextureBindings) {
  // These bindings are set through free functions and not through the context, so Open has to
  // clear them itself or textures from before would stay bound.
  QXGL::SetTextureBinding(0, colour);
  QXGL::SetTextureBinding(7, depth);
  ASSERT_EQ(context->Open(), 1);
  EXPECT_EQ(QXGL::GetTextureBinding(0), nullptr);
  EXPECT_EQ(QXGL::GetTextureBinding(7), nullptr);
}

}  // namespace
