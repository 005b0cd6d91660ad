// Immediate drawing on the recording device: the vertices each call gives
// the batch, the registered objects, and the colour and vector helpers.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"
#include "platform/math/vecmath.h"
#include "platform/memory/memory.h"
#include "qxgl/batches/primitive_batch.h"
#include "qxgl/models/model_fixture.h"

namespace {

using modeltest::ModelText;
using qxgltest::Log;

// Sets up the shader slots, render states and primitive batches on top of the model fixture. The
// device's log keeps the raw vertex bytes of each draw, which Positions and Textured turn back
// into vertices for comparison.
class ImmediateDraw : public modeltest::ModelTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    ModelTest::SetUp();
    CRender::ResetShaderSlots();
    CRender::InitRenderStates();
    CRender::CreatePrimitiveBatches();
    // A shape is a 16-byte header followed by its pixels, here 8 x 8 of 4 bytes each, all 0xFF: 16
    // + 256 = 272 bytes.
    std::vector<uint8_t> pixels(16 + 8 * 8 * 4, 0xFF);
    Shape header{SHAPE_8888, 8, 8, {0, 0}, 0};
    // The header overwrites the first 16 bytes of the fill and leaves the white pixels behind it.
    std::memcpy(pixels.data(), &header, 16);
    entry = pixels;
    whole.Init(reinterpret_cast<Shape*>(entry.data()), "whol", false);
    // Drops whatever the setup logged, so that draw 0 is the test's own first draw.
    ClearLogs();
  }
  // Undoes SetUp in reverse, with the batches, states and shader slots going before the device
  // fixture beneath them.
  void TearDown() override {
    CRender::DestroyPrimitiveBatches();
    CRender::ReleaseRenderStates();
    CRender::ResetShaderSlots();
    ModelTest::TearDown();
  }
  // The positions (x, y) of the vertices of draw k.
  template <class Vertex>
  static std::vector<std::pair<float, float>> Positions(size_t k) {
    std::vector<std::pair<float, float>> out;
    // A draw that never happened gives an empty list, so the comparison fails instead of reading
    // past the log.
    if (k >= Log().userVertices.size()) return out;
    const std::vector<uint8_t>& bytes = Log().userVertices[k];
    // Vertex must be the type the draw used, since its size is the step through the bytes. A wrong
    // type would read positions out of other fields.
    for (size_t at = 0; at + sizeof(Vertex) <= bytes.size(); at += sizeof(Vertex)) {
      Vertex v;
      // Copied out rather than cast, because the log is plain bytes with no vertex objects in it.
      std::memcpy(&v, bytes.data() + at, sizeof v);
      out.emplace_back(v.x, v.y);
    }
    return out;
  }
  // The whole vertices of draw k, for checks on colour and texture coordinates. It does not test
  // k, so the caller first asserts the number of draws.
  static std::vector<QXGL::TexturedBatchVertex> Textured(size_t k) {
    std::vector<QXGL::TexturedBatchVertex> out(Log().userVertices[k].size() / sizeof(QXGL::TexturedBatchVertex));
    std::memcpy(out.data(), Log().userVertices[k].data(), out.size() * sizeof(QXGL::TexturedBatchVertex));
    return out;
  }
  // The bytes handed to the texture. Declared before it, so they are destroyed after it.
  std::vector<uint8_t> entry;
  CTexture whole;
};

// Corner k sits at (k, 10 k).
const Vector4 kCorners[4] = {{0, 0, 0, 1}, {1, 10, 0, 1}, {2, 20, 0, 1}, {3, 30, 0, 1}};
// The low byte is the corner's number, so a colour found in a vertex tells which corner it came
// from.
const uint32_t kColours[4] = {0xFF000000u, 0xFF000001u, 0xFF000002u, 0xFF000003u};

// The expected positions for a list of corner numbers: {1, 3} gives (1, 10), (3, 30).
std::vector<std::pair<float, float>> CornersAt(std::initializer_list<int> order) {
  std::vector<std::pair<float, float>> out;
  for (int k : order) out.emplace_back(kCorners[k].x, kCorners[k].y);
  return out;
}

