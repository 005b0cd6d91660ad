/*
 * Turns a figure's evaluated bone pose into global and skinning matrices, corrected for ice and
 * stick, and stores finished skinning matrices for reuse. GetPose compares the stamps of the bone
 * pose, the matrices and the cache entry to decide whether to copy, rebuild or return what is
 * there. Skinning results pass through one buffer that the parts share, so a kCachedSkin query has
 * to follow the same part's kSkinMatrices query before another part fills that buffer. The
 * functions at the end own the match's part list and trajectories; they create the parts before
 * the cache, which takes its entry size from part 0.
 */
#include "anim/player/player_part.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/parts/anim_part.h"
#include "anim/pose/skeleton.h"
#include "anim/requests/anim_request.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "anim/trajectory/trajectory.h"
#include "cmn/render_qxgl/ice_effects.h"
#include "platform/math/math_constants.h"
#include "platform/math/vecmath.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kMatrixFloats = 16;
constexpr int kMatrixBytes = 64;
constexpr uint32_t kSkinCacheHeapFlags = 1025;

// The ice lies at this height; a skate point below it lifts the leg.
constexpr float kIceHeight = 2.0f;
// How much of the lift each leg bone takes: upper leg, twist, lower leg, foot.
constexpr float kLegLift[4] = {0.4f, 0.4f, 0.7f, 1.0f};
constexpr const char* kLegBoneNames[2][4] = {{"lUpleg", "ltUpleg", "lLoleg", "lFoot"},
                                             {"rUpleg", "rtUpleg", "rLoleg", "rFoot"}};
// The grip lies this far along a hand's first axis (times the part's scale).
constexpr float kGripReach = 12.0f;
// The other hand counts as on the stick closer than this to the stick line.
constexpr int kHandOnStick = 25;
// Within this of -1 the cosine between shaft and grips counts as opposite.
constexpr float kOppositeSlack = 1e-6f;

const Matrix4& AsMatrix(const float* m) { return *reinterpret_cast<const Matrix4*>(m); }

Vector3 PointIn(const float* frame, const Vector3& offset) {
  Vector3 out;
  AsMatrix(frame).TransformPoint(out, offset);
  return out;
}

// Matrices are four rows of four floats: rows 0 to 2 hold the axes, row 3 (floats 12 to 14) the
// position.
Vector3 TranslationOf(const float* m) { return {m[12], m[13], m[14]}; }

Vector3 Row(const float* m, int row) { return {m[4 * row], m[4 * row + 1], m[4 * row + 2]}; }

void SetRow(float* m, int row, const Vector3& v) {
  m[4 * row] = v.x;
  m[4 * row + 1] = v.y;
  m[4 * row + 2] = v.z;
}

// The least rotation taking the unit vector `from` onto the unit vector `to`
// (Rodrigues); opposite vectors take a half turn about `halfTurnAxis`, a unit
// vector square to `from`.
struct ShaftSwing {
  Vector3 from, to, halfTurnAxis;

  // The cross product is left at its natural length, the sine of the angle, which is why the last
  // term divides by 1 + c. With from (1, 0, 0) and to (0, 1, 0), c is 0 and the axis (0, 0, 1), so
  // v = (1, 0, 0) becomes (0, 1, 0).
  Vector3 Turn(const Vector3& v) const {
    const float c = Dot(from, to);
    // Near opposite vectors 1 + c goes to zero and the cross product gives no usable axis, so the
    // division below must not be reached.
    if (1.0f + c < kOppositeSlack) return halfTurnAxis * (2.0f * Dot(halfTurnAxis, v)) - v;
    const Vector3 axis = Cross(from, to);
    return v * c + Cross(axis, v) + axis * (Dot(axis, v) / (1.0f + c));
  }
};

CPlayerAnimPartList* playerList = nullptr;
CTrajectory* trajectories[kPlayerFigures] = {};

}  // namespace

// ---- part ----

