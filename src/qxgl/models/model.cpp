/*
 * Draws and queries model records that lie in module memory. Construct has a record checked once
 * and keeps the verdict in a set outside the module, and the public draws and lookups consult that
 * set before following the record's addresses. The table walks carry no bounds of their own and
 * rely on that check. Render goes down the tree, and at each model publishes the matrix, applies
 * the assignments, selects the variation and runs the geoprims before it turns to the children.
 */
#include "qxgl/models/model.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "host/d3d8/direct3d.h"
#include "platform/image/shape_file.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/core/shape_symbols.h"
#include "qxgl/device/device.h"
#include "qxgl/device/device_context.h"
#include "qxgl/effects/viewport.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/models/model_check.h"
#include "qxgl/state/device_cache.h"
#include "qxgl/textures/tar.h"
#include "qxgl/views/view.h"

namespace QXGL {
namespace {

constexpr char kTypeName[] = "Model";

// The point times the matrix (a row vector, translation in the last row).
Vector3 Transformed(const Vector3& p, const Matrix4& m) {
  return {p.x * m(0, 0) + p.y * m(1, 0) + p.z * m(2, 0) + m(3, 0),
          p.x * m(0, 1) + p.y * m(1, 1) + p.z * m(2, 1) + m(3, 1),
          p.x * m(0, 2) + p.y * m(1, 2) + p.z * m(2, 2) + m(3, 2)};
}

View* ContextView(RenderContext* context) { return context ? context->GetCurrentView() : nullptr; }

// False when the view culls and the sphere, placed by the matrix, is out of sight.
bool SphereInSight(const View* view, const Vector3& centre, float radius, const Matrix4& matrix) {
  // Without a view, or with a view that does not cull, everything counts as in sight.
  return !view || !view->cull || view->IsSphereVisible(Transformed(centre, matrix), radius);
}

void ModelConstructor(void* object, DynamicLoader* module, const char*) {
  Model::Construct(static_cast<Model*>(object), module);
}

void ModelRelease(void* object) { Model::Release(static_cast<Model*>(object)); }

// The records the constructor accepted.
std::unordered_set<const Model*>& AcceptedModels() {
  static std::unordered_set<const Model*> accepted;
  return accepted;
}

}  // namespace

bool Model::Accepted() const { return AcceptedModels().count(this) != 0; }

// The set is keyed by address, so a verdict left behind would pass to whatever record is later
// placed there.
void Model::Release(Model* model) { AcceptedModels().erase(model); }

// A geoprim's method word was checked at construction, but module data may
// change it since: only a bound method runs.
void RunGeoprim(ArgumentBlock* geoprim) {
  auto* method = static_cast<RenderMethod*>(WordAddress(geoprim->reserved));
  if (method && RenderMethod::IsBound(method)) method->Run(geoprim);
}

void Model::RegisterType() {
  RegisterRuntimeType(ModuleObjectTypeTable(), kTypeName, &ModelConstructor, &ModelRelease, sizeof(Model));
}

void Model::UnregisterType() { UnregisterRuntimeType(ModuleObjectTypeTable(), kTypeName); }

void Model::Construct(Model* model, DynamicLoader* module) {
  // Alignment and size come first, because the check that follows reads the record's fields.
  if (!module || reinterpret_cast<uintptr_t>(model) % 4 != 0 || module->BytesAt(model) < sizeof(Model)) {
    Print(0, "QXGL::Model::Construct - the record is cut short by its module\n");
    return;
  }
  // Drops a verdict from an earlier construction at this address, so a refusal below leaves the
  // record unaccepted.
  AcceptedModels().erase(model);
  if (!CheckModelRecord(*model, *module)) return;
  AcceptedModels().insert(model);
  model->frameStamp = GetFrameCounter() - 5;
  model->Bind();
}

void Model::Bind() {
  uint32_t* table = geoprimTable.get();
  // The table's first word serves as a mark that is set once. RunGeoprims steps over it.
  if (!table || *table) return;
  // The geoprims' methods were bound with their own module; the argument
  // blocks are used as the module holds them.
  *table = 1;
}

void Model::Render(const Matrix4& matrix) {
  // Only the root is looked up in the set. Its check covered the whole tree, so children need no
  // verdict of their own.
  if (Accepted()) RenderTree(matrix, 0);
}

void Model::RenderTree(const Matrix4& matrix, int32_t depth) {
  // The root has depth 0, so models down to depth 32 draw. Each early return here also drops
  // everything below this model, which means a child is not drawn when its parent's sphere is out
  // of sight.
  if (!drawable || depth > kMaxDepth) return;
  QXGL::Device* device = GetDevice();
  if (!SphereInSight(ContextView(device ? device->GetActiveContext() : nullptr), sphereCentre, sphereRadius, matrix))
    return;
  frameStamp = GetFrameCounter();
  // The model's own geoprims must run before the children, since each child that draws publishes
  // its own matrix, assignments and variation over these.
  Publish(matrix);
  ApplyAssignments();
  SetRenderMethodInstance(variationIndex);
  RunGeoprims();
  for (Model* child = sameMatrixChildren.get(); child; child = child->next.get()) child->RenderTree(matrix, depth + 1);
  // In this chain the child's local matrix replaces the parent's instead of being combined with
  // it.
  for (Model* child = localMatrixChildren.get(); child; child = child->next.get())
    child->RenderTree(child->local, depth + 1);
  for (Model* child = productChildren.get(); child; child = child->next.get()) {
    Matrix4 product;
    matrix.Multiply(product, child->local);
    child->RenderTree(product, depth + 1);
  }
  SetPaletteRebuild(true);
}

void Model::RenderInstances(ModelInstances& instances, uint32_t first, uint32_t count) {
  // Only this model's own geoprims are drawn per instance. Children, assignments and the frame
  // stamp are left alone.
  if (!Accepted() || !drawable) return;
  QXGL::Device* device = GetDevice();
  View* view = device ? ContextView(device->GetCurrentTextureContext()) : nullptr;
  if (!view && device) view = ContextView(device->GetCurrentContext());
  // The instances' draws differ in their world matrices and variations: the
  // device may draw runs of them together.
  D3D8::Device* d3d = GetD3DDevice();
  if (d3d) d3d->BeginInstances();
  for (uint32_t i = first; i < first + count; ++i) {
    const uint32_t flags = instances.flags[i];
    // Flags of 0x00030001 mean visible with variation 3. The loop skips with continue and does not
    // return, so EndInstances still closes the batch.
    if (!(flags & 0xFF) || !SphereInSight(view, sphereCentre, sphereRadius, instances.matrices[i])) continue;
    // Added to the value already there, so the caller sets the starting count, and draws of
    // several ranges accumulate.
    ++instances.visibleCount;
    SetRenderMethodInstance(flags >> 16);
    for (uint32_t v = 0; v < instances.variableCount; ++v) {
      const InstanceVariable& variable = instances.variables[v];
      // The offset counts from the start of the set, not from first: with a size of 16, instance 3
      // reads at byte 48. The product is widened to size_t before it is formed.
      std::memcpy(variable.destination, variable.source + size_t{variable.size} * i, variable.size);
    }
    Publish(instances.matrices[i]);
    RunGeoprims();
  }
  if (d3d) d3d->EndInstances();
  SetPaletteRebuild(true);
}

void Model::Publish(const Matrix4& matrix) const { ViewPort::SetModelMatrix(matrix); }

void Model::ApplyAssignments() const {
  const uint32_t* list = assignments.get();
  // Pair 0 has its address in word 1 and its value in word 2, pair 1 uses words 3 and 4. A null
  // address is passed over.
  for (uint32_t a = 0; list && a < list[0]; ++a)
    if (void* address = WordAddress(list[1 + 2 * a])) std::memcpy(address, &list[2 + 2 * a], 4);
}

void Model::RunGeoprims() const {
  const uint32_t* cursor = geoprimTable.get();
  if (!cursor) return;
  ++cursor;
  const auto* partBytes = partCount ? reinterpret_cast<const uint8_t*>(partRecords.get() + 1) : nullptr;
  // A model without parts still has one geoprim list, and it runs without an enable flag.
  for (uint32_t part = 0; part < std::max(partCount, 1u); ++part) {
    const uint32_t count = *cursor;
    const auto* geoprims = reinterpret_cast<const Word32<ArgumentBlock>*>(cursor + 1);
    // Byte 2 of a part's four is the enable flag that SetPartsEnabled writes.
    if (!partBytes || partBytes[4 * part + 2])
      for (uint32_t g = 0; g < count; ++g) RunGeoprim(geoprims[g].get());
    // Disabled parts are stepped over too, or the next count would be read from the wrong word. A
    // list of 3 geoprims takes 4 words.
    cursor += 1 + count;
  }
}

const uint8_t* Model::FindPart(const char* name) const {
  if (!Accepted() || !name) return nullptr;
  for (uint32_t part = 0; part < partCount; ++part)
    if (std::strcmp(partNames.get()[part].get(), name) == 0)
      return reinterpret_cast<const uint8_t*>(partRecords.get() + 1) + 4 * part;
  return nullptr;
}

TextureGroup Model::FindTextureGroup(const char* name) const {
  const uint32_t* cursor = Accepted() && name ? textureTable.get() : nullptr;
  // A group is a name word, a count and that many TAR words, so a group of 3 puts the next one 5
  // words on. A zero name word ends the table.
  for (; cursor && cursor[0]; cursor += 2 + cursor[1]) {
    const char* groupName = static_cast<const char*>(WordAddress(cursor[0]));
    if (std::strcmp(groupName, name) == 0)
      return {static_cast<int32_t>(variationIndex), cursor[1], reinterpret_cast<const Word32<TAR>*>(cursor + 2),
              groupName};
  }
  return {};
}

TAR* Model::VariationTar(const Word32<TAR>& tars) const {
  // The index is tested at each use because it can change after the check. A variation count of 0
  // is taken as 1, so index 0 is still valid there.
  if (variationIndex >= std::max(variationCount, 1u)) {
    Print(1, "QXGL::Model - variation %u past the model's %u\n", variationIndex, variationCount);
    return nullptr;
  }
  return tars.get() + variationIndex;
}

void Model::SetGroupShape(const TextureGroup& group, Shape* entry) {
  // The TAR follows the model's present variation, not the one stored in the group when it was
  // looked up.
  for (uint32_t t = 0; Accepted() && t < group.count; ++t)
    if (TAR* tar = VariationTar(group.tars[t])) tar->SetShape(entry);
}

// An unknown name yields a group with count 0, so nothing changes.
void Model::SetGroupShapeByName(const char* name, Shape* entry) { SetGroupShape(FindTextureGroup(name), entry); }

void Model::SetShapesFromFile(const void* shapeFile) {
  const uint32_t* cursor = Accepted() ? textureTable.get() : nullptr;
  for (; cursor && cursor[0]; cursor += 2 + cursor[1]) {
    const TextureGroup group{static_cast<int32_t>(variationIndex), cursor[1],
                             reinterpret_cast<const Word32<TAR>*>(cursor + 2),
                             static_cast<const char*>(WordAddress(cursor[0]))};
    if (!shapeFile) {
      SetGroupShape(group, nullptr);
    } else if (Shape* entry = FindShapeEntry(shapeFile, group.name)) {
      SetGroupShape(group, entry);
    }
  }
}

void Model::ForEachTar(const char* group, void (*visit)(TAR* tar, void* user), void* user) {
  const uint32_t* cursor = Accepted() ? textureTable.get() : nullptr;
  for (; cursor && cursor[0]; cursor += 2 + cursor[1]) {
    // The walk goes on after a match, so groups sharing a name are all visited, whereas
    // FindTextureGroup stops at the first.
    if (group && std::strcmp(static_cast<const char*>(WordAddress(cursor[0])), group) != 0) continue;
    const auto* tars = reinterpret_cast<const Word32<TAR>*>(cursor + 2);
    for (uint32_t t = 0; t < cursor[1]; ++t)
      if (TAR* tar = VariationTar(tars[t])) visit(tar, user);
  }
}

const char* Model::PartName(uint32_t i) const {
  return Accepted() && i < partCount ? partNames.get()[i].get() : nullptr;
}

void Model::SetPartsEnabled(const char* text, bool enable) {
  // A model without parts has no part records to step into.
  if (!Accepted() || !text || partCount == 0 || !partRecords.get()) return;
  // Steps over the leading word. An empty text is contained in every name and so switches all
  // parts.
  auto* records = reinterpret_cast<uint8_t*>(partRecords.get() + 1);
  for (uint32_t part = 0; part < partCount; ++part)
    if (std::strstr(partNames.get()[part].get(), text)) records[4 * part + 2] = enable ? 1 : 0;
}

void* Model::FindParameter(const char* prefix) const {
  const uint32_t* entries = Accepted() && prefix ? parameterTable.get() : nullptr;
  const size_t length = prefix ? std::strlen(prefix) : 0;
  const uint32_t count = parameterCount & 0x0FFFFFFFu;
  for (uint32_t p = 0; entries && p < count; ++p) {
    const auto* name = static_cast<const char*>(WordAddress(entries[4 * p]));
    // An entry is four words, with the name in word 0 and the value in word 3. An empty prefix
    // matches the first named entry.
    if (name && std::strncmp(name, prefix, length) == 0) return WordAddress(entries[4 * p + 3]);
  }
  return nullptr;
}

Shape* FindShapeEntry(const void* shapeFile, const char* name) {
  for (int i = 0; shapeFile && name && i < FSH_count(shapeFile); ++i) {
    // Four characters and the terminator.
    char entryName[5];
    ShapeEntryName(shapeFile, i, entryName);
    if (std::strcmp(entryName, name) == 0) return const_cast<Shape*>(FSH_entry(shapeFile, i));
  }
  return nullptr;
}

}  // namespace QXGL
