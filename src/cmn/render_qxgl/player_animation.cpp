/*
 * Routes questions about a player's animation through a table of four functions, which by default
 * read the match's part list and its skeleton. The match functions fetch that list on each call
 * and answer false, -1 or nothing when what they need is absent. A replacement table may leave
 * entries null; the PLAYERANIM wrappers then give the same kind of answer.
 */
#include "cmn/render_qxgl/player_animation.h"

#include "anim/parts/anim_part.h"
#include "anim/player/player_part.h"
#include "anim/skeleton/skeleton.h"

namespace {

constexpr int kMirrorFlag = 2;

CAnimPart* Part(int player) {
  const CPlayerAnimPartList* list = ANIM_GetPlayerPartList();
  return list ? list->GetPart(player) : nullptr;
}

CSkeleton* Skeleton() {
  const CPlayerAnimPartList* list = ANIM_GetPlayerPartList();
  return list ? list->skeleton : nullptr;
}

bool MatchIsMirrored(int player) {
  CSkeleton* skeleton = Skeleton();
  return skeleton && Part(player) && skeleton->QueryFlag(player, kMirrorFlag) != 0;
}

// The head's size belongs to the head look, which reads it from the table.
void MatchSetScales(int player, float body, float) {
  if (CAnimPart* part = Part(player)) part->scale = body;
}

int MatchFindBone(const char* name) {
  const CSkeleton* skeleton = Skeleton();
  const int bone = skeleton ? skeleton->FindBone(name) : CSkeleton::kNoBone;
  // Turns whichever negative number the lookup gives into the -1 that the table's findBone
  // promises.
  return bone >= 0 ? bone : -1;
}

bool MatchBonePosition(int player, int bone, Vector4* out) {
  CSkeleton* skeleton = Skeleton();
  if (!skeleton || !Part(player) || bone < 0) return false;
  // The bone's translation sits in elements 12 to 14, the last row of the 4x4 matrix.
  const float* matrix = skeleton->GetBoneMatrices(player, CSkeleton::kBoneMatrix, bone);
  if (!matrix) return false;
  *out = Vector4{matrix[12], matrix[13], matrix[14], 1.0f};
  return true;
}

constexpr PlayerAnimationAccess kMatchAccess = {MatchIsMirrored, MatchSetScales, MatchFindBone, MatchBonePosition};
const PlayerAnimationAccess* access = &kMatchAccess;

}  // namespace

// Keeps the pointer and not a copy, so a replacement table must outlive its use; access itself is
// never null.
void PLAYERANIM_SetAccess(const PlayerAnimationAccess* replacement) {
  access = replacement ? replacement : &kMatchAccess;
}

bool PLAYERANIM_IsMirrored(int player) { return access->isMirrored && access->isMirrored(player); }

void PLAYERANIM_SetScales(int player, float body, float head) {
  if (access->setScales) access->setScales(player, body, head);
}

int PLAYERANIM_FindBone(const char* name) { return access->findBone ? access->findBone(name) : -1; }

bool PLAYERANIM_BonePosition(int player, int bone, Vector4* out) {
  return out && access->bonePosition && access->bonePosition(player, bone, out);
}
