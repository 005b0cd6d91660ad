#pragma once
// Whether the device's capabilities allow one state assignment of an effect:
// texture stages within the blend stages, texture-stage blocks whose
// operations and arguments the device has, state-block fields whose compare
// functions, blend operation and factors it supports, and shaders it made.

#include <cstdint>

#include "host/d3d8/types.h"

namespace QXGL {

struct ETTStateAssignment;
struct TextureStageBlock;

struct EffectValidationContext {
  D3D8::Caps caps;
  uint32_t adapter;  // vendor id << 16 | device id
};

bool AssignmentIsValid(const ETTStateAssignment& assignment, const EffectValidationContext& context);
bool TextureStageBlockIsValid(const TextureStageBlock& block, const EffectValidationContext& context);
// offset: the field's byte offset in the 17-word state block.
bool StateFieldIsValid(uint32_t offset, uint32_t value, const D3D8::Caps& caps);

}  // namespace QXGL
