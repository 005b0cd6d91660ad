/*
 * Keeps five parallel arrays of per-instance data in one storage shared by the InstanceArray
 * objects, and draws each object's slice of them with one model call. InitStorage comes first,
 * since it frees earlier storage and its draw sets; CreateDrawSet then binds a model to the state
 * and matrix arrays and merges its vertex buffers. BeginInstances reserves the slice from first to
 * first + count - 1, the setters write into it behind Owns, and Render hands it to DrawSet::Draw.
 */
#include "lib/cmn/render_qxgl/instance_array.h"

#include <cmath>
#include <cstring>
#include <new>

#include "lib/cmn/render_qxgl/render.h"
#include "platform/runtime/print.h"
#include "qxgl/buffers/buffer_manager.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/methods/method_streams.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/models/model.h"
#include "qxgl/state/texture_stage_block.h"
#include "qxgl/textures/tar.h"

namespace {

constexpr char kStatesName[] = "InstanceStates";
constexpr char kMatricesName[] = "InstanceMatrices";
constexpr char kVariableTag[] = "[QXGL] InstanceVariable Array";
constexpr char kMergedTag[] = "InstanceArray::MergedVertexBuffer";
// The state word after initialisation: visible, variation 0.
constexpr uint32_t kInitialState = 1;

InstanceArray::Storage storage;

template <class T>
T* AllocArray(const char* tag, int32_t capacity) {
  const int32_t flags = RenderAllocator().HeapBits() | 0x400;
  return static_cast<T*>(RenderAllocator().Allocate(tag, static_cast<int32_t>(sizeof(T)) * capacity, flags));
}

// The fresh Storage also zeroes used, users and capacity, so an object that still holds a run
// fails the capacity test in Owns and writes nothing to the freed arrays.
void FreeStorage() {
  for (void* block : {static_cast<void*>(storage.states), static_cast<void*>(storage.matrices),
                      static_cast<void*>(storage.uvOffsets), static_cast<void*>(storage.colours),
                      static_cast<void*>(storage.textureMatrices)})
    RENDER_HeapFree(block);
  for (InstanceArray::DrawSet*& set : storage.drawSets) {
    RENDER_Delete(set);
    set = nullptr;
  }
  storage = InstanceArray::Storage{};
}

// The technique program a geoprim's method runs: slot 0 with no selector,
// else the slot the selector argument's first 16-bit value names.
uint32_t* GeoprimTechnique(QXGL::ArgumentBlock* geoprim) {
  auto* method = static_cast<QXGL::RenderMethod*>(QXGL::WordAddress(geoprim->reserved));
  if (!method || !QXGL::RenderMethod::IsBound(method)) return nullptr;
  int32_t slot = 0;
  if (method->selector >= 0) {
    if (method->selector >= method->ParameterCount()) return nullptr;
    // A selector of 2 reads the third argument: a first value of 3 there picks slot 3, while a
    // null data pointer falls back to slot 0.
    const auto* value = static_cast<const int16_t*>(geoprim->arguments[method->selector].data.get());
    slot = value ? *value : 0;
  }
  return method->TechniqueProgram(slot);
}

// Fills the merged buffer from its block and starts a new pair.
struct Merger {
  // The size and stride are in bytes, and offset is the next free byte of block. While a merge is
  // open both buffer and block are set; Finish nulls both.
  uint32_t size, stride, usage, format;
  bool fixedFunction;
  QXGL::VertexBuffer* buffer = nullptr;
  uint8_t* block = nullptr;
  uint32_t offset = 0;

  // Call this on a new Merger or after Finish, because it overwrites both pointers. The caller
  // sets size beforehand.
  bool Start() {
    buffer = QXGL::CreateVertexBuffer(size, stride, usage, format, fixedFunction, 0);
    block = static_cast<uint8_t*>(QXGL::Alloc(size, kMergedTag));
    offset = 0;
    if (buffer && block) return true;
    PRINT_print(PRINT_GRAPHICS, "InstanceArray::MergeVertexBuffers - no room for a merged buffer of %u bytes\n", size);
    Finish();
    return false;
  }
  // The buffer keeps the block for refills after a device loss; the
  // creator's reference goes, the entries hold theirs.
  void Finish() {
    if (buffer && block) buffer->Fill(block, size);
    if (buffer) QXGL::ReleaseVertexBuffer(buffer, 0);
    buffer = nullptr;
    block = nullptr;
  }
};

}  // namespace

