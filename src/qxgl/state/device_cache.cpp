/*
 * Keeps one shared record of the last bindings and render states given to the Direct3D device, so
 * that repeated values cost no device call. A cached setter compares, records the new value and
 * then calls the device if there is one, so a value set without a device still counts as given.
 * That is why the reset functions must follow a device creation or reset. Index buffer and base
 * vertex index are only recorded until ApplyIndices sends them. Draws read the recorded primitive
 * type, and the user-memory draws also clear the records of the bindings they disturb.
 */
#include "qxgl/state/device_cache.h"

#include "host/d3d8/direct3d.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/state/call_cache.h"

namespace QXGL {

using namespace D3D8;

namespace {

// Null cannot stand for unknown here, because null is a real setting that means no index buffer.
const void* const kUnknownBuffer = reinterpret_cast<const void*>(-1);

// True (with the device) when the device can draw; otherwise result holds
// why it cannot.
D3D8::Device* DrawingDevice(Result* result) {
  // A lost device still exists as an object, so its cooperative level is asked for too; with no
  // device at all the result is D3DERR_INVALIDCALL.
  D3D8::Device* device = GetD3DDevice();
  *result = device ? device->TestCooperativeLevel() : D3DERR_INVALIDCALL;
  return *result == D3D_OK ? device : nullptr;
}

// The device has no index buffer and no stream 0 after a user-memory draw:
// the next index pair and stream 0 given reach the device whatever they are.
void ForgetUserMemoryBindings() {
  CallCache& cache = TheCallCache();
  cache.indexBuffer = nullptr;
  cache.baseVertexIndex = 0;
  cache.givenIndexBuffer = kUnknownBuffer;
  cache.givenBaseVertexIndex = -1;
  // Null matches what the draw left on stream 0, so any real buffer set next differs from the
  // record and is bound again.
  cache.streams[0] = nullptr;
}

}  // namespace

CallCache& TheCallCache() {
  static CallCache cache;
  return cache;
}

// The downcasts are valid only because GetKind is tested first. A current context of another kind
// is passed over, and the list is walked from its first entry until a window context turns up.
DeviceContext* CurrentWindowContext() {
  QXGL::Device* device = GetDevice();
  if (!device) return nullptr;
  RenderContext* current = device->GetCurrentContext();
  if (current && current->GetKind() == RenderContext::kWindowContext) return static_cast<DeviceContext*>(current);
  for (RenderContext* context = device->FirstContext(); context; context = context->next)
    if (context->GetKind() == RenderContext::kWindowContext) return static_cast<DeviceContext*>(context);
  return nullptr;
}

void WriteRenderState(RenderStateType state, uint32_t value) {
  if (D3D8::Device* device = GetD3DDevice()) device->SetRenderState(state, value);
}

void SetVertexShader(const VertexShaderObject* shader) { SetVertexShaderHandle(shader ? shader->handle : 0); }

// After ResetDeviceCaches the record is 0, so setting handle 0 then makes no device call; the
// reset relies on the device having no shader of its own set by then.
void SetVertexShaderHandle(uint32_t handle) {
  CallCache& cache = TheCallCache();
  if (cache.vertexShader == handle) return;
  cache.vertexShader = handle;
  if (D3D8::Device* device = GetD3DDevice()) device->SetVertexShader(handle);
}

void SetPixelShader(const PixelShaderObject* shader) {
  CallCache& cache = TheCallCache();
  const uint32_t handle = shader ? shader->handle : 0;
  if (cache.pixelShader == handle) return;
  cache.pixelShader = handle;
  if (D3D8::Device* device = GetD3DDevice()) device->SetPixelShader(handle);
}

void ClearPixelShader() { SetPixelShader(nullptr); }

uint32_t GetPixelShader() { return TheCallCache().pixelShader; }

// The count is in registers of four floats each, not in floats or bytes.
void SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  if (D3D8::Device* device = GetD3DDevice()) device->SetVertexShaderConstant(reg, data, count);
}

void SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count) {
  if (D3D8::Device* device = GetD3DDevice()) device->SetPixelShaderConstant(reg, data, count);
}

