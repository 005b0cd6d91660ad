/*
 * Keeps two parallel arrays, argument blocks and draw records, under one shared count and
 * capacity, so slot i of both describes the same item. Adding fills the next slot and drawing
 * walks the slots in order. A slot with a record draws through the model inside that record, which
 * was given the record's block as a plain entry.
 */
#include "qxgl/models/dynamic_model.h"

#include <algorithm>
#include <cstring>

#include "qxgl/core/library_hooks.h"
#include "qxgl/effects/viewport.h"
#include "qxgl/models/model.h"

namespace QXGL {
namespace {

template <typename T>
T* AllocList(uint32_t entries, const char* tag) {
  return static_cast<T*>(Alloc(sizeof(T) * entries, tag));
}

}  // namespace

bool DynamicModel::Grow() {
  // Capacities run 0, 16, 32, 64 and so on.
  const uint32_t grown = capacity < 16 ? 16 : capacity * 2;
  auto** newGeoprims = AllocList<ArgumentBlock*>(grown, "Dynamic Model Geoprim list");
  auto** newRecords = AllocList<DrawRecord*>(grown, "Dynamic Model Draw Array list");
  // Both lists are allocated before either old one is touched, so a failure leaves the present
  // items and capacity as they were.
  if (!newGeoprims || !newRecords) {
    Print(0, "QXGL::DynamicModel::AddGeoprim - no room for %u entries\n", grown);
    Free(newGeoprims, sizeof(ArgumentBlock*) * grown);
    Free(newRecords, sizeof(DrawRecord*) * grown);
    return false;
  }
  std::fill_n(newRecords, grown, nullptr);
  // At the first growth the old lists are null and must not reach memcpy.
  if (count) {
    std::memcpy(newGeoprims, geoprims, sizeof(ArgumentBlock*) * count);
    std::memcpy(newRecords, records, sizeof(DrawRecord*) * count);
  }
  Free(geoprims, sizeof(ArgumentBlock*) * capacity);
  Free(records, sizeof(DrawRecord*) * capacity);
  geoprims = newGeoprims;
  records = newRecords;
  capacity = grown;
  return true;
}

int32_t DynamicModel::AddGeoprim(ArgumentBlock* geoprim) {
  if (count == capacity && !Grow()) return -1;
  geoprims[count] = geoprim;
  // A null record makes Render run the slot as a plain geoprim.
  records[count] = nullptr;
  return static_cast<int32_t>(count++);
}

int32_t DynamicModel::AddDrawRecord(DrawRecord* record) {
  const int32_t index = AddGeoprim(record->block);
  // On -1 the record was not stored, so it still belongs to the caller.
  if (index >= 0) records[index] = record;
  return index;
}

void DynamicModel::RenderWithMatrix() {
  ViewPort::SetModelMatrix(world);
  SetRenderMethodInstance(0);
  Render();
}

void DynamicModel::Render() {
  for (uint32_t i = 0; i < count; ++i) {
    if (DrawRecord* record = records[i]) {
      // The record's own model publishes its own matrix, so it needs this list's world first.
      record->model.world = world;
      record->Draw(record->vertexCount, record->indexCount);
    } else if (geoprims[i]) {
      RunGeoprim(geoprims[i]);
    }
  }
}

void DynamicModel::Destroy() {
  for (uint32_t i = 0; i < count; ++i) {
    delete records[i];
  }
  Free(geoprims, sizeof(ArgumentBlock*) * capacity);
  Free(records, sizeof(DrawRecord*) * capacity);
  geoprims = nullptr;
  records = nullptr;
  // With the counts at zero, the destructor can follow an explicit Destroy without deleting a
  // record twice.
  count = capacity = 0;
}

DrawRecord::DrawRecord(ArgumentBlock* block, const void* const* argumentData, uint32_t argumentCount, uint32_t limit,
                       int32_t parametersArgument, int32_t indexCountArgument, bool keepCounts)
    : block(block),
      data(AllocList<const void*>(std::max(argumentCount, 1u), "QXGL::DrawRecord data list")),
      argumentCount(data ? argumentCount : 0),
      limit(limit),
      parametersArgument(parametersArgument),
      indexCountArgument(indexCountArgument),
      keepCounts(keepCounts) {
  if (data) std::copy_n(argumentData, argumentCount, data);
  model.AddGeoprim(block);
}

DrawRecord::~DrawRecord() {
  // Takes back the pointers Draw stored, one of which may lead to this object's own parameters.
  for (uint32_t k = 0; k < argumentCount; ++k) block->arguments[k].data.Clear();
  Free(data, sizeof(const void*) * std::max(argumentCount, 1u));
}

bool DrawRecord::Draw(uint32_t vertices, uint32_t indices) {
  if (busy) return false;
  busy = true;
  vertexCount = vertices;
  indexCount = indices;
  // With a limit of 100, 250 vertices and 0 indices give c = 100, and a then takes c's value.
  const uint32_t c = std::min(vertices, limit);
  uint32_t a = std::min(indices, limit);
  if (a == 0) a = c;
  for (uint32_t k = 0; k < argumentCount; ++k) {
    MethodArgument& argument = block->arguments[k];
    argument.data.Set(data[k]);
    if (!keepCounts) argument.count = c;
  }
  if (indexCountArgument >= 0 && static_cast<uint32_t>(indexCountArgument) < argumentCount)
    block->arguments[indexCountArgument].count = a;
  if (parametersArgument >= 0 && static_cast<uint32_t>(parametersArgument) < argumentCount) {
    // Set after the loop, which wrote data[k] and perhaps c into this same argument. The last word
    // is 0 on the first draw and 1 afterwards.
    parameters = {a, c, 0, firstUse ? 0u : 1u};
    block->arguments[parametersArgument].data.Set(&parameters);
    block->arguments[parametersArgument].count = 1;
  }
  model.RenderWithMatrix();
  firstUse = 0;
  busy = false;
  return true;
}

}  // namespace QXGL
