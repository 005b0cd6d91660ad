// Render facade, game states: the eleven game render states, the four colour
// values, the three directional lights, the four irradiance slots and the
// seven shader-parameter slots, each with a four-entry stack, and how a game
// value becomes a state of the immediate block or of the window context.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <new>

#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/runtime/print.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/device/device_context.h"
#include "qxgl/math/irradiance.h"
#include "qxgl/state/call_cache.h"
#include "qxgl/state/geo_prim_state.h"

namespace {

constexpr int kDepth = CRender::kStackDepth;

// Library compare methods (the Direct3D compare numbers).
constexpr int32_t kCompareNever = 1;
constexpr int32_t kCompareLess = 2;
constexpr int32_t kCompareEqual = 3;
constexpr int32_t kCompareLessEqual = 4;
constexpr int32_t kCompareGreater = 5;
constexpr int32_t kCompareNotEqual = 6;
constexpr int32_t kCompareGreaterEqual = 7;
constexpr int32_t kCompareAlways = 8;

// Library blend modes: off, blend, add, attenuate, modulate, subtract.
constexpr int32_t kBlendOff = 0;
constexpr int32_t kBlendBlend = 1;
constexpr int32_t kBlendAdd = 2;
constexpr int32_t kBlendAttenuate = 3;
constexpr int32_t kBlendModulate = 4;
constexpr int32_t kBlendSubtract = 5;

constexpr int32_t kTriangleList = 4;
constexpr int32_t kTriangleStrip = 5;
constexpr int32_t kGouraud = 1;
constexpr uint32_t kCullClockwise = 2;
constexpr uint32_t kCullCounterClockwise = 3;

// Stencil operations.
constexpr uint32_t kStencilKeep = 1;
constexpr uint32_t kStencilReplace = 3;
constexpr uint32_t kStencilMaskAll = 255;

// Indexes into states.shaderSlots; ShaderSlotOf maps symbol names to them. InitRenderStates pushes
// nothing on C and E, so names mapped to those two stay unresolved until a caller pushes a block.
constexpr int kSlotA = 0, kSlotB = 1, kSlotC = 2, kSlotD = 3, kSlotE = 4, kSlotF = 5, kSlotG = 6;

// Indexed by game state number, in game values rather than library ones. State 1 = 1 becomes
// less-or-equal through DepthMethodFor, state 7 = 16 is the alpha compare value, and state 10 = 0
// turns dithering on because that state is inverted.
constexpr int32_t kBaseRenderStates[CRender::kRenderStateCount] = {1, 1, 0, 0, 0, 1, 0, 16, 0, 0, 0};
constexpr uint32_t kInitialColourValues[CRender::kColourValueCount] = {0xFF808080, 0xFFFFFFFF, 0x32000000,
                                                                       0xFFFFFFFF};
// Used as they stand: nothing here normalises a direction, so the first two lights keep a length
// of 0.8.
constexpr float kInitialDirections[CRender::kDirectionalLightCount][3] = {{0, 0, 0.8f}, {0, 0.8f, 0}, {1, 0, 0}};
constexpr uint32_t kInitialLightColours[CRender::kDirectionalLightCount] = {0xFF808080, 0xFFFFFFFF, 0xFF000000};
constexpr float kInitialIrradiance = 0.5f;

// A stack of four entries and a count; entry count - 1 is the top.
template <typename T>
struct Stack {
  T entries[kDepth] = {};
  int count = 0;

