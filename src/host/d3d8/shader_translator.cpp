/*
 * Turns a 1.x shader token stream into the GLSL text of one shader stage. TranslateShader runs a
 * Translator once: Run checks the version, then Instruction decodes operands and adds statements
 * to body, while register writes wait in pending until an instruction that is not co-issued. On
 * the way, Register, Sampler and Define note which temporaries, inputs, samplers and constants are
 * used. Assemble must come last, because the declarations it puts ahead of body depend on those
 * notes. The first failure stops the translation with a message and leaves an empty result.
 */
#include "host/d3d8/shader_translator.h"

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>

#include "host/d3d8/shader_tokens.h"

namespace D3D8 {
namespace {

// Helpers of every stage: the scalar instructions on the component they take.
const char kHelpers[] = R"(
const float kFltMax = 3.402823466e38;
float rcpScalar(float x) { return x == 1.0 ? 1.0 : (x == 0.0 ? kFltMax : 1.0 / x); }
float rsqScalar(float x) { x = abs(x); return x == 1.0 ? 1.0 : (x == 0.0 ? kFltMax : inversesqrt(x)); }
float logScalar(float x) { x = abs(x); return x == 0.0 ? -kFltMax : log2(x); }
vec4 litVector(vec4 s) {
  float power = clamp(s.w, -128.0, 128.0);
  float specular = s.y > 0.0 ? pow(s.y, power) : (power == 0.0 ? 1.0 : 0.0);
  return vec4(1.0, max(s.x, 0.0), s.x > 0.0 ? specular : 0.0, 1.0);
}
vec4 exppVector(float w) { float f = floor(w); return vec4(exp2(f), w - f, exp2(w), 1.0); }
vec4 logpVector(float w) {
  float a = abs(w);
  if (a == 0.0) return vec4(-kFltMax, 1.0, -kFltMax, 1.0);
  float e = floor(log2(a));
  return vec4(e, a / exp2(e), log2(a), 1.0);
}
)";

// The uniform names in these fragments must match the strings ShaderPrograms::Use looks up, and
// the outputs must match the inputs in kPixelHead by name and type for the two stages to link.
const char kVertexHead[] = R"(
uniform vec4 uViewport;
out vec4 vDiffuse;
out vec4 vSpecular;
out vec4 vTex[8];
out float vFog;
out float vEyeDepth;
)";

// Ends the main that Assemble opens. The shift is scaled by p.w so that it survives the
// perspective divide: at a width of 640 it is 1/640 in a range two units wide, which is half a
// pixel. Depth 0 becomes -w and depth w stays w, the range OpenGL clips to.
const char kVertexTail[] = R"(
  vec4 p = oPos;
  vEyeDepth = p.w;
  p.y = -p.y;                  // row 0 of every target is the top
  p.xy += p.w / uViewport.zw;  // pixel centres on whole coordinates
  p.z = p.z * 2.0 - p.w;       // depth 0..1
  gl_Position = p;
  vDiffuse = clamp(oD0, 0.0, 1.0);
  vSpecular = clamp(oD1, 0.0, 1.0);
  for (int i = 0; i < 8; ++i) vTex[i] = oT[i];
  vFog = oFog.x;
}
)";

// alphaPasses takes the Direct3D comparison numbers as they are; 8, which always passes, falls
// through to the last return.
const char kPixelHead[] = R"(
in vec4 vDiffuse;
in vec4 vSpecular;
in vec4 vTex[8];
in float vFog;
in float vEyeDepth;
uniform vec4 uPC[8];
uniform vec4 uBump[8];
uniform vec2 uBumpLuminance[8];
uniform int uAlphaFunc;
uniform float uAlphaRef;
uniform int uFogEnable;
uniform vec4 uFogColour;
out vec4 fragColor;

bool alphaPasses(int f, float a, float ref) {
  if (f == 1) return false;
  if (f == 2) return a < ref;
  if (f == 3) return a == ref;
  if (f == 4) return a <= ref;
  if (f == 5) return a > ref;
  if (f == 6) return a != ref;
  if (f == 7) return a >= ref;
  return true;
}
)";

// A pixel shader's colour is what it leaves in r0. Fog changes only rgb, so the alpha test sees
// the shader's own alpha, rounded to 0..255 first: 0.5 gives floor(128.0) = 128, which equals a
// reference of 128. A fog factor of 1 keeps the colour and 0 gives pure fog.
const char kPixelTail[] = R"(
  vec4 result = clamp(r0, 0.0, 1.0);
  if (uFogEnable != 0) result.rgb = mix(uFogColour.rgb, result.rgb, clamp(vFog, 0.0, 1.0));
  if (!alphaPasses(uAlphaFunc, floor(result.a * 255.0 + 0.5), uAlphaRef)) discard;
  fragColor = result;
}
)";

