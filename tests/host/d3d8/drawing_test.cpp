// Clears and draws rasterised by OpenGL, read back through the back buffer.
#include <gtest/gtest.h>

#include "device_fixture.h"

namespace d3d8_test {
namespace {

using Drawing = DeviceFixture;

TEST_F(Drawing, ClearFillsTheViewportOrOnlyTheRectanglesGiven) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFF336699u, 1.0f, 0), D3D_OK);
  for (uint32_t pixel : ReadBack()) ASSERT_EQ(pixel, 0xFF336699u);

  const Rect rect{8, 4, 16, 12};
  ASSERT_EQ(device->Clear(1, &rect, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  const std::vector<uint32_t> pixels = ReadBack();
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const bool inside = x >= 8 && x < 16 && y >= 4 && y < 12;  // rows count from the top
      ASSERT_EQ(pixels[y * kWidth + x], inside ? kRed : 0xFF336699u) << x << "," << y;
    }
  }
}

TEST_F(Drawing, ClearHonoursTheViewport) {
  const Viewport viewport{0, 0, kWidth / 2, kHeight, 0.0f, 1.0f};
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kBlue, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->SetViewport(&viewport), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, kRed, 1.0f, 0), D3D_OK);
  const std::vector<uint32_t> pixels = ReadBack();
  EXPECT_EQ(pixels[5 * kWidth + 2], kRed);
  EXPECT_EQ(pixels[5 * kWidth + kWidth - 2], kBlue);
}

struct TransformedVertex {
  float x, y, z;
  uint32_t colour;
};

// One triangle over the upper-left half of the target, drawn from a vertex
// and an index buffer in each way of naming its vertices.
enum class Layout { kPretransformed, kTransformed, kDeclared };
struct TriangleCase {
  const char* name;
  Layout layout;
  std::vector<uint16_t> indices;
  bool culled;  // counter-clockwise on the screen: removed by the default cull mode
};

void PrintTo(const TriangleCase& c, std::ostream* out) { *out << c.name; }

class TriangleDrawing : public DeviceFixture, public testing::WithParamInterface<TriangleCase> {};

TEST_P(TriangleDrawing, CoversTheExpectedPixelsInItsColour) {
  const TriangleCase& c = GetParam();
  VertexBuffer* vertices = nullptr;
  uint32_t stride = 0, shader = 0;
  const float w = kWidth, h = kHeight;
  if (c.layout == Layout::kPretransformed) {
    // Screen pixels; a fourth vertex the indices skip.
    vertices = MakeVertexBuffer<ColouredVertex>(
        {{w, h, 0.5f, 1, kBlue}, {0, 0, 0.5f, 1, kRed}, {w, 0, 0.5f, 1, kRed}, {0, h, 0.5f, 1, kRed}},
        D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    stride = sizeof(ColouredVertex);
    shader = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
  } else {
    // The same corners in normalised coordinates through identity transforms.
    vertices = MakeVertexBuffer<TransformedVertex>(
        {{1, -1, 0.5f, kBlue}, {-1, 1, 0.5f, kRed}, {1, 1, 0.5f, kRed}, {-1, -1, 0.5f, kRed}},
        D3DFVF_XYZ | D3DFVF_DIFFUSE);
    stride = sizeof(TransformedVertex);
    shader = D3DFVF_XYZ | D3DFVF_DIFFUSE;
    if (c.layout == Layout::kDeclared) {
      const uint32_t declaration[] = {0x20000000u,                  // stream 0
                                      0x40000000u | 2u << 16 | 0u,  // position: three floats
                                      0x40000000u | 4u << 16 | 5u,  // diffuse: a packed colour
                                      D3DVSD_END};
      ASSERT_EQ(device->CreateVertexShader(declaration, nullptr, &shader, 0), D3D_OK);
    }
  }
  IndexBuffer* indices = MakeIndexBuffer(c.indices);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, kGrey, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
  ASSERT_EQ(device->SetStreamSource(0, vertices, stride), D3D_OK);
  ASSERT_EQ(device->SetIndices(indices, 0), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 1), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  ASSERT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);

  const std::vector<uint32_t> pixels = ReadBack();
  uint32_t covered = 0;
  for (uint32_t y = 0; y < kHeight; ++y) {
    for (uint32_t x = 0; x < kWidth; ++x) {
      const uint32_t pixel = pixels[y * kWidth + x];
      ASSERT_TRUE(pixel == kRed || pixel == kGrey) << std::hex << pixel << " at " << std::dec << x << "," << y;
      covered += pixel == kRed;
      // Well inside and well outside the diagonal from (w, 0) to (0, h).
      const float edge = x / w + y / h;
      if (edge < 0.9f) {
        ASSERT_EQ(pixel, c.culled ? kGrey : kRed) << x << "," << y;
      }
      if (edge > 1.1f) {
        ASSERT_EQ(pixel, kGrey) << x << "," << y;
      }
    }
  }
  if (!c.culled) {
    EXPECT_NEAR(covered, kWidth * kHeight / 2, kWidth);
  }
  ASSERT_EQ(device->SetStreamSource(0, nullptr, 0), D3D_OK);
  ASSERT_EQ(device->SetIndices(nullptr, 0), D3D_OK);
  vertices->Release();
  indices->Release();
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, TriangleDrawing,
    testing::Values(TriangleCase{"Pretransformed", Layout::kPretransformed, {1, 2, 3}, false},
                    TriangleCase{"Transformed", Layout::kTransformed, {1, 2, 3}, false},
                    TriangleCase{"Declared", Layout::kDeclared, {1, 2, 3}, false},
                    TriangleCase{"CounterClockwise", Layout::kPretransformed, {1, 3, 2}, true}),
    [](const testing::TestParamInfo<TriangleCase>& info) { return std::string(info.param.name); });

