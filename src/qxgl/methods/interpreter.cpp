// The PCode interpreter: a table of 78 handlers indexed by operation code,
// each working on the run registers alone. The programs were read whole when
// their method was bound (pcode.cpp), so a handler trusts its operands.
#include <cmath>
#include <cstring>

#include "host/d3d8/direct3d.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/effects/effect.h"
#include "qxgl/math/matrix_helpers.h"
#include "qxgl/methods/method_streams.h"
#include "qxgl/methods/pcode.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/methods/run_registers.h"
#include "qxgl/methods/skinning.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/geo_prim_state.h"
#include "qxgl/state/technique.h"
#include "qxgl/textures/tar.h"
#include "qxgl/views/view.h"

namespace QXGL {

namespace {

using PCode::CodeOf;
using PCode::LengthOf;
using Handler = void (*)();

// Stands in wherever a run has no state of its own, so registers.state can be used in Draw without
// a null test.
GeoPrimState& DefaultState() {
  static GeoPrimState state;
  return state;
}

// One set serves the whole library: Run fills it and the handlers, which take no parameters, read
// and change it. A run started from inside another would overwrite the outer one's values.
RunRegisters registers;

// Index 0 is the instruction's header, so operands count from 1.
uint32_t Operand(int index) { return registers.instruction[index]; }

// The data of the argument that Run has paired with this instruction. It may be null, and the
// handlers test for that.
void* CurrentData() { return registers.argument->data.get(); }

// Reaches an argument by its number, counted from the first, whatever the current argument is. The
// index is not checked here.
void* ArgumentData(uint32_t index) { return registers.base[index].data.get(); }

// Does no work but still uses up an argument, because Run moves on after it as after other
// instructions.
void Nothing() {}

void VertexConstants() {
  // The operand counts floats and a shader constant holds four: an operand of 4 sets one register.
  // With no data the constants keep their earlier values.
  if (const void* data = CurrentData()) SetVertexShaderConstant(Operand(1), data, Operand(2) / 4);
}

// The 4 x 4 matrix of the current argument, transposed (a shader reads
// columns as registers), into four constants from the operand's register.
template <void (*SetConstants)(uint32_t, const void*, uint32_t)>
void ShaderMatrix() {
  const void* data = CurrentData();
  if (!data) return;
  Matrix4 transposed;
  // Works on a copy, as the matrix belongs to the caller and must not be transposed in place.
  std::memcpy(transposed.m, data, sizeof transposed.m);
  TransposeMatrix(transposed);
  SetConstants(Operand(1), transposed.m, 4);
}

void PixelConstants() {
  if (const void* data = CurrentData()) SetPixelShaderConstant(Operand(1), data, Operand(2) / 4);
}

void StateBlock() {
  auto* state = static_cast<GeoPrimState*>(CurrentData());
  // Only the pointer is kept. Draw applies the state later, so the caller's block must last until
  // the run has drawn.
  registers.state = state ? state : &DefaultState();
}

void Texture() {
  auto* data = static_cast<uint8_t*>(CurrentData());
  // Operand 2 is the distance in bytes between the textures of two instances: with 64 and instance
  // 3 the texture lies 192 bytes into the data, and with 0 the instances share one. Null data
  // clears the binding.
  SetTextureBinding(Operand(1), data ? reinterpret_cast<TAR*>(data + uint64_t{Operand(2)} * registers.instance) : nullptr);
}

void StaticStream() {
  const StaticStreamEntry* entry = StaticStreamFor(registers.instruction, registers.instance);
  // The stream bound before and its base vertex stay in force, and the program runs on.
  if (!entry) {
    Print(0, "QXGL::RenderMethod::Run - static stream %u has no buffer for instance %u\n", Operand(1),
          registers.instance);
    return;
  }
  SetStreamSource(Operand(StreamOperand::kStream), entry->buffer);
  // Kept in the registers until an indexed draw, which hands it over together with the index
  // buffer.
  registers.baseVertexIndex = entry->baseVertexIndex;
}

void StreamFrom(const MethodArgument& argument) {
  RunDynamicStream(registers.instruction, argument.count, argument.data.get(), registers.dataInPlace,
                   registers.fixedFunction);
  // Dynamic vertices are addressed from the start of their buffer. Without this reset an offset
  // left by an earlier static stream would shift the indices.
  registers.baseVertexIndex = 0;
}

void DynamicStream() { StreamFrom(*registers.argument); }

void ArgumentStream() { StreamFrom(registers.base[Operand(StreamOperand::kArgumentIndex)]); }

void StaticIndices() {
  registers.indexBuffer = static_cast<IndexBuffer*>(WordAddress(Operand(StreamOperand::kIndexBuffer)));
}

void DynamicIndices() {
  const MethodArgument& argument = *registers.argument;
  // The buffer is only remembered here; DrawOnce binds it.
  registers.indexBuffer = RunDynamicIndices(registers.instruction, argument.count, argument.data.get(),
                                            registers.dataInPlace, registers.fixedFunction);
}

void Lighting() {
  const uint32_t index = Operand(1);
  // An index of kUnusedArgument or above means no light block. That, like an argument with null
  // data, switches lighting off.
  const auto* block = index < PCode::kUnusedArgument ? static_cast<const float*>(ArgumentData(index)) : nullptr;
  if (block) SetLightBlock(block, Operand(2) != 0);
  else SetLighting(false);
}

// Without a device or a matrix the transform on the device stays as it was.
void Transform(D3D8::TransformStateType state) {
  const void* matrix = ArgumentData(Operand(1));
  if (D3D8::Device* device = GetD3DDevice(); device && matrix)
    device->SetTransform(state, static_cast<const D3D8::Matrix*>(matrix));
}

void WorldTransform() {
  Transform(D3D8::D3DTS_WORLD);
  registers.identityViewProjection = false;
}

void ViewTransform() {
  Transform(D3D8::D3DTS_VIEW);
  // The view need no longer be the identity, so the next WorldOnly has to set both matrices again.
  registers.identityViewProjection = false;
}

void ProjectionTransform() {
  Transform(D3D8::D3DTS_PROJECTION);
  registers.identityViewProjection = false;
}

void TextureTransform() {
  // The texture transform codes are consecutive, as are Direct3D's texture transform states, so
  // the code's distance from the first picks the stage: the third code sets D3DTS_TEXTURE2.
  Transform(D3D8::D3DTS_TEXTURE0 + (CodeOf(*registers.instruction) - PCode::kTextureTransform0));
}

void WorldOnly() {
  Transform(D3D8::D3DTS_WORLD);
  // The flag lasts from one run to the next, so a row of world-only draws sets the two identity
  // matrices once. The other transform handlers and ClearIdentityViewProjection clear it.
  if (!registers.identityViewProjection) {
    if (D3D8::Device* device = GetD3DDevice()) {
      const auto* identity = reinterpret_cast<const D3D8::Matrix*>(&GetIdentityMatrix());
      device->SetTransform(D3D8::D3DTS_VIEW, identity);
      device->SetTransform(D3D8::D3DTS_PROJECTION, identity);
    }
  }
  registers.identityViewProjection = true;
}

void TextureFactor() {
  if (const auto* colour = static_cast<const float*>(ArgumentData(Operand(1)))) SetTextureFactorFromColour(colour);
}

FogView CurrentFogView() {
  // These values serve when there is no current view: near 1, far 1000, a field of view of 90, an
  // aspect of 1 and an identity projection.
  FogView fog{1.0f, 1000.0f, 90.0f, 1.0f, GetIdentityMatrix()};
  if (const View* view = GetCurrentView())
    fog = {view->GetNear(), view->GetFar(), view->GetFieldOfView(), view->GetAspect(), view->GetProjectionMatrix()};
  return fog;
}

void TechniqueSetUp() {
  // Stored before the stream handlers run, since they pass it on when they create a buffer.
  registers.fixedFunction = Operand(1) != 0;
  SetUpTechnique(registers.fixedFunction, CurrentFogView());
}

// Draws.

enum class DrawKind { kParameters, kIndexedParameters, kComputed, kIndexedComputed };

// The two parameter kinds take the primitive count from the method's parameters; the computed
// kinds derive it from the vertex or index count and the current primitive type.
void DrawOnce(DrawKind kind) {
  switch (kind) {
    case DrawKind::kParameters: DrawPrimitive(0, registers.primitiveCount); return;
    case DrawKind::kComputed:
      DrawPrimitive(0, PrimitiveCountFor(GetCurrentPrimitiveType(), registers.vertexCount));
      return;
    case DrawKind::kIndexedParameters:
    case DrawKind::kIndexedComputed: {
      // Direct3D 8 sets the index buffer and the base vertex in a single call, so both must be in
      // place before ApplyIndices.
      SetIndexBuffer(registers.indexBuffer);
      SetBaseVertexIndex(registers.baseVertexIndex);
      ApplyIndices();
      const uint32_t primitives = kind == DrawKind::kIndexedParameters
                                      ? registers.primitiveCount
                                      : PrimitiveCountFor(GetCurrentPrimitiveType(), registers.indexCount);
      DrawIndexedPrimitive(0, registers.vertexCount, 0, registers.indexCount, primitives);
      return;
    }
  }
}

// Runs segment pass of the pass block at block, the current argument unchanged.
void RunSegment(uint32_t* block, uint32_t pass);

void Draw(DrawKind kind, uint32_t* passBlock) {
  uint32_t passes = 0;
  // Nothing is drawn when the technique has no effect or the effect does not begin.
  if (!registers.effect || !registers.effect->Begin(passes, registers.state)) return;
  for (uint32_t pass = 0; pass < passes; ++pass) {
    // The order matters: the effect sets up its pass, the pass block's segment then adds or
    // replaces settings, and only then is the state applied and the draw made. The state pointer
    // is read again for Apply because a segment may have changed it.
    registers.effect->Pass(pass, registers.state);
    if (passBlock) RunSegment(passBlock, pass);
    registers.state->Apply();
    DrawOnce(kind);
  }
}

void DrawParameters() { Draw(DrawKind::kParameters, nullptr); }
void DrawIndexedParameters() { Draw(DrawKind::kIndexedParameters, nullptr); }
void DrawComputed() { Draw(DrawKind::kComputed, nullptr); }
void DrawIndexedComputed() { Draw(DrawKind::kIndexedComputed, nullptr); }

void PassBlock() {
  static constexpr DrawKind kKinds[] = {DrawKind::kParameters, DrawKind::kIndexedParameters, DrawKind::kComputed,
                                        DrawKind::kIndexedComputed};
  uint32_t* block = registers.instruction;
  // The four pass-draw codes follow one another from kPassDraw, and kKinds must keep their order.
  Draw(kKinds[CodeOf(*block) - PCode::kPassDraw], block);
  // The segments moved the instruction register into the block. Run steps on by the length of the
  // instruction it finds there, so it must be the block's own header again.
  registers.instruction = block;
}

// Several codes share a handler. A code that is not listed does nothing but still uses up its
// argument; 53 to 60, the texture transforms, are picked out in the default case.
constexpr Handler MakeHandler(uint32_t code) {
  switch (code) {
    case 2:
    case 30:
    case 31:
    case 46: return VertexConstants;
    case 12:
    case 35: return ShaderMatrix<SetVertexShaderConstant>;
    case 70:
    case 71: return ShaderMatrix<SetPixelShaderConstant>;
    case 72:
    case 73: return PixelConstants;
    case 10:
    case 33: return StateBlock;
    case 9:
    case 32: return Texture;
    case 4: return StaticStream;
    case 5: return DynamicStream;
    case 76: return ArgumentStream;
    case 7: return StaticIndices;
    case 8: return DynamicIndices;
    case 16: return DrawParameters;
    case 17:
    case 18: return DrawIndexedParameters;
    case 47: return DrawComputed;
    case 48:
    case 49: return DrawIndexedComputed;
    case 64:
    case 65:
    case 66:
    case 67: return PassBlock;
    case 50: return Lighting;
    case 51: return WorldTransform;
    case 52: return ViewTransform;
    case 61: return ProjectionTransform;
    case 62: return WorldOnly;
    case 77: return TextureFactor;
    case 69: return TechniqueSetUp;
    case 28: return RunPaletteLayout;
    case 19:
    case 20:
    case 21:
    case 37:
    case 38:
    case 39: return RunPaletteConstants;
    case 22:
    case 23:
    case 24:
    case 40:
    case 41:
    case 42: return RunPaletteSoftware;
    case 75: return RunSoftwareSkin;
    default: return code >= 53 && code <= 60 ? TextureTransform : Nothing;
  }
}

// Evaluated at compile time, so the table is complete before the methods built at program start
// could need it.
constexpr auto MakeHandlers() {
  struct Table {
    Handler handlers[PCode::kHandlerCount];
  } table{};
  for (uint32_t code = 0; code < PCode::kHandlerCount; ++code) table.handlers[code] = MakeHandler(code);
  return table;
}

constexpr auto kHandlers = MakeHandlers();

// The code indexes the table without a check, so it must be below kHandlerCount.
void Execute() { kHandlers.handlers[CodeOf(*registers.instruction)](); }

// Counts separators to find the segment. For pass 1 the instructions before the first separator
// are skipped, those after it run, and the second separator ends the call. A pass beyond the last
// segment runs nothing.
void RunSegment(uint32_t* block, uint32_t pass) {
  uint32_t* const end = block + LengthOf(*block);
  uint32_t segment = 0;
  for (uint32_t* at = block + 1; at < end && *at; at += LengthOf(*at)) {
    if (CodeOf(*at) == PCode::kSegmentEnd) {
      if (++segment > pass) return;
      continue;
    }
    if (segment != pass) continue;
    registers.instruction = at;
    Execute();
  }
}

}  // namespace

RunRegisters& Registers() { return registers; }

// The state and index buffer pointers outlast a run, and what they point at may be destroyed in
// between. This puts them back to values that stay valid.
void ForgetRunState() {
  ClearTextureBindings();
  registers.state = &DefaultState();
  registers.indexBuffer = nullptr;
}

// Holds for later runs until it is set again, as Run does not reset it.
void SetRenderMethodInstance(uint32_t instance) { registers.instance = instance; }

void ClearIdentityViewProjection() { registers.identityViewProjection = false; }

// Reads the block's argument 0 without a check, so it needs at least that one. A slot without a
// program draws nothing.
void RenderMethod::Run(ArgumentBlock* block) {
  ClearTextureBindings();
  // A state left by an earlier run is kept; a program with no state block operation draws with it.
  if (!registers.state) registers.state = &DefaultState();
  registers.argument = registers.base = block->arguments;
  int32_t slot = 0;
  // A negative selector means slot 0. Otherwise the numbered argument holds the slot as a 16-bit
  // value, and null data again gives 0.
  if (selector >= 0) {
    const auto* value = static_cast<const int16_t*>(block->arguments[selector].data.get());
    slot = value ? *value : 0;
  }
  registers.effect = effectObject.get();
  // Must come before the program runs, since Draw begins the effect in the slot chosen here.
  if (registers.effect) registers.effect->SetSlotInUse(slot);
  const auto* parameters = static_cast<const MethodParameters*>(block->arguments[0].data.get());
  // Without parameters the counts are 0 and the data is taken as not yet in place.
  registers.indexCount = parameters ? parameters->indexCount : 0;
  registers.vertexCount = parameters ? parameters->vertexCount : 0;
  registers.primitiveCount = parameters ? parameters->primitiveCount : 0;
  registers.dataInPlace = parameters && parameters->dataInPlace;
  registers.instruction = TechniqueProgram(slot);
  if (registers.instruction) {
    // The technique's first instruction runs outside the loop because it uses up no argument. The
    // instruction after it is thus the one that meets argument 0.
    Execute();
    registers.instruction += LengthOf(*registers.instruction);
    while (*registers.instruction) {
      Execute();
      registers.instruction += LengthOf(*registers.instruction);
      ++registers.argument;
    }
  }
  // The bindings name the caller's textures, which may go before the next
  // run; an effect built meanwhile must not bind them.
  ClearTextureBindings();
}

}  // namespace QXGL
