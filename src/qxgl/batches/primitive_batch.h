#pragma once
// The library's two immediate-mode batches: vertices are gathered one at a
// time in system memory and drawn with one user-memory draw per flush. A batch
// flushes when its primitive type changes, when a primitive that cannot be
// continued ends, and when its store of 16384 vertices is nearly full; strips
// and fans cut by a full store go on from re-added vertices, so they show no
// gap. QXGL::PrimitiveBatch draws coloured vertices, QXGL::TexturedBatch
// coloured and textured ones. Main thread only.

#include <cstdint>

#include "platform/math/vecmath.h"
#include "qxgl/state/geo_prim_state.h"

namespace QXGL {

class TAR;
class VertexBuffer;

// The stores' vertex formats (flexible vertex formats 0x42 and 0x142).
struct BatchVertex {
  float x, y, z;
  uint32_t colour;  // ARGB
};
static_assert(sizeof(BatchVertex) == 16);
struct TexturedBatchVertex {
  float x, y, z;
  uint32_t colour;
  float u, v;
};
static_assert(sizeof(TexturedBatchVertex) == 24);

// What the two batches share; Vertex is the store's vertex.
template <class Vertex>
class Batch {
 public:
  static constexpr uint32_t kCapacity = 0x4000;
  static constexpr uint32_t kVertexFormat = sizeof(Vertex) == 16 ? 0x42 : 0x142;

  Batch() = default;
  ~Batch();
  Batch(const Batch&) = delete;
  Batch& operator=(const Batch&) = delete;

  // Allocates the store and the device buffer, switches lighting off and sets
  // the batch's drawing state; returns 1.
  int32_t Init();
  // Flushes and takes the type; nothing when it is the current one.
  void SetPrimitiveType(int32_t type);
  // Takes the drawing state, keeping the batch's primitive type; no flush.
  void SetState(const GeoPrimState& state);
  // Draws the stored vertices and empties the store; nothing when empty.
  void Flush();
  // The world matrix of the next draws; stored vertices are drawn first when it changes.
  void SetWorldMatrix(const Matrix4& matrix);
  const Matrix4& WorldMatrix() const { return world; }

  int32_t PrimitiveType() const { return primitiveType; }
  uint32_t VertexCount() const { return count; }
  const Vertex* Vertices() const { return store; }
  const GeoPrimState& State() const { return state; }

 protected:
  // Stores the vertex, then flushes by the fullness rule.
  void Add(const Vertex& vertex);
  // Flushes when the store is nearly full or the type cannot go on across
  // primitives (a line list goes on only where the caller says so).
  void EndPrimitiveOf(bool lineListContinues);

  int32_t primitiveType = 1;
  GeoPrimState state;
  VertexBuffer* deviceBuffer = nullptr;
  Vertex* store = nullptr;
  uint32_t count = 0;
  Matrix4 world{};
  TAR* tar = nullptr;  // the textured batch's texture

 private:
  void Release();
};

class PrimitiveBatch final : public Batch<BatchVertex> {
 public:
  // Position (x, y, z, w) is stored as x/w, y/w, z/w.
  void AddVertex(const Vector4& position, uint32_t colour);
  void EndPrimitive();
};

class TexturedBatch final : public Batch<TexturedBatchVertex> {
 public:
  // Position as above; the coordinate (u, v, q) is stored as u/q, v/q.
  void AddVertex(const Vector4& position, uint32_t colour, const Vector3& texCoord);
  // A line list goes on across primitives here.
  void EndPrimitive();
  // Flushes, then takes the texture for the next vertices (null: none).
  void SetTAR(TAR* texture);
  TAR* GetTAR() const { return tar; }
};

extern template class Batch<BatchVertex>;
extern template class Batch<TexturedBatchVertex>;

}  // namespace QXGL
