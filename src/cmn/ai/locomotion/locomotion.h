#pragma once
// Locomotion: one record per handle running one shared state at a time
// (gliding, standing, idling, an animation played for an action, the skating
// states), the two-step switching protocol between states, the animation
// start and release every action goes through, and the speed limits the
// states share. The states keep only their configuration; everything per
// object lives in the record.

#include <cstdint>

#include "platform/math/angle.h"

class CAIObject;
class CAITrajectory;
class CLocomotion;
class CTactician;
struct LocoAnimNode;

using LocoEndCallback = void (*)(LocoAnimNode* node);
using LocoUpdateCallback = void (*)(CAIObject* owner);

// The animation node an object plays: the least form of an animation request's
// head node. A node started by a locomotion state loops; one started for an
// action runs to its end, where its end callback is called every frame.
struct LocoAnimNode {
  int32_t handle;
  int32_t animation;  // -1 none
  float currentTime;  // frames
  float endTime;
  float speed;  // frames of the animation per frame played are 1 / speed
  int32_t mode;
  float blend;
  int32_t stop;
  uint32_t flags;  // 0x200 finished
  uint8_t loops;
  LocoEndCallback endCallback;
};
constexpr uint32_t LOCO_NODE_FINISHED = 0x200;
// A turn brakes while its node holds either flag.
constexpr uint32_t LOCO_NODE_BRAKING = 0x20;
constexpr uint32_t LOCO_NODE_BRAKING_HARD = 0x80;
// Animation frames (30 a second) per simulation step (40 a second).
constexpr float LOCO_FRAMES_PER_STEP = 0.75f;

// The animation a started node plays, with the values an action gives.
struct LocoAnimStart {
  int32_t animation;
  int32_t mode;
  float rate;
  float offset;
  float blend;
  LocoEndCallback endCallback;
  LocoUpdateCallback updateCallback;
};

// The states in their creation order.
enum LocoStateId : int {
  LOCO_ANIMATION = 1,
  LOCO_GLIDE,
  LOCO_STRIDE,
  LOCO_COAST,
  LOCO_TURN,
  LOCO_STOP,
  LOCO_TURN_TO_BACKWARD,
  LOCO_BACKWARD_STRIDE,
  LOCO_STANDING,
  LOCO_BACKWARD_SKATE,
  LOCO_BACKWARD_STOP,
  LOCO_PIVOT_TURN,
  LOCO_BACKWARD_CURVE,
  LOCO_PIVOT_EXIT,
  LOCO_PIVOT_TO_BACKWARD,
  LOCO_IDLE,
  LOCO_SKATE_OFF,
  LOCO_STATE_COUNT = LOCO_SKATE_OFF,
};

// The ten operations every state has.
class CLocomotionStateBase {
 public:
  CLocomotionStateBase(const char* name, uint32_t flags, LocoEndCallback endCallback, float rate, uint8_t query);
  virtual ~CLocomotionStateBase() = default;
  CLocomotionStateBase(const CLocomotionStateBase&) = delete;
  CLocomotionStateBase& operator=(const CLocomotionStateBase&) = delete;

  virtual void Plan(CLocomotion& loco) = 0;
  virtual void Begin(CLocomotion&) {}
  virtual void Exit(CLocomotion&) {}
  virtual void Transition(CLocomotion& loco) = 0;
  virtual void Move(CLocomotion& loco);
  virtual void Start(CLocomotion& loco, const LocoAnimStart& start) = 0;
  virtual bool CheckAnimation(CLocomotion& loco) = 0;
  virtual uint8_t Query() const { return query; }
  // The common start with the state's own flags, rate and end callback.
  virtual void StartAnimation(CLocomotion& loco, int animation, float offset, float blend);

  const char* name;
  uint32_t flags;
  LocoEndCallback endCallback;
  float rate;
  uint8_t query;
};

// The thirteen operations of the skating states.
class CLocomotionState : public CLocomotionStateBase {
 public:
  CLocomotionState(const char* name, uint32_t flags, LocoEndCallback endCallback, float rate, uint8_t query);

  // Steers toward the target.
  void Plan(CLocomotion& loco) override;
  // Starts the animation GetAnimation names.
  void Begin(CLocomotion& loco) override;
  void Exit(CLocomotion& loco) override;
  // Skates toward the target.
  void Move(CLocomotion& loco) override;
  void Start(CLocomotion&, const LocoAnimStart&) override {}
  bool CheckAnimation(CLocomotion&) override { return false; }
  void StartAnimation(CLocomotion& loco, int animation, float offset, float blend) override;
  virtual float GetBrakeAcceleration(CLocomotion& loco);
  virtual int GetAnimation(CLocomotion& loco) = 0;
  virtual float GetStartOffset(CLocomotion&) { return 0.0f; }