// One decoded operand word. The modifier and shift are raw field values, and each modifier has a
// different meaning for a destination than for a source.
struct Operand {
  uint32_t type = 0, number = 0;
  uint32_t bits = 0;  // destination: mask; source: swizzle
  uint32_t modifier = 0, shift = 0;
  bool relative = false;
};

std::string FormatList(const char* format, va_list args) {
  // Formatting uses up a va_list, so the measuring pass works on a copy and the original is left
  // for the real one.
  va_list measuring;
  va_copy(measuring, args);
  const int length = std::vsnprintf(nullptr, 0, format, measuring);
  va_end(measuring);
  // One extra character holds the terminator vsnprintf writes, and is removed again below. A
  // formatting error gives an empty string.
  std::string text(static_cast<size_t>(length > 0 ? length : 0) + 1, '\0');
  std::vsnprintf(text.data(), text.size(), format, args);
  text.pop_back();
  return text;
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatList(format, args);
  va_end(args);
  return text;
}

// Takes the raw bits of a float and gives text GLSL reads as a float. Infinities become the
// largest finite value of the same sign, since they have no literal either.
std::string FloatLiteral(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, 4);
  if (value != value) value = 0.0f;  // GLSL has no NaN literal
  if (value > 3.402823466e38f) value = 3.402823466e38f;
  if (value < -3.402823466e38f) value = -3.402823466e38f;
  // Nine significant digits are enough to bring back the same float. A whole number prints without
  // a point, so 1 becomes "1" and then "1.0"; without the suffix it would be an integer literal.
  std::string text = Format("%.9g", static_cast<double>(value));
  if (text.find_first_of(".e") == std::string::npos) text += ".0";
  return text;
}

// Bit 0 is x, so a mask of 0xB gives "xyw". The letters come out in component order, which lets
// the same text serve on both sides of an assignment.
std::string MaskText(uint32_t mask) {
  std::string text;
  for (uint32_t c = 0; c < 4; ++c)
    if (mask & 1u << c) text += "xyzw"[c];
  return text;
}

// Holds the state of one translation. Nothing is reset between runs, so an object serves for a
// single Run, and the limits, output and error it refers to must outlive it.
class Translator {
 public:
  Translator(std::span<const uint32_t> tokens, const ShaderLimits& limits, ShaderTranslation* out, std::string* error)
      : tokens(tokens), limits(limits), out(out), error(error) {}

  bool Run() {
    uint32_t version;
    if (tokens.empty()) return Fail("no version token");
    version = tokens[0];
    position = 1;
    if ((version & 0xFFFF0000u) == kVertexShaderVersionKind) {
      pixel = false;
    } else if ((version & 0xFFFF0000u) == kPixelShaderVersionKind) {
      pixel = true;
    } else {
      return Fail("0x%08X is not a version token", version);
    }
    shaderVersion = version & 0xFFFF;
    if (!ShaderVersionKnown(Kind(), shaderVersion))
      return Fail("%s shader version %u.%u is not translated", pixel ? "pixel" : "vertex", shaderVersion >> 8,
                  shaderVersion & 0xFF);
    out->pixel = pixel;
    out->version = shaderVersion;
    for (;;) {
      const size_t at = position;
      uint32_t token = 0;
      if (!Next(&token)) return false;
      if (token == kShaderEndToken) break;
      if ((token & kShaderOpcodeMask) == kOpComment) {
        const uint32_t words = token >> 16 & 0x7FFF;
        // The length is compared with the words left before position moves, so position never
        // passes the end of the stream.
        if (words > tokens.size() - position) return Fail("comment at word %zu runs past the end", at);
        position += words;
        continue;
      }
      if (token & kShaderParameter)
        return Fail("word %zu (0x%08X) is an operand where an instruction belongs", at, token);
      if (!Instruction(token, at)) return false;
    }
    // The end token must be the last word; a caller that has only a buffer can find the length
    // with ShaderTokenLength.
    if (position != tokens.size()) return Fail("%zu words follow the end token", tokens.size() - position);
    // The last instruction's writes are still pending here and must enter body before the text is
    // put together.
    FlushWrites();
    Assemble();
    return true;
  }

 private:
  bool Fail(const char* format, ...) __attribute__((format(printf, 2, 3))) {
    va_list args;
    va_start(args, format);
    *error = FormatList(format, args);
    va_end(args);
    return false;
  }

  bool Next(uint32_t* word) {
    if (position >= tokens.size()) return Fail("the stream ends at word %zu without an end token", position);
    *word = tokens[position++];
    return true;
  }

