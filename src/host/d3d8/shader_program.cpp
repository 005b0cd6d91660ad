/*
 * Reads vertex-shader declarations into a layout per input register, and keeps the GL objects of
 * translated shaders. Shaders are filed by kind and handle, linked programs by the pair of vertex
 * and pixel handles. Use looks a pair up, links it on first need, makes it current and sends the
 * uniform groups that changed. Every program carries its own record of sent values, because GL
 * stores uniform values per program. Remove and Destroy delete programs along with the shaders
 * they were linked from.
 */
#include "host/d3d8/shader_program.h"

#include <bit>

#include "host/d3d8/gl.h"
#include "host/d3d8/gl_context.h"
#include "host/d3d8/gl_program.h"

namespace D3D8 {

// The top three bits of each token choose its meaning. tokenCount is written only on success and
// includes the end token; after a failure, inputs may hold a partial layout.
bool ShaderInputsFromDeclaration(const uint32_t* declaration, uint32_t maxTokens, ShaderInputs* inputs,
                                 uint32_t* tokenCount) {
  *inputs = ShaderInputs{};
  // Sizes in bytes, indexed by DeclarationType, so the order here must follow that enum.
  static const uint32_t kTypeSize[kDeclTypeCount] = {4, 8, 12, 16, 4, 4, 4, 8};
  uint32_t stream = 0, offset = 0;
  for (uint32_t i = 0; i < maxTokens; ++i) {
    const uint32_t token = declaration[i];
    if (token == D3DVSD_END) {
      *tokenCount = i + 1;
      return true;
    }
    switch (token >> 29) {
      case 0: break;  // no operation
      case 1:         // stream selector
        stream = token & 0xF;
        // Offsets count from the start of a vertex within one stream, so selecting a stream begins
        // again at 0.
        offset = 0;
        break;
      case 2: {  // stream data: a register load, or a skip of some words
        if (token & 0x10000000) {
          // The skip is counted in 32-bit words: a field of 3 moves on 12 bytes.
          offset += 4 * (token >> 16 & 0xF);
          break;
        }
        const uint32_t type = token >> 16 & 0xF;
        const uint32_t reg = token & 0x1F;
        if (type >= kDeclTypeCount || reg >= kVertexShaderInputCount) {
          DebugPrint("ShaderInputsFromDeclaration: token %u loads register %u with type %u\n", i, reg, type);
          return false;
        }
        // Elements are packed in token order: a float3 and then a colour land at offsets 0 and 12,
        // leaving 16 for the next. A register loaded twice keeps the later load.
        inputs->registers[reg] = {static_cast<int32_t>(offset), type, stream};
        offset += kTypeSize[type];
        break;
      }
      case 4: {  // constants: count four-float values from a register on
        const uint32_t count = token >> 25 & 0xF;
        const uint32_t reg = token & 0x7F;
        // The values fill words i + 1 to i + 4 * count, which must stay below maxTokens. With i =
        // 2, count = 2 and maxTokens = 10 the last would be word 10, so the declaration is
        // refused.
        if (count * 4 >= maxTokens - i) {
          DebugPrint("ShaderInputsFromDeclaration: constants at token %u run past the end\n", i);
          return false;
        }
        for (uint32_t c = 0; c < count; ++c) {
          std::vector<float> values(4);
          for (uint32_t k = 0; k < 4; ++k) values[k] = std::bit_cast<float>(declaration[i + 1 + 4 * c + k]);
          inputs->constants.emplace_back(reg + c, std::move(values));
        }
        // Steps over the values only; the loop's own increment passes the token itself.
        i += 4 * count;
        break;
      }
      default:
        DebugPrint("ShaderInputsFromDeclaration: token %u (0x%08X) is not taken\n", i, token);
        return false;
    }
  }
  DebugPrint("ShaderInputsFromDeclaration: no end token\n");
  return false;
}

bool ShaderPrograms::Add(uint32_t handle, const ShaderTranslation& translation) {
  const GLuint shader = CompileStage(translation.pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER,
                                     translation.glsl.c_str(), "ShaderPrograms::Add");
  if (!shader) return false;
  shaders[{translation.pixel, handle}] = shader;
  return true;
}

void ShaderPrograms::Remove(uint32_t handle, bool pixel) {
  const auto found = shaders.find({pixel, handle});
  if (found == shaders.end()) return;
  glDeleteShader(found->second);
  shaders.erase(found);
  // Pairs kept as failed are dropped too, so they can be linked afresh later; glDeleteProgram
  // ignores their name 0.
  for (auto it = programs.begin(); it != programs.end();) {
    if ((pixel ? it->first.second : it->first.first) == handle) {
      glDeleteProgram(it->second.name);
      it = programs.erase(it);
    } else {
      ++it;
    }
  }
}

void ShaderPrograms::Destroy() {
  for (const auto& [key, program] : programs) glDeleteProgram(program.name);
  for (const auto& [key, shader] : shaders) glDeleteShader(shader);
  programs.clear();
  shaders.clear();
}

uint32_t ShaderPrograms::ShaderName(uint32_t handle) const {
  const auto found = shaders.find({false, handle});
  return found == shaders.end() ? 0 : found->second;
}

bool ShaderPrograms::Use(uint32_t vertexShader, uint32_t pixelShader, const ShaderDrawState& state) {
  auto found = programs.find({vertexShader, pixelShader});
  if (found == programs.end()) {
    Program made;
    const auto vertex = shaders.find({false, vertexShader});
    const auto pixel = shaders.find({true, pixelShader});
    if (vertex != shaders.end() && pixel != shaders.end()) {
      const GLuint name = LinkStages(vertex->second, pixel->second, "ShaderPrograms::Use");
      if (name) {
        made.name = name;
        // A uniform the linker dropped has location -1, which the glUniform calls ignore, so the
        // uploads below need no test for it.
        made.vertexConstants = glGetUniformLocation(name, "uC");
        made.viewport = glGetUniformLocation(name, "uViewport");
        made.pixelConstants = glGetUniformLocation(name, "uPC");
        made.bump = glGetUniformLocation(name, "uBump");
        made.bumpLuminance = glGetUniformLocation(name, "uBumpLuminance");
        made.alphaFunc = glGetUniformLocation(name, "uAlphaFunc");
        made.alphaRef = glGetUniformLocation(name, "uAlphaRef");
        made.fogEnable = glGetUniformLocation(name, "uFogEnable");
        made.fogColour = glGetUniformLocation(name, "uFogColour");
      }
    }
    // The entry is stored whether or not linking worked. A failed one keeps name 0, which makes
    // this and later calls for the pair return false.
    found = programs.emplace(std::make_pair(vertexShader, pixelShader), made).first;
  }
  Program& program = found->second;
  if (!program.name) return false;
  // The glUniform calls act on the current program, so this must come before the uploads.
  glUseProgram(program.name);
  if (program.sent[kVertexConstantsSlot].Changed(&state.vertexConstants[0][0], state.vertexConstantCount * 4))
    glUniform4fv(program.vertexConstants, static_cast<GLsizei>(state.vertexConstantCount),
                 &state.vertexConstants[0][0]);
  const float viewport[4] = {static_cast<float>(state.viewport.X), static_cast<float>(state.viewport.Y),
                             static_cast<float>(state.viewport.Width), static_cast<float>(state.viewport.Height)};
  if (program.sent[kViewportSlot].Changed(viewport, 4)) glUniform4fv(program.viewport, 1, viewport);
  if (program.sent[kPixelConstantsSlot].Changed(&state.pixelConstants[0][0], kPixelShaderConstantCount * 4))
    glUniform4fv(program.pixelConstants, static_cast<GLsizei>(kPixelShaderConstantCount),
                 &state.pixelConstants[0][0]);
  float bump[kMaxTextureStages][4], luminance[kMaxTextureStages][2];
  for (uint32_t s = 0; s < kMaxTextureStages; ++s) {
    const uint32_t* ts = state.stageStates[s];
    // These states hold float bits in integer words. The four matrix entries become one vec4,
    // whose xy and zw the shader multiplies by the first and second source component.
    for (uint32_t k = 0; k < 4; ++k) bump[s][k] = std::bit_cast<float>(ts[D3DTSS_BUMPENVMAT00 + k]);
    luminance[s][0] = std::bit_cast<float>(ts[D3DTSS_BUMPENVLSCALE]);
    luminance[s][1] = std::bit_cast<float>(ts[D3DTSS_BUMPENVLOFFSET]);
  }
  if (program.sent[kBumpSlot].Changed(&bump[0][0], kMaxTextureStages * 4))
    glUniform4fv(program.bump, static_cast<GLsizei>(kMaxTextureStages), &bump[0][0]);
  if (program.sent[kBumpLuminanceSlot].Changed(&luminance[0][0], kMaxTextureStages * 2))
    glUniform2fv(program.bumpLuminance, static_cast<GLsizei>(kMaxTextureStages), &luminance[0][0]);
  const uint32_t* rs = state.renderStates;
  // The alpha function and the fog switch are integers, remembered as floats
  // (small values, exact).
  const float alpha[2] = {
      static_cast<float>(rs[D3DRS_ALPHATESTENABLE] ? rs[D3DRS_ALPHAFUNC] : static_cast<uint32_t>(D3DCMP_ALWAYS)),
      static_cast<float>(rs[D3DRS_ALPHAREF] & 0xFF)};
  // A disabled alpha test is sent as the comparison that passes everything, so the shader needs no
  // separate switch. The reference stays in 0..255, the scale the shader brings alpha to.
  if (program.sent[kAlphaSlot].Changed(alpha, 2)) {
    glUniform1i(program.alphaFunc, static_cast<GLint>(alpha[0]));
    glUniform1f(program.alphaRef, alpha[1]);
  }
  // Element 0 is the switch and the colour follows it, so a change to either one sends both.
  float fog[5] = {rs[D3DRS_FOGENABLE] ? 1.0f : 0.0f};
  ColourComponents(rs[D3DRS_FOGCOLOR], fog + 1);
  if (program.sent[kFogSlot].Changed(fog, 5)) {
    glUniform1i(program.fogEnable, rs[D3DRS_FOGENABLE] ? 1 : 0);
    glUniform4fv(program.fogColour, 1, fog + 1);
  }
  return true;
}

}  // namespace D3D8