  // The check belongs before any write, since the pushes index entries[count] directly. Where
  // entry 0 is a base value, three more pushes fit and the fourth is refused, leaving values and
  // count as they were.
  bool IsFull(const char* function) const {
    if (count < kDepth) return false;
    PRINT_print(PRINT_GRAPHICS, "%s - the stack is full, the push is refused\n", function);
    return true;
  }
  // With count 0 this still reads entry 0, which may hold a leftover value. Callers for which an
  // empty stack has a meaning must test count themselves, as GetShaderSlotTop does.
  const T& Top() const { return entries[count > 0 ? count - 1 : 0]; }
};

// The two stacks move in step: pushes and pops change both counts together, so testing the count
// of directions is enough for both.
struct DirectionalLight {
  Stack<float[4]> directions;
  Stack<uint32_t> colours;
};

// What data modules bind by address: kept in a block of the library's (the
// game heap's low mapping), since modules hold addresses in 32-bit words.
struct ModuleBlocks {
  float colourScaleFactor[4] = {};
  float shadowColour[4] = {};
  float envmapColour[4] = {};
  float reflectionParams[4] = {};
  float fixedZValue[4] = {};
  QXGL::IrradianceSet irradiance[CRender::kIrradianceSlotCount] = {};
};

// For render states, colour values and directional lights, entry 0 is the base and pops stop at
// count 1. The irradiance saves and shader slots may run down to 0.
struct States {
  QXGL::GeoPrimState* immediate = nullptr;
  LightParameters* lights = nullptr;
  Stack<int32_t> renderStates[CRender::kRenderStateCount];
  Stack<uint32_t> colourValues[CRender::kColourValueCount];
  DirectionalLight directional[CRender::kDirectionalLightCount];
  // Holds the displaced sets, not the current one: the live set is in Blocks().irradiance, so an
  // empty stack means that nothing has been pushed.
  Stack<QXGL::IrradianceSet> irradianceSaves[CRender::kIrradianceSlotCount];
  Stack<void*> shaderSlots[CRender::kShaderSlotCount];
  ModuleBlocks* blocks = nullptr;
  // Runs from 1 to 255; NextStencilRef steps over 0.
  uint8_t stencilRef = 1;
};

States states;
// Where the blocks' values go while no block is allocated (before the first
// InitRenderStates, or when there was no room): nothing binds them then.
ModuleBlocks unboundBlocks;

// Call this anew after an init or release instead of keeping the reference, because the storage
// behind it changes when the blocks are allocated or freed.
ModuleBlocks& Blocks() { return states.blocks ? *states.blocks : unboundBlocks; }

bool InRange(int n, int count) { return n >= 0 && n < count; }

// 0xAARRGGBB as red, green, blue, alpha, each byte / 255.
void ColourToFloats(uint32_t colour, float out[4]) {
  // For example, 0x32000000 gives 0, 0, 0 and 50 / 255, about 0.196.
  out[0] = static_cast<float>((colour >> 16) & 0xFF) / 255.0f;
  out[1] = static_cast<float>((colour >> 8) & 0xFF) / 255.0f;
  out[2] = static_cast<float>(colour & 0xFF) / 255.0f;
  out[3] = static_cast<float>(colour >> 24) / 255.0f;
}

void SetFour(float block[4], float a, float b, float c, float d) {
  block[0] = a;
  block[1] = b;
  block[2] = c;
  block[3] = d;
}

// Copies the top of light n's stacks into the live block. The caller has checked n.
void ApplyDirectionalLight(int n) {
  LightParameters* block = states.lights;
  if (!block) return;
  const DirectionalLight& light = states.directional[n];
  const float* direction = light.directions.Top();
  block->x[n] = direction[0];
  block->y[n] = direction[1];
  block->z[n] = direction[2];
  ColourToFloats(light.colours.Top(), block->colour[n]);
  // ColourToFloats has just put the colour's alpha here; a light's fourth component is kept at 0
  // instead.
  block->colour[n][3] = 0.0f;
}

// Writes at the current count without a bounds check, so the caller must have checked both n and
// IsFull. Only the stacks change; ApplyDirectionalLight makes the new entry take effect.
void StoreDirectionalLight(int n, const float direction[3], uint32_t colour) {
  DirectionalLight& light = states.directional[n];
  float* entry = light.directions.entries[light.directions.count];
  SetFour(entry, direction[0], direction[1], direction[2], 0.0f);
  light.colours.entries[light.colours.count] = colour;
  ++light.directions.count;
  ++light.colours.count;
}

// The window context when it has stencil bits, else null.
QXGL::DeviceContext* StencilContext() {
  QXGL::DeviceContext* context = QXGL::CurrentWindowContext();
  return context && context->HasStencil() ? context : nullptr;
}

// The state block was built by placement new, so its destructor runs by hand before the memory
// goes back with the size it was allocated with. The pointers are cleared so that later calls see
// no block and Blocks() falls back to unboundBlocks.
void FreeImmediateBlocks() {
  if (states.immediate) {
    states.immediate->~GeoPrimState();
    QXGL::Free(states.immediate, sizeof(QXGL::GeoPrimState));
    states.immediate = nullptr;
  }
  QXGL::Free(states.lights, sizeof(LightParameters));
  states.lights = nullptr;
  QXGL::Free(states.blocks, sizeof(ModuleBlocks));
  states.blocks = nullptr;
}

void CreateImmediateBlocks() {
  // Frees what an earlier init left, so a repeated init does not leak. Pointers handed out before
  // this point are no longer valid.
  FreeImmediateBlocks();
  // The three allocations are independent: when one fails, its pointer stays null, a message is
  // printed and the others are still tried. The users of each block cope with its absence.
  if (void* block = QXGL::Alloc(sizeof(QXGL::GeoPrimState), "GeoPrimState")) {
    states.immediate = new (block) QXGL::GeoPrimState;
    states.immediate->SetPrimitiveType(kTriangleList);
    states.immediate->SetShading(kGouraud);
    states.immediate->SetTextureEnable(0);
    states.immediate->SetCullEnable(0);
    states.immediate->SetAlphaTestMethod(kCompareGreaterEqual);
  } else {
    PRINT_print(PRINT_GRAPHICS, "CRender::InitRenderStates - no room for the immediate state block\n");
  }
  if (void* block = QXGL::Alloc(sizeof(LightParameters), "LightParameters")) {
    states.lights = new (block) LightParameters{};
    // Provisional axes, one for each light; InitRenderStates replaces them when it pushes the
    // initial directions.
    states.lights->x[0] = 1.0f;
    states.lights->y[1] = 1.0f;
    states.lights->z[2] = 1.0f;
  } else {
    PRINT_print(PRINT_GRAPHICS, "CRender::InitRenderStates - no room for the light-parameter block\n");
  }
  if (void* block = QXGL::Alloc(sizeof(ModuleBlocks), "ShaderParameterBlocks"))
    states.blocks = new (block) ModuleBlocks;
  else
    PRINT_print(PRINT_GRAPHICS, "CRender::InitRenderStates - no room for the shader-parameter blocks\n");
}

}  // namespace

