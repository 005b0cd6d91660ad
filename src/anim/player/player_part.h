#pragma once
// The parts of the player-shaped figures of a match. On top of the generic
// part, a player part corrects its evaluated pose for the ice and the stick
// (a skate below the ice lifts its leg; a stick held in both hands is re-aimed
// through both grips), and the list keeps a small cache of finished skinning
// matrices shared by all figures, given out by least-recent use, so that a
// figure whose pose did not change since it was last drawn is not skinned again.

#include <cstdint>

#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "platform/math/vecmath.h"

class CPlayerAnimPart;
class CTrajectory;

// Control modes of a player part.
constexpr int32_t kControlNormal = 0;
constexpr int32_t kControlSkateMarks = 2;
// The flag kind that reads and sets the control mode.
constexpr int kFlagControlMode = 4;
// A cache entry's stamp when it holds nothing.
constexpr float kSkinCacheEmpty = -3.0f;

struct CSkinCacheEntry {
  float* matrices = nullptr;  // bone count of part 0 × 16 floats
  CPlayerAnimPart* owner = nullptr;
  float stamp = kSkinCacheEmpty;  // the matrix stamp of the stored matrices
  int32_t lastUse = 0;
};

// The skate blade's toe and heel points in the foot bone's frame.
constexpr Vector3 kSkateToePoint{42.7f, 0.0f, 0.0f};
constexpr Vector3 kSkateHeelPoint{9.146f, 24.052f, 1.012f};

// Where a foot last touched the ice, for the scene's skate marks.
struct CFootRecord {
  float position[3] = {1000000.0f, 1000000.0f, 1000000.0f};  // 1000000 each: none
  float vector[3] = {0.0f, 0.0f, 0.0f};
};

class CPlayerAnimPart : public CAnimPart {
 public:
  CPlayerAnimPart() = default;
  // Gives its cache entry back.
  ~CPlayerAnimPart() override;

  float* GetPose(int kind, int argument) override;
  int GetFlag(int kind) override;
  void SetFlag(int kind, int value) override;

  // The pose query of the front end's player figures.
  float* GetPoseFrontEnd(int kind, int argument);

  void SetControlMode(int32_t mode) { controlMode = mode; }
  void SetFlags(bool enabled, bool latched);
  bool IsStickAlignOn() const { return stickAlignEnabled != 0 && stickAlignLatched != 0; }

  // Lifts a leg whose skate points lie below the ice (height 2).
  void ClampFeet();
  // Re-aims the stick bones through both hand grips (only while enabled, and
  // until latched only with the other hand near the stick): the shaft, from
  // stick_rot to the heel, turns onto the line through the grips, stick_rot
  // moves to the top grip and the heel down that line by the shaft's length.
  void AlignStick();
  // The other hand within 25 units of the shaft's line (through the heel and stick_rot).
  bool HandNearStick(const float* otherHand, const float* stick, const float* heel) const;
  // The corrections of an evaluation at render time: feet, skate marks, stick.
  void ApplyCorrections();
  // The skin cache holds this pose: the pose is evaluated and unchanged since
  // it was built, and the part's entry holds matrices of that build.
  bool SkinCached() const;

  int32_t controlMode = kControlNormal;
  CSkinCacheEntry* cacheEntry = nullptr;
  int32_t reserved[2] = {0, 0};
  uint8_t stickAlignEnabled = 0;
  uint8_t stickAlignLatched = 0;
  CFootRecord feet[2];
  uint8_t footBytes[2] = {0, 0};

 private:
  // Player bones, looked up once per skeleton.
  struct Bones {
    const CSkeleton* skeleton = nullptr;
    int32_t legs[2][4];  // per side: upper leg, twist, lower leg, foot
    int32_t lHand, rHand, stickRot, stickHeel;
  };
  const Bones& PlayerBones();
  float* Global(int bone) const;

  Bones bones;
};

class CPlayerAnimPartList : public CAnimPartList {
 public:
  CPlayerAnimPartList() = default;
  ~CPlayerAnimPartList() override;

  CAnimPart* NewPart() override;

  // count entries, each with room for part 0's skinning matrices; the old ones freed.
  void CreateSkinCache(int count);
  void FreeSkinCache();
  // 1 when the part holds an entry afterwards (the least recently used one
  // taken from its owner when none is free), 0 without entries.
  int AcquireCacheEntry(CPlayerAnimPart* part);
  // Every frame: entries of parts in a control mode other than 0 hold nothing.
  void InvalidateCache();

  int32_t entryCount = 0;
  int32_t useCounter = 0;
  CSkinCacheEntry* entries = nullptr;
};

constexpr int kPlayerFigures = 65;
constexpr int kSkinCacheEntries = 13;

// The match's player figures: the part list over the player skeleton with
// its skin cache, one trajectory per figure and the blend bones. Becomes the
// global part list.
CPlayerAnimPartList* ANIM_CreatePlayerPartList(CSkeleton* skeleton, int count);
void ANIM_DestroyPlayerPartList();
CPlayerAnimPartList* ANIM_GetPlayerPartList();
// The trajectory of figure i, null outside the table or before the list.
CTrajectory* ANIM_GetPlayerTrajectory(int i);
// Stands a figure's root at a match position (x, y, z) facing a heading (0
// along +z, a quarter turn along +x): the skeleton's forward x, up y and left
// z become the facing, the vertical and the facing's left (-cos h, 0, sin h).
void ANIM_PlaceFigureRoot(CAnimPart* part, const float* position, float heading);
