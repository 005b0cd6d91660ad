/*
 * Loads the player models in two steps and makes drawable objects from them. RequestModels queues
 * the archive and the files of the rows a mask selects; BuildModels waits for them, builds the
 * models and releases the loader, so each build needs its own request before it. The Create
 * methods then give null for a row without a model. The manager owns the models and the scale
 * block that is bound while they are built.
 */
#include "cmn/render_qxgl/player_file_manager.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <strings.h>

#include "cmn/render_qxgl/hr_helmet.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

// A row is loaded when its mask shares a bit with the requested one: mask 2 takes player2 (2) and
// lefthand (6) but leaves goalie2 (4). Rows are addressed by position here, so reordering them
// would break the row constants below.
constexpr PlayerModelRow kRows[PLAYER_MODEL_ROWS] = {
    {"player0", 1},      {"player1", 1},      {"player2", 2},      {"playerS", 2},      {"playerR", 2},
    {"goalie0", 1},      {"goalie1", 1},      {"goalie2", 4},      {"goalieS", 4},      {"goalieR", 4},
    {"playerBench0", 1}, {"playerBench1", 1}, {"playerBench2", 1}, {"playerBench3", 1}, {"playerBench4", 1},
    {"playerBench5", 1}, {"phelm_1", 1},      {"phelm0_2", 2},     {"phelm1_2", 2},     {"visor0_2", 2},
    {"pglovel", 2},      {"pglover", 2},      {"stickl0_2", 2},    {"stickr0_2", 2},    {"ghelm0_1", 1},
    {"ghelm1_1", 1},     {"ghelm0_2", 4},     {"ghelm1_2", 4},     {"gvisor0_2", 4},    {"gtrapl_1", 1},
    {"gtrapr_1", 1},     {"gtrapl_0", 1},     {"gtrapr_0", 1},     {"gblockl", 4},      {"gblockr", 4},
    {"gtrapl", 4},       {"gtrapr", 4},       {"gstickl", 4},      {"gstickr", 4},      {"lefthand", 6},
    {"righthand", 6},
};
// Two requests a row, one for each file of the split model: 82 for the 41 rows.
constexpr int kRequests = 2 * PLAYER_MODEL_ROWS;
// These are playerS and goalieS; the reflection rows 4 and 9 are playerR and goalieR.
constexpr int kShadowRows[] = {3, 8};
constexpr int kReflectionRows[] = {4, 9};
constexpr int kReflectionLightBlock = 2;
constexpr float kMultiPassScale[4] = {1.0f, 1.0f, 1.0f, 1.0f};

bool IsOneOf(int row, const int (&rows)[2]) { return row == rows[0] || row == rows[1]; }

}  // namespace

const PlayerModelRow* PLAYERMODEL_Row(int i) { return i >= 0 && i < PLAYER_MODEL_ROWS ? &kRows[i] : nullptr; }

// Both forms are hidden first, so a change of hand or a lost stick leaves no earlier form showing.
void PLAYERMODEL_ShowReflectedStick(CRenderObjFastModel* reflection, bool holdsStick, bool right) {
  if (!reflection) return;
  reflection->HideParts("stick");
  if (holdsStick) reflection->ShowParts(right ? "stickr" : "stickl");
}

// The scale block goes last, after the models that were built while it was bound.
PlayerFileManager::~PlayerFileManager() {
  loader.Release();
  FreeModelLists();
  ReleaseModels();
  RENDER_HeapFree(multiPassScale);
}

CRenderFastModel* PlayerFileManager::Model(int row) const {
  return row >= 0 && row < PLAYER_MODEL_ROWS ? models[row] : nullptr;
}

void PlayerFileManager::RequestModels(int mask) {
  if (!loader.Init(kRequests, 1, 0)) return;
  loader.AddFile(PLAYER_MODEL_ARCHIVE, true);
  for (const PlayerModelRow& row : kRows) {
    if ((row.mask & mask) == 0) continue;
    RENDERFILE_RequestSplitModel(loader, row.name);
  }
}

void PlayerFileManager::BuildModels(int mask) {
  loader.ResolveAll();
  // Allocated once and kept for later builds; without room for it the models are built with the
  // slot left as it was.
  if (!multiPassScale) {
    multiPassScale = static_cast<float*>(RenderAllocator().Allocate("MultiPassScale", sizeof kMultiPassScale, 0));
    if (multiPassScale) std::copy(std::begin(kMultiPassScale), std::end(kMultiPassScale), multiPassScale);
  }
  const int scaleSlot = CRender::ShaderSlotOf("MultiPassScale");
  const int lightSlot = CRender::ShaderSlotOf("gpIrradiance");
  if (multiPassScale) CRender::PushShaderSlot(scaleSlot, multiPassScale);
  for (int row = 0; row < PLAYER_MODEL_ROWS; ++row) {
    // Only the two reflection rows see the other light block. The pop at the end of the same pass
    // restores the slot before the next row is built.
    void* light = IsOneOf(row, kReflectionRows) ? CRender::GetIrradianceSlot(kReflectionLightBlock) : nullptr;
    if (light) CRender::PushShaderSlot(lightSlot, light);
    // A row that already has its model is left alone, so building with overlapping masks neither
    // replaces nor leaks one.
    if ((kRows[row].mask & mask) != 0 && !models[row])
      models[row] = RENDERFILE_BuildSplitModel(loader, kRows[row].name, PLAYER_MODEL_ARCHIVE, &modelLists[row]);
    if (light) CRender::PopShaderSlot(lightSlot);
  }
  if (multiPassScale) CRender::PopShaderSlot(scaleSlot);
  loader.Release();
}

CRenderObj* PlayerFileManager::CreateInstance(int row) {
  CRenderFastModel* model = Model(row);
  CRenderObjFastModel* instance = model ? RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", model) : nullptr;
  if (instance) OnInstanceCreated(instance);
  return instance;
}

CRenderObj* PlayerFileManager::CreateInstanceByName(const char* name) {
  if (!name) return nullptr;
  const size_t length = std::strlen(name);
  // Only the length of the given name is compared, so "player" gives row 0 when that is loaded,
  // while "playerS" reaches row 3.
  for (int row = 0; row < PLAYER_MODEL_ROWS; ++row)
    if (models[row] && strncasecmp(kRows[row].name, name, length) == 0) return CreateInstance(row);
  return nullptr;
}

RenderSkin* PlayerFileManager::CreateSkin(int row, int poseInstance, CSkeleton* skeleton) {
  CRenderFastModel* model = Model(row);
  if (!model) return nullptr;
  RenderSkin* skin = IsOneOf(row, kShadowRows)
                         ? RENDER_New<ShadowObject>("ShadowObject", model, skeleton, poseInstance)
                         : RENDER_New<RenderSkin>("RenderSkin", model, skeleton, poseInstance);
  if (skin) OnInstanceCreated(skin);
  return skin;
}

HRHelmet* PlayerFileManager::CreateHelmet(int row, int poseInstance) {
  CRenderFastModel* model = Model(row);
  return model ? RENDER_New<HRHelmet>("HRHelmet", poseInstance, model) : nullptr;
}

void PlayerFileManager::FreeModelLists() {
  for (void*& list : modelLists) list = nullptr;
}

void PlayerFileManager::ReleaseModels() {
  for (CRenderFastModel*& model : models) {
    RENDER_Delete(model);
    model = nullptr;
  }
}