// Game values 0 to 9 index the table. Several share a method: 0 and 3 both give always, 1 and 6
// both give less-or-equal. A value outside the table gives less.
int32_t CRender::DepthMethodFor(int value) {
  static constexpr int32_t kMethods[] = {kCompareAlways,    kCompareLessEqual, kCompareNever,    kCompareAlways,
                                         kCompareNotEqual,  kCompareLess,      kCompareLessEqual, kCompareEqual,
                                         kCompareGreaterEqual, kCompareGreater};
  return InRange(value, static_cast<int>(std::size(kMethods))) ? kMethods[value] : kCompareLess;
}

// The game's order differs from the library's after 2: game value 3 is subtract (library 5), 4 is
// attenuate (3) and 5 is modulate (4). Only value 0 turns transparency off; a value outside the
// table gives mode off with transparency enabled.
CRender::BlendSetting CRender::BlendSettingFor(int value) {
  static constexpr BlendSetting kSettings[] = {{kBlendOff, false},      {kBlendBlend, true},    {kBlendAdd, true},
                                               {kBlendSubtract, true},  {kBlendAttenuate, true}, {kBlendModulate, true}};
  return InRange(value, static_cast<int>(std::size(kSettings))) ? kSettings[value] : BlendSetting{kBlendOff, true};
}

// Applies a value at once without recording it, so GetRenderState keeps answering the stacked
// value. States 0, 9 and 10 need a window context, and 4 and 5 a current viewport; without one the
// value is dropped.
void CRender::SetRenderState(int state, int value) {
  QXGL::GeoPrimState* immediate = states.immediate;
  QXGL::DeviceContext* context = QXGL::CurrentWindowContext();
  switch (state) {
    case 0:
      if (context) context->SetZWriteEnable(value != 0);
      break;
    case 1:
    case 2:
    case 6:
    case 7:
    case 8:
      ApplyStateToGeoPrim(immediate, state, value);
      break;
    case 4:
      if (CRenderViewPort* viewport = CRenderViewPort::Current()) viewport->SetViewMode(value);
      break;
    case 5:
      if (CRenderViewPort* viewport = CRenderViewPort::Current()) viewport->SetCullFlag(value);
      break;
    case 9:
      if (context) context->SetCullMode(value != 0 ? kCullCounterClockwise : kCullClockwise);
      break;
    case 10:
      // Inverted: 0 switches dithering on, any other value switches it off.
      if (context) context->SetDither(value == 0);
      break;
    default:
      // 3 has no effect.
      break;
  }
}