  // Decodes one word and checks it against the shader kind and version. Instruction must set
  // defining beforehand, because CheckRegister allows a constant as destination only for def.
  bool ReadOperand(bool destination, Operand* operand) {
    uint32_t word = 0;
    const size_t at = position;
    if (!Next(&word)) return false;
    if (!(word & kShaderParameter)) return Fail("word %zu (0x%08X) is not an operand", at, word);
    operand->type = word >> 28 & 7;
    operand->number = word & 0x1FFF;
    operand->relative = (word & kShaderRelative) != 0;
    if (destination) {
      operand->bits = word >> 16 & 0xF;
      operand->modifier = word >> 20 & 0xF;
      operand->shift = word >> 24 & 0xF;
      if (operand->bits == 0) return Fail("destination at word %zu writes no component", at);
      if (operand->modifier > kShaderSaturate) return Fail("destination at word %zu has result modifier %u", at,
                                                           operand->modifier);
      if (operand->relative) return Fail("destination at word %zu is addressed relatively", at);
      // Shifts 0 to 3 multiply by up to 8 and 13 to 15 divide; the values between have no scale in
      // Write. Vertex shaders may use neither shifts nor saturate.
      const bool shiftKnown = operand->shift <= 3 || operand->shift >= 13;
      if (!shiftKnown || (!pixel && (operand->shift || operand->modifier)))
        return Fail("destination at word %zu has result shift %u", at, operand->shift);
    } else {
      operand->bits = word >> 16 & 0xFF;
      operand->modifier = word >> 24 & 0xF;
      // Vertex shaders know only plain and negated sources; the other modifiers belong to pixel
      // shaders.
      if (operand->modifier >= kSrcModifierCount || (!pixel && operand->modifier > kSrcNegate))
        return Fail("source at word %zu has modifier %u", at, operand->modifier);
      if (operand->relative && (pixel || operand->type != kRegConst))
        return Fail("source at word %zu is addressed relatively", at);
    }
    return CheckRegister(*operand, destination, at);
  }

  bool CheckRegister(const Operand& o, bool destination, size_t at) {
    const uint32_t count =
        ShaderRegisterCount(Kind(), shaderVersion, o.type, destination, defining, limits.vertexConstants);
    // A count of 0 also covers types outside the name tables below, so this test has to come
    // before they are indexed. For a relative source only the base number is checked, and
    // constantAt deals with the final index at run time.
    if (count == 0)
      return Fail("register type %u at word %zu cannot be %s here", o.type, at, destination ? "written" : "read");
    static const char* const kVertexNames[] = {"r", "v", "c", "a", "oPos/oFog/oPts", "oD", "oT"};
    static const char* const kPixelNames[] = {"r", "v", "c", "t"};
    const char* const name = pixel ? kPixelNames[o.type] : kVertexNames[o.type];
    if (o.number >= count) return Fail("register %s%u at word %zu is out of range", name, o.number, at);
    return true;
  }

  uint8_t Kind() const { return pixel ? kForPixel : kForVertex; }

  // The GLSL of a register read without swizzle or modifier.
  std::string Register(uint32_t type, uint32_t number, bool relative) {
    if (type == kRegTemp) {
      // Keeps the highest temporary seen, so that Assemble declares r0 up to it.
      temps = std::max(temps, number + 1);
      return Format("r%u", number);
    }
    if (type == kRegConst) {
      if (relative) {
        relativeConstants = true;
        return Format("constantAt(a0.x + %u)", number);
      }
      // Only a def that came earlier in the stream is found here; otherwise the read goes to the
      // uniform array.
      if (defined.count(number)) return Format("kC%u", number);
      return Format(pixel ? "uPC[%u]" : "uC[%u]", number);
    }
    if (!pixel) {
      switch (type) {
        // The bit makes Assemble declare this input at the location equal to its register number.
        case kRegInput: out->inputsRead |= 1u << number; return Format("v%u", number);
        case kRegAddress: return "a0";
        case kRegRastOut: return number == 0 ? "oPos" : number == 1 ? "oFog" : "oPts";
        case kRegAttrOut: return Format("oD%u", number);
        default: return Format("oT[%u]", number);
      }
    }
    if (type == kRegInput) return number == 0 ? "vDiffuse" : "vSpecular";
    if (shaderVersion == 0x104) return Format("vTex[%u]", number);  // 1.4 reads coordinates from t
    // Before 1.4 a t register is an ordinary variable that texture instructions fill and later
    // ones read, so it has to be declared like a temporary.
    textureRegisters = std::max(textureRegisters, number + 1);
    return Format("t%u", number);
  }

