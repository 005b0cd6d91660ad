/*
 * Builds render state blocks from parameter text and applies them to the device, writing only what
 * differs from the values last applied. RuntimeAllocGeoPrimState parses the text and walks its
 * statements in order, handling those prefixed PCEXTOBJ itself and passing the others, except UID,
 * to SetParameter. Apply compares the block with shadows that all blocks share, because the device
 * has a single set of states. The shadows start as zeros, which a block can hold too, so
 * ResetGeoPrimStateShadows has to run before the first Apply and whenever the device's states are
 * no longer known.
 */
#include "qxgl/state/geo_prim_state.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

#include "host/d3d8/direct3d.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/call_cache.h"
#include "qxgl/state/param_list.h"

namespace QXGL {

using namespace D3D8;

namespace {

constexpr int32_t kUnknown = -1;
constexpr int32_t kZWriteUnknown = -2;  // below the block's -1, so the first apply re-applies the context's
// The patch-segment shadow keeps the float's bits; its reset value 1 is no
// float's bits that a block holds, so the first apply writes.
constexpr uint32_t kPatchSegmentsUnknown = 1;

struct Shadows {
  int32_t fillMode, blendOperation, cullEnable, cullDirection, shading, depthFunction, blendMode, sourceBlend,
      destinationBlend, alphaTestEnable, alphaReference, alphaFunction, transparency;
  uint32_t patchSegments;
};

Shadows& TheShadows() {
  static Shadows shadows;
  return shadows;
}

// The device combines source times its factor with destination times its factor; the reverse
// subtraction of the last row takes the source from the destination.
struct BlendModeEntry {
  int32_t source, destination, operation;
};
// By alpha blend mode 0 to 5: off, blend, add, attenuate, modulate, subtract.
constexpr BlendModeEntry kBlendModes[] = {
    {D3DBLEND_ONE, D3DBLEND_ZERO, D3DBLENDOP_ADD},          {D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, D3DBLENDOP_ADD},
    {D3DBLEND_SRCALPHA, D3DBLEND_ONE, D3DBLENDOP_ADD},      {D3DBLEND_SRCALPHA, D3DBLEND_ZERO, D3DBLENDOP_ADD},
    {D3DBLEND_DESTCOLOR, D3DBLEND_ZERO, D3DBLENDOP_ADD},    {D3DBLEND_ONE, D3DBLEND_ONE, D3DBLENDOP_REVSUBTRACT},
};

// The shadow for depth writes is kept outside this file's struct and reached through its
// accessors. A block value of -1 means that the window context decides: its own setting is given
// to it again, and without a window context nothing happens.
void ApplyZWrite(int32_t zWrite) {
  if (zWrite == GetZWriteShadow()) return;
  if (zWrite == kUnknown) {
    if (DeviceContext* context = CurrentWindowContext()) context->SetZWriteEnable(context->GetZWriteEnable());
    return;
  }
  SetZWriteShadow(zWrite);
  WriteRenderState(D3DRS_ZWRITEENABLE, static_cast<uint32_t>(zWrite));
}

// Direction 0 drops clockwise faces and 1 counter-clockwise ones. With culling on, any other
// direction is recorded but leaves the device's cull mode as it was.
void ApplyCulling(uint8_t enable, int32_t direction) {
  Shadows& shadows = TheShadows();
  if (shadows.cullEnable == enable && shadows.cullDirection == direction) return;
  shadows.cullEnable = enable;
  shadows.cullDirection = direction;
  if (!enable)
    WriteRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  else if (direction == 0)
    WriteRenderState(D3DRS_CULLMODE, D3DCULL_CW);
  else if (direction == 1)
    WriteRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
}

// 0 is flat, 1 is Gouraud and 2 is Gouraud with specular highlights, so going from 1 to 2 changes
// only the specular state. Values outside 0 to 2 are recorded without a write.
void ApplyShading(int32_t shading) {
  Shadows& shadows = TheShadows();
  if (shadows.shading == shading) return;
  shadows.shading = shading;
  if (shading < 0 || shading > 2) return;
  WriteRenderState(D3DRS_SHADEMODE, shading == 0 ? D3DSHADE_FLAT : D3DSHADE_GOURAUD);
  WriteRenderState(D3DRS_SPECULARENABLE, shading == 2);
}

// Text that does not start with a number gives 0, and anything after the digits is ignored.
int32_t ParseDecimal(const char* text) { return static_cast<int32_t>(std::strtol(text, nullptr, 10)); }

}  // namespace

// The mode is stored even when it is outside the table; then the factors and operation keep their
// earlier values and the result is false. Mode 1, for example, sets source alpha, inverse source
// alpha and add.
bool GeoPrimState::SetAlphaBlendMode(int32_t mode) {
  alphaBlendMode = mode;
  if (mode < 0 || mode >= static_cast<int32_t>(std::size(kBlendModes))) return false;
  const BlendModeEntry& entry = kBlendModes[mode];
  sourceBlend = entry.source;
  destinationBlend = entry.destination;
  blendOperation = entry.operation;
  return true;
}

bool GeoPrimState::Apply() const {
  Shadows& shadows = TheShadows();
  // Not a device state: it is recorded for the draw calls that follow, which is why a block must
  // be applied before its geometry is drawn.
  SetCurrentPrimitiveType(static_cast<PrimitiveType>(primitiveType));
  if (!textureEnable) {
    for (uint32_t stage = 0; stage < kStageCount; ++stage)
      if (GetStageTexture(stage)) UnbindStageTexture(stage);
  }
  ApplyZWrite(zWriteEnable);
  // Compared and written as bits, because the render state takes the float's pattern in an
  // integer: 1.0 becomes 0x3F800000.
  const uint32_t segments = std::bit_cast<uint32_t>(patchSegments);
  if (shadows.patchSegments != segments) {
    shadows.patchSegments = segments;
    WriteRenderState(D3DRS_PATCHSEGMENTS, segments);
    WriteRenderState(D3DRS_PATCHEDGESTYLE, 0);
  }
  WriteIfChanged(shadows.fillMode, fillMode, D3DRS_FILLMODE);
  WriteIfChanged(shadows.blendOperation, blendOperation, D3DRS_BLENDOP);
  ApplyCulling(cullEnable, cullDirection);
  ApplyShading(shading);
  WriteIfChanged(shadows.depthFunction, depthTestMethod, D3DRS_ZFUNC);
  // The factors are compared as well as the mode, since PCEXTOBJ_SetAlphaBlend changes them and
  // leaves the mode alone. The blend operation has its own shadow above.
  if (shadows.blendMode != alphaBlendMode || shadows.sourceBlend != sourceBlend ||
      shadows.destinationBlend != destinationBlend) {
    shadows.blendMode = alphaBlendMode;
    shadows.sourceBlend = sourceBlend;
    shadows.destinationBlend = destinationBlend;
    WriteRenderState(D3DRS_SRCBLEND, static_cast<uint32_t>(sourceBlend));
    WriteRenderState(D3DRS_DESTBLEND, static_cast<uint32_t>(destinationBlend));
  }
  // The cast is needed because WriteIfChanged takes the shadow and the value as one type, and the
  // field is a single byte.
  WriteIfChanged(shadows.alphaTestEnable, static_cast<int32_t>(alphaTestEnable), D3DRS_ALPHATESTENABLE);
  WriteIfChanged(shadows.alphaReference, alphaCompareValue, D3DRS_ALPHAREF);
  WriteIfChanged(shadows.alphaFunction, alphaTestMethod, D3DRS_ALPHAFUNC);
  // Methods 0 and 1 serve directly as the off and on values of alpha blending; any other leaves
  // the device's setting in place.
  if (shadows.transparency != transparencyMethod) {
    shadows.transparency = transparencyMethod;
    if (transparencyMethod == 0 || transparencyMethod == 1)
      WriteRenderState(D3DRS_ALPHABLENDENABLE, static_cast<uint32_t>(transparencyMethod));
  }
  return true;
}

void GeoPrimState::SetParameter(const ParamStatement& statement) {
  // Everything below reads the first argument, so statements with none or with several stop here.
  if (statement.ArgumentCount() != 1) return;
  const char* argument = statement.arguments[0];
  struct NamedField {
    const char* keyword;
    int32_t GeoPrimState::*field;
  };
  static const NamedField kNamedFields[] = {
      {"SetPrimitiveType", &GeoPrimState::primitiveType},
      {"SetShading", &GeoPrimState::shading},
      {"SetDepthTestMethod", &GeoPrimState::depthTestMethod},
      {"SetTransparencyMethod", &GeoPrimState::transparencyMethod},
      {"SetAlphaTestMethod", &GeoPrimState::alphaTestMethod},
  };
  for (const NamedField& entry : kNamedFields) {
    if (statement.Is(entry.keyword, 1)) {
      this->*entry.field = ParseStateName(argument);
      return;
    }
  }
  struct BoolField {
    const char* keyword;
    uint8_t GeoPrimState::*field;
  };
  static const BoolField kBoolFields[] = {
      {"SetCullEnable", &GeoPrimState::cullEnable},
      {"SetTextureEnable", &GeoPrimState::textureEnable},
      {"SetAlphaTestEnable", &GeoPrimState::alphaTestEnable},
  };
  for (const BoolField& entry : kBoolFields) {
    if (statement.Is(entry.keyword, 1)) {
      this->*entry.field = ParseBool(argument);
      return;
    }
  }
  if (statement.Is("SetAlphaBlendMode", 1)) {
    // The result is dropped: a name whose value lies outside the table changes the mode but not
    // the factors.
    SetAlphaBlendMode(ParseStateName(argument));
  } else if (statement.Is("SetAlphaCompareValue", 1)) {
    alphaCompareValue = ParseDecimal(argument);
  } else if (statement.Is("SetTextureCoordType", 1)) {
    ParseStateName(argument);  // checked only: every coordinate type draws alike here
  }
  // "SetChromaColour" and any other statement change nothing on this device.
}

void ResetGeoPrimStateShadows() {
  Shadows& shadows = TheShadows();
  // A new signed shadow must be added to this list, or its first write after a device reset may be
  // skipped. Nothing is written here; the next Apply does that.
  for (int32_t* shadow : {&shadows.fillMode, &shadows.blendOperation, &shadows.cullEnable, &shadows.cullDirection,
                          &shadows.shading, &shadows.depthFunction, &shadows.blendMode, &shadows.sourceBlend,
                          &shadows.destinationBlend, &shadows.alphaTestEnable, &shadows.alphaReference,
                          &shadows.alphaFunction, &shadows.transparency})
    *shadow = kUnknown;
  shadows.patchSegments = kPatchSegmentsUnknown;
  SetZWriteShadow(kZWriteUnknown);
}

void* RuntimeAllocGeoPrimState(const char* parameters, DynamicLoader*, uintptr_t*, bool* ok, const char*) {
  ParamList list;
  list.Parse(parameters);
  void* room = Alloc(sizeof(GeoPrimState), nullptr);
  if (!room) {
    Print(0, "RuntimeAllocGeoPrimState - no room for a state block\n");
    return nullptr;
  }
  // The block is constructed in room from the library's own allocator, so it must go back through
  // ReleaseGeoPrimState and not through delete.
  auto* block = new (room) GeoPrimState();
  const CapsRecord* caps = CurrentCaps();
  // Without a caps record blend operations count as unsupported, and PCEXTOBJ_SetBlendOperation
  // then leaves the block's operation unchanged.
  const bool blendOperations = caps && (caps->caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP);
  for (const ParamStatement& statement : list.Statements()) {
    const char* name = statement.name;
    if (std::strcmp(name, "UID") == 0) {
      // The flag is only ever set to true here; without a UID statement the caller's value stays
      // as it was.
      if (ok) *ok = true;
    } else if (std::strncmp(name, "PCEXTOBJ", 8) != 0) {
      block->SetParameter(statement);
    } else if (statement.Is("PCEXTOBJ_SetCullDirection", 1)) {
      block->cullDirection = ParsePCStateName(statement.arguments[0]);
    } else if (statement.Is("PCEXTOBJ_SetFillMode", 1)) {
      block->fillMode = ParsePCStateName(statement.arguments[0]);
    } else if (statement.Is("PCEXTOBJ_SetBlendOperation", 1)) {
      const int32_t operation = ParsePCStateName(statement.arguments[0]);
      if (blendOperations) block->blendOperation = operation;
    } else if (statement.Is("PCEXTOBJ_SetAlphaBlend", 3)) {
      // Statement order matters: a later SetAlphaBlendMode with a valid mode replaces all three
      // values with its table row.
      block->sourceBlend = ParsePCStateName(statement.arguments[0]);
      block->destinationBlend = ParsePCStateName(statement.arguments[1]);
      block->blendOperation = ParsePCStateName(statement.arguments[2]);
    } else if (statement.Is("PCEXTOBJ_SetNumPatchSegments", 1)) {
      block->patchSegments = std::strtof(statement.arguments[0], nullptr);
    } else if (statement.Is("PCEXTOBJ_SetZWritesEnable", 1)) {
      // Reduced to 1 or 0, which keeps -1 free to mean that the context decides.
      block->zWriteEnable = ParseBool(statement.arguments[0]) ? 1 : 0;
    }
  }
  // The list can go now because the block holds only parsed numbers and no pointers into the text.
  list.Free();
  return block;
}

void ReleaseGeoPrimState(void* block, uintptr_t) {
  if (!block) return;
  static_cast<GeoPrimState*>(block)->~GeoPrimState();
  // The size must match the one given to Alloc when the block was made.
  Free(block, sizeof(GeoPrimState));
}

bool RegisterGeoPrimStateType() {
  return RegisterRuntimeType(RuntimeAllocTypeTable(), "QXGL::GeoPrimState", RuntimeAllocGeoPrimState,
                             ReleaseGeoPrimState);
}

}  // namespace QXGL
