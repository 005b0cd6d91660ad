/*
 * Loads a table of model rows into render models, skeletons and animation state, plays animations
 * on their instances and draws them. LoadSet walks the table, LoadRowFiles reads a row's files and
 * Load builds the row from the images. PlayAnimation hands a request to the row's request manager,
 * and DispatchEnd brings its end back to the caller's callback, finding the row and instance in
 * the request's tag. ResetAnimation then advances an instance and writes its bone matrices, and
 * RenderModel draws it. One set is loaded at a time, and kCallersImages decides whether the images
 * belong to the row or stay with the caller.
 */
#include "cmn/game/model_manager.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "anim/banks/anim_bank.h"
#include "anim/banks/keyed_bank.h"
#include "anim/objects/animation_bank.h"
#include "anim/requests/anim_request.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "cmn/ai/director/rotating_lights.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/scene_part_lists.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"

namespace {

constexpr uint32_t kAnimationPool = MEMCAT_ANIMATION;
constexpr uint32_t kModelsPool = MEMCAT_MODELS;
constexpr uint32_t kHighBlock = 0x100;
constexpr uint32_t kRenderPoolBit = 0x400;
// Play flags of PlayAnimation.
constexpr uint32_t kNoFrameCallback = 1u << 28;
constexpr uint32_t kPlayList = 1u << 29;
constexpr uint32_t kLoop = 1u << 30;
constexpr uint32_t kMirror = 1u << 31;

// An item that samples its animation at whole frames.
class WholeFrameItem : public CAnimQueueItem {
 public:
  // Time 7.9 is sampled as 7.0, so the base class gets no fraction between two frames.
  void Evaluate(float at, float* target) override { CAnimQueueItem::Evaluate(std::trunc(at), target); }
};

// A block of count entries of T, zeroed, tagged with this file and line; null for none.
template <class T>
T* NewArray(int count, int line) {
  // A row of no instances gets null arrays; Load takes null for a failed allocation only when
  // count is above 0.
  if (count <= 0) return nullptr;
  void* block = NSMEM_allocsrc(static_cast<int32_t>(sizeof(T)) * count, __FILE__, line, 0);
  if (block) std::memset(block, 0, sizeof(T) * static_cast<size_t>(count));
  return static_cast<T*>(block);
}

void FreeBlock(void* block) {
  if (block) MEM_free(block);
}

int32_t BlockSize(void* block) { return block ? MEM_size(block) : 0; }

// "%s<suffix>" loaded with the pool word; null for no base name.
void* LoadFile(const char* base, const char* suffix, uint32_t pool) {
  if (!base || !base[0]) return nullptr;
  char path[256];
  // snprintf returns the length the full name needs, so 256 or more means the path was cut and
  // would name another file.
  if (std::snprintf(path, sizeof path, "%s%s", base, suffix) >= static_cast<int>(sizeof path)) {
    PRINT_print(PRINT_GRAPHICS, "CModelManager::LoadRowFiles - the name '%s' is too long\n", base);
    return nullptr;
  }
  return FILELOC_loadpack(path, pool);
}

const ModelRowDescription kEmptyDescription = {nullptr, "", "", "", "", 0, CModelManager::kCallersImages |
                                                                              CModelManager::kEmptyRow, 0};

}  // namespace

float* CModelPart::GetPose(int kind, int argument) {
  const bool wantsGlobals = kind == CSkeleton::kSkinMatrices || kind == CSkeleton::kGlobalMatrices;
  if (wantsGlobals && sqtPose && mirrorBone >= 0 && mirrorBone < boneCount) {
    UpdateRoot(argument);
    // The column may be negated once per rebuild: a second pass over the same matrices would
    // restore the old sign. The stamp test therefore guards both steps, and the base class's
    // GetPose comes after them.
    if (sqtStamp != matrixStamp) {
      UpdateGlobals();
      // Matrices are 16 floats long, so mirror bone 3 starts at float 48 and floats 48, 52, 56 and
      // 60 change sign.
      float* m = globalMatrices + mirrorBone * 16;
      for (int row = 0; row < 4; ++row) m[4 * row] = -m[4 * row];
    }
  }
  return CAnimPart::GetPose(kind, argument);
}

