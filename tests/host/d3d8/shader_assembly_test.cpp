// The shader assembler's words against the token format, and the
// translator's answers to well-formed and hostile streams (no GL context).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fuzz_seed.h"
#include "host/d3d8/shader_tokens.h"
#include "host/d3d8/shader_translator.h"
#include "modgen/shader_assembler.h"

namespace {

using namespace D3D8;

// Checks the shader assembler and the shader translator against each other and against words
// written out by hand. Shader text goes through modgen::assembleShader into 32-bit tokens, which
// are compared with the expected words or passed to TranslateShader, whose result is GLSL text or
// an error message. Malformed text and malformed streams must fail with a message containing a
// given fragment, so that a refusal for another reason does not pass. Streams the assembler would
// not write are built directly from words. The tests share no state beyond the two helpers
// Assembled and Translates.
struct AssemblyCase {
  // Must keep the form "vs.1.1": the test takes the shader kind from character 0 and the minor
  // version from character 5, and fixes the major version at 1.
  const char* version;
  const char* statement;
  std::vector<uint32_t> words;  // between the version and the end token
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// AssemblyCase. A failing case is then named by its shader text instead of a dump of the object's
// bytes.
void PrintTo(const AssemblyCase& c, std::ostream* out) { *out << c.version << " " << c.statement; }

class Assembly : public testing::TestWithParam<AssemblyCase> {};

// Words typed from the token format: operand bit 31, register type in bits
// 28-30 (r 0, v 1, c 2, a0/t 3, oPos 4, oD 5, oT 6), write mask bits 16-19,
// saturate bit 20, shift bits 24-27, swizzle bits 16-23, source modifier
// bits 24-27, relative bit 13, co-issue bit 30.
TEST_P(Assembly, WritesTheTokenWordsAndTheTranslatorTakesThem) {
  const AssemblyCase& c = GetParam();
  std::vector<uint32_t> tokens;
  std::string error;
  // The assembler reads one statement per line with the version first, hence the newlines added
  // here. If assembly fails there are no words worth comparing, so the test stops.
  ASSERT_TRUE(modgen::assembleShader(std::string(c.version) + "\n" + c.statement + "\n", &tokens, &error)) << error;
  std::vector<uint32_t> expected = c.words;
  const bool pixel = c.version[0] == 'p';
  // The version token holds the kind in its high half and major and minor in the two low bytes:
  // "ps.1.4" gives 0xFFFF0100 | 4 = 0xFFFF0104, and "vs.1.1" gives 0xFFFE0101.
  expected.insert(expected.begin(), (pixel ? 0xFFFF0100u : 0xFFFE0100u) | (c.version[5] - '0'));
  expected.push_back(0x0000FFFFu);
  EXPECT_EQ(tokens, expected);
  ShaderTranslation translation;
  // Each case is a whole shader of one statement, so the translator has to accept fragments such
  // as a vertex shader that never writes oPos, or a pixel shader whose sole instruction is
  // co-issued.
  EXPECT_TRUE(TranslateShader(tokens, ShaderLimits{}, &translation, &error)) << error;
  EXPECT_EQ(translation.pixel, pixel);
}

// Reading one case: in "mul_x2_sat r0.rgb, t0_bx2, 1-v0" the destination 0x81170000 is bit 31,
// shift 1, saturate bit 20 and mask 7. The source 0xB4E40000 is register type 3 with modifier 4
// and swizzle 0xE4, which is .xyzw at two bits per component, lowest first; .wzyx is therefore
// 0x1B. Shifts are four-bit signed values, so _d2 is -1, stored as 0xF. The operands of def after
// its register are raw float bits, not operand tokens.
INSTANTIATE_TEST_SUITE_P(
    Instructions, Assembly,
    testing::Values(
        AssemblyCase{"vs.1.1", "mov r0, v0", {0x00000001, 0x800F0000, 0x90E40000}},
        AssemblyCase{"vs.1.1", "dp4 oPos.x, v0, c0", {0x00000009, 0xC0010000, 0x90E40000, 0xA0E40000}},
        AssemblyCase{"vs.1.1", "mov oD0, v5", {0x00000001, 0xD00F0000, 0x90E40005}},
        AssemblyCase{"vs.1.1", "mov oT1.xy, v7", {0x00000001, 0xE0030001, 0x90E40007}},
        AssemblyCase{"vs.1.1", "mov oFog.x, r2.w", {0x00000001, 0xC0010001, 0x80FF0002}},
        AssemblyCase{"vs.1.1", "mov a0.x, r1.y", {0x00000001, 0xB0010000, 0x80550001}},
        AssemblyCase{"vs.1.1", "m4x4 oPos, v0, c[a0.x + 4]", {0x00000014, 0xC00F0000, 0x90E40000, 0xA0E42004}},
        AssemblyCase{"vs.1.1", "add r0, -r1, c2.wzyx", {0x00000002, 0x800F0000, 0x81E40001, 0xA01B0002}},
        AssemblyCase{"vs.1.1", "rcp r1.w, r0.x", {0x00000006, 0x80080001, 0x80000000}},
        AssemblyCase{"vs.1.1", "m3x2 r3.xy, v3, c8", {0x00000018, 0x80030003, 0x90E40003, 0xA0E40008}},
        AssemblyCase{"vs.1.0", "lit r0, r1", {0x00000010, 0x800F0000, 0x80E40001}},
        AssemblyCase{"vs.1.1",
                     "def c3, 1.0, 0.5, 0, -2",
                     {0x00000051, 0xA00F0003, 0x3F800000, 0x3F000000, 0x00000000, 0xC0000000}},
        AssemblyCase{"ps.1.1", "tex t0", {0x00000042, 0xB00F0000}},
        AssemblyCase{"ps.1.1", "mul_x2_sat r0.rgb, t0_bx2, 1-v0", {0x00000005, 0x81170000, 0xB4E40000, 0x96E40000}},
        AssemblyCase{"ps.1.1", "+mov r0.a, c1_bias", {0x40000001, 0x80080000, 0xA2E40001}},
        AssemblyCase{"ps.1.1", "cnd r0, r0.a, v0, v1", {0x00000050, 0x800F0000, 0x80FF0000, 0x90E40000, 0x90E40001}},
        AssemblyCase{
            "ps.1.1", "lrp_d2 r0, -v0_bx2, c0, r1", {0x00000012, 0x8F0F0000, 0x95E40000, 0xA0E40000, 0x80E40001}},
        AssemblyCase{"ps.1.1", "texkill t2", {0x00000041, 0xB00F0002}},
        AssemblyCase{"ps.1.0", "texcoord t1", {0x00000040, 0xB00F0001}},
        AssemblyCase{"ps.1.4", "texld r0, t0", {0x00000042, 0x800F0000, 0xB0E40000}},
        AssemblyCase{"ps.1.4", "texcrd r1.rgb, t1_dz", {0x00000040, 0x80070001, 0xB9E40001}},
        AssemblyCase{"ps.1.4", "phase", {0x0000FFFD}},
        AssemblyCase{"ps.1.4", "cmp_x4 r0, r1, r2, -c0", {0x00000058, 0x820F0000, 0x80E40001, 0x80E40002, 0xA1E40000}},
        AssemblyCase{"ps.1.4", "bem r1.rg, c0, r2", {0x00000059, 0x80030001, 0xA0E40000, 0x80E40002}},
        AssemblyCase{"ps.1.3", "dp4 r1, c2_x2, t3", {0x00000009, 0x800F0001, 0xA7E40002, 0xB0E40003}}));

TEST(ShaderAssembler, ShaderStatementsNeedTheirShaderAndVersion) {
  struct Bad {
    const char* text;
    const char* message;  // part of the error
  };
  const Bad cases[] = {
      {"mov r0, v0\n", "not a shader version"},
      {"vs.2.0\n", "not a shader version"},
      {"vs.1.1\nfoo r0, v0\n", "line 2: unknown instruction 'foo'"},
      {"vs.1.1\nmov r0\n", "takes 2 operands, not 1"},
      {"vs.1.1\ntex t0\n", "not an instruction of this shader version"},
      {"ps.1.1\ntexld r0, t0\n", "not an instruction of this shader version"},
      {"ps.1.4\nmov r0, c[a0.x]\n", "relative addressing"},
      {"vs.1.1\nmov r0.yx, v0\n", "bad write mask"},
      {"vs.1.1\nmov r0, v0.xq\n", "bad swizzle"},
      {"vs.1.1\nmov q0, v0\n", "'q0' is not a register"},
      {"vs.1.1\nmov_x9 r0, v0\n", "unknown result modifier"},
      {"ps.1.1\nmov r0, v0_foo\n", "unknown source modifier"},
      {"vs.1.1\n+mov r0, v0\n", "co-issue"},
      // Register numbers beyond the shader's registers would spill into the other bits of the word.
      {"vs.1.1\nmov r0, c8192\n", "'c8192' is out of range"},
      {"vs.1.1\nmov r0, c96\n", "'c96' is out of range"},
      {"ps.1.1\nmov r2, v0\n", "'r2' is out of range"},
      {"vs.1.1\nmov v0, r0\n", "'v0' cannot be written"},
      {"", "no version"},
  };
  for (const Bad& bad : cases) {
    std::vector<uint32_t> tokens;
    std::string error;
    EXPECT_FALSE(modgen::assembleShader(bad.text, &tokens, &error)) << bad.text;
    // The error text is part of the contract: a case refused for some other reason fails here, and
    // both the input and the actual message are printed.
    EXPECT_NE(error.find(bad.message), std::string::npos) << bad.text << " -> " << error;
  }
}

// Uses EXPECT because ASSERT returns without a value and cannot be used in a function that returns
// one. After a failure the caller carries on with whatever tokens were produced.
std::vector<uint32_t> Assembled(const std::string& text) {
  std::vector<uint32_t> tokens;
  std::string error;
  EXPECT_TRUE(modgen::assembleShader(text, &tokens, &error)) << error;
  return tokens;
}

// For tests that care just about acceptance and the error; the translation itself is discarded.
bool Translates(const std::vector<uint32_t>& tokens, std::string* error) {
  ShaderTranslation translation;
  return TranslateShader(tokens, ShaderLimits{}, &translation, error);
}

TEST(ShaderTranslator, HostileStreamsAreRefusedWithWhatAndWhere) {
  const std::vector<uint32_t> good = Assembled("vs.1.1\ndp4 oPos.x, v0, c0\nmov oD0, v5\n");
  std::string error;
  // The cut streams below are made from this one, so it must translate whole; otherwise their
  // refusal would prove nothing about the cut.
  ASSERT_TRUE(Translates(good, &error)) << error;
  struct Bad {
    const char* name;
    std::vector<uint32_t> tokens;
    const char* message;
  };
  // Complete but for its last word, the end token.
  std::vector<uint32_t> noEnd(good.begin(), good.end() - 1);
  // Keeps the version, the dp4 token and its destination, so the stream stops where the source v0
  // should be.
  std::vector<uint32_t> cutOperand(good.begin(), good.begin() + 3);
  // Word positions in the messages count from 0 at the version token: in "constant past 95" the
  // instruction is word 1, r0 word 2 and c96 (0x60) word 3. The comment token 0x7FFFFFFE carries
  // its length in bits 16-30, here 32767 words in a stream of three.
  const Bad cases[] = {
      {"empty", {}, "no version"},
      {"not a version", {0x12345678u, 0xFFFF}, "not a version token"},
      {"vertex 2.0", {0xFFFE0200u, 0xFFFF}, "version 2.0"},
      {"no end token", noEnd, "without an end token"},
      {"operand past the end", cutOperand, "without an end token"},
      {"comment past the end", {0xFFFE0101u, 0x7FFFFFFEu, 0xFFFF}, "comment at word 1 runs past the end"},
      {"unknown opcode", {0xFFFE0101u, 0x000000C8u, 0x800F0000u, 0x90E40000u, 0xFFFF}, "opcode 200 at word 1"},
      {"pixel instruction in a vertex shader", {0xFFFE0101u, 0x42u, 0xB00F0000u, 0xFFFF}, "opcode 66 tex at word 1"},
      {"constant past 95", {0xFFFE0101u, 1u, 0x800F0000u, 0xA0E40060u, 0xFFFF}, "register c96 at word 3"},
      {"temporary r2 in ps.1.1", {0xFFFF0101u, 1u, 0x800F0002u, 0x90E40000u, 0xFFFF}, "register r2 at word 2"},
      {"writing an input", {0xFFFE0101u, 1u, 0x900F0000u, 0x90E40000u, 0xFFFF}, "cannot be written"},
      {"no components written", {0xFFFE0101u, 1u, 0x80000000u, 0x90E40000u, 0xFFFF}, "writes no component"},
      {"operand where an instruction belongs", {0xFFFE0101u, 0x90E40000u, 0xFFFF}, "is an operand"},
      {"instruction where an operand belongs", {0xFFFE0101u, 1u, 0x800F0000u, 0x00000001u, 0xFFFF}, "not an operand"},
      {"words after the end", {0xFFFE0101u, 0xFFFF, 0}, "follow the end token"},
      {"relative pixel constant", {0xFFFF0101u, 1u, 0x800F0000u, 0xA0E42000u, 0xFFFF}, "relatively"},
      {"cube texture", {0xFFFF0101u, 0x42u, 0xB00F0000u, 0x49u, 0xB00F0001u, 0xB0E40000u, 0x49u, 0xB00F0002u,
                        0xB0E40000u, 0x4Au, 0xB00F0003u, 0xB0E40000u, 0xFFFF}, "cube texture"},
  };
  for (const Bad& bad : cases) {
    // Cleared so that a message left by the previous case cannot satisfy the search below.
    error.clear();
    EXPECT_FALSE(Translates(bad.tokens, &error)) << bad.name;
    EXPECT_NE(error.find(bad.message), std::string::npos) << bad.name << " -> " << error;
  }
}

TEST(ShaderTranslator, TheLengthOfAStreamSkipsFloatsAndCommentsThatLookLikeTheEnd) {
  // def c0 with a float whose bits are the end token's, then a comment holding it.
  const uint32_t stream[] = {0xFFFF0101u, 0x51u, 0xA00F0000u, 0x0000FFFFu, 0, 0, 0, 0x0001FFFEu, 0x0000FFFFu,
                             0x1u, 0x800F0000u, 0xA0E40000u, 0x0000FFFFu};
  // The length includes the version and the end token: 13 words. The def takes words 1 to 6 and
  // the comment words 7 and 8, so the 0xFFFF at words 3 and 8 are passed over and the one at word
  // 12 ends the stream. The limit of 64 is larger than the array, so the scan stays inside it just
  // by stopping at that token.
  EXPECT_EQ(ShaderTokenLength(stream, 64), std::size(stream));
  // Twelve words cover indices 0 to 11 and the end token is at 12; 0 is the answer when no end is
  // found.
  EXPECT_EQ(ShaderTokenLength(stream, 12), 0u);  // the end lies past the limit
  std::string error;
  // The translator has to step over the same two words, or it would report words following the end
  // token.
  EXPECT_TRUE(Translates(std::vector<uint32_t>(std::begin(stream), std::end(stream)), &error)) << error;
}

TEST(ShaderTranslator, DefinedConstantsAreBakedAndOthersComeFromUniforms) {
  ShaderTranslation translation;
  std::string error;
  // c1 is defined in the shader and c2 is not, so the one program shows both sources of a
  // constant.
  ASSERT_TRUE(TranslateShader(Assembled("ps.1.1\ndef c1, 0.25, 1, -2, 0\ntex t0\nmul r0, t0, c1\nadd r0, r0, c2\n"),
                              ShaderLimits{}, &translation, &error))
      << error;
  // Matches the generated text exactly, including whole numbers written with a decimal point (1 as
  // 1.0), so a change in how the translator formats floats or names constants shows up here.
  EXPECT_NE(translation.glsl.find("const vec4 kC1 = vec4(0.25, 1.0, -2.0, 0.0);"), std::string::npos)
      << translation.glsl;
  EXPECT_NE(translation.glsl.find("uPC[2]"), std::string::npos);
  // A defined constant must not also be read from the uniform array, where a value set by the
  // application would override the shader's own.
  EXPECT_EQ(translation.glsl.find("uPC[1]"), std::string::npos);
  EXPECT_EQ(translation.stagesSampled, 1u);
}

TEST(ShaderTranslator, FuzzSeedsAreAssembledShaders) {
  // Between them the seeds cover relative addressing, matrix and texture-matrix instructions,
  // co-issue, source modifiers and the two phases of ps.1.4.
  const struct {
    const char* name;
    const char* text;
  } seeds[] = {
      {"vertex-transform-colour.tokens",
       "vs.1.1\ndef c90, 1, 0.5, 0, 1\nmov a0.x, v1.x\nm4x4 oPos, v0, c[a0.x + 4]\ndp3 r0, v3, c90\n"
       "mov oD0, r0\nmov oT0.xy, v7\nmov oFog.x, c90.y\n"},
      {"pixel-1.1-textures.tokens",
       "ps.1.1\ndef c0, 0.5, 0.5, 1, 1\ntex t0\ntexbem t1, t0\ntexm3x2pad t2, t0_bx2\ntexm3x2tex t3, t0_bx2\n"
       "mul_x2 r0.rgb, t1, v0\n+mov r0.a, c0\ncnd r0, r0.a, r0, t3\n"},
      {"pixel-1.4-phases.tokens",
       "ps.1.4\ntexld r0, t0\ntexcrd r1.rgb, t1_dz\nbem r2.rg, r1, r0\nphase\ntexld r3, r2\n"
       "cmp r0, r3, r0, c1\n"},
  };
  for (const auto& seed : seeds) {
    const std::vector<uint32_t> tokens = Assembled(seed.text);
    std::string error;
    EXPECT_TRUE(Translates(tokens, &error)) << seed.name << ": " << error;
    // Each word is split low byte first by shifting, so the bytes are the same whatever the host's
    // byte order: 0xFFFE0101 becomes 01 01 FE FF.
    std::vector<uint8_t> bytes;
    for (uint32_t word : tokens)
      for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
    // The bytes follow from the text above and the assembler's encoding, so changing either
    // changes what is passed here under that seed's name.
    ExpectFuzzSeed("shader_tokens", seed.name, bytes);
  }
}

}  // namespace
