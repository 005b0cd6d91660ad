#pragma once
// What a render method's program sets before it draws: the technique set-up
// (processing mode, fog and an adapter work-around), the fixed-function
// lights from a light block and the texture factor from four floats.

#include <cstdint>

#include "platform/math/vecmath.h"

namespace QXGL {

// What the fog range is projected with when the device cannot fog on eye
// distance: the current view's near and far distances, field of view and
// aspect ratio, and the projection matrix.
struct FogView {
  float nearDistance, farDistance, fieldOfView, aspectRatio;
  Matrix4 projection;
};

// The technique set-up: fixedFunction 1 for fixed-function transform and
// lighting, 0 for vertex shaders.
void SetUpTechnique(bool fixedFunction, const FogView& view);
// The flag of the last technique set up (it chooses software processing for
// the buffers made meanwhile).
bool IsFixedFunctionTechnique();

// A light block of 28 floats: four directions as a 3 x 4 array (four x, four
// y, four z; light i shines from column i), then the diffuse colours of
// lights 0, 1 and 2 and the ambient colour (RGBA each).
constexpr uint32_t kLightBlockFloats = 28;
// Switches lighting; when enabled, writes the ambient colour and up to three
// directional lights (the lights are not enabled here).
void SetLightBlock(const float* block, bool enable);

// The texture factor from R, G, B, A floats: each x 255, truncated, packed
// A, R, G, B from high to low byte without clamping.
void SetTextureFactorFromColour(const float* rgba);

}  // namespace QXGL
