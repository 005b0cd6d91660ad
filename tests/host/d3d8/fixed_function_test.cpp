// The fixed-function stages, alpha test, fog and lights, checked by pixels.
#include <gtest/gtest.h>

#include <bit>

#include "device_fixture.h"

namespace d3d8_test {
namespace {

// Draws screen-filling quads through the fixed-function pipeline and compares one centre pixel
// with a colour worked out by hand. Tests set texture stages, alpha test or fog through the
// fixture's helpers, then DrawQuad clears, draws pretransformed vertices and reads the pixel back.
// The lighting test has its own untransformed vertices and draw routine instead. Device state
// carries over from one draw to the next within a test, so a test sets again what differs between
// its cases. Textures made by the helper are kept in a list until tear-down. The vertex layout
// here must match the format flags given to SetVertexShader, because its size is the stride.
struct StageVertex {
  float x, y, z, rhw;
  uint32_t diffuse, specular;
  float u, v;
};

// Holds the textures a test binds, so that a test need not release them itself, even when an
// assertion ends it early.
class FixedFunction : public DeviceFixture {
 protected:
  // Unbinds both stages before releasing the textures, then lets the base class finish; the base
  // comes last because the device is still used here.
  void TearDown() override {
    for (uint32_t stage = 0; stage < 2; ++stage) device->SetTexture(stage, nullptr);
    for (Texture* texture : textures) texture->Release();
    DeviceFixture::TearDown();
  }
  // A 2 x 2 texture of one colour, bound to the stage.
  void BindSolidTexture(uint32_t stage, uint32_t colour) {
    // The ASSERT macros return from this helper alone, so a caller goes on after a failure,
    // although the test is still marked failed.
    Texture* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
    // Stored before the lock, so a failure further down still leaves the texture to TearDown.
    textures.push_back(texture);
    LockedRect locked{};
    ASSERT_EQ(texture->LockRect(0, &locked, nullptr, 0), D3D_OK);
    const uint32_t texels[2] = {colour, colour};
    // Each row holds two texels of 4 bytes, hence 8. Rows are stepped by Pitch, which may be
    // larger than the 8 bytes written.
    for (int row = 0; row < 2; ++row) std::memcpy(static_cast<uint8_t*>(locked.pBits) + row * locked.Pitch, texels, 8);
    ASSERT_EQ(texture->UnlockRect(0), D3D_OK);
    ASSERT_EQ(device->SetTexture(stage, texture), D3D_OK);
  }
  // Clears to black and draws a screen-filling quad at depth z; the centre pixel.
  uint32_t DrawQuad(uint32_t diffuse, uint32_t specular = 0, float z = 0.5f) {
    // Positions are already in pixels with rhw 1, so no transform applies and the quad spans the
    // target from 0,0 to w,h.
    const float w = kWidth, h = kHeight;
    const std::vector<StageVertex> quad = {{0, 0, z, 1, diffuse, specular, 0, 0}, {w, 0, z, 1, diffuse, specular, 1, 0},
                                           {0, h, z, 1, diffuse, specular, 0, 1}, {w, 0, z, 1, diffuse, specular, 1, 0},
                                           {w, h, z, 1, diffuse, specular, 1, 1}, {0, h, z, 1, diffuse, specular, 0, 1}};
    // Depth is cleared to 1, so an earlier quad at the same or a nearer z cannot hide this one.
    // EXPECT is used throughout because ASSERT cannot be used in a function that returns a value.
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->SetVertexShader(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_SPECULAR | D3DFVF_TEX1), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(StageVertex)), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    // Row kHeight / 2, column kWidth / 2, in a tightly packed array of kWidth pixels a row.
    return ReadBack()[kHeight / 2 * kWidth + kWidth / 2];
  }
  // Sets the colour operation and its two arguments only; the stage's alpha operation keeps
  // whatever it had.
  void SetStage(uint32_t stage, uint32_t op, uint32_t arg1, uint32_t arg2) {
    ASSERT_EQ(device->SetTextureStageState(stage, D3DTSS_COLOROP, op), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(stage, D3DTSS_COLORARG1, arg1), D3D_OK);
    ASSERT_EQ(device->SetTextureStageState(stage, D3DTSS_COLORARG2, arg2), D3D_OK);
  }

