/*
 * Builds and runs the animation objects of one model. LoadRig turns names into loaded blocks and
 * hands them to Build, which takes them over, picks an own or the shared bank, and calls
 * BuildFigure for the body and again for an optional face, which AttachFace then hangs on the
 * body. StartAnimation replaces the running animation with one found by number, EvaluatePose
 * advances it, and the frame and length getters read the same request. Rigs that use the shared
 * bank are counted in a file-level variable, which Build raises and Destroy lowers.
 */
#include "cmn/fesystem/fe_actor_rig.h"

#include <cstdio>
#include <string_view>

#include "anim/banks/anim_bank.h"
#include "anim/objects/animation_bank.h"
#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/pool/bone_mask.h"
#include "anim/requests/anim_queue_item.h"
#include "anim/requests/anim_request.h"
#include "anim/skeleton/skeleton.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

// Null while no rig uses it. sharedUsers counts the rigs holding this bank, and the Destroy that
// brings it to 0 deletes the bank.
CAnimBank* sharedBank = nullptr;
int sharedUsers = 0;

void FreeBlock(void*& block) {
  if (block) MEM_free(block);
  block = nullptr;
}

// "%s<suffix>" of name loaded with flags; null for no name or no file.
void* LoadNamed(const char* name, const char* suffix, uint32_t flags) {
  if (!name) return nullptr;
  char path[256];
  // snprintf returns the length the whole path would need, so a cut path is refused instead of
  // naming another file. With ".map" a name of 251 characters makes 255 and fits; one of 252 makes
  // 256 and does not.
  if (std::snprintf(path, sizeof path, "%s%s", name, suffix) >= static_cast<int>(sizeof path)) {
    PRINT_print(PRINT_GRAPHICS, "FEActorRig::LoadRig - name too long: %s\n", name);
    return nullptr;
  }
  return FILELOC_load(path, flags);
}

}  // namespace

CAnimBank* FEActorRig::SharedBank() { return sharedBank; }
int FEActorRig::SharedUsers() { return sharedUsers; }

// Each object is created over earlier ones: the parts on the skeleton, the request manager on the
// pose set and parts. bounds must exist before the call, as the pose set is given it.
void FEActorRig::BuildFigure(Figure& figure, CAnimPartList* parts, void* module, CClock* clock) {
  figure.skeleton = new CSkeleton();
  figure.skeleton->Load(module, -1);
  figure.parts = parts;
  figure.parts->Create(figure.skeleton, 1);
  figure.poses = new CAnimPoseSet();
  figure.poses->Create(2, clock, clock);
  figure.poses->SetObjectSource(nullptr, bounds);
  figure.requests = new CAnimRequestManager();
  figure.requests->Create(1, figure.poses, figure.parts);
}

bool FEActorRig::Build(void* skeletonModule, void* faceSkeletonModule, void* animationModule, void* bankIndex,
                       bool share, CClock* clock) {
  Destroy();
  // The blocks belong to Build even when it fails: all four are freed here, so a caller must not
  // touch them after either result. A null animation module is accepted as long as a shared bank
  // exists.
  if (!skeletonModule || (!animationModule && !sharedBank)) {
    PRINT_print(PRINT_GRAPHICS, "FEActorRig::Build - %s missing\n", skeletonModule ? "animation bank" : "skeleton");
    FreeBlock(skeletonModule);
    FreeBlock(faceSkeletonModule);
    FreeBlock(animationModule);
    FreeBlock(bankIndex);
    return false;
  }
  if (animationModule) {
    bank = AnimBank_Construct();
    AnimBank_LoadSkeleton(bank, animationModule, -1);
    if (share && !sharedBank) sharedBank = bank;
  } else {
    bank = sharedBank;
  }
  // Covers both ways of holding the shared bank: taking the existing one and having just become
  // it. An own bank beside an existing shared one is not counted, and Destroy tells them apart by
  // the same comparison.
  if (bank == sharedBank) ++sharedUsers;
  bounds = new QXGLAnim::ModuleBounds(bank->Module());
  skeletonImage = skeletonModule;
  BuildFigure(bodyFigure, new CAnimPartList(), skeletonImage, clock);
  body = bodyFigure.skeleton;
  indexImage = bankIndex;
  if (indexImage) KeyedBank_ReadIndex(&index, indexImage, MEM_size(indexImage), -1);
  if (faceSkeletonModule) {
    faceImage = faceSkeletonModule;
    BuildFigure(faceFigure, new CAnimAttachedPartList(), faceImage, clock);
    face = faceFigure.skeleton;
    AttachFace();
  }
  return true;
}