// Handles the states that live in a state block, for the immediate block as well as for others.
// The answer is false for a null block and for states kept elsewhere, such as 0 or 9.
bool CRender::ApplyStateToGeoPrim(QXGL::GeoPrimState* block, int state, int value) {
  if (!block) return false;
  switch (state) {
    case 1: block->SetDepthTestMethod(DepthMethodFor(value)); return true;
    case 2: {
      const BlendSetting blend = BlendSettingFor(value);
      block->SetAlphaBlendMode(blend.mode);
      block->SetTransparencyMethod(blend.enable ? 1 : 0);
      return true;
    }
    // Only exactly 1 enables the alpha test, whereas culling below is enabled by any value other
    // than 0.
    case 6: block->SetAlphaTestEnable(value == 1); return true;
    case 7: block->SetAlphaCompareValue(value); return true;
    case 8: block->SetCullEnable(value != 0); return true;
    default: return false;
  }
}

void CRender::PushGameRenderState(int state, int value) {
  if (!InRange(state, kRenderStateCount)) return;
  Stack<int32_t>& stack = states.renderStates[state];
  if (stack.IsFull("CRender::PushGameRenderState")) return;
  // Skips the state change when the value is already on top, but still stores the entry so that
  // pushes and pops stay balanced. The comparison is with the stack, so a value set directly
  // through SetRenderState is not noticed here.
  if (stack.Top() != value) SetRenderState(state, value);
  stack.entries[stack.count++] = value;
}

void CRender::PopGameRenderState(int state) {
  if (!InRange(state, kRenderStateCount)) return;
  Stack<int32_t>& stack = states.renderStates[state];
  // The base entry stays, so surplus pops do nothing.
  if (stack.count <= 1) return;
  // The popped entry is still compared with the new top: after pushing 1 over a base of 1, the pop
  // makes no state change.
  const int32_t popped = stack.entries[--stack.count];
  if (stack.Top() != popped) SetRenderState(state, stack.Top());
}

int CRender::GetRenderState(int state) {
  return InRange(state, kRenderStateCount) ? states.renderStates[state].Top() : 0;
}

// Render states fall back to their base entries and are all sent again, whatever the stacks say,
// which also reaches a context or viewport that was absent earlier.
void CRender::ApplyRenderStates() {
  for (int state = 0; state < kRenderStateCount; ++state) {
    Stack<int32_t>& stack = states.renderStates[state];
    stack.count = 1;
    SetRenderState(state, stack.entries[0]);
  }
  for (Stack<uint32_t>& stack : states.colourValues) {
    // Colour values do the opposite of render states: the current top survives as the new base. A
    // stack of X, Y, Z becomes just Z, which needs no applying because it is already in effect.
    stack.entries[0] = stack.Top();
    stack.count = 1;
  }
}

// Brings a block up to the stacked values of states 1, 2, 6, 7 and 8. The immediate block's depth
// method is refreshed as well, even when the given block is null.
void CRender::ApplyStatesToGeoPrim(QXGL::GeoPrimState* block) {
  const int32_t depthMethod = DepthMethodFor(GetRenderState(1));
  if (states.immediate) states.immediate->SetDepthTestMethod(depthMethod);
  if (!block) return;
  block->SetDepthTestMethod(depthMethod);
  block->SetAlphaCompareValue(GetRenderState(7));
  block->SetAlphaTestMethod(kCompareGreaterEqual);
  block->SetAlphaTestEnable(GetRenderState(6) == 1);
  const BlendSetting blend = BlendSettingFor(GetRenderState(2));
  block->SetAlphaBlendMode(blend.mode);
  block->SetTransparencyMethod(blend.enable ? 1 : 0);
  block->SetCullEnable(GetRenderState(8) != 0);
}

// Hands out the one shared block, so the primitive type and texture switch hold only until the
// next call. The pointer lasts until the next init or release.
QXGL::GeoPrimState* CRender::GetImmediateState(bool strip, bool textured) {
  if (!states.immediate) return nullptr;
  states.immediate->SetPrimitiveType(strip ? kTriangleStrip : kTriangleList);
  states.immediate->SetTextureEnable(textured);
  return states.immediate;
}

