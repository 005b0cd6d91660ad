/*
 * Turns a Direct3D 8 vertex layout, render states and texture stage states into an OpenGL program
 * with its uniforms set. The layout functions translate a vertex format code or a declaration into
 * attribute offsets; MakeKey reduces layout and state to the choices that shape the shader text,
 * and Make generates and links GLSL from that key. Apply is the path of a draw: key, cached
 * program, glUseProgram, then the uniforms whose values changed. Programs live in a map by key,
 * with lastKey and lastProgram as a shortcut to the latest one, so code that removes programs must
 * reset that shortcut.
 */
#include "host/d3d8/fixed_function.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <string>

#include "host/d3d8/gl.h"
#include "host/d3d8/gl_context.h"
#include "host/d3d8/gl_program.h"
#include "host/d3d8/shader_program.h"

namespace D3D8 {
namespace {

// Attribute locations shared by the programs and the device's vertex set-up:
// position 0, normal 1, diffuse 2, specular 3, coordinate sets 4 to 11.
// The vertex program's choices come as #define lines before it.
const char kVertexShader[] = R"(
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec4 aTex[8];
uniform mat4 uWorldViewProj, uWorld, uWorldView;
#if INSTANCED
layout(location = INSTANCE_MATRIX) in mat4 aWorldViewProj;
#define WORLD_VIEW_PROJ aWorldViewProj
#else
#define WORLD_VIEW_PROJ uWorldViewProj
#endif
uniform vec4 uViewport;
uniform vec4 uAmbient, uMatDiffuse, uMatAmbient, uMatEmissive;
uniform vec4 uLightDiffuse[8], uLightAmbient[8];
uniform vec3 uLightDirection[8];
uniform vec4 uFogRange;  // start, end, density
out vec4 vDiffuse;
out vec4 vSpecular;
out vec4 vTex[TEX_SETS];
out float vFog;       // the fog factor of vertex fog
out float vEyeDepth;  // the eye distance of table fog on W

vec4 materialSource(int source, vec4 material) {
  if (COLOR_VERTEX == 0) return material;
  if (source == 1 && HAS_DIFFUSE == 1) return aDiffuse;
  if (source == 2 && HAS_SPECULAR == 1) return aSpecular;
  return material;
}

float fogFactor(int mode, float d) {
  if (mode == 1) return exp(-d * uFogRange.z);
  if (mode == 2) return exp(-(d * uFogRange.z) * (d * uFogRange.z));
  return (uFogRange.y - d) / (uFogRange.y - uFogRange.x);
}

void main() {
#if PRETRANSFORMED
  // Screen pixels whose centres lie on whole coordinates; rows count down.
  float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
  vec2 ndc = (aPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
  gl_Position = vec4(ndc, aPosition.z * 2.0 - 1.0, 1.0) * w;
  vEyeDepth = w;
#else
  vec4 p = WORLD_VIEW_PROJ * vec4(aPosition.xyz, 1.0);
  vEyeDepth = p.w;
  p.y = -p.y;                     // row 0 of every target is the top
  p.xy += p.w / uViewport.zw;     // pixel centres on whole coordinates
  p.z = p.z * 2.0 - p.w;          // depth 0..1
  gl_Position = p;
#endif
  vDiffuse = HAS_DIFFUSE == 1 ? aDiffuse : vec4(1.0);
  vSpecular = HAS_SPECULAR == 1 ? aSpecular : vec4(0.0);
#if LIGHTING && !PRETRANSFORMED
  vec4 diffuse = materialSource(DIFFUSE_SOURCE, uMatDiffuse);
  vec4 ambient = materialSource(AMBIENT_SOURCE, uMatAmbient);
  vec4 emissive = materialSource(EMISSIVE_SOURCE, uMatEmissive);
  vec3 lit = uAmbient.rgb * ambient.rgb + emissive.rgb;
  vec3 n = HAS_NORMAL == 1 ? normalize(mat3(uWorld) * aNormal) : vec3(0.0);
  for (int i = 0; i < LIGHTS; ++i) {
    lit += uLightAmbient[i].rgb * ambient.rgb;
    if (HAS_NORMAL == 1) lit += uLightDiffuse[i].rgb * diffuse.rgb * max(dot(n, -uLightDirection[i]), 0.0);
  }
  vDiffuse = vec4(clamp(lit, 0.0, 1.0), diffuse.a);
  vSpecular = vec4(0.0, 0.0, 0.0, vSpecular.a);
#endif
#if FOG_KIND == 1
  vFog = clamp(fogFactor(FOG_MODE, abs((uWorldView * vec4(aPosition.xyz, 1.0)).z)), 0.0, 1.0);
#elif FOG_KIND == 2
  vFog = HAS_SPECULAR == 1 ? aSpecular.a : 1.0;
#else
  vFog = 1.0;
#endif
  for (int i = 0; i < TEX_SETS; ++i) vTex[i] = aTex[i];
}
)";

// The fragment program's head; the stages come generated after it, then the tail.
const char kFragmentHead[] = R"(
in vec4 vDiffuse;
in vec4 vSpecular;
in vec4 vTex[TEX_SETS];
in float vFog;
in float vEyeDepth;
uniform sampler2D uTexture0, uTexture1, uTexture2, uTexture3, uTexture4, uTexture5, uTexture6, uTexture7;
uniform mat4 uTexMatrix[8];
uniform vec4 uTextureFactor;
uniform float uAlphaRef;
uniform vec4 uFogColour;
uniform vec4 uFogRange;
out vec4 fragColor;

float fogFactor(int mode, float d) {
  if (mode == 1) return exp(-d * uFogRange.z);
  if (mode == 2) return exp(-(d * uFogRange.z) * (d * uFogRange.z));
  return (uFogRange.y - d) / (uFogRange.y - uFogRange.x);
}

void main() {
  vec4 current = vDiffuse;
  vec4 temp = vec4(0.0);
  vec4 tex;
)";

// Runs after the last stage: specular is added before fog, so fog also covers the highlight. Alpha
// is rounded to a whole number from 0 to 255 before the test, which makes equality with uAlphaRef
// exact; 0.5 becomes floor(127.5 + 0.5) = 128. ALPHA_PASSES is the text from AlphaCondition and
// refers to the local a by name.
const char kFragmentTail[] = R"(
#if SPECULAR_ENABLE
  current.rgb = clamp(current.rgb + vSpecular.rgb, 0.0, 1.0);
#endif
#if FOG_KIND == 1 || FOG_KIND == 2
  current.rgb = mix(uFogColour.rgb, current.rgb, vFog);
#elif FOG_KIND == 3
  current.rgb = mix(uFogColour.rgb, current.rgb, clamp(fogFactor(FOG_MODE, gl_FragCoord.z), 0.0, 1.0));
#elif FOG_KIND == 4
  current.rgb = mix(uFogColour.rgb, current.rgb, clamp(fogFactor(FOG_MODE, vEyeDepth), 0.0, 1.0));
#endif
  float a = floor(current.a * 255.0 + 0.5);
  if (!(ALPHA_PASSES)) discard;
  fragColor = current;
}
)";