  // Gives a source as a GLSL term that can stand inside a larger expression, which is why
  // modifiers that compute something are wrapped in parentheses. rowOffset moves on to later
  // registers for the rows of a matrix.
  std::string Source(const Operand& o, uint32_t rowOffset = 0) {
    std::string value = Register(o.type, o.number + rowOffset, o.relative);
    if (o.bits != kShaderIdentitySwizzle) {
      value += '.';
      // Two bits choose each component, lowest first: 0x1B reads 3, 2, 1, 0 and gives ".wzyx".
      for (uint32_t c = 0; c < 4; ++c) value += "xyzw"[o.bits >> (2 * c) & 3];
    }
    switch (o.modifier) {
      case kSrcNegate: return "-" + value;
      case kSrcBias: return "(" + value + " - 0.5)";
      case kSrcBiasNegate: return "(0.5 - " + value + ")";
      case kSrcSign: return "(" + value + " * 2.0 - 1.0)";
      case kSrcSignNegate: return "(1.0 - " + value + " * 2.0)";
      case kSrcComplement: return "(1.0 - " + value + ")";
      case kSrcX2: return "(" + value + " * 2.0)";
      case kSrcX2Negate: return "(" + value + " * -2.0)";
      case kSrcDivideZ: return "(" + value + " / " + value + ".z)";
      case kSrcDivideW: return "(" + value + " / " + value + ".w)";
      default: return value;
    }
  }

  // Emits the write of value (a vec4 expression) to the destination with its
  // modifiers; co-issued instructions write after both have read.
  void Write(const Operand& d, const std::string& value) {
    // Every result gets a fresh name, d0, d1 and so on. The value is computed into it at once,
    // while the masked copy into the register waits in pending.
    const std::string name = Format("d%zu", results++);
    std::string computed = value;
    if (d.shift) {
      // Indexed by the raw shift field: 1 to 3 scale by 2, 4 and 8, and 13 to 15 by 1/8, 1/4 and
      // 1/2. ReadOperand has refused the empty entries.
      static const char* const kScales[16] = {"1.0", "2.0", "4.0", "8.0", "", "", "", "", "", "", "", "", "",
                                              "0.125", "0.25", "0.5"};
      computed = "(" + computed + ") * " + kScales[d.shift];
    }
    // The clamp comes after the scale, so a doubled 0.75 saturates to 1.0 rather than ending at
    // 1.5. Without saturate, pixel arithmetic is still held to the range the limits give, except
    // for texture instructions.
    if (d.modifier == kShaderSaturate) {
      computed = "clamp(" + computed + ", 0.0, 1.0)";
    } else if (pixel && clampResult) {
      computed = "clamp(" + computed + ", -kRange, kRange)";
    }
    body += "  vec4 " + name + " = " + computed + ";\n";
    const std::string mask = MaskText(d.bits);
    const std::string target = Register(d.type, d.number, false);
    if (!pixel && d.type == kRegAddress) {
      // The address register holds integers, rounded down: 2.7 becomes 2 and -0.5 becomes -1.
      pending.push_back("  a0." + mask + " = ivec4(floor(" + name + "))." + mask + ";\n");
    } else {
      pending.push_back("  " + target + "." + mask + " = " + name + "." + mask + ";\n");
    }
    if (!pixel) {
      if (d.type == kRegRastOut && d.number == 2) pointSize = true;
    }
  }

  // Moves the waiting register writes into body, after which later statements see the new values.
  void FlushWrites() {
    for (const std::string& line : pending) body += line;
    pending.clear();
  }

  // Marks a texture stage sampled and gives its sampler's name.
  std::string Sampler(uint32_t stage) {
    out->stagesSampled |= 1u << stage;
    return Format("uTexture%u", stage);
  }

  std::string Coordinates(uint32_t set) { return Format("vTex[%u]", set); }

