// The programs of translated shaders: every instruction the translator takes
// compiles and links, and programs are kept per pair until a shader goes.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/d3d8/gl_context.h"
#include "host/d3d8/shader_program.h"
#include "modgen/shader_assembler.h"

namespace {

using namespace D3D8;

// Assembles the source text into token words and translates them with default limits. EXPECT is
// used because gtest's ASSERT macros return without a value and so cannot stand in a function that
// returns one. A failed step is reported with its error text, and the caller still gets a
// translation, perhaps an empty one.
ShaderTranslation Translated(const std::string& text) {
  std::vector<uint32_t> tokens;
  std::string error;
  EXPECT_TRUE(modgen::assembleShader(text, &tokens, &error)) << error;
  ShaderTranslation translation;
  EXPECT_TRUE(TranslateShader(tokens, ShaderLimits{}, &translation, &error)) << error;
  return translation;
}

class ShaderProgramsTest : public testing::Test {
 protected:
  void SetUp() override {
    context.reset(GlContext::Create());
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(context->MakeCurrent());
  }
  // gtest calls this before the fixture's members are destroyed, so the programs go while the
  // context they were made in still exists.
  void TearDown() override { programs.Destroy(); }

  std::unique_ptr<GlContext> context;
  ShaderPrograms programs;
  float vertexConstants[96][4] = {};
  float pixelConstants[8][4] = {};
  uint32_t renderStates[kRenderStateCount] = {};
  uint32_t stageStates[kMaxTextureStages][kTextureStageStateCount] = {};
  // Members are initialised in the order they are declared, so the state has to come after the
  // arrays it is built from.
  ShaderDrawState state{vertexConstants, 96, pixelConstants, renderStates, stageStates, Viewport{0, 0, 32, 32, 0, 1}};
};

// Shaders that between them use every instruction the translator takes.
TEST_F(ShaderProgramsTest, EveryInstructionTranslatesToGlslThatCompilesAndLinks) {
  const char* const vertex = R"(
vs.1.1
def c90, 1, 0.5, 2, -1
mov a0.x, v1.x
mov r0, c[a0.x + 2]
add r1, r0, -v1
sub r1, r1, c90
mad r2, r1, r0, c90.w
mul r2, r2, r2
rcp r3.x, r2.x
rsq r3.y, r2.y
dp3 r4.x, r1, r2
dp4 r4.y, r1, r2
min r5, r1, r2
max r5, r5, r0
slt r6, r5, r1
sge r6, r6, r2
exp r7.x, r6.y
log r7.y, r6.z
lit r8, r7
dst r8, r8, r7
frc r9.xy, r8
expp r9.z, r9.x
logp r9.w, r9.y
m4x4 oPos, v0, c0
m4x3 r10.xyz, v0, c4
m3x4 r11, v0, c[a0.x + 8]
m3x3 oT0.xyz, v0, c12
m3x2 oT1.xy, v0, c15
mov oD0, r10
mov oD1, r11
mov oFog.x, r9.z
mov oPts.x, c90.x
nop
)";
  // No single version has all the pixel instructions: phase and texld need ps.1.4, while texbem
  // and the texm3x2 and texm3x3 families belong to the earlier ones. Hence several shaders, each
  // reading the results it makes so that its stages join up.
  const char* const pixels[] = {R"(
ps.1.1
tex t0
texbem t1, t0
texbeml t2, t1
texkill t3
add r0, t1_bias, t2_bx2
sub r1, 1-t0, -v1
mad_x2 r0.rgb, r0, r1, c0
+mul_sat r0.a, v0, c1
lrp_x4 r1, v0, r0, c2
cnd_d2 r0, r0.a, r1, t0
dp3 r1.rgb, r0, t1
nop
)",
                                R"(
ps.1.3
texcoord t0
texreg2ar t1, t0
texreg2gb t2, t1
texreg2rgb t3, t2
cmp r0, t0, t1, t2
dp4 r1, r0, t3
)",
                                R"(
ps.1.2
tex t0
texm3x2pad t1, t0_bx2
texm3x2tex t2, t0_bx2
texdp3tex t3, t2
mov r0, t3
)",
                                R"(
ps.1.2
tex t0
texm3x3pad t1, t0_bx2
texm3x3pad t2, t0_bx2
texm3x3 t3, t0_bx2
mov r0, t3
)",
                                R"(
ps.1.3
tex t0
texm3x2pad t1, t0_bx2
texm3x2depth t2, t0_bx2
texdp3 t3, t0
mov r0, t3
)",
                                R"(
ps.1.4
texld r0, t0
texcrd r1.rgb, t1_dz
texld r2, t2_dw
bem r3.rg, r1, r0
phase
texld r4, r3
texkill r1
mov r5, r0
texdepth r5
cmp r0, r4, r2, c7
)"};
  const uint32_t vertexShader = 0x10001;
  ASSERT_TRUE(programs.Add(vertexShader, Translated(vertex)));
  // The first pixel shader has the same number as the vertex shader, so the two kinds must be kept
  // apart by more than their number. Steps of 2 keep the handles odd: 0x10001, 0x10003 and on to
  // 0x1000B for the sixth.
  uint32_t pixelShader = 0x10001;
  for (const char* text : pixels) {
    ASSERT_TRUE(programs.Add(pixelShader, Translated(text))) << text;
    EXPECT_TRUE(programs.Use(vertexShader, pixelShader, state)) << text;
    pixelShader += 2;
  }
  // One vertex shader paired with six pixel shaders makes six programs. Using the first pair again
  // below must find its program and not add a seventh.
  EXPECT_EQ(programs.ProgramCount(), std::size(pixels));
  // Each program is kept until one of its shaders goes.
  EXPECT_TRUE(programs.Use(vertexShader, 0x10001, state));
  EXPECT_EQ(programs.ProgramCount(), std::size(pixels));
  // The flag tells a pixel shader from a vertex shader. Only one pair has pixel shader 0x10003, so
  // one program goes and five stay.
  programs.Remove(0x10003, true);
  EXPECT_EQ(programs.ProgramCount(), std::size(pixels) - 1);
  // The five programs left all share this vertex shader, so removing it empties the store, and its
  // own GL name reads as 0 afterwards.
  programs.Remove(vertexShader, false);
  EXPECT_EQ(programs.ProgramCount(), 0u);
  EXPECT_EQ(programs.ShaderName(vertexShader), 0u);
}

// Neither shader was added, so the pair cannot link. The failure still takes an entry, and the
// second Use must meet that entry again: the count stays at 1 instead of growing with each failed
// draw.
TEST_F(ShaderProgramsTest, APairWithoutItsShadersIsKeptAsFailed) {
  EXPECT_FALSE(programs.Use(0x10001, 0x10001, state));
  EXPECT_EQ(programs.ProgramCount(), 1u);
  EXPECT_FALSE(programs.Use(0x10001, 0x10001, state));
  EXPECT_EQ(programs.ProgramCount(), 1u);
}

}  // namespace
