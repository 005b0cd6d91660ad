/*
 * Holds the resource storage shared by the arena components and builds the names of the files they
 * load. Each component owns up to four arrays of raw pointers; an array frees its elements through
 * a virtual Free of the matching kind, and only when ReleaseAll is called. Clear does that for the
 * component's arrays in a fixed order. ArenaInfo turns the match set-up into numbers, and
 * ARENA_EntryName prints one of them into an entry name to choose the variant.
 */
#include "cmn/render_qxgl/arena_component.h"

#include <cstdio>

#include "cmn/ai/game_setup.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kCrowdSetCap = 99;
constexpr int kScoreboardFallback = 99;
constexpr int kNameLimit = 256;

// Scoreboard sets 31-90 and 100 on have no board of their own.
int16_t ScoreboardSet(int element) {
  // So 30 stays 30, 45 becomes 99, 95 stays 95 and 120 becomes 99.
  return static_cast<int16_t>((element >= 31 && element <= 90) || element >= 100 ? kScoreboardFallback : element);
}

template <typename Array>
Array* MakeArray(int count, const char* tag) {
  return count > 0 ? RENDER_New<Array>(tag, count) : nullptr;
}

template <typename Array>
void DeleteArray(Array*& array) {
  // Elements must go while the array is whole: its destructor does not free them, and from the
  // base destructor the derived Free could no longer be reached.
  if (array) array->ReleaseAll();
  RENDER_Delete(array);
  array = nullptr;
}

}  // namespace

ArenaEntryArray::ArenaEntryArray(int size) {
  if (size <= 0) return;
  elements = static_cast<void**>(RenderAllocator().Allocate("ArenaEntryArray", sizeof(void*) * size, 0));
  if (!elements) {
    PRINT_print(PRINT_GRAPHICS, "ArenaEntryArray - no room for %d entries\n", size);
    return;
  }
  // Set only once the block exists, so after a failed allocation the array counts as empty: Get
  // gives null and Set does nothing.
  count = size;
  for (int i = 0; i < count; ++i) elements[i] = nullptr;
}

ArenaEntryArray::~ArenaEntryArray() { RENDER_HeapFree(elements); }

void* ArenaEntryArray::Get(int index) const { return index >= 0 && index < count ? elements[index] : nullptr; }

void ArenaEntryArray::Set(int index, void* element) {
  if (index >= 0 && index < count) elements[index] = element;
}

void ArenaEntryArray::ReleaseAll() {
  for (int i = 0; i < count; ++i) {
    if (elements[i]) Free(elements[i]);
    elements[i] = nullptr;
  }
}

void ArenaModelArray::Free(void* element) { RENDER_Delete(static_cast<CRenderFastModel*>(element)); }

void ArenaInstanceArray::Free(void* element) { CRenderObj::Delete(static_cast<CRenderObjFastModel*>(element)); }

void ArenaTextureFileArray::Free(void* element) { RENDER_Delete(static_cast<CTextureFile*>(element)); }

ArenaFileArray::ArenaFileArray(int count) : ArenaEntryArray(count) {
  if (Count() > 0)
    sizes = static_cast<int32_t*>(RenderAllocator().Allocate("ArenaFileArray", sizeof(int32_t) * Count(), 0));
}

ArenaFileArray::~ArenaFileArray() { RENDER_HeapFree(sizes); }

void ArenaFileArray::SetFile(int index, void* file, int32_t size) {
  if (index < 0 || index >= Count()) return;
  Set(index, file);
  if (sizes) sizes[index] = size;
}

// The sizes are not cleared when allocated, so one is read only where a file pointer is set; files
// therefore have to go in through SetFile, not Set.
int32_t ArenaFileArray::Size(int index) const { return sizes && Get(index) ? sizes[index] : 0; }

void ArenaFileArray::Free(void* element) { MEM_free(element); }

void ArenaInfo::Fill(int rinkKind) {
  const GameData& setup = g_GameSetup.data;
  const uint8_t* element = setup.byteOptions;
  const int team = setup.teams[0].teamId;
  values[0] = static_cast<int16_t>(team > kCrowdSetCap ? kCrowdSetCap : team);
  values[1] = static_cast<int16_t>(rinkKind);
  // Values 2 to 10 come from bytes 5 to 13, and values 12 to 16 below from bytes 14 to 18; the
  // rink kind sits between them.
  for (int i = 2; i <= 10; ++i) values[i] = element[i + 3];
  values[11] = static_cast<int16_t>(rinkKind);
  for (int i = 12; i <= 16; ++i) values[i] = element[i + 2];
  values[17] = element[22];
  values[18] = element[21];
  values[19] = ScoreboardSet(element[19]);
}

ArenaComponent::ArenaComponent(int modelCount, int instanceCount, int textureCount, int fileCount)
    : models(MakeArray<ArenaModelArray>(modelCount, "ArenaModelArray")),
      textureFiles(MakeArray<ArenaTextureFileArray>(textureCount, "ArenaTextureFileArray")),
      instances(MakeArray<ArenaInstanceArray>(instanceCount, "ArenaInstanceArray")),
      files(MakeArray<ArenaFileArray>(fileCount, "ArenaFileArray")) {}

// Runs after a derived component's destructor, which can therefore still use the arrays.
ArenaComponent::~ArenaComponent() { Clear(); }

void ArenaComponent::OnTexturesLoaded(const ArenaInfo&) {}
void ArenaComponent::OnModelsCreated(const ArenaInfo&) {}
void ArenaComponent::OnFilesLoaded(const ArenaInfo&) {}
void ArenaComponent::OnInstancesCreated(const ArenaInfo&, CHRScene*) {}
void ArenaComponent::Show() {}
void ArenaComponent::Hide() {}

void ArenaComponent::Clear() {
  // Instances go before the models they draw.
  DeleteArray(instances);
  DeleteArray(models);
  DeleteArray(files);
  DeleteArray(textureFiles);
}

// An array that was not made or got no memory counts 0, so the count can be lower than the one
// asked for.
int ArenaComponent::ModelCount() const { return models ? models->Count() : 0; }
int ArenaComponent::TextureCount() const { return textureFiles ? textureFiles->Count() : 0; }
int ArenaComponent::InstanceCount() const { return instances ? instances->Count() : 0; }
int ArenaComponent::FileCount() const { return files ? files->Count() : 0; }

void ARENA_EntryName(char* out, int outBytes, const char* name, int32_t formatIndex, const ArenaInfo& info,
                     const char* extension) {
  if (!out || outBytes <= 0) return;
  const int limit = outBytes < kNameLimit ? outBytes : kNameLimit;
  char base[kNameLimit];
  // The precision stops the copy after 32 characters, as a full name field may have no terminator.
  // Otherwise the name itself is the format, so it must be terminated and take one int: "net%02d"
  // with value 7 and extension ".fsh" gives "net07.fsh".
  if (formatIndex == ARENA_NAME_AS_IS)
    std::snprintf(base, sizeof base, "%.*s", ARENA_ENTRY_NAME_BYTES, name);
  else
    std::snprintf(base, sizeof base, name, static_cast<int>(info[formatIndex]));
  std::snprintf(out, static_cast<size_t>(limit), "%s%s", base, extension ? extension : "");
}