TEST_F(ImmediateDraw, EveryCallGivesItsVerticesInTheTablesOrder) {
  const uint16_t triangle[3] = {2, 0, 3};
  const uint16_t quad[4] = {0, 1, 2, 3};
  const Vector4 uv[4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {1, 1, 0, 0}, {0, 1, 0, 0}};
  CRender::DrawLine(kCorners[1], kCorners[3], kColours[1], kColours[3], nullptr);
  CRender::DrawIndexedTriangles(1, triangle, kCorners, kColours, nullptr);
  CRender::DrawIndexedQuads(1, quad, kCorners, kColours, nullptr);
  // This call takes a corner and a size, so (1, 2) with 3 x 4 ends at (4, 6). DrawTextureRect
  // below takes two opposite corners instead, and (5, 6) to (7, 9) come out as given.
  CRender::DrawFilledRect(1, 2, 3, 4, 0.5f, 0xFF00FF00u, nullptr);
  CRender::DrawQuad(kCorners, kColours, nullptr);
  CRender::DrawTexturedQuad(kCorners, kColours, uv, &whole, nullptr);
  CRender::DrawTextureRect(5, 6, 0, 7, 9, &whole, 0xFFFFFFFFu);
  // Each of the seven calls has to reach the device as a draw of its own; the checks below use the
  // call's place as the draw number.
  ASSERT_EQ(Log().userVertices.size(), 7u);
  const auto& p = Positions<QXGL::BatchVertex>;
  EXPECT_EQ(p(0), CornersAt({1, 3}));
  EXPECT_EQ(p(1), CornersAt({2, 0, 3}));
  EXPECT_EQ(p(2), CornersAt({0, 1, 2, 0, 2, 3})) << "a quad (a, b, c, d) is a, b, c then a, c, d";
  EXPECT_EQ(p(3), (std::vector<std::pair<float, float>>{{1, 2}, {4, 2}, {1, 6}, {4, 6}}));
  // The caller gives the corners around the outline, but the vertices go out as 0, 1, 3, 2, the
  // order in which a triangle strip covers the quad.
  EXPECT_EQ(p(4), CornersAt({0, 1, 3, 2}));
  EXPECT_EQ(Positions<QXGL::TexturedBatchVertex>(5), CornersAt({0, 1, 3, 2}));
  EXPECT_EQ(Positions<QXGL::TexturedBatchVertex>(6), (std::vector<std::pair<float, float>>{{5, 6}, {7, 6}, {5, 9}, {7, 9}}));
  const std::vector<QXGL::TexturedBatchVertex> rect = Textured(6);
  const float expectedUV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(rect[k].u, expectedUV[k][0]) << "a texture covering its entry draws with (0, 0)-(1, 1)";
    EXPECT_EQ(rect[k].v, expectedUV[k][1]);
  }
  const std::vector<QXGL::TexturedBatchVertex> textured = Textured(5);
  // Vertex 2 is corner 3, so it must carry that corner's colour and its coordinates (0, 1):
  // colours and coordinates are reordered along with the positions.
  EXPECT_EQ(textured[2].colour, kColours[3]);
  EXPECT_EQ(textured[2].u, 0.0f);
  EXPECT_EQ(textured[2].v, 1.0f);
}

TEST_F(ImmediateDraw, ScaledTexturesSpanTheirSizeTimesTheScale) {
  // The 8 x 8 texture becomes 8 x 2 = 16 wide and 8 x 0.5 = 4 high, from (10, 20) to (26, 24). The
  // call with a single scale uses it both ways, so 3 gives 24 x 24.
  CRender::DrawTextureScaled(Vector4{10, 20, 0, 1}, 2.0f, 0.5f, &whole, 0xFFFFFFFFu);
  CRender::DrawTextureScaled(Vector4{0, 0, 0, 1}, 3.0f, &whole, 0xFFFFFFFFu);
  ASSERT_EQ(Log().userVertices.size(), 2u);
  EXPECT_EQ(Positions<QXGL::TexturedBatchVertex>(0),
            (std::vector<std::pair<float, float>>{{10, 20}, {26, 20}, {10, 24}, {26, 24}}));
  EXPECT_EQ(Positions<QXGL::TexturedBatchVertex>(1).back(), (std::pair<float, float>{24, 24}));
}

