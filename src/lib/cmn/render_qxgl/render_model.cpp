// Data modules opened with the game's shader-symbol resolver, and render
// models built on them.
#include "lib/cmn/render_qxgl/render_model.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/loader/dynamic_loader.h"
#include "qxgl/models/model.h"

namespace {

constexpr uint32_t kModelsPoolWord = MEMCAT_MODELS | 0x400;
constexpr char kVariationText[] = ".variation";
// Low corners start at this value and high corners at its negation, so the first box read replaces
// both as long as its coordinates are smaller in size.
constexpr float kBoundsStart = 1e37f;

// The loader is built in place in a library block, so plain delete does not fit it: CloseModule
// runs the destructor and returns the block with the same size.
DynamicLoader* NewLoader() {
  void* block = QXGL::Alloc(sizeof(DynamicLoader), "DynamicLoader");
  if (!block) PRINT_print(PRINT_GRAPHICS, "CRender - no room for a module loader\n");
  return block ? new (block) DynamicLoader : nullptr;
}

}  // namespace

DynamicLoader* CRender::OpenModule(void* image, uint32_t size) {
  if (!image) return nullptr;
  DynamicLoader* loader = NewLoader();
  if (loader) loader->DynamicLoaderCopy(image, size, nullptr, 0, false, ResolveShaderSymbol);
  return loader;
}

DynamicLoader* CRender::OpenSplitModule(void* first, uint32_t split, void* second, uint32_t secondSize) {
  if (!first) return nullptr;
  DynamicLoader* loader = NewLoader();
  if (loader) loader->DynamicLoaderCopy(first, split, second, secondSize, false, ResolveShaderSymbol);
  return loader;
}

// On success the caller holds both the loader and the image block, and must close the loader
// before freeing the image. On failure the result and *image are both null, with nothing left to
// free.
DynamicLoader* CRender::LoadModule(const char* path, bool pack, void** image) {
  *image = nullptr;
  if (!FILESYS_isrunning()) {
    PRINT_print(PRINT_GRAPHICS, "CRender::LoadModule - no file system for '%s'\n", path);
    return nullptr;
  }
  *image = pack ? FILELOC_loadpackquiet(path, kModelsPoolWord) : FILELOC_loadquiet(path, kModelsPoolWord);
  if (!*image) {
    PRINT_print(PRINT_GRAPHICS, "CRender::LoadModule - '%s' did not load\n", path);
    return nullptr;
  }
  DynamicLoader* loader = OpenModule(*image, static_cast<uint32_t>(MEM_size(*image)));
  if (!loader) {
    MEM_free(*image);
    *image = nullptr;
    return nullptr;
  }
  PRINT_print(PRINT_GRAPHICS, "CRender::LoadModule - '%s' opened through the shader-symbol resolver\n", path);
  return loader;
}

void CRender::CloseModule(DynamicLoader* loader) {
  if (!loader) return;
  loader->~DynamicLoader();
  QXGL::Free(loader, sizeof(DynamicLoader));
}

int CRenderModelQxglData::VariationOf(const char* name) {
  const char* at = name ? std::strstr(name, kVariationText) : nullptr;
  if (!at) return 0;
  // sizeof counts the terminator, so 11 - 1 = 10 characters are skipped.
  at += sizeof kVariationText - 1;
  // "12" gives 1, then 12. "9999" stops at 99, already past the limit of 64, so the value cannot
  // go above 649 and cannot overflow.
  int value = 0;
  // Digits beyond any variation the table holds stop counting.
  for (; *at >= '0' && *at <= '9' && value <= kMaxVariation; ++at) value = value * 10 + (*at - '0');
  return value;
}

// The symbols have to be searched before dlclose; the loader object itself stays until the
// destructor. With a null loader the counts stay 0 and the lookups give null, yet an owned image
// is still freed at the end.
CRenderModelQxglData::CRenderModelQxglData(DynamicLoader* moduleLoader, void* moduleImage, void* second, bool owns)
    : ownsImage(owns), loader(moduleLoader), image(moduleImage), secondImage(second) {
  if (!loader) return;
  LoadVariations();
  dlclose(loader);
}

