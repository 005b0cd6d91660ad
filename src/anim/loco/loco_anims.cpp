/*
 * Blends two neighbouring locomotion cycles, or two such blends, by running both at one shared
 * rate in cycles per frame, so that they stay in phase whatever their lengths. SelectPair picks
 * the neighbours and the weight and shifts the phase offset; TimesAt then turns a time into one
 * time per side and a period number. Sample and GetDirection both blend the two sides, bring the
 * accumulated turn up to date when the period has changed, and apply it to their result. The poses
 * of the second side go into shared, counted scratch blocks, whose slots are split so that nested
 * sampling does not overwrite a pose still in use.
 */
#include "anim/loco/loco_anims.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim/pose/pose_math.h"
#include "platform/app/game_main.h"
#include "qxgl/core/library_hooks.h"

namespace QXGLAnim {
namespace {

// One block shared by the users of a slot. It is as large as the largest request since it was last
// empty, and bytes is kept because freeing needs the size.
struct ScratchSlot {
  float* block = nullptr;
  uint32_t bytes = 0;
  int32_t users = 0;
};
ScratchSlot scratchSlots[3];

// LocoCycleAnim needs a slot of its own: while its second child's pose sits there, that child is
// using the blend slot for its own second cycle.
constexpr int kBlendSlot = 0, kCycleSlot = 1, kRootSlot = 2;

// The ground direction a rotation faces: (0, 1, 0) rotated, keeping x and z.
void Facing(const float* q, float* ground) {
  const float up[3] = {0, 1, 0};
  // Four floats, because QUAT_RotateVector also writes out[3].
  float v[4];
  QUAT_RotateVector(q, up, v);
  ground[0] = v[0];
  ground[1] = v[2];
}

// Rotates the ground vector (x, z) by the turn.
void TurnGround(const float* turn, float* x, float* z) {
  const float v[3] = {*x, 0, *z};
  float out[4];
  QUAT_RotateVector(turn, v, out);
  *x = out[0];
  *z = out[2];
}

// v = c + w (d − c), its length (1 − w)|c| + w|d| when it has one.
void BlendGround(const float* c, const float* d, float w, float* out) {
  // Weight 0 returns c exactly, without rounding from the rescale below.
  if (w == 0.0f) {
    out[0] = c[0], out[1] = c[1];
    return;
  }
  out[0] = c[0] + w * (d[0] - c[0]);
  out[1] = c[1] + w * (d[1] - c[1]);
  // A plain blend of directions shortens the vector. For c = (1, 0), d = (0, 1) and w = 0.5 it
  // gives (0.5, 0.5) of length 0.707; the wanted length is 1, so the result becomes (0.707,
  // 0.707). Opposite vectors that cancel out stay zero, which also avoids a division by zero.
  const float length = std::sqrt(out[0] * out[0] + out[1] * out[1]);
  if (length == 0.0f) return;
  const float wanted = (1 - w) * std::sqrt(c[0] * c[0] + c[1] * c[1]) + w * std::sqrt(d[0] * d[0] + d[1] * d[1]);
  out[0] *= wanted / length;
  out[1] *= wanted / length;
}

// Bone 0's rotation becomes the rotation followed by the turn.
void ApplyTurn(const float* turn, float* pose) { QUAT_Mul(pose + 4, turn, pose + 4); }

// The new phase offset that keeps (time + offset) · rate when the rate changes.
float KeepPhase(float oldRate, float newRate, float offset, float time) {
  // With rates 0.02 and 0.04, offset 0 and time 10, the new offset is 0.2 / 0.04 − 10 = −5, and
  // (10 − 5) · 0.04 is again 0.2 cycles. The new rate must not be zero.
  return oldRate * (offset + time) / newRate - time;
}

// The pair below position x of count and the weight toward its second.
int32_t PairOf(float x, int32_t count, float* weight) {
  // The clamp leaves room for the second of the pair: x = 3 of 4 entries gives pair 2 with weight
  // 1, not a pair that starts at the last entry. Only the index is clamped, so x has to lie within
  // 0 to count − 1 for a weight within 0 to 1.
  const int32_t b = std::clamp(FloatToInt(x), 0, count - 2);
  *weight = x - static_cast<float>(b);
  return b;
}

}  // namespace

// Growing the slot replaces the block without copying it, so a pointer taken earlier is dead after
// another user acquires more bones. Users therefore fetch the block through ANIM_ScratchPose each
// time they need it. A failed call leaves the old block and the user count as they were.
float* ANIM_AcquireScratchPose(int slot, int32_t bones) {
  ScratchSlot& s = scratchSlots[slot];
  const uint32_t bytes = static_cast<uint32_t>(std::max(bones, 1)) * kBoneRecordBytes;
  if (s.bytes < bytes) {
    float* grown = static_cast<float*>(QXGL::Alloc(bytes, "ANIM_ScratchPose"));
    if (!grown) {
      QXGL::Print(0, "ANIM_AcquireScratchPose - no room for %d bones\n", bones);
      return nullptr;
    }
    if (s.block) QXGL::Free(s.block, s.bytes);
    s.block = grown;
    s.bytes = bytes;
  }
  ++s.users;
  return s.block;
}

void ANIM_ReleaseScratchPose(int slot) {
  ScratchSlot& s = scratchSlots[slot];
  // After ANIM_FreeScratchPoses the count may drop below zero here; the slot is then empty and is
  // simply reset.
  if (--s.users > 0) return;
  if (s.block) QXGL::Free(s.block, s.bytes);
  s = ScratchSlot{};
}

float* ANIM_ScratchPose(int slot) { return scratchSlots[slot].block; }

void ANIM_FreeScratchPoses() {
  for (ScratchSlot& s : scratchSlots) {
    if (s.block) QXGL::Free(s.block, s.bytes);
    s = ScratchSlot{};
  }
}

bool LocoTurn::Due(int32_t c) {
  if (!initialised) {
    // The first call only sets the state up. Since −1 differs from period 0, the next call is due
    // even when the period is still 0.
    lastPeriod = -1;
    rotation[0] = rotation[1] = rotation[2] = 0;
    rotation[3] = 1;
    initialised = 1;
    return false;
  }
  return c != lastPeriod;
}

// Only this method records the period. A caller that could not get its root rotations and skips
// the call finds the same period still due at the next sample.
void LocoTurn::Add(int32_t c, const float* startRotation, const float* endRotation) {
  float start[2], end[2], q[4];
  Facing(startRotation, start);
  Facing(endRotation, end);
  QUAT_YawBetween(start, end, q);
  // The yaw has only y and w, so negating y gives its inverse: going from period 5 back to period
  // 4 takes one yaw off again.
  if (lastPeriod == c + 1) q[1] = -q[1];
  QUAT_Mul(rotation, q, rotation);
  lastPeriod = c;
}

LocoBlendAnim::~LocoBlendAnim() {
  for (AnimObject* object : {cycleA, cycleB, directionC, directionD}) pool->DestroyObject(object);
  // A count above zero means Set succeeded, and only then does this object hold a use of both
  // slots.
  if (lists.count > 0) {
    ANIM_ReleaseScratchPose(kBlendSlot);
    ANIM_ReleaseScratchPose(kRootSlot);
  }
}

bool LocoBlendAnim::Set(const Setup& setup) {
  bool sound = setup.cycles && setup.infos && setup.count >= 2 && setup.skeleton && setup.bounds;
  // SelectPair divides by these lengths, so none may be zero. The loop tests sound first and so
  // never reads a null list.
  for (int32_t i = 0; sound && i < setup.count; ++i) sound = setup.infos[i].Length() > 0;
  if (!sound || lists.count > 0) {
    QXGL::Print(0, "LocoBlendAnim::Set - two or more cycles of some length over a skeleton, once\n");
    return false;
  }
  if (!ANIM_AcquireScratchPose(kBlendSlot, setup.skeleton->boneCount)) return false;
  if (!ANIM_AcquireScratchPose(kRootSlot, setup.skeleton->boneCount)) {
    // The first slot is given back because lists.count stays 0 and the destructor will release
    // nothing.
    ANIM_ReleaseScratchPose(kBlendSlot);
    return false;
  }
  // Storing the setup comes last, since its count marks the object as set.
  lists = setup;
  return true;
}

AnimObject* LocoBlendAnim::Make(const uint8_t* block) const { return pool->CreateFromData(block, lists.bounds); }

// Can be called at any time after Set. Objects are rebuilt only when the pair changes; a new
// weight within the same pair only changes the rate and the phase offset.
void LocoBlendAnim::SelectPair(float x) {
  if (lists.count < 2) return;
  const int32_t b = PairOf(x, lists.count, &weight);
  if (b != pair) {
    const bool directions = lists.directions != nullptr;
    // Moving by one keeps the shared neighbour: from pair 1 to pair 2, the object for cycle 2
    // changes from B to A and only cycle 3 is created. The initial pair of −100 is next to no
    // valid index, so the first call builds both sides.
    if (b == pair + 1) {
      pool->DestroyObject(cycleA);
      cycleA = cycleB;
      cycleB = Make(lists.cycles[b + 1]);
      if (directions) {
        pool->DestroyObject(directionC);
        directionC = directionD;
        directionD = Make(lists.directions[b + 1]);
      }
    } else if (b == pair - 1) {
      pool->DestroyObject(cycleB);
      cycleB = cycleA;
      cycleA = Make(lists.cycles[b]);
      if (directions) {
        pool->DestroyObject(directionD);
        directionD = directionC;
        directionC = Make(lists.directions[b]);
      }
    } else {
      for (AnimObject* object : {cycleA, cycleB, directionC, directionD}) pool->DestroyObject(object);
      cycleA = Make(lists.cycles[b]);
      cycleB = Make(lists.cycles[b + 1]);
      directionC = directions ? Make(lists.directions[b]) : nullptr;
      directionD = directions ? Make(lists.directions[b + 1]) : nullptr;
    }
    pair = b;
    offsetA = lists.infos[b].PhaseOffset();
    offsetB = lists.infos[b + 1].PhaseOffset();
    lengthA = lists.infos[b].Length();
    lengthB = lists.infos[b + 1].Length();
  }
  // The old rate has to be read before it is replaced, as KeepPhase needs both. Lengths 20 and 40
  // at weight 0.5 give 0.025 + 0.0125 = 0.0375 cycles per frame, a blended cycle of about 26.7
  // frames.
  const float oldRate = rate;
  rate = (1 - weight) / lengthA + weight / lengthB;
  phaseOffset = KeepPhase(oldRate, rate, phaseOffset, currentTime);
}

LocoBlendAnim::Times LocoBlendAnim::TimesAt(float time) const {
  const float e = time + phaseOffset;
  const float lastA = static_cast<float>(lists.infos[pair].frames - 1);
  const float lastB = static_cast<float>(lists.infos[pair + 1].frames - 1);
  // The product e · rate is the phase in cycles, and each length turns it into frames of its own
  // animation. With e = 16, rate 0.0375 and lengths 20 and 40 the phase is 0.6, so A stands at 12
  // and B at 24 before their offsets. The period is counted on A alone.
  const float fA = e * lengthA * rate + offsetA;
  return {ANIM_WrapRange(fA, 0, lastA), ANIM_WrapRange(e * lengthB * rate + offsetB, 0, lastB),
          ANIM_WrapCount(fA, 0, lastA)};
}

// Overwrites both the blend slot and the root slot, so nothing may still be needed from either. On
// failure q may already hold the rotation of the first cycle.
bool LocoBlendAnim::RootRotation(bool atEnd, float* q) {
  if (pair < 0 || !cycleA || !cycleB) return false;
  const int32_t bones = lists.skeleton->boneCount;
  float* a = ANIM_ScratchPose(kBlendSlot);
  float* b = ANIM_ScratchPose(kRootSlot);
  const float timeA = atEnd ? static_cast<float>(lists.infos[pair].frames - 1) : 0.0f;
  const float timeB = atEnd ? static_cast<float>(lists.infos[pair + 1].frames - 1) : 0.0f;
  // The default pose goes in first so that values the cycle does not write come from the skeleton
  // and not from an earlier user of the block.
  lists.skeleton->DefaultPose(a, nullptr);
  if (!cycleA->Sample(timeA, {a, bones}, nullptr)) return false;
  std::copy(a + 4, a + 8, q);
  if (weight == 0.0f) return true;
  lists.skeleton->DefaultPose(b, nullptr);
  if (!cycleB->Sample(timeB, {b, bones}, nullptr)) return false;
  QUAT_Nlerp(weight, a + 4, b + 4, q);
  return true;
}

void LocoBlendAnim::UpdateTurn(int32_t period) {
  float start[4], end[4];
  // Due is tested first, so the up to four extra samples are taken only when the period has
  // changed.
  if (turn.Due(period) && RootRotation(false, start) && RootRotation(true, end)) turn.Add(period, start, end);
}

// The mask is not used: both cycles are sampled and blended in full. A false return can leave the
// pose partly written.
bool LocoBlendAnim::Sample(float time, const Pose& pose, const BoneMask*) {
  if (lists.count < 2 || pose.boneCount < lists.skeleton->boneCount) {
    QXGL::Print(0, "LocoBlendAnim::Sample - not set, or a pose of %d bones\n", pose.boneCount);
    return false;
  }
  // Set before SelectPair, which holds the phase steady at this time.
  currentTime = time;
  if (pair < 0) SelectPair(0);
  if (!cycleA || !cycleB) return false;
  const Times times = TimesAt(time);
  const int32_t bones = lists.skeleton->boneCount;
  lists.skeleton->DefaultPose(pose.sqt, nullptr);
  if (!cycleA->Sample(times.a, pose, nullptr)) return false;
  if (weight != 0.0f) {
    float* scratch = ANIM_ScratchPose(kBlendSlot);
    lists.skeleton->DefaultPose(scratch, nullptr);
    if (!cycleB->Sample(times.b, {scratch, bones}, nullptr)) return false;
    ANIM_BlendPoses(bones, weight, pose.sqt, scratch, pose.sqt, nullptr);
  }
  // Has to follow the blend, because RootRotation reuses the scratch block that held the second
  // cycle's pose.
  UpdateTurn(times.period);
  ApplyTurn(turn.rotation, pose.sqt);
  return true;
}

void LocoBlendAnim::Evaluate(float, float time, const Target& target) { Sample(time, TargetPose(target), nullptr); }

bool LocoBlendAnim::GetDirection(float time, float* x, float* z) {
  if (lists.count < 2 || !lists.directions) return false;
  currentTime = time;
  if (pair < 0) SelectPair(0);
  if (!directionC || !directionD) return false;
  const Times times = TimesAt(time);
  float c[12] = {}, d[12] = {};
  directionC->EvaluateAt(times.a, {c, 1});
  directionD->EvaluateAt(times.b, {d, 1});
  const float groundC[2] = {c[0], c[2]}, groundD[2] = {d[0], d[2]};
  float ground[2];
  BlendGround(groundC, groundD, weight, ground);
  // Sample shares this turn. Whichever of the two runs first in a new period adds the yaw, and the
  // other then finds nothing due.
  UpdateTurn(times.period);
  *x = ground[0];
  *z = ground[1];
  TurnGround(turn.rotation, x, z);
  return true;
}

LocoCycleAnim::~LocoCycleAnim() {
  // The children belong to the creator, so only the scratch slot is given back.
  if (childCount > 0) ANIM_ReleaseScratchPose(kCycleSlot);
}

bool LocoCycleAnim::Set(LocoBlendAnim* const* blends, int32_t count, const Skeleton* record) {
  bool sound = blends && count >= 2 && record && childCount == 0;
  // SelectPair dereferences the children without a test.
  for (int32_t i = 0; sound && i < count; ++i) sound = blends[i] != nullptr;
  if (!sound) {
    QXGL::Print(0, "LocoCycleAnim::Set - two or more blends over a skeleton, once\n");
    return false;
  }
  if (!ANIM_AcquireScratchPose(kCycleSlot, record->boneCount)) return false;
  children = blends;
  childCount = count;
  skeleton = record;
  return true;
}

void LocoCycleAnim::SelectPair(float x) {
  if (childCount < 2) return;
  const int32_t b = PairOf(x, childCount, &weight);
  pair = b;
  childA = children[b];
  childB = children[b + 1];
  // Rates, and with them lengths and offsets, are copied here. After a child's own SelectPair this
  // has to be called again to pick up the change, and a child that has not chosen a pair yet still
  // reports its initial rate of 1.
  lengthA = 1 / childA->Rate();
  lengthB = 1 / childB->Rate();
  offsetA = childA->PhaseOffset();
  offsetB = childB->PhaseOffset();
  const float oldRate = rate;
  rate = (1 - weight) / lengthA + weight / lengthB;
  phaseOffset = KeepPhase(oldRate, rate, phaseOffset, currentTime);
}

LocoCycleAnim::Times LocoCycleAnim::TimesAt(float time) const {
  const float b = time + phaseOffset;
  // The child adds its own phase offset in its TimesAt, so it is taken off here and the child
  // lands on the wrapped value. With b = 50, rate 0.05 and lengthA 16, the 40 frames wrap within
  // 32 to 8. A period here is two blended cycles, 40 frames, so the count is 1.
  return {b, ANIM_WrapRange(b * rate * lengthA, 0, 2 * lengthA) - offsetA,
          ANIM_WrapRange(b * rate * lengthB, 0, 2 * lengthB) - offsetB, ANIM_WrapCount(b, 0, 2 / rate)};
}

void LocoCycleAnim::UpdateTurn(int32_t period) {
  if (!turn.Due(period)) return;
  float ends[2][4];
  for (int end = 0; end < 2; ++end) {
    float a[4], b[4];
    // Leaving here keeps the period due, so the next sample tries again.
    if (!childA->RootRotation(end == 1, a) || !childB->RootRotation(end == 1, b)) return;
    if (weight != 0.0f) QUAT_Nlerp(weight, a, b, a);
    std::copy(a, a + 4, ends[end]);
    float ground[2];
    Facing(a, ground);
    std::printf("Facing: %g %g\n", ground[0], ground[1]);
  }
  turn.Add(period, ends[0], ends[1]);
  const float* q = turn.rotation;
  std::printf("turn align[%d] Q: %g %g %g %g\n\n", turnUpdates++, q[0], q[1], q[2], q[3]);
}

bool LocoCycleAnim::Sample(float time, const Pose& pose, const BoneMask*) {
  if (childCount < 2 || pose.boneCount < skeleton->boneCount) {
    QXGL::Print(0, "LocoCycleAnim::Sample - not set, or a pose of %d bones\n", pose.boneCount);
    return false;
  }
  currentTime = time;
  if (pair < 0) SelectPair(0);
  const Times times = TimesAt(time);
  const int32_t bones = skeleton->boneCount;
  skeleton->DefaultPose(pose.sqt, nullptr);
  if (!childA->Sample(times.a, pose, nullptr)) return false;
  if (weight != 0.0f) {
    float* scratch = ANIM_ScratchPose(kCycleSlot);
    skeleton->DefaultPose(scratch, nullptr);
    // The children work in the blend and root slots, so the first child's result is in pose and
    // this one's in the cycle slot, both untouched by the other.
    if (!childB->Sample(times.b, {scratch, bones}, nullptr)) return false;
    ANIM_BlendPoses(bones, weight, pose.sqt, scratch, pose.sqt, nullptr);
  }
  UpdateTurn(times.period);
  ApplyTurn(turn.rotation, pose.sqt);
  return true;
}

void LocoCycleAnim::Evaluate(float, float time, const Target& target) { Sample(time, TargetPose(target), nullptr); }

bool LocoCycleAnim::GetDirection(float time, float* x, float* z) {
  if (childCount < 2) return false;
  currentTime = time;
  if (pair < 0) SelectPair(0);
  const Times times = TimesAt(time);
  std::printf("currTime: %g  offset: %g   cycle: %g\n", times.base, phaseOffset, 1 / rate);
  std::printf("offset0: %g  offset1: %g\n", offsetA, offsetB);
  std::printf("cycle0: %g  cycle1: %g\n", lengthA, lengthB);
  std::printf("before offset t0: %g  t1: %g\n", times.base * rate * lengthA, times.base * rate * lengthB);
  float c[2], d[2];
  if (!childA->GetDirection(times.a, &c[0], &c[1]) || !childB->GetDirection(times.b, &d[0], &d[1])) return false;
  float ground[2];
  BlendGround(c, d, weight, ground);
  UpdateTurn(times.period);
  *x = ground[0];
  *z = ground[1];
  TurnGround(turn.rotation, x, z);
  return true;
}

}  // namespace QXGLAnim

