/*
 * Gathers vertices in a system-memory array and draws them in runs, so that many small primitives
 * share one draw call. Add does the core work: it stores a vertex and, near the end of the store,
 * flushes at a point where no primitive is torn. Changing the primitive type, world matrix or
 * texture flushes first, because Flush draws the whole store with the values current at that
 * moment. Flush sets up the device again on each draw and relies on nothing left from the previous
 * one. Init has to run first, since without a store vertices are dropped.
 */
#include "qxgl/batches/primitive_batch.h"

#include <cstring>
#include <type_traits>

#include "host/d3d8/direct3d.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/effects/viewport.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/state/texture_stage_block.h"
#include "qxgl/textures/tar.h"

namespace QXGL {
namespace {

using TB = TextureStageBlock;

constexpr int32_t kPointList = 1, kLineList = 2, kLineStrip = 3, kTriangleList = 4, kTriangleStrip = 5,
                  kTriangleFan = 6, kUnsupported = -1;
constexpr uint32_t kSelectArg2 = 3, kModulate = 4, kTexture = 2;
// Direct3D usage bits: write-only (0x8) together with dynamic (0x200).
constexpr uint32_t kWriteOnlyDynamic = 0x208;

TextureStageBlock StageBlock(uint32_t operation, uint32_t argument1) {
  return TextureStageBlock::FirstStage(operation, argument1);
}

// Each kind of batch has its stage block from program start: the untextured
// one selects the vertex colour, the textured one modulates texture and colour.
const TextureStageBlock kUntexturedStages = StageBlock(kSelectArg2, kTexture);
const TextureStageBlock kTexturedStages = StageBlock(kModulate, kTexture);

template <class Vertex>
constexpr bool kTextured = std::is_same_v<Vertex, TexturedBatchVertex>;

}  // namespace

template <class Vertex>
Batch<Vertex>::~Batch() {
  Release();
}

template <class Vertex>
void Batch<Vertex>::Release() {
  // Vertices still waiting in the store are discarded here, not drawn; a caller that wants them on
  // screen flushes first.
  Free(store, sizeof(Vertex) * kCapacity);
  store = nullptr;
  count = 0;
  if (deviceBuffer) ReleaseVertexBuffer(deviceBuffer, 0);
}

template <class Vertex>
int32_t Batch<Vertex>::Init() {
  // Makes a repeated Init possible: the earlier store and device buffer are given back before new
  // ones are made.
  Release();
  store = static_cast<Vertex*>(Alloc(sizeof(Vertex) * kCapacity, nullptr));
  if (!store) Print(0, "QXGL::PrimitiveBatch::Init - no room for the vertex store\n");
  deviceBuffer = CreateVertexBuffer(sizeof(Vertex) * kCapacity, sizeof(Vertex), kWriteOnlyDynamic, kVertexFormat,
                                    true, 0);
  world = g_IdentityMatrix4;
  if (GetLighting()) SetLighting(false);
  state.SetTextureEnable(kTextured<Vertex> ? 1 : 0);
  state.SetShading(1);
  state.SetAlphaBlendMode(kTextured<Vertex> ? 0 : 1);
  state.SetCullEnable(0);
  (kTextured<Vertex> ? kTexturedStages : kUntexturedStages).Apply();
  return 1;
}

template <class Vertex>
void Batch<Vertex>::SetPrimitiveType(int32_t type) {
  if (type == primitiveType) return;
  // The stored vertices belong to the old type, so they must be drawn before primitiveType
  // changes.
  Flush();
  primitiveType = type;
  state.SetPrimitiveType(type);
}

template <class Vertex>
void Batch<Vertex>::SetState(const GeoPrimState& other) {
  state.CopyFrom(other);
  // CopyFrom brings the other state's primitive type along; this puts the batch's own type back.
  // Vertices already stored will be drawn with the new state.
  state.SetPrimitiveType(primitiveType);
}

template <class Vertex>
void Batch<Vertex>::Flush() {
  if (count == 0) return;
  DeviceContext::SetSoftwareVertexProcessing(!HasHardwareTransform());
  if (GetCachedFog().enable) SetFogEnable(false);
  if (GetLighting()) SetLighting(false);
  SetVertexShaderHandle(kVertexFormat);
  ClearPixelShader();
  state.Apply();
  (kTextured<Vertex> ? kTexturedStages : kUntexturedStages).Apply();
  if (kTextured<Vertex> && tar) tar->Apply();
  // DrawPrimitiveUP receives only a count, the data and a stride, so the type has to be set
  // beforehand.
  SetCurrentPrimitiveType(static_cast<D3D8::PrimitiveType>(primitiveType));
  if (D3D8::Device* device = GetD3DDevice()) {
    const ViewPort::Matrices& current = ViewPort::CurrentMatrices();
    device->SetTransform(D3D8::D3DTS_WORLD, reinterpret_cast<const D3D8::Matrix*>(&world));
    device->SetTransform(D3D8::D3DTS_VIEW, reinterpret_cast<const D3D8::Matrix*>(&current.view));
    device->SetTransform(D3D8::D3DTS_PROJECTION, reinterpret_cast<const D3D8::Matrix*>(&current.projection));
  }
  ClearIdentityViewProjection();
  DrawPrimitiveUP(count, store, sizeof(Vertex));
  count = 0;
}

template <class Vertex>
void Batch<Vertex>::SetWorldMatrix(const Matrix4& matrix) {
  // The comparison is bytewise: 0.0 against -0.0 counts as a change, which costs only an extra
  // flush.
  if (std::memcmp(&matrix, &world, sizeof world) == 0) return;
  Flush();
  world = matrix;
}

template <class Vertex>
void Batch<Vertex>::Add(const Vertex& vertex) {
  // With no store the vertex is ignored, so count stays 0 and Flush has nothing to draw.
  if (!store) return;
  // A list whose primitives were left unfinished, or a type the rule does
  // not know, can fill the store: it is drawn before it would overflow.
  if (count == kCapacity) {
    Print(1, "QXGL::PrimitiveBatch::AddVertex - store full with primitive type %d, flushed\n", primitiveType);
    Flush();
  }
  store[count++] = vertex;
  const uint32_t n = count;
  // Each test lets a type go on while its next flush point still fits. With 16384 entries a
  // triangle list flushes at 16383 (3 * 5461), a line list at 16384, and points, strips and fans
  // at 16384.
  if (n + 3 <= kCapacity) return;
  if (primitiveType == kTriangleList && n % 3 == 0) return Flush();
  if (n + 2 <= kCapacity) return;
  if (primitiveType == kLineList && n % 2 == 0) return Flush();
  if (n + 1 <= kCapacity) return;
  switch (primitiveType) {
    case kPointList:
    case kUnsupported: Flush(); break;
    case kLineStrip: {
      const Vertex last = store[n - 1];
      Flush();
      Add(last);
      break;
    }
    case kTriangleStrip: {
      // The next triangle needs the last two vertices, so they are copied out and become the start
      // of the new run. The cut falls after 16384 vertices, or 16382 triangles; that number is
      // even, so the alternating winding of the strip carries on unchanged.
      const Vertex before = store[n - 2], last = store[n - 1];
      Flush();
      Add(before);
      Add(last);
      break;
    }
    case kTriangleFan: {
      // A fan's triangles all share the first vertex, so it is added again along with the last rim
      // vertex.
      const Vertex centre = store[0], last = store[n - 1];
      Flush();
      Add(centre);
      Add(last);
      break;
    }
    default: break;
  }
}

template <class Vertex>
void Batch<Vertex>::EndPrimitiveOf(bool lineListContinues) {
  const bool continues = primitiveType != kLineStrip && primitiveType != kTriangleStrip &&
                         primitiveType != kTriangleFan && (primitiveType != kLineList || lineListContinues);
  // From 16382 vertices on, another whole triangle would not fit (16382 + 3 > 16384), so even a
  // list that could continue is drawn now.
  if (count + 3 > kCapacity || !continues) Flush();
}

template class Batch<BatchVertex>;
template class Batch<TexturedBatchVertex>;

void PrimitiveBatch::AddVertex(const Vector4& position, uint32_t colour) {
  // The divisor w must not be zero. For example (2, 4, 6, 2) is stored as (1, 2, 3).
  Add({position.x / position.w, position.y / position.w, position.z / position.w, colour});
}

void PrimitiveBatch::EndPrimitive() { EndPrimitiveOf(false); }

void TexturedBatch::AddVertex(const Vector4& position, uint32_t colour, const Vector3& texCoord) {
  Add({position.x / position.w, position.y / position.w, position.z / position.w, colour, texCoord.x / texCoord.z,
       texCoord.y / texCoord.z});
}

void TexturedBatch::EndPrimitive() { EndPrimitiveOf(true); }

void TexturedBatch::SetTAR(TAR* texture) {
  // The old texture has to be still in place here, because Flush applies tar to the vertices
  // gathered so far.
  Flush();
  tar = texture;
}

}  // namespace QXGL
