#pragma once
// The 1.x vertex- and pixel-shader token streams the device takes at shader
// creation, shared by its translator and by the shader assembler of the data
// tools. A stream is 32-bit words:
//
//   version      0xFFFE0000 | major << 8 | minor (vertex), 0xFFFF0000 | ... (pixel)
//   instruction  opcode in bits 0-15, bit 30 co-issue (pixel shaders), bit 31 clear;
//                followed by its operand words (destination first), their count
//                fixed by the opcode (and for texture instructions the version)
//   comment      0xFFFE | words << 16, then that many words of free text
//   end          0x0000FFFF
//
// Operand words have bit 31 set, the register type in bits 28-30 and the
// register number in bits 0-12. A destination carries its write mask in bits
// 16-19 (x, y, z, w), its result modifier in bits 20-23 (1: saturate) and its
// result shift in bits 24-27 (1: x2, 2: x4, 3: x8, 15: d2, 14: d4, 13: d8). A
// source carries its swizzle in bits 16-23 (two bits per component, x first:
// 0x, 1y, 2z, 3w), its modifier in bits 24-27 and, in vertex shaders, bit 13
// for a constant addressed relative to a0.x. `def` is followed by its
// destination and four float words.

#include <cstdint>
#include <string_view>

namespace D3D8 {

constexpr uint32_t kVertexShaderVersionKind = 0xFFFE0000u;
constexpr uint32_t kPixelShaderVersionKind = 0xFFFF0000u;
constexpr uint32_t kShaderEndToken = 0x0000FFFFu;
constexpr uint32_t kShaderOpcodeMask = 0x0000FFFFu;
constexpr uint32_t kShaderCoIssue = 0x40000000u;
constexpr uint32_t kShaderParameter = 0x80000000u;
constexpr uint32_t kShaderRelative = 1u << 13;
constexpr uint32_t kShaderIdentitySwizzle = 0xE4;  // x y z w
constexpr uint32_t kShaderSaturate = 1;           // result modifier

constexpr uint32_t ShaderVersion(uint32_t kind, uint32_t major, uint32_t minor) { return kind | major << 8 | minor; }

// Register types (bits 28-30 of an operand).
enum ShaderRegisterType : uint32_t {
  kRegTemp = 0,       // r
  kRegInput = 1,      // v
  kRegConst = 2,      // c
  kRegAddress = 3,    // a0 in vertex shaders
  kRegRastOut = 4,    // oPos (0), oFog (1), oPts (2)
  kRegAttrOut = 5,    // oD0, oD1
  kRegTexCrdOut = 6,  // oT0 .. oT7
};
constexpr uint32_t kRegTexture = 3;  // t in pixel shaders

// Source modifiers (bits 24-27 of a source).
enum ShaderSourceModifier : uint32_t {
  kSrcNone, kSrcNegate, kSrcBias, kSrcBiasNegate, kSrcSign, kSrcSignNegate, kSrcComplement, kSrcX2,
  kSrcX2Negate, kSrcDivideZ, kSrcDivideW, kSrcModifierCount
};

enum ShaderOpcode : uint32_t {
  kOpNop = 0, kOpMov, kOpAdd, kOpSub, kOpMad, kOpMul, kOpRcp, kOpRsq, kOpDp3, kOpDp4, kOpMin, kOpMax, kOpSlt,
  kOpSge, kOpExp, kOpLog, kOpLit, kOpDst, kOpLrp, kOpFrc, kOpM4x4, kOpM4x3, kOpM3x4, kOpM3x3, kOpM3x2,
  kOpTexCoord = 64, kOpTexKill, kOpTex, kOpTexBem, kOpTexBemL, kOpTexReg2Ar, kOpTexReg2Gb, kOpTexM3x2Pad,
  kOpTexM3x2Tex, kOpTexM3x3Pad, kOpTexM3x3Tex, kOpTexM3x3Diff, kOpTexM3x3Spec, kOpTexM3x3VSpec, kOpExpp, kOpLogp,
  kOpCnd, kOpDef, kOpTexReg2Rgb, kOpTexDp3Tex, kOpTexM3x2Depth, kOpTexDp3, kOpTexM3x3, kOpTexDepth, kOpCmp, kOpBem,
  kOpPhase = 0xFFFD, kOpComment = 0xFFFE, kOpEnd = 0xFFFF
};

// Which shaders may use an instruction: vertex shaders, and pixel shaders
// of versions first..last (major << 8 | minor).
enum ShaderKindBits : uint8_t { kForVertex = 1, kForPixel = 2 };
struct ShaderInstructionInfo {
  uint32_t opcode;
  const char* name;  // as written in shader assembly
  uint8_t destinations, sources;
  uint8_t kinds;
  uint16_t firstPixelVersion, lastPixelVersion;
};

// One row per name; tex and texcoord share their opcodes with the 1.4 forms
// texld and texcrd, which take a source.
inline constexpr ShaderInstructionInfo kShaderInstructions[] = {
    {kOpNop, "nop", 0, 0, kForVertex | kForPixel, 0x100, 0x104},
    {kOpMov, "mov", 1, 1, kForVertex | kForPixel, 0x100, 0x104},
    {kOpAdd, "add", 1, 2, kForVertex | kForPixel, 0x100, 0x104},
    {kOpSub, "sub", 1, 2, kForVertex | kForPixel, 0x100, 0x104},
    {kOpMad, "mad", 1, 3, kForVertex | kForPixel, 0x100, 0x104},
    {kOpMul, "mul", 1, 2, kForVertex | kForPixel, 0x100, 0x104},
    {kOpRcp, "rcp", 1, 1, kForVertex, 0, 0},
    {kOpRsq, "rsq", 1, 1, kForVertex, 0, 0},
    {kOpDp3, "dp3", 1, 2, kForVertex | kForPixel, 0x100, 0x104},
    {kOpDp4, "dp4", 1, 2, kForVertex | kForPixel, 0x102, 0x104},
    {kOpMin, "min", 1, 2, kForVertex, 0, 0},
    {kOpMax, "max", 1, 2, kForVertex, 0, 0},
    {kOpSlt, "slt", 1, 2, kForVertex, 0, 0},
    {kOpSge, "sge", 1, 2, kForVertex, 0, 0},
    {kOpExp, "exp", 1, 1, kForVertex, 0, 0},
    {kOpLog, "log", 1, 1, kForVertex, 0, 0},
    {kOpLit, "lit", 1, 1, kForVertex, 0, 0},
    {kOpDst, "dst", 1, 2, kForVertex, 0, 0},
    {kOpLrp, "lrp", 1, 3, kForPixel, 0x100, 0x104},
    {kOpFrc, "frc", 1, 1, kForVertex, 0, 0},
    {kOpM4x4, "m4x4", 1, 2, kForVertex, 0, 0},
    {kOpM4x3, "m4x3", 1, 2, kForVertex, 0, 0},
    {kOpM3x4, "m3x4", 1, 2, kForVertex, 0, 0},
    {kOpM3x3, "m3x3", 1, 2, kForVertex, 0, 0},
    {kOpM3x2, "m3x2", 1, 2, kForVertex, 0, 0},
    {kOpTexCoord, "texcoord", 1, 0, kForPixel, 0x100, 0x103},
    {kOpTexCoord, "texcrd", 1, 1, kForPixel, 0x104, 0x104},
    {kOpTexKill, "texkill", 1, 0, kForPixel, 0x100, 0x104},
    {kOpTex, "tex", 1, 0, kForPixel, 0x100, 0x103},
    {kOpTex, "texld", 1, 1, kForPixel, 0x104, 0x104},
    {kOpTexBem, "texbem", 1, 1, kForPixel, 0x100, 0x103},
    {kOpTexBemL, "texbeml", 1, 1, kForPixel, 0x100, 0x103},
    {kOpTexReg2Ar, "texreg2ar", 1, 1, kForPixel, 0x100, 0x103},
    {kOpTexReg2Gb, "texreg2gb", 1, 1, kForPixel, 0x100, 0x103},
    {kOpTexM3x2Pad, "texm3x2pad", 1, 1, kForPixel, 0x100, 0x103},
    {kOpTexM3x2Tex, "texm3x2tex", 1, 1, kForPixel, 0x100, 0x103},
    {kOpTexM3x3Pad, "texm3x3pad", 1, 1, kForPixel, 0x100, 0x103},
    {kOpTexM3x3Tex, "texm3x3tex", 1, 1, kForPixel, 0x100, 0x103},
    {kOpTexM3x3Spec, "texm3x3spec", 1, 2, kForPixel, 0x100, 0x103},
    {kOpTexM3x3VSpec, "texm3x3vspec", 1, 1, kForPixel, 0x100, 0x103},
    {kOpExpp, "expp", 1, 1, kForVertex, 0, 0},
    {kOpLogp, "logp", 1, 1, kForVertex, 0, 0},
    {kOpCnd, "cnd", 1, 3, kForPixel, 0x100, 0x104},
    {kOpDef, "def", 1, 0, kForVertex | kForPixel, 0x100, 0x104},
    {kOpTexReg2Rgb, "texreg2rgb", 1, 1, kForPixel, 0x102, 0x103},
    {kOpTexDp3Tex, "texdp3tex", 1, 1, kForPixel, 0x102, 0x103},
    {kOpTexM3x2Depth, "texm3x2depth", 1, 1, kForPixel, 0x103, 0x103},
    {kOpTexDp3, "texdp3", 1, 1, kForPixel, 0x102, 0x103},
    {kOpTexM3x3, "texm3x3", 1, 1, kForPixel, 0x102, 0x103},
    {kOpTexDepth, "texdepth", 1, 0, kForPixel, 0x104, 0x104},
    {kOpCmp, "cmp", 1, 3, kForPixel, 0x102, 0x104},
    {kOpBem, "bem", 1, 2, kForPixel, 0x104, 0x104},
    {kOpPhase, "phase", 0, 0, kForPixel, 0x104, 0x104},
};

// Whether a shader of the kind (kForVertex or kForPixel; both: any version
// of either) and version (major << 8 | minor) may use the instruction.
constexpr bool ShaderInstructionAllowed(const ShaderInstructionInfo& info, uint8_t kind, uint32_t version) {
  if (!(info.kinds & kind)) return false;
  return kind != kForPixel || (version >= info.firstPixelVersion && version <= info.lastPixelVersion);
}

// The versions taken: vertex shaders 1.0 and 1.1, pixel shaders 1.0 to 1.4.
constexpr bool ShaderVersionKnown(uint8_t kind, uint32_t version) {
  return kind == kForPixel ? version >= 0x100 && version <= 0x104 : version == 0x100 || version == 0x101;
}

// The instruction an opcode means in a shader of the kind and version; null
// when it has none there.
constexpr const ShaderInstructionInfo* FindShaderInstruction(uint32_t opcode, uint8_t kind, uint32_t version) {
  for (const ShaderInstructionInfo& info : kShaderInstructions)
    if (info.opcode == opcode && ShaderInstructionAllowed(info, kind, version)) return &info;
  return nullptr;
}

// The instruction of an assembly name; null for an unknown name.
constexpr const ShaderInstructionInfo* FindShaderInstruction(std::string_view name) {
  for (const ShaderInstructionInfo& info : kShaderInstructions)
    if (name == info.name) return &info;
  return nullptr;
}

constexpr uint32_t kVertexShaderTemps = 12;
constexpr uint32_t kVertexShaderInputCount = 16;
constexpr uint32_t kVertexShaderTexCoordOutputs = 8;
constexpr uint32_t kPixelShaderConstantCount = 8;

// How many registers of a type a shader of the kind and version may write
// (destination) or read; 0 when it may not use the type that way. defining:
// the destination of def, which names a constant.
constexpr uint32_t ShaderRegisterCount(uint8_t kind, uint32_t version, uint32_t type, bool destination,
                                       bool defining, uint32_t vertexConstants = 96) {
  if (kind == kForPixel) {
    const bool v14 = version == 0x104;
    switch (type) {
      case kRegTemp: return v14 ? 6 : 2;
      case kRegInput: return destination ? 0 : 2;
      case kRegConst: return destination && !defining ? 0 : kPixelShaderConstantCount;
      case kRegTexture: return destination && v14 ? 0 : v14 ? 6 : 4;
      default: return 0;
    }
  }
  switch (type) {
    case kRegTemp: return kVertexShaderTemps;
    case kRegInput: return destination ? 0 : kVertexShaderInputCount;
    case kRegConst: return destination && !defining ? 0 : vertexConstants;
    case kRegAddress: return destination ? 1 : 0;
    case kRegRastOut: return destination ? 3 : 0;
    case kRegAttrOut: return destination ? 2 : 0;
    case kRegTexCrdOut: return destination ? kVertexShaderTexCoordOutputs : 0;
    default: return 0;
  }
}

constexpr uint32_t ShaderDestination(uint32_t type, uint32_t number, uint32_t mask = 0xF, uint32_t modifier = 0,
                                     uint32_t shift = 0) {
  return kShaderParameter | type << 28 | shift << 24 | modifier << 20 | mask << 16 | number;
}

constexpr uint32_t ShaderSource(uint32_t type, uint32_t number, uint32_t swizzle = kShaderIdentitySwizzle,
                                uint32_t modifier = kSrcNone, bool relative = false) {
  return kShaderParameter | type << 28 | modifier << 24 | swizzle << 16 | (relative ? kShaderRelative : 0) | number;
}

}  // namespace D3D8
