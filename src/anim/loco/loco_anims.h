#pragma once
// Locomotion cycles kept in step while their blend moves: LocoBlendAnim
// (type 8) blends two neighbouring cycles of a list of cycle animations,
// LocoCycleAnim (type 9) two neighbouring LocoBlendAnim objects of a list.
// Both keep the blend's phase continuous when the blend position changes,
// report the direction of travel, and accumulate the turn of a cycle whose
// start and end facings differ each time a period comes round.
//
// No module holds these types: their creator gives them their lists, skeleton
// and counts (Set), and the lists stay the creator's. A direction channel is
// a data block whose EvaluateAt writes (x, y, z) at float index 0 of a
// one-bone target; (x, z) is its ground vector.

#include <cstdint>

#include "anim/pool/pool.h"
#include "anim/pose/skeleton.h"

namespace QXGLAnim {

// The cycle information record of one cycle.
struct LocoCycleInfo {
  uint32_t unused;
  uint16_t frames;       // of the cycle animation
  uint16_t startOffset;
  uint8_t flags;         // bit 0: the start offset stands alone
  uint8_t unusedByte;
  uint8_t firstStep;     // frames
  uint8_t secondStep;    // frames

  float Length() const { return (firstStep + secondStep) / 2.0f; }
  float PhaseOffset() const { return startOffset + ((flags & 1) ? 0 : firstStep); }
};
static_assert(sizeof(LocoCycleInfo) == 12);

// The turn both types keep: identity until the first sample, then one yaw
// between a cycle's start and end facings a period, taken back when time goes
// back one period.
struct LocoTurn {
  int32_t lastPeriod = -100;
  float rotation[4] = {0, 0, 0, 1};
  uint8_t initialised = 0;

  // False when nothing is to be done for period c (the first call, or the same period).
  bool Due(int32_t c);
  // Adds the yaw between the facings of the two root rotations for period c.
  void Add(int32_t c, const float* startRotation, const float* endRotation);
};

class LocoBlendAnim : public AnimObject {
 public:
  explicit LocoBlendAnim(Pool* pool) : AnimObject(kLocoBlendAnim), pool(pool) {}
  ~LocoBlendAnim() override;

  struct Setup {
    const uint8_t* const* cycles = nullptr;      // count data blocks
    const LocoCycleInfo* infos = nullptr;        // count records
    const uint8_t* const* directions = nullptr;  // count direction channels, or null
    int32_t count = 0;                           // at least 2
    const Skeleton* skeleton = nullptr;
    const DataBounds* bounds = nullptr;          // where the blocks may be read
  };
  // False (nothing kept) for fewer than two cycles, a cycle of length 0, or no skeleton.
  bool Set(const Setup& setup);
  // Moves the blend to position x (pair FloatToInt(x), weight x − pair), keeping the phase.
  void SelectPair(float x);

  void Evaluate(float previous, float time, const Target& target) override;
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;
  bool GetDirection(float time, float* x, float* z) override;

  float Rate() const { return rate; }
  float PhaseOffset() const { return phaseOffset; }
  float Weight() const { return weight; }
  const float* Turn() const { return turn.rotation; }
  // Bone 0's rotation of the blend at the cycles' start (0, 0) or end (their last frames).
  bool RootRotation(bool atEnd, float* q);

 private:
  struct Times {
    float a, b;
    int32_t period;
  };
  Times TimesAt(float time) const;
  AnimObject* Make(const uint8_t* block) const;
  void UpdateTurn(int32_t period);

  Pool* pool;
  Setup lists;
  AnimObject* cycleA = nullptr;
  AnimObject* cycleB = nullptr;
  AnimObject* directionC = nullptr;
  AnimObject* directionD = nullptr;
  float weight = 0;
  int32_t pair = -100;
  float offsetA = 0, offsetB = 0, lengthA = 1, lengthB = 1;
  float rate = 1;
  float currentTime = 0;
  float phaseOffset = 0;
  LocoTurn turn;
};

class LocoCycleAnim : public AnimObject {
 public:
  LocoCycleAnim() : AnimObject(kLocoCycleAnim) {}
  ~LocoCycleAnim() override;

  // children: count LocoBlendAnim objects (at least 2), the creator's.
  bool Set(LocoBlendAnim* const* children, int32_t count, const Skeleton* skeleton);
  void SelectPair(float x);

  void Evaluate(float previous, float time, const Target& target) override;
  bool Sample(float time, const Pose& pose, const BoneMask* mask) override;
  // Also prints its times on standard output.
  bool GetDirection(float time, float* x, float* z) override;

  float Rate() const { return rate; }
  float PhaseOffset() const { return phaseOffset; }
  const float* Turn() const { return turn.rotation; }

 private:
  struct Times {
    float base, a, b;
    int32_t period;
  };
  Times TimesAt(float time) const;
  void UpdateTurn(int32_t period);

  LocoBlendAnim* const* children = nullptr;
  int32_t childCount = 0;
  const Skeleton* skeleton = nullptr;
  LocoBlendAnim* childA = nullptr;
  LocoBlendAnim* childB = nullptr;
  float weight = 0;
  int32_t pair = -100;
  float lengthA = 1, lengthB = 1, offsetA = 0, offsetB = 0;
  float rate = 1;
  float currentTime = 0;
  float phaseOffset = 0;
  LocoTurn turn;
  int32_t turnUpdates = 0;
};

// The library's three shared scratch poses (slot 0 for LocoBlendAnim, 1 for
// LocoCycleAnim, 2 for the root rotations of a blend), counted by their users.
// A pose of at least that many bones, or null when there is no room.
float* ANIM_AcquireScratchPose(int slot, int32_t bones);
void ANIM_ReleaseScratchPose(int slot);
// The pose a user of the slot holds (null when none).
float* ANIM_ScratchPose(int slot);
// Frees every scratch pose still held (the library's stop).
void ANIM_FreeScratchPoses();

}  // namespace QXGLAnim

// v wrapped into [low, high) by whole spans high − low.
float ANIM_WrapRange(float v, float low, float high);
// How many spans v lies beyond the range: below low, FloatToInt((low − v) / span);
// at or above high, FloatToInt((v − high) / span) + 1; else 0.
int32_t ANIM_WrapCount(float v, float low, float high);
// The rotation a followed by b (the Hamilton product b ⊗ a).
void QUAT_Mul(const float* a, const float* b, float* out);
// out = q v q* (out[3] = 1).
void QUAT_RotateVector(const float* q, const float* v, float* out);
// The yaw about y turning ground direction a (x, z) to b; the identity when either has no length.
void QUAT_YawBetween(const float* a, const float* b, float* out);