CAnimPart* CModelPartList::NewPart() { return new CModelPart(); }

CAnimQueueItem* CModelPoseSet::NewItem() { return new WholeFrameItem(); }

CModelManager::CModelManager() {
  std::memset(rows, 0, sizeof rows);
  ResetTables();
}

CModelManager::~CModelManager() { UnloadAll(); }

CModelManager& CModelManager::Get() {
  // Never destroyed: at exit the heaps its rows lived in may be gone already.
  static CModelManager& manager = *new CModelManager();
  return manager;
}

void CModelManager::ResetTables() {
  // Rows not filled in below keep a null model, which LoadSet treats like an empty row.
  for (ModelRowDescription& d : set0) d = ModelRowDescription{nullptr, nullptr, nullptr, nullptr, nullptr, 0, 0, 0};
  // 0x4CA is kSceneAttachedPartList (0x400), kSceneRequests (0x80), kIndexed (0x40), kSplitModule
  // (0x8) and kAnimated (0x2). The row therefore loads an .ord and .orl pair, skeleton and bank .o
  // files and a .map index.
  set0[0] = {"player2", "player2", "fefluff/play_an", "gamedata/skel", "fefluff/play", 1, 0x4CA, 0};
  set0[1] = {"goalie2", "goalie2", "fefluff/play_an", "gamedata/skel", "fefluff/play", 1, 0x4CA, 0};
  set0[2] = {nullptr, nullptr, nullptr, nullptr, nullptr, 0, kEmptyRow, 0};
  set0[3] = set0[2];
  set1[0] = set0[2];
}

void CModelManager::LoadSet(int set, CTexture* setTexture, CClock* setClock) {
  if (set != 0 && set != 1) {
    PRINT_print(PRINT_GRAPHICS, "CModelManager::LoadSet - no set %d\n", set);
    return;
  }
  // A different texture or clock passed for the set already loaded is ignored; call UnloadAll
  // first to change them.
  if (currentSet == set) return;
  if (currentSet != -1) UnloadAll();
  currentSet = set;
  clock = setClock;
  table = set == 0 ? set0 : set1;
  rowCount = set == 0 ? kSet0Rows : kSet1Rows;
  texture = setTexture;
  CSkeleton::InitMaxBones(kMaxBones);
  // Remembers the hold on the shared bone buffer, so that UnloadAll releases it once and does
  // nothing to it when no set was loaded.
  holdsBoneBuffer = true;
  // The slot must hold the texture while the models are created, so the push spans the whole row
  // loop. A return added before the matching pop would leave the slot stack unbalanced.
  CRender::PushShaderSlot(kTextureSlot, texture);
  int row = 0;
  for (; row < rowCount; ++row) {
    ModelRowDescription& d = table[row];
    if (d.flags & kEndOfTable) break;
    if ((d.flags & kEmptyRow) || !d.model) {
      ClearRow(row);
      continue;
    }
    LoadRowFiles(row, d.model, d.animation, d.skeleton, d.map, d.count, d.flags);
    // FindRow compares hashes, so a name has to be in the table before the set is loaded.
    if (d.name) d.nameHash = NameHashToText(d.name);
  }
  // The end row keeps its record; the rows after it are reset.
  if (row < rowCount) ClearRow(row);
  // With the end mark at row 10 of set 0, rows 11 to 259 are overwritten with the empty
  // description. This changes the table itself, so entries placed behind an end row have to be
  // written again before a later load.
  for (++row; row < rowCount; ++row) {
    ClearRow(row);
    table[row] = kEmptyDescription;
  }
  if (set == 1) {
    for (row = 0; row < rowCount; ++row) {
      const Row& r = rows[row];
      for (int i = 0; i < r.count; ++i) {
        if (!r.objects || !r.objects[i]) continue;
        r.objects[i]->SetRenderState(2, 1);
        if (r.flags & kRotatingLights) r.objects[i]->SetStateValue(0, kSet1Ambient);
      }
    }
  }
  CRender::PopShaderSlot(kTextureSlot);
  CRotatingLights::Create();
}

