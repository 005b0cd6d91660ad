// Vertex and pixel shaders given as token streams, translated by the device
// and drawn; colours read back from the target.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "host/d3d8/shader_tokens.h"
#include "modgen/shader_assembler.h"

namespace d3d8_test {
namespace {

using ShaderDrawing = DeviceFixture;

std::vector<uint32_t> Assemble(const std::string& text) {
  std::vector<uint32_t> tokens;
  std::string error;
  EXPECT_TRUE(modgen::assembleShader(text, &tokens, &error)) << error;
  return tokens;
}

struct ShaderVertex {
  float x, y, z;
  uint32_t colour;
};

// Position (three floats) in v0, a packed colour in v5, from stream 0.
constexpr uint32_t kDeclaration[] = {0x20000000u, 0x40000000u | 2u << 16 | 0u, 0x40000000u | 4u << 16 | 5u,
                                     D3DVSD_END};

// Transforms by the rows c0..c3 and passes the colour on.
constexpr char kTransformAndColour[] = R"(
vs.1.1
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
mov oD0, v5
)";

// The left half of the target in normalised coordinates.
std::vector<ShaderVertex> LeftHalf(uint32_t colour) {
  return {{-1, 1, 0.5f, colour}, {0, 1, 0.5f, colour},  {-1, -1, 0.5f, colour},
          {0, 1, 0.5f, colour},  {0, -1, 0.5f, colour}, {-1, -1, 0.5f, colour}};
}

// Rows that move x by dx.
void SetTransform(Device* device, float dx) {
  const float rows[4][4] = {{1, 0, 0, dx}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
  ASSERT_EQ(device->SetVertexShaderConstant(0, rows, 4), D3D_OK);
}

class ShaderPair : public ShaderDrawing {
 protected:
  void Make(const std::string& vertexText, const std::string& pixelText) {
    const std::vector<uint32_t> vertex = Assemble(vertexText);
    ASSERT_EQ(device->CreateVertexShader(kDeclaration, vertex.data(), &vertexShader, 0), D3D_OK);
    if (!pixelText.empty()) {
      const std::vector<uint32_t> pixel = Assemble(pixelText);
      ASSERT_EQ(device->CreatePixelShader(pixel.data(), &pixelShader), D3D_OK);
    }
    ASSERT_EQ(device->SetVertexShader(vertexShader), D3D_OK);
    ASSERT_EQ(device->SetPixelShader(pixelShader), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
  }
  void Draw(const std::vector<ShaderVertex>& vertices) {
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, vertices.data(), sizeof(ShaderVertex)), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
  }
  void TearDown() override {
    if (vertexShader) {
      EXPECT_EQ(device->DeleteVertexShader(vertexShader), D3D_OK);
    }
    if (pixelShader) {
      EXPECT_EQ(device->DeletePixelShader(pixelShader), D3D_OK);
    }
    ShaderDrawing::TearDown();
  }
  uint32_t vertexShader = 0, pixelShader = 0;
};

uint32_t Pixel(const std::vector<uint32_t>& pixels, uint32_t x, uint32_t y) { return pixels[y * kWidth + x]; }

TEST_F(ShaderPair, ModulatingPixelShaderScalesTheVertexColour) {
  Make(kTransformAndColour, R"(
ps.1.1
def c0, 0.5, 0.5, 1.0, 1.0
mul r0, v0, c0
)");
  SetTransform(device, 0.0f);
  Draw(LeftHalf(0xFFC08040u));
  const std::vector<uint32_t> pixels = ReadBack();
  // (192, 128, 64) x (0.5, 0.5, 1): (96, 64, 64) on the left, the clear colour on the right.
  EXPECT_TRUE(Near(Pixel(pixels, 4, 12), 0xFF604040u)) << std::hex << Pixel(pixels, 4, 12);
  EXPECT_TRUE(Near(Pixel(pixels, 12, 3), 0xFF604040u)) << std::hex << Pixel(pixels, 12, 3);
  EXPECT_EQ(Pixel(pixels, 20, 12), 0xFF000000u);
  EXPECT_EQ(Pixel(pixels, 28, 3), 0xFF000000u);
}

TEST_F(ShaderPair, ConstantsSetBetweenDrawsReachEachDraw) {
  Make(kTransformAndColour, R"(
ps.1.1
mul r0, v0, c2
)");
  const float red[4] = {1, 0, 0, 1}, halfGreen[4] = {0, 0.5f, 0, 1};
  SetTransform(device, 0.0f);
  ASSERT_EQ(device->SetPixelShaderConstant(2, red, 1), D3D_OK);
  Draw(LeftHalf(0xFFFFFFFFu));
  SetTransform(device, 1.0f);  // the right half
  ASSERT_EQ(device->SetPixelShaderConstant(2, halfGreen, 1), D3D_OK);
  Draw(LeftHalf(0xFFFFFFFFu));
  const std::vector<uint32_t> pixels = ReadBack();
  EXPECT_TRUE(Near(Pixel(pixels, 6, 10), 0xFFFF0000u)) << std::hex << Pixel(pixels, 6, 10);
  EXPECT_TRUE(Near(Pixel(pixels, 26, 10), 0xFF008000u)) << std::hex << Pixel(pixels, 26, 10);
}

// Each program keeps the constants it was last given: one changed while
// another program was drawing reaches the first at its next draw.
TEST_F(ShaderPair, AConstantChangedUnderAnotherProgramReachesEachProgram) {
  Make(kTransformAndColour, R"(
ps.1.1
mul r0, v0, c2
)");
  const std::vector<uint32_t> plain = Assemble("ps.1.1\nmov r0, c2\n");
  uint32_t other = 0;
  ASSERT_EQ(device->CreatePixelShader(plain.data(), &other), D3D_OK);
  const float red[4] = {1, 0, 0, 1}, green[4] = {0, 1, 0, 1};
  SetTransform(device, 0.0f);
  ASSERT_EQ(device->SetPixelShaderConstant(2, red, 1), D3D_OK);
  Draw(LeftHalf(0xFFFFFFFFu));
  ASSERT_EQ(device->SetPixelShader(other), D3D_OK);
  ASSERT_EQ(device->SetPixelShaderConstant(2, green, 1), D3D_OK);
  Draw(LeftHalf(0xFFFFFFFFu));
  ASSERT_EQ(device->SetPixelShader(pixelShader), D3D_OK);
  SetTransform(device, 1.0f);  // the right half, with the first program and green
  Draw(LeftHalf(0xFFFFFFFFu));
  const std::vector<uint32_t> pixels = ReadBack();
  EXPECT_TRUE(Near(Pixel(pixels, 6, 10), 0xFF00FF00u)) << std::hex << Pixel(pixels, 6, 10);
  EXPECT_TRUE(Near(Pixel(pixels, 26, 10), 0xFF00FF00u)) << std::hex << Pixel(pixels, 26, 10);
  ASSERT_EQ(device->SetPixelShader(0), D3D_OK);
  EXPECT_EQ(device->DeletePixelShader(other), D3D_OK);
}

// An input no stream feeds reads its constant, whatever the draw before fed
// it: the vertex format's white diffuse, a shader's (0, 0, 0, 1).
TEST_F(ShaderPair, InputsWithoutAStreamReadTheirConstantAfterDrawsThatFedThem) {
  Make(std::string(kTransformAndColour) + "mov oD0, v2\n", "");
  const uint32_t shader = vertexShader;
  const ColouredVertex fed[] = {{0, 0, 0.5f, 1, 0xFFFF0000u}, {16, 0, 0.5f, 1, 0xFFFF0000u},
                                {0, 24, 0.5f, 1, 0xFFFF0000u}};
  struct Bare {
    float x, y, z, rhw;
  };
  const Bare bare[] = {{16, 0, 0.5f, 1}, {32, 0, 0.5f, 1}, {16, 24, 0.5f, 1}};
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  for (int round = 0; round < 2; ++round) {
    // Diffuse fed by the vertices, then the format's constant, then the
    // shader's v2 from no stream.
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, fed, sizeof(ColouredVertex)), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(D3DFVF_XYZRHW), D3D_OK);
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, bare, sizeof(Bare)), D3D_OK);
    ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
    SetTransform(device, 0.0f);
    const std::vector<ShaderVertex> top = {{-1, 1, 0.5f, 0xFF00FF00u}, {1, 1, 0.5f, 0xFF00FF00u},
                                           {-1, 0.9f, 0.5f, 0xFF00FF00u}};
    ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 1, top.data(), sizeof(ShaderVertex)), D3D_OK);
  }
  ASSERT_EQ(device->EndScene(), D3D_OK);
  const std::vector<uint32_t> pixels = ReadBack();
  EXPECT_TRUE(Near(Pixel(pixels, 2, 12), 0xFFFF0000u)) << std::hex << Pixel(pixels, 2, 12);
  EXPECT_TRUE(Near(Pixel(pixels, 17, 12), 0xFFFFFFFFu)) << std::hex << Pixel(pixels, 17, 12);
  // The shader's strip across the top: black over the red and the white.
  EXPECT_EQ(Pixel(pixels, 1, 0), 0xFF000000u) << std::hex << Pixel(pixels, 1, 0);
  EXPECT_EQ(Pixel(pixels, 17, 0), 0xFF000000u) << std::hex << Pixel(pixels, 17, 0);
}