// A full-target quad of two triangles at depth z in one colour.
std::vector<ColouredVertex> Quad(float z, uint32_t colour) {
  const float w = kWidth, h = kHeight;
  return {{0, 0, z, 1, colour}, {w, 0, z, 1, colour}, {0, h, z, 1, colour},
          {w, 0, z, 1, colour}, {w, h, z, 1, colour}, {0, h, z, 1, colour}};
}

TEST_F(Drawing, DepthTestKeepsTheNearerSurfaceAndBlendingMixesWithTheTarget) {
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  const std::vector<ColouredVertex> near = Quad(0.2f, kRed), far = Quad(0.8f, kBlue);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, near.data(), sizeof(ColouredVertex)), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, far.data(), sizeof(ColouredVertex)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  for (uint32_t pixel : ReadBack()) ASSERT_EQ(pixel, kRed);

  // Half-transparent white over the red, nearer still. Without a texture the
  // stage's texture argument is opaque white, so alpha comes from the diffuse.
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  const std::vector<ColouredVertex> veil = Quad(0.1f, 0x80FFFFFFu);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, veil.data(), sizeof(ColouredVertex)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  for (uint32_t pixel : ReadBack()) ASSERT_TRUE(Near(pixel, 0xFFFF7F7Fu)) << std::hex << pixel;
}

struct TexturedVertex {
  float x, y, z, rhw;
  uint32_t colour;
  float u, v;
};

// Two triangles over the whole target in one colour, u from 0 to uRight.
std::vector<TexturedVertex> WholeTargetQuad(uint32_t colour, float uRight) {
  const float w = kWidth, h = kHeight;
  return {{0, 0, 0, 1, colour, 0, 0},      {w, 0, 0, 1, colour, uRight, 0}, {0, h, 0, 1, colour, 0, 1},
          {w, 0, 0, 1, colour, uRight, 0}, {w, h, 0, 1, colour, uRight, 1}, {0, h, 0, 1, colour, 0, 1}};
}

