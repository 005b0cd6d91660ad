// The figures are skinned to the bones of "gamedata/skel.o" in their rest
// pose: they are not posed from their animations.
#include "cmn/render_qxgl/scene_figures.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <string>

#include "anim/skeleton/skeleton.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/render_qxgl/player_object_set.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/render_obj.h"
#include "platform/files/bigfile.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

constexpr char kPlayersArchive[] = "gamedata/players.viv";
constexpr char kPlayerModel[] = "player2";
constexpr char kGoalieModel[] = "goalie2";
// Handles outside this list, the referee's 40 included, get the skater model.
constexpr int kGoalieHandles[] = {18, 19, 38, 39};
constexpr char kSkeletonModule[] = "gamedata/skel.o";
constexpr uint32_t kModelsPoolWord = MEMCAT_MODELS | 0x400;
constexpr uint32_t kAnimationPoolWord = MEMCAT_ANIMATION | 0x400;
constexpr int kRefereeHandle = 40;

// A copy of an archive member in a block of its own (the loader relocates
// in place and wants its blocks aligned); null when missing.
void* CopyMember(const uint8_t* archive, size_t archiveSize, const std::string& name, uint32_t* size) {
  const uint8_t* data = BIGF_databyname(archive, archiveSize, name.c_str(), size);
  // The size is read only once the member is found. A missing member, an empty one and a failed
  // allocation all end in the same message and null.
  void* block = data && *size > 0 ? MEM_alloc(name.c_str(), static_cast<int32_t>(*size), kModelsPoolWord) : nullptr;
  if (!block) {
    PRINT_print(PRINT_GRAPHICS, "SceneFigures::Build - no member '%s' in '%s'\n", name.c_str(), kPlayersArchive);
    return nullptr;
  }
  std::memcpy(block, data, *size);
  return block;
}

// The skater or goalie model of a handle from its two blocks in the players' archive image.
CRenderFastModel* NewPlayerModel(const uint8_t* archive, size_t archiveSize, int handle) {
  const bool goalie = std::find(std::begin(kGoalieHandles), std::end(kGoalieHandles), handle) != std::end(kGoalieHandles);
  const char* name = goalie ? kGoalieModel : kPlayerModel;
  uint32_t firstSize = 0, secondSize = 0;
  void* first = CopyMember(archive, archiveSize, std::string(name) + ".ord", &firstSize);
  // The second block is tried only after the first succeeded, so a null second covers both
  // failures and the branch below has at most one block to free.
  void* second = first ? CopyMember(archive, archiveSize, std::string(name) + ".orl", &secondSize) : nullptr;
  if (!second) {
    if (first) MEM_free(first);
    return nullptr;
  }
  return RENDER_New<CRenderFastModel>("CRenderFastModel", name, first, firstSize, second, secondSize, true);
}

}  // namespace

bool RestPoseSkeleton::Load() {
  // Get also requires a bound skeleton, so a half-finished earlier load does not count as loaded.
  if (Get()) return true;
  // Drops the remains of a failed attempt before the pointers are overwritten.
  Release();
  image = FILELOC_loadquiet(kSkeletonModule, kAnimationPoolWord);
  if (!image) {
    PRINT_print(PRINT_GRAPHICS, "RestPoseSkeleton::Load - '%s' did not load\n", kSkeletonModule);
    return false;
  }
  skeleton = RENDER_New<CSkeleton>("CSkeleton");
  if (skeleton) skeleton->Load(image, -1);
  if (!Get()) PRINT_print(PRINT_GRAPHICS, "RestPoseSkeleton::Load - no skeleton in '%s'\n", kSkeletonModule);
  return Get() != nullptr;
}

void RestPoseSkeleton::Release() {
  // The skeleton was loaded from the image, so it goes before the memory under it is freed.
  // Nulling both pointers lets Load start afresh.
  if (skeleton) skeleton->Release();
  RENDER_Delete(skeleton);
  skeleton = nullptr;
  if (image) MEM_free(image);
  image = nullptr;
}

void SceneFigures::Build(CRenderObjNamedGroup* scene) {
  // A loaded skeleton also marks Build as done, which prevents a second set of figures. After a
  // missing archive, too, Release must come before another try.
  if (!scene || skeleton.Get() || !skeleton.Load()) return;
  void* archive = FILELOC_loadquiet(kPlayersArchive, kModelsPoolWord);
  if (!archive) {
    PRINT_print(PRINT_GRAPHICS, "SceneFigures::Build - '%s' did not load\n", kPlayersArchive);
    return;
  }
  const auto archiveSize = static_cast<size_t>(MEM_size(archive));
  // Each figure draws its own model's first variation.
  for (int handle = 0; handle < RENDER_PLAYER_OBJECTS; ++handle) {
    CRenderFastModel* model = NewPlayerModel(static_cast<const uint8_t*>(archive), archiveSize, handle);
    RenderSkin* figure = model ? RENDER_New<RenderSkin>("RenderSkin", model, skeleton.Get(), 0) : nullptr;
    if (!figure) {
      RENDER_Delete(model);
      // Stops at the first failure: figures already appended stay, and later handles remain null,
      // which Place and the counters allow for.
      break;
    }
    models[handle] = model;
    figures[handle] = figure;
    // Hidden until Place finds the person on the ice, so no figure shows at an unset position.
    figure->visible = 0;
    scene->Append(figure);
  }
  // Each model got copies of its members, so the archive image is no longer needed.
  MEM_free(archive);
}

void SceneFigures::Place() {
  for (int handle = 0; handle < RENDER_PLAYER_OBJECTS; ++handle) {
    RenderSkin* figure = figures[handle];
    if (!figure) continue;
    const CAIObject* person = AI_WorldExists() ? AI_GetObject(handle) : nullptr;
    // The referee needs only a figure in the match world; any other handle, such as goalie 18,
    // must also be in an on-ice slot.
    const bool onIce = person && person->Figure() && (handle == kRefereeHandle || ACTOR_IsInOnIceSlot(handle));
    figure->visible = onIce ? 1 : 0;
    if (onIce) figure->matrix = PLAYEROBJ_FigureMatrix(*person);
  }
}

void SceneFigures::Release() {
  // Figures go before the models and the skeleton they were made from. Looping by reference makes
  // the null land in the array, so a repeated Release finds no stale pointers.
  for (RenderSkin*& figure : figures) {
    CRenderObj::Delete(figure);
    figure = nullptr;
  }
  for (CRenderFastModel*& model : models) {
    RENDER_Delete(model);
    model = nullptr;
  }
  skeleton.Release();
}

int SceneFigures::Built() const {
  int count = 0;
  for (const RenderSkin* figure : figures) count += figure ? 1 : 0;
  return count;
}

// Reflects the last Place, so it is 0 straight after Build.
int SceneFigures::Shown() const {
  int count = 0;
  for (const RenderSkin* figure : figures) count += figure && figure->visible ? 1 : 0;
  return count;
}
