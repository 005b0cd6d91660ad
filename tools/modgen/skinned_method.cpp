#include "modgen/skinned_method.h"

#include <algorithm>

#include "modgen/module_writer.h"

namespace modgen {
namespace {

constexpr uint32_t kPaletteRegister = 4;
constexpr uint32_t kShadowColourRegister = 92;
constexpr uint32_t kModelMatrixRegister = 4;
constexpr uint32_t kIrradianceRegister = 8;
constexpr uint32_t kIrradianceFloats = 40;

// Projects the skinned position through c0..c3 and lights the vertex colour
// (v2) by the irradiance polynomial (c8..c17: 1, x², y², z², xy, xz, yz, x,
// y, z) of its normal (v1) turned into the world by the model matrix
// (c4..c6) and made unit length; the light is clamped to 0..1, the alpha is
// the vertex's. The textured form passes its coordinates (v3) on.
constexpr char kLitShader[] = R"(vs.1.1
def c95, 1, 0, 0, 0
mov r0.xyz, v0
mov r0.w, c95.x
m4x4 oPos, r0, c0
dp3 r1.x, v1, c4
dp3 r1.y, v1, c5
dp3 r1.z, v1, c6
dp3 r1.w, r1, r1
rsq r1.w, r1.w
mul r1.xyz, r1, r1.w
mul r2.xyz, r1, r1
mul r3.xyz, r1.xxyw, r1.yzzw
mov r4, c8
mad r4, c9, r2.x, r4
mad r4, c10, r2.y, r4
mad r4, c11, r2.z, r4
mad r4, c12, r3.x, r4
mad r4, c13, r3.y, r4
mad r4, c14, r3.z, r4
mad r4, c15, r1.x, r4
mad r4, c16, r1.y, r4
mad r4, c17, r1.z, r4
max r4, r4, c95.y
min r4, r4, c95.x
mul oD0.xyz, r4, v2
mov oD0.w, v2.w
)";

// Blends the position by the palette entry at c[4 + 4 x entry] (entry in the
// fourth component), then projects it through c0..c3.
constexpr char kDeviceShader[] = R"(vs.1.1
def c95, 4, 4, 1, 0
mad r1.x, v0.w, c95.x, c95.y
mov a0.x, r1.x
mov r0.xyz, v0
mov r0.w, c95.z
dp4 r2.x, r0, c[a0.x + 0]
dp4 r2.y, r0, c[a0.x + 1]
dp4 r2.z, r0, c[a0.x + 2]
dp4 r2.w, r0, c[a0.x + 3]
m4x4 oPos, r2, c0
mov oD0, v1
)";

// The device program of a palette with one-matrix entries, from the first
// of them on (entry oneFrom): those entries hold the bone's matrix
// transposed, so the position is turned by their columns (x, y, z and w times
// the four registers, summed) where the blended entries' rows are dotted
// with it; a step at oneFrom picks one of the two per vertex.
std::string DeviceShaderWithSingles(uint32_t oneFrom) {
  std::string shader = kDeviceShader;
  const std::string constants = "def c95, 4, 4, 1, 0\n";
  shader.insert(shader.find(constants) + constants.size(), "def c94, " + std::to_string(oneFrom) + ", 0, 0, 0\n");
  const std::string blended = "m4x4 oPos, r2, c0\n";
  const std::string singles = "mul r3, r0.x, c[a0.x + 0]\n"
                              "mad r3, r0.y, c[a0.x + 1], r3\n"
                              "mad r3, r0.z, c[a0.x + 2], r3\n"
                              "add r3, r3, c[a0.x + 3]\n"
                              "sge r4.x, v0.w, c94.x\n"
                              "add r3, r3, -r2\n"
                              "mad r2, r3, r4.x, r2\n";
  shader.replace(shader.find(blended), blended.size(), singles + blended);
  return shader;
}

// One pass without assignments of its own.
constexpr char kOnePass[] = "  word 1\n  word 0 0 0 0 0 0 0\n";

