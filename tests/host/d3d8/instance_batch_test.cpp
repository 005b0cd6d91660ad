// Instance batches: draws kept between BeginInstances and EndInstances give
// the pixels of the same draws made one by one, with one driver call per run
// of draws that differ only in their world matrices.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>

#include "device_fixture.h"

namespace d3d8_test {
namespace {

// Draws small coloured quads from a shared vertex and index buffer, with and without instance
// batching, and checks both the pixels and the number of driver calls. The fixture splits a frame
// into opening, quad draws, buffer refills and closing with a read-back, so a test can put changes
// between draws. Random frames are replayed in both ways and must match exactly, while a table of
// short sequences fixes how many calls each one costs. BeginInstances and EndInstances are called
// inside a scene, and the end of the batch comes before the end of the scene.
struct PlainVertex {
  float x, y, z;
  uint32_t colour;
};

constexpr uint32_t kFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;
// Its alpha is 0x80, so quads in this colour look different with blending on and off.
constexpr uint32_t kGreen = 0x8000FF00u;

// Two "variations" in one buffer: a red quad at base vertex 0, a blue one at 4.
std::vector<PlainVertex> TwoQuads(uint32_t first = kRed, uint32_t second = kBlue) {
  // Eight vertices, four corners in turn for each colour. The same six indices pick vertices 0 to
  // 3 or, with base 4, vertices 4 to 7.
  std::vector<PlainVertex> quads;
  for (uint32_t colour : {first, second})
    for (const auto& [x, y] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}})
      quads.push_back({x, y, 0.5f, colour});
  return quads;
}

Matrix Placed(float x, float y, float scale) {
  Matrix m{};
  m.m[0][0] = m.m[1][1] = scale;
  m.m[2][2] = m.m[3][3] = 1.0f;
  m.m[3][0] = x;
  m.m[3][1] = y;
  return m;
}

class InstanceBatch : public DeviceFixture {
 protected:
  void SetUp() override {
    DeviceFixture::SetUp();
    // A failed assertion in the base SetUp returns only from that function, so the device is
    // checked again before use.
    ASSERT_NE(device, nullptr);
    vertices = MakeVertexBuffer(TwoQuads(), kFvf);
    indices = MakeIndexBuffer({0, 1, 2, 0, 2, 3});
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    // The blend factors are fixed here, and tests switch only the enable flag.
    ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(kFvf), D3D_OK);
    ASSERT_EQ(device->SetStreamSource(0, vertices, sizeof(PlainVertex)), D3D_OK);
  }
  void TearDown() override {
    // SetUp may have stopped early, so the device and both buffers are checked for null. Bindings
    // are dropped before the buffers are released.
    if (device) {
      device->SetStreamSource(0, nullptr, 0);
      device->SetIndices(nullptr, 0);
    }
    if (vertices) vertices->Release();
    if (indices) indices->Release();
    DeviceFixture::TearDown();
  }
  void Begin() {
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGrey, 1.0f, 0), D3D_OK);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
  }
  // One quad: the variation's base vertex, placed by its world matrix.
  void Draw(uint32_t base, const Matrix& world) {
    // Base and matrix are set for each quad, even when they have not changed, so batching has to
    // cope with repeated settings.
    ASSERT_EQ(device->SetIndices(indices, base), D3D_OK);
    ASSERT_EQ(device->SetTransform(D3DTS_WORLD, &world), D3D_OK);
    ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), D3D_OK);
  }
  void Refill(const std::vector<PlainVertex>& quads) {
    uint8_t* data = nullptr;
    // Offset and size 0 lock the whole buffer. Draws made before the refill must still show the
    // old contents. The caller may pass at most the eight vertices the buffer was made with.
    ASSERT_EQ(vertices->Lock(0, 0, &data, D3DLOCK_DISCARD), D3D_OK);
    std::memcpy(data, quads.data(), quads.size() * sizeof(PlainVertex));
    ASSERT_EQ(vertices->Unlock(), D3D_OK);
  }
  std::vector<uint32_t> End() {
    EXPECT_EQ(device->EndScene(), D3D_OK);
    return ReadBack();
  }

  VertexBuffer* vertices = nullptr;
  IndexBuffer* indices = nullptr;
};

// One step of a random frame: a quad, or a change between quads.
struct Step {
  // The kind decides which fields count: base and world for a quad, quads for a refill, blend for
  // a blend change. The others are left empty.
  enum Kind { kQuad, kRefill, kBlend } kind;
  uint32_t base;
  Matrix world;
  std::vector<PlainVertex> quads;
  uint32_t blend;
};

std::vector<Step> RandomFrame(uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> place(-1.0f, 1.0f), size(0.05f, 0.6f);
  std::vector<Step> steps;
  for (int i = 0; i < 60; ++i) {
    // Of ten rolls, 0 refills, 1 changes blending and the other eight draw, so draws mostly come
    // in runs that a batch can join.
    const uint32_t roll = random() % 10;
    if (roll == 0) {
      // A dynamic buffer filled again: with the same bytes or other colours.
      steps.push_back({Step::kRefill, 0, {}, random() % 2 ? TwoQuads() : TwoQuads(kGreen, kRed), 0});
    } else if (roll == 1) {
      steps.push_back({Step::kBlend, 0, {}, {}, static_cast<uint32_t>(random() % 2)});
    } else {
      // Base 0 is chosen two times in three, which gives both longer runs and switches between
      // variations.
      steps.push_back({Step::kQuad, random() % 3 ? 0u : 4u, Placed(place(random), place(random), size(random)), {}, 0});
    }
  }
  return steps;
}