// The key's fixed fields, then kStageFields for each stage in use.
enum KeyField : uint32_t {
  // The order matters: Apply clears the range from kPretransformed up to, but not including,
  // kSpecularEnable when a vertex shader is bound. A field that only shapes the generated vertex
  // stage belongs inside that range, and one the fragment stage needs belongs outside it.
  kPretransformed, kHasNormal, kHasDiffuse, kHasSpecular, kLighting, kLightCount, kColorVertex, kDiffuseSource,
  kAmbientSource, kEmissiveSource, kSpecularEnable, kAlphaFunction, kFogKind, kFogMode, kVertexShaderHandle,
  kInstanced, kStagesInUse, kFixedFields
};
enum StageField : uint32_t {
  // MakeKey appends its values in exactly this order, so the two must change together. With 17
  // fixed fields and 12 per stage, the colour operation of stage 1 sits at 17 + 12 = 29.
  kColorOp, kColorArg0, kColorArg1, kColorArg2, kAlphaOp, kAlphaArg0, kAlphaArg1, kAlphaArg2, kResultArg,
  kCoordinateSet, kHasTexture, kTextureTransform, kStageFields
};
// The numbers are compared as FOG_KIND in the shader text, where 1 and 2 use the interpolated
// vFog, 3 uses the fragment's depth and 4 uses vEyeDepth. Renumbering means changing the #if lines
// too.
enum FogKind : uint32_t { kNoFog, kVertexFog, kSpecularFog, kTableFogOnZ, kTableFogOnW };

// The GLSL of a stage argument (source and modifiers).
std::string Argument(uint32_t argument, bool alpha) {
  // Indexed by the D3DTA source number, so the order is fixed: diffuse 0, current 1, texture 2,
  // factor 3, specular 4, temp 5. Higher numbers fall back to current.
  static const char* const kSources[] = {"vDiffuse", "current", "tex", "uTextureFactor", "vSpecular", "temp"};
  const uint32_t source = argument & D3DTA_SELECTMASK;
  std::string value = source < std::size(kSources) ? kSources[source] : "current";
  // The complement is taken before alpha is replicated, so a texture argument with both modifiers
  // becomes vec4((vec4(1.0) - tex).a). An alpha argument skips the replication because StageSource
  // takes only .a of the result anyway.
  if (argument & D3DTA_COMPLEMENT) value = "(vec4(1.0) - " + value + ")";
  if ((argument & D3DTA_ALPHAREPLICATE) && !alpha) value = "vec4(" + value + ".a)";
  return value;
}

