#pragma once
// The fixed-function pipeline on OpenGL: GLSL programs generated for each
// combination of the states that shape them (vertex layout, lighting, the
// operations and arguments of up to 8 texture stages, alpha test, fog) and
// kept for reuse. A program transforms (or takes pre-transformed) vertices,
// lights them with up to 8 directional lights and the material, combines the
// texture stages, adds specular, fogs and alpha-tests. The device fills the
// uniforms before a draw.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "host/d3d8/gl_program.h"
#include "host/d3d8/types.h"

namespace D3D8 {

// Where each vertex element sits in one vertex of its stream (offset -1: absent).
struct VertexLayout {
  int32_t position = -1;
  uint32_t positionSize = 3;  // floats: 3, or 4 for pre-transformed (x, y, z, 1/w)
  bool pretransformed = false;
  int32_t normal = -1, diffuse = -1, specular = -1;
  static constexpr uint32_t kTexCoordSets = 8;
  int32_t texCoord[kTexCoordSets] = {-1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t texCoordSize[kTexCoordSets] = {2, 2, 2, 2, 2, 2, 2, 2};  // floats
  // The stream of each element: position, normal, diffuse, specular, then the
  // texture coordinate sets. A vertex format reads stream 0 alone.
  static constexpr uint32_t kElementCount = 4 + kTexCoordSets;
  uint8_t stream[kElementCount] = {};
};

// The layout of a flexible vertex format; false for codes without a position.
bool LayoutFromFvf(uint32_t fvf, VertexLayout* layout, uint32_t* vertexSize);
// The layout of a vertex shader declaration without a function (token array
// ending with D3DVSD_END, at most maxTokens long), each element in the stream
// that the declaration names; false when it is malformed or has no position.
bool LayoutFromDeclaration(const uint32_t* declaration, uint32_t maxTokens, VertexLayout* layout,
                           uint32_t* tokenCount);

// The attribute location of the per-instance world-view-projection matrix
// (four columns) of an instanced draw, above the vertex elements' 0 to 11.
inline constexpr uint32_t kInstanceMatrixLocation = 12;

// world x view x projection, as a draw's vertices are transformed.
Matrix WorldViewProjection(const Matrix& world, const Matrix& view, const Matrix& projection);

// What one draw needs of the device's state.
struct FixedFunctionState {
  const uint32_t* renderStates;                            // kRenderStateCount values
  const uint32_t (*stageStates)[kTextureStageStateCount];  // kMaxTextureStages stages
  bool stageHasTexture[kMaxTextureStages];
  bool eyeDistanceFog;  // the device fogs on eye distance (W fog)
  Matrix world, view, projection;
  // Each stage's texture matrix, used where its transform flags are not 0:
  // a coordinate (u, v) is taken as (u, v, 1, 0) times the matrix.
  const Matrix* textureTransforms = nullptr;  // kMaxTextureStages
  Viewport viewport;
  Material material;
  uint32_t lightCount;
  Light lights[8];
  // With a translated vertex stage: its constants ("uC").
  const float (*vertexConstants)[4] = nullptr;
  uint32_t vertexConstantCount = 0;
  // Each instance brings its world-view-projection matrix as an attribute
  // (kInstanceMatrixLocation); lighting and vertex fog are not drawn so.
  bool instanced = false;
};

class FixedFunctionProgram {
 public:
  // Builds the program of the default states on the current context to see
  // that this OpenGL can; false (with a debug line) when it cannot.
  bool Build();
  // Deletes every program made (the context must be current).
  void Destroy();
  // Uses the program for the layout and states, made on first use, and sets
  // its uniforms; false (nothing used) when it does not compile. With a
  // vertex shader (a compiled GL vertex stage and its device handle) the
  // program is that stage and the fixed-function fragment stage.
  bool Apply(const VertexLayout& layout, const FixedFunctionState& state, uint32_t vertexShader = 0,
             uint32_t vertexShaderHandle = 0);
  // Deletes the programs made with a vertex shader.
  void ForgetVertexShader(uint32_t vertexShaderHandle);
  // Programs made so far.
  size_t ProgramCount() const { return programs.size(); }

 private:
  enum Uniform : int {
    kWorldViewProj, kWorld, kWorldView, kViewport, kAmbient, kMatDiffuse, kMatAmbient, kMatEmissive,
    kTextureFactor, kAlphaRef, kFogColour, kFogRange, kVertexConstants, kUniformCount
  };
  static constexpr uint32_t kLights = 8;
  // Uniform slots: the enumeration's, then each light's three.
  static constexpr uint32_t kLightDiffuseSlot = kUniformCount, kLightAmbientSlot = kLightDiffuseSlot + kLights,
                            kLightDirectionSlot = kLightAmbientSlot + kLights,
                            kTexMatrixSlot = kLightDirectionSlot + kLights, kSlots = kTexMatrixSlot + kMaxTextureStages;
  struct Program {
    uint32_t name = 0;
    int32_t locations[kUniformCount] = {};
    int32_t lightDiffuse[kLights] = {};
    int32_t lightAmbient[kLights] = {};
    int32_t lightDirection[kLights] = {};
    int32_t texMatrix[kMaxTextureStages] = {};
    // What each slot was last given: a program keeps its uniforms, so an
    // unchanged value is not sent again.
    float last[kSlots][16] = {};
    bool known[kSlots] = {};
    UniformMemory vertexConstants;
  };
  // The states that shape a program, as numbers.
  using Key = std::vector<uint32_t>;
  static void MakeKey(const VertexLayout& layout, const FixedFunctionState& state, Key* key);
  static bool Make(const Key& key, uint32_t vertexShader, Program* program);
  // Sends count floats to a slot's location unless the slot holds them already.
  static void SetUniform(Program& program, uint32_t slot, int32_t location, const float* values, uint32_t count);
  // The same for a colour as 0xAARRGGBB, sent as red, green, blue, alpha in 0..1.
  static void SetColour(Program& program, uint32_t slot, int32_t location, Color colour);
  static void SetColour(Program& program, uint32_t slot, int32_t location, const ColorValue& colour);
  std::map<Key, Program> programs;
  // The last draw's key and program: consecutive draws mostly share them.
  Key key, lastKey;
  Program* lastProgram = nullptr;
};

}  // namespace D3D8
