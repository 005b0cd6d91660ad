/*
 * Plays the shatter animation of one glass piece and draws the piece's model where its bone has
 * got to. Build copies the modules and chains bank, skeleton, parts, poses and a single request;
 * Start queues the shatter on that request. Each Draw then hands the pane's placement to the
 * request, advances it, and reads the last bone's matrix back into the model. The request writes
 * the rotation and translation into the root bone, while the scale is applied to the finished
 * matrix.
 */
#include "cmn/render_qxgl/glass_pieces.h"

#include <cstring>

#include "anim/banks/anim_bank.h"
#include "anim/objects/animation_bank.h"
#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/requests/anim_queue_item.h"
#include "anim/skeleton/skeleton.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

// A copy of a module in the game heap; null for none or no room.
void* CopyModule(const void* module, int32_t size) {
  // A negative size must stop here, as the cast to size_t below would make it huge.
  if (!module || size <= 0) return nullptr;
  void* copy = MEM_alloc("Glass::SAnimMgr", size, 0);
  if (copy) std::memcpy(copy, module, static_cast<size_t>(size));
  return copy;
}

}  // namespace

void CGlassAnimRequest::Advance() {
  if (!head) return;
  head->Advance();
  if (!head->Finished()) return;
  // The last frame is evaluated while the item is still held, because the next step gives the item
  // back to its pool; this is what leaves the pieces at rest in their final pose.
  if (part && part->sqtPose) {
    head->Evaluate(head->frame, part->sqtPose);
    PoseEvaluated();
  }
  head = pool->Return(head);
}

void CGlassAnimRequest::EvalSQT(int evaluationFlag) {
  // The base evaluation runs first, so the placement written below is what remains in the root
  // bone.
  CAnimRequest::EvalSQT(evaluationFlag);
  float* root = part ? part->BonePose(0) : nullptr;
  if (!root) return;
  // The pose holds the root's rotation from float 4 and its translation
  // from float 8; the scale goes onto the piece's own axes (Pose).
  const float placed[7] = {rotation.x, rotation.y, rotation.z, rotation.w, translation.x, translation.y, translation.z};
  // The comparison is bitwise, and an unchanged placement skips PoseChanged.
  if (std::memcmp(root + 4, placed, sizeof placed) == 0) return;
  std::memcpy(root + 4, placed, sizeof placed);
  part->PoseChanged();
}

// SAnimMgr::Request casts the manager's request to CGlassAnimRequest without a check, and that
// holds because requests are made here.
CAnimRequest* CGlassAnimRequestManager::NewRequest() { return new CGlassAnimRequest(); }