  bool Instruction(uint32_t token, size_t at) {
    const uint32_t opcode = token & kShaderOpcodeMask;
    const ShaderInstructionInfo* info = FindShaderInstruction(opcode, Kind(), shaderVersion);
    if (!info) {
      // The lookup with both kinds ignores the version, and serves only to name the instruction in
      // the message.
      const ShaderInstructionInfo* other = FindShaderInstruction(opcode, kForVertex | kForPixel, 0x104);
      return Fail("opcode %u%s%s at word %zu is not an instruction of %s shader %u.%u", opcode, other ? " " : "",
                  other ? other->name : "", at, pixel ? "pixel" : "vertex", shaderVersion >> 8, shaderVersion & 0xFF);
    }
    if ((token & kShaderCoIssue) && !pixel) return Fail("co-issued %s at word %zu in a vertex shader", info->name, at);
    // Bits 16 to 29 must be clear; bit 30 is the co-issue flag and Run has already refused bit 31.
    if ((token & 0x3FFF0000u) != 0) return Fail("%s at word %zu has control bits 0x%08X", info->name, at, token);
    // A co-issued instruction leaves its partner's write pending, so both read the old registers.
    // If the partner writes r0.xyz and this one copies r0 to r0.w, the text computes d0 and d1
    // first and only then assigns r0.xyz and r0.w.
    if (!(token & kShaderCoIssue)) FlushWrites();
    Operand d, s[3];
    defining = opcode == kOpDef;
    if (info->destinations && !ReadOperand(true, &d)) return false;
    for (uint32_t i = 0; i < info->sources; ++i)
      if (!ReadOperand(false, &s[i])) return false;
    // The four words after def's destination are plain floats, not operands, so Define reads them
    // itself.
    if (opcode == kOpDef) return Define(d, at);
    if (opcode == kOpNop || opcode == kOpPhase) return true;
    // Texture turns this off for its own instructions, so it has to be set again for each one.
    clampResult = true;
    std::string src[3];
    // Matrix instructions read consecutive registers from their second source.
    const bool matrix = opcode >= kOpM4x4 && opcode <= kOpM3x2;
    // A matrix source is left empty here because Matrix builds the text of each row itself.
    for (uint32_t i = 0; i < info->sources; ++i) src[i] = matrix && i == 1 ? "" : Source(s[i]);
    switch (opcode) {
      case kOpMov: Write(d, src[0]); return true;
      case kOpAdd: Write(d, src[0] + " + " + src[1]); return true;
      case kOpSub: Write(d, src[0] + " - " + src[1]); return true;
      case kOpMad: Write(d, src[0] + " * " + src[1] + " + " + src[2]); return true;
      case kOpMul: Write(d, src[0] + " * " + src[1]); return true;
      // Scalar instructions read w of the swizzled source and copy the result to all four
      // components; a swizzle such as .xxxx is how a shader picks another one.
      case kOpRcp: Write(d, "vec4(rcpScalar((" + src[0] + ").w))"); return true;
      case kOpRsq: Write(d, "vec4(rsqScalar((" + src[0] + ").w))"); return true;
      case kOpDp3: Write(d, "vec4(dot((" + src[0] + ").xyz, (" + src[1] + ").xyz))"); return true;
      case kOpDp4: Write(d, "vec4(dot(" + src[0] + ", " + src[1] + "))"); return true;
      case kOpMin: Write(d, "min(" + src[0] + ", " + src[1] + ")"); return true;
      case kOpMax: Write(d, "max(" + src[0] + ", " + src[1] + ")"); return true;
      case kOpSlt: Write(d, "vec4(lessThan(" + src[0] + ", " + src[1] + "))"); return true;
      case kOpSge: Write(d, "vec4(greaterThanEqual(" + src[0] + ", " + src[1] + "))"); return true;
      case kOpExp: Write(d, "vec4(exp2((" + src[0] + ").w))"); return true;
      case kOpLog: Write(d, "vec4(logScalar((" + src[0] + ").w))"); return true;
      case kOpLit: Write(d, "litVector(" + src[0] + ")"); return true;
      case kOpDst:
        Write(d, "vec4(1.0, (" + src[0] + ").y * (" + src[1] + ").y, (" + src[0] + ").z, (" + src[1] + ").w)");
        return true;
      // mix(a, b, t) is a * (1 - t) + b * t, so the first source weighs the second against the
      // third.
      case kOpLrp: Write(d, "mix(" + src[2] + ", " + src[1] + ", " + src[0] + ")"); return true;
      case kOpFrc: Write(d, "fract(" + src[0] + ")"); return true;
      case kOpExpp: Write(d, "exppVector((" + src[0] + ").w)"); return true;
      case kOpLogp: Write(d, "logpVector((" + src[0] + ").w)"); return true;
      // With a boolean selector mix picks per component: the second source where the first is
      // above 0.5, the third elsewhere. Exactly 0.5 takes the third.
      case kOpCnd: Write(d, "mix(" + src[2] + ", " + src[1] + ", greaterThan(" + src[0] + ", vec4(0.5)))"); return true;
      case kOpCmp:
        Write(d, "mix(" + src[2] + ", " + src[1] + ", greaterThanEqual(" + src[0] + ", vec4(0.0)))");
        return true;
      case kOpBem:
        // The destination's number picks the bump matrix: bem to r1 uses uBump[1].
        Write(d, Format("vec4((%s).xy + (%s).x * uBump[%u].xy + (%s).y * uBump[%u].zw, 0.0, 0.0)", src[0].c_str(),
                        src[1].c_str(), d.number, src[1].c_str(), d.number));
        return true;
      default: break;
    }
    if (matrix) return Matrix(opcode, d, src[0], s[1], at);
    return Texture(opcode, d, s, src, at);
  }

