#pragma once
// The AI trajectories: the kinematic state the match AI moves (position,
// velocity, facing, heading, speed) and the controller that writes it into an
// object's render path every simulation step and places the path, or the
// skeleton, at display time between and slightly beyond steps.
//
// Headings and facings are angles from +z toward +x: the ground velocity of
// heading h and speed s is (s sin h, s cos h) in (x, z).

#include <cstdint>

#include "anim/trajectory/trajectory.h"
#include "cmn/ai/state/state_stream.h"
#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CAnimQueueItem;
class CClock;

// The streamed fields of an AI trajectory.
struct AITrajectoryFields {
  CFVector3 position;
  CFVector3 previousPosition;
  CFVector3 velocity;
  CFVector3 previousVelocity;
  int32_t time;
  int32_t objectIndex;
  CAngle facing;
  CAngle previousFacing;
  CAngle auxAngle;
  CAngle heading;
  CAngle turnRate;
  float speed;
};

class CAITrajectory : public CTrajectoryController {
 public:
  // The clock gives the time and the step length (330 units a step when none).
  CAITrajectory(int objectIndex, CClock* clock);
  ~CAITrajectory() override;

  // Takes the path over and writes the state into it.
  void Attach(CTrajectory* path) override;
  void OnDetach() override;
  // Writes the state one last time and lets the path go.
  virtual void Detach();
  // The state before this step's moves: the path's keys and the previous fields.
  virtual void BeginStep();
  virtual void ExportState();
  void Advance() override;
  // Places the path (or skeleton) at the frame clock's time.
  virtual void EvaluateDisplay(int32_t frameTime) = 0;
  void WriteKeys();
  virtual void ExportRotation();
  virtual void ResetState();
  void UpdateMatrix() override;
  void Reinitialise();
  virtual bool DumpState(CDesyncChecker* stream);
  // A placement written straight into the path (a faceoff, a bench spot) is
  // taken over as the position and previous position.
  void TakePlacementFromPath();

  void InitPosition(float x, float y, float z);
  void ResetPosition(float x, float z);
  void SetHeight(float y);
  void OffsetPosition(float dx, float dz);
  void SetPosition(const CFVector3& v);
  void MoveBy(const CFVector3& v);
  void SetVelocity(const CFVector3& v);
  void SetSpeedAndHeading(float s, CAngle h);
  void SetSpeed(float s);
  void AddSpeed(float d);
  void LimitSpeed(float max);
  void SetHeading(CAngle h);
  void TurnBy(CAngle a);
  void RestoreHeading();
  void ApplyTurnRate();
  void Integrate();
  void UpdateVelocity();
  void SetFacing(CAngle f);

  const CFVector3& Position() const { return state.position; }
  CAngle Facing() const { return state.facing; }
  CAngle Heading() const { return state.heading; }
  float Speed() const { return state.speed; }
  int32_t StepLength() const;
  int32_t ClockTime() const;

  AITrajectoryFields state{};
  CClock* clock;

 protected:
  // The state's position, velocity and facing written into the path's
  // current keys, so that the world reads one position.
  void SyncPath();
  CStateBlock block_;
};

// A root-motion record of the bound animation.
struct RootMotion {
  CAngle turn;
  CAngle lean;
  CAngle direction;
  float speed;
};

// The skeleton root a skating figure's trajectory places: the root of the
// figure's animation part in the match's player part list.
struct SkeletonRoot {
  CFVector3 position;
  Vector4 rotation;
  int32_t stamps[2];
  const RootMotion* rootMotion;  // the current animation's, null none
  uint8_t hasAnimation;
  int32_t part;       // the figure's index in the player part list, -1 none
  RootMotion motion;  // what rootMotion points at while the animation has one
};

struct SkelTrajectoryFields {
  CAngle rootTurn;
  CAngle rootLean;
  CAngle rootDirection;
  float rootSpeed;
  int32_t rootValid;
};

class CSkelTrajectory : public CAITrajectory {
 public:
  CSkelTrajectory(int objectIndex, CClock* clock, float speedScale);
  ~CSkelTrajectory() override;

  void Attach(CTrajectory* path) override;
  void BeginStep() override;
  void ResetState() override;
  void UpdateMatrix() override;
  void EvaluateDisplay(int32_t frameTime) override;
  bool DumpState(CDesyncChecker* stream) override;
  void SetSkeletonTransform(const CFVector3& p, CAngle f);
  void BindSkeleton(SkeletonRoot* root) { skeleton = root; }
  // Takes the root motion of the figure's newest animation item, none when
  // it has no root-motion track.
  void TakeRootMotion(const CAnimQueueItem* head);
  // The world position of a skeleton bone with the figure placed where it
  // stands now; (0, 0, 0) without an animation bound.
  CFVector3 GetBoneOffset(int bone);

  bool LatchRootMotion();
  bool ApplyRootHeading();
  void ApplyRootDirection();
  void ApplyRootSpeed();
  void ApplyRootMotion();
  void ApplyRootTurn();
  float GetRootSpeed() const;
  CAngle GetRootDirection() const;
  void SetRootSpeed(float s);
  void SetRootDirection(CAngle a);
  void SetRootLean(CAngle a);
  void ForcePoseUpdate();

  SkelTrajectoryFields root{};
  SkeletonRoot* skeleton = nullptr;
  float speedScale;
  CFVector3 lastSkeletonPosition{-1, -1, -1};
  CAngle lastSkeletonFacing;

 private:
  void InvalidatePoseCache();
  CStateBlock rootBlock_;
};

class CNetTrajectory : public CAITrajectory {
 public:
  CNetTrajectory(int objectIndex, CClock* clock);
  void UpdateMatrix() override;
  void SetMatrix(const CFVector3& p, CAngle f);
  void EvaluateDisplay(int32_t frameTime) override;
  // One step of a net knocked off its pegs.
  void Slide();
};

// Whether network play is on (the pose cache is never trusted then).
using AITrajNetworkTest = bool (*)();
void AITRAJ_SetNetworkTest(AITrajNetworkTest test);

// One AI trajectory per handle: skeleton trajectories for handles 0-43, net
// trajectories for 44 and 45, the puck's trajectory for 46.
void AITRAJ_CreatePool(CClock* clock);
void AITRAJ_FreePool();
// Null outside the pool or without it.
CAITrajectory* AITRAJ_Get(int handle);
CNetTrajectory* AITRAJ_GetNet(int handle);
// Binds the skeleton trajectory of a handle to the root of figure part of the
// player part list (the handle's own figure).
void AITRAJ_BindSkeleton(int handle, int part);
// Places the figure of a handle where its trajectory stands now, so that its
// pose is read there; false for a handle without a bound skeleton.
bool AITRAJ_RefreshSkeleton(int handle);
// Every trajectory's begin step, export, advance or display placement.
void AITRAJ_BeginStepAll();
// Puts every figure and path back where its trajectory's simulation state
// holds it, its pose to be evaluated afresh at the simulation's time, so
// that a step never reads what a presented frame placed between steps.
void AITRAJ_RestoreSimulationPlacements();
void AITRAJ_ExportAll();
void AITRAJ_AdvanceAll();
void AITRAJ_EvaluateDisplayAll(int32_t frameTime);