// The comparison is between wrapper objects, not their Direct3D buffers. When a wrapper gets a new
// device buffer, ForgetStreamSource must run first, or setting the same wrapper again is skipped
// here.
void SetStreamSource(uint32_t stream, const VertexBuffer* buffer) {
  CallCache& cache = TheCallCache();
  if (stream >= kStreamCount || cache.streams[stream] == buffer) return;
  cache.streams[stream] = buffer;
  if (D3D8::Device* device = GetD3DDevice())
    device->SetStreamSource(stream, buffer ? buffer->buffer : nullptr, buffer ? buffer->stride : 0);
}

void SetIndexBuffer(const IndexBuffer* buffer) { TheCallCache().indexBuffer = buffer; }

void SetBaseVertexIndex(uint32_t base) { TheCallCache().baseVertexIndex = base; }

// Direct3D 8 takes the buffer and the base in one call, so a change to either sends both.
// DrawIndexedPrimitive does not call this, so it has to run after the two setters and before the
// draw.
void ApplyIndices() {
  CallCache& cache = TheCallCache();
  // The given base is a signed 64-bit value, so its -1 differs from every 32-bit base, even
  // 0xFFFFFFFF.
  if (cache.givenIndexBuffer == cache.indexBuffer && cache.givenBaseVertexIndex == cache.baseVertexIndex) return;
  cache.givenIndexBuffer = cache.indexBuffer;
  cache.givenBaseVertexIndex = cache.baseVertexIndex;
  if (D3D8::Device* device = GetD3DDevice())
    device->SetIndices(cache.indexBuffer ? cache.indexBuffer->buffer : nullptr, cache.baseVertexIndex);
}

void SetTextureFactor(Color colour) { WriteIfChanged(TheCallCache().textureFactor, colour, D3DRS_TEXTUREFACTOR); }

void SetLighting(bool enable) {
  WriteIfChanged(TheCallCache().lighting, static_cast<uint8_t>(enable), D3DRS_LIGHTING);
}

bool GetLighting() { return TheCallCache().lighting; }

Color GetAmbient() { return TheCallCache().ambient; }

CachedFog GetCachedFog() {
  const CallCache& cache = TheCallCache();
  return {cache.fogEnable != 0, cache.fogVertexMode, cache.fogTableMode, cache.fogStart, cache.fogEnd};
}

void SetAmbient(Color colour) { WriteIfChanged(TheCallCache().ambient, colour, D3DRS_AMBIENT); }

void SetFogEnable(bool enable) {
  WriteIfChanged(TheCallCache().fogEnable, static_cast<uint8_t>(enable), D3DRS_FOGENABLE);
}

void SetFogVertexMode(uint32_t mode) { WriteIfChanged(TheCallCache().fogVertexMode, mode, D3DRS_FOGVERTEXMODE); }

void SetFogTableMode(uint32_t mode) { WriteIfChanged(TheCallCache().fogTableMode, mode, D3DRS_FOGTABLEMODE); }

// The device takes the float's bits, not a converted integer: a start of 1.0 is written as
// 0x3F800000.
void SetFogStart(float start) { WriteIfChanged(TheCallCache().fogStart, start, D3DRS_FOGSTART); }

void SetFogEnd(float end) { WriteIfChanged(TheCallCache().fogEnd, end, D3DRS_FOGEND); }

void SetCurrentPrimitiveType(PrimitiveType type) { TheCallCache().primitiveType = type; }

PrimitiveType GetCurrentPrimitiveType() { return TheCallCache().primitiveType; }

// A triangle list of 10 vertices gives (10 - 0) / 3 = 3 primitives and drops the odd vertex; a
// strip of 10 gives (10 - 2) / 1 = 8.
uint32_t PrimitiveCountFor(PrimitiveType type, uint32_t count) {
  struct Step {
    uint32_t divisor, shared;
  };
  // By primitive type, from point list to triangle fan.
  static const Step kSteps[] = {{1, 0}, {2, 0}, {1, 1}, {3, 0}, {1, 2}, {1, 2}};
  if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN) return 0;
  const Step& step = kSteps[type - D3DPT_POINTLIST];
  // The test comes first because the subtraction is unsigned: a strip of 1 vertex would otherwise
  // wrap round to a huge count instead of giving 0.
  return count < step.shared ? 0 : (count - step.shared) / step.divisor;
}

