// A textured quad drawn through the batch on the host's device, beside the
// same quad drawn directly, and against its golden picture.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "host/d3d8/direct3d.h"
#include "qxgl/back_buffer.h"
#include "qxgl/batches/primitive_batch.h"
#include "qxgl/effects/viewport.h"
#include "qxgl/methods/golden_png.h"
#include "qxgl/textures/tar.h"
#include "shape_support.h"

namespace {

using namespace D3D8;

constexpr int kSize = 64;

class BatchPixels : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.Init());
    ASSERT_NE(OpenLibraryContext(device, kSize), nullptr);
    checker = filledShape(8, 8, 32, [](int x, int y) {
      return (x / 2 + y / 2) % 2 ? pixel8888(255, 240, 240, 240) : pixel8888(255, 30, 60, 200);
    });
    ASSERT_NE(checker, nullptr);
    texture = QXGL::TAR::CreateFromShape(checker);
    ASSERT_NE(texture, nullptr);
    QXGL::ViewPort::SetViewMatrices(g_IdentityMatrix4, g_IdentityMatrix4);
  }
  void TearDown() override {
    if (texture) QXGL::TAR::Delete(texture);
    device.Shutdown();
    if (checker) SHAPE_free(checker);
  }
  static std::vector<uint32_t> Frame(const std::function<void()>& draw) {
    D3D8::Device* d3d = QXGL::GetD3DDevice();
    d3d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF202020u, 1.0f, 0);
    d3d->BeginScene();
    draw();
    d3d->EndScene();
    return ReadLibraryBackBuffer(kSize);
  }

  QXGL::Device device;
  Shape* checker = nullptr;
  QXGL::TAR* texture = nullptr;
};

TEST_F(BatchPixels, ATexturedQuadThroughTheBatchMatchesTheSameQuadDrawnDirectly) {
  // Two triangles over the middle of the target, coloured to modulate the texture.
  const uint32_t tint = 0xFFFFC080u;
  const std::vector<QXGL::TexturedBatchVertex> quad = {
      {-0.7f, 0.7f, 0.5f, tint, 0, 0},  {0.7f, 0.7f, 0.5f, tint, 1, 0},  {-0.7f, -0.7f, 0.5f, tint, 0, 1},
      {0.7f, 0.7f, 0.5f, tint, 1, 0},   {0.7f, -0.7f, 0.5f, tint, 1, 1}, {-0.7f, -0.7f, 0.5f, tint, 0, 1}};
  QXGL::TexturedBatch batch;
  ASSERT_EQ(batch.Init(), 1);
  batch.SetTAR(texture);
  batch.SetPrimitiveType(D3DPT_TRIANGLELIST);
  const std::vector<uint32_t> batched = Frame([&] {
    // Homogeneous positions and coordinates: the batch divides them out.
    for (const QXGL::TexturedBatchVertex& v : quad)
      batch.AddVertex({2 * v.x, 2 * v.y, 2 * v.z, 2}, v.colour, {3 * v.u, 3 * v.v, 3});
    batch.Flush();
  });
  // The batch's states stay on the device: the same vertices drawn directly.
  const std::vector<uint32_t> direct = Frame([&] {
    QXGL::GetD3DDevice()->SetVertexShader(0x142);
    QXGL::GetD3DDevice()->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(QXGL::TexturedBatchVertex));
  });
  ASSERT_EQ(batched.size(), static_cast<size_t>(kSize * kSize));
  EXPECT_EQ(batched, direct);
  EXPECT_NE(batched[32 * kSize + 32] & 0xFFFFFF, 0x202020u) << "the quad covers the middle";
  EXPECT_EQ(batched[2 * kSize + 2] & 0xFFFFFF, 0x202020u) << "and leaves the corner";
  EXPECT_EQ(goldentest::CompareWithGolden("batch_textured_quad", batched, kSize), "");
}

}  // namespace