  bool Define(const Operand& d, size_t at) {
    if (d.type != kRegConst) return Fail("def at word %zu does not name a constant", at);
    std::string literal = "vec4(";
    for (int i = 0; i < 4; ++i) {
      uint32_t word = 0;
      if (!Next(&word)) return false;
      literal += FloatLiteral(word) + (i < 3 ? ", " : ")");
    }
    // Becomes the global constant kC with this number in Assemble. Defining a number twice keeps
    // the later values.
    defined[d.number] = literal;
    return true;
  }

  // v: the GLSL of the vector (the first source).
  bool Matrix(uint32_t opcode, const Operand& d, const std::string& v, const Operand& rows, size_t at) {
    // Rows by opcode, in the enum's order from m4x4 to m3x2.
    static const uint32_t kRows[] = {4, 3, 4, 3, 2};
    const uint32_t count = kRows[opcode - kOpM4x4];
    const bool four = opcode == kOpM4x4 || opcode == kOpM4x3;
    const uint32_t limit =
        ShaderRegisterCount(kForVertex, shaderVersion, rows.type, false, false, limits.vertexConstants);
    // ReadOperand checked only the first row. With 96 constants, m4x4 from c94 would need c94 to
    // c97, and 94 + 4 is above 96, so it is refused.
    if (rows.number + count > limit)
      return Fail("matrix rows from register %u at word %zu run out of range", rows.number, at);
    std::string value = "vec4(";
    for (uint32_t row = 0; row < 4; ++row) {
      if (row < count) {
        // Going through Source for every row applies the swizzle and modifier to each, and lets
        // Register note every temporary and input that is read.
        const std::string r = Source(rows, row);
        value += four ? "dot(" + v + ", " + r + ")" : "dot((" + v + ").xyz, (" + r + ").xyz)";
      } else {
        value += "0.0";
      }
      value += row < 3 ? ", " : ")";
    }
    Write(d, value);
    return true;
  }

