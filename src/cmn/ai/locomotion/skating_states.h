#pragma once
// Forward skating: the stride state (stride phases, the transitions between
// stride animations at their push-off frames, the slow-down when the
// maximum speed drops, the hand-overs to turning, stopping and coasting),
// the coast, turn, stop and skate-off states with the queries the other
// states ask of them, and the turn word every turn shares.

#include "cmn/ai/locomotion/loco_states.h"

class CStrideState : public CLocomotionState {
 public:
  CStrideState() : CLocomotionState("CStrideState", 16, nullptr, 1.0f, 0) {}
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  bool CheckAnimation(CLocomotion& loco) override { return RestartChangedAnimation(loco); }
  int GetAnimation(CLocomotion& loco) override;
  float GetStartOffset(CLocomotion& loco) override { return loco.scratch[0]; }

  // Steps at stride speed since the stride began, and the slow-down flag.
  static int StrideCount(int handle);
  static bool IsSlowingDown(int handle);
};

// Coasting: glides between strides, coasting turns out of sharp turns, the
// coast out of a stop; hands back to striding, turning or gliding at its
// push-off frames.
class CCoastState : public CLocomotionState {
 public:
  CCoastState() : CLocomotionState("CCoastState", 0, nullptr, 1.0f, 0) {}
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  // Restarted from another state, the coast takes half the speed, at least 25.
  bool CheckAnimation(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
  float GetStartOffset(CLocomotion& loco) override { return loco.scratch[0]; }
  // Slow enough to coast: below 25, but not in a turn whose coast would glide.
  static bool IsSlowCoast(CLocomotion& loco);

 private:
  void MoveGlide(CLocomotion& loco, int animation);
  void MoveReferee(CLocomotion& loco);
};

// Forward turns: crossovers for turns below 70 degrees, the tight turns near
// the boards, wide turns otherwise; the turn rate takes a share of what is
// left of the turn each step, braking turns lose speed by the speed bucket.
class CTurnState : public CLocomotionState {
 public:
  CTurnState() : CLocomotionState("CTurnState", 0, nullptr, 1.0f, 0) {}
  // The turn word tells the side of the turn: -1 right, 1 left.
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  // Whether the turn goes on unchanged.
  bool CheckAnimation(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
  float GetStartOffset(CLocomotion& loco) override { return loco.scratch[0]; }
  // Crossovers may always be left, the tight turns 456 and 457 never, any
  // other turn from its frame 4.
  static bool MayLeave(const CLocomotion& loco);
};

// Game event sent each AI frame a user's skater brakes in the stop state
// (his handle as the first argument): the stopping lesson's confirmation.
constexpr int LOCO_USER_STOP_EVENT = 9;

class CStopState : public CLocomotionState {
 public:
  CStopState() : CLocomotionState("CStopState", 0, nullptr, 1.0f, 0) {}
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
  // The glide's braking times the stop animation's factor.
  float GetBrakeAcceleration(CLocomotion& loco) override;
  // The attacked net for a carrier, else the target object, else the puck,
  // lies within 30 degrees of the facing; out takes the angle to it.
  static bool FacesTarget(const CLocomotion& loco, CAngle* out);
  // The hockey stops 393-396 end at 5.3 (7.2 sprinting); the others when
  // their blend reaches the frames left.
  static bool IsFinished(const CLocomotion& loco);
};

// From a standstill: the skater pushes off toward his target.
class CSkateOffState : public CLocomotionState {
 public:
  CSkateOffState() : CLocomotionState("CSkateOffState", 16, nullptr, 1.0f, 0) {}
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  bool CheckAnimation(CLocomotion& loco) override { return RestartChangedAnimation(loco); }
  int GetAnimation(CLocomotion& loco) override;
  float GetStartOffset(CLocomotion& loco) override { return loco.scratch[0]; }
};

// The per-handle stride and turn data at their starting values.
void SKATING_ResetData();

// The turn word: -1 right, 1 left, 2 a fast turn ordered by the stride, 3
// and 4 the recovery strides 450 and 449, 5 reversed in a crossover, 0 none.
int TURN_GetWord(int handle);
void TURN_SetWord(int handle, int word);
// The integer part of speed / 5, 0 to 7.
int TURN_SpeedBucket(float speed);
bool LOCO_IsGlideAnim(int id);
bool LOCO_IsStopAnim(int id);
// A skater may take a tight turn here: near the boards, or as a sprinting
// carrier above 32.5 turning 130 degrees or more.
bool LOCO_TurnFitsHere(const CAIObject* player, const CLocomotion& loco);