TEST_F(ShaderPair, VertexShaderWithoutPixelShaderUsesTheTextureStages) {
  Make(kTransformAndColour, "");
  SetTransform(device, 0.0f);
  // Stage 0 selects the diffuse colour; the factor modulates it in stage 1.
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1), D3D_OK);
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE), D3D_OK);
  ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE), D3D_OK);
  ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TFACTOR), D3D_OK);
  ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF80FF80u), D3D_OK);
  Draw(LeftHalf(0xFFFF8000u));
  const std::vector<uint32_t> pixels = ReadBack();
  EXPECT_TRUE(Near(Pixel(pixels, 6, 10), 0xFF808000u)) << std::hex << Pixel(pixels, 6, 10);
}

TEST_F(ShaderPair, PixelShaderSamplesTheTextureOfTheStageItNames) {
  // Texture coordinates from the position through defined constants; stage 1
  // is sampled at coordinate set 0.
  Make(R"(
vs.1.1
def c4, 0.5, -0.5, 0, 0
def c5, 0.5, 0.5, 0, 0
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
mad oT0.xy, v0, c4, c5
mov oD0, v5
)",
       R"(
ps.1.4
texld r1, t0
mul r0, r1, v0
)");
  SetTransform(device, 0.0f);
  // 2 x 2 texels: left column white, right column green.
  Texture* texture = MakeColumnsTexture(0xFFFFFFFFu, 0xFF00FF00u);
  ASSERT_EQ(device->SetTexture(1, texture), D3D_OK);
  std::vector<ShaderVertex> whole = LeftHalf(0xFF808080u);
  for (ShaderVertex& v : whole) v.x = v.x * 2.0f + 1.0f;  // -1..0 becomes -1..1
  Draw(whole);
  const std::vector<uint32_t> pixels = ReadBack();
  EXPECT_TRUE(Near(Pixel(pixels, 4, 10), 0xFF808080u)) << std::hex << Pixel(pixels, 4, 10);
  EXPECT_TRUE(Near(Pixel(pixels, 28, 10), 0xFF008000u)) << std::hex << Pixel(pixels, 28, 10);
  ASSERT_EQ(device->SetTexture(1, nullptr), D3D_OK);
  texture->Release();
}