void CModelManager::LoadRowFiles(int row, const char* model, const char* animation, const char* skeleton,
                                 const char* map, int count, uint32_t flags) {
  if (row < 0 || row >= rowCount) {
    PRINT_print(PRINT_GRAPHICS, "CModelManager::LoadRowFiles - no row %d in the set\n", row);
    return;
  }
  void *modelImage = nullptr, *secondImage = nullptr, *animationImage = nullptr, *skeletonImage = nullptr,
       *mapImage = nullptr;
  // No archive is ever attached: rows that want one get no files.
  if (!(flags & kFromArchive)) {
    // The index is read for animated rows alone: kIndexed without kAnimated loads no map.
    if (flags & kAnimated) {
      skeletonImage = LoadFile(skeleton, ".o", kAnimationPool | kRenderPoolBit);
      animationImage = LoadFile(animation, ".o", kAnimationPool | kRenderPoolBit);
      if (flags & kIndexed) mapImage = LoadFile(map, ".map", kAnimationPool);
    }
    if (flags & kSplitModule) {
      modelImage = LoadFile(model, ".ord", kModelsPool | kRenderPoolBit);
      secondImage = LoadFile(model, ".orl", kModelsPool | kHighBlock | kRenderPoolBit);
    } else {
      modelImage = LoadFile(model, ".o", kModelsPool | kRenderPoolBit);
    }
  }
  Load(row, modelImage, BlockSize(modelImage), secondImage, BlockSize(secondImage), animationImage,
       BlockSize(animationImage), skeletonImage, BlockSize(skeletonImage), mapImage, BlockSize(mapImage), count, flags);
  if (!(flags & kCallersImages)) FreeBlock(mapImage);
}

void CModelManager::BuildAnimation(Row& r, void* animationImage, int32_t animationSize, int32_t skeletonSize,
                                   void* mapImage, int32_t mapSize, int count) {
  // The order follows what each object is built on: parts on the skeleton, requests on the poses
  // and parts, bounds on the bank's module. The bank must be loaded before it resolves the index.
  r.skeleton = new CSkeleton();
  if (r.skeletonImage) r.skeleton->Load(r.skeletonImage, skeletonSize);
  if (r.flags & kScenePartList)
    r.parts = SCENE_NewPartList();
  else if (r.flags & kSceneAttachedPartList)
    r.parts = SCENE_NewAttachedPartList();
  else
    r.parts = new CModelPartList();
  if (r.parts) r.parts->Create(r.skeleton, count);
  if (r.flags & kWholeFramePoses)
    r.poses = new CModelPoseSet(this);
  else
    r.poses = new CModelRowPoseSet(this);
  r.poses->Create(2 * count, clock, clock);
  r.requests = (r.flags & kSceneRequests) ? SCENE_NewRequestManager() : new CAnimRequestManager();
  if (r.requests) r.requests->Create(count, r.poses, r.parts);
  r.bank = AnimBank_Construct();
  if (r.bank && animationImage) AnimBank_LoadSkeleton(r.bank, animationImage, animationSize);
  r.bounds = new QXGLAnim::ModuleBounds(r.bank ? r.bank->Module() : nullptr);
  r.poses->SetObjectSource(nullptr, r.bounds);
  if (!(r.flags & kIndexed)) return;
  r.index = new KeyedBank();
  // A map shorter than one entry is skipped, and the division drops an incomplete entry at the
  // end.
  if (mapImage && mapSize >= kIndexEntryBytes) KeyedBank_ReadIndex(r.index, mapImage, mapSize, mapSize / kIndexEntryBytes);
  if (r.bank) r.bank->Resolve(r.index);
  // The resolved table holds what the game plays; the index image may go now.
  KeyedBank_Clear(r.index);
}