  // Texture instructions of pixel shaders: the destination's number is the
  // stage sampled and, before 1.4, the coordinate set read.
  bool Texture(uint32_t opcode, const Operand& d, const Operand* s, const std::string* src, size_t at) {
    const uint32_t n = d.number;
    const bool v14 = shaderVersion == 0x104;
    if (!v14 && opcode != kOpTexKill && d.type != kRegTexture)
      return Fail("texture instruction at word %zu writes a register other than t", at);
    const std::string tc = Coordinates(n);
    clampResult = false;
    switch (opcode) {
      case kOpTex:
        if (v14) {
          // In 1.4 the stage and the coordinates are separate: texld r2, t0 samples stage 2 at
          // coordinate set 0.
          Write(d, "texture(" + Sampler(n) + ", (" + src[0] + ").xy)");
        } else {
          Write(d, "texture(" + Sampler(n) + ", " + tc + ".xy)");
        }
        return true;
      case kOpTexCoord:
        Write(d, v14 ? "vec4((" + src[0] + ").xyz, 1.0)" : "vec4(clamp(" + tc + ".xyz, 0.0, 1.0), 1.0)");
        return true;
      case kOpTexKill: {
        const std::string value = v14 && d.type == kRegTemp ? Register(kRegTemp, n, false) : tc;
        // The statement below goes straight into body, so any write still pending must be placed
        // ahead of it. The depth and pad cases do the same.
        FlushWrites();
        body += "  if (any(lessThan((" + value + ").xyz, vec3(0.0)))) discard;\n";
        return true;
      }
      case kOpTexDepth:
        if (d.type != kRegTemp || n != 5) return Fail("texdepth at word %zu does not write r5", at);
        depth = true;
        FlushWrites();
        // Depth is the quotient of r5's first two components, held to 0..1; a zero divisor gives
        // the far end, 1.0, instead of a division by zero.
        body += "  fragDepth = r5.y == 0.0 ? 1.0 : clamp(r5.x / r5.y, 0.0, 1.0);\n";
        return true;
      default: break;
    }
    // The rest read a texture register written before as their source.
    if (s[0].type != kRegTexture || s[0].number >= n)
      return Fail("texture instruction at word %zu reads t%u for t%u", at, s[0].number, n);
    switch (opcode) {
      case kOpTexBem:
      case kOpTexBemL: {
        // Shifts this stage's coordinates by the source's x and y taken through the stage's 2x2
        // bump matrix, then samples there.
        std::string value = Format("texture(%s, %s.xy + (%s).x * uBump[%u].xy + (%s).y * uBump[%u].zw)",
                                   Sampler(n).c_str(), tc.c_str(), src[0].c_str(), n, src[0].c_str(), n);
        // texbeml also scales the sampled colour by the source's z times the luminance scale plus
        // the luminance offset.
        if (opcode == kOpTexBemL)
          value = Format("(%s) * ((%s).z * uBumpLuminance[%u].x + uBumpLuminance[%u].y)", value.c_str(),
                         src[0].c_str(), n, n);
        Write(d, value);
        return true;
      }
      case kOpTexReg2Ar: Write(d, "texture(" + Sampler(n) + ", (" + src[0] + ").wx)"); return true;
      case kOpTexReg2Gb: Write(d, "texture(" + Sampler(n) + ", (" + src[0] + ").yz)"); return true;
      case kOpTexReg2Rgb: Write(d, "texture(" + Sampler(n) + ", (" + src[0] + ").xy)"); return true;
      case kOpTexDp3Tex:
        Write(d, "texture(" + Sampler(n) + ", vec2(dot(" + tc + ".xyz, (" + src[0] + ").xyz), 0.0))");
        return true;
      case kOpTexDp3: Write(d, "vec4(dot(" + tc + ".xyz, (" + src[0] + ").xyz))"); return true;
      case kOpTexM3x2Pad:
      case kOpTexM3x3Pad:
        FlushWrites();
        // A pad writes no register. It leaves one dot product in a variable named after its stage,
        // and the bit in padded lets the instruction that finishes the matrix check that it is
        // there.
        body += Format("  float pad%u = dot(%s.xyz, (%s).xyz);\n", n, tc.c_str(), src[0].c_str());
        padded |= 1u << n;
        return true;
      case kOpTexM3x2Tex:
      case kOpTexM3x2Depth:
        // The pad must sit on the stage just below. Testing n first keeps the shift count from
        // going negative.
        if (n < 1 || !(padded & 1u << (n - 1))) return Fail("texm3x2 at word %zu follows no texm3x2pad", at);
        if (opcode == kOpTexM3x2Depth) {
          depth = true;
          FlushWrites();
          // The depth is the pad's product divided by this stage's, with the same rule for a zero
          // divisor as texdepth. The braces keep w local, so the text can appear more than once.
          body += Format(
              "  { float w = dot(%s.xyz, (%s).xyz); fragDepth = w == 0.0 ? 1.0 : clamp(pad%u / w, 0.0, 1.0); }\n",
              tc.c_str(), src[0].c_str(), n - 1);
          return true;
        }
        Write(d, Format("texture(%s, vec2(pad%u, dot(%s.xyz, (%s).xyz)))", Sampler(n).c_str(), n - 1, tc.c_str(),
                        src[0].c_str()));
        return true;
      case kOpTexM3x3:
        // Both stages below must be pads: for t3 the mask is 3 << 1 = 6, which stands for stages 1
        // and 2.
        if (n < 2 || (padded & 3u << (n - 2)) != 3u << (n - 2))
          return Fail("texm3x3 at word %zu follows no two texm3x3pad", at);
        Write(d, Format("vec4(pad%u, pad%u, dot(%s.xyz, (%s).xyz), 1.0)", n - 2, n - 1, tc.c_str(), src[0].c_str()));
        return true;
      default:
        // texm3x3tex, texm3x3spec, texm3x3vspec sample cube textures.
        return Fail("opcode %u at word %zu samples a cube texture, which the device does not offer", opcode, at);
    }
  }