// The GLSL of a stage operation over a0, a1 and a2; empty for one that
// keeps the current value.
std::string Operation(uint32_t op) {
  // The expressions are four-component and unclamped; StageSource wraps them in parentheses, picks
  // .rgb or .a and clamps afterwards. D3DTOP_DISABLE and unlisted operations reach the default,
  // which leaves that channel as it was.
  switch (op) {
    case D3DTOP_SELECTARG1: return "a1";
    case D3DTOP_SELECTARG2: return "a2";
    case D3DTOP_MODULATE: return "a1 * a2";
    case D3DTOP_MODULATE2X: return "a1 * a2 * 2.0";
    case D3DTOP_MODULATE4X: return "a1 * a2 * 4.0";
    case D3DTOP_ADD: return "a1 + a2";
    case D3DTOP_ADDSIGNED: return "a1 + a2 - 0.5";
    case D3DTOP_ADDSIGNED2X: return "(a1 + a2 - 0.5) * 2.0";
    case D3DTOP_SUBTRACT: return "a1 - a2";
    case 11: return "a1 + a2 - a1 * a2";  // add smooth
    case D3DTOP_BLENDDIFFUSEALPHA: return "mix(a2, a1, vDiffuse.a)";
    case D3DTOP_BLENDTEXTUREALPHA: return "mix(a2, a1, tex.a)";
    case 14: return "mix(a2, a1, uTextureFactor.a)";  // blend factor alpha
    case 15: return "a1 + a2 * (1.0 - tex.a)";       // blend premultiplied texture alpha
    case 16: return "mix(a2, a1, current.a)";        // blend current alpha
    case 18: return "a1 + a1.a * a2";                // modulate alpha, add colour
    case 19: return "a1 * a2 + a1.a";                // modulate colour, add alpha
    case 20: return "(1.0 - a1.a) * a2 + a1";        // modulate inverse alpha, add colour
    case 21: return "(vec4(1.0) - a1) * a2 + a1.a";  // modulate inverse colour, add alpha
    // Arguments hold signed vectors packed into 0 to 1, hence the 0.5 offsets. Two inputs of (1,
    // 0.5, 0.5) give 4 * 0.25 = 1.
    case 24: return "vec4(4.0 * dot(a1.rgb - 0.5, a2.rgb - 0.5))";  // dot product
    case D3DTOP_MULTIPLYADD: return "a0 + a1 * a2";
    case D3DTOP_LERP: return "mix(a2, a1, a0)";
    default: return "";
  }
}

// The GLSL of one texture stage.
std::string StageSource(uint32_t stage, const uint32_t* fields) {
  const std::string n = std::to_string(stage);
  std::string source = "  tex = ";
  const std::string set = "vTex[" + std::to_string(fields[kCoordinateSet]) + "]";
  // The 1.0 in the third component multiplies the third row of the Direct3D matrix, so a
  // two-dimensional shift is read from m[2][0] and m[2][1]. Only the first two results are used;
  // there is no projective divide.
  const std::string coordinate =
      fields[kTextureTransform] ? "(uTexMatrix[" + n + "] * vec4(" + set + ".xy, 1.0, 0.0)).xy" : set + ".xy";
  // A stage without a texture reads opaque white, so modulating by it leaves the other argument
  // unchanged.
  source += fields[kHasTexture] ? "texture(uTexture" + n + ", " + coordinate + ")" : std::string("vec4(1.0)");
  // Both operations read current and temp but write to result, so the alpha operation still sees
  // the values from before this stage's colour operation. The braces let the next stage declare
  // the same names again.
  source += ";\n  {\n    vec4 result = current;\n";
  const std::string colour = Operation(fields[kColorOp]);
  if (!colour.empty()) {
    source += "    { vec4 a0 = " + Argument(fields[kColorArg0], false) + ", a1 = " + Argument(fields[kColorArg1], false) +
              ", a2 = " + Argument(fields[kColorArg2], false) + "; result.rgb = (" + colour + ").rgb; }\n";
  }
  const std::string alpha = Operation(fields[kAlphaOp]);
  if (!alpha.empty()) {
    source += "    { vec4 a0 = " + Argument(fields[kAlphaArg0], true) + ", a1 = " + Argument(fields[kAlphaArg1], true) +
              ", a2 = " + Argument(fields[kAlphaArg2], true) + "; result.a = (" + alpha + ").a; }\n";
  }
  // When the target is temp, current passes through to the next stage untouched. The clamp here
  // keeps results such as MODULATE4X from carrying values above 1 into later stages.
  source += std::string("    ") + (fields[kResultArg] == D3DTA_TEMP ? "temp" : "current") +
            " = clamp(result, 0.0, 1.0);\n  }\n";
  return source;
}