// Draw sets must be created after this call: it deletes those already there, and a set binds the
// arrays that exist at its creation. A capacity of 0 or less changes nothing.
bool InstanceArray::InitStorage(int capacity) {
  if (capacity <= 0) return false;
  FreeStorage();
  storage.capacity = capacity;
  storage.states = AllocArray<uint32_t>("InstanceArray_STATE", capacity);
  storage.matrices = AllocArray<Matrix4>("InstanceArray_MATRIX", capacity);
  storage.uvOffsets = AllocArray<Vector4>("InstanceArray_UVCLR", capacity);
  storage.colours = AllocArray<Vector4>("InstanceArray_CLR", capacity);
  storage.textureMatrices = AllocArray<Matrix4>("InstanceArray_TEXMAT", capacity);
  if (!storage.states || !storage.matrices || !storage.uvOffsets || !storage.colours || !storage.textureMatrices) {
    PRINT_print(PRINT_GRAPHICS, "InstanceArray::InitStorage - no room for %d instances\n", capacity);
    FreeStorage();
    return false;
  }
  for (int i = 0; i < capacity; ++i) {
    storage.states[i] = kInitialState;
    storage.matrices[i] = g_IdentityMatrix4;
    storage.uvOffsets[i] = {0, 0, 0, 0};
    storage.colours[i] = {1, 1, 1, 1};
    storage.textureMatrices[i] = g_IdentityMatrix4;
  }
  storage.generation = CRender::GetFrameGeneration();
  return true;
}

const InstanceArray::Storage& InstanceArray::GetStorage() { return storage; }

InstanceArray::DrawSet* InstanceArray::CreateDrawSet(int index, QXGL::Model* model, uint32_t value) {
  if (index < 0 || index >= kDrawSets) return nullptr;
  RENDER_Delete(storage.drawSets[index]);
  DrawSet* set = RENDER_New<DrawSet>("InstanceArray::DrawSet");
  storage.drawSets[index] = set;
  if (!set) return nullptr;
  set->Init(model, value);
  set->AddVariable(kStatesName, storage.states, 0);
  set->AddVariable(kMatricesName, storage.matrices, 0);
  return set;
}

InstanceArray::DrawSet* InstanceArray::GetDrawSet(int index) {
  return index >= 0 && index < kDrawSets ? storage.drawSets[index] : nullptr;
}

InstanceArray::~InstanceArray() {
  // The storage and the draw sets go with their last user.
  if (counted && --storage.users == 0) FreeStorage();
}

// Runs are handed out in order, and used only grows until the storage is freed or set up again.
// With capacity 100 and 90 used, a request for 10 gets first = 90, but one for 20 is refused and
// leaves first and count as they were. An object counts as a user once, however many runs it
// takes.
void InstanceArray::BeginInstances(int instances) {
  if (instances < 0 || storage.used + instances > storage.capacity) {
    PRINT_print(PRINT_GRAPHICS, "InstanceArray::BeginInstances - %d instances past the storage's %d (%d used)\n",
                instances, storage.capacity, storage.used);
    return;
  }
  first = storage.used;
  count = instances;
  storage.used += instances;
  if (!counted) ++storage.users;
  counted = true;
  storage.generation = CRender::GetFrameGeneration();
}

// The capacity test matters when the storage was freed or rebuilt smaller after the run was taken:
// count still admits i, but the slot no longer exists.
bool InstanceArray::Owns(int i) const { return i >= 0 && i < count && first + i < storage.capacity; }

// The term (1 - scale) * height keeps the model point at that height in place under scaling. With
// scale 0.5, height 2 and y 3 the move is 1 + 3 = 4, so that point lands at 0.5 * 2 + 4 = 5, the
// same as 2 + 3 at full scale.
void InstanceArray::SetTransform(int i, float x, float y, float z, float angle, float scale, float height) {
  if (!Owns(i)) return;
  const float s = std::sin(angle), c = std::cos(angle);
  storage.matrices[first + i] = Matrix4{{scale * c, 0, scale * s, 0, 0, scale, 0, 0, -scale * s, 0, scale * c, 0, x,
                                         (1.0f - scale) * height + y, z, 1}};
}