CPlayerAnimPart::~CPlayerAnimPart() {
  // The owner test keeps a part from emptying an entry that now belongs to another part.
  if (cacheEntry && cacheEntry->owner == this) {
    cacheEntry->owner = nullptr;
    cacheEntry->stamp = kSkinCacheEmpty;
  }
}

// Passing latched as true makes AlignStick skip its hand distance test; passing false makes the
// hand prove itself near the stick again.
void CPlayerAnimPart::SetFlags(bool enabled, bool latched) {
  stickAlignEnabled = enabled ? 1 : 0;
  stickAlignLatched = latched ? 1 : 0;
}

int CPlayerAnimPart::GetFlag(int kind) {
  return kind == kFlagControlMode ? controlMode : CAnimPart::GetFlag(kind);
}

void CPlayerAnimPart::SetFlag(int kind, int value) {
  if (kind == kFlagControlMode)
    controlMode = value;
  else
    CAnimPart::SetFlag(kind, value);
}

const CPlayerAnimPart::Bones& CPlayerAnimPart::PlayerBones() {
  // The name lookups are repeated when the skeleton pointer changes, not on every query.
  if (bones.skeleton == skeleton) return bones;
  bones.skeleton = skeleton;
  auto find = [this](const char* name) { return skeleton ? skeleton->FindBone(name) : CSkeleton::kNoBone; };
  for (int side = 0; side < 2; ++side)
    for (int i = 0; i < 4; ++i) bones.legs[side][i] = find(kLegBoneNames[side][i]);
  bones.lHand = find("lHand");
  bones.rHand = find("rHand");
  bones.stickRot = find("stick_rot");
  bones.stickHeel = find("stickHeel");
  return bones;
}

float* CPlayerAnimPart::Global(int bone) const {
  // Null stands for a bone the skeleton lacks or matrices not there yet, so callers test the
  // result before writing through it.
  if (!globalMatrices || bone < 0 || bone >= boneCount) return nullptr;
  return globalMatrices + bone * kMatrixFloats;
}

void CPlayerAnimPart::ClampFeet() {
  const Bones& b = PlayerBones();
  for (const auto& leg : b.legs) {
    const float* foot = Global(leg[3]);
    if (!foot) continue;
    // Toe and heel are both tested, since a tilted foot can have either one lowest.
    const float lowest = std::min(PointIn(foot, kSkateToePoint).y, PointIn(foot, kSkateHeelPoint).y);
    if (!(lowest < kIceHeight)) continue;
    const float lift = kIceHeight - lowest;
    // With the lowest point at -1 the lift is 3: upper leg and twist rise by 1.2, the lower leg by
    // 2.1 and the foot by the full 3, which puts that point at 2. Global matrices pass nothing on
    // to child bones, so each bone has to be moved by itself.
    for (int i = 0; i < 4; ++i)
      if (float* m = Global(leg[i])) m[13] += kLegLift[i] * lift;
  }
}

bool CPlayerAnimPart::HandNearStick(const float* otherHand, const float* stick, const float* heel) const {
  Vector3 along = TranslationOf(stick) - TranslationOf(heel);
  // Stick and heel at the same spot give no line to measure from, which counts as not near.
  if (along.Normalise() == 0.0f) return false;
  const Vector3 offset = TranslationOf(otherHand) - TranslationOf(heel);
  // Taking away the part along the shaft leaves the distance to the endless line, so a hand beyond
  // either end of the stick can pass too.
  const Vector3 across = offset - along * Dot(offset, along);
  const float distance = std::sqrt(Dot(across, across));
  return static_cast<int>(distance) < kHandOnStick;
}