float ANIM_WrapRange(float v, float low, float high) {
  const float span = high - low;
  // For the range 0 to 40, −5 becomes 40 − 5 = 35 and 45 becomes 0 + 5 = 5. ANIM_WrapCount gives 0
  // and 1 for the same two values.
  if (v < low) return high - ((low - v) - span * static_cast<float>(FloatToInt((low - v) / span)));
  if (v >= high) return low + ((v - high) - span * static_cast<float>(FloatToInt((v - high) / span)));
  return v;
}

int32_t ANIM_WrapCount(float v, float low, float high) {
  const float span = high - low;
  if (v < low) return FloatToInt((low - v) / span);
  if (v >= high) return FloatToInt((v - high) / span) + 1;
  return 0;
}

void QUAT_Mul(const float* a, const float* b, float* out) {
  // All four parts are computed before any is written, so out may be a or b, as ApplyTurn and
  // LocoTurn::Add need. Two yaws of 90°, each (0, 0.707, 0, 0.707), give (0, 1, 0, 0), a yaw of
  // 180°.
  const float x = a[0] * b[3] - b[2] * a[1] + b[1] * a[2] + a[3] * b[0];
  const float y = a[1] * b[3] + b[2] * a[0] - a[2] * b[0] + b[1] * a[3];
  const float z = b[2] * a[3] + a[2] * b[3] - b[1] * a[0] + a[1] * b[0];
  const float w = a[3] * b[3] - (a[0] * b[0] + b[1] * a[1] + b[2] * a[2]);
  out[0] = x, out[1] = y, out[2] = z, out[3] = w;
}