  // Restarts the animation when GetAnimation answers another one; true when it did.
  bool RestartChangedAnimation(CLocomotion& loco);
  // The facing increment of a backward skater keeping the play in view.
  CAngle FaceThePlayTurn(CLocomotion& loco) const;

  // Mode 0: braking to the stop speed over the frames (the node's remaining
  // frames when frames <= 0); mode 1: -0.9; any other mode: -1.8.
  static float GetBrakeAcceleration(CAIObject* owner, int mode, int frames);
  static float ScaledSpeed(const CAIObject* owner);
  bool IsAboveLowSpeed(const CAIObject* owner) const;
  bool IsBelowStopSpeed(const CAIObject* owner) const;

  CAngle turnLimitFacing;
  CAngle turnLimitMoving;
  CAngle facingTolerance;
  CAngle facingStep;
  float lowSpeedFraction = 0.4f;
  float stopSpeedFraction = 0.11f;
  float extra[2] = {6.0f, 2.0f};
};

class CLocomotion {
 public:
  void Update();
  void FinishFrame();
  void RequestState(CLocomotionStateBase* state);
  void SetState(CLocomotionStateBase* state);
  CLocomotion* SwitchToAnimation();
  void Start(const LocoAnimStart& start);
  void SelectSkateState();
  uint8_t QueryState() const { return current->Query(); }
  void CallUpdateCallback();
  CAngle GetHeading() const { return plannedHeading; }
  CAngle GetTurn() const { return turn; }
  bool CheckAnimation() { return current->CheckAnimation(*this); }
  void ResetForUser();
  bool InState(LocoStateId id) const;

  static void ReleaseState(LocoAnimNode* node);
  static void CheckTimeout(LocoAnimNode* node);
  static void OnAnimationFinished(LocoAnimNode* node);

  CTactician* Tactician() const;
  CAITrajectory* Trajectory() const;

  CLocomotionStateBase* current = nullptr;
  CLocomotionStateBase* switchTarget = nullptr;
  CLocomotionStateBase* previous = nullptr;
  CAIObject* owner = nullptr;
  int32_t handle = -1;
  CAngle turn;
  CAngle plannedHeading;
  CAngle exitHeading;
  float scratch[4] = {};
  float blendStart = 6.0f;
  float blendValue = 6.0f;
  LocoUpdateCallback updateCallback = nullptr;
};

// The speed limits every state shares.
struct LocoSpeedLimits {
  float topSpeed;
  float turningAcceleration;
  float brakingDeceleration;  // D
  float startAcceleration;
};
extern LocoSpeedLimits g_LocoSpeedLimits;
// From the teams' top speeds at match start.
void LOCO_InitSpeedLimits();
// The values the limits have before the match start computes them.
void LOCO_DefaultSpeedLimits();

void LOCO_CreateStates();
void LOCO_DestroyStates();
CLocomotionStateBase* LOCO_State(LocoStateId id);
// The states and the 47 records; handles 41-43 start in the animation state.
void LOCO_CreatePool();
// Frees the states and the pool; true when it was held.
bool LOCO_FreePool();
bool LOCO_PoolExists();
void LOCO_ResetAll();
CLocomotion* LOCO_Get(int handle);

// The handle's animation node (null outside 0-46).
LocoAnimNode* LOCO_GetAnimNode(int handle);
// One simulation step of the node: its time advances and, at its end, a
// looping node starts again while any other is marked finished and its end
// callback called.
void LOCO_AdvanceAnimation(int handle);
// The end frame of an animation's node: its frame count in the player bank
// less one, the frame the figure's queue item ends on (frames 0 .. end are
// shown); 30 when no bank answers for it (no bank loaded).
float LOCO_AnimationFrames(int animation);

// Integrates the owner's trajectory and, unless the body follows its
// animation, keeps it within 144 of the boards.
void AI_StepInsideRink(CAIObject* owner);
// The near-the-play flag's hysteresis.
void AI_UpdateNearPuckFlag(CAIObject* owner);
// The ground distance to the puck carrier, or to the puck without one.
float AI_DistanceToCarrier(const CAIObject* owner);
bool AI_IsFreeSkating(const CAIObject* object);
void AI_StartInteraction(CAIObject* initiator, CAIObject* receiver, const void* action, int32_t value);
void AI_EndInteraction(CAIObject* first, CAIObject* second, int32_t value);
// Once per frame: the object's animation node advances.
void AI_UpdateAnimation(CAIObject* object, bool fightActive);
// The controller is the computer's.
bool AI_IsComputerControlled(const CAIObject* object);
// The puck's carrier object, null when loose.
CAIObject* AI_GetCarrierObject();
// Net 45 for side 0, net 44 for side 1.
CAIObject* AI_GetDefendedNet(const CAIObject* object);
CAIObject* AI_GetAttackedNet(const CAIObject* object);