// The alpha test as a GLSL condition on a (0 to 255) and uAlphaRef.
const char* AlphaCondition(uint32_t function) {
  // The text is pasted into the fragment tail's if, so it has to be a complete condition.
  // D3DCMP_ALWAYS and unknown values take the default and discard nothing.
  switch (function) {
    case D3DCMP_NEVER: return "false";
    case D3DCMP_LESS: return "a < uAlphaRef";
    case D3DCMP_EQUAL: return "a == uAlphaRef";
    case D3DCMP_LESSEQUAL: return "a <= uAlphaRef";
    case D3DCMP_GREATER: return "a > uAlphaRef";
    case D3DCMP_NOTEQUAL: return "a != uAlphaRef";
    case D3DCMP_GREATEREQUAL: return "a >= uAlphaRef";
    default: return "true";
  }
}

// The texture coordinate sets the vertex program passes on: those the stages
// read (at least one), so that the rasteriser sets up no others for each
// triangle; a translated vertex shader writes all eight.
uint32_t TexSetsPassed(const std::vector<uint32_t>& key, uint32_t vertexShader) {
  // The count becomes the size of the vTex array in both stages, and the two sizes have to agree
  // for the program to link.
  if (vertexShader) return VertexLayout::kTexCoordSets;
  uint32_t sets = 1;
  // The result is the highest set read plus one, not the number of distinct sets, because vTex is
  // indexed by set number: stages reading sets 0 and 2 need 3 entries. Starting from 1 avoids a
  // zero-length array, which GLSL rejects.
  for (uint32_t stage = 0; stage < key[kStagesInUse]; ++stage)
    sets = std::max(sets, key[kFixedFields + stage * kStageFields + kCoordinateSet] + 1);
  return sets;
}

std::string Define(const char* name, uint32_t value) {
  return std::string("#define ") + name + " " + std::to_string(value) + "\n";
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  // Has to start at zero, since the loop below accumulates into it. With row vectors, a is the
  // transform applied first.
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

uint32_t TexCoordFloats(uint32_t fvf, int set) {
  // Two bits per set, from bit 16 upwards, and the code is not the size: 0 means two floats, 1
  // three, 2 four and 3 one. For set 1 the bits are 18 and 19.
  switch (fvf >> (16 + 2 * set) & 3) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 1;
    default: return 2;
  }
}

}  // namespace

Matrix WorldViewProjection(const Matrix& world, const Matrix& view, const Matrix& projection) {
  // The grouping is deliberate: world * (view * projection) could round differently in floating
  // point, and positions computed here would then no longer equal those from Apply.
  return Multiply(Multiply(world, view), projection);
}

// Adds up offsets in the fixed order in which Direct3D packs such vertices, so the order of the
// steps below is the memory layout. XYZRHW with diffuse and one two-float coordinate set gives
// position 0, diffuse 16, coordinates 20 and a size of 28. On failure the size is not written and
// the layout may be partly filled.
bool LayoutFromFvf(uint32_t fvf, VertexLayout* layout, uint32_t* vertexSize) {
  *layout = VertexLayout{};
  uint32_t offset = 0;
  const uint32_t position = fvf & D3DFVF_POSITION_MASK;
  // Tested first because D3DFVF_XYZRHW (4) is greater than D3DFVF_XYZ (2) and would otherwise pass
  // the next test as a blended position.
  if (position == D3DFVF_XYZRHW) {
    layout->position = 0;
    layout->positionSize = 4;
    layout->pretransformed = true;
    offset = 16;
  } else if (position >= D3DFVF_XYZ) {
    // The blended codes rise in steps of two from 6, so XYZB2, which is 8, has (8 - 6) / 2 + 1 = 2
    // weights and the next field starts at 12 + 8 = 20.
    layout->position = 0;
    // XYZ then, for XYZB1..XYZB5, one to five blend weights that are skipped.
    offset = 12 + (position == D3DFVF_XYZ ? 0 : 4 * ((position - 6) / 2 + 1));
  } else {
    return false;
  }
  if (fvf & D3DFVF_NORMAL) {
    layout->normal = static_cast<int32_t>(offset);
    offset += 12;
  }
  // Point size is not handed on, but its four bytes still have to be stepped over or the offsets
  // after it would be wrong.
  if (fvf & D3DFVF_PSIZE) offset += 4;
  if (fvf & D3DFVF_DIFFUSE) {
    layout->diffuse = static_cast<int32_t>(offset);
    offset += 4;
  }
  if (fvf & D3DFVF_SPECULAR) {
    layout->specular = static_cast<int32_t>(offset);
    offset += 4;
  }
  const uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
  // The count field is four bits wide and can say up to 15, while the layout has room for eight
  // sets.
  if (sets > 8) return false;
  for (uint32_t set = 0; set < sets; ++set) {
    const uint32_t floats = TexCoordFloats(fvf, static_cast<int>(set));
    layout->texCoord[set] = static_cast<int32_t>(offset);
    layout->texCoordSize[set] = floats;
    offset += 4 * floats;
  }
  *vertexSize = offset;
  return true;
}

