#pragma once
// The fixed-function pipeline on OpenGL: one GLSL program that transforms
// (or takes pre-transformed) vertices, lights them with directional lights
// and the material, and combines two texture stages with the stage
// operations, then alpha-tests. The device fills its uniforms before a draw.

#include <cstdint>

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
  // The program's uniforms, their locations asked of OpenGL once at build.
  enum Uniform : int {
    kTexture0, kTexture1, kWorldViewProj, kWorld, kPretransformed, kViewport, kHasNormal,
    kHasDiffuse, kHasSpecular, kLighting, kColorVertex, kAmbient, kMatDiffuse, kMatAmbient,
    kMatEmissive, kDiffuseSource, kAmbientSource, kEmissiveSource, kLightCount, kColorOp,
    kColorArg1, kColorArg2, kAlphaOp, kAlphaArg1, kAlphaArg2, kTexCoordIndex, kHasTexture,
    kTextureFactor, kSpecularEnable, kAlphaFunc, kAlphaRef, kUniformCount
  };
  static constexpr uint32_t kLights = 8;
  void FindLocations();
  uint32_t program = 0;
  int32_t locations[kUniformCount] = {};
  int32_t lightDiffuse[kLights] = {};
  int32_t lightAmbient[kLights] = {};
  int32_t lightDirection[kLights] = {};
};

}  // namespace D3D8
