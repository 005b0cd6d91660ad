/*
 * Runs the per-frame movement pass over the match objects and keeps each handle's movement goal. A
 * tactician turns ratings, sliders and energy into a speed limit and an acceleration, and answers
 * whether its owner has arrived or should skate backward. The pass takes one stage through all
 * objects before the next: placements from the paths, then choreography, speed model and
 * animation, then locomotion, then the end of the frame and the checks. Tacticians keep plain
 * pointers to the world's objects, so the pool is to be made after them.
 */
#include "cmn/ai/tactician/tactician.h"

#include <cmath>
#include <cstddef>

#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/checks/stick_checks.h"
#include "cmn/ai/choreo.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kMask = 2;
// Arrival radius by arrival kind. Kind 4, the puck chase, runs right up to
// its point: it arrives, like every kind but 2, within 4 of it.
constexpr float kArrivalRadius[] = {240.0f, 480.0f, 0.0f, 144.0f, 0.0f};
constexpr float kArrivedBelow = 4.0f;
constexpr float kRefereeSpeedFactor = 3.0f;
constexpr float kRefereeAcceleration[] = {1.0f, 1.0f, 2.0f, 3.0f};
constexpr float kCubic[] = {1.42028f, 3.43298f, -10.3875f, 5.68182f};
constexpr float kFullEnergy = 4096.0f;

// One row per member of TacticianFields with its type, mask, offset and byte size; a member added
// or resized there needs its row changed here.
constexpr StateField kFields[] = {
    {STATE_VECTOR, kMask, offsetof(TacticianFields, target), 12},
    {STATE_FLOAT, kMask, offsetof(TacticianFields, distance), 4},
    {STATE_INT, kMask, offsetof(TacticianFields, arrivalKind), 4},
    {STATE_INT, kMask, offsetof(TacticianFields, speedMode), 4},
    {STATE_FLOAT, kMask, offsetof(TacticianFields, maxSpeed), 4},
    {STATE_FLOAT, kMask, offsetof(TacticianFields, acceleration), 4},
    {STATE_INT, kMask, offsetof(TacticianFields, facingMode), 4},
    {STATE_BOOL, kMask, offsetof(TacticianFields, skatingBackward), 1},
    {STATE_INT, kMask, offsetof(TacticianFields, notAnimating), 4},
};

CTactician* pool[TACTICIAN_COUNT] = {};
int passes = 0;
// Objects moving at the last report, so that their stop is reported too.
bool reportedMoving[TACTICIAN_COUNT] = {};
// Play was stopped at the last pass.
bool playWasStopped = false;

// At each stoppage the referee skates off the play to the side boards; in
// play, players changed off skate to their bench.
void StartStoppageSteps() {
  const bool stopped = AI_IsPlayStopped();
  // Compared with the last pass, so the referee is sent off once as play stops, not on every frame
  // of the stoppage.
  if (stopped && !playWasStopped) CHOREO_StartRefereeToSideline();
  playWasStopped = stopped;
  CHOREO_SendChangedPlayersOff();
}

// The energy blend of the speed model: 1 at full energy, the minimum factor at none.
float EnergyBlend(const CAIObject* owner) {
  const Skater* record = owner->SkaterRecord();
  // No record counts as full energy. Were the minimum factor 0.8, an energy of 2048 would give 0.8
  // + 0.5 * 0.2 = 0.9.
  const float energy = record ? static_cast<float>(record->energy) : kFullEnergy;
  const float low = g_MatchTuning.minEnergyFactor;
  return low + energy / kFullEnergy * (1.0f - low);
}

float TeamSpeedFactor(int team) { return SLIDERS_GetTuning(SLIDERS_PLAYER_BIAS_SLOT + (team & 1)); }

bool Passes(const CAIObject* object) { return object && object->fields.active; }

template <typename Step>
void ForEachSkating(Step step) {
  for (int handle = 0; handle <= AI_REFEREE; ++handle) {
    CAIObject* object = AI_GetObject(handle);
    if (Passes(object)) step(object);
  }
}