namespace Glass {

bool SAnimMgr::Build(const void* skeletonModule, int32_t skeletonSize, const void* animationModule,
                     int32_t animationSize, CRenderObjFastModel* pieceInstance, CClock* clock) {
  // Clearing first lets Build run again over an existing set; the old set is gone even when the
  // new build fails.
  Destroy();
  if (!clock) {
    PRINT_print(PRINT_GRAPHICS, "Glass::SAnimMgr::Build - no clock\n");
    return false;
  }
  bank = AnimBank_Construct();
  void* animation = CopyModule(animationModule, animationSize);
  if (!bank || !animation || !AnimBank_LoadSkeleton(bank, animation, -1)) {
    PRINT_print(PRINT_GRAPHICS, "Glass::SAnimMgr::Build - no shatter animation\n");
    // Without a bank nothing else holds the copy, so it is freed here. With a bank it is left to
    // the bank, which Destroy deletes.
    if (!bank) MEM_free(animation);
    Destroy();
    return false;
  }
  // Null slots and slots without animations are passed over: with a null slot, an empty one and
  // one of three animations, the third slot's animation 0 is the shatter.
  for (int32_t i = 0; i < bank->GetCount() && !shatter; ++i)
    if (const CAnimBankSlot* slot = bank->SlotAt(i); slot && slot->GetCount() > 0) shatter = slot->GetAnim(0);
  skeletonImage = CopyModule(skeletonModule, skeletonSize);
  skeleton = new CSkeleton();
  // The skeleton object exists even when loading is skipped, so the Record test below has
  // something to ask. The image is kept beside it and freed only after it in Destroy.
  if (shatter && skeletonImage) skeleton->Load(skeletonImage, skeletonSize);
  if (!shatter || !skeleton->Record()) {
    PRINT_print(PRINT_GRAPHICS, "Glass::SAnimMgr::Build - %s\n", shatter ? "no piece skeleton" : "empty animation");
    Destroy();
    return false;
  }
  // Each object is built over earlier ones: bounds over the bank's module, poses over bounds,
  // requests over poses and parts. Destroy takes them down with the users first.
  bounds = new QXGLAnim::ModuleBounds(bank->Module());
  parts = new CAnimPartList();
  parts->Create(skeleton, 1);
  poses = new CAnimPoseSet();
  poses->Create(2, clock, clock);
  poses->SetObjectSource(nullptr, bounds);
  requests = new CGlassAnimRequestManager();
  requests->Create(1, poses, parts);
  // The model is borrowed; Destroy only forgets the pointer.
  piece = pieceInstance;
  return true;
}

CGlassAnimRequest* SAnimMgr::Request() const {
  return requests ? static_cast<CGlassAnimRequest*>(requests->GetRequest(0)) : nullptr;
}

void SAnimMgr::Start(float fromFrame) {
  CGlassAnimRequest* request = Request();
  if (!request) return;
  // Emptying the queue makes a second Start replace a running shatter instead of following it.
  request->ClearQueue();
  request->Set(shatter, 0, 0, kShatterRate, fromFrame, nullptr);
  request->Start();
}

float SAnimMgr::CurrentFrame() const {
  const CGlassAnimRequest* request = Request();
  return request && request->head ? request->head->CurrentFrame(1) : -1.0f;
}

bool SAnimMgr::Pose(const CGlassPane& pane, Matrix4* placement) {
  CGlassAnimRequest* request = Request();
  if (!request) return false;
  // The placement has to be in the request before it advances, since EvalSQT reads it from there.
  request->scale = pane.scale;
  request->rotation = pane.rotation;
  request->translation = pane.translation;
  request->Advance();
  const float* bone = skeleton->GetBoneMatrices(0, CSkeleton::kBoneMatrix, skeleton->BoneCount() - 1);
  if (!bone) return false;
  // The piece's own axes scaled first: the rows of the bone's matrix.
  std::memcpy(placement->m, bone, sizeof placement->m);
  const float scale[3] = {request->scale.x, request->scale.y, request->scale.z};
  // Only the three axis rows are scaled. With a scale of (2, 3, 1), elements 0 to 3 double, 4 to 7
  // triple, and the translation in 12 to 15 stays.
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) placement->m[4 * row + column] *= scale[row];
  return true;
}

void SAnimMgr::Draw(const CGlassPane& pane) {
  if (piece && Pose(pane, &piece->matrix)) piece->RenderWithCallbacks();
}

void SAnimMgr::Destroy() {
  // Requests first: they return their items to the pose set and leave the part list.
  if (CGlassAnimRequest* request = Request()) request->ClearQueue();
  delete requests;
  delete poses;
  delete parts;
  requests = nullptr;
  poses = nullptr;
  parts = nullptr;
  if (skeleton) {
    skeleton->Release();
    delete skeleton;
  }
  skeleton = nullptr;
  if (skeletonImage) MEM_free(skeletonImage);
  skeletonImage = nullptr;
  // The bounds go after the poses that were given them and before the bank whose module they were
  // built over. The shatter pointer came from the bank, so it is only cleared.
  delete bounds;
  bounds = nullptr;
  delete bank;
  bank = nullptr;
  shatter = nullptr;
  piece = nullptr;
}

}  // namespace Glass
