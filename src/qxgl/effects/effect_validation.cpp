/*
 * Checks one effect assignment against the device capabilities passed in the context.
 * AssignmentIsValid picks the test by kind: it compares a stage number itself, hands texture-stage
 * blocks and state-block fields to the two functions above it, and for shaders looks at what the
 * assignment holds. Nothing is kept between calls and nothing is set on the device, so the answer
 * depends on the arguments alone.
 */
#include "qxgl/effects/effect_validation.h"

#include <initializer_list>

#include "qxgl/effects/effect.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/texture_stage_block.h"

namespace QXGL {
namespace {

// Adapters whose first and second arguments cannot be the texture factor.
constexpr uint32_t kNoFactorArgumentFirst = 0x10025041, kNoFactorArgumentLast = 0x100250FE;

// State-block fields the device may refuse, by byte offset.
constexpr uint32_t kDepthTestField = 4 * 4;
constexpr uint32_t kAlphaTestMethodField = 8 * 4;
constexpr uint32_t kBlendOperationField = 12 * 4;
constexpr uint32_t kSourceBlendField = 13 * 4;
constexpr uint32_t kDestinationBlendField = 14 * 4;

// Compare functions and blend factors count from 1, their capability bits from 0.
bool HasNumberedCap(uint32_t caps, uint32_t value) { return value >= 1 && value <= 32 && (caps >> (value - 1) & 1); }

// Drops the modifier bits of a texture argument, so a complemented or alpha-replicated source
// compares equal to the plain one.
uint32_t Select(uint32_t argument) { return argument & D3D8::D3DTA_SELECTMASK; }

}  // namespace

bool TextureStageBlockIsValid(const TextureStageBlock& block, const EffectValidationContext& context) {
  const D3D8::Caps& caps = context.caps;
  // highestStage is inclusive: a value of 1 uses stages 0 and 1 and needs two blend stages. The
  // kStageCount test keeps the loop inside the block's state arrays whatever the device reports.
  if (block.highestStage >= caps.MaxTextureBlendStages || block.highestStage >= kStageCount) return false;
  const bool tempArguments = caps.PrimitiveMiscCaps & D3D8::D3DPMISCCAPS_TSSARGTEMP;
  // Either three-operand operation is enough to let argument 0 name something other than the
  // current colour.
  const bool threeArguments =
      HasNumberedCap(caps.TextureOpCaps, D3D8::D3DTOP_MULTIPLYADD) || HasNumberedCap(caps.TextureOpCaps, D3D8::D3DTOP_LERP);
  const bool noFactor = context.adapter >= kNoFactorArgumentFirst && context.adapter <= kNoFactorArgumentLast;
  using S = TextureStageBlock;
  for (uint32_t stage = 0; stage <= block.highestStage; ++stage) {
    auto state = [&](S::State s) { return block.states[s][stage]; };
    for (S::State op : {S::kColorOp, S::kAlphaOp}) {
      const uint32_t operation = state(op);
      // Operation 0 and numbers past LERP are refused before their capability bit is looked up;
      // operation 4 tests bit 3.
      if (operation < 1 || operation > D3D8::D3DTOP_LERP || !HasNumberedCap(caps.TextureOpCaps, operation))
        return false;
    }
    for (S::State arg0 : {S::kColorArg0, S::kAlphaArg0})
      if (Select(state(arg0)) != D3D8::D3DTA_CURRENT && !threeArguments) return false;
    for (S::State arg : {S::kColorArg0, S::kColorArg1, S::kColorArg2, S::kAlphaArg0, S::kAlphaArg1, S::kAlphaArg2}) {
      if (Select(state(arg)) == D3D8::D3DTA_TEMP && !tempArguments) return false;
    }
    if (Select(state(S::kResultArg)) != D3D8::D3DTA_CURRENT && !tempArguments) return false;
    if (noFactor)
      for (S::State arg : {S::kColorArg1, S::kColorArg2, S::kAlphaArg1, S::kAlphaArg2})
        if (Select(state(arg)) == D3D8::D3DTA_TFACTOR) return false;
  }
  return true;
}

// Offsets without a case are accepted with any value. For the blend operation only the device's
// support for the field counts; the value is not looked at.
bool StateFieldIsValid(uint32_t offset, uint32_t value, const D3D8::Caps& caps) {
  switch (offset) {
    case kDepthTestField: return HasNumberedCap(caps.ZCmpCaps, value);
    case kAlphaTestMethodField: return HasNumberedCap(caps.AlphaCmpCaps, value);
    case kBlendOperationField: return (caps.PrimitiveMiscCaps & D3D8::D3DPMISCCAPS_BLENDOP) != 0;
    case kSourceBlendField: return HasNumberedCap(caps.SrcBlendCaps, value);
    case kDestinationBlendField: return HasNumberedCap(caps.DestBlendCaps, value);
    default: return true;
  }
}

bool AssignmentIsValid(const ETTStateAssignment& assignment, const EffectValidationContext& context) {
  switch (assignment.kind) {
    case ETTStateAssignment::kTextureBinding: return assignment.first < context.caps.MaxTextureBlendStages;
    case ETTStateAssignment::kTextureStageBlock:
      return assignment.object &&
             TextureStageBlockIsValid(*static_cast<const TextureStageBlock*>(assignment.object), context);
    case ETTStateAssignment::kStateField: return StateFieldIsValid(assignment.first, assignment.second, context.caps);
    case ETTStateAssignment::kVertexShader:
    case ETTStateAssignment::kFixedVertexFormat: return assignment.object != nullptr;
    // A null object is accepted here, unlike for the vertex kinds above; only the unusable mark
    // refuses a pixel shader.
    case ETTStateAssignment::kPixelShader: return !assignment.unusable;
    default: return true;
  }
}

}  // namespace QXGL
