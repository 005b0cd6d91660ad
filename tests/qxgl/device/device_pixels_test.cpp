/*
 * Renders real pixels on the host's device at 64 by 64. One test clears and draws through buffers
 * the buffer manager made, then reads the back buffer. The other loses the device after filling a
 * buffer and compares the contents once Present has run. Both need SetUp to have initialised the
 * device and opened the context, since the Direct3D device is fetched from the library.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "host/d3d8/adapter_profile.h"
#include "host/d3d8/direct3d.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/caps/caps.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/back_buffer.h"

namespace {

using namespace D3D8;

// The host's own device (OpenGL; EGL when headless): a window context
// clears, the buffer manager's buffers draw a triangle, and the back buffer
// is read back.
class DevicePixels : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.Init());
    context = OpenLibraryContext(device, kSize);
    ASSERT_NE(context, nullptr);
  }
  void TearDown() override {
    device.Shutdown();
    QXGL::ForgetCaps();
  }

  // The back buffer as 0xAARRGGBB words, row by row.
  std::vector<uint32_t> ReadBack() { return ReadLibraryBackBuffer(kSize); }

  static constexpr int kSize = 64;
  QXGL::Device device;
  QXGL::DeviceContext* context = nullptr;
};

// Must match D3DFVF_XYZRHW | D3DFVF_DIFFUSE in order and size: four floats, then a 32-bit colour,
// 20 bytes in all. The positions are already in screen pixels, so no transform applies.
struct Vertex {
  float x, y, z, rhw;
  uint32_t colour;
};

TEST_F(DevicePixels, ClearsAndDrawsATriangleFromTheManagersBuffers) {
  D3D8::Device* d3d = QXGL::GetD3DDevice();
  ASSERT_NE(d3d, nullptr);
  // A right triangle over the lower-left half of the screen: (0, 0), (64, 64), (0, 64).
  static const Vertex vertices[3] = {{0, 0, 0.5f, 1, 0xFFFF0000u},
                                     {kSize, kSize, 0.5f, 1, 0xFFFF0000u},
                                     {0, kSize, 0.5f, 1, 0xFFFF0000u}};
  static const uint16_t indices[3] = {0, 1, 2};
  const uint32_t format = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
  QXGL::VertexBuffer* vertexBuffer =
      QXGL::CreateStaticVertexBuffer(sizeof vertices, sizeof(Vertex), D3DUSAGE_WRITEONLY, format, vertices, true);
  QXGL::IndexBuffer* indexBuffer = QXGL::CreateStaticIndexBuffer(sizeof indices, indices, D3DUSAGE_WRITEONLY, true);
  ASSERT_NE(vertexBuffer, nullptr);
  ASSERT_NE(indexBuffer, nullptr);

  // Blue is the background against the red triangle. Depth is cleared to 1, which puts the
  // triangle at 0.5 in front of it.
  d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FFu, 1.0f, 0);
  // Without culling, the winding of the three vertices does not matter.
  d3d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  d3d->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
  d3d->SetRenderState(D3DRS_LIGHTING, 0);
  // Selecting the second argument, set to diffuse below, passes the vertex colour through with no
  // texture bound.
  d3d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  d3d->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  d3d->BeginScene();
  d3d->SetVertexShader(format);
  d3d->SetStreamSource(0, vertexBuffer->buffer, sizeof(Vertex));
  d3d->SetIndices(indexBuffer->buffer, 0);
  EXPECT_TRUE(Succeeded(d3d->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1)));
  d3d->EndScene();

  // Read before Present, because a back buffer's contents need not survive being presented.
  const std::vector<uint32_t> pixels = ReadBack();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  // Rows lie one after another, so (3, 2) is element 2 * 64 + 3 = 131. The mask drops alpha, which
  // the test does not check.
  auto at = [&](int x, int y) { return pixels[y * kSize + x] & 0xFFFFFFu; };
  int covered = 0;
  for (int y = 0; y < kSize; ++y)
    for (int x = 0; x < kSize; ++x) {
      const uint32_t pixel = at(x, y);
      EXPECT_TRUE(pixel == 0xFF0000u || pixel == 0x0000FFu) << x << "," << y << " " << std::hex << pixel;
      // Leaving out the 64 diagonal pixels gives 2016 and counting them gives 2080; both lie
      // within 64 of the expected 2048.
      covered += pixel == 0xFF0000u;
      // Well inside or outside the diagonal, the colour is certain.
      if (x < y - 1) {
        EXPECT_EQ(pixel, 0xFF0000u) << x << "," << y;
      } else if (x > y + 1) {
        EXPECT_EQ(pixel, 0x0000FFu) << x << "," << y;
      }
    }
  // Half the screen, give or take the diagonal.
  EXPECT_NEAR(covered, kSize * kSize / 2, kSize);
  context->Present();
  QXGL::ReleaseVertexBuffer(vertexBuffer, 0);
  QXGL::ReleaseIndexBuffer(indexBuffer);
}

TEST_F(DevicePixels, BuffersComeBackThroughALostDevice) {
  // Nine bytes are given and the other 23 are zero; the comparison below covers all 32.
  static const uint8_t contents[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  QXGL::VertexBuffer* buffer = QXGL::CreateStaticVertexBuffer(32, 16, 0, 0, contents, false);
  ASSERT_NE(buffer, nullptr);
  LoseDevice(QXGL::GetD3DDevice(), 2);
  // Present is the one library call between the loss and the check, so recovering the device and
  // refilling the buffer must both happen by way of it.
  context->Present();
  EXPECT_EQ(QXGL::GetD3DDevice()->TestCooperativeLevel(), D3D_OK);
  uint8_t* data = nullptr;
  ASSERT_TRUE(buffer->Lock(0, 32, &data, D3DLOCK_READONLY));
  EXPECT_EQ(std::memcmp(data, contents, 32), 0);
  buffer->Unlock();
  QXGL::ReleaseVertexBuffer(buffer, 0);
}

}  // namespace