// Expects a unit quaternion and room for four floats in out.
void QUAT_RotateVector(const float* q, const float* v, float* out) {
  // t = 2 (q.xyz × v); out = v + w t + q.xyz × t.
  const float tx = 2 * (q[1] * v[2] - q[2] * v[1]);
  const float ty = 2 * (q[2] * v[0] - q[0] * v[2]);
  const float tz = 2 * (q[0] * v[1] - q[1] * v[0]);
  out[0] = v[0] + q[3] * tx + (q[1] * tz - q[2] * ty);
  out[1] = v[1] + q[3] * ty + (q[2] * tx - q[0] * tz);
  out[2] = v[2] + q[3] * tz + (q[0] * ty - q[1] * tx);
  out[3] = 1;
}

void QUAT_YawBetween(const float* a, const float* b, float* out) {
  const float lengths = std::sqrt(a[0] * a[0] + a[1] * a[1]) * std::sqrt(b[0] * b[0] + b[1] * b[1]);
  out[0] = out[1] = out[2] = 0;
  out[3] = 1;
  // A root whose y axis stays vertical has a ground facing of (0, 0) and so adds no turn.
  if (!(lengths > 0.0f)) return;
  // Rounding can push the cosine just past 1, which would put a negative number under a root
  // below.
  const float c = std::clamp((a[0] * b[0] + a[1] * b[1]) / lengths, -1.0f, 1.0f);
  // Half-angle formulas: the sine and cosine of half the angle come straight from its cosine c.
  // For a = (1, 0) and b = (0, 1), c is 0 and both are 0.707; the cross product below is 1, so y
  // becomes −0.707, which turns +x toward +z.
  out[1] = std::sqrt(1 - (c + 1) / 2);
  out[3] = std::sqrt((c + 1) / 2);
  if (a[0] * b[1] - a[1] * b[0] > 0) out[1] = -out[1];
}