LightParameters* CRender::GetLightParameters() { return states.lights; }

// Writes into blocks whose addresses modules may hold, so they see the new colour without being
// bound again. Nothing is recorded on the stacks.
void CRender::ApplyStateValue(int n, uint32_t colour) {
  switch (n) {
    case 0:
      if (states.lights) ColourToFloats(colour, states.lights->ambient);
      break;
    case 1:
      ColourToFloats(colour, Blocks().envmapColour);
      break;
    case 2:
      ColourToFloats(colour, Blocks().shadowColour);
      break;
    case 3:
      ColourToFloats(colour, Blocks().colourScaleFactor);
      break;
    default:
      break;
  }
}

void CRender::PushStateValue(int n, uint32_t colour) {
  if (!InRange(n, kColourValueCount)) return;
  Stack<uint32_t>& stack = states.colourValues[n];
  if (stack.IsFull("CRender::PushStateValue")) return;
  stack.entries[stack.count++] = colour;
  // Applied even when the colour equals the previous top, unlike a render state push; this also
  // overwrites anything ApplyStateValue set directly.
  ApplyStateValue(n, colour);
}

void CRender::PopStateValue(int n) {
  if (!InRange(n, kColourValueCount)) return;
  Stack<uint32_t>& stack = states.colourValues[n];
  if (stack.count <= 1) return;
  --stack.count;
  ApplyStateValue(n, stack.Top());
}

uint32_t CRender::GetStateValue(int n) { return InRange(n, kColourValueCount) ? states.colourValues[n].Top() : 0; }

// The address is good until the next init or release, since both replace the storage.
float* CRender::GetShaderBlock(ShaderBlock block) {
  switch (block) {
    case ShaderBlock::kColourScaleFactor:
      return Blocks().colourScaleFactor;
    case ShaderBlock::kShadowColour:
      return Blocks().shadowColour;
    case ShaderBlock::kEnvmapColour:
      return Blocks().envmapColour;
    case ShaderBlock::kReflectionParams:
      return Blocks().reflectionParams;
    case ShaderBlock::kFixedZValue:
      return Blocks().fixedZValue;
  }
  return nullptr;
}

// Changes the live light only. The stacks do not learn of it, so the next push or pop on light n
// overwrites it.
void CRender::SetDirectionalLight(int n, const float direction[3], uint32_t colour) {
  if (!InRange(n, kDirectionalLightCount) || !states.lights) return;
  states.lights->x[n] = direction[0];
  states.lights->y[n] = direction[1];
  states.lights->z[n] = direction[2];
  ColourToFloats(colour, states.lights->colour[n]);
  states.lights->colour[n][3] = 0.0f;
}

void CRender::PushDirectionalLight(int n, const float direction[3], uint32_t colour) {
  if (!InRange(n, kDirectionalLightCount)) return;
  if (states.directional[n].directions.IsFull("CRender::PushDirectionalLight")) return;
  StoreDirectionalLight(n, direction, colour);
  ApplyDirectionalLight(n);
}

void CRender::PopDirectionalLight(int n) {
  if (!InRange(n, kDirectionalLightCount)) return;
  DirectionalLight& light = states.directional[n];
  if (light.directions.count <= 1) return;
  --light.directions.count;
  --light.colours.count;
  ApplyDirectionalLight(n);
}

// Takes the live values, including those set by SetDirectionalLight without a push. Only the three
// lights and the ambient colour are copied; without a source block the target is left untouched.
void CRender::CopyLightParameters(LightParameters* block) {
  const LightParameters* source = states.lights;
  if (!block || !source) return;
  for (int n = 0; n < kDirectionalLightCount; ++n) {
    block->x[n] = source->x[n];
    block->y[n] = source->y[n];
    block->z[n] = source->z[n];
    std::memcpy(block->colour[n], source->colour[n], sizeof(block->colour[n]));
  }
  std::memcpy(block->ambient, source->ambient, sizeof(block->ambient));
}

void CRender::SetLight(int n, const QXGL::IrradianceSet& block) {
  if (InRange(n, kIrradianceSlotCount)) Blocks().irradiance[n] = block;
}