TEST_F(ImmediateDraw, NothingIsDrawnWhileDrawingIsNotAllowed) {
  CRender::OnDeviceLost();
  const uint16_t quad[4] = {0, 1, 2, 3};
  CRender::DrawLine(kCorners[0], kCorners[1], 0, 0, nullptr);
  CRender::DrawIndexedQuads(1, quad, kCorners, kColours, nullptr);
  CRender::DrawFilledRect(0, 0, 1, 1, 0, 0, nullptr);
  CRender::DrawTextureRect(0, 0, 0, 1, 1, &whole, 0);
  CRender::OnDeviceRestored();
  // Looked at after the restore, so it also shows that the refused calls were dropped and not held
  // back for later. The draw that follows shows that drawing works again.
  EXPECT_TRUE(Log().userVertices.empty());
  CRender::DrawFilledRect(0, 0, 1, 1, 0, 0, nullptr);
  EXPECT_EQ(Log().userVertices.size(), 1u);
}

TEST_F(ImmediateDraw, TheMatrixGoesToTheBatchsWorld) {
  Matrix4 moved = g_IdentityMatrix4;
  // Row 3 holds the translation, as points are row vectors multiplied from the left.
  moved(3, 0) = 7;
  CRender::DrawFilledRect(0, 0, 1, 1, 0, 0, &moved);
  EXPECT_EQ(CRender::GetPrimitiveBatch()->WorldMatrix()(3, 0), 7.0f);
  // Drawn after the moved one, to show that an earlier call's matrix does not stay in the batch.
  CRender::DrawFilledRect(0, 0, 1, 1, 0, 0, nullptr);
  EXPECT_EQ(CRender::GetPrimitiveBatch()->WorldMatrix()(3, 0), 0.0f) << "no matrix is the identity";
}

TEST_F(ImmediateDraw, ARegisteredObjectIsScaledThenMovedThenTransformedAndStatesComeBack) {
  ModelText model;
  model.name = "marker";
  model.single = {3};
  image = BuildModule(std::string(modeltest::kDrawMethod) + model.Text());
  CRenderFastModel fast("marker", image.data(), image.size(), false);
  CRenderObjFastModel object(&fast);
  CRender::SetRegisteredObject(10, &object);
  EXPECT_EQ(CRender::GetRegisteredObject(10), &object);
  // A quarter turn about y: (x, y, z) -> (-z, y, x).
  Matrix4 turn{{0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 100, 0, 0, 1}};
  // State value 0 and render state 5 are read before the draw and compared after it, since drawing
  // a registered object must leave both as they were.
  const uint32_t colourBefore = CRender::GetStateValue(0);
  const int cullBefore = CRender::GetRenderState(5);
  CRender::DrawRegisteredObject(10, Vector4{1, 2, 3, 1}, 2.0f, 0xFF123456u, &turn);
  Vector4 point{1, 0, 0, 1}, out{};
  // The draw leaves its combined matrix in the object, so sending a point through it shows the
  // order of the steps.
  point.TransformBy(out, object.matrix);
  // Scaled: (2, 0, 0); moved: (3, 2, 3); turned: (-3, 2, 3); then +100 in x.
  EXPECT_FLOAT_EQ(out.x, 97.0f);
  EXPECT_FLOAT_EQ(out.y, 2.0f);
  EXPECT_FLOAT_EQ(out.z, 3.0f);
  EXPECT_EQ(Drawn(), std::vector<uint32_t>{3});
  EXPECT_EQ(CRender::GetStateValue(0), colourBefore);
  EXPECT_EQ(CRender::GetRenderState(5), cullBefore);
  // Without a matrix the point stops after the move: 1 x 2 + 1 = 3 and 0 + 2 = 2. The turn from
  // the draw before must not linger.
  CRender::DrawRegisteredObject(10, Vector4{1, 2, 3, 1}, 2.0f, 0, nullptr);
  point.TransformBy(out, object.matrix);
  EXPECT_FLOAT_EQ(out.x, 3.0f);
  EXPECT_FLOAT_EQ(out.y, 2.0f);
  ClearLogs();
  for (int index : {-1, 11, 3}) CRender::DrawRegisteredObject(index, Vector4{0, 0, 0, 1}, 1.0f, 0, nullptr);
  EXPECT_TRUE(Drawn().empty()) << "outside 0 to 10 or an empty slot draws nothing";
  CRender::CreatePrimitiveBatches();
  EXPECT_EQ(CRender::GetRegisteredObject(10), nullptr) << "creating the batches clears the table";
}

