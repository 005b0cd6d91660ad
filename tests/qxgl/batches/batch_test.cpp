// The batches on the recording device: which draws a flush makes, with which
// vertices, and when the batches flush.
#include "qxgl/batches/primitive_batch.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <vector>

#include "qxgl/state/device_cache.h"
#include "qxgl/state/state_fixture.h"

namespace {

using namespace statetest;
using qxgltest::FakeDeviceCall;

// Gives each test one untextured and one textured batch, both initialised. The logs are cleared
// after Init, so a test sees only the calls it causes itself.
class Batches : public StateTest {
 protected:
  void SetUp() override {
    StateTest::SetUp();
    batch.emplace();
    textured.emplace();
    ASSERT_EQ(batch->Init(), 1);
    ASSERT_EQ(textured->Init(), 1);
    ClearLogs();
  }
  // The batches go before the base fixture is torn down, the reverse of the order in SetUp.
  void TearDown() override {
    batch.reset();
    textured.reset();
    StateTest::TearDown();
  }
  // The user-memory draws so far: (type, primitive count).
  static std::vector<FakeDeviceCall> Draws() {
    std::vector<FakeDeviceCall> draws;
    for (const FakeDeviceCall& call : Log().calls)
      if (call.name == "DrawPrimitiveUP") draws.push_back(call);
    return draws;
  }
  // The x of each vertex of a user-memory draw (the tests number vertices by x).
  static std::vector<float> DrawnXs(size_t draw, uint32_t stride) {
    // Reads the first float of every stride bytes, so x must be the vertex's first member. The
    // draw index counts user-memory draws since the logs were cleared, and at() throws when there
    // was no such draw.
    std::vector<float> xs;
    const std::vector<uint8_t>& bytes = Log().userVertices.at(draw);
    for (size_t at = 0; at + stride <= bytes.size(); at += stride) {
      float x;
      std::memcpy(&x, &bytes[at], 4);
      xs.push_back(x);
    }
    return xs;
  }
  // Adds the numbers from "from" up to but not including "to". With w = 1 the division leaves x as
  // the number itself.
  void AddNumbered(uint32_t from, uint32_t to) {
    for (uint32_t i = from; i < to; ++i) batch->AddVertex({static_cast<float>(i), 0.0f, 0.0f, 1.0f}, 0xFFFFFFFFu);
  }