// The skating mode the owner asks of its tactician. A skater that settles
// near its target asks the tactician to hold it where it stands.
int SkatingModeOf(CTactician& tactician, CAIObject* owner) {
  const int kind = owner->Kind();
  if (kind != AI_KIND_SKATER && kind != AI_KIND_GOALIE && kind != AI_KIND_REFEREE) return SKATE_FORWARD;
  SkatingModeView view;
  view.target = tactician.fields.target;
  view.targetObject = tactician.targetObject;
  view.arrived = tactician.HasArrived();
  const CLocomotion* locomotion = LOCO_Get(owner->Handle());
  view.locomotionQueryIsOne = locomotion && locomotion->current && locomotion->QueryState() == 1;
  const int mode = static_cast<const tCanSkate*>(owner)->GetSkatingMode(view);
  // Asking for the mode can thus move the target: it becomes the owner's own position with the 480
  // radius, so the tactician counts as arrived, in the slow mode.
  if (view.holdHere) {
    const CFVector3 at = owner->Position();
    tactician.SetTarget(at.x, at.y, at.z);
    tactician.fields.arrivalKind = 1;
    tactician.fields.speedMode = 1;
  }
  return mode;
}

// Once a second on the general channel: every moving object's distance left
// to its target (beyond the arrival radius) and its speed, and once more when
// it has stopped.
void ReportMovement() {
  if (passes % AI_STEPS_PER_SECOND != 0) return;
  for (int handle = 0; handle <= AI_REFEREE; ++handle) {
    const CAITrajectory* trajectory = AITRAJ_Get(handle);
    const CTactician* tactician = pool[handle];
    if (!trajectory || !tactician) continue;
    const bool moving = trajectory->Speed() > 0.0f;
    if (moving || reportedMoving[handle]) {
      const CFVector3& at = trajectory->Position();
      const CFVector3& to = tactician->fields.target;
      // Measured afresh, since fields.distance stays as it was when the target was set.
      const float distance = std::sqrt((to.x - at.x) * (to.x - at.x) + (to.z - at.z) * (to.z - at.z));
      const float left = std::fmax(0.0f, distance - tactician->GetArrivalRadius());
      PRINT_print(PRINT_GENERAL, "TACTICIAN_UpdateAll - object %d distance to target %.0f speed %.2f\n", handle, left,
                  trajectory->Speed());
    }
    reportedMoving[handle] = moving;
  }
}

constexpr int kPlayerHandles = 40;  // twenty a team: skaters and goalies

// The body-check and stick-check steps of every player present, team 0's
// twenty handles first.
void RunChecks() {
  for (int handle = 0; handle < kPlayerHandles; ++handle) {
    CAIObject* player = AI_GetObject(handle);
    const ActionState* action = ACTION_GetState(handle);
    if (!player || !action) continue;
    if (action->flags & ACTION_BODY_CHECK) CHECK_Update(player);
    // The flags are read again here, so a stick check that CHECK_Update starts or ends already
    // counts in this frame.
    if (action->flags & ACTION_STICK_CHECK) STICKCHECK_Update(player);
  }
}

}  // namespace

CTactician::CTactician(CAIObject* owner) : owner_(owner) {
  Reset();
  if (!CDesyncChecker::AddBlock(&block_, kFields, static_cast<int32_t>(std::size(kFields))))
    PRINT_alert("CTactician::CTactician - state block refused\n");
}

CTactician::~CTactician() { CDesyncChecker::FreeBlock(&block_); }

void CTactician::Reset() {
  fields = TacticianFields{};
  fields.arrivalKind = 1;
  fields.speedMode = SPEED_NORMAL;
}

// The distance is taken once, here, and does not shrink as the owner skates. HasArrived goes by
// it, so a caller has to set even an unchanged target again to get a fresh answer.
void CTactician::SetTarget(float x, float y, float z) {
  fields.target = {x, y, z};
  // These stand for a tactician without an owner: distance 0 reads as arrived.
  fields.distance = 0.0f;
  fields.notAnimating = 1;
  if (!owner_) return;
  if (const CAITrajectory* trajectory = AITRAJ_Get(owner_->Handle())) {
    const CFVector3& at = trajectory->Position();
    fields.distance = std::sqrt((x - at.x) * (x - at.x) + (z - at.z) * (z - at.z));
  }
  const CLocomotion* loco = LOCO_Get(owner_->Handle());
  fields.notAnimating = loco && loco->InState(LOCO_ANIMATION) ? 0 : 1;
}

float CTactician::GetArrivalRadius() const {
  const int kind = fields.arrivalKind;
  return kind >= 0 && kind < static_cast<int>(std::size(kArrivalRadius)) ? kArrivalRadius[kind] : kArrivalRadius[1];
}

bool CTactician::HasArrived() const {
  const float left = std::fmax(0.0f, fields.distance - GetArrivalRadius());
  // With kind 0, a distance of 243 leaves 3 and counts as arrived, while 244 leaves 4 and does
  // not. Kind 2 has neither radius nor slack, so its distance must be 0.
  return fields.arrivalKind == 2 ? left <= 0.0f : left < kArrivedBelow;
}