void CPlayerAnimPart::AlignStick() {
  if (!stickAlignEnabled) return;
  const Bones& b = PlayerBones();
  const bool mirrored = IsMirrored();
  // Mirroring swaps the hands' roles: the top grip is the left hand normally and the right hand
  // when mirrored.
  const float* top = Global(mirrored ? b.rHand : b.lHand);
  const float* other = Global(mirrored ? b.lHand : b.rHand);
  float* stick = Global(b.stickRot);
  float* heel = Global(b.stickHeel);
  if (!top || !other || !stick || !heel) return;
  if (!stickAlignLatched) {
    if (!HandNearStick(other, stick, heel)) return;
    // From here on the distance is not tested again, so a hand that drifts away does not switch
    // the alignment off; SetFlags can clear the latch.
    stickAlignLatched = 1;
  }
  const Vector3 reach{kGripReach * scale, 0.0f, 0.0f};
  const Vector3 g1 = PointIn(top, reach);
  Vector3 r = PointIn(other, reach) - g1;
  // The stick model's shaft runs from the stick_rot bone to the heel, whatever
  // way the skeleton lays that offset out in the bone's frame.
  Vector3 shaft = TranslationOf(heel) - TranslationOf(stick);
  // The length is measured before either bone moves, because the heel is later placed from it; the
  // distance between the grips gives just a direction.
  const float length = shaft.Normalise();
  if (r.Normalise() == 0.0f || length == 0.0f) return;
  // Both bones turn by the least rotation taking the shaft onto the grips'
  // line, so the blade keeps the animation's turn about the shaft. Should the
  // grips point back up the shaft, the half turn keeps the blade's side.
  Vector3 side = Row(stick, 2);
  // The half turn needs an axis square to the shaft, so the part of the stick's third axis along
  // the shaft is taken out.
  side = side - shaft * Dot(side, shaft);
  // A zero length means the third axis ran along the shaft; the second axis then supplies a
  // perpendicular instead.
  if (side.Normalise() == 0.0f) {
    side = Cross(shaft, Row(stick, 1));
    side.Normalise();
  }
  const ShaftSwing swing{shaft, r, side};
  // Both bones get the same turn, axis by axis, since turning the stick's global matrix does not
  // carry the heel along.
  for (float* bone : {stick, heel})
    for (int row = 0; row < 3; ++row) SetRow(bone, row, swing.Turn(Row(bone, row)));
  SetRow(stick, 3, g1);
  SetRow(heel, 3, g1 + r * length);
}

void CPlayerAnimPart::ApplyCorrections() {
  // The feet go first so that the effects call gets a part whose skates are already lifted out of
  // the ice.
  ClampFeet();
  ICEFX_UpdatePlayerPart(this);
  AlignStick();
}

float* CPlayerAnimPart::GetPose(int kind, int argument) {
  if (!sqtPose) return CAnimPart::GetPose(kind, argument);
  CPlayerAnimPartList* owner = static_cast<CPlayerAnimPartList*>(list);
  float* shared = QXGLAnimationBuffer_State().skinBuffer;
  switch (kind) {
    case CSkeleton::kGlobalMatrices:
      // Equal stamps mean the matrices belong to this pose; they are returned as built, without
      // running the corrections a second time.
      if (sqtStamp == matrixStamp) return globalMatrices;
      GetGlobalMatrices(argument);
      if (argument == 1) ApplyCorrections();
      return globalMatrices;
    case CSkeleton::kCachedSkin:
      if (!owner || !owner->AcquireCacheEntry(this) || !shared) return CAnimPart::GetPose(kind, argument);
      // The copy takes whatever the shared buffer holds as this part's matrices, and is skipped
      // when the entry already has this build.
      if (cacheEntry->stamp != matrixStamp && cacheEntry->matrices) {
        std::memcpy(cacheEntry->matrices, shared, static_cast<size_t>(boneCount) * kMatrixBytes);
        cacheEntry->stamp = matrixStamp;
      }
      return shared;
    case CSkeleton::kSkinMatrices: {
      if (!shared || boneCount > QXGLAnimationBuffer_Capacity()) {
        PRINT_print(PRINT_GENERAL, "CPlayerAnimPart::GetPose - %d matrices do not fit the shared buffer\n", boneCount);
        return nullptr;
      }
      if (SkinCached()) {
        // A hit still has to fill the shared buffer, as that is where the result is handed out;
        // evaluation, corrections and skinning are skipped.
        std::memcpy(shared, cacheEntry->matrices, static_cast<size_t>(boneCount) * kMatrixBytes);
        return shared;
      }
      if (sqtStamp != matrixStamp) {
        UpdateRoot(argument);
        UpdateGlobals();
        // The corrections change the global matrices, so they must come before SkinMatrices reads
        // them.
        if (argument == 1) ApplyCorrections();
      }
      Record()->SkinMatrices(globalMatrices, shared, nullptr);
      return shared;
    }
    default: return CAnimPart::GetPose(kind, argument);
  }
}

