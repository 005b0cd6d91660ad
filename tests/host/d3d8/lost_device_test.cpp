// A scripted loss: the device answers lost, then not reset, refuses to reset
// while default-pool resources live, and draws again once reset.
#include <gtest/gtest.h>

#include "device_fixture.h"

namespace d3d8_test {
namespace {

using LostDevice = DeviceFixture;

// Walks through one whole loss in order: lost, not reset, a refused reset, an accepted one, then
// drawing at a new size. Each step relies on the state left by the one before.
TEST_F(LostDevice, WaitsOutTheLossThenResetsOnceDefaultPoolResourcesAreGone) {
  VertexBuffer* buffer = MakeVertexBuffer<ColouredVertex>({{0, 0, 0, 1, kRed}}, D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF000000u, 1.0f, 0), D3D_OK);
  // The 2 is the number of TestCooperativeLevel calls that still answer lost; the third one
  // answers not reset.
  LoseDevice(device, 2);

  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3DERR_DEVICELOST);
  PresentParameters p = FullScreen();
  // Neither this Reset nor the Present before it uses up one of the two lost answers.
  EXPECT_EQ(device->Reset(&p), D3DERR_DEVICELOST);  // still away
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICELOST);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);

  // While lost, clears and draws succeed and change nothing.
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  // Still the black from the clear before the loss, not the red that was just accepted.
  EXPECT_EQ(ReadBack()[0], 0xFF000000u);

  // The buffer is still alive: no reset.
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
  // A refused reset leaves the device waiting, so the caller can release what is in the way and
  // try again.
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  buffer->Release();
  // A size unlike the first one, so the checks below can tell a new back buffer from the old.
  p = FullScreen(16, 8);
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
  EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  // The new back buffer has the new size and draws again.
  Surface* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  SurfaceDesc desc{};
  ASSERT_EQ(back->GetDesc(&desc), D3D_OK);
  EXPECT_EQ(desc.Width, 16u);
  EXPECT_EQ(desc.Height, 8u);
  back->Release();
  // The triangle covers the upper left half of the 16 x 8 target, so pixel 1,1 lies well inside
  // it.
  buffer = MakeVertexBuffer<ColouredVertex>({{0, 0, 0.5f, 1, kRed}, {16, 0, 0.5f, 1, kRed}, {0, 8, 0.5f, 1, kRed}},
                                            D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
  // Reset drops bindings, so the format and the stream are set again before the draw.
  ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, buffer, sizeof(ColouredVertex)), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  // Row 1, column 1, with the new width of 16 as the row length.
  EXPECT_EQ(ReadBack(16, 8)[1 * 16 + 1], kRed);
  ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), D3D_OK);
  buffer->Release();
}

TEST_F(LostDevice, AHeldBackBufferOrAScriptedFailureRefusesTheReset) {
  // No lost answers, so the device is ready for a reset at once, and one reset is scripted to
  // fail.
  LoseDevice(device, 0, 1);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  Surface* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  PresentParameters p = FullScreen();
  // Refused because of the held surface. This does not use up the scripted failure, which still
  // strikes after the release.
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);
  back->Release();
  EXPECT_EQ(device->Reset(&p), D3DERR_INVALIDCALL);  // the scripted failure
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  // The same parameters are accepted once both obstacles are gone.
  EXPECT_EQ(device->Reset(&p), D3D_OK);
  EXPECT_EQ(device->TestCooperativeLevel(), D3D_OK);
}

// Resets a device that was never lost, which is allowed too.
TEST_F(LostDevice, ResetReturnsStatesToTheirDefaultsAndDropsBindings) {
  Texture* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  PresentParameters p = FullScreen();
  ASSERT_EQ(device->Reset(&p), D3D_OK);  // a managed texture does not stop it
  // Starts as 0, so the default culling mode has to come from the call.
  uint32_t cull = 0;
  ASSERT_EQ(device->GetRenderState(D3DRS_CULLMODE, &cull), D3D_OK);
  EXPECT_EQ(cull, D3DCULL_CCW);
  BaseTexture* bound = nullptr;
  ASSERT_EQ(device->GetTexture(0, &bound), D3D_OK);
  EXPECT_EQ(bound, nullptr);
  // Release returns the references left. Zero means that only the test's own was remaining, so the
  // reset gave back the one taken by the binding.
  EXPECT_EQ(texture->Release(), 0u);  // the device held it no longer
}

}  // namespace
}  // namespace d3d8_test