  std::optional<QXGL::PrimitiveBatch> batch;
  std::optional<QXGL::TexturedBatch> textured;
};

// One primitive type with enough vertices to overflow the store once: how many the first draw
// takes, and which ones the second draw must hold.
struct FullStoreCase {
  const char* name;
  int32_t type;
  uint32_t vertices;
  uint32_t firstDrawVertices;
  std::vector<float> secondDraw;  // the numbers of its vertices
};

// Vertices numbered 0, 1, ... from first to last.
std::vector<float> Numbers(uint32_t first, uint32_t last) {
  std::vector<float> numbers;
  // Both ends are included, unlike in AddNumbered: Numbers(16383, 16385) holds three values.
  for (uint32_t i = first; i <= last; ++i) numbers.push_back(static_cast<float>(i));
  return numbers;
}

std::vector<float> Join(std::vector<float> a, const std::vector<float>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Batches, AFullStoreIsDrawnAndStripsAndFansGoOnWithoutAGap) {
  // The store holds 16384 vertices. What the second draw repeats depends on the type: lists and
  // points repeat nothing, a line strip its last vertex, a triangle strip its last two, and a fan
  // its hub 0 and the last vertex. The strip of 16390 thus has 6 new vertices and 2 repeated ones,
  // 16382 to 16389.
  const FullStoreCase cases[] = {
      {"points", D3DPT_POINTLIST, 16385, 16384, {16384}},
      {"line list", D3DPT_LINELIST, 16386, 16384, Numbers(16384, 16385)},
      {"line strip", D3DPT_LINESTRIP, 16386, 16384, Numbers(16383, 16385)},
      // Flushed after vertex 16383, a multiple of 3: no triangle is split.
      {"triangle list", D3DPT_TRIANGLELIST, 16386, 16383, Numbers(16383, 16385)},
      {"triangle strip", D3DPT_TRIANGLESTRIP, 16390, 16384, Numbers(16382, 16389)},
      {"triangle fan", D3DPT_TRIANGLEFAN, 16387, 16384, Join({0}, Numbers(16383, 16386))},
  };
  for (const FullStoreCase& c : cases) {
    ClearLogs();
    // A change of type flushes, but the previous case ended with an empty batch, so no extra draw
    // gets into the count.
    batch->SetPrimitiveType(c.type);
    AddNumbered(0, c.vertices);
    batch->Flush();
    const std::vector<FakeDeviceCall> draws = Draws();
    ASSERT_EQ(draws.size(), 2u) << c.name;
    // The recorded call holds a primitive count, which is turned back into vertices here: a strip
    // of 16382 triangles stands for 16384 vertices.
    EXPECT_EQ(qxgltest::VerticesOf(draws[0].a, draws[0].b), c.firstDrawVertices) << c.name;
    EXPECT_EQ(DrawnXs(0, 16), Numbers(0, c.firstDrawVertices - 1)) << c.name;
    EXPECT_EQ(DrawnXs(1, 16), c.secondDraw) << c.name;
    EXPECT_EQ(batch->VertexCount(), 0u) << c.name;
  }
}

TEST_F(Batches, ATypeTheFullnessRuleDoesNotKnowNeverOverflowsTheStore) {
  // Type 7 lies one past D3DPT_TRIANGLEFAN, the last of the primitive types. The store must still
  // be emptied after 16384 vertices, which leaves the one numbered 16384 as the first of the next
  // load.
  batch->SetPrimitiveType(7);
  AddNumbered(0, 16385);
  EXPECT_EQ(Draws().size(), 1u);
  EXPECT_EQ(batch->VertexCount(), 1u);
  EXPECT_EQ(batch->Vertices()[0].x, 16384.0f);
}

TEST_F(Batches, ATriangleListFlushesRightAfterVertex16383) {
  batch->SetPrimitiveType(D3DPT_TRIANGLELIST);
  AddNumbered(0, 16382);
  EXPECT_TRUE(Draws().empty());
  // This adds a single vertex, the 16383rd, which completes triangle 5461 (3 * 5461 = 16383). The
  // draw must come at once and not wait for the next vertex.
  AddNumbered(16382, 16383);
  ASSERT_EQ(Draws().size(), 1u);
  EXPECT_EQ(Draws()[0], (FakeDeviceCall{"DrawPrimitiveUP", D3DPT_TRIANGLELIST, 5461, 16}));
}

TEST_F(Batches, OnlyAChangeOfPrimitiveTypeFlushes) {
  batch->SetPrimitiveType(D3DPT_TRIANGLELIST);
  AddNumbered(0, 3);
  batch->SetPrimitiveType(D3DPT_TRIANGLELIST);
  EXPECT_EQ(batch->VertexCount(), 3u);
  EXPECT_TRUE(Draws().empty());
  // The other state carries a different primitive type on purpose: taking it over would change the
  // meaning of the three vertices already collected.
  QXGL::GeoPrimState other;
  other.SetPrimitiveType(D3DPT_LINELIST);
  batch->SetState(other);
  EXPECT_EQ(batch->VertexCount(), 3u) << "a new state does not flush";
  EXPECT_EQ(batch->State().primitiveType, D3DPT_TRIANGLELIST) << "and keeps the batch's type";
  // The pending vertices are drawn with the old type, one triangle, before the new type takes
  // effect.
  batch->SetPrimitiveType(D3DPT_TRIANGLESTRIP);
  EXPECT_EQ(Draws(), (std::vector<FakeDeviceCall>{{"DrawPrimitiveUP", D3DPT_TRIANGLELIST, 1, 16}}));
  EXPECT_EQ(batch->VertexCount(), 0u);
}

TEST_F(Batches, EndingALineListEmptiesTheUntexturedBatchOnly) {
  batch->SetPrimitiveType(D3DPT_LINELIST);
  textured->SetPrimitiveType(D3DPT_LINELIST);
  for (float x : {0.0f, 1.0f}) {
    batch->AddVertex({x, 0, 0, 1}, 0xFFFFFFFFu);
    textured->AddVertex({x, 0, 0, 1}, 0xFFFFFFFFu, {0, 0, 1});
  }
  batch->EndPrimitive();
  textured->EndPrimitive();
  EXPECT_EQ(batch->VertexCount(), 0u);
  EXPECT_EQ(textured->VertexCount(), 2u);
  // One draw of one line: the untextured batch made it, while the textured one still holds its two
  // vertices.
  EXPECT_EQ(Draws(), (std::vector<FakeDeviceCall>{{"DrawPrimitiveUP", D3DPT_LINELIST, 1, 16}}));
  // Strips and fans end with their primitive on both; lists of points and
  // triangles stay.
  struct Case {
    int32_t type;
    bool keeps;
  };
  for (const Case& c : {Case{D3DPT_POINTLIST, true}, Case{D3DPT_TRIANGLELIST, true}, Case{D3DPT_LINESTRIP, false},
                        Case{D3DPT_TRIANGLESTRIP, false}, Case{D3DPT_TRIANGLEFAN, false}}) {
    // Each row's type differs from the one before, so this call flushes whatever the previous row
    // kept, and the count starts from 0 again.
    textured->SetPrimitiveType(c.type);
    for (int i = 0; i < 3; ++i) textured->AddVertex({0, 0, 0, 1}, 0, {0, 0, 1});
    textured->EndPrimitive();
    EXPECT_EQ(textured->VertexCount(), c.keeps ? 3u : 0u) << c.type;
  }
}

TEST_F(Batches, PositionsAreDividedByWAndCoordinatesByQ) {
  textured->SetPrimitiveType(D3DPT_POINTLIST);
  // With w = 2 the position becomes (1, -2, 0.5), and with q = 2 the coordinates become (0.25,
  // 1.5). Halving is exact in floating point, so plain equality will do.
  textured->AddVertex({2.0f, -4.0f, 1.0f, 2.0f}, 0x80402010u, {0.5f, 3.0f, 2.0f});
  ASSERT_EQ(textured->VertexCount(), 1u);
  const QXGL::TexturedBatchVertex& v = textured->Vertices()[0];
  EXPECT_EQ(v.x, 1.0f);
  EXPECT_EQ(v.y, -2.0f);
  EXPECT_EQ(v.z, 0.5f);
  EXPECT_EQ(v.colour, 0x80402010u);
  EXPECT_EQ(v.u, 0.25f);
  EXPECT_EQ(v.v, 1.5f);
}

TEST_F(Batches, AFlushSwitchesFogAndLightingOffAndSelectsTheVertexFormat) {
  // Fog and lighting are switched on first, so the flush has something to switch off. Clearing the
  // logs afterwards leaves only the flush's own writes to compare.
  QXGL::SetFogEnable(true);
  QXGL::SetLighting(true);
  QXGL::SetPixelShader(nullptr);
  ClearLogs();
  textured->SetPrimitiveType(D3DPT_POINTLIST);
  textured->AddVertex({0, 0, 0, 1}, 0, {0, 0, 1});
  textured->Flush();
  EXPECT_EQ(StateWrites(D3DRS_FOGENABLE), std::vector<uint32_t>{0});
  EXPECT_EQ(StateWrites(D3DRS_LIGHTING), std::vector<uint32_t>{0});
  // The cached values must follow the device, or a later request to switch fog or lighting on
  // could be dropped as already in force.
  EXPECT_FALSE(QXGL::GetCachedFog().enable);
  EXPECT_FALSE(QXGL::GetLighting());
  EXPECT_EQ(CallsNamed("SetVertexShader"), 1u);
  EXPECT_EQ(QXGL::TheCallCache().vertexShader, 0x142u);
  EXPECT_EQ(QXGL::GetCurrentPrimitiveType(), D3DPT_POINTLIST);
  textured->Flush();
  EXPECT_EQ(Draws().size(), 1u) << "an empty batch draws nothing";
}

TEST_F(Batches, InitSetsEachBatchsDrawingState) {
  EXPECT_EQ(batch->PrimitiveType(), D3DPT_POINTLIST);
  EXPECT_EQ(batch->State().textureEnable, 0);
  EXPECT_EQ(batch->State().alphaBlendMode, 1);
  EXPECT_EQ(textured->State().textureEnable, 1);
  EXPECT_EQ(textured->State().alphaBlendMode, 0);
  for (const QXGL::GeoPrimState* state : {&batch->State(), &textured->State()}) {
    EXPECT_EQ(state->cullEnable, 0);
    EXPECT_EQ(state->shading, 1);
  }
  // Lighting is switched on again so that the write made by the new batch's Init shows in the log.
  QXGL::SetLighting(true);
  ClearLogs();
  QXGL::PrimitiveBatch another;
  ASSERT_EQ(another.Init(), 1);
  EXPECT_EQ(StateWrites(D3DRS_LIGHTING), std::vector<uint32_t>{0});
}

}  // namespace
