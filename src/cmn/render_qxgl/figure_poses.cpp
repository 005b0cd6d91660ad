#include "cmn/render_qxgl/figure_poses.h"

#include <cmath>

#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/player/player_part.h"
#include "anim/pose/pose_math.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"

namespace {

constexpr int kMatrixFloats = 16;

// The part posing figure i and the skeleton its list is made over; null when none.
CAnimPart* PosingPart(int figure, CSkeleton** skeleton) {
  CPlayerAnimPartList* list = ANIM_GetPlayerPartList();
  CAnimPart* part = list && list->skeleton ? list->GetPart(figure) : nullptr;
  if (!part || !part->BonePose(0)) return nullptr;
  if (skeleton) *skeleton = list->skeleton;
  return part;
}

// The root's placement: its rotation with unit axes and its translation.
void RootPlacement(const CAnimPart* part, float* m) {
  const float* root = part->BonePose(0);
  const float unit[3] = {1.0f, 1.0f, 1.0f};
  SQT_ToMatrix(unit, root + 4, root + 8, m);
}

// Each skinning matrix taken off the root's placement. The skinning
// matrices are stored transposed (columns act on a column vector), so the
// inverse placement comes first: transpose(inverse) = the rotation with
// the taken-back translation as its last column.
void TakeRootOff(float* skins, int count, const float* root) {
  float before[kMatrixFloats] = {};
  for (int r = 0; r < 3; ++r) {
    for (int c = 0; c < 3; ++c) before[4 * r + c] = root[4 * r + c];
    before[4 * r + 3] = -(root[12] * root[4 * r] + root[13] * root[4 * r + 1] + root[14] * root[4 * r + 2]);
  }
  before[15] = 1.0f;
  for (int bone = 0; bone < count; ++bone) {
    float* m = skins + bone * kMatrixFloats;
    float product[kMatrixFloats];
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c)
        product[4 * r + c] = before[4 * r] * m[c] + before[4 * r + 1] * m[4 + c] + before[4 * r + 2] * m[8 + c] +
                             before[4 * r + 3] * m[12 + c];
    for (int i = 0; i < kMatrixFloats; ++i) m[i] = product[i];
  }
}

// The parent's bones an attached part's skinning matrices start with: its
// listed bones that lie inside the parent (CAnimPart::GetSkinMatrices).
int ListedMatrices(const CAnimPart& part) {
  const CAnimAttachment* attachment = part.attachment;
  if (!attachment || !attachment->parentPart) return 0;
  int count = 0;
  for (int i = 0; i < attachment->listedCount && i < CAnimAttachment::kMaxListed; ++i)
    count += attachment->listedBones[i] >= 0 && attachment->listedBones[i] < attachment->parentPart->boneCount;
  return count;
}

}  // namespace

bool FigurePoseSkeleton::Load() {
  if (Get()) return true;
  if (!figures.Load() || !rest.Load()) {
    Release();
    return false;
  }
  figures.Get()->SetCallbacks(this, OnPose, OnGetFlag, OnSetFlag);
  return true;
}

void FigurePoseSkeleton::Release() {
  figures.Release();
  rest.Release();
}

float* FigurePoseSkeleton::OnPose(void* user, int part, int kind, int argument) {
  auto* self = static_cast<FigurePoseSkeleton*>(user);
  CSkeleton* match = nullptr;
  CAnimPart* posing = PosingPart(part, &match);
  if (!posing) return self->rest.Get() ? self->rest.Get()->GetBoneMatrices(part, kind, argument) : nullptr;
  // The skin cache would hand back matrices already taken off their root:
  // every frame is skinned from the part itself.
  if (kind == CSkeleton::kCachedSkin) return QXGLAnimationBuffer_State().skinBuffer;
  float* matrices = match->GetBoneMatrices(part, kind, argument);
  if (kind != CSkeleton::kSkinMatrices || !matrices) return matrices;
  float root[kMatrixFloats];
  RootPlacement(posing, root);
  TakeRootOff(matrices, posing->boneCount, root);
  return matrices;
}

int FigurePoseSkeleton::OnGetFlag(void* user, int part, int flag) {
  auto* self = static_cast<FigurePoseSkeleton*>(user);
  CSkeleton* match = nullptr;
  if (PosingPart(part, &match)) return match->QueryFlag(part, flag);
  return self->rest.Get() ? self->rest.Get()->QueryFlag(part, flag) : 0;
}

void FigurePoseSkeleton::OnSetFlag(void*, int part, int flag, int value) {
  CSkeleton* match = nullptr;
  if (PosingPart(part, &match)) match->SetFlag(part, flag, value);
}

CSkeleton* BodyPartPoseSkeleton::Match() const {
  CSkeleton* match = kind == kBodyPartFace       ? ANIM_GetFaceSkeleton()
                     : kind == kBodyPartLeftHand ? ANIM_GetLeftHandSkeleton()
                                                 : ANIM_GetRightHandSkeleton();
  return match && match->Bound() ? match : nullptr;
}

CSkeleton* BodyPartPoseSkeleton::Get() {
  if (!Match()) return nullptr;
  view.SetCallbacks(this, OnPose, nullptr, nullptr);
  return &view;
}

float* BodyPartPoseSkeleton::OnPose(void* user, int part, int kind, int argument) {
  auto* self = static_cast<BodyPartPoseSkeleton*>(user);
  CSkeleton* match = self->Match();
  float* matrices = match ? match->GetBoneMatrices(part, kind, argument) : nullptr;
  if (kind != CSkeleton::kSkinMatrices || !matrices) return matrices;
  const CAnimPart* own = CAnimPartList::GetPart(ANIM_GetBodyPartList(self->kind), part);
  const CAnimPart* body = PosingPart(part, nullptr);
  if (!own || !body) return matrices;
  float root[kMatrixFloats];
  RootPlacement(body, root);
  TakeRootOff(matrices, ListedMatrices(*own) + own->boneCount, root);
  return matrices;
}

bool FIGPOSE_RootMatrix(int figure, Matrix4* out) {
  const CAnimPart* part = PosingPart(figure, nullptr);
  if (!part) return false;
  RootPlacement(part, out->m);
  return true;
}
