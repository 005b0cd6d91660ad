#pragma once
// The library's thin layer over the Direct3D device: each call remembers the
// last value given and skips calls that would change nothing (shaders, the
// sixteen stream sources, the index buffer with its base vertex index, the
// texture factor, lighting, ambient colour and fog), so that drawing code may
// call them freely on every draw. The draws take the primitive type the last
// applied state block published. Main thread only; the caches are library
// globals, brought back to a known state after every device creation or reset.

#include <cstdint>

#include "host/d3d8/types.h"

namespace D3D8 {
class BaseTexture;
}

namespace QXGL {

class VertexShaderObject;
class PixelShaderObject;
class VertexBuffer;
class IndexBuffer;

constexpr uint32_t kStreamCount = 16;
constexpr uint32_t kStageCount = 8;

// Shaders: a declaration object or a fixed-function format code.
void SetVertexShader(const VertexShaderObject* shader);
void SetVertexShaderHandle(uint32_t handle);
// A null object, or one made without a function, means no pixel shader.
void SetPixelShader(const PixelShaderObject* shader);
// Sets none when one is set.
void ClearPixelShader();
uint32_t GetPixelShader();
// Uncached: straight to the device.
void SetVertexShaderConstant(uint32_t reg, const void* data, uint32_t count);
void SetPixelShaderConstant(uint32_t reg, const void* data, uint32_t count);

// Binds the object's Direct3D buffer with its stride (null: none).
void SetStreamSource(uint32_t stream, const VertexBuffer* buffer);
// Only record; ApplyIndices gives the pair to the device when it differs
// from the pair last given.
void SetIndexBuffer(const IndexBuffer* buffer);
void SetBaseVertexIndex(uint32_t base);
void ApplyIndices();

void SetTextureFactor(D3D8::Color colour);
void SetLighting(bool enable);
void SetAmbient(D3D8::Color colour);
void SetFogEnable(bool enable);
void SetFogVertexMode(uint32_t mode);
void SetFogTableMode(uint32_t mode);
void SetFogStart(float start);
void SetFogEnd(float end);
bool GetLighting();
D3D8::Color GetAmbient();
// The fog states as the cache holds them.
struct CachedFog {
  bool enable;
  uint32_t vertexMode, tableMode;
  float start, end;
};
CachedFog GetCachedFog();

// The primitive type the draws use (published by the state block's apply).
void SetCurrentPrimitiveType(D3D8::PrimitiveType type);
D3D8::PrimitiveType GetCurrentPrimitiveType();
// Primitives made of count vertices or indices: (count - s) / d with (d, s)
// by primitive type; 0 for a type without primitives.
uint32_t PrimitiveCountFor(D3D8::PrimitiveType type, uint32_t count);

// Draws through the current device. The indexed and user-memory draws return
// the device's lost state without drawing; the indexed draw does not pass the
// index count on.
D3D8::Result DrawPrimitive(uint32_t startVertex, uint32_t primitiveCount);
D3D8::Result DrawIndexedPrimitive(uint32_t minIndex, uint32_t vertexCount, uint32_t startIndex, uint32_t indexCount,
                                  uint32_t primitiveCount);
// Afterwards the device has no index buffer and no stream 0 (as the caches say).
D3D8::Result DrawPrimitiveUP(uint32_t vertexCount, const void* vertices, uint32_t stride);
D3D8::Result DrawIndexedPrimitiveUP(uint32_t minIndex, uint32_t vertexCount, const void* vertices, uint32_t stride,
                                    uint32_t indexCount, const uint16_t* indices);

// Streams none; shaders, index buffer and base 0; index pair unknown;
// texture factor 0xFFFFFFFF written to the device.
void ResetDeviceCaches();
void ResetIndexCache();
void ResetStreamCache();
// Forgets the streams that were given this buffer, so that the next
// SetStreamSource with it reaches the device: its device buffer was replaced.
void ForgetStreamSource(const VertexBuffer* buffer);

// The texture last bound to each stage (null: none), shared by the texture
// objects and the state blocks.
D3D8::BaseTexture* GetStageTexture(uint32_t stage);
void SetStageTexture(uint32_t stage, D3D8::BaseTexture* texture);
// Sets none on the device for the stage and clears its record.
void UnbindStageTexture(uint32_t stage);
// Forgets every stage's texture without a device call.
void ForgetStageTextures();

// Cleared by the render scene to redraw a model with the skinning palette of
// its previous draw; each model draw sets it again.
void SetPaletteRebuild(bool rebuild);
bool GetPaletteRebuild();

}  // namespace QXGL
