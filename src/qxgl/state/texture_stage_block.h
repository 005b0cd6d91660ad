#pragma once
// Texture-stage states in blocks: 17 states for each of 8 stages, applied by
// comparing with the library's cache of what the device holds, so only
// changed states reach the device. The block's layout is also a data format
// (effect descriptions carry whole blocks of 548 bytes).

#include <cstdint>

#include "host/d3d8/types.h"

namespace QXGL {

struct TextureStageBlock {
  // The states in the order of the block's arrays.
  enum State : uint32_t {
    kColorOp, kColorArg0, kColorArg1, kColorArg2, kAlphaOp, kAlphaArg0, kAlphaArg1, kAlphaArg2, kResultArg,
    kBumpEnvMat00, kBumpEnvMat01, kBumpEnvMat10, kBumpEnvMat11, kTexCoordIndex, kBumpEnvLScale,
    kBumpEnvLOffset, kTextureTransformFlags, kStateCount
  };
  // The device's number of each state, in block order.
  static const uint32_t kDeviceStates[kStateCount];

  // The defaults: stage 0 modulates texture with current colour and selects
  // texture alpha; later stages are disabled and read their own coordinates.
  // Inline, so that the tools that write effect descriptions share them.
  constexpr TextureStageBlock() : states{}, highestStage(0) {
    for (uint32_t stage = 0; stage < 8; ++stage) {
      const bool first = stage == 0;
      states[kColorOp][stage] = first ? D3D8::D3DTOP_MODULATE : D3D8::D3DTOP_DISABLE;
      states[kColorArg0][stage] = D3D8::D3DTA_CURRENT;
      states[kColorArg1][stage] = D3D8::D3DTA_TEXTURE;
      states[kColorArg2][stage] = D3D8::D3DTA_CURRENT;
      states[kAlphaOp][stage] = first ? D3D8::D3DTOP_SELECTARG1 : D3D8::D3DTOP_DISABLE;
      states[kAlphaArg0][stage] = D3D8::D3DTA_CURRENT;
      states[kAlphaArg1][stage] = D3D8::D3DTA_TEXTURE;
      states[kAlphaArg2][stage] = D3D8::D3DTA_CURRENT;
      states[kResultArg][stage] = D3D8::D3DTA_CURRENT;
      states[kTexCoordIndex][stage] = stage;
    }
  }
  // The defaults with stage 0 combining argument1 and the diffuse colour by
  // operation, for colour and alpha alike.
  static TextureStageBlock FirstStage(uint32_t operation, uint32_t argument1);

  // Writes each state of stages 0 to the highest stage that differs from the
  // cache, then disables later stages the cache shows enabled; nothing while a
  // pixel shader is set. A stage that selects the diffuse colour alone
  // unbinds its texture.
  void Apply() const;
  // Writes every state of every stage the device can blend and, for the
  // stages beyond, colour and alpha disable and the coordinate index; the
  // cache takes every value.
  void ApplyAll() const;

  uint32_t states[kStateCount][8];
  uint32_t highestStage;
};
static_assert(sizeof(TextureStageBlock) == 548);

// The cache back to the defaults with highest stage 0, written whole.
void ResetTextureStageStates();

// The stage states and highest stage the cache holds, as a block.
TextureStageBlock CachedTextureStages();

}  // namespace QXGL
