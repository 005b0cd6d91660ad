/*
 * Moves whole blocks of texture-stage states to the device while the call cache mirrors what was
 * written. Apply is the cheap path and sends only differences from that mirror; ApplyAll sends
 * values without comparing, which suits a device whose state is not known. ResetTextureStageStates
 * puts mirror and device back to the defaults, and CachedTextureStages copies the mirror into a
 * block that can be applied again later.
 */
#include "qxgl/state/texture_stage_block.h"

#include <algorithm>

#include "host/d3d8/direct3d.h"
#include "qxgl/caps/caps.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/call_cache.h"

namespace QXGL {

using namespace D3D8;

// WriteStageState indexes this by block state, so the order must match the State enum.
const uint32_t TextureStageBlock::kDeviceStates[kStateCount] = {
    D3DTSS_COLOROP,  D3DTSS_COLORARG0, D3DTSS_COLORARG1, D3DTSS_COLORARG2, D3DTSS_ALPHAOP,
    D3DTSS_ALPHAARG0, D3DTSS_ALPHAARG1, D3DTSS_ALPHAARG2, D3DTSS_RESULTARG, 7 /* BUMPENVMAT00 */,
    8 /* BUMPENVMAT01 */, 9 /* BUMPENVMAT10 */, 10 /* BUMPENVMAT11 */, D3DTSS_TEXCOORDINDEX,
    22 /* BUMPENVLSCALE */, 23 /* BUMPENVLOFFSET */, D3DTSS_TEXTURETRANSFORMFLAGS};

namespace {

// 17 states of 8 stages, 136 values, copied as one run; the cache's array must therefore keep the
// block's layout.
constexpr uint32_t kStateCountTimesStages = TextureStageBlock::kStateCount * kStageCount;

// The cache takes the value even when there is no device to receive it.
void WriteStageState(D3D8::Device* device, uint32_t stage, uint32_t state, uint32_t value) {
  TheCallCache().stageStates[state][stage] = value;
  if (device) device->SetTextureStageState(stage, TextureStageBlock::kDeviceStates[state], value);
}

// A stage that takes the diffuse colour alone samples no texture.
bool SelectsDiffuseOnly(const TextureStageBlock& block, uint32_t stage) {
  // The arguments are compared whole, so diffuse combined with a modifier flag does not count.
  const uint32_t op = block.states[TextureStageBlock::kColorOp][stage];
  return (op == D3DTOP_SELECTARG1 && block.states[TextureStageBlock::kColorArg1][stage] == D3DTA_DIFFUSE) ||
         (op == D3DTOP_SELECTARG2 && block.states[TextureStageBlock::kColorArg2][stage] == D3DTA_DIFFUSE);
}

}  // namespace

TextureStageBlock TextureStageBlock::FirstStage(uint32_t operation, uint32_t argument1) {
  TextureStageBlock block;
  block.states[kColorOp][0] = operation;
  block.states[kAlphaOp][0] = operation;
  block.states[kColorArg1][0] = argument1;
  block.states[kAlphaArg1][0] = argument1;
  block.states[kColorArg2][0] = D3D8::D3DTA_DIFFUSE;
  block.states[kAlphaArg2][0] = D3D8::D3DTA_DIFFUSE;
  return block;
}

void TextureStageBlock::Apply() const {
  CallCache& cache = TheCallCache();
  // Neither device nor cache is touched here, so the differences are still found by an Apply made
  // once the shader is gone.
  if (cache.pixelShader) return;
  D3D8::Device* device = GetD3DDevice();
  // Keeps the loops inside the 8 stages when a block names a higher one; the cache still records
  // the number as given.
  const uint32_t last = std::min(highestStage, kStageCount - 1);
  for (uint32_t stage = 0; stage <= last; ++stage) {
    bool colourOpWritten = false;
    for (uint32_t state = 0; state < kStateCount; ++state) {
      if (cache.stageStates[state][stage] == states[state][stage]) continue;
      WriteStageState(device, stage, state, states[state][stage]);
      colourOpWritten |= state == kColorOp;
    }
    // Tested only after the colour operation was written, so repeated applies of the same block do
    // not unbind again.
    if (colourOpWritten && SelectsDiffuseOnly(*this, stage)) UnbindStageTexture(stage);
  }
  // Direct3D ends the cascade at a stage whose colour operation is disabled, so the other states
  // can stay. With highest stage 1 this covers stages 2 to 7.
  for (uint32_t stage = last + 1; stage < kStageCount; ++stage)
    if (cache.stageStates[kColorOp][stage] != D3DTOP_DISABLE) WriteStageState(device, stage, kColorOp, D3DTOP_DISABLE);
  cache.highestStage = highestStage;
}

void TextureStageBlock::ApplyAll() const {
  D3D8::Device* device = GetD3DDevice();
  const CapsRecord* caps = CurrentCaps();
  // Without a capabilities record this is 0, and every stage takes the short path below.
  const uint32_t blendStages = std::min(caps ? caps->caps.MaxTextureBlendStages : 0u, kStageCount);
  for (uint32_t stage = 0; stage < kStageCount; ++stage) {
    if (stage < blendStages) {
      for (uint32_t state = 0; state < kStateCount; ++state) WriteStageState(device, stage, state, states[state][stage]);
      continue;
    }
    WriteStageState(device, stage, kColorOp, D3DTOP_DISABLE);
    WriteStageState(device, stage, kAlphaOp, D3DTOP_DISABLE);
    WriteStageState(device, stage, kTexCoordIndex, states[kTexCoordIndex][stage]);
  }
  TheCallCache().highestStage = highestStage;
}

void ResetTextureStageStates() {
  const TextureStageBlock defaults;
  CallCache& cache = TheCallCache();
  // Filled first because ApplyAll leaves most states of the stages beyond the device's limit out
  // of the cache. It does not compare, so this cannot suppress its writes.
  std::copy(&defaults.states[0][0], &defaults.states[0][0] + kStateCountTimesStages, &cache.stageStates[0][0]);
  defaults.ApplyAll();
}

TextureStageBlock CachedTextureStages() {
  const CallCache& cache = TheCallCache();
  TextureStageBlock block;
  std::copy(&cache.stageStates[0][0], &cache.stageStates[0][0] + kStateCountTimesStages, &block.states[0][0]);
  block.highestStage = cache.highestStage;
  return block;
}

}  // namespace QXGL