  // Owns one reference to each texture, given back in TearDown.
  std::vector<Texture*> textures;
};

TEST_F(FixedFunction, TwoTextureStagesCombineAsTheirOperationsSay) {
  BindSolidTexture(0, 0xFF80FF40u);
  BindSolidTexture(1, 0xFF8080FFu);
  // The vertices carry a single set of texture coordinates, while stage 1 reads set 1 by default,
  // so it is pointed at set 0.
  ASSERT_EQ(device->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, 0), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_TEXTUREFACTOR, 0xFF204060u), D3D_OK);
  struct Case {
    uint32_t op0, arg01, arg02, op1, arg11, arg12, expected;
  };
  // Channels multiply as fractions of 255: 0x80 x 0x80 gives 0x40, which is the red of the second
  // case. In the third, grey 0x80 halves texture 0 to 40 80 20, and adding 20 40 60 gives 60 C0
  // 80. In the last, 80 FF 40 less 20 40 60 gives 60 BF 00, the blue clamped at zero, and doubling
  // after a multiply by 0x80 leaves that about unchanged.
  const Case cases[] = {
      // texture 0 alone, then modulated by texture 1
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_DISABLE, D3DTA_TEXTURE, D3DTA_CURRENT, 0xFF80FF40u},
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_CURRENT, 0xFF408040u},
      // the diffuse grey times texture 0, plus the texture factor
      {D3DTOP_MODULATE, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_ADD, D3DTA_TFACTOR, D3DTA_CURRENT, 0xFF60C080u},
      // the complement of texture 1, replicated alpha of the factor
      {D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE, D3DTOP_SELECTARG1, D3DTA_TEXTURE | D3DTA_COMPLEMENT,
       D3DTA_CURRENT, 0xFF7F7F00u},
      {D3DTOP_SELECTARG1, D3DTA_TFACTOR | D3DTA_ALPHAREPLICATE, D3DTA_DIFFUSE, D3DTOP_DISABLE, 0, 0, 0xFFFFFFFFu},
      {D3DTOP_SUBTRACT, D3DTA_TEXTURE, D3DTA_TFACTOR, D3DTOP_MODULATE2X, D3DTA_CURRENT, D3DTA_DIFFUSE, 0xFF60BF00u},
  };
  for (const Case& c : cases) {
    // Both stages are set for each case, since a stage left over from the case before would change
    // the result. A disabled stage 1 ends the chain and its arguments do not matter.
    SetStage(0, c.op0, c.arg01, c.arg02);
    SetStage(1, c.op1, c.arg11, c.arg12);
    const uint32_t pixel = DrawQuad(0xFF808080u);
    // The tolerance of 3 leaves room for rounding in two successive operations.
    EXPECT_TRUE(Near(pixel, c.expected, 3)) << std::hex << pixel << " for " << c.expected;
  }
}

TEST_F(FixedFunction, AResultInTheTemporaryRegisterIsReadByALaterStage) {
  BindSolidTexture(0, 0xFF00FF00u);
  SetStage(0, D3DTOP_SELECTARG1, D3DTA_TEXTURE, D3DTA_DIFFUSE);
  // Stage 0 now writes green to the temporary register and leaves the current colour alone. Had it
  // written to current, the red would be lost and the sum would be green.
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_RESULTARG, D3DTA_TEMP), D3D_OK);
  SetStage(1, D3DTOP_ADD, D3DTA_TEMP, D3DTA_CURRENT);  // current is still the diffuse red
  EXPECT_TRUE(Near(DrawQuad(0xFFFF0000u), 0xFFFFFF00u));
}

