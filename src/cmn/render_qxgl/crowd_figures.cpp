/*
 * Loads one figure model and puts up to eighteen skins of it in the stands. Build must come before
 * CreateInstance, and Bind before CreateSkins, which makes skins just for filled slots; AddVisible
 * then lists the skins to draw. The skins share one pair of atlas parameters, g_atlas, so
 * CROWD_ApplyAtlasCell rewrites them before each skin is drawn.
 */
#include "cmn/render_qxgl/crowd_figures.h"

#include <algorithm>
#include <cstring>

#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint32_t kModelsPoolWord = MEMCAT_MODELS | 0x400;
constexpr char kModelName[] = "crowd guy";
constexpr int kCrowdKinds[] = {6, 7};
// The translation of a 4 x 4 matrix for two-component coordinates: its third row.
constexpr int kUVTranslation = 8;

CrowdAtlasParameters g_atlas;

}  // namespace

void NISCrowdFileManager::Build() {
  if (model) return;
  // Quietly: a missing module leaves the stands without figures instead of ending the game.
  void* image = FILELOC_loadpackquiet(CROWD_FIGURE_MODULE, kModelsPoolWord);
  if (!image) {
    PRINT_print(PRINT_GRAPHICS, "NISCrowdFileManager::Build - '%s' did not load\n", CROWD_FIGURE_MODULE);
    return;
  }
  model = RENDER_New<CRenderFastModel>("CRenderFastModel", kModelName, image, static_cast<uint32_t>(MEM_size(image)),
                                       true);
  // The model is built over the image, so the image is freed here just when no model was made.
  if (!model) MEM_free(image);
}

CRenderObj* NISCrowdFileManager::CreateInstance(int poseInstance) {
  if (!model) return nullptr;
  RenderSkin* skin = RENDER_New<RenderSkin>("RenderSkin", model, skeleton, poseInstance);
  if (skin) OnInstanceCreated(skin);
  return skin;
}

void NISCrowdFileManager::ReleaseModels() {
  RENDER_Delete(model);
  model = nullptr;
}

CrowdAtlasParameters& CROWD_AtlasParameters() { return g_atlas; }

void CROWD_AtlasCell(int n, float* u, float* v) {
  *u = static_cast<float>(n % CROWD_ATLAS_COLUMNS) / CROWD_ATLAS_COLUMNS;
  *v = static_cast<float>(n / CROWD_ATLAS_COLUMNS) / CROWD_ATLAS_ROWS;
}

void CROWD_ApplyAtlasCell(CRenderObj* object) {
  if (!g_atlas.uvOffset || !object || !object->IsModel()) return;
  float u = 0, v = 0;
  // Part 55 is figure 8: column 2 and row 1, so u and v are both 1/3.
  CROWD_AtlasCell(static_cast<RenderSkin*>(object)->partIndex - CROWD_FIRST_ENTRY, &u, &v);
  const float offset[4] = {u, v, 0, 0};
  std::copy(offset, offset + 4, g_atlas.uvOffset);
  if (g_atlas.uvMatrix) {
    g_atlas.uvMatrix[kUVTranslation] = u;
    g_atlas.uvMatrix[kUVTranslation + 1] = v;
  }
}

void CrowdFigures::Bind() {
  const PlayerRenderTable* table = RENDER_GetPlayerTable();
  int next = 0;
  for (int index = CROWD_FIRST_ENTRY; table && index < table->count && next < CROWD_FIGURE_SLOTS; ++index) {
    PlayerRenderEntry* entry = RENDER_GetPlayerObject(index);
    // The kind is the low four bits; a null entry gives -1, which matches neither kind and takes
    // no slot.
    const int kind = entry ? entry->kindWord & 0xF : -1;
    if (std::find(std::begin(kCrowdKinds), std::end(kCrowdKinds), kind) == std::end(kCrowdKinds)) continue;
    FigureLodItem& slot = slots[next++];
    slot.renderEntry = entry;
    // Without a match world the slot still gets its entry, with no object behind it.
    slot.matchObject = AI_WorldExists() ? AI_GetObject(entry->index) : nullptr;
  }
}

void CrowdFigures::RegisterLodItems(LodManager* manager) {
  if (!manager) return;
  for (FigureLodItem& slot : slots) manager->Add(&slot);
}

void CrowdFigures::CreateSkins(RenderFileManager* crowdFiles) {
  g_atlas = {};
  for (int i = 0; i < CROWD_FIGURE_SLOTS; ++i) {
    // A slot that already has a skin keeps it, so a second call fills gaps without leaking.
    if (!slots[i].renderEntry || skins[i] || !crowdFiles) continue;
    CRenderObj* made = crowdFiles->CreateInstance(slots[i].GetInstance());
    // The cast below needs a model, so an object of another sort is deleted at once.
    if (made && !made->IsModel()) {
      CRenderObj::Delete(made);
      made = nullptr;
    }
    skins[i] = static_cast<RenderSkin*>(made);
    if (skins[i]) skins[i]->preRender = CROWD_ApplyAtlasCell;
  }
  // The parameters are looked up on the first skin alone; without it they stay null and
  // CROWD_ApplyAtlasCell does nothing.
  if (!skins[0]) return;
  g_atlas.uvOffset = static_cast<float*>(skins[0]->FindParameter("Coordinate4::UVOffset"));
  g_atlas.uvMatrix = static_cast<float*>(skins[0]->FindParameter("Matrix::UVMatrix"));
  // CROWD_ApplyAtlasCell writes just two elements, so the others must already hold the identity.
  if (g_atlas.uvMatrix) std::copy(g_IdentityMatrix4.m, g_IdentityMatrix4.m + 16, g_atlas.uvMatrix);
}

void CrowdFigures::BindTextureFile(CTextureFile* file) {
  if (!file) return;
  for (RenderSkin* skin : skins)
    if (skin) skin->SetTextureFile(file);
}

void CrowdFigures::AddVisible(CRenderObjGroup* list) {
  if (!list) return;
  for (int i = 0; i < CROWD_FIGURE_SLOTS; ++i)
    if (skins[i] && slots[i].lod == 0) list->Append(skins[i]);
}

void CrowdFigures::DeleteSkins() {
  for (RenderSkin*& skin : skins) {
    CRenderObj::Delete(skin);
    skin = nullptr;
  }
  // The pointers came from the first skin, which is gone now.
  g_atlas = {};
}
