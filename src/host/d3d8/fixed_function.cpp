#include "host/d3d8/fixed_function.h"

#include <cstdio>
#include <cstring>

#include "host/d3d8/gl.h"
#include "host/d3d8/gl_context.h"

namespace D3D8 {
namespace {

// Attribute locations shared by the program and the device's vertex set-up.
const char kVertexShader[] = R"(#version 330 core
layout(location = 0) in vec4 aPosition;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec4 aDiffuse;
layout(location = 3) in vec4 aSpecular;
layout(location = 4) in vec4 aTex0;
layout(location = 5) in vec4 aTex1;
uniform mat4 uWorldViewProj;
uniform mat4 uWorld;
uniform bool uPretransformed;
uniform vec4 uViewport;
uniform bool uHasNormal, uHasDiffuse, uHasSpecular;
uniform bool uLighting, uColorVertex;
uniform vec4 uAmbient, uMatDiffuse, uMatAmbient, uMatEmissive;
uniform int uDiffuseSource, uAmbientSource, uEmissiveSource;
uniform int uLightCount;
uniform vec4 uLightDiffuse[8], uLightAmbient[8];
uniform vec3 uLightDirection[8];
out vec4 vDiffuse;
out vec4 vSpecular;
out vec2 vTex[2];

vec4 materialSource(int source, vec4 material) {
  if (!uColorVertex) return material;
  if (source == 1 && uHasDiffuse) return aDiffuse;
  if (source == 2 && uHasSpecular) return aSpecular;
  return material;
}

void main() {
  if (uPretransformed) {
    // Screen pixels whose centres lie on whole coordinates; rows count down.
    float w = aPosition.w != 0.0 ? 1.0 / aPosition.w : 1.0;
    vec2 ndc = (aPosition.xy + 0.5 - uViewport.xy) / uViewport.zw * 2.0 - 1.0;
    gl_Position = vec4(ndc, aPosition.z * 2.0 - 1.0, 1.0) * w;
  } else {
    vec4 p = uWorldViewProj * vec4(aPosition.xyz, 1.0);
    p.y = -p.y;                     // row 0 of every target is the top
    p.xy += p.w / uViewport.zw;     // pixel centres on whole coordinates
    p.z = p.z * 2.0 - p.w;          // depth 0..1
    gl_Position = p;
  }
  vDiffuse = uHasDiffuse ? aDiffuse : vec4(1.0);
  vSpecular = uHasSpecular ? aSpecular : vec4(0.0);
  if (uLighting && !uPretransformed) {
    vec4 diffuse = materialSource(uDiffuseSource, uMatDiffuse);
    vec4 ambient = materialSource(uAmbientSource, uMatAmbient);
    vec4 emissive = materialSource(uEmissiveSource, uMatEmissive);
    vec3 lit = uAmbient.rgb * ambient.rgb + emissive.rgb;
    vec3 n = uHasNormal ? normalize(mat3(uWorld) * aNormal) : vec3(0.0);
    for (int i = 0; i < uLightCount; ++i) {
      lit += uLightAmbient[i].rgb * ambient.rgb;
      if (uHasNormal) lit += uLightDiffuse[i].rgb * diffuse.rgb * max(dot(n, -uLightDirection[i]), 0.0);
    }
    vDiffuse = vec4(clamp(lit, 0.0, 1.0), diffuse.a);
    vSpecular = vec4(0.0);
  }
  vTex[0] = aTex0.xy;
  vTex[1] = aTex1.xy;
}
)";

const char kFragmentShader[] = R"(#version 330 core
in vec4 vDiffuse;
in vec4 vSpecular;
in vec2 vTex[2];
uniform int uColorOp[2], uColorArg1[2], uColorArg2[2];
uniform int uAlphaOp[2], uAlphaArg1[2], uAlphaArg2[2];
uniform int uTexCoordIndex[2];
uniform bool uHasTexture[2];
uniform sampler2D uTexture0, uTexture1;
uniform vec4 uTextureFactor;
uniform bool uSpecularEnable;
uniform int uAlphaFunc;
uniform float uAlphaRef;
out vec4 fragColor;

vec4 argument(int a, vec4 current, vec4 tex) {
  int source = a & 15;
  vec4 v = source == 0 ? vDiffuse : source == 2 ? tex : source == 3 ? uTextureFactor
         : source == 4 ? vSpecular : current;
  if ((a & 0x10) != 0) v = 1.0 - v;
  if ((a & 0x20) != 0) v = vec4(v.a);
  return v;
}

vec4 operation(int op, vec4 a1, vec4 a2, vec4 current, vec4 tex) {
  if (op == 2) return a1;
  if (op == 3) return a2;
  if (op == 4) return a1 * a2;
  if (op == 5) return a1 * a2 * 2.0;
  if (op == 6) return a1 * a2 * 4.0;
  if (op == 7) return a1 + a2;
  if (op == 8) return a1 + a2 - 0.5;
  if (op == 9) return (a1 + a2 - 0.5) * 2.0;
  if (op == 10) return a1 - a2;
  if (op == 12) return mix(a2, a1, vDiffuse.a);
  if (op == 13) return mix(a2, a1, tex.a);
  return current;
}

vec4 stage(int i, vec4 current, vec4 tex) {
  vec4 colour = operation(uColorOp[i], argument(uColorArg1[i], current, tex),
                          argument(uColorArg2[i], current, tex), current, tex);
  vec4 alpha = uAlphaOp[i] == 1 ? current
             : operation(uAlphaOp[i], argument(uAlphaArg1[i], current, tex),
                         argument(uAlphaArg2[i], current, tex), current, tex);
  return clamp(vec4(colour.rgb, alpha.a), 0.0, 1.0);
}

bool passes(int func, float a, float ref) {
  if (func == 1) return false;
  if (func == 2) return a < ref;
  if (func == 3) return a == ref;
  if (func == 4) return a <= ref;
  if (func == 5) return a > ref;
  if (func == 6) return a != ref;
  if (func == 7) return a >= ref;
  return true;
}

void main() {
  vec4 current = vDiffuse;
  if (uColorOp[0] != 1) {
    vec4 tex = uHasTexture[0] ? texture(uTexture0, vTex[uTexCoordIndex[0] & 1]) : vec4(1.0);
    current = stage(0, current, tex);
    if (uColorOp[1] != 1) {
      tex = uHasTexture[1] ? texture(uTexture1, vTex[uTexCoordIndex[1] & 1]) : vec4(1.0);
      current = stage(1, current, tex);
    }
  }
  if (uSpecularEnable) current.rgb = clamp(current.rgb + vSpecular.rgb, 0.0, 1.0);
  if (!passes(uAlphaFunc, floor(current.a * 255.0 + 0.5), uAlphaRef)) discard;
  fragColor = current;
}
)";

