#pragma once
// The call cache's globals, shared by the cached calls, the texture-stage
// blocks and the technique set-up (not for use outside this folder).

#include <bit>
#include <cstdint>
#include <type_traits>

#include "host/d3d8/types.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/texture_stage_block.h"

namespace D3D8 {
class Device;
class VertexBuffer;
}

namespace QXGL {

class DeviceContext;

struct CallCache {
  uint32_t vertexShader = 0;
  uint32_t pixelShader = 0;
  const VertexBuffer* streams[kStreamCount] = {};
  const IndexBuffer* indexBuffer = nullptr;
  uint32_t baseVertexIndex = 0;
  // The pair last given to the device; -1 when unknown.
  const void* givenIndexBuffer = reinterpret_cast<const void*>(-1);
  int64_t givenBaseVertexIndex = -1;
  D3D8::Color textureFactor = 0xFFFFFFFFu;
  uint8_t lighting = 0;
  D3D8::Color ambient = 0;
  uint8_t fogEnable = 0;
  uint32_t fogVertexMode = 0;
  uint32_t fogTableMode = 0;
  float fogStart = -1.0f;
  float fogEnd = -1.0f;
  // The view's near and far distances, field of view and aspect ratio, and
  // the context's fog start and end last used for the projected fog range.
  float fogInputs[6] = {-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f};
  uint32_t stageStates[TextureStageBlock::kStateCount][kStageCount] = {};
  uint32_t highestStage = 0;
  D3D8::BaseTexture* stageTextures[kStageCount] = {};
  D3D8::PrimitiveType primitiveType = D3D8::D3DPT_TRIANGLELIST;
  uint8_t paletteRebuild = 1;
  bool fixedFunctionTechnique = false;
};

CallCache& TheCallCache();

// The current context when it is a window context, else the newest window
// context; null when there is none.
DeviceContext* CurrentWindowContext();

// Writes a render state to the current device (nothing without one).
void WriteRenderState(D3D8::RenderStateType state, uint32_t value);

// Records value in the cached copy and writes the state only when they differ.
template <typename T>
void WriteIfChanged(T& cached, T value, D3D8::RenderStateType state) {
  if (cached == value) return;
  cached = value;
  if constexpr (std::is_floating_point_v<T>)
    WriteRenderState(state, std::bit_cast<uint32_t>(value));
  else
    WriteRenderState(state, static_cast<uint32_t>(value));
}

}  // namespace QXGL
