#pragma once
// The tacticians: one record per handle holding where an object wants to go,
// how it arrives there and how fast it may skate; the speed model that sets
// its maximum speed and acceleration every frame; and the per-frame pass that
// runs the choreography steps, the locomotion states and the steps after them.

#include <cstdint>

#include "cmn/ai/state/state_stream.h"
#include "cmn/ai/world/vector3.h"

class CAIObject;

constexpr int TACTICIAN_COUNT = 47;
// 120 platform ticks a second over 3 ticks a step.
constexpr int AI_STEPS_PER_SECOND = 40;

enum SpeedMode : int32_t { SPEED_STOP = 0, SPEED_SLOW = 1, SPEED_NORMAL = 2, SPEED_SPRINT = 3 };

// The streamed fields of a tactician.
struct TacticianFields {
  CFVector3 target;
  float distance;     // ground distance to the target when it was set
  int32_t arrivalKind;  // 0 240, 1 480, 2 0, 3 144
  int32_t speedMode;
  float maxSpeed;
  float acceleration;
  int32_t facingMode;
  uint8_t skatingBackward;
  int32_t notAnimating;
};

class CTactician {
 public:
  explicit CTactician(CAIObject* owner);
  ~CTactician();
  CTactician(const CTactician&) = delete;
  CTactician& operator=(const CTactician&) = delete;

  void SetTarget(float x, float y, float z);
  float GetArrivalRadius() const;
  bool HasArrived() const;
  // A user player's turn toward the target by the tuning rate; true when it turned.
  bool Steer(CAIObject* owner);
  void Update();
  void UpdateMaxSpeed();
  void UpdateAcceleration();
  // The skating-mode hysteresis of the owner.
  bool IsSkatingBackward();
  // The reset values; owner and target object kept.
  void Reset();
  bool DumpState(CDesyncChecker* stream);

  CAIObject* Owner() const { return owner_; }

  TacticianFields fields{};
  CAIObject* targetObject = nullptr;

 private:
  CAIObject* owner_;
  CStateBlock block_;
};

// The 47 tacticians; owners of handles 0-40 from the world. Nothing without a world.
void TACTICIAN_CreatePool();
void TACTICIAN_FreePool();
void TACTICIAN_ResetAll();
// After a snapshot restore: what the passes remember of the play before it
// (whether play was stopped, who was reported moving) is taken from the
// restored match, not from the play the restore replaced.
void TACTICIAN_ResetAfterRestore();
// Null outside the pool or without it.
CTactician* TACTICIAN_Get(int handle);
// The team's top speed of the speed model.
float TACTICIAN_GetTeamTopSpeed(int team);

// The per-frame pass (each simulation step of live play).
void TACTICIAN_UpdateAll();
// Passes run since the pool was last cleared.
int TACTICIAN_PassCount();
// The match end: the pass count cleared.
void TACTICIAN_ClearAll();
