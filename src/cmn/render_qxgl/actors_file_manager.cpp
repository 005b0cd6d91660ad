/*
 * Loads the models and textures of the non-player people from one archive and makes render objects
 * over them. StartLoad has to choose the coach outfits before Build, which requests the files,
 * resolves them together, then builds models and texture files. CreateInstance and CreateSkin
 * share one count per row, and for coach rows that count picks the outfit, so the order of
 * creation matters. The models and textures stay with the manager, which frees them in its
 * destructor.
 */
#include "cmn/render_qxgl/actors_file_manager.h"

#include <algorithm>
#include <cstdio>

#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/math/runtime_rand.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

// The second value indexes the texture list in Build; for coach rows it is the base to which the
// outfit number is added, and -1 leaves the object without a texture file.
constexpr ActorModelRowInfo kRows[ACTOR_MODEL_ROWS] = {
    {"coach0", 0},   {"coach1", 0},   {"referee0", 2}, {"referee1", 2},
    {"refereeR", 2}, {"refereeS", -1}, {"trainer1", 3}, {"coachBench", 0},
};
constexpr int kLoaderRequests = 20;
constexpr int kReflectionLightBlock = 2;
constexpr int kTexturePlacement = 1;
// Objects of the bench coach, one outfit each.
constexpr int kBenchInstances = 2;

bool WearsCoachOutfit(int row) { return row == ACTOR_COACH0 || row == ACTOR_COACH1 || row == ACTOR_COACH_BENCH; }

// Takes over the block: when no texture file comes of it, through a size of 0 or a failed
// allocation, the block is freed here.
CTextureFile* NewTextureFile(void* block, int32_t size) {
  CTextureFile* file = block && size > 0
                           ? RENDER_New<CTextureFile>("CTextureFile", block, static_cast<size_t>(size), true)
                           : nullptr;
  if (!file && block) MEM_free(block);
  return file;
}

}  // namespace

const ActorModelRowInfo* ACTORMODEL_Row(int row) {
  return row >= 0 && row < ACTOR_MODEL_ROWS ? &kRows[row] : nullptr;
}

ActorsFileManager::ActorsFileManager() = default;

ActorsFileManager::~ActorsFileManager() {
  loader.Release();
  ReleaseModels();
  ReleaseTextures();
}

void ActorsFileManager::StartLoad() {
  const int a = RUNTIME_rand();
  const int b = RUNTIME_rand();
  const int first = a % ACTOR_COACH_OUTFITS;
  std::snprintf(coachNames[0], sizeof coachNames[0], "coach%02d", first);
  // With b % 5 from 0 to 4 the step from the first outfit is 1 to 5, so the two never match: first
  // 5 and b % 5 = 3 give (3 + 5 + 1) % 7 = 2, hence coach05 and coach02.
  std::snprintf(coachNames[1], sizeof coachNames[1], "coach%02d", (b % 5 + first + 1) % ACTOR_COACH_OUTFITS);
}

