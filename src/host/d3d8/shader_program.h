#pragma once
// The programmable side of the device: where a vertex-shader declaration
// puts each input register in a vertex, and the GL programs of translated
// shaders. Each shader is compiled once when it is created; a vertex and a
// pixel shader are linked into one program at their first draw together and
// the program is kept (a pair that does not link is kept as failed, so it is
// not tried again at every draw).

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "host/d3d8/gl_program.h"
#include "host/d3d8/shader_translator.h"
#include "host/d3d8/types.h"

namespace D3D8 {

// Declaration data types (bits 16-19 of a register load).
enum DeclarationType : uint32_t {
  kDeclFloat1, kDeclFloat2, kDeclFloat3, kDeclFloat4, kDeclColour, kDeclUByte4, kDeclShort2, kDeclShort4,
  kDeclTypeCount
};

struct ShaderInputs {
  struct Input {
    int32_t offset = -1;  // -1: not loaded from a stream
    uint32_t type = kDeclFloat4;
    uint32_t stream = 0;
  };
  Input registers[kVertexShaderInputCount];
  // Constants the declaration loads when the shader is set: register, values.
  std::vector<std::pair<uint32_t, std::vector<float>>> constants;
};

// Reads a declaration (ending with its end token, at most maxTokens long);
// false when it is malformed or names a register or type out of range.
bool ShaderInputsFromDeclaration(const uint32_t* declaration, uint32_t maxTokens, ShaderInputs* inputs,
                                 uint32_t* tokenCount);

// What a draw through a translated program reads of the device's state.
struct ShaderDrawState {
  const float (*vertexConstants)[4];
  uint32_t vertexConstantCount;
  const float (*pixelConstants)[4];
  const uint32_t* renderStates;
  const uint32_t (*stageStates)[kTextureStageStateCount];
  Viewport viewport;
};

class ShaderPrograms {
 public:
  // Compiles a translated shader under its handle (the context must be
  // current); false, with a debug line, when OpenGL refuses it.
  bool Add(uint32_t handle, const ShaderTranslation& translation);
  // Deletes a shader and every program linked with it.
  void Remove(uint32_t handle, bool pixel);
  // Deletes everything (the context must be current).
  void Destroy();
  // The compiled vertex stage of a handle; 0 for none.
  uint32_t ShaderName(uint32_t handle) const;
  // Uses the program of the pair and sets its uniforms; false when it does not link.
  bool Use(uint32_t vertexShader, uint32_t pixelShader, const ShaderDrawState& state);
  size_t ProgramCount() const { return programs.size(); }

 private:
  // Uniform groups a draw sends together: each is sent only when it changed.
  enum UniformSlot { kVertexConstantsSlot, kViewportSlot, kPixelConstantsSlot, kBumpSlot, kBumpLuminanceSlot,
                     kAlphaSlot, kFogSlot, kUniformSlots };
  struct Program {
    uint32_t name = 0;
    int32_t vertexConstants = -1, viewport = -1, pixelConstants = -1, bump = -1, bumpLuminance = -1, alphaFunc = -1,
            alphaRef = -1, fogEnable = -1, fogColour = -1;
    UniformMemory sent[kUniformSlots];
  };
  std::map<std::pair<bool, uint32_t>, uint32_t> shaders;  // (pixel, handle) -> GL shader
  std::map<std::pair<uint32_t, uint32_t>, Program> programs;
};

}  // namespace D3D8