TEST_F(InstanceBatch, KeptDrawsGiveThePixelsOfTheSameDrawsMadeOneByOne) {
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    // The steps are built once and replayed by both passes, so only the batching differs.
    const std::vector<Step> steps = RandomFrame(seed);
    std::vector<uint32_t> frames[2];
    for (int batched = 0; batched < 2; ++batched) {
      // The pass before may have left other colours and blending on, so both are put back first.
      Refill(TwoQuads());
      ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0), D3D_OK);
      Begin();
      if (batched) device->BeginInstances();
      for (const Step& step : steps) {
        if (step.kind == Step::kQuad) Draw(step.base, step.world);
        if (step.kind == Step::kRefill) Refill(step.quads);
        if (step.kind == Step::kBlend) {
          ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, step.blend), D3D_OK);
        }
      }
      if (batched) device->EndInstances();
      frames[batched] = End();
    }
    // Exact equality, with no tolerance: overlapping and blended quads expose any change in draw
    // order.
    ASSERT_EQ(frames[0], frames[1]) << "seed " << seed;
    // Two empty frames would also be equal, so at least one pixel must differ from the grey
    // background.
    ASSERT_NE(std::count(frames[0].begin(), frames[0].end(), kGrey), static_cast<long>(frames[0].size()));
  }
}

struct CountCase {
  const char* name;
  // Per quad: its base vertex; -1 for a change made before the next quad.
  std::vector<int> bases;
  // The change is made at each -1 in bases, except kLightingOn, which is made once before the
  // first quad.
  enum Change { kNone, kBlendOn, kSameBytes, kOtherBytes, kLightingOn } change;
  uint64_t driverCalls;
};

// Found by GoogleTest through the argument's namespace; it prints the case name in place of the
// raw bytes.
void PrintTo(const CountCase& c, std::ostream* out) { *out << c.name; }

class InstanceBatchCounts : public InstanceBatch, public testing::WithParamInterface<CountCase> {};

TEST_P(InstanceBatchCounts, OneDriverCallPerRunOfKeptDraws) {
  const CountCase& c = GetParam();
  Refill(TwoQuads());
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0), D3D_OK);
  Begin();
  // Only the difference from this count is checked, so earlier calls do not matter.
  const uint64_t before = device->DriverDrawCalls();
  device->BeginInstances();
  if (c.change == CountCase::kLightingOn) {
    ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
  }
  // Each quad is 0.1 wide and the next is placed 0.1 further on, so the quads of a case differ
  // only in their matrices and sit side by side.
  float x = -0.9f;
  for (int base : c.bases) {
    if (base >= 0) {
      Draw(static_cast<uint32_t>(base), Placed(x, 0.0f, 0.05f));
      x += 0.1f;
      continue;
    }
    if (c.change == CountCase::kBlendOn) {
      ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
    }
    if (c.change == CountCase::kSameBytes) Refill(TwoQuads());
    if (c.change == CountCase::kOtherBytes) Refill(TwoQuads(kGreen, kBlue));
  }
  // Draws still kept are issued by this call at the latest, so the counter is read after it.
  device->EndInstances();
  EXPECT_EQ(device->DriverDrawCalls() - before, c.driverCalls);
  End();
}

// Only neighbouring draws are joined: 0 0 0 4 4 4 costs two calls, but 0 4 0 4 0 4 costs six. A
// refill with identical bytes does not break a run, while other bytes do. Lit draws go out one by
// one, so four quads cost four calls.
INSTANTIATE_TEST_SUITE_P(
    Runs, InstanceBatchCounts,
    testing::Values(CountCase{"OneVariation", {0, 0, 0, 0, 0, 0}, CountCase::kNone, 1},
                    CountCase{"TwoRunsOfVariations", {0, 0, 0, 4, 4, 4}, CountCase::kNone, 2},
                    CountCase{"AlternatingVariations", {0, 4, 0, 4, 0, 4}, CountCase::kNone, 6},
                    CountCase{"AStateChangeBetween", {0, 0, 0, -1, 0, 0, 0}, CountCase::kBlendOn, 2},
                    CountCase{"TheBufferFilledAgainAlike", {0, 0, 0, -1, 0, 0, 0}, CountCase::kSameBytes, 1},
                    CountCase{"TheBufferFilledOtherwise", {0, 0, 0, -1, 0, 0, 0}, CountCase::kOtherBytes, 2},
                    CountCase{"LitDrawsAreNotKept", {0, 0, 0, 0}, CountCase::kLightingOn, 4}),
    [](const testing::TestParamInfo<CountCase>& info) { return std::string(info.param.name); });

TEST_F(InstanceBatch, ReadingTheTargetDrawsWhatIsKeptFirst) {
  Begin();
  device->BeginInstances();
  Draw(0, Placed(0.0f, 0.0f, 1.0f));
  // The quad is still kept at this point, so the red centre shows that reading back forces it out.
  const std::vector<uint32_t> pixels = ReadBack();
  EXPECT_EQ(pixels[(kHeight / 2) * kWidth + kWidth / 2], kRed);
  const uint64_t calls = device->DriverDrawCalls();
  device->EndInstances();
  // The kept draw has already been issued, so ending the batch must not issue it a second time.
  EXPECT_EQ(device->DriverDrawCalls(), calls);
  End();
}

}  // namespace
}  // namespace d3d8_test