TEST_F(FixedFunction, AlphaTestKeepsOnlyPixelsThatPass) {
  // Makes the vertex alpha, 0x40, the value that the alpha test sees.
  ASSERT_EQ(device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE), D3D_OK);
  SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, 1), D3D_OK);
  struct Case {
    uint32_t function, reference;
    bool drawn;
  };
  // The pixel's alpha is the left operand: 0x40 > 0x80 fails, 0x40 > 0x3F passes, and 0x40 < 0x40
  // fails because the comparison is strict.
  const Case cases[] = {{D3DCMP_GREATER, 0x80, false}, {D3DCMP_GREATER, 0x3F, true}, {D3DCMP_EQUAL, 0x40, true},
                        {D3DCMP_LESS, 0x40, false},    {D3DCMP_NEVER, 0, false},      {D3DCMP_ALWAYS, 0xFF, true}};
  for (const Case& c : cases) {
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, c.function), D3D_OK);
    ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAREF, c.reference), D3D_OK);
    // The alpha byte is masked off, so the check is between the quad's red and the cleared black.
    EXPECT_EQ(DrawQuad(0x40FF0000u) & 0xFFFFFF, c.drawn ? 0xFF0000u : 0u) << c.function << " " << c.reference;
  }
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHATESTENABLE, 0), D3D_OK);
  // The function that rejects everything is set while the test is off, so a red pixel proves that
  // the enable switch is obeyed.
  ASSERT_EQ(device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_NEVER), D3D_OK);
  EXPECT_EQ(DrawQuad(0x40FF0000u) & 0xFFFFFF, 0xFF0000u) << "a disabled test passes every pixel";
}

TEST_F(FixedFunction, FogMixesTheFogColourByDepthOrBySpecularAlpha) {
  SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
  ASSERT_EQ(device->SetRenderState(D3DRS_FOGCOLOR, 0xFF0000FFu), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_FOGENABLE, 1), D3D_OK);
  // Table fog, linear from 0 to 1, at depth 0.5: half fogged; at 0.25 a quarter.
  ASSERT_EQ(device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_LINEAR), D3D_OK);
  // Render states are 32-bit integers, so float parameters are passed as their bit patterns and
  // not converted.
  ASSERT_EQ(device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<uint32_t>(0.0f)), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_FOGEND, std::bit_cast<uint32_t>(1.0f)), D3D_OK);
  // The fog factor is (end - z) / (end - start), the share of the quad's own colour that stays. At
  // z 0.5 it is 0.5, giving 80 red and 80 blue. The quad is drawn again for the message only if
  // the check fails.
  EXPECT_TRUE(Near(DrawQuad(0xFFFF0000u, 0, 0.5f), 0xFF800080u, 3)) << std::hex << DrawQuad(0xFFFF0000u, 0, 0.5f);
  // At z 0.25 the factor is 0.75: red 0xBF stays and blue 0x40 comes in.
  EXPECT_TRUE(Near(DrawQuad(0xFFFF0000u, 0, 0.25f), 0xFFBF0040u, 3)) << std::hex << DrawQuad(0xFFFF0000u, 0, 0.25f);
  // Exponential: e^-(0.5 x 2) of the colour stays.
  ASSERT_EQ(device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_EXP), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_FOGDENSITY, std::bit_cast<uint32_t>(2.0f)), D3D_OK);
  // e^-1 is about 0.368, so red is 0.368 x 255, or 0x5E, and blue takes the remaining 0xA1.
  EXPECT_TRUE(Near(DrawQuad(0xFFFF0000u, 0, 0.5f), 0xFF5E00A1u, 3)) << std::hex << DrawQuad(0xFFFF0000u, 0, 0.5f);
  // Without a fog mode the specular alpha is the fog factor.
  ASSERT_EQ(device->SetRenderState(D3DRS_FOGTABLEMODE, D3DFOG_NONE), D3D_OK);
  // A specular alpha of 0x40 keeps about a quarter of the red, and the fog colour supplies the
  // other 0xBF.
  EXPECT_TRUE(Near(DrawQuad(0xFFFF0000u, 0x40000000u), 0xFF4000BFu, 3));
  ASSERT_EQ(device->SetRenderState(D3DRS_FOGENABLE, 0), D3D_OK);
  // The same specular alpha has no effect once fog is off.
  EXPECT_TRUE(Near(DrawQuad(0xFFFF0000u, 0x40000000u), 0xFFFF0000u));
}