void CModelManager::Load(int row, void* modelImage, int32_t modelSize, void* secondImage, int32_t secondSize,
                         void* animationImage, int32_t animationSize, void* skeletonImage, int32_t skeletonSize,
                         void* mapImage, int32_t mapSize, int count, uint32_t flags) {
  if (row < 0 || row >= rowCount) {
    PRINT_print(PRINT_GRAPHICS, "CModelManager::Load - no row %d in the set\n", row);
    return;
  }
  // The old row is taken down before its record is overwritten. The images passed in must not be
  // those the loaded row owns, since this frees them.
  UnloadRow(row);
  Row& r = rows[row];
  const bool callers = (flags & kCallersImages) != 0;
  r.flags = flags;
  r.skeletonImage = skeletonImage;
  if (count < 0) count = 0;
  // An instance is the low 16 bits of its requests' tags.
  if (count > kMaxInstances) {
    PRINT_print(PRINT_GRAPHICS, "CModelManager::Load - %d instances of row %d cut to %d\n", count, row, kMaxInstances);
    count = kMaxInstances;
  }
  // Replaces even the sizes LoadRowFiles measured; -1 makes the loaders go by the heap block's own
  // size.
  if (!callers) animationSize = skeletonSize = -1;
  if (flags & kAnimated) {
    BuildAnimation(r, animationImage, animationSize, skeletonSize, mapImage, mapSize, count);
  } else if (!callers) {
    // Without animation the row keeps none of these images.
    FreeBlock(animationImage);
    // The row's pointer is cleared along with the block so that it does not dangle. The index
    // image is not freed here, as LoadRowFiles does that after Load returns.
    FreeBlock(skeletonImage);
    r.skeletonImage = nullptr;
  }
  char name[CRenderFastModel::kNameBytes];
  std::snprintf(name, sizeof name, "MODELMAN: %d", row);
  // The last argument hands the blocks to the model unless they are the caller's.
  if (modelImage && (flags & kSplitModule))
    r.model = RENDER_New<CRenderFastModel>("CRenderFastModel", name, modelImage, static_cast<uint32_t>(modelSize),
                                           secondImage, static_cast<uint32_t>(secondSize), !callers);
  else if (modelImage)
    r.model = RENDER_New<CRenderFastModel>("CRenderFastModel", name, modelImage, static_cast<uint32_t>(modelSize),
                                           !callers);
  // Blocks no model took over are freed here: both when there is no model, and the second when the
  // model was made from a single block.
  if (!r.model && !callers) {
    FreeBlock(modelImage);
    FreeBlock(secondImage);
  } else if (r.model && !(flags & kSplitModule) && !callers) {
    FreeBlock(secondImage);
  }
  r.count = count;
  r.objects = NewArray<CRenderObjFastModel*>(count, __LINE__);
  r.callbacks = NewArray<EndCallback>(count, __LINE__);
  r.arguments = NewArray<void*>(count, __LINE__);
  r.lists = NewArray<const void*>(count, __LINE__);
  if (count > 0 && (!r.objects || !r.callbacks || !r.arguments || !r.lists)) {
    PRINT_print(PRINT_GRAPHICS, "CModelManager::Load - no room for %d instances of row %d\n", count, row);
    // With a count of 0 ValidInstance refuses every instance of the row, while the arrays that
    // were allocated stay recorded for UnloadRow to free.
    r.count = 0;
    return;
  }
  for (int i = 0; i < count; ++i)
    r.objects[i] = RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", r.model);
}

int CModelManager::FindRow(const char* name) const {
  if (!name) return -1;
  const uint32_t hash = NameHashToText(name);
  for (int row = 0; row < rowCount; ++row)
    if (table[row].name && table[row].nameHash == hash) return row;
  return -1;
}

bool CModelManager::ValidInstance(int row, int instance) const {
  // Guards the per-instance arrays. The row is tested before rows[row] is read, and an unloaded
  // row fails because ClearRow left its count at 0.
  return row >= 0 && row < rowCount && instance >= 0 && instance < rows[row].count && rows[row].objects;
}