void CRender::PushLight(int n, const QXGL::IrradianceSet& block) {
  if (!InRange(n, kIrradianceSlotCount)) return;
  Stack<QXGL::IrradianceSet>& saves = states.irradianceSaves[n];
  if (saves.IsFull("CRender::PushLight")) return;
  // Saves the live set before replacing it in place. The slot's address does not change, so
  // whatever points to it sees the new set, and a SetLight made after the push is undone by the
  // matching PopLight.
  saves.entries[saves.count++] = Blocks().irradiance[n];
  Blocks().irradiance[n] = block;
}

void CRender::PopLight(int n) {
  if (!InRange(n, kIrradianceSlotCount)) return;
  Stack<QXGL::IrradianceSet>& saves = states.irradianceSaves[n];
  if (saves.count <= 0) return;
  Blocks().irradiance[n] = saves.entries[--saves.count];
}

QXGL::IrradianceSet* CRender::GetIrradianceSlot(int n) {
  return InRange(n, kIrradianceSlotCount) ? &Blocks().irradiance[n] : nullptr;
}

// Stores the pointer only, without owning it, so the block must outlive its entry. A push changes
// what later ResolveShaderSymbol calls answer and writes to no block.
void CRender::PushShaderSlot(int slot, void* block) {
  if (!InRange(slot, kShaderSlotCount)) return;
  Stack<void*>& stack = states.shaderSlots[slot];
  if (stack.IsFull("CRender::PushShaderSlot")) return;
  stack.entries[stack.count++] = block;
}

void CRender::PopShaderSlot(int slot) {
  if (InRange(slot, kShaderSlotCount) && states.shaderSlots[slot].count > 0) --states.shaderSlots[slot].count;
}

void* CRender::GetShaderSlotTop(int slot) {
  // The count is tested here because Top on an empty stack would return the pointer left in entry
  // 0.
  if (!InRange(slot, kShaderSlotCount) || states.shaderSlots[slot].count == 0) return nullptr;
  return states.shaderSlots[slot].Top();
}

void CRender::ResetShaderSlots() {
  for (Stack<void*>& stack : states.shaderSlots) stack.count = 0;
}

void CRender::InitRenderStates() {
  // Must come first: the slots below record addresses inside the new blocks, and the states need
  // the new immediate block.
  CreateImmediateBlocks();

  SetFour(Blocks().colourScaleFactor, 1.0f, 1.0f, 1.0f, 1.0f);
  PushShaderSlot(kSlotA, Blocks().colourScaleFactor);
  // The 0.2 is only a first value: colour value 2 is applied further down and leaves 50 / 255,
  // about 0.196, as the alpha.
  SetFour(Blocks().shadowColour, 0.0f, 0.0f, 0.0f, 0.2f);
  PushShaderSlot(kSlotB, Blocks().shadowColour);
  SetFour(Blocks().reflectionParams, 1.0f, -1.0f, 1.0f, 100.0f);
  // Only the address is recorded here; the colour itself arrives when colour value 1 is applied
  // below. The reflection parameters have no slot, as ResolveShaderSymbol finds them by name.
  PushShaderSlot(kSlotD, Blocks().envmapColour);
  Blocks().fixedZValue[0] = 0.0f;

  for (int state = 0; state < kRenderStateCount; ++state) {
    // Written directly rather than pushed: a push skips a value equal to the old top, while here
    // each base must reach the new state block and the device.
    states.renderStates[state].entries[0] = kBaseRenderStates[state];
    states.renderStates[state].count = 1;
    SetRenderState(state, kBaseRenderStates[state]);
  }

  for (int n = 0; n < kDirectionalLightCount; ++n) {
    // Emptying both stacks first makes the push land in entry 0, the base that PopDirectionalLight
    // never removes.
    states.directional[n].directions.count = 0;
    states.directional[n].colours.count = 0;
    PushDirectionalLight(n, kInitialDirections[n], kInitialLightColours[n]);
  }

  for (int n = 0; n < kColourValueCount; ++n) {
    states.colourValues[n].entries[0] = kInitialColourValues[n];
    states.colourValues[n].count = 1;
  }
  for (int n = 0; n < kColourValueCount; ++n) ApplyStateValue(n, kInitialColourValues[n]);

  float coefficients[30];
  std::fill(std::begin(coefficients), std::end(coefficients), kInitialIrradiance);
  ModuleBlocks& blocks = Blocks();
  // Slot 0 is built from the 30 equal coefficients and then copied to the other slots.
  blocks.irradiance[0].Set(coefficients);
  for (int n = 0; n < kIrradianceSlotCount; ++n) {
    blocks.irradiance[n] = blocks.irradiance[0];
    states.irradianceSaves[n].count = 0;
  }

  PushShaderSlot(kSlotF, &blocks.irradiance[0]);
  PushShaderSlot(kSlotG, &blocks.irradiance[1]);
  states.stencilRef = 1;
}