TEST_F(Drawing, TextureStageZeroModulatesTheDiffuseColourWithTheTexture) {
  // 2 x 2 texels: left column white, right column green; top and bottom alike.
  Texture* texture = MakeColumnsTexture(0xFFFFFFFFu, 0xFF00FF00u);

  const std::vector<TexturedVertex> quad = WholeTargetQuad(0xFF808080u, 1);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(TexturedVertex)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  const std::vector<uint32_t> pixels = ReadBack();
  EXPECT_TRUE(Near(pixels[10 * kWidth + 4], 0xFF808080u)) << std::hex << pixels[10 * kWidth + 4];
  EXPECT_TRUE(Near(pixels[10 * kWidth + kWidth - 4], 0xFF008000u)) << std::hex << pixels[10 * kWidth + kWidth - 4];
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
  texture->Release();
}

// A texture matrix moves the coordinates while the stage's transform flags
// ask for it: (u, v) is taken as (u, v, 1, 0), so row 2 is the offset.
TEST_F(Drawing, TextureTransformsShiftCoordinatesOnlyWhileTheStageAsks) {
  Texture* texture = MakeColumnsTexture(0xFFFFFFFFu, 0xFF00FF00u);
  const std::vector<TexturedVertex> quad = WholeTargetQuad(0xFFFFFFFFu, 1);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  Matrix shift{};
  for (int i = 0; i < 4; ++i) shift.m[i][i] = 1.0f;
  shift.m[2][0] = 0.5f;  // half a texture to the right: the columns swap
  ASSERT_EQ(device->SetTransform(D3DTS_TEXTURE0, &shift), D3D_OK);
  const int left = 10 * kWidth + 4;
  const struct {
    uint32_t flags;
    uint32_t leftColour;
  } cases[] = {{D3DTTFF_DISABLE, 0xFFFFFFFFu}, {D3DTTFF_COUNT2, 0xFF00FF00u}, {D3DTTFF_DISABLE, 0xFFFFFFFFu}};
  for (const auto& c : cases) {
    device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, c.flags);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(TexturedVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const std::vector<uint32_t> pixels = ReadBack();
    EXPECT_TRUE(Near(pixels[left], c.leftColour)) << "flags " << c.flags << ": " << std::hex << pixels[left];
  }
  device->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
  texture->Release();
}

// The address mode is the texture's sampling at each draw: switching it back
// and forth on one texture shows in every draw, not only the first.
TEST_F(Drawing, EachDrawSamplesTheSameTextureWithTheStagesCurrentAddressMode) {
  Texture* texture = MakeColumnsTexture(0xFFFFFFFFu, 0xFF00FF00u);
  // u runs from 0 to 2: at five eighths of the width it is 1.25.
  const std::vector<TexturedVertex> quad = WholeTargetQuad(0xFFFFFFFFu, 2);
  ASSERT_EQ(device->SetTexture(0, texture), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1), D3D_OK);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_POINT);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
  const int at = 10 * kWidth + kWidth * 5 / 8;
  for (const uint32_t mode : {D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP, D3DTADDRESS_WRAP, D3DTADDRESS_CLAMP}) {
    device->SetTextureStageState(0, D3DTSS_ADDRESSU, mode);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(TexturedVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    const uint32_t expected = mode == D3DTADDRESS_WRAP ? 0xFFFFFFFFu : 0xFF00FF00u;
    const std::vector<uint32_t> pixels = ReadBack();
    EXPECT_TRUE(Near(pixels[at], expected)) << "mode " << mode << ": " << std::hex << pixels[at];
  }
  ASSERT_EQ(device->SetTexture(0, nullptr), D3D_OK);
  texture->Release();
}

TEST_F(Drawing, TheBackBufferCanBeWrittenThroughItsLock) {
  Surface* back = nullptr;
  ASSERT_EQ(device->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back), D3D_OK);
  LockedRect locked{};
  const Rect rect{2, 3, 4, 5};
  ASSERT_EQ(back->LockRect(&locked, &rect, 0), D3D_OK);
  std::memcpy(locked.pBits, &kRed, 4);
  ASSERT_EQ(back->UnlockRect(), D3D_OK);
  back->Release();
  EXPECT_EQ(ReadBack()[3 * kWidth + 2], kRed);
}

}  // namespace
}  // namespace d3d8_test