TEST(ImmediateDrawHelpers, ColourHelpersWorkOnEveryChannel) {
  // Channels multiply as fractions of 255: 0x80 x 0x80 / 255 is 64.25, cut to 0x40, and 0xFF
  // leaves the other colour's channel unchanged.
  const struct {
    uint32_t a, b, product;
  } modulate[] = {{0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu}, {0x80808080u, 0x80808080u, 0x40404040u},
                  {0x00000000u, 0xFFFFFFFFu, 0x00000000u}, {0xFF00FF00u, 0x12345678u, 0x12005600u}};
  for (const auto& c : modulate) {
    uint32_t colour = c.a;
    CRender::ModulateColour(colour, c.b);
    EXPECT_EQ(colour, c.product) << std::hex << c.a << " x " << c.b;
  }
  // ScaleColourBytes multiplies all four bytes and stops at 0xFF. ScaleColourRGB keeps alpha and,
  // for a factor above 1, moves each channel towards white by the part over 1: 0x40 at 1.5 is 64 +
  // 191 x 0.5 = 159.5, cut to 0x9F, and at 2 every colour channel is 0xFF.
  const struct {
    uint32_t colour;
    float f;
    uint32_t bytes, rgb;
  } scales[] = {{0x80402010u, 0.5f, 0x40201008u, 0x80201008u},
                {0x80402010u, 1.5f, 0xC0603018u, 0x809F8F87u},
                {0x80402010u, 2.0f, 0xFF804020u, 0x80FFFFFFu},
                {0xFFFFFFFFu, 1.5f, 0xFFFFFFFFu, 0xFFFFFFFFu}};
  for (const auto& c : scales) {
    uint32_t bytes = c.colour, rgb = c.colour;
    CRender::ScaleColourBytes(bytes, c.f);
    CRender::ScaleColourRGB(rgb, c.f);
    EXPECT_EQ(bytes, c.bytes) << std::hex << c.colour << " " << c.f << " saturates rather than wraps";
    EXPECT_EQ(rgb, c.rgb) << std::hex << c.colour << " " << c.f;
  }
  float rgb[3] = {0.2f, 0.5f, 1.0f};
  // The float version follows the same rule: 0.2 + 0.8 x 0.5 = 0.6. It works in place, so the
  // later factor 0.5 starts from 0.6 and gives 0.3.
  CRender::ScaleColour(rgb, 1.5f);
  EXPECT_FLOAT_EQ(rgb[0], 0.6f);
  EXPECT_FLOAT_EQ(rgb[1], 0.75f);
  EXPECT_FLOAT_EQ(rgb[2], 1.0f);
  CRender::ScaleColour(rgb, 0.5f);
  EXPECT_FLOAT_EQ(rgb[0], 0.3f);
  Vector4 sum{};
  CRender::AddVectors(sum, Vector4{1, 2, 3, 1}, Vector4{4, 5, 6, 0});
  EXPECT_EQ(sum.x, 5.0f);
  EXPECT_EQ(sum.z, 9.0f);
  // x, y and z are sums, but w is not: 1 and 0 give 0.5.
  EXPECT_EQ(sum.w, 0.5f);
  // The plane's normal dotted with the point, plus the plane's w: 15 - 10 = 5.
  EXPECT_EQ(CRender::PlaneDistance(Vector4{0, 1, 0, -10}, Vector4{3, 15, 7, 1}), 5.0f);
}

}  // namespace