GLuint Compile(GLenum kind, const char* source) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    DebugPrint("FixedFunctionProgram::Build: shader does not compile: %s\n", log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

Matrix Multiply(const Matrix& a, const Matrix& b) {
  Matrix r{};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      for (int k = 0; k < 4; ++k) r.m[i][j] += a.m[i][k] * b.m[k][j];
  return r;
}

void SetColour(GLint location, Color colour) {
  glUniform4f(location, static_cast<float>(colour >> 16 & 0xFF) / 255.0f,
              static_cast<float>(colour >> 8 & 0xFF) / 255.0f, static_cast<float>(colour & 0xFF) / 255.0f,
              static_cast<float>(colour >> 24) / 255.0f);
}

void SetValue(GLint location, const ColorValue& value) { glUniform4f(location, value.r, value.g, value.b, value.a); }

uint32_t TexCoordFloats(uint32_t fvf, int set) {
  switch (fvf >> (16 + 2 * set) & 3) {
    case 1: return 3;
    case 2: return 4;
    case 3: return 1;
    default: return 2;
  }
}

}  // namespace

bool LayoutFromFvf(uint32_t fvf, VertexLayout* layout, uint32_t* vertexSize) {
  *layout = VertexLayout{};
  uint32_t offset = 0;
  const uint32_t position = fvf & D3DFVF_POSITION_MASK;
  if (position == D3DFVF_XYZRHW) {
    layout->position = 0;
    layout->positionSize = 4;
    layout->pretransformed = true;
    offset = 16;
  } else if (position >= D3DFVF_XYZ) {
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
  if (sets > 8) return false;
  for (uint32_t set = 0; set < sets; ++set) {
    const uint32_t floats = TexCoordFloats(fvf, static_cast<int>(set));
    if (set < 2) {
      layout->texCoord[set] = static_cast<int32_t>(offset);
      layout->texCoordSize[set] = floats;
    }
    offset += 4 * floats;
  }
  *vertexSize = offset;
  return true;
}

bool LayoutFromDeclaration(const uint32_t* declaration, uint32_t maxTokens, VertexLayout* layout,
                           uint32_t* tokenCount) {
  *layout = VertexLayout{};
  static const uint32_t kTypeSize[] = {4, 8, 12, 16, 4, 4, 4, 8};
  uint32_t stream = 0, offset = 0;
  for (uint32_t i = 0; i < maxTokens; ++i) {
    const uint32_t token = declaration[i];
    if (token == D3DVSD_END) {
      *tokenCount = i + 1;
      return layout->position >= 0;
    }
    switch (token >> 29) {
      case 0: break;  // no operation
      case 1:         // stream selector
        stream = token & 0xF;
        offset = 0;
        break;
      case 2: {  // stream data: a register load or a skip
        if (token & 0x10000000) {
          offset += 4 * (token >> 16 & 0xF);
          break;
        }
        const uint32_t type = token >> 16 & 0xF;
        const uint32_t reg = token & 0x1F;
        if (type > 7) return false;
        if (stream == 0) {
          const auto at = static_cast<int32_t>(offset);
          if (reg == 0 && (type == 2 || type == 3)) {
            layout->position = at;
            layout->positionSize = type == 3 ? 4 : 3;
          } else if (reg == 3 && type == 2) {
            layout->normal = at;
          } else if (reg == 5 && type == 4) {
            layout->diffuse = at;
          } else if (reg == 6 && type == 4) {
            layout->specular = at;
          } else if ((reg == 7 || reg == 8) && type <= 3) {
            layout->texCoord[reg - 7] = at;
            layout->texCoordSize[reg - 7] = type + 1;
          }
        }
        offset += kTypeSize[type];
        break;
      }
      case 4:  // constants: count four-word values follow
        i += 4 * (token >> 25 & 0xF);
        break;
      default: return false;
    }
  }
  return false;
}

bool FixedFunctionProgram::Build() {
  GLuint vertex = Compile(GL_VERTEX_SHADER, kVertexShader);
  GLuint fragment = Compile(GL_FRAGMENT_SHADER, kFragmentShader);
  if (!vertex || !fragment) {
    if (vertex) glDeleteShader(vertex);
    if (fragment) glDeleteShader(fragment);
    return false;
  }
  program = glCreateProgram();
  glAttachShader(program, vertex);
  glAttachShader(program, fragment);
  glLinkProgram(program);
  glDeleteShader(vertex);
  glDeleteShader(fragment);
  GLint ok = 0;
  glGetProgramiv(program, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(program, sizeof log, nullptr, log);
    DebugPrint("FixedFunctionProgram::Build: program does not link: %s\n", log);
    Destroy();
    return false;
  }
  glUseProgram(program);
  FindLocations();
  glUniform1i(locations[kTexture0], 0);
  glUniform1i(locations[kTexture1], 1);
  return true;
}

void FixedFunctionProgram::Destroy() {
  if (program) glDeleteProgram(program);
  program = 0;
}

void FixedFunctionProgram::FindLocations() {
  // In the order of the Uniform enumeration.
  static const char* const kNames[kUniformCount] = {
      "uTexture0", "uTexture1", "uWorldViewProj", "uWorld", "uPretransformed", "uViewport",
      "uHasNormal", "uHasDiffuse", "uHasSpecular", "uLighting", "uColorVertex", "uAmbient",
      "uMatDiffuse", "uMatAmbient", "uMatEmissive", "uDiffuseSource", "uAmbientSource",
      "uEmissiveSource", "uLightCount", "uColorOp", "uColorArg1", "uColorArg2", "uAlphaOp",
      "uAlphaArg1", "uAlphaArg2", "uTexCoordIndex", "uHasTexture", "uTextureFactor", "uSpecularEnable",
      "uAlphaFunc", "uAlphaRef"};
  for (int u = 0; u < kUniformCount; ++u) locations[u] = glGetUniformLocation(program, kNames[u]);
  for (uint32_t i = 0; i < kLights; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "uLightDiffuse[%u]", i);
    lightDiffuse[i] = glGetUniformLocation(program, name);
    std::snprintf(name, sizeof name, "uLightAmbient[%u]", i);
    lightAmbient[i] = glGetUniformLocation(program, name);
    std::snprintf(name, sizeof name, "uLightDirection[%u]", i);
    lightDirection[i] = glGetUniformLocation(program, name);
  }
}

