// The device-skinned meshes' vertex program on the device, fed by the
// library's palette build, against the blend worked in double precision: each
// vertex's position turned by its entry's bones, weighted, then projected.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "modgen/shader_assembler.h"
#include "modgen/skinned_method.h"
#include "qxgl/methods/skinning.h"

namespace d3d8_test {
namespace {

struct SkinPoint {
  float x, y, z, entry;
  uint32_t colour;
};

// A palette entry word: the weight's float bits with the bone index in the low byte.
uint32_t Weighted(float weight, uint32_t bone) { return (std::bit_cast<uint32_t>(weight) & ~0xFFu) | bone; }

// The position (w = 1) turned by the entry's blend of bones, in double:
// out_i = sum over the entry's bones of weight x (row i of the bone . position);
// a one-matrix entry takes its bone whole.
void Blend(const std::vector<Matrix4>& bones, const uint32_t* entry, int matrices, const double in[4], double out[4]) {
  for (int i = 0; i < 4; ++i) {
    out[i] = 0;
    for (int k = 0; k < matrices; ++k) {
      const double weight = matrices == 1 ? 1.0 : double{std::bit_cast<float>(entry[k])};
      const Matrix4& bone = bones[entry[k] & 0xFF];
      double row = 0;
      for (int j = 0; j < 4; ++j) row += double{bone.m[4 * i + j]} * in[j];
      out[i] += weight * row;
    }
  }
}

class SkinProgram : public DeviceFixture {
 protected:
  void TearDown() override {
    QXGL::Palette() = QXGL::SkinningPalette{};
    DeviceFixture::TearDown();
  }
};

// Random bones (an affine part and a small projective row), random weights,
// and palettes of every mix of three-, two- and one-matrix entries within the
// device's budget. Each vertex is drawn as a point through a projection that
// takes the model's position, divided by its w, to the centre of pixel
// (16, 12) and magnifies what lies off it so that one pixel is about 1e-4:
// the device's point must land on that pixel or its neighbour.
TEST_F(SkinProgram, EveryKindOfEntryPlacesItsVerticesAsTheDoublePrecisionBlend) {
  std::mt19937 random(124);
  std::uniform_real_distribution<float> element(-2.0f, 2.0f), small(-0.1f, 0.1f), coordinate(-1.0f, 1.0f),
      unit(0.05f, 1.0f);
  const uint32_t declaration[] = {0x20000000u, 0x40030000u, 0x40040001u, D3DVSD_END};
  constexpr double kMagnify = 625.0;
  struct Mix {
    uint32_t counts[3];
  };
  const Mix mixes[] = {{{3, 4, 5}}, {{0, 0, 22}}, {{0, 6, 1}}, {{2, 0, 3}}, {{7, 15, 0}}, {{1, 1, 20}}};
  int drawn = 0;
  for (const Mix& mix : mixes) {
    const uint32_t entries = mix.counts[0] + mix.counts[1] + mix.counts[2];
    std::vector<Matrix4> bones(12);
    for (Matrix4& bone : bones) {
      for (int e = 0; e < 12; ++e) bone.m[e] = element(random);
      for (int e = 12; e < 15; ++e) bone.m[e] = small(random);
      bone.m[15] = 1.0f + small(random);
    }
    std::vector<uint32_t> layout(4 * entries, 0);
    for (uint32_t k = 0; k < entries; ++k) {
      const int matrices = k < mix.counts[0] ? 3 : k < mix.counts[0] + mix.counts[1] ? 2 : 1;
      float weights[3] = {unit(random), unit(random), unit(random)}, sum = 0;
      for (int i = 0; i < matrices; ++i) sum += weights[i];
      for (int i = 0; i < matrices; ++i)
        layout[4 * k + i] = Weighted(matrices == 1 ? 1.0f : weights[i] / sum, random() % bones.size());
    }
    QXGL::Palette().layout = {layout.data(), entries, {mix.counts[0], mix.counts[1], mix.counts[2]}};
    ASSERT_TRUE(QXGL::BuildPalette(bones.data(), static_cast<uint32_t>(bones.size()), true));
    ASSERT_EQ(device->SetVertexShaderConstant(4, QXGL::Palette().matrices, 4 * entries), D3D_OK);

    std::vector<uint32_t> tokens;
    std::string error;
    ASSERT_TRUE(modgen::assembleShader(modgen::DeviceSkinProgram(mix.counts), &tokens, &error)) << error;
    uint32_t shader = 0;
    ASSERT_EQ(device->CreateVertexShader(declaration, tokens.data(), &shader, 0), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
    for (uint32_t k = 0; k < entries; ++k)
      for (int vertex = 0; vertex < 3; ++vertex) {
        const SkinPoint point{coordinate(random), coordinate(random), coordinate(random), static_cast<float>(k),
                              0xFFFFFFFFu};
        const double in[4] = {point.x, point.y, point.z, 1.0};
        double out[4];
        const int matrices = k < mix.counts[0] ? 3 : k < mix.counts[0] + mix.counts[1] ? 2 : 1;
        Blend(bones, &layout[4 * k], matrices, in, out);
        ASSERT_GT(out[3], 0.1);
        const double at[2] = {out[0] / out[3], out[1] / out[3]};
        // Clip x = magnify (x - at.x w) + w/32, y likewise with w/24: pixel
        // (16, 12) of the 32 x 24 target when the device's blend is the model's.
        const float projection[4][4] = {
            {static_cast<float>(kMagnify), 0, 0, static_cast<float>(1.0 / 32 - kMagnify * at[0])},
            {0, static_cast<float>(kMagnify), 0, static_cast<float>(1.0 / 24 - kMagnify * at[1])},
            {0, 0, 0, 0.5f},
            {0, 0, 0, 1}};
        // The rows' w column multiplies the blended w: the projection is exact
        // for the blend's homogeneous position.
        ASSERT_EQ(device->SetVertexShaderConstant(0, projection, 4), D3D_OK);
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_POINTLIST, 1, &point, sizeof point), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        const std::vector<uint32_t> pixels = ReadBack();
        int lit = 0, near = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
          for (uint32_t x = 0; x < kWidth; ++x) {
            if (pixels[y * kWidth + x] == 0xFF000000u) continue;
            ++lit;
            near += std::abs(static_cast<int>(x) - 16) <= 1 && std::abs(static_cast<int>(y) - 12) <= 1;
          }
        EXPECT_EQ(lit, 1) << "entry " << k << " of " << entries << " (" << matrices << " matrices)";
        EXPECT_EQ(near, 1) << "entry " << k << " of " << entries << " (" << matrices << " matrices)";
        ++drawn;
      }
    EXPECT_EQ(device->DeleteVertexShader(shader), D3D_OK);
  }
  EXPECT_EQ(drawn, 3 * (12 + 22 + 7 + 5 + 22 + 22));
}

}  // namespace
}  // namespace d3d8_test
