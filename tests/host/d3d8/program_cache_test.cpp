// The fixed-function programs are made once per combination of the states
// that shape them; values read as uniforms make no new program.
#include <gtest/gtest.h>

#include <memory>

#include "host/d3d8/fixed_function.h"
#include "host/d3d8/gl.h"
#include "host/d3d8/gl_context.h"

namespace {

using namespace D3D8;

// A current context and the programs of the default states built on it.
class FixedFunctionPrograms : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->MakeCurrent());
    ASSERT_TRUE(programs.Build());
  }
  void TearDown() override { programs.Destroy(); }
  std::unique_ptr<GlContext> context{GlContext::Create()};
  FixedFunctionProgram programs;
};

TEST_F(FixedFunctionPrograms, OneProgramPerShapingStateCombination) {
  EXPECT_EQ(programs.ProgramCount(), 1u);

  VertexLayout layout;
  uint32_t size = 0;
  ASSERT_TRUE(LayoutFromFvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1, &layout, &size));
  uint32_t renderStates[kRenderStateCount] = {};
  renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  uint32_t stageStates[kMaxTextureStages][kTextureStageStateCount] = {};
  for (auto& stage : stageStates) stage[D3DTSS_COLOROP] = D3DTOP_DISABLE;
  stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  stageStates[0][D3DTSS_COLORARG1] = D3DTA_TEXTURE;
  stageStates[0][D3DTSS_COLORARG2] = D3DTA_DIFFUSE;
  FixedFunctionState state{};
  state.renderStates = renderStates;
  state.stageStates = stageStates;
  state.stageHasTexture[0] = true;

  ASSERT_TRUE(programs.Apply(layout, state));
  ASSERT_TRUE(programs.Apply(layout, state));
  EXPECT_EQ(programs.ProgramCount(), 2u);
  // Uniform values: the texture factor, the alpha reference, fog colour.
  renderStates[D3DRS_TEXTUREFACTOR] = 0x12345678u;
  renderStates[D3DRS_ALPHAREF] = 0x40;
  renderStates[D3DRS_FOGCOLOR] = 0xFF0000FFu;
  ASSERT_TRUE(programs.Apply(layout, state));
  EXPECT_EQ(programs.ProgramCount(), 2u);
  // A stage beyond the first disabled one does not count.
  stageStates[2][D3DTSS_COLOROP] = D3DTOP_ADD;
  ASSERT_TRUE(programs.Apply(layout, state));
  EXPECT_EQ(programs.ProgramCount(), 2u);
  // Shaping states: an operation, the alpha test, fog.
  stageStates[0][D3DTSS_COLOROP] = D3DTOP_ADD;
  ASSERT_TRUE(programs.Apply(layout, state));
  renderStates[D3DRS_ALPHATESTENABLE] = 1;
  renderStates[D3DRS_ALPHAFUNC] = D3DCMP_GREATER;
  ASSERT_TRUE(programs.Apply(layout, state));
  renderStates[D3DRS_FOGENABLE] = 1;
  renderStates[D3DRS_FOGTABLEMODE] = D3DFOG_EXP2;
  ASSERT_TRUE(programs.Apply(layout, state));
  EXPECT_EQ(programs.ProgramCount(), 5u);
  stageStates[0][D3DTSS_COLOROP] = D3DTOP_MODULATE;
  ASSERT_TRUE(programs.Apply(layout, state));
  EXPECT_EQ(programs.ProgramCount(), 6u);
  programs.Destroy();
  EXPECT_EQ(programs.ProgramCount(), 0u);
}

// Each program keeps its own uniforms, so a value is sent again to a
// program that last had another, even when the previous draw's program
// already had it.
TEST_F(FixedFunctionPrograms, AValueChangedWhileAnotherProgramWasInUseReachesEachProgram) {
  VertexLayout layout;
  uint32_t size = 0;
  ASSERT_TRUE(LayoutFromFvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, &layout, &size));
  uint32_t renderStates[kRenderStateCount] = {};
  renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  uint32_t stageStates[kMaxTextureStages][kTextureStageStateCount] = {};
  for (auto& stage : stageStates) stage[D3DTSS_COLOROP] = D3DTOP_DISABLE;
  stageStates[0][D3DTSS_COLOROP] = D3DTOP_SELECTARG1;
  stageStates[0][D3DTSS_COLORARG1] = D3DTA_TFACTOR;
  FixedFunctionState state{};
  state.renderStates = renderStates;
  state.stageStates = stageStates;
  // The texture factor's red in the program in use.
  const auto factorRed = [] {
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    float value[4] = {};
    glGetUniformfv(static_cast<GLuint>(program), glGetUniformLocation(static_cast<GLuint>(program), "uTextureFactor"),
                   value);
    return value[0];
  };
  const auto use = [&](uint32_t operation, uint32_t factor) {
    stageStates[0][D3DTSS_COLOROP] = operation;
    renderStates[D3DRS_TEXTUREFACTOR] = factor;
    return programs.Apply(layout, state);
  };
  ASSERT_TRUE(use(D3DTOP_SELECTARG1, 0xFF000000u));
  EXPECT_EQ(factorRed(), 0.0f);
  ASSERT_TRUE(use(D3DTOP_ADD, 0xFFFF0000u));
  EXPECT_EQ(factorRed(), 1.0f);
  ASSERT_TRUE(use(D3DTOP_SELECTARG1, 0xFFFF0000u));
  EXPECT_EQ(factorRed(), 1.0f) << "the first program still held red 0";
  ASSERT_TRUE(use(D3DTOP_SELECTARG1, 0xFF000000u));
  EXPECT_EQ(factorRed(), 0.0f);
}

}  // namespace