  // Writes the declarations, main and its tail in the order GLSL needs, every name before its use.
  // Constants come first because constantAt and body both refer to them.
  void Assemble() {
    std::string text = "#version 330 core\n";
    text += kHelpers;
    for (const auto& [number, literal] : defined) text += Format("const vec4 kC%u = ", number) + literal + ";\n";
    if (pixel) {
      text += kPixelHead;
      const float range = limits.pixelValueRange > 0 ? limits.pixelValueRange : 1.0f;
      text += "const float kRange = " + FloatLiteral(std::bit_cast<uint32_t>(range)) + ";\n";
      for (uint32_t stage = 0; stage < 8; ++stage)
        if (out->stagesSampled & 1u << stage) text += Format("uniform sampler2D uTexture%u;\n", stage);
      text += "void main() {\n";
      // r0 is declared even when no instruction touches it, because the tail reads it. Registers
      // start at zero, so reading one before it is written has a defined result.
      for (uint32_t r = 0; r < std::max(temps, 1u); ++r) text += Format("  vec4 r%u = vec4(0.0);\n", r);
      for (uint32_t t = 0; t < textureRegisters; ++t) text += Format("  vec4 t%u = vec4(0.0);\n", t);
      // Starts from the depth of the fragment itself. gl_FragDepth is written only in shaders that
      // set depth, since writing it usually turns off early depth testing.
      if (depth) text += "  float fragDepth = gl_FragCoord.z;\n";
      text += body;
      for (const std::string& line : pending) text += line;
      if (depth) text += "  gl_FragDepth = fragDepth;\n";
      text += kPixelTail;
    } else {
      // Only inputs that are read are declared, each at its register number, so attribute slots do
      // not move with the set in use.
      for (uint32_t v = 0; v < kVertexShaderInputCount; ++v)
        if (out->inputsRead & 1u << v) text += Format("layout(location = %u) in vec4 v%u;\n", v, v);
      text += Format("uniform vec4 uC[%u];\n", limits.vertexConstants);
      text += kVertexHead;
      if (relativeConstants) {
        // Reads outside the constants give zero; defined constants win.
        text += Format("vec4 constantAt(int i) {\n  if (i < 0 || i >= %u) return vec4(0.0);\n", limits.vertexConstants);
        // Defined constants live outside the uniform array, so an index known only at run time has
        // to be compared with each of their numbers.
        for (const auto& [number, literal] : defined) text += Format("  if (i == %u) return kC%u;\n", number, number);
        text += "  return uC[i];\n}\n";
      }
      text += "void main() {\n  ivec4 a0 = ivec4(0);\n";
      for (uint32_t r = 0; r < temps; ++r) text += Format("  vec4 r%u = vec4(0.0);\n", r);
      // Outputs the shader does not write keep these values: white diffuse, black specular with
      // zero alpha, and a fog factor of 1, which means no fog.
      text += "  vec4 oPos = vec4(0.0, 0.0, 0.0, 1.0), oFog = vec4(1.0), oPts = vec4(1.0);\n"
              "  vec4 oD0 = vec4(1.0), oD1 = vec4(0.0);\n"
              "  vec4 oT[8];\n  for (int i = 0; i < 8; ++i) oT[i] = vec4(0.0, 0.0, 0.0, 1.0);\n";
      text += body;
      for (const std::string& line : pending) text += line;
      // gl_PointSize is set only when the shader writes oPts, so other shaders leave it alone.
      if (pointSize) text += "  gl_PointSize = oPts.x;\n";
      text += kVertexTail;
    }
    out->glsl = std::move(text);
  }

  std::span<const uint32_t> tokens;
  const ShaderLimits& limits;
  ShaderTranslation* out;
  std::string* error;
  size_t position = 0;
  bool pixel = false;
  uint32_t shaderVersion = 0;
  std::string body;
  std::vector<std::string> pending;  // writes held back for a co-issued partner
  size_t results = 0;
  // temps and textureRegisters are one past the highest register used, while padded has a bit for
  // each stage that holds a pad result.
  uint32_t temps = 0, textureRegisters = 0, padded = 0;
  std::map<uint32_t, std::string> defined;
  bool defining = false;  // def names a constant as its destination
  bool relativeConstants = false, pointSize = false, depth = false, clampResult = true;
};

}  // namespace

// Counts the words of a stream whose length is not known, from the version through the end token.
// Gives 0 when no end token turns up within maxTokens. It only steps over words and does not check
// them as Translator does.
uint32_t ShaderTokenLength(const uint32_t* function, uint32_t maxTokens) {
  uint32_t i = 1;  // past the version
  while (i < maxTokens) {
    const uint32_t token = function[i++];
    if (token == kShaderEndToken) return i;
    if ((token & kShaderOpcodeMask) == kOpComment && !(token & kShaderParameter)) {
      // Comment text is free and may contain the end token's value, so it is jumped over without
      // being looked at.
      i += token >> 16 & 0x7FFF;
    } else if ((token & kShaderOpcodeMask) == kOpDef && !(token & kShaderParameter)) {
      // Skips the destination and four floats. Bit 31 is a float's sign, so 1.0 (0x3F800000) would
      // otherwise pass for an instruction.
      i += 5;
    } else {
      while (i < maxTokens && (function[i] & kShaderParameter)) ++i;
    }
  }
  // Also reached when a comment or def runs past maxTokens.
  return 0;
}

// On success out holds the GLSL together with the kind, version, inputs and stages the caller
// needs; on failure it is reset, because Run fills some of those fields before it can fail. The
// error text is written only on failure.
bool TranslateShader(std::span<const uint32_t> tokens, const ShaderLimits& limits, ShaderTranslation* out,
                     std::string* error) {
  *out = ShaderTranslation{};
  std::string ignored;
  // The error pointer may be null; the message then goes to a local string, so Fail can write
  // without a test.
  if (!error) error = &ignored;
  Translator translator(tokens, limits, out, error);
  if (!translator.Run()) {
    *out = ShaderTranslation{};
    return false;
  }
  return true;
}

}  // namespace D3D8