// One pass whose texture stages take colour and alpha from the drawn colour:
// stage 0 modulates the (absent, so white) texture by it, the others are off.
std::string ColourOnlyPass() {
  static const uint32_t kFirst[17] = {4, 1, 2, 0, 4, 1, 2, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  static const uint32_t kOthers[17] = {1, 1, 2, 1, 1, 1, 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  std::string text = "  word 1\n  word 0 1 0 0\n  word 4\n";
  for (int state = 0; state < 17; ++state) {
    text += "  word ";
    text += std::to_string(kFirst[state]);
    for (int stage = 1; stage < 8; ++stage) {
      text += ' ';
      text += std::to_string(state == 13 ? stage : kOthers[state]);
    }
    text += "\n";
  }
  return text + "  word 0\n  word 0 0 0\n";
}

// One pass binding texture 0 to stage 0.
constexpr char kOneTexturedPass[] = "  word 1\n  word 0 0 0 0\n  word 3 0 0\n  word 0 0\n";

}  // namespace

std::string DeviceSkinProgram(const uint32_t counts[3]) {
  return counts[2] ? DeviceShaderWithSingles(counts[0] + counts[1]) : kDeviceShader;
}

std::vector<std::string> SkinnedMethodArguments(bool textured, bool shadow, bool lit) {
  std::vector<std::string> names = {"Parameters", "Layout",  "Bones",       "MVPMatrix",  "State",
                                    "Vertices",   "Indices", "ModelMatrix", "ViewMatrix", "ProjectionMatrix"};
  if (textured) names.insert(names.begin() + 5, "Texture");
  if (shadow) names.insert(names.begin() + 4, "ShadowColour");
  if (lit) names.push_back("Irradiance");
  return names;
}

std::string SkinnedMethodText(const SkinnedMethod& method) {
  const std::string& name = method.name;
  const bool textured = method.textured && !method.device;
  const bool shadow = method.shadow && method.device && !textured;
  const bool lit = !method.device;
  const uint32_t format = textured ? kTexturedSkinVertexFormat : lit ? kLitSkinVertexFormat : kSkinVertexFormat;
  const uint32_t stride = textured ? kTexturedSkinVertexStride : lit ? kLitSkinVertexStride : kSkinVertexStride;
  const std::vector<std::string> arguments = SkinnedMethodArguments(textured, shadow, lit);
  const std::string stream = std::to_string(stride) + " " + std::to_string(format);
  const std::string softskin = "  softskin 0 " + stream + " " + method.vertices + " " +
                               std::to_string(method.vertexCount) + " -1\n";
  const std::string layout = "  palettelayout " + std::to_string(method.counts[0]) + " " +
                             std::to_string(method.counts[1]) + " " + std::to_string(method.counts[2]) + " Layout\n";
  const uint32_t entries = method.counts[0] + method.counts[1] + method.counts[2];
  std::string text = "align 4\nlocal " + name + "_program\npcode";
  for (const std::string& argument : arguments) text += " " + argument;
  text += "\n";
  if (method.device) {
    text += "  technique 0\n  nop\n" + layout + "  paletteconstants " + std::to_string(kPaletteRegister) + " " +
            std::to_string(4 * std::min(entries, kDeviceSkinEntries)) +
            " Bones\n  vsmatrix 0 MVPMatrix\n" +
            (shadow ? "  vsconst " + std::to_string(kShadowColourRegister) + " 4 ShadowColour\n" : "") +
            "  state State\n  stream 0 " + stream +
            " Vertices\n  indices Indices\n  drawindexed\n";
  }
  const std::string texture = textured ? "  texture 0 48 Texture\n" : "";
  if (lit) {
    text += "  technique 0\n  nop\n" + layout + "  palettesoftware Bones\n  vsmatrix 0 MVPMatrix\n  state State\n" +
            texture + softskin + "  indices Indices\n  vsmatrix " + std::to_string(kModelMatrixRegister) +
            " ModelMatrix\n  nop\n  nop\n  vsconst " + std::to_string(kIrradianceRegister) + " " +
            std::to_string(kIrradianceFloats) + " Irradiance\n  drawindexed\n";
  }
  text += "  technique 1\n  nop\n" + layout + "  palettesoftware Bones\n" + softskin + (shadow ? "  nop\n" : "") +
          "  state State\n" + texture +
          "  nop\n  indices Indices\n  passblock drawindexed\n    world ModelMatrix\n"
          "    view ViewMatrix\n    projection ProjectionMatrix\n    lighting none off\n  endpass\nendpcode\n";

  // One slot; the device form declares its shader's inputs: v0 the position
  // and entry (four floats), v1 the colour; the lit form v0 as well, v1 the
  // normal, v2 the colour and v3 the texture coordinates.
  text += "local " + name + "_effect\n";
  if (lit) {
    text += textured ? "  word 1 0 6 0x20000000 0x40030000 0x40020001 0x40040002 0x40010003 0xFFFFFFFF\n"
                     : "  word 1 0 5 0x20000000 0x40030000 0x40020001 0x40040002 0xFFFFFFFF\n";
    text += "  word 2\n  word 0 0 1 0\n  word 6\n  shader\n" + std::string(kLitShader) +
            (textured ? "mov oT0.xy, v3\n" : "") + "end\n" + (textured ? kOneTexturedPass : kOnePass);
  } else if (method.device) {
    std::string shader = DeviceSkinProgram(method.counts);
    if (shadow) shader.replace(shader.find("mov oD0, v1"), 11, "mov oD0, c" + std::to_string(kShadowColourRegister));
    text += "  word 1 0 4 0x20000000 0x40030000 0x40040001 0xFFFFFFFF\n  word 2\n  word 0 0 1 0\n  word 6\n  shader\n" +
            shader + "end\n" + (shadow ? ColourOnlyPass() : kOnePass);
  } else {
    text += "  word 1 0 0\n  word 1\n";
  }
  text += "  word 0 0 1 0\n  word 8 1 " + std::to_string(format) + "\n" + (textured ? kOneTexturedPass : shadow ? ColourOnlyPass() : kOnePass);

  text += "local " + name + "_names\n  word";
  for (size_t i = 0; i < arguments.size(); ++i) text += " " + name + "_name" + std::to_string(i);
  text += " 0\n";
  for (size_t i = 0; i < arguments.size(); ++i)
    text += "local " + name + "_name" + std::to_string(i) + "\n  string " + arguments[i] + "\n";
  text += "local " + name + "_label\n  string " + quoted(name) + "\nalign 4\n";
  // program, technique table, effect, effect object, next, names, no-streams
  // flag, copy flag, parent, stream block (its program), selector, name, module
  text += "local " + quoted(name) + " RenderMethod\n  word " + name + "_program 0 " + name + "_effect 0 0 " + name +
          "_names 0 0 0 " + name + "_program -1 " + name + "_label 0\n";
  return text;
}

}  // namespace modgen