// Keeps only registers whose number and data type match a fixed-function input; others, such as a
// normal not given as three floats, are passed over without an error. It fails if the declaration
// cannot be read or supplies no usable position.
bool LayoutFromDeclaration(const uint32_t* declaration, uint32_t maxTokens, VertexLayout* layout,
                           uint32_t* tokenCount) {
  *layout = VertexLayout{};
  ShaderInputs inputs;
  if (!ShaderInputsFromDeclaration(declaration, maxTokens, &inputs, tokenCount)) return false;
  // The registers the fixed-function pipeline reads, each with its own data type.
  for (uint32_t reg = 0; reg < kVertexShaderInputCount; ++reg) {
    const int32_t at = inputs.registers[reg].offset;
    const uint32_t type = inputs.registers[reg].type;
    const auto stream = static_cast<uint8_t>(inputs.registers[reg].stream);
    // A negative offset marks a register that the declaration does not feed.
    if (at < 0) continue;
    if (reg == 0 && (type == kDeclFloat3 || type == kDeclFloat4)) {
      layout->position = at;
      layout->positionSize = type == kDeclFloat4 ? 4 : 3;
      // The stream array is indexed by attribute location as in the vertex program: position 0,
      // normal 1, diffuse 2, specular 3, then the coordinate sets from 4.
      layout->stream[0] = stream;
    } else if (reg == 3 && type == kDeclFloat3) {
      layout->normal = at;
      layout->stream[1] = stream;
    } else if (reg == 5 && type == kDeclColour) {
      layout->diffuse = at;
      layout->stream[2] = stream;
    } else if (reg == 6 && type == kDeclColour) {
      layout->specular = at;
      layout->stream[3] = stream;
    } else if (reg >= 7 && reg < 7 + VertexLayout::kTexCoordSets && type <= kDeclFloat4) {
      layout->texCoord[reg - 7] = at;
      // The float types are numbered from 0 for one float, so the type plus one is the component
      // count: two floats are type 1.
      layout->texCoordSize[reg - 7] = type + 1;
      layout->stream[4 + reg - 7] = stream;
    }
  }
  return layout->position >= 0;
}