Result DrawPrimitive(uint32_t startVertex, uint32_t primitiveCount) {
  D3D8::Device* device = GetD3DDevice();
  if (!device) return D3DERR_INVALIDCALL;
  return device->DrawPrimitive(GetCurrentPrimitiveType(), startVertex, primitiveCount);
}

Result DrawIndexedPrimitive(uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t,
                            uint32_t primitiveCount) {
  Result result;
  D3D8::Device* device = DrawingDevice(&result);
  if (!device) return result;
  return device->DrawIndexedPrimitive(GetCurrentPrimitiveType(), minIndex, vertexCount, startIndex, primitiveCount);
}

Result DrawPrimitiveUP(uint32_t vertexCount, const void* vertices, uint32_t stride) {
  Result result;
  D3D8::Device* device = DrawingDevice(&result);
  // Any failure but a missing device or invalid call is reported as lost, so a device that is
  // waiting for its reset also reads as D3DERR_DEVICELOST.
  if (!device) return result == D3DERR_INVALIDCALL ? result : D3DERR_DEVICELOST;
  const PrimitiveType type = GetCurrentPrimitiveType();
  result = device->DrawPrimitiveUP(type, PrimitiveCountFor(type, vertexCount), vertices, stride);
  // Done whatever the draw returned, so a failed draw also makes the next bindings go to the
  // device.
  ForgetUserMemoryBindings();
  return result;
}

Result DrawIndexedPrimitiveUP(uint32_t minIndex, uint32_t vertexCount, const void* vertices, uint32_t stride,
                              uint32_t indexCount, const uint16_t* indices) {
  Result result;
  D3D8::Device* device = DrawingDevice(&result);
  if (!device) return result == D3DERR_INVALIDCALL ? result : D3DERR_DEVICELOST;
  const PrimitiveType type = GetCurrentPrimitiveType();
  result = device->DrawIndexedPrimitiveUP(type, minIndex, vertexCount, PrimitiveCountFor(type, indexCount), indices,
                                          D3DFMT_INDEX16, vertices, stride);
  ForgetUserMemoryBindings();
  return result;
}

void ResetDeviceCaches() {
  ResetStreamCache();
  ResetIndexCache();
  CallCache& cache = TheCallCache();
  cache.vertexShader = 0;
  cache.pixelShader = 0;
  cache.textureFactor = 0xFFFFFFFFu;
  // Written directly, since the record was just set to this same value and SetTextureFactor would
  // skip the call.
  WriteRenderState(D3DRS_TEXTUREFACTOR, cache.textureFactor);
}

void ResetIndexCache() {
  CallCache& cache = TheCallCache();
  cache.indexBuffer = nullptr;
  cache.baseVertexIndex = 0;
  cache.givenIndexBuffer = kUnknownBuffer;
  cache.givenBaseVertexIndex = -1;
}

void ResetStreamCache() {
  for (const VertexBuffer*& stream : TheCallCache().streams) stream = nullptr;
}

void ForgetStreamSource(const VertexBuffer* buffer) {
  for (const VertexBuffer*& stream : TheCallCache().streams)
    if (stream == buffer) stream = nullptr;
}

D3D8::BaseTexture* GetStageTexture(uint32_t stage) {
  return stage < kStageCount ? TheCallCache().stageTextures[stage] : nullptr;
}

void SetStageTexture(uint32_t stage, D3D8::BaseTexture* texture) {
  if (stage < kStageCount) TheCallCache().stageTextures[stage] = texture;
}

// Calls the device even when the record is already null, so callers that want to save the call
// test GetStageTexture first.
void UnbindStageTexture(uint32_t stage) {
  if (stage >= kStageCount) return;
  TheCallCache().stageTextures[stage] = nullptr;
  if (D3D8::Device* device = GetD3DDevice()) device->SetTexture(stage, nullptr);
}

void ForgetStageTextures() {
  for (D3D8::BaseTexture*& texture : TheCallCache().stageTextures) texture = nullptr;
}

void SetPaletteRebuild(bool rebuild) { TheCallCache().paletteRebuild = rebuild; }

bool GetPaletteRebuild() { return TheCallCache().paletteRebuild; }

}  // namespace QXGL