// The offset goes into both uvOffsets and the texture matrix, so the two arrays describe the same
// shift; the other matrix elements keep their values.
void InstanceArray::SetUVOffset(int i, float u, float v) {
  if (!Owns(i)) return;
  storage.uvOffsets[first + i] = {u, v, 0, 0};
  storage.textureMatrices[first + i](2, 0) = u;
  storage.textureMatrices[first + i](2, 1) = v;
}

void InstanceArray::ResetColour(int i) { SetInstanceColour(i, Vector4{1, 1, 1, 1}); }

void InstanceArray::SetInstanceColour(int i, const Vector4& colour) {
  if (Owns(i)) storage.colours[first + i] = colour;
}

// The generation sits in the shared storage, so the first object drawn after a device restore
// reloads the palettes and the next ones find the numbers equal.
void InstanceArray::Render() {
  if (!CRender::IsDrawingAllowed() || !visible) return;
  if (storage.generation != CRender::GetFrameGeneration()) {
    if (storage.drawSets[0] && storage.drawSets[0]->model)
      storage.drawSets[0]->model->ForEachTar(nullptr, [](QXGL::TAR* tar, void*) { tar->ReloadPalette(); }, nullptr);
    storage.generation = CRender::GetFrameGeneration();
  }
  if (DrawSet* set = GetDrawSet(drawSet); set && count > 0) set->Draw(first, count);
}

InstanceArray::DrawSet::~DrawSet() {
  if (variables) QXGL::Free(variables, static_cast<int32_t>(sizeof(Variable) * variableCount));
}

// Each parameter takes four words: word 0 is the name, the low half of word 1 the size, word 3 the
// destination. Sources start null, so Draw leaves a variable out until AddVariable gives it data.
// The set keeps plain pointers to the model and these addresses, so the model must outlive its
// use.
bool InstanceArray::DrawSet::Init(QXGL::Model* drawModel, uint32_t userValue) {
  model = drawModel;
  value = userValue;
  const uint32_t* entries = model && model->Accepted() ? model->parameterTable.get() : nullptr;
  const uint32_t parameters = entries ? model->parameterCount & 0x0FFFFFFFu : 0;
  if (parameters > 0) {
    variables = static_cast<Variable*>(QXGL::Alloc(sizeof(Variable) * parameters, kVariableTag));
    if (variables) {
      variableCount = parameters;
      for (uint32_t p = 0; p < parameters; ++p) {
        const uint32_t* entry = entries + 4 * p;
        variables[p] = {0, static_cast<int16_t>(entry[1] & 0xFFFF), nullptr, QXGL::WordAddress(entry[3]),
                        static_cast<const char*>(QXGL::WordAddress(entry[0]))};
      }
    }
  }
  MergeVertexBuffers(model);
  return true;
}

// The pointer is stored and the data not copied, so the data must stay in place for later draws.
void InstanceArray::DrawSet::AddVariable(const char* name, const void* data, int16_t flag) {
  if (!name) return;
  if (std::strcmp(name, kStatesName) == 0) {
    states = static_cast<const uint32_t*>(data);
    return;
  }
  if (std::strcmp(name, kMatricesName) == 0) {
    matrices = static_cast<const Matrix4*>(data);
    return;
  }
  for (uint32_t v = 0; v < variableCount; ++v) {
    if (variables[v].name && std::strcmp(variables[v].name, name) == 0) {
      variables[v].source = static_cast<const uint8_t*>(data);
      variables[v].flag = flag;
      return;
    }
  }
}

void InstanceArray::DrawSet::SetMaxInstances(uint32_t n) {
  const QXGL::CapsRecord* caps = QXGL::CurrentCaps();
  if (caps && n < caps->caps.MaxPrimitiveCount) limit = n;
}