CRenderObjFastModel* CModelManager::GetModel(int row, int instance) const {
  return ValidInstance(row, instance) ? rows[row].objects[instance] : nullptr;
}

bool CModelManager::PlayAnimation(int row, int instance, int animation, uint32_t flags, EndCallback callback,
                                  void* argument, float blend, int n) {
  if (!ValidInstance(row, instance)) {
    PRINT_print(PRINT_GRAPHICS, "CModelManager::PlayAnimation - no instance %d of row %d\n", instance, row);
    return false;
  }
  Row& r = rows[row];
  // Callbacks are kept per instance, not per request, and are replaced before the new request
  // starts. If an older request of this instance ends afterwards, the new callback is the one
  // called; EndingRequest tells it which request is ending.
  r.callbacks[instance] = callback;
  r.arguments[instance] = argument;
  const void* data = nullptr;
  // For an indexed row the animation is a key of the resolved table, otherwise a number within the
  // bank's slot 0.
  if (r.flags & kIndexed) {
    data = KeyedBank_Get(r.bank, animation);
  } else if (CAnimBankSlot* slot = r.bank ? r.bank->SlotAt(0) : nullptr) {
    data = slot->GetAnim(animation);
  }
  CAnimRequest* request = r.requests ? r.requests->GetRequest(instance) : nullptr;
  if (!request) return false;
  request->ClearHeadFlag();
  // The two parts are added, not ORed, as 1 + 1 has to give 2. Flags of 0 give 2, kNoFrameCallback
  // alone 1, kLoop alone 18 and both together 17.
  uint32_t mode = ((flags & kNoFrameCallback) ? 0u : 1u) + ((flags & kLoop) ? 17u : 1u);
  if (flags & kMirror) mode |= kItemMirrored;
  // Row 2, instance 5 gives 131077, which DispatchEnd splits back into 2 and 5. An instance of
  // 65536 would carry into the row's half, hence kMaxInstances.
  const int32_t tag = instance + row * 65536;
  if (flags & kPlayList) {
    // Play gets the address of this entry, so the one-element list lives in the row and not on the
    // stack. For the blend length, a blend of 0.5 and n of 8 give 4 frames.
    r.lists[instance] = data;
    request->Play(&r.lists[instance], 1, tag, mode, blend, 0.0f, blend * static_cast<float>(n), DispatchEnd);
  } else {
    request->Set(data, tag, mode, blend, 0.0f, DispatchEnd);
  }
  request->Start();
  return true;
}

void CModelManager::DispatchEnd(CAnimQueueItem* item) {
  // Items whose set is not a row pose set have no owning manager, and their end is ignored.
  auto* set = item ? dynamic_cast<CModelRowPoseSet*>(item->set) : nullptr;
  CModelManager* manager = set ? set->owner : nullptr;
  if (!manager) return;
  const int row = item->userValue >> 16 & 0xFFFF, instance = item->userValue & 0xFFFF;
  if (!manager->ValidInstance(row, instance)) return;
  const Row& r = manager->rows[row];
  if (!r.callbacks[instance]) return;
  // Saved and put back, so that if the callback leads to another dispatch, the outer request is
  // current again afterwards. No field of the row is read after the call, and that should stay so,
  // because the callback may change the row.
  const CAnimRequest* before = manager->endingRequest;
  manager->endingRequest = item->request;
  r.callbacks[instance](r.arguments[instance]);
  manager->endingRequest = before;
}

void CModelManager::ResetAnimation(int row, int instance) {
  if (!ValidInstance(row, instance)) return;
  Row& r = rows[row];
  CAnimRequest* request = r.requests ? r.requests->GetRequest(instance) : nullptr;
  if (!request) return;
  // Advancing comes first so that the matrices belong to the new time and not to the previous one.
  request->Advance();
  if (r.skeleton) r.skeleton->GetBoneMatrices(instance, CSkeleton::kSkinMatrices, 1);
}

