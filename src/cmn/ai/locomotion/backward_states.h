#pragma once
// Backward skating and the pivots that join it to forward skating: backward
// strides, curves, the backward glide, the stop out of backward motion, the
// pivot into backward skating, the turn into it, the pivot turn on the spot
// and the skate out of a pivot.

#include "cmn/ai/locomotion/loco_states.h"

class CBackwardSkateState : public CLocomotionState {
 public:
  CBackwardSkateState() : CLocomotionState("CBackwardSkateState", 0, nullptr, 1.0f, 1) {}
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
};

class CPivotToBackwardState : public CLocomotionState {
 public:
  CPivotToBackwardState() : CLocomotionState("CPivotToBackwardState", 0, nullptr, 1.0f, 1) {}
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
  float GetStartOffset(CLocomotion& loco) override { return loco.scratch[0]; }
  // Frames to slow to 25 (sprinting) or 18 by the braking of the speed
  // mode; -1 already below. Slowing in time needs more than 0.3 of 11 frames.
  static float FramesToSlow(const CLocomotion& loco);
  static bool CanSlowInTime(const CLocomotion& loco);
};

class CTurnToBackwardState : public CLocomotionState {
 public:
  CTurnToBackwardState() : CLocomotionState("CTurnToBackwardState", 0, nullptr, 1.0f, 1) {}
  // The heading and the facing turn evenly over the animation, the facing
  // ending opposite to the way wanted.
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
  float GetStartOffset(CLocomotion& loco) override { return loco.scratch[0]; }
};

class CBackwardCurveState : public CLocomotionState {
 public:
  CBackwardCurveState() : CLocomotionState("CBackwardCurveState", 16, nullptr, 1.0f, 1) {}
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
};

class CBackwardStrideState : public CLocomotionState {
 public:
  CBackwardStrideState() : CLocomotionState("CBackwardStrideState", 16, nullptr, 1.0f, 1) {}
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  bool CheckAnimation(CLocomotion& loco) override { return RestartChangedAnimation(loco); }
  int GetAnimation(CLocomotion& loco) override;
  float GetStartOffset(CLocomotion& loco) override { return loco.scratch[0]; }
};

class CBackwardStopState : public CLocomotionState {
 public:
  CBackwardStopState() : CLocomotionState("CBackwardStopState", 0, nullptr, 1.0f, 1) {}
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
  // Frames to slow to 7 (sprinting) or 5 at 1.8 x 1.7 a frame; -1 already
  // below. Slowing in time needs more than 0.35 of 15 frames.
  static float FramesToSlow(const CLocomotion& loco);
  static bool CanSlowInTime(const CLocomotion& loco);
};

class CPivotTurnState : public CLocomotionState {
 public:
  CPivotTurnState() : CLocomotionState("CPivotTurnState", 0, nullptr, 1.0f, 1) {}
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
  float GetStartOffset(CLocomotion& loco) override { return loco.scratch[0]; }
};

class CPivotExitState : public CLocomotionState {
 public:
  CPivotExitState() : CLocomotionState("CPivotExitState", 0, nullptr, 1.0f, 1) {}
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
  float GetStartOffset(CLocomotion& loco) override { return loco.scratch[0]; }
};

// The per-handle backward data at their starting values.
void BACKWARD_ResetData();
// A skater answering 1 to the query, not asked to skate backward, wanting a
// turn of 45 degrees or more.
bool LOCO_CanTurnAround(const CLocomotion& loco);