bool InstanceArray::DrawSet::Draw(int firstInstance, int instances) {
  pending = 0;
  if (!model || !states || !matrices || firstInstance < 0 || instances <= 0) return true;
  // Runs of the shared storage stay inside it.
  if (states == storage.states && firstInstance + instances > storage.capacity) {
    PRINT_print(PRINT_GRAPHICS, "InstanceArray::Draw - instances %d to %d past the storage's %d\n", firstInstance,
                firstInstance + instances - 1, storage.capacity);
    return true;
  }
  // The variables bound to data that the model fills per instance.
  QXGL::InstanceVariable bound[32];
  uint32_t boundCount = 0;
  // At most 32 variables reach the model; further ones in table order are left out. A size of
  // 0x8000 or more is negative as int16_t and fails the size test.
  for (uint32_t v = 0; v < variableCount && boundCount < std::size(bound); ++v)
    if (variables[v].source && variables[v].destination && variables[v].size > 0)
      bound[boundCount++] = {static_cast<uint32_t>(variables[v].size), variables[v].destination, variables[v].source};
  QXGL::ModelInstances set{matrices, states, 0, bound, boundCount};
  // A method that gives each instance its texture matrix and colour sets
  // texture stages of its own: the draws after the run find the stages as
  // the run found them.
  const QXGL::TextureStageBlock stagesBefore = QXGL::CachedTextureStages();
  model->RenderInstances(set, static_cast<uint32_t>(firstInstance), static_cast<uint32_t>(instances));
  stagesBefore.Apply();
  return true;
}

// Copies the vertices of each variation one behind the other and points its stream entry at the
// shared buffer, with its first vertex there. Four variations of 2400 bytes at stride 24 need 9600
// bytes, below the limit of 10000 * 24 = 240000, so one buffer holds them with first vertices 0,
// 100, 200 and 300.
void InstanceArray::DrawSet::MergeVertexBuffers(QXGL::Model* from) {
  if (!from || !from->Accepted()) return;
  const uint32_t variations = from->variationCount;
  const uint32_t* cursor = from->geoprimTable.get();
  if (!cursor || variations == 0) return;
  // Steps over the table's first word; from there each part is a count word followed by that many
  // geoprim words.
  ++cursor;
  for (uint32_t part = 0; part < std::max(from->partCount, 1u); ++part) {
    const uint32_t geoprims = *cursor;
    const auto* list = reinterpret_cast<const QXGL::Word32<QXGL::ArgumentBlock>*>(cursor + 1);
    cursor += 1 + geoprims;
    for (uint32_t g = 0; g < geoprims; ++g) {
      QXGL::ArgumentBlock* geoprim = list[g].get();
      uint32_t* stream = geoprim ? QXGL::FindStaticStreamZero(GeoprimTechnique(geoprim)) : nullptr;
      uint32_t entryCount = 0;
      QXGL::StaticStreamEntry* entries = QXGL::StaticStreamEntries(stream, &entryCount);
      // A geoprim with fewer entries than variations is left as it was, as is one without a first
      // buffer, which supplies the stride, usage and format of the merge.
      if (!entries || entryCount < variations || !entries[0].buffer) continue;
      const QXGL::VertexBuffer& firstBuffer = *entries[0].buffer;
      const uint64_t byLimit = uint64_t{limit} * firstBuffer.stride;
      const uint64_t byLength = uint64_t{variations} * firstBuffer.length;
      const auto mergedSize = static_cast<uint32_t>(std::min(byLimit, byLength));
      if (mergedSize == 0 || firstBuffer.stride == 0) continue;
      Merger merger{mergedSize, firstBuffer.stride, firstBuffer.usage, firstBuffer.vertexFormat,
                    firstBuffer.fixedFunction};
      for (uint32_t e = 0; e < variations; ++e) {
        QXGL::StaticStreamEntry& entry = entries[e];
        if (!entry.buffer) continue;
        const uint32_t length = entry.buffer->length;
        // A buffer longer than a merged one gets a merged buffer of its own length.
        const uint32_t size = std::max(mergedSize, length);
        // A new pair starts for the first entry, on a change of size, or when the entry would run
        // past the end. An entry longer than mergedSize therefore fills a buffer alone.
        if (!merger.buffer || merger.size != size || merger.offset + length > merger.size) {
          merger.Finish();
          merger.size = size;
          // Finish has already filled the earlier merged buffers, so moved entries stay usable,
          // and this entry and the later ones keep their own buffers.
          if (!merger.Start()) return;
        }
        uint8_t* source = nullptr;
        if (!entry.buffer->Lock(0, length, &source, 0) || !source) continue;
        std::memcpy(merger.block + merger.offset, source, length);
        entry.buffer->Unlock();
        // The release comes after the copy because it may drop the last reference to the source.
        QXGL::ReleaseVertexBuffer(entry.buffer, 0);
        entry = {merger.offset / merger.stride, merger.buffer};
        ++merger.buffer->references;
        merger.offset += length;
      }
      merger.Finish();
    }
  }
}