// Compiles one simple program up front, for pretransformed coloured vertices without texture
// stages, so a driver that rejects the shaders shows up here and not at the first draw. The other
// pointers in the state may stay null: with fog off and stage 0 disabled, MakeKey does not reach
// them.
bool FixedFunctionProgram::Build() {
  VertexLayout layout;
  uint32_t size = 0;
  LayoutFromFvf(D3DFVF_XYZRHW | D3DFVF_DIFFUSE, &layout, &size);
  uint32_t renderStates[kRenderStateCount] = {};
  renderStates[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
  uint32_t stageStates[kMaxTextureStages][kTextureStageStateCount] = {};
  for (auto& stage : stageStates) stage[D3DTSS_COLOROP] = D3DTOP_DISABLE;
  FixedFunctionState state{};
  state.renderStates = renderStates;
  state.stageStates = stageStates;
  Program program;
  MakeKey(layout, state, &key);
  if (!Make(key, 0, &program)) return false;
  programs.emplace(key, program);
  return true;
}

void FixedFunctionProgram::Destroy() {
  // Entries for failed builds have name 0, which glDeleteProgram ignores.
  for (const auto& [made, program] : programs) glDeleteProgram(program.name);
  programs.clear();
  lastKey.clear();
  lastProgram = nullptr;
}

// Choices that cannot affect the program are left at 0, so that leftover states do not multiply
// the programs: with lighting off, for instance, the material sources do not enter the key. Any
// state that newly changes the shader text must be added here, or two different programs would
// share one entry.
void FixedFunctionProgram::MakeKey(const VertexLayout& layout, const FixedFunctionState& state, Key* out) {
  const uint32_t* rs = state.renderStates;
  Key& key = *out;
  key.assign(kFixedFields, 0);
  key[kPretransformed] = layout.pretransformed;
  key[kInstanced] = state.instanced;
  key[kHasNormal] = layout.normal >= 0;
  key[kHasDiffuse] = layout.diffuse >= 0;
  key[kHasSpecular] = layout.specular >= 0;
  // Pretransformed vertices are already in screen space and carry their final colours, so they are
  // not lit.
  key[kLighting] = rs[D3DRS_LIGHTING] != 0 && !layout.pretransformed;
  if (key[kLighting]) {
    // The limit keeps the shader's loop over LIGHTS inside its fixed-size light arrays.
    key[kLightCount] = std::min(state.lightCount, kLights);
    key[kColorVertex] = rs[D3DRS_COLORVERTEX] != 0;
    key[kDiffuseSource] = rs[D3DRS_DIFFUSEMATERIALSOURCE] & 3;
    key[kAmbientSource] = rs[D3DRS_AMBIENTMATERIALSOURCE] & 3;
    key[kEmissiveSource] = rs[D3DRS_EMISSIVEMATERIALSOURCE] & 3;
  }
  key[kSpecularEnable] = rs[D3DRS_SPECULARENABLE] != 0;
  // With the test off, the stored function is ignored, so the key stays the same whatever it was
  // last set to.
  key[kAlphaFunction] = rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : D3DCMP_ALWAYS;
  if (rs[D3DRS_FOGENABLE]) {
    // Table fog wins over vertex fog; with neither the vertex's specular
    // alpha is the fog factor. Table fog runs on eye distance where the
    // device can and the projection is a perspective one.
    const bool perspective = state.projection.m[2][3] != 0.0f;
    if (rs[D3DRS_FOGTABLEMODE] != D3DFOG_NONE) {
      // m[2][3] is the share of z that goes into w. It is zero in an orthographic projection,
      // where w says nothing about distance, so such draws fog on depth. Pretransformed vertices
      // do not use the projection and get w from their own reciprocal.
      key[kFogKind] = state.eyeDistanceFog && (perspective || layout.pretransformed) ? kTableFogOnW : kTableFogOnZ;
      key[kFogMode] = rs[D3DRS_FOGTABLEMODE];
    } else if (rs[D3DRS_FOGVERTEXMODE] != D3DFOG_NONE && !layout.pretransformed) {
      key[kFogKind] = kVertexFog;
      key[kFogMode] = rs[D3DRS_FOGVERTEXMODE];
    } else {
      key[kFogKind] = kSpecularFog;
    }
  }
  for (uint32_t stage = 0; stage < kMaxTextureStages; ++stage) {
    const uint32_t* ts = state.stageStates[stage];
    // The first disabled stage ends the chain, so enabled stages behind it have no effect and do
    // not enter the key.
    if (ts[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
    ++key[kStagesInUse];
    // The low word of the coordinate index is the set number and the high word holds generation
    // flags, which are dropped. The remainder keeps the set inside the array of eight, so 9
    // becomes 1.
    key.insert(key.end(), {ts[D3DTSS_COLOROP], ts[D3DTSS_COLORARG0], ts[D3DTSS_COLORARG1], ts[D3DTSS_COLORARG2],
                           ts[D3DTSS_ALPHAOP], ts[D3DTSS_ALPHAARG0], ts[D3DTSS_ALPHAARG1], ts[D3DTSS_ALPHAARG2],
                           ts[D3DTSS_RESULTARG], (ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF) % VertexLayout::kTexCoordSets,
                           state.stageHasTexture[stage],
                           state.textureTransforms && (ts[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF) != 0 ? 1u : 0u});
  }
}

// Needs a key from MakeKey, since it indexes the fields without checking the length. A nonzero
// vertexShader is an already compiled stage that replaces the generated one and stays owned by the
// caller. On failure the shaders created here are deleted and program is left as it was.
bool FixedFunctionProgram::Make(const Key& key, uint32_t vertexShader, Program* program) {
  // GLSL requires the version line ahead of everything but comments and white space, so it leads
  // the defines that both stages share.
  std::string defines = "#version 330 core\n";
  defines += Define("PRETRANSFORMED", key[kPretransformed]) + Define("HAS_NORMAL", key[kHasNormal]) +
             Define("HAS_DIFFUSE", key[kHasDiffuse]) + Define("HAS_SPECULAR", key[kHasSpecular]) +
             Define("LIGHTING", key[kLighting]) + Define("LIGHTS", key[kLightCount]) +
             Define("COLOR_VERTEX", key[kColorVertex]) + Define("DIFFUSE_SOURCE", key[kDiffuseSource]) +
             Define("AMBIENT_SOURCE", key[kAmbientSource]) + Define("EMISSIVE_SOURCE", key[kEmissiveSource]) +
             Define("SPECULAR_ENABLE", key[kSpecularEnable]) + Define("FOG_KIND", key[kFogKind]) +
             Define("FOG_MODE", key[kFogMode]) + Define("INSTANCED", key[kInstanced]) +
             Define("INSTANCE_MATRIX", kInstanceMatrixLocation) + Define("TEX_SETS", TexSetsPassed(key, vertexShader)) +
             "#define ALPHA_PASSES " + AlphaCondition(key[kAlphaFunction]) + "\n";
  std::string fragmentSource = defines + kFragmentHead;
  for (uint32_t stage = 0; stage < key[kStagesInUse]; ++stage)
    fragmentSource += StageSource(stage, &key[kFixedFields + stage * kStageFields]);
  fragmentSource += kFragmentTail;
  const char* const caller = "FixedFunctionProgram::Build";
  GLuint vertex = vertexShader;
  if (!vertex) vertex = CompileStage(GL_VERTEX_SHADER, (defines + kVertexShader).c_str(), caller);
  GLuint fragment = CompileStage(GL_FRAGMENT_SHADER, fragmentSource.c_str(), caller);
  if (!vertex || !fragment) {
    if (vertex && !vertexShader) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return false;
  }
  const GLuint name = LinkStages(vertex, fragment, caller);
  // A vertex shader's stage belongs to its shader object, which keeps it.
  if (!vertexShader) glDeleteShader(vertex);
  // Once linked, the program keeps its own executable, so its shader object is no longer needed,
  // whether or not linking worked.
  glDeleteShader(fragment);
  if (!name) return false;
  program->name = name;
  // In the order of the Uniform enumeration.
  static const char* const kNames[kUniformCount] = {
      "uWorldViewProj", "uWorld",        "uWorldView", "uViewport", "uAmbient",  "uMatDiffuse",
      "uMatAmbient",    "uMatEmissive",  "uTextureFactor", "uAlphaRef", "uFogColour", "uFogRange", "uC"};
  // A uniform that this variant does not use gets location -1, which the glUniform calls ignore.
  // Apply can therefore send most values without asking which variant is bound.
  for (int u = 0; u < kUniformCount; ++u) program->locations[u] = glGetUniformLocation(name, kNames[u]);
  for (uint32_t i = 0; i < kLights; ++i) {
    char uniform[32];
    std::snprintf(uniform, sizeof uniform, "uLightDiffuse[%u]", i);
    program->lightDiffuse[i] = glGetUniformLocation(name, uniform);
    std::snprintf(uniform, sizeof uniform, "uLightAmbient[%u]", i);
    program->lightAmbient[i] = glGetUniformLocation(name, uniform);
    std::snprintf(uniform, sizeof uniform, "uLightDirection[%u]", i);
    program->lightDirection[i] = glGetUniformLocation(name, uniform);
  }
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    char uniform[32];
    std::snprintf(uniform, sizeof uniform, "uTexMatrix[%u]", s);
    program->texMatrix[s] = glGetUniformLocation(name, uniform);
  }
  return true;
}

// Must run when a shader goes away, or a later shader with the same handle would be given the old
// program. The handle should be nonzero, as 0 stands in the keys of programs with a generated
// vertex stage. The shortcut is cleared first because lastProgram may point at an entry about to
// be erased.
void FixedFunctionProgram::ForgetVertexShader(uint32_t vertexShaderHandle) {
  lastKey.clear();
  lastProgram = nullptr;
  for (auto it = programs.begin(); it != programs.end();) {
    if (it->first[kVertexShaderHandle] == vertexShaderHandle) {
      glDeleteProgram(it->second.name);
      it = programs.erase(it);
    } else {
      ++it;
    }
  }
}

// Uploads a value only if it differs from the last one sent to this program in this slot. The
// program has to be current, since the glUniform calls act on the bound one, and a slot must keep
// the same uniform and count throughout, because the comparison covers only count floats.
void FixedFunctionProgram::SetUniform(Program& program, uint32_t slot, int32_t location, const float* values,
                                      uint32_t count) {
  const size_t bytes = count * sizeof(float);
  // The known flag forces the first upload, when the stored values do not yet reflect anything
  // sent. Comparing bytes means 0.0 and -0.0 count as different, which costs one extra call at
  // most.
  if (program.known[slot] && std::memcmp(program.last[slot], values, bytes) == 0) return;
  std::memcpy(program.last[slot], values, bytes);
  program.known[slot] = true;
  switch (count) {
    case 1: glUniform1f(location, values[0]); break;
    case 3: glUniform3f(location, values[0], values[1], values[2]); break;
    case 4: glUniform4f(location, values[0], values[1], values[2], values[3]); break;
    // Sixteen floats go out untransposed: OpenGL reads the Direct3D rows as columns, so matrix *
    // vector in GLSL equals the row vector times the matrix in Direct3D.
    default: glUniformMatrix4fv(location, 1, GL_FALSE, values); break;
  }
}

// Returns false without binding anything when this combination has no working program, so the
// caller must not draw with it. The uniforms come from the same state as the key and are refreshed
// on each successful call, as they can change while the key stays the same.
bool FixedFunctionProgram::Apply(const VertexLayout& layout, const FixedFunctionState& state, uint32_t vertexShader,
                                 uint32_t vertexShaderHandle) {
  MakeKey(layout, state, &key);
  if (vertexShader) {
    // The vertex stage is the shader's: the fields that shape the generated one do not count.
    std::fill(key.begin() + kPretransformed, key.begin() + kSpecularEnable, 0u);
    // The key holds the handle, not the GL shader name, which is how ForgetVertexShader finds the
    // programs built on a shader.
    key[kVertexShaderHandle] = vertexShaderHandle;
  }
  // Consecutive draws often share their state, so one comparison with the previous key saves the
  // map lookup. lastKey and lastProgram are always set as a pair.
  if (!lastProgram || key != lastKey) {
    auto found = programs.find(key);
    // A combination whose program failed to build is kept as name 0, so it is
    // not built again at every draw.
    if (found == programs.end()) {
      Program made;
      if (!Make(key, vertexShader, &made)) made = Program{};
      found = programs.emplace(key, made).first;
    }
    lastKey = key;
    lastProgram = &found->second;
  }
  Program& program = *lastProgram;
  if (!program.name) return false;
  const int32_t* locations = program.locations;
  // Has to come before the uniform calls below, which write to whichever program is current.
  glUseProgram(program.name);
  const uint32_t* rs = state.renderStates;
  // As WorldViewProjection computes it, so instanced draws match.
  const Matrix worldView = Multiply(state.world, state.view);
  const Matrix worldViewProj = Multiply(worldView, state.projection);
  SetUniform(program, kWorldViewProj, locations[kWorldViewProj], &worldViewProj.m[0][0], 16);
  SetUniform(program, kWorld, locations[kWorld], &state.world.m[0][0], 16);
  SetUniform(program, kWorldView, locations[kWorldView], &worldView.m[0][0], 16);
  const float viewport[4] = {static_cast<float>(state.viewport.X), static_cast<float>(state.viewport.Y),
                             static_cast<float>(state.viewport.Width), static_cast<float>(state.viewport.Height)};
  // The shader takes X and Y as xy and the size as zw. Half a pixel is 0.5 * 2 / width = 1 / width
  // in normalised coordinates, which is why it adds w / width in clip space.
  SetUniform(program, kViewport, locations[kViewport], viewport, 4);
  SetColour(program, kAmbient, locations[kAmbient], rs[D3DRS_AMBIENT]);
  SetColour(program, kMatDiffuse, locations[kMatDiffuse], state.material.Diffuse);
  SetColour(program, kMatAmbient, locations[kMatAmbient], state.material.Ambient);
  SetColour(program, kMatEmissive, locations[kMatEmissive], state.material.Emissive);
  // The same limit as in the key, so uploads stay inside the location arrays. Adding i to the slot
  // base gives each light its own remembered value.
  for (uint32_t i = 0; i < state.lightCount && i < kLights; ++i) {
    SetColour(program, kLightDiffuseSlot + i, program.lightDiffuse[i], state.lights[i].Diffuse);
    SetColour(program, kLightAmbientSlot + i, program.lightAmbient[i], state.lights[i].Ambient);
    const Vector& d = state.lights[i].Direction;
    // The shader uses the direction without normalising it, against a normal in world space, so it
    // must be a world-space direction and its length scales the diffuse light.
    const float direction[3] = {d.x, d.y, d.z};
    SetUniform(program, kLightDirectionSlot + i, program.lightDirection[i], direction, 3);
  }
  // The key's flag is set only when textureTransforms is not null, so this test also guards the
  // dereference.
  for (uint32_t stage = 0; stage < key[kStagesInUse]; ++stage)
    if (key[kFixedFields + stage * kStageFields + kTextureTransform])
      SetUniform(program, kTexMatrixSlot + stage, program.texMatrix[stage], &state.textureTransforms[stage].m[0][0], 16);
  SetColour(program, kTextureFactor, locations[kTextureFactor], rs[D3DRS_TEXTUREFACTOR]);
  // Only the low byte counts, and it stays on the 0 to 255 scale because the fragment tail scales
  // alpha up instead.
  const float alphaRef = static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF);
  SetUniform(program, kAlphaRef, locations[kAlphaRef], &alphaRef, 1);
  SetColour(program, kFogColour, locations[kFogColour], rs[D3DRS_FOGCOLOR]);
  // Direct3D passes these floats as raw bits in integer states, so they are reinterpreted, not
  // converted: 0x3F800000 has to become 1.0, not 1065353216.0.
  const float fogRange[4] = {std::bit_cast<float>(rs[D3DRS_FOGSTART]), std::bit_cast<float>(rs[D3DRS_FOGEND]),
                             std::bit_cast<float>(rs[D3DRS_FOGDENSITY]), 0.0f};
  SetUniform(program, kFogRange, locations[kFogRange], fogRange, 4);
  // The location is negative for programs that do not read uC, such as those with the generated
  // vertex stage. The values are compared last, only when an upload could follow; each constant is
  // four floats, hence the count times 4.
  if (locations[kVertexConstants] >= 0 && state.vertexConstants &&
      program.vertexConstants.Changed(&state.vertexConstants[0][0], state.vertexConstantCount * 4))
    glUniform4fv(locations[kVertexConstants], static_cast<GLsizei>(state.vertexConstantCount),
                 &state.vertexConstants[0][0]);
  return true;
}

void FixedFunctionProgram::SetColour(Program& program, uint32_t slot, int32_t location, const ColorValue& colour) {
  const float value[4] = {colour.r, colour.g, colour.b, colour.a};
  SetUniform(program, slot, location, value, 4);
}

// The packed form is unpacked to four floats first, so both overloads share SetUniform's
// comparison of last values.
void FixedFunctionProgram::SetColour(Program& program, uint32_t slot, int32_t location, Color colour) {
  float value[4];
  ColourComponents(colour, value);
  SetUniform(program, slot, location, value, 4);
}

}  // namespace D3D8
