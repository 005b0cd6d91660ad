// Render-target textures and the debug output of the device's life.
#include <gtest/gtest.h>

#include <string>

#include "device_fixture.h"

namespace d3d8_test {
namespace {

using Targets = DeviceFixture;

// There is no colour in this vertex, so the pipeline takes white for it and the texture's colours
// come through unchanged, which lets the test compare them exactly.
struct UncolouredTexturedVertex {
  float x, y, z, rhw;
  float u, v;
};

TEST_F(Targets, ATextureDrawnIntoIsSampledTheRightWayUp) {
  Texture* target = nullptr;
  ASSERT_EQ(device->CreateTexture(8, 8, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8, D3DPOOL_DEFAULT, &target), D3D_OK);
  Surface* level = nullptr;
  ASSERT_EQ(target->GetSurfaceLevel(0, &level), D3D_OK);
  Surface* back = nullptr;
  Surface* depth = nullptr;
  // The back buffer and its depth surface are held so that they can be set again after drawing
  // into the texture. Each Get adds a reference, released at the end.
  ASSERT_EQ(device->GetRenderTarget(&back), D3D_OK);
  ASSERT_EQ(device->GetDepthStencilSurface(&depth), D3D_OK);

  // The texture's upper half red, its lower half blue.
  ASSERT_EQ(device->SetRenderTarget(level, nullptr), D3D_OK);
  // Right and bottom are exclusive: rows 0 to 3 and rows 4 to 7 of the 8 x 8 texture.
  const Rect upper{0, 0, 8, 4}, lower{0, 4, 8, 8};
  ASSERT_EQ(device->Clear(1, &upper, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->Clear(1, &lower, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0), D3DERR_INVALIDCALL);  // no depth now

  // Over the whole back buffer, v = 0 at the top.
  ASSERT_EQ(device->SetRenderTarget(back, depth), D3D_OK);
  const float w = kWidth, h = kHeight;
  const std::vector<UncolouredTexturedVertex> quad = {{0, 0, 0, 1, 0, 0}, {w, 0, 0, 1, 1, 0}, {0, h, 0, 1, 0, 1},
                                            {w, 0, 0, 1, 1, 0}, {w, h, 0, 1, 1, 1}, {0, h, 0, 1, 0, 1}};
  ASSERT_EQ(device->SetTexture(0, target), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_TEX1), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(UncolouredTexturedVertex)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  const std::vector<uint32_t> pixels = ReadBack();
  // Row 2 of 24 falls in the texture's first row, and row 21 in its last. If the target were
  // stored bottom up and not turned, the two colours would change places.
  EXPECT_EQ(pixels[2 * kWidth + 5], kRed);
  EXPECT_EQ(pixels[(kHeight - 3) * kWidth + 5], kBlue);

  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
  level->Release();
  back->Release();
  depth->Release();
  target->Release();
}

// The callback is a lambda that captures nothing, so what it collects must live in static storage.
// It outlasts a test, hence the clear before use.
std::string& DebugLines() {
  static std::string lines;
  return lines;
}

TEST_F(Targets, TheDebugOutputTellsOfLossesAndResets) {
  DebugLines().clear();
  SetDebugOutput([](const char* text) { DebugLines() += text; });
  LoseDevice(device);
  EXPECT_EQ(device->TestCooperativeLevel(), D3DERR_DEVICENOTRESET);
  PresentParameters p = FullScreen();
  ASSERT_EQ(device->Reset(&p), D3D_OK);
  // Switched off before the text is checked, so that the fixture's teardown adds nothing to it.
  SetDebugOutput(nullptr);
  EXPECT_NE(DebugLines().find("d3d8: device lost\n"), std::string::npos) << DebugLines();
  // The match stops after the size, leaving the rest of the line free to say more.
  EXPECT_NE(DebugLines().find("d3d8: device reset: 32x24"), std::string::npos) << DebugLines();
}

}  // namespace
}  // namespace d3d8_test