void CModelManager::RenderModel(int row, int instance, const Matrix4* matrix) {
  CRenderObjFastModel* object = GetModel(row, instance);
  if (!object) return;
  const uint32_t flags = rows[row].flags;
  object->matrix = matrix ? *matrix : g_IdentityMatrix4;
  // Either grey flag selects kGreyEnvironment, and other rows push 0, so a row never inherits the
  // value of the one drawn before it. The pop below restores the earlier state.
  CRender::PushStateValue(1, (flags & (kEnvironmentGrey | kEnvironmentGrey2)) ? kGreyEnvironment : 0u);
  if ((flags & kRotatingLights) && CRotatingLights::Get()) CRotatingLights::Get()->Apply(object);
  object->Render();
  CRender::PopStateValue(1);
}

void CModelManager::UnloadRow(int row) {
  if (row < 0 || row >= rowCount) return;
  Row& r = rows[row];
  // The texture given to LoadSet is still used here, so it must outlive the loaded set.
  QXGL::TAR* tar = texture && r.count > 0 ? texture->GetTAR() : nullptr;
  // A row that was never loaded is all zeros and passes through without work, which lets Load and
  // UnloadAll call this on any row of the set.
  for (int i = 0; r.objects && i < r.count; ++i) {
    if (!r.objects[i]) continue;
    if (tar) r.objects[i]->ReplaceTAR(tar);
    CRenderObj::Delete(r.objects[i]);
  }
  FreeBlock(r.objects);
  FreeBlock(r.callbacks);
  FreeBlock(r.arguments);
  FreeBlock(r.lists);
  // Requests first: they return their items to the pose set and leave the part list.
  delete r.requests;
  delete r.poses;
  delete r.parts;
  if (r.skeleton) {
    // The image is freed after the skeleton loaded from it is gone. A row without a skeleton has
    // nothing to free, as Load already released the image.
    r.skeleton->Release();
    delete r.skeleton;
    if (!(r.flags & kCallersImages)) FreeBlock(r.skeletonImage);
  }
  if (r.bank) {
    r.bank->Clear();
    delete r.bank;
  }
  delete r.bounds;
  if (r.index) KeyedBank_Free(r.index);
  delete r.index;
  // An owned model frees both blocks of its module.
  RENDER_Delete(r.model);
  ClearRow(row);
}

// Forgets the pointers without freeing them, so the row must be unloaded or empty beforehand. Row
// has to remain plain data for memset to be valid; a member with a constructor would break this.
void CModelManager::ClearRow(int row) { std::memset(&rows[row], 0, sizeof(Row)); }

void CModelManager::UnloadAll() {
  CRotatingLights::Release();
  for (int row = 0; row < rowCount; ++row) UnloadRow(row);
  if (holdsBoneBuffer) QXGLAnimationBuffer_Release();
  holdsBoneBuffer = false;
  // Cleared after the loop because UnloadRow reads it. The table and rowCount keep their values,
  // so Description and FindRow still answer for the set just unloaded.
  texture = nullptr;
  currentSet = -1;
}

const ModelRowDescription* CModelManager::Description(int row) const {
  // rowCount is 0 until the first LoadSet, so the null table is not indexed before then.
  return row >= 0 && row < rowCount ? &table[row] : nullptr;
}

uint32_t CModelManager::RowFlags(int row) const { return row >= 0 && row < rowCount ? rows[row].flags : 0; }

int CModelManager::RowInstances(int row) const { return row >= 0 && row < rowCount ? rows[row].count : 0; }

// Besides rows outside the set, rows loaded without kAnimated give null here and in the three
// getters below, since BuildAnimation is what fills those fields.
CAnimRequestManager* CModelManager::GetRequestManager(int row) const {
  return row >= 0 && row < rowCount ? rows[row].requests : nullptr;
}

CAnimPartList* CModelManager::GetPartList(int row) const {
  return row >= 0 && row < rowCount ? rows[row].parts : nullptr;
}

CSkeleton* CModelManager::GetSkeleton(int row) const {
  return row >= 0 && row < rowCount ? rows[row].skeleton : nullptr;
}

CAnimBank* CModelManager::GetBank(int row) const { return row >= 0 && row < rowCount ? rows[row].bank : nullptr; }