// Counts first, then fills a flat table with one row for each variation. For models a, b and
// a.variation2, counts[0] is 2 and the highest variation is 2, so the table has 3 rows of 2;
// a.variation2 lands at 2 * 2 + 0 = 4, and row 1 stays null.
void CRenderModelQxglData::LoadVariations() {
  // First pass: the models of each variation and the highest variation.
  int counts[kMaxVariation + 1] = {};
  int32_t cursor = 0;
  DynamicLoader::Symbol symbol;
  int highest = -1;
  while (loader->FindSymbol("Model", &cursor, &symbol)) {
    const int v = VariationOf(symbol.name);
    if (v > kMaxVariation) {
      PRINT_print(PRINT_GRAPHICS, "CRenderModelQxglData - model '%s' is past variation %d, left out\n", symbol.name,
                  kMaxVariation);
      continue;
    }
    ++counts[v];
    if (v > highest) highest = v;
  }
  // Variation 0 sets the row width for the whole table. Without a model in variation 0 no table is
  // built, even if higher variations have some.
  modelsPerVariation = counts[0] < kMaxModelsPerVariation ? counts[0] : kMaxModelsPerVariation;
  variationCount = highest + 1;
  if (modelsPerVariation > 0 && variationCount > 0) {
    const int32_t bytes = static_cast<int32_t>(sizeof(QXGL::Model*)) * modelsPerVariation * variationCount;
    table = static_cast<QXGL::Model**>(RenderAllocator().Allocate("rendermodel.cpp(562)", bytes, 0));
    if (table) {
      // A variation with fewer models than the row width leaves null entries, which users of the
      // table have to check for.
      std::memset(table, 0, static_cast<size_t>(bytes));
      int kept[kMaxVariation + 1] = {};
      // FindSymbol moves the cursor on, so a new search has to start from 0 again.
      cursor = 0;
      while (loader->FindSymbol("Model", &cursor, &symbol)) {
        const int v = VariationOf(symbol.name);
        // Models beyond the row width are dropped in the order the search finds them; without this
        // test they would run into the next variation's row.
        if (v > kMaxVariation || kept[v] >= modelsPerVariation) continue;
        table[v * modelsPerVariation + kept[v]++] = static_cast<QXGL::Model*>(symbol.address);
      }
    } else {
      PRINT_print(PRINT_GRAPHICS, "CRenderModelQxglData - no room for the model table\n");
      modelsPerVariation = variationCount = 0;
    }
  } else {
    modelsPerVariation = 0;
  }
  cursor = 0;
  if (loader->FindSymbol("Skeleton", &cursor, &symbol)) skeleton = symbol.address;
  cursor = 0;
  if (loader->FindSymbol("AnimationBank", &cursor, &symbol)) animationBank = symbol.address;
}

CRenderModelQxglData::~CRenderModelQxglData() {
  // The loader was opened over the image, so it is closed before the blocks are freed. Only the
  // table of pointers is released here, not the models it points to.
  CRender::CloseModule(loader);
  RENDER_HeapFree(table);
  if (ownsImage) {
    if (image) MEM_free(image);
    if (secondImage) MEM_free(secondImage);
  }
}

QXGL::Model* CRenderModelQxglData::GetModel(int v, int k) const {
  if (v < 0 || v >= variationCount || k < 0 || k >= modelsPerVariation) return nullptr;
  return table[v * modelsPerVariation + k];
}

QXGL::Model* const* CRenderModelQxglData::Variation(int v) const {
  // variationCount can be above 0 with no table behind it, when variation 0 has no model; the last
  // test covers that case.
  if (v < 0 || v >= variationCount || modelsPerVariation == 0) return nullptr;
  return table + v * modelsPerVariation;
}

CRenderFastModel::CRenderFastModel(const char* modelName, void* image, uint32_t size, bool ownsImage) {
  // At most 31 characters go into a zeroed array, so the name stays terminated.
  std::strncpy(name, modelName ? modelName : "", kNameBytes - 1);
  data = RENDER_New<CRenderModelQxglData>("CRenderModelQxglData", CRender::OpenModule(image, size), image,
                                          nullptr, ownsImage);
}

CRenderFastModel::CRenderFastModel(const char* modelName, void* first, uint32_t split, void* second,
                                   uint32_t secondSize, bool ownsImage) {
  std::strncpy(name, modelName ? modelName : "", kNameBytes - 1);
  data = RENDER_New<CRenderModelQxglData>("CRenderModelQxglData",
                                          CRender::OpenSplitModule(first, split, second, secondSize), first, second,
                                          ownsImage);
}

CRenderFastModel::~CRenderFastModel() {
  RENDER_Delete(data);
  ReleaseData();
}

// The counter moves on even when binding fails, and it does not start over: with three variations
// the fourth call asks for number 3, gets null models and a count of 0, and returns false. The
// instance points into this model's table, so it must not be used after the model is destroyed.
bool CRenderFastModel::BindInstance(FastModelInstance* instance) {
  const int v = bindingCounter++;
  QXGL::Model* const* models = data ? data->Variation(v) : nullptr;
  instance->variationIndex = v;
  instance->models = models;
  instance->modelCount = models ? data->ModelsPerVariation() : 0;
  if (!models) PRINT_print(PRINT_GRAPHICS, "CRenderFastModel::BindInstance - '%s' has no variation %d\n", name, v);
  return models != nullptr;
}

QXGL::Model* CRenderFastModel::GetFirstModel() const { return data ? data->GetModel(0, 0) : nullptr; }

bool CRenderFastModel::GetBounds(Vector3& min, Vector3& max) const {
  float low[3] = {kBoundsStart, kBoundsStart, kBoundsStart};
  float high[3] = {-kBoundsStart, -kBoundsStart, -kBoundsStart};
  bool any = false;
  for (int k = 0; data && k < data->ModelsPerVariation(); ++k) {
    const QXGL::Model* model = data->GetModel(0, k);
    if (!model) continue;
    any = true;
    for (int axis = 0; axis < 3; ++axis) {
      // Boxes reaching from -1 to 2 and from 0 to 5 on one axis give -1 to 5.
      if (model->boxMinimum[axis] < low[axis]) low[axis] = model->boxMinimum[axis];
      if (model->boxMaximum[axis] > high[axis]) high[axis] = model->boxMaximum[axis];
    }
  }
  if (!any) low[0] = low[1] = low[2] = high[0] = high[1] = high[2] = 0.0f;
  min = {low[0], low[1], low[2]};
  max = {high[0], high[1], high[2]};
  return any;
}

void CRenderFastModel::AttachData(void* block) {
  // Attaching the block already held must not free it, since it stays in use.
  if (attached != block) ReleaseData();
  attached = block;
}

void CRenderFastModel::ReleaseData() {
  RENDER_HeapFree(attached);
  attached = nullptr;
}