void CRender::ReleaseRenderStates() {
  for (int slot : {kSlotA, kSlotB, kSlotF, kSlotG}) PopShaderSlot(slot);
  FreeImmediateBlocks();
}

uint8_t CRender::GetStencilRef() { return states.stencilRef; }

// Moving to a new reference makes the marks of the previous mask count as unmarked without
// clearing the stencil buffer. 254 goes to 255, then 255 goes to 1.
void CRender::NextStencilRef() {
  QXGL::DeviceContext* context = StencilContext();
  if (!context) return;
  states.stencilRef = states.stencilRef == 255 ? 1 : states.stencilRef + 1;
  context->SetStencilRef(states.stencilRef);
  context->SetStencilMask(kStencilMaskAll);
}

// Lets each pixel be drawn once for one reference. With reference 1 over a stencil value of 0 the
// test passes and writes 1; a second overlapping draw finds 1 and fails. Pixels that fail the
// depth test keep their value, so they are not marked.
void CRender::BeginStencilMask() {
  QXGL::DeviceContext* context = StencilContext();
  if (!context) return;
  // Depth writes go off through the stack so that EndStencilMask can restore the earlier value.
  // Both calls do nothing without stencil bits, so the pair must run with the same window context
  // for the push and pop to match.
  PushGameRenderState(0, 0);
  context->SetStencilFunc(kCompareNotEqual);
  context->SetStencilFail(kStencilKeep);
  context->SetStencilZFail(kStencilKeep);
  context->SetStencilPass(kStencilReplace);
  context->SetStencilRef(states.stencilRef);
  context->SetStencilMask(kStencilMaskAll);
  context->SetStencilEnable(true);
}

void CRender::EndStencilMask() {
  QXGL::DeviceContext* context = StencilContext();
  if (!context) return;
  context->SetStencilEnable(false);
  PopGameRenderState(0);
}

// Exact, case-sensitive match. Two names share slot A, so a push there serves both; an unknown or
// null name gives -1.
int CRender::ShaderSlotOf(const char* name) {
  static constexpr struct {
    const char* name;
    int slot;
  } kSlotNames[] = {{"ColourScaleFactor", kSlotA}, {"StadiumDimmer", kSlotA},    {"gShadowColour", kSlotB},
                    {"MultiPassScale", kSlotC},    {"EnvmapColour", kSlotD},     {"spectexture", kSlotE},
                    {"gpIrradiance", kSlotF},      {"gpFaceIrradiance", kSlotG}};
  for (const auto& entry : kSlotNames)
    if (name && std::strcmp(name, entry.name) == 0) return entry.slot;
  return -1;
}

// Looks in the slots first, then at the two blocks without a slot, and last in the library's
// global symbols, which set found themselves. The name must not be null.
void* CRender::ResolveShaderSymbol(const char* name, bool& found) {
  found = true;
  const int slot = ShaderSlotOf(name);
  if (slot >= 0) {
    void* top = GetShaderSlotTop(slot);
    // An empty slot binds nothing: the module's import stays unresolved.
    if (!top) {
      PRINT_print(PRINT_GRAPHICS, "CRender::ResolveShaderSymbol - '%s' asked while its slot is empty\n", name);
      found = false;
      return nullptr;
    }
    // Slot E holds a texture object rather than a parameter block, and the symbol stands for its
    // library texture. The cast from void* requires that the pointer was pushed as a CTexture*.
    if (slot == kSlotE) return static_cast<CTexture*>(top)->GetTAR();
    return top;
  }
  if (std::strcmp(name, "gFixedZValue") == 0) return Blocks().fixedZValue;
  if (std::strcmp(name, "ReflectionParams") == 0) return Blocks().reflectionParams;
  return QXGL::FindGlobalSymbol(name, found);
}