TEST_F(ShaderDrawing, RelativeReadsFindDeclaredAndSetConstants) {
  // The declaration loads c20 (blue) when the shader is set; a0.x comes from c21.
  const uint32_t declaration[] = {0x20000000u, 0x40000000u | 2u << 16 | 0u, 0x40000000u | 4u << 16 | 5u,
                                  0x80000000u | 1u << 25 | 20u, 0, 0, 0x3F800000u, 0x3F800000u, D3DVSD_END};
  const std::vector<uint32_t> tokens =
      Assemble(std::string(kTransformAndColour) + "mov a0.x, c21.x\nmov oD0, c[a0.x + 19]\n");
  uint32_t shader = 0;
  ASSERT_EQ(device->CreateVertexShader(declaration, tokens.data(), &shader, 0), D3D_OK);
  ASSERT_EQ(device->SetVertexShader(shader), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
  SetTransform(device, 0.0f);
  const float one[4] = {1.5f, 0, 0, 0}, two[4] = {2, 0, 0, 0};
  ASSERT_EQ(device->SetVertexShaderConstant(21, one, 1), D3D_OK);  // a0.x = floor(1.5): c20
  const std::vector<ShaderVertex> left = LeftHalf(0xFF00FF00u);
  ASSERT_EQ(device->BeginScene(), D3D_OK);
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, left.data(), sizeof(ShaderVertex)), D3D_OK);
  SetTransform(device, 1.0f);
  ASSERT_EQ(device->SetVertexShaderConstant(21, two, 1), D3D_OK);  // c21 itself: (2, 0, 0, 0), red once clamped
  ASSERT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, left.data(), sizeof(ShaderVertex)), D3D_OK);
  ASSERT_EQ(device->EndScene(), D3D_OK);
  const std::vector<uint32_t> pixels = ReadBack();
  EXPECT_TRUE(Near(Pixel(pixels, 6, 10), 0xFF0000FFu)) << std::hex << Pixel(pixels, 6, 10);
  EXPECT_TRUE(Near(Pixel(pixels, 26, 10), 0xFFFF0000u)) << std::hex << Pixel(pixels, 26, 10);
  EXPECT_EQ(device->DeleteVertexShader(shader), D3D_OK);
}