void FixedFunctionProgram::Apply(const VertexLayout& layout, const FixedFunctionState& state) {
  glUseProgram(program);
  const uint32_t* rs = state.renderStates;
  const Matrix worldViewProj = Multiply(Multiply(state.world, state.view), state.projection);
  glUniformMatrix4fv(locations[kWorldViewProj], 1, GL_FALSE, &worldViewProj.m[0][0]);
  glUniformMatrix4fv(locations[kWorld], 1, GL_FALSE, &state.world.m[0][0]);
  glUniform1i(locations[kPretransformed], layout.pretransformed);
  glUniform4f(locations[kViewport], static_cast<float>(state.viewport.X),
              static_cast<float>(state.viewport.Y), static_cast<float>(state.viewport.Width),
              static_cast<float>(state.viewport.Height));
  glUniform1i(locations[kHasNormal], layout.normal >= 0);
  glUniform1i(locations[kHasDiffuse], layout.diffuse >= 0);
  glUniform1i(locations[kHasSpecular], layout.specular >= 0);
  glUniform1i(locations[kLighting], rs[D3DRS_LIGHTING] != 0);
  glUniform1i(locations[kColorVertex], rs[D3DRS_COLORVERTEX] != 0);
  SetColour(locations[kAmbient], rs[D3DRS_AMBIENT]);
  SetValue(locations[kMatDiffuse], state.material.Diffuse);
  SetValue(locations[kMatAmbient], state.material.Ambient);
  SetValue(locations[kMatEmissive], state.material.Emissive);
  glUniform1i(locations[kDiffuseSource], static_cast<GLint>(rs[D3DRS_DIFFUSEMATERIALSOURCE]));
  glUniform1i(locations[kAmbientSource], static_cast<GLint>(rs[D3DRS_AMBIENTMATERIALSOURCE]));
  glUniform1i(locations[kEmissiveSource], static_cast<GLint>(rs[D3DRS_EMISSIVEMATERIALSOURCE]));
  glUniform1i(locations[kLightCount], static_cast<GLint>(state.lightCount));
  for (uint32_t i = 0; i < state.lightCount && i < kLights; ++i) {
    SetValue(lightDiffuse[i], state.lights[i].Diffuse);
    SetValue(lightAmbient[i], state.lights[i].Ambient);
    const Vector& d = state.lights[i].Direction;
    glUniform3f(lightDirection[i], d.x, d.y, d.z);
  }
  GLint colourOp[2], colourArg1[2], colourArg2[2], alphaOp[2], alphaArg1[2], alphaArg2[2], index[2], hasTexture[2];
  for (int s = 0; s < 2; ++s) {
    const uint32_t* ts = state.stageStates[s];
    colourOp[s] = static_cast<GLint>(ts[D3DTSS_COLOROP]);
    colourArg1[s] = static_cast<GLint>(ts[D3DTSS_COLORARG1]);
    colourArg2[s] = static_cast<GLint>(ts[D3DTSS_COLORARG2]);
    alphaOp[s] = static_cast<GLint>(ts[D3DTSS_ALPHAOP]);
    alphaArg1[s] = static_cast<GLint>(ts[D3DTSS_ALPHAARG1]);
    alphaArg2[s] = static_cast<GLint>(ts[D3DTSS_ALPHAARG2]);
    index[s] = static_cast<GLint>(ts[D3DTSS_TEXCOORDINDEX] & 0xFFFF);
    hasTexture[s] = state.stageHasTexture[s];
  }
  glUniform1iv(locations[kColorOp], 2, colourOp);
  glUniform1iv(locations[kColorArg1], 2, colourArg1);
  glUniform1iv(locations[kColorArg2], 2, colourArg2);
  glUniform1iv(locations[kAlphaOp], 2, alphaOp);
  glUniform1iv(locations[kAlphaArg1], 2, alphaArg1);
  glUniform1iv(locations[kAlphaArg2], 2, alphaArg2);
  glUniform1iv(locations[kTexCoordIndex], 2, index);
  glUniform1iv(locations[kHasTexture], 2, hasTexture);
  SetColour(locations[kTextureFactor], rs[D3DRS_TEXTUREFACTOR]);
  glUniform1i(locations[kSpecularEnable], rs[D3DRS_SPECULARENABLE] != 0);
  glUniform1i(locations[kAlphaFunc],
              rs[D3DRS_ALPHATESTENABLE] ? static_cast<GLint>(rs[D3DRS_ALPHAFUNC]) : static_cast<GLint>(D3DCMP_ALWAYS));
  glUniform1f(locations[kAlphaRef], static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF));
}

}  // namespace D3D8