bool CPlayerAnimPart::SkinCached() const {
  // A negative pose stamp marks a pose that must be evaluated again. It also rules out
  // kSkinCacheEmpty: with pose and matrices at 12, an entry at 12 hits and one at -3 misses.
  return sqtStamp >= 0.0f && sqtStamp == matrixStamp && cacheEntry && cacheEntry->matrices &&
         cacheEntry->stamp == matrixStamp;
}

float* CPlayerAnimPart::GetPoseFrontEnd(int kind, int argument) {
  if (!sqtPose) return CAnimPart::GetPose(kind, argument);
  switch (kind) {
    case CSkeleton::kSkinMatrices: {
      // This mode is not kControlNormal, so InvalidateCache will empty any entry the part holds.
      controlMode = kControlSkateMarks;
      UpdateRoot(argument);
      if (sqtStamp != matrixStamp) UpdateGlobals();
      ICEFX_UpdatePlayerPart(this);
      float* shared = QXGLAnimationBuffer_State().skinBuffer;
      if (!shared || boneCount > QXGLAnimationBuffer_Capacity()) return nullptr;
      Record()->SkinMatrices(globalMatrices, shared, nullptr);
      return shared;
    }
    case CSkeleton::kGlobalMatrices:
      GetGlobalMatrices(argument);
      // Of the three corrections just this one runs here: feet are not lifted and the stick is not
      // re-aimed.
      ICEFX_UpdatePlayerPart(this);
      return globalMatrices;
    default: return CAnimPart::GetPose(kind, argument);
  }
}

// ---- list and skin cache ----

CPlayerAnimPartList::~CPlayerAnimPartList() {
  // The cache goes while the parts still exist, because freeing it writes to each owner's
  // cacheEntry.
  FreeSkinCache();
  Clear();
}

CAnimPart* CPlayerAnimPartList::NewPart() { return new CPlayerAnimPart(); }

void CPlayerAnimPartList::FreeSkinCache() {
  for (int i = 0; i < entryCount; ++i) {
    if (entries[i].owner) entries[i].owner->cacheEntry = nullptr;
    if (entries[i].matrices) MEM_free(entries[i].matrices);
  }
  delete[] entries;
  entries = nullptr;
  entryCount = 0;
}

void CPlayerAnimPartList::CreateSkinCache(int count) {
  FreeSkinCache();
  // Part 0 sets the entry size for the whole list, so the parts must exist by now and none may
  // have more bones. With 60 bones an entry takes 60 * 64 = 3840 bytes.
  const CAnimPart* first = GetPart(0);
  const int32_t bones = first ? first->boneCount : 0;
  if (count <= 0 || bones <= 0) {
    PRINT_print(PRINT_GENERAL, "CPlayerAnimPartList::CreateSkinCache - no entries (%d asked, part 0 has %d bones)\n",
                count, bones);
    return;
  }
  entries = new CSkinCacheEntry[count];
  entryCount = count;
  for (int i = 0; i < count; ++i) {
    entries[i].matrices = static_cast<float*>(MEM_alloc("SkinCash", bones * kMatrixBytes, kSkinCacheHeapFlags));
    if (!entries[i].matrices) {
      PRINT_print(PRINT_GENERAL, "CPlayerAnimPartList::CreateSkinCache - no room for entry %d\n", i);
      // The cache is all or nothing: after one failed allocation entryCount is 0, and
      // AcquireCacheEntry then turns each part away.
      FreeSkinCache();
      return;
    }
  }
}