// Position and normal without a colour, so the material supplies the diffuse and ambient colours
// in lighting.
struct LitVertex {
  float x, y, z;
  float nx, ny, nz;
};

TEST_F(FixedFunction, DirectionalLightsAndTheMaterialLightUntransformedVertices) {
  // No transform is set, so the corners at -1 and 1 reach the edges of the target. The normals
  // point along -z, towards the viewer.
  const std::vector<LitVertex> quad = {{-1, -1, 0.5f, 0, 0, -1}, {1, -1, 0.5f, 0, 0, -1}, {-1, 1, 0.5f, 0, 0, -1},
                                       {1, -1, 0.5f, 0, 0, -1},  {1, 1, 0.5f, 0, 0, -1},  {-1, 1, 0.5f, 0, 0, -1}};
  ASSERT_EQ(device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_LIGHTING, 1), D3D_OK);
  ASSERT_EQ(device->SetRenderState(D3DRS_AMBIENT, 0xFF202020u), D3D_OK);
  SetStage(0, D3DTOP_SELECTARG1, D3DTA_DIFFUSE, D3DTA_CURRENT);
  Material material{};
  material.Diffuse = {1.0f, 1.0f, 0.5f, 1.0f};
  material.Ambient = {1.0f, 1.0f, 1.0f, 1.0f};
  ASSERT_EQ(device->SetMaterial(&material), D3D_OK);
  Light light{};
  light.Type = D3DLIGHT_DIRECTIONAL;
  light.Direction = {0.0f, 0.0f, 1.0f};  // shining away from the viewer, onto the quad's front
  light.Diffuse = {0.5f, 0.0f, 0.0f, 1.0f};
  ASSERT_EQ(device->SetLight(0, &light), D3D_OK);
  light.Diffuse = {0.0f, 0.5f, 1.0f, 1.0f};
  // Index 5 leaves a gap after light 0, and the same struct is reused with another colour: the two
  // lights must be kept apart.
  ASSERT_EQ(device->SetLight(5, &light), D3D_OK);
  const auto draw = [&] {
    EXPECT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0), D3D_OK);
    EXPECT_EQ(device->SetVertexShader(D3DFVF_XYZ | D3DFVF_NORMAL), D3D_OK);
    EXPECT_EQ(device->BeginScene(), D3D_OK);
    EXPECT_EQ(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, 2, quad.data(), sizeof(LitVertex)), D3D_OK);
    EXPECT_EQ(device->EndScene(), D3D_OK);
    return ReadBack()[kHeight / 2 * kWidth + kWidth / 2];
  };
  // Setting a light does not enable it, so only the global ambient 0x20 times the white material
  // ambient shows.
  EXPECT_TRUE(Near(draw(), 0xFF202020u)) << "ambient alone while no light is enabled";
  ASSERT_EQ(device->LightEnable(0, 1), D3D_OK);
  // Light 0 meets the normal head on, so red gains 0.5 x 1.0, or 0x80, on top of 0x20 and becomes
  // 0xA0.
  EXPECT_TRUE(Near(draw(), 0xFFA02020u)) << std::hex << draw();
  ASSERT_EQ(device->LightEnable(5, 1), D3D_OK);
  // Light 5 adds green 0.5 x 1.0 and blue 1.0 x 0.5. Blue reaches 0xA0 only if the material's 0.5
  // is multiplied in.
  EXPECT_TRUE(Near(draw(), 0xFFA0A0A0u)) << std::hex << draw();
  light.Direction = {0.0f, 0.0f, -1.0f};  // from behind: no diffuse
  // Light 5 stays enabled here. Its angle term turns negative and must count as zero, not subtract
  // from the ambient.
  ASSERT_EQ(device->SetLight(5, &light), D3D_OK);
  EXPECT_TRUE(Near(draw(), 0xFFA02020u)) << std::hex << draw();
}

}  // namespace
}  // namespace d3d8_test