bool CTactician::Steer(CAIObject* owner) {
  CAITrajectory* trajectory = owner ? AITRAJ_Get(owner->Handle()) : nullptr;
  CLocomotion* loco = owner ? LOCO_Get(owner->Handle()) : nullptr;
  if (!trajectory) return false;
  const CFVector3& at = trajectory->Position();
  const CAngle wanted(std::atan2(fields.target.x - at.x, fields.target.z - at.z));
  if (loco) loco->plannedHeading = wanted;
  const CAngle difference = wanted - trajectory->Heading();
  if (CAngle::Magnitude(difference).Value() <= g_Angle30.Value()) return false;
  const CAngle rate(g_MatchTuning.turnRate * g_AngleDegreeFactor);
  // A difference below half a turn is shorter the positive way, any other the negative way: at 270
  // degrees it turns by minus the rate.
  const CAngle turn = difference.IsBelowPi() ? rate : CAngle::Negated(rate);
  trajectory->TurnBy(turn);
  trajectory->SetFacing(trajectory->Facing() + turn);
  return true;
}

void CTactician::Update() {
  UpdateMaxSpeed();
  UpdateAcceleration();
}

void CTactician::UpdateMaxSpeed() {
  if (!owner_) return;
  const MatchTuning& t = g_MatchTuning;
  if (owner_->Kind() == AI_KIND_REFEREE) {
    fields.maxSpeed = t.baseSpeed * kRefereeSpeedFactor;
    return;
  }
  const int team = owner_->fields.teamIndex;
  const float rating = PLAYER_GetRatingFraction(owner_->SkaterRecord(), 0);
  fields.maxSpeed = (rating * t.speedRatingFactor + t.baseSpeed) * t.speedScale * TeamSpeedFactor(team);
  if (owner_->Kind() == AI_KIND_GOALIE || fields.speedMode != SPEED_SPRINT) return;
  const float f = SLIDERS_GetTeamFactorC(team) * EnergyBlend(owner_);
  // The boost can only raise the limit. A team factor of 1.2 with a blend of 0.9 gives 1.08 and
  // applies; with 0.8 it gives 0.96 and is dropped, so a tired sprinter keeps the normal limit.
  if (f >= 1.0f) fields.maxSpeed *= f;
}

void CTactician::UpdateAcceleration() {
  if (!owner_) return;
  const MatchTuning& t = g_MatchTuning;
  float a = t.baseAcceleration;
  if (owner_->Kind() == AI_KIND_GOALIE) {
    fields.acceleration = a;
    return;
  }
  if (owner_->Kind() == AI_KIND_REFEREE) {
    const int mode = fields.speedMode;
    if (mode >= 0 && mode <= SPEED_SPRINT) a *= kRefereeAcceleration[mode];
    fields.acceleration = a;
    return;
  }
  a = PLAYER_GetRatingFraction(owner_->SkaterRecord(), 1) * t.accelerationRatingFactor + a;
  const CAITrajectory* trajectory = AITRAJ_Get(owner_->Handle());
  // The divisor leaves out the speed scale and the team factor, so a fast skater can pass 1; the
  // clamp keeps the cubic on the range 0 to 1.
  float s = (trajectory ? trajectory->Speed() : 0.0f) / (t.speedRatingFactor + t.baseSpeed);
  if (s >= 1.0f) s = 1.0f;
  if (s < 0.0f) s = 0.0f;
  // The push peaks early and fades toward top speed: about 1.42 at rest, 1.74 at s = 0.2, 1.25 at
  // 0.5 and 0.15 at 1.
  a *= kCubic[0] + kCubic[1] * s + kCubic[2] * s * s + kCubic[3] * s * s * s;
  if (fields.speedMode == SPEED_SPRINT) a *= t.sprintAccelerationFactor;
  if (fields.speedMode == SPEED_SLOW) a *= 0.5f;
  // Energy weighs on a skater's acceleration in every mode, while the speed limit heeds it only in
  // a sprint.
  fields.acceleration = a * EnergyBlend(owner_);
}

// Mode 2 sets the stored flag, mode 0 or a stoppage clears it, and mode 1 repeats the last answer,
// so a skater between the two does not flip from frame to frame. It is not a pure query:
// SkatingModeOf may also replace the target.
bool CTactician::IsSkatingBackward() {
  if (AI_IsPlayStopped()) {
    fields.skatingBackward = 0;
    return false;
  }
  const int mode = owner_ ? SkatingModeOf(*this, owner_) : SKATE_FORWARD;
  if (mode == 0) {
    fields.skatingBackward = 0;
    return false;
  }
  if (mode == 1) return fields.skatingBackward != 0;
  if (mode == 2) {
    fields.skatingBackward = 1;
    return true;
  }
  // Any other mode answers no but leaves the flag, which a later mode 1 will return.
  return false;
}

