/*
 * Requests the two files of a split model and later builds the model from them. Both functions
 * derive the member names from the same base name, so the request must come first, with that name
 * and loader.
 */
#include "cmn/render_qxgl/render_file_manager.h"

#include <string>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "platform/files/multiple_file_loader.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kModelPlacement = 1;
constexpr int kListPlacement = 0;

}  // namespace

void RENDERFILE_RequestSplitModel(CMultipleFileLoader& loader, const char* name) {
  loader.Request((std::string(name) + ".ord").c_str(), kModelPlacement);
  loader.Request((std::string(name) + ".orl").c_str(), kListPlacement);
}

CRenderFastModel* RENDERFILE_BuildSplitModel(CMultipleFileLoader& loader, const char* name, const char* archive,
                                             void** list) {
  *list = nullptr;
  // A size the loader does not fill in stays 0 and counts as missing.
  int32_t modelSize = 0, listSize = 0;
  void* image = loader.Find((std::string(name) + ".ord").c_str(), &modelSize);
  void* lists = loader.Find((std::string(name) + ".orl").c_str(), &listSize);
  CRenderFastModel* model = nullptr;
  // Allocation can fail too, so a null model with both files present takes the same failure path.
  if (image && lists && modelSize > 0 && listSize > 0)
    model = RENDER_New<CRenderFastModel>("CRenderFastModel", name, image, static_cast<uint32_t>(modelSize), lists,
                                         static_cast<uint32_t>(listSize), true);
  if (model) {
    *list = lists;
    return model;
  }
  PRINT_print(PRINT_GRAPHICS, "RENDERFILE_BuildSplitModel - no model '%s' in '%s'\n", name, archive);
  // No model took the blocks over, so they are freed here, including the one that was found when
  // its partner was missing.
  if (image) MEM_free(image);
  if (lists) MEM_free(lists);
  return nullptr;
}