int CPlayerAnimPartList::AcquireCacheEntry(CPlayerAnimPart* part) {
  if (entryCount <= 0 || !part) return 0;
  if (!part->cacheEntry) {
    CSkinCacheEntry* chosen = nullptr;
    for (int i = 0; i < entryCount && !chosen; ++i)
      if (!entries[i].owner) chosen = &entries[i];
    // With no free entry the smallest lastUse loses: of 7, 3 and 9 the second entry is taken. On a
    // tie the lower index goes.
    if (!chosen) {
      chosen = &entries[0];
      for (int i = 1; i < entryCount; ++i)
        if (entries[i].lastUse < chosen->lastUse) chosen = &entries[i];
    }
    if (chosen->owner) chosen->owner->cacheEntry = nullptr;
    chosen->owner = part;
    // The matrices still belong to the former owner, whose stamp could equal the new part's by
    // chance, so the stamp is emptied.
    chosen->stamp = kSkinCacheEmpty;
    part->cacheEntry = chosen;
  }
  part->cacheEntry->lastUse = ++useCounter;
  return 1;
}

void CPlayerAnimPartList::InvalidateCache() {
  // This walks the parts, not the entries; an emptied entry stays with its owner and is refilled
  // by a later kCachedSkin query.
  for (int i = 0; i < count; ++i) {
    CPlayerAnimPart* part = static_cast<CPlayerAnimPart*>(parts[i]);
    if (part && part->controlMode != kControlNormal && part->cacheEntry) part->cacheEntry->stamp = kSkinCacheEmpty;
  }
}

// ---- the match's player figures ----

void ANIM_DestroyPlayerPartList() {
  for (CTrajectory*& trajectory : trajectories) {
    delete trajectory;
    trajectory = nullptr;
  }
  // The global list may have been pointed elsewhere meanwhile, so it is cleared just when it would
  // be left pointing at the deleted list.
  if (g_AnimPartList == playerList) g_AnimPartList = nullptr;
  delete playerList;
  playerList = nullptr;
}

CPlayerAnimPartList* ANIM_CreatePlayerPartList(CSkeleton* skeleton, int count) {
  ANIM_DestroyPlayerPartList();
  playerList = new CPlayerAnimPartList();
  playerList->Create(skeleton, count);
  playerList->CreateSkinCache(kSkinCacheEntries);
  // The part list gets the full count, the trajectories at most kPlayerFigures: for 70 figures,
  // indices 65 to 69 have a part but a null trajectory.
  const int figures = std::clamp(count, 0, kPlayerFigures);
  if (figures < count)
    PRINT_print(PRINT_GENERAL, "ANIM_CreatePlayerPartList - room for %d trajectories, %d asked\n", kPlayerFigures, count);
  for (int i = 0; i < figures; ++i) trajectories[i] = new CTrajectory();
  CBlendAnimRequest::FindBlendBones(skeleton);
  g_AnimPartList = playerList;
  return playerList;
}

CPlayerAnimPartList* ANIM_GetPlayerPartList() { return playerList; }

CTrajectory* ANIM_GetPlayerTrajectory(int i) { return i >= 0 && i < kPlayerFigures ? trajectories[i] : nullptr; }

void ANIM_PlaceFigureRoot(CAnimPart* part, const float* position, float heading) {
  float* root = part ? part->BonePose(0) : nullptr;
  if (!root) return;
  // A turn of heading - 90 degrees about y takes the skeleton's x to the heading.
  const float half = (heading - kPi * 0.5f) * 0.5f;
  root[4] = 0.0f;
  root[5] = std::sin(half);
  root[6] = 0.0f;
  root[7] = std::cos(half);
  root[8] = position[0];
  root[9] = position[1];
  root[10] = position[2];
  part->PoseChanged();
}
