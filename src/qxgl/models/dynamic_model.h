#pragma once
// Draw lists built at run time: a QXGL::DynamicModel holds geoprims and draw
// records in order and draws them with one world matrix; a QXGL::DrawRecord
// fills one argument block with its data and the counts of a draw (each
// bounded by its limit) and draws it through a dynamic model of its own.
// Main thread only.

#include <cstdint>

#include "platform/math/vecmath.h"
#include "qxgl/methods/render_method.h"

namespace QXGL {

class DrawRecord;

class DynamicModel {
 public:
  DynamicModel() = default;
  ~DynamicModel() { Destroy(); }
  DynamicModel(const DynamicModel&) = delete;
  DynamicModel& operator=(const DynamicModel&) = delete;

  // Appends the geoprim; its index, or -1 when the lists cannot grow. Full
  // lists grow to 16 entries, then double.
  int32_t AddGeoprim(ArgumentBlock* geoprim);
  // Appends a draw record made with new (owned from then on: Destroy deletes it).
  int32_t AddDrawRecord(DrawRecord* record);
  // Publishes the world matrix with variation 0, then draws.
  void RenderWithMatrix();
  // Draws each item in order: a record with its stored counts, else the geoprim.
  void Render();
  // Frees the lists and destroys the draw records.
  void Destroy();

  uint32_t Count() const { return count; }
  uint32_t Capacity() const { return capacity; }
  ArgumentBlock* Geoprim(uint32_t index) const { return index < count ? geoprims[index] : nullptr; }

  Matrix4 world = g_IdentityMatrix4;

 private:
  bool Grow();

  uint32_t count = 0;
  uint32_t capacity = 0;
  ArgumentBlock** geoprims = nullptr;
  DrawRecord** records = nullptr;
};

class DrawRecord {
 public:
  static constexpr uint32_t kKind = 1;

  // A record over the block: argument k takes data[k]; the counts are bounded
  // by limit; parametersArgument and indexCountArgument are -1 when absent.
  DrawRecord(ArgumentBlock* block, const void* const* data, uint32_t argumentCount, uint32_t limit,
             int32_t parametersArgument, int32_t indexCountArgument, bool keepCounts = false);
  ~DrawRecord();
  DrawRecord(const DrawRecord&) = delete;
  DrawRecord& operator=(const DrawRecord&) = delete;

  // Fills the block for v vertices and i indices and draws; false when the
  // record is already drawing.
  bool Draw(uint32_t vertexCount, uint32_t indexCount);

  uint32_t kind = kKind;
  DynamicModel model;
  ArgumentBlock* block;
  const void** data;
  uint32_t argumentCount;
  bool busy = false;
  uint32_t vertexCount = 0, indexCount = 0, limit;
  int32_t parametersArgument, indexCountArgument;
  uint8_t firstUse = 1;
  uint8_t keepCounts;
  MethodParameters parameters{};
};

}  // namespace QXGL
