#pragma once
// The fixed-function pipeline on OpenGL: one GLSL program that transforms
// (or takes pre-transformed) vertices, lights them with directional lights
// and the material, and combines two texture stages with the stage
// operations, then alpha-tests. The device fills its uniforms before a draw.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "host/d3d8/types.h"

namespace D3D8 {

// Where each vertex element sits in one vertex of a stream (offset -1: absent).
struct VertexLayout {
  int32_t position = -1;
  uint32_t positionSize = 3;  // floats: 3, or 4 for pre-transformed (x, y, z, 1/w)
  bool pretransformed = false;
  int32_t normal = -1, diffuse = -1, specular = -1;
  int32_t texCoord[2] = {-1, -1};
  uint32_t texCoordSize[2] = {2, 2};  // floats
};

// The layout of a flexible vertex format; false for codes without a position.
bool LayoutFromFvf(uint32_t fvf, VertexLayout* layout, uint32_t* vertexSize);
// The layout of stream 0 in a vertex shader declaration (token array ending
// with D3DVSD_END, at most maxTokens long); false when it is malformed or
// has elements the fixed-function pipeline cannot take.
bool LayoutFromDeclaration(const uint32_t* declaration, uint32_t maxTokens, VertexLayout* layout,
                           uint32_t* tokenCount);

// What one draw needs of the device's state.
struct FixedFunctionState {
  const uint32_t* renderStates;                   // kRenderStateCount values
  const uint32_t (*stageStates)[kTextureStageStateCount];  // kMaxTextureStages stages
  bool stageHasTexture[2];
  Matrix world, view, projection;
  Viewport viewport;
  Material material;
  uint32_t lightCount;
  Light lights[8];
};

class FixedFunctionProgram {
 public:
  // Compiles and links on the current context; false (with a debug line) on failure.
  bool Build();
  // Deletes the program (the context must be current).
  void Destroy();
  // Uses the program and sets every uniform for the layout and state.
  void Apply(const VertexLayout& layout, const FixedFunctionState& state);
  bool Built() const { return program != 0; }

 private:
  // The uniform's location, asked of OpenGL once per name.
  int32_t Location(const char* name);
  uint32_t program = 0;
  std::unordered_map<std::string, int32_t> locations;
};

}  // namespace D3D8
