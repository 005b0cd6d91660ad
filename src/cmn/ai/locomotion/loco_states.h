#pragma once
// The shared locomotion states: the animation state every action plays
// through, the standing, idle and glide states, and the skating states.

#include "cmn/ai/locomotion/locomotion.h"

// Plays an action's animation; its update callback moves the object.
class CAnimationState : public CLocomotionStateBase {
 public:
  CAnimationState() : CLocomotionStateBase("CAnimationState", 18, nullptr, 1.0f, 0) {}
  void Plan(CLocomotion&) override {}
  void Transition(CLocomotion&) override {}
  void Start(CLocomotion& loco, const LocoAnimStart& start) override;
  bool CheckAnimation(CLocomotion&) override { return false; }
};

// After an animation or backward skating: glides backward, braking, and keeps the play in view.
class CStandingState : public CLocomotionState {
 public:
  CStandingState() : CLocomotionState("CStandingState", 16, nullptr, 1.0f, 1) {}
  void Plan(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  bool CheckAnimation(CLocomotion& loco) override { return RestartChangedAnimation(loco); }
  int GetAnimation(CLocomotion& loco) override;
};

// A goalie after an animation, or a skater arrived or told to stop.
class CIdleState : public CLocomotionState {
 public:
  CIdleState() : CLocomotionState("CIdleState", 16, nullptr, 1.0f, 0) {}
  void Plan(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
  float GetStartOffset(CLocomotion& loco) override { return loco.scratch[0]; }
};

// The default state of every object: coasts, turns toward the planned
// heading and hands over to skating once the tactician asks for movement.
class CChoreoGlideState : public CLocomotionState {
 public:
  CChoreoGlideState();
  void Plan(CLocomotion& loco) override;
  void Begin(CLocomotion& loco) override;
  void Transition(CLocomotion& loco) override;
  void Move(CLocomotion& loco) override;
  bool CheckAnimation(CLocomotion& loco) override;
  int GetAnimation(CLocomotion& loco) override;
};

// The glide's per-handle data.
int GLIDE_IdleCountdown(int handle);
float GLIDE_Rate(int handle);
void GLIDE_ResetData();
// A coast is slow below this speed.
constexpr float LOCO_SLOW_COAST_SPEED = 25.0f;