void ActorsFileManager::Build() {
  if (!loader.Init(kLoaderRequests, 1, 0)) return;
  loader.AddFile(ACTOR_ARCHIVE, true);
  for (const ActorModelRowInfo& row : kRows) {
    RENDERFILE_RequestSplitModel(loader, row.name);
  }
  // The order must agree with the texture numbers in kRows and with GetResource.
  const char* textureNames[ACTOR_TEXTURE_FILES] = {coachNames[0], coachNames[1], "referee", "trainer"};
  char member[32];
  for (const char* name : textureNames) {
    std::snprintf(member, sizeof member, "%s%s", name, ".fsh");
    loader.Request(member, kTexturePlacement);
  }
  loader.ResolveAll();
  const int lightSlot = CRender::ShaderSlotOf("gpIrradiance");
  for (int row = 0; row < ACTOR_MODEL_ROWS; ++row) {
    if (models[row]) continue;
    void* light = row == ACTOR_REFEREE_REFLECTION ? CRender::GetIrradianceSlot(kReflectionLightBlock) : nullptr;
    // The reflection model is built with its own light block in the slot; push and pop share one
    // test, so the next row is built without it.
    if (light) CRender::PushShaderSlot(lightSlot, light);
    models[row] = RENDERFILE_BuildSplitModel(loader, kRows[row].name, ACTOR_ARCHIVE, &modelLists[row]);
    if (light) CRender::PopShaderSlot(lightSlot);
  }
  for (int t = 0; t < ACTOR_TEXTURE_FILES; ++t) {
    if (textures[t]) continue;
    std::snprintf(member, sizeof member, "%s%s", textureNames[t], ".fsh");
    int32_t size = 0;
    void* block = loader.Find(member, &size);
    textures[t] = NewTextureFile(block, size);
    if (textures[t])
      textures[t]->CreateTextures(false);
    else
      PRINT_print(PRINT_GRAPHICS, "ActorsFileManager::Build - no texture file '%s' in '%s'\n", member, ACTOR_ARCHIVE);
  }
  // The models keep their list blocks for drawing: the manager only forgets them.
  std::fill(std::begin(modelLists), std::end(modelLists), nullptr);
  loader.Release();
}

void* ActorsFileManager::GetResource(int index) {
  return index >= 0 && index < ACTOR_TEXTURE_FILES ? textures[index] : nullptr;
}

int ActorsFileManager::TextureFor(int row, bool skin) const {
  const int file = kRows[row].textureFile;
  if (file < 0 || !WearsCoachOutfit(row)) return file;
  // Skins after the first stay on the second outfit: a third one finds a count of 2, held to 1.
  // Plain instances need no limit here, as CreateInstance refuses at 2, where the sum would reach
  // the referee's texture file.
  return file + (skin ? std::min(built[row], 1) : built[row]);
}

CRenderObj* ActorsFileManager::CreateInstance(int row) {
  CRenderFastModel* model = Model(row);
  if (!model) return nullptr;
  if (WearsCoachOutfit(row) && built[row] >= kBenchInstances) {
    PRINT_print(PRINT_GRAPHICS, "ActorsFileManager::CreateInstance - '%s' has no outfit for a third object\n",
                kRows[row].name);
    return nullptr;
  }
  auto* instance = RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", model);
  if (!instance) return nullptr;
  OnInstanceCreated(instance);
  const int file = TextureFor(row, false);
  if (file >= 0) BindTexture(instance, file);
  // Counted only after success, so a failed creation does not use up an outfit.
  ++built[row];
  return instance;
}

RenderSkin* ActorsFileManager::CreateSkin(int row, CSkeleton* skeleton, int poseInstance) {
  CRenderFastModel* model = Model(row);
  if (!model) return nullptr;
  RenderSkin* skin = row == ACTOR_REFEREE_SHADOW
                         ? RENDER_New<ShadowObject>("ShadowObject", model, skeleton, poseInstance)
                         : RENDER_New<RenderSkin>("RenderSkin", model, skeleton, poseInstance);
  if (!skin) return nullptr;
  if (row != ACTOR_REFEREE_SHADOW) OnInstanceCreated(skin);
  const int file = TextureFor(row, true);
  if (file >= 0) BindTexture(skin, file);
  // The texture was chosen with the old count; raising it earlier would put the first coach in the
  // second outfit.
  ++built[row];
  return skin;
}

void ActorsFileManager::BindTexture(CRenderObjFastModel* object, int file) {
  if (object && file >= 0 && file < ACTOR_TEXTURE_FILES && textures[file]) object->SetTextureFile(textures[file]);
}

void ActorsFileManager::ReleaseTextures() {
  for (CTextureFile*& file : textures) {
    RENDER_Delete(file);
    file = nullptr;
  }
}

void ActorsFileManager::ReleaseModels() {
  for (CRenderFastModel*& model : models) {
    RENDER_Delete(model);
    model = nullptr;
  }
  // With the counts at 0, the first coach built over the next models wears the first outfit again.
  std::fill(std::begin(built), std::end(built), 0);
}