bool CTactician::DumpState(CDesyncChecker* stream) { return STATE_DumpObject(stream, "CTactician", &fields, &block_); }

// Frees the old pool first, so calling it twice leaks nothing. An owner is fixed for the
// tactician's life, and handles above the referee's have none.
void TACTICIAN_CreatePool() {
  TACTICIAN_FreePool();
  for (int handle = 0; handle < TACTICIAN_COUNT; ++handle)
    pool[handle] = new CTactician(handle <= AI_REFEREE ? AI_GetObject(handle) : nullptr);
}

void TACTICIAN_FreePool() {
  for (CTactician*& tactician : pool) {
    delete tactician;
    tactician = nullptr;
  }
}

void TACTICIAN_ResetAll() {
  for (CTactician* tactician : pool)
    if (tactician) tactician->Reset();
}

CTactician* TACTICIAN_Get(int handle) {
  return handle >= 0 && handle < TACTICIAN_COUNT ? pool[handle] : nullptr;
}

// The maximum speed of the speed model at a full rating. (The controller
// pairing's slot-300 value is a count of some 20, not a speed factor: taken
// as one, it would put the top speed near 500 and D near 4.4 a step.)
float TACTICIAN_GetTeamTopSpeed(int team) {
  const MatchTuning& t = g_MatchTuning;
  // Same formula as UpdateMaxSpeed with the rating at 1, and to be kept in step with it; a sprint
  // boost can go beyond this value.
  return (t.speedRatingFactor + t.baseSpeed) * t.speedScale * TeamSpeedFactor(team);
}

void TACTICIAN_UpdateAll() {
  ++passes;
  if (!AI_WorldExists() || !LOCO_PoolExists()) return;
  const bool fight = FIGHT_IsActive();
  StartStoppageSteps();
  // A loop of its own, so every placement is in before any choreography or animation step runs.
  ForEachSkating([](CAIObject* object) {
    if (CAITrajectory* trajectory = AITRAJ_Get(object->Handle())) trajectory->TakePlacementFromPath();
  });
  ForEachSkating([fight](CAIObject* object) {
    const tCanSkate* skating = object->Handle() <= AI_REFEREE ? static_cast<const tCanSkate*>(object) : nullptr;
    if (skating && skating->canSkate.choreography) AI_RunChoreography(object);
    if (object->fields.frameCountdown > 0) --object->fields.frameCountdown;
    if (CTactician* tactician = TACTICIAN_Get(object->Handle())) tactician->Update();
    AI_UpdateAnimation(object, fight);
  });
  AITRAJ_BeginStepAll();
  ForEachSkating([](CAIObject* object) {
    const ActionState* action = ACTION_GetState(object->Handle());
    // Both sides of an interaction skip the locomotion state here, yet their frame is still
    // finished below.
    if (action->flags & (ACTION_INITIATOR | ACTION_RECEIVER)) return;
    LOCO_Get(object->Handle())->Update();
  });
  // Receivers finish before all others, initiators included. The second loop tests the same flag
  // the other way round, so nobody is finished twice while the flag holds still.
  ForEachSkating([](CAIObject* object) {
    if (ACTION_GetState(object->Handle())->flags & ACTION_RECEIVER) LOCO_Get(object->Handle())->FinishFrame();
  });
  ForEachSkating([](CAIObject* object) {
    if (!(ACTION_GetState(object->Handle())->flags & ACTION_RECEIVER)) LOCO_Get(object->Handle())->FinishFrame();
  });
  PCLD_Update();
  RunChecks();
  for (int net : {AI_NET_1, AI_NET_0})
    if (CNetTrajectory* trajectory = AITRAJ_GetNet(net)) trajectory->Slide();
  ReportMovement();
  BENCH_UpdateDoors();
}

int TACTICIAN_PassCount() { return passes; }

void TACTICIAN_ResetAfterRestore() {
  // With the restored state taken as already seen, a restore into a stoppage does not send the
  // referee off anew.
  playWasStopped = AI_IsPlayStopped();
  for (bool& moving : reportedMoving) moving = false;
}

void TACTICIAN_ClearAll() {
  passes = 0;
  playWasStopped = false;
  for (bool& moving : reportedMoving) moving = false;
}
