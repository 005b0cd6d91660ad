#pragma once
// The library's block of drawing states (primitive type, shading, culling,
// depth test, blending, alpha test, fill mode, patch segments, z-write).
// Game code fills one through its setters, data modules describe one as
// parameter text; Apply writes each state to the device only when it differs
// from what the library last wrote (the shadows).

#include <cstdint>

class DynamicLoader;

namespace QXGL {

struct ParamStatement;

class GeoPrimState {
 public:
  GeoPrimState() = default;
  void CopyFrom(const GeoPrimState& other) { *this = other; }

  void SetPrimitiveType(int32_t type) { primitiveType = type; }
  void SetShading(int32_t value) { shading = value; }
  void SetCullEnable(uint8_t enable) { cullEnable = enable; }
  void SetCullDirection(int32_t direction) { cullDirection = direction; }
  void SetDepthTestMethod(int32_t method) { depthTestMethod = method; }
  void SetAlphaTestEnable(uint8_t enable) { alphaTestEnable = enable; }
  void SetAlphaCompareValue(int32_t value) { alphaCompareValue = value; }
  void SetAlphaTestMethod(int32_t method) { alphaTestMethod = method; }
  void SetTextureEnable(uint8_t enable) { textureEnable = enable; }
  void SetTransparencyMethod(int32_t method) { transparencyMethod = method; }
  // Stores the low byte of its argument.
  void SetZWritesEnable(int32_t enable) { zWriteEnable = enable & 0xFF; }
  void SetFillMode(int32_t mode) { fillMode = mode; }
  void SetBlendOperation(int32_t operation) { blendOperation = operation; }
  void SetBlendFactors(int32_t source, int32_t destination) {
    sourceBlend = source;
    destinationBlend = destination;
  }
  void SetNumPatchSegments(float segments) { patchSegments = segments; }
  // Stores the mode and, for a known mode (0 to 5), its blend factors and
  // operation; false for an unknown mode, whose factors stay.
  bool SetAlphaBlendMode(int32_t mode);

  // Writes the block to the device (the shadows decide what changed) and
  // publishes the primitive type for the draws; always true.
  bool Apply() const;
  // Applies one statement of parameter text with exactly one argument;
  // others are ignored.
  void SetParameter(const ParamStatement& statement);

  int32_t primitiveType = 4;  // triangle list
  int32_t shading = 1;        // gouraud
  uint8_t cullEnable = 0;
  int32_t cullDirection = 1;  // 0 clockwise, 1 counter-clockwise
  int32_t depthTestMethod = 4;  // less-or-equal
  int32_t alphaBlendMode = 0;
  uint8_t alphaTestEnable = 1;
  int32_t alphaCompareValue = 16;
  int32_t alphaTestMethod = 5;  // greater
  uint8_t textureEnable = 1;
  int32_t transparencyMethod = 0;  // opaque
  int32_t fillMode = 3;            // solid
  int32_t blendOperation = 1;      // add
  int32_t sourceBlend = 5;         // source alpha
  int32_t destinationBlend = 6;    // inverse source alpha
  float patchSegments = 1.0f;
  int32_t zWriteEnable = -1;  // -1: the context's own z-write setting
};

// Every shadow unknown again (the device was created or reset).
void ResetGeoPrimStateShadows();

// The run-time allocation of type "QXGL::GeoPrimState": a new block from
// parameter text; ok is set when the text holds a "UID" statement.
void* RuntimeAllocGeoPrimState(const char* parameters, DynamicLoader* loader, uintptr_t* extra, bool* ok,
                               const char* symbolName);
void ReleaseGeoPrimState(void* block, uintptr_t extra);
// Adds the type to the run-time allocation table; false when it cannot.
bool RegisterGeoPrimStateType();

}  // namespace QXGL