// A hand-made stream: version, then the words given, then (unless told not
// to) the end token.
std::vector<uint32_t> Stream(uint32_t version, std::vector<uint32_t> words, bool end = true) {
  words.insert(words.begin(), version);
  if (end) words.push_back(D3D8::kShaderEndToken);
  return words;
}

TEST_F(ShaderDrawing, StreamsTheTranslatorCannotTakeAreRefusedAtCreation) {
  const uint32_t vs11 = 0xFFFE0101u, ps11 = 0xFFFF0101u;
  const uint32_t r0 = 0x800F0000u, v0 = 0x90E40000u;
  uint32_t handle = 0;
  // An opcode no shader has.
  std::vector<uint32_t> tokens = Stream(vs11, {200, r0, v0});
  EXPECT_EQ(device->CreateVertexShader(kDeclaration, tokens.data(), &handle, 0), D3DERR_INVALIDCALL);
  // A pixel-shader instruction in a vertex shader.
  tokens = Stream(vs11, {0x42, 0xB00F0000u});
  EXPECT_EQ(device->CreateVertexShader(kDeclaration, tokens.data(), &handle, 0), D3DERR_INVALIDCALL);
  // Input register v16 and temporary r12 are past the vertex shader's registers.
  tokens = Stream(vs11, {1, r0, 0x90E40010u});
  EXPECT_EQ(device->CreateVertexShader(kDeclaration, tokens.data(), &handle, 0), D3DERR_INVALIDCALL);
  tokens = Stream(vs11, {1, 0x800F000Cu, v0});
  EXPECT_EQ(device->CreateVertexShader(kDeclaration, tokens.data(), &handle, 0), D3DERR_INVALIDCALL);
  // r2 is past a 1.1 pixel shader's temporaries; c8 past its constants.
  tokens = Stream(ps11, {1, 0x800F0002u, 0x90E40000u});
  EXPECT_EQ(device->CreatePixelShader(tokens.data(), &handle), D3DERR_INVALIDCALL);
  tokens = Stream(ps11, {1, 0x800F0000u, 0xA0E40008u});
  EXPECT_EQ(device->CreatePixelShader(tokens.data(), &handle), D3DERR_INVALIDCALL);
  // No end token within the longest stream the device reads.
  tokens.assign(0x10000 + 8, 0);
  tokens[0] = ps11;
  EXPECT_EQ(device->CreatePixelShader(tokens.data(), &handle), D3DERR_INVALIDCALL);
  EXPECT_EQ(handle, 0u);
  // The same shapes well formed are taken.
  tokens = Stream(ps11, {1, 0x800F0001u, 0xA0E40007u});
  EXPECT_EQ(device->CreatePixelShader(tokens.data(), &handle), D3D_OK);
  EXPECT_EQ(device->DeletePixelShader(handle), D3D_OK);
}

}  // namespace
}  // namespace d3d8_test