void FEActorRig::AttachFace() {
  CAnimPart* facePart = FacePart();
  CAnimPart* bodyPart = BodyPart();
  if (!facePart || !bodyPart || !facePart->attachment) return;
  const int head = body->FindBone("head");
  if (head >= 0) facePart->attachment->SetParent(bodyPart, head);
  else PRINT_print(PRINT_GRAPHICS, "FEActorRig::Build - no head bone: the face hangs free\n");
  for (const char* name : {"head", "neck", "upback"}) {
    const int bone = body->FindBone(name);
    if (bone >= 0) BoneMask_Set(&facePart->attachment->mask, bone, true);
  }
}

bool FEActorRig::LoadRig(const char* skeleton, const char* faceSkeleton, const char* animation, const char* bankName,
                         CClock* clock) {
  char animationPath[256] = "";
  if (animation) std::snprintf(animationPath, sizeof animationPath, "%s.o", animation);
  // Decided before loading, so the module is not read a second time: "fe/play_an" becomes
  // "fe/play_an.o", which matches, and the null module tells Build to use the shared bank.
  const bool shared = sharedBank && std::string_view(animationPath) == kSharedAnimation;
  void* skeletonModule = LoadNamed(skeleton, ".o", kModuleFlags);
  void* faceModule = LoadNamed(faceSkeleton, ".o", kModuleFlags);
  void* animationModule = shared ? nullptr : LoadNamed(animation, ".o", kModuleFlags);
  void* indexBlock = LoadNamed(bankName, ".map", kIndexFlags);
  return Build(skeletonModule, faceModule, animationModule, indexBlock,
               std::string_view(animationPath) == kSharedAnimation, clock);
}

CAnimPart* FEActorRig::BodyPart() const { return bodyFigure.parts ? bodyFigure.parts->GetPart(0) : nullptr; }
CAnimPart* FEActorRig::FacePart() const { return faceFigure.parts ? faceFigure.parts->GetPart(0) : nullptr; }
CAnimRequest* FEActorRig::BodyRequest() const {
  return bodyFigure.requests ? bodyFigure.requests->GetRequest(0) : nullptr;
}

// The index turns the number into a name, and the bank's slots are searched in order for it; the
// first slot that knows the name wins. Null when either step fails.
const void* FEActorRig::Animation(int number) const {
  char name[kIndexEntryBytes + 1];
  if (!bank || !KeyedBank_EntryName(&index, number, name)) return nullptr;
  for (int32_t i = 0; i < bank->GetCount(); ++i) {
    const CAnimBankSlot* slot = bank->SlotAt(i);
    if (const void* data = slot ? slot->FindByName(name) : nullptr) return data;
  }
  return nullptr;
}

bool FEActorRig::StartAnimation(int number, float speed, uint32_t flags, bool hold) {
  CAnimRequest* request = BodyRequest();
  const void* data = Animation(number);
  if (!request || !data) {
    PRINT_print(PRINT_GRAPHICS, "FEActorRig::StartAnimation - no animation %d\n", number);
    return false;
  }
  request->ClearQueue();
  // Flags of 16 give 3 | 16 = 19 without hold and 27 with it. The queue is cleared above, so the
  // new animation replaces whatever was playing.
  request->Set(data, number, kPlayMode | flags | (hold ? kHoldFlag : 0u), speed, 0.0f, nullptr);
  request->Start();
  handle = number;
  return true;
}

bool FEActorRig::IsPlaying() const {
  const CAnimRequest* request = BodyRequest();
  return request && request->head && !request->head->Finished();
}

float FEActorRig::GetLength() const {
  const CAnimRequest* request = BodyRequest();
  return request && request->head ? request->head->frameCount : 0.0f;
}

float FEActorRig::GetFrame() const {
  const CAnimRequest* request = BodyRequest();
  return request && request->head ? request->head->frame : 0.0f;
}

void FEActorRig::EvaluatePose() {
  CAnimRequest* request = BodyRequest();
  if (!request) return;
  request->Advance();
  body->GetBoneMatrices(0, CSkeleton::kSkinMatrices, 1);
}

void FEActorRig::DestroyFigure(Figure& figure) {
  // Requests first: they return their items to the pose set and leave the part list.
  delete figure.requests;
  delete figure.poses;
  delete figure.parts;
  if (figure.skeleton) {
    figure.skeleton->Release();
    delete figure.skeleton;
  }
  figure = Figure{};
}

void FEActorRig::Destroy() {
  if (CAnimRequest* request = BodyRequest()) request->ClearQueue();
  // The face part has the body part as its parent, so the face goes first. The skeleton images,
  // bounds and bank are freed only after the figures built from them.
  DestroyFigure(faceFigure);
  DestroyFigure(bodyFigure);
  body = face = nullptr;
  FreeBlock(faceImage);
  FreeBlock(skeletonImage);
  KeyedBank_Clear(&index);
  FreeBlock(indexImage);
  delete bounds;
  bounds = nullptr;
  if (bank && bank == sharedBank) {
    if (--sharedUsers == 0) {
      delete sharedBank;
      sharedBank = nullptr;
    }
  } else {
    delete bank;
  }
  bank = nullptr;
  handle = -1;
}
