/*
 * Drives the movement and animation of the world's objects through interchangeable states.
 * CLocomotion::Update lets the current state plan a heading and request a switch, FinishFrame lets
 * it move the trajectory, and AI_UpdateAnimation advances the object's animation node and then its
 * figure. A node that reaches its end calls back into CLocomotion, which returns the object from
 * an action to a skating state. The pool, the nodes and the speed limits are shared by these
 * functions, and the states must exist before a pool entry can point at one.
 */
#include "cmn/ai/locomotion/locomotion.h"

#include <cmath>
#include <cstdlib>

#include "anim/banks/player_banks.h"
#include "anim/player/player_request.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/locomotion/loco_states.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"
#include "host/system/system.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kDefaultTopSpeed = 55.0f;
constexpr float kTurningAcceleration = 1.8f;
constexpr float kBrakeSeconds = 2.75f;
constexpr float kStartSeconds = 0.85f;
constexpr float kDefaultBlend = 6.0f;
// A node's end frame when no player bank answers for its animation.
constexpr float kDefaultEndFrame = 30.0f;
constexpr float kPlanDistance = 24.0f;
constexpr float kStopDeadBelow = 5.0f;
constexpr float kRinkClampMargin = 144.0f;
// Two limits keep the flag from flickering: it is set under 960 and cleared over 1440, so at 1200
// it stays as it was.
constexpr float kNearPlaySet = 960.0f;
constexpr float kNearPlayClear = 1440.0f;
constexpr uint32_t kStartCleared = ACTION_ANIMATING | ACTION_STICK_CHECK | ACTION_BODY_DRIVEN;
// A skating state clears more than an action does: the interruptible and body check flags,
// ACTION_FLAG_1 and ACTION_FLAG_2 survive kStartCleared but not this set.
constexpr uint32_t kStateStartCleared = ACTION_ANIMATING | ACTION_FLAG_2 | ACTION_FLAG_1 | ACTION_INTERRUPTIBLE |
                                        ACTION_BODY_CHECK | ACTION_STICK_CHECK | ACTION_BODY_DRIVEN;

// Owned here, from LOCO_CreatePool to LOCO_FreePool. The nodes below are static, so they can be
// read even without a pool.
CLocomotion* pool = nullptr;
LocoAnimNode nodes[AI_WORLD_OBJECTS] = {};

// Angle 0 points along +z and a quarter turn along +x: a target 10 units away in +x gives
// atan2(10, 0), which is pi / 2. Height is ignored.
CAngle AtanTo(const CFVector3& from, const CFVector3& to) { return CAngle(std::atan2(to.x - from.x, to.z - from.z)); }

// An action's animation with no update callback of its own follows the
// animation's root motion, or brakes without one.
void FollowRootMotion(CAIObject* owner) {
  CAITrajectory* trajectory = AITRAJ_Get(owner->Handle());
  if (!trajectory) return;
  auto* skeletal = dynamic_cast<CSkelTrajectory*>(trajectory);
  if (skeletal && skeletal->LatchRootMotion()) skeletal->ApplyRootTurn();
  else trajectory->AddSpeed(CLocomotionState::GetBrakeAcceleration(owner, 2, 0));
  AI_StepInsideRink(owner);
}

// The goalie's save tables, stance moves and poses serve a goalie of
// handedness 0 as they stand and one of handedness 1 mirrored. The animation
// set's goalie is one of handedness 1 (the tables read mirrored meet his
// poses), so a goalie of handedness 0 plays every animation mirrored left to
// right.
bool MirroredGoalie(int handle) {
  const CAIObject* owner = AI_GetObject(handle);
  // The kind test must come first, since it is what makes the cast to tPlayer valid.
  return owner && owner->Kind() == AI_KIND_GOALIE && !static_cast<const tPlayer*>(owner)->HasStandardHandedness();
}

// The figure plays what its node plays: the body with its root-motion and
// event tracks, cross-faded in over the blend frames. A state's animation
// loops; an action's holds its last frame until the next one starts. The
// request's clock counts its own frames a step, so the rate is scaled to
// move the figure as many frames a step as the node, and the pose gameplay
// reads is the node's frame. The started item, or null when the figure does
// not play it.
const CAnimQueueItem* PlayOnFigure(int handle, int animation, int mode, float rate, float offset, float blend,
                                   bool loops) {
  CPlayerAnimRequest* request = ANIM_GetPlayerRequestA(handle);
  const void* const* list = ANIM_GetBoneOffset(animation);
  if (!request || !list || !list[0]) return nullptr;
  // Holding is the default; a loop is played if the state asks for it or the mode carries the loop
  // bit.
  uint32_t looping = loops || (static_cast<uint32_t>(mode) & kItemLoop) ? kItemLoop : kItemHold;
  if (MirroredGoalie(handle)) looping |= kItemMirrored;
  // If the node moves 1 frame a step and the clock counts 0.5, a rate of 1 becomes a figure rate
  // of 2, and both reach the same frame together.
  const float clockFramesPerStep =
      static_cast<float>(CGameTimer::kUnitsPerStep) / ANIM_TicksPerFrame(request->clock, 1.0f);
  const float figureRate = (rate > 0.0f ? rate : 1.0f) * LOCO_FRAMES_PER_STEP / clockFramesPerStep;
  request->Play(list, 3, animation, looping, figureRate, offset, blend, nullptr);
  request->Start();
  const CAnimQueueItem* item = request->head;
  // The head must be the requested animation. Otherwise null is returned and CommonStart takes the
  // length from LOCO_AnimationFrames.
  return item && item->animObject && item->userValue == animation ? item : nullptr;
}

// The figure's animation one step on, and its root motion taken for the trajectory.
void AdvanceFigure(int handle) {
  CPlayerAnimRequest* request = ANIM_GetPlayerRequestA(handle);
  if (!request || !request->head) return;
  request->Advance();
  if (auto* skeletal = dynamic_cast<CSkelTrajectory*>(AITRAJ_Get(handle))) skeletal->TakeRootMotion(request->head);
}

// Queues the animation on the owner's node and his figure; nothing for a
// script-controlled owner.
void CommonStart(CLocomotion& loco, int animation, int mode, float rate, float offset, float blend,
                 LocoEndCallback end, bool loops) {
  // Returns before the node is touched, so a script-controlled object keeps whatever its node
  // held.
  if (!loco.owner || loco.owner->fields.scriptControlled) return;
  LocoAnimNode& node = nodes[loco.handle];
  node = LocoAnimNode{};
  node.handle = loco.handle;
  node.animation = animation;
  node.mode = mode | 0x2 | 0x8;
  // Stored as a divisor: a rate of 0.5 gives 2, and each step then advances half the usual frames.
  // A rate of zero or less counts as 1.
  node.speed = rate > 0.0f ? 1.0f / rate : 1.0f;
  node.blend = blend;
  node.loops = loops ? 1 : 0;
  // Matters for actions only, because LOCO_AdvanceAnimation returns before the callback when the
  // node loops.
  node.endCallback = end ? end : CLocomotion::CheckTimeout;
  // The node ends where the figure's item does, so both count the same frames.
  const CAnimQueueItem* item = PlayOnFigure(loco.handle, animation, mode, rate, offset, blend, loops);
  node.endTime = item ? item->endFrame : LOCO_AnimationFrames(animation);
  // An offset beyond the end starts on the last frame.
  node.currentTime = std::fmin(offset, node.endTime);
}

}  // namespace

// All zero until LOCO_DefaultSpeedLimits or LOCO_InitSpeedLimits fills it. CLocomotionState::Move
// divides by the braking value, so one of them must have run first.
LocoSpeedLimits g_LocoSpeedLimits{};

namespace {

// GELVARO_TRACE_SKATER: the handle whose state switches the general channel
// names; read once per process.
int TracedHandle() {
  static const int traced = [] {
    const char* text = host::environment("GELVARO_TRACE_SKATER");
    // Without the variable the result is -1, which matches no handle and leaves the trace off.
    return text ? std::atoi(text) : -1;
  }();
  return traced;
}

}  // namespace

// ---- state base

CLocomotionStateBase::CLocomotionStateBase(const char* stateName, uint32_t stateFlags, LocoEndCallback end,
                                           float stateRate, uint8_t answer)
    : name(stateName), flags(stateFlags), endCallback(end), rate(stateRate), query(answer) {}

// This is how an action moves its object: the callback stored by CAnimationState::Start runs once
// per move.
void CLocomotionStateBase::Move(CLocomotion& loco) { loco.CallUpdateCallback(); }

void CLocomotionStateBase::StartAnimation(CLocomotion& loco, int animation, float offset, float blend) {
  CommonStart(loco, animation, static_cast<int>(flags), rate, offset, blend, endCallback, false);
}

// ---- CLocomotionState

CLocomotionState::CLocomotionState(const char* stateName, uint32_t stateFlags, LocoEndCallback end, float stateRate,
                                   uint8_t answer)
    : CLocomotionStateBase(stateName, stateFlags | 0x42, end, stateRate, answer),
      turnLimitFacing(kPi / (static_cast<float>(AI_STEPS_PER_SECOND) * 0.6060606f)),
      turnLimitMoving(kPi / static_cast<float>(AI_STEPS_PER_SECOND)),
      facingTolerance(g_Angle30),
      facingStep(CAngle::FromDegrees(4)) {}

void CLocomotionState::Plan(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  // Close to the target a small step swings its bearing widely, so within 24 units the present
  // facing is kept and the turn is zero.
  if (tactician->fields.distance < kPlanDistance) loco.plannedHeading = trajectory->Facing();
  else loco.plannedHeading = AtanTo(trajectory->Position(), tactician->fields.target);
  loco.turn = loco.plannedHeading - trajectory->Facing();
  AI_UpdateNearPuckFlag(loco.owner);
}

void CLocomotionState::Begin(CLocomotion& loco) {
  // The animation is chosen before the offset is read, because a state may record the offset while
  // choosing, as CIdleState does.
  const int animation = GetAnimation(loco);
  const float offset = GetStartOffset(loco);
  loco.blendStart = loco.blendValue;
  StartAnimation(loco, animation, offset, loco.blendValue);
}

void CLocomotionState::Exit(CLocomotion& loco) {
  if (!loco.owner) return;
  // Scratch words belong to one state's stay and must not leak into the next. The blend goes back
  // to 6 here, before SetState copies it for the incoming state.
  for (float& word : loco.scratch) word = 0.0f;
  loco.blendValue = kDefaultBlend;
  if (const CAITrajectory* trajectory = loco.Trajectory()) loco.exitHeading = trajectory->Facing();
}

void CLocomotionState::Move(CLocomotion& loco) {
  CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  if (tactician->HasArrived()) {
    const CAIObject* face = tactician->targetObject;
    const bool carrier = loco.owner->HasPuck();
    if (!face && !carrier) face = AI_GetPuck();
    // A puck carrier without a target object has nothing to face, so the angle stays zero and the
    // facing is kept.
    const CAngle a = face ? AI_AngleTo(*loco.owner, *face) : g_Angle0;
    if (a.Value() != 0.0f) trajectory->SetFacing(trajectory->Facing() + CAngle::ClampTurn(a - trajectory->Facing(), turnLimitFacing));
    trajectory->RestoreHeading();
  } else {
    const CAngle wanted = AtanTo(trajectory->Position(), tactician->fields.target);
    trajectory->TurnBy(CAngle::ClampTurn(wanted - trajectory->Heading(), turnLimitMoving));
    trajectory->SetFacing(trajectory->Heading());
  }
  const float d = g_LocoSpeedLimits.brakingDeceleration;
  if (tactician->fields.distance != 0.0f) {
    const float left = std::fmax(0.0f, tactician->fields.distance - tactician->GetArrivalRadius());
    const float v = trajectory->Speed();
    // v * v / (2 * d) is the distance needed to stop. At speed 10 and deceleration 0.5 that is 100
    // units: with 120 left the skater still accelerates, with 90 left he brakes.
    if (v * v / (2.0f * d) < left) {
      trajectory->AddSpeed(tactician->fields.acceleration);
      trajectory->LimitSpeed(tactician->fields.maxSpeed);
    } else {
      trajectory->AddSpeed(-d);
    }
  } else if (trajectory->Speed() < kStopDeadBelow) {
    trajectory->SetSpeed(0.0f);
  } else {
    // With no distance to cover, braking is two and a half times as hard, until the speed drops
    // below 5 and is set to zero.
    trajectory->AddSpeed(-2.5f * d);
  }
  AI_StepInsideRink(loco.owner);
}

void CLocomotionState::StartAnimation(CLocomotion& loco, int animation, float offset, float blend) {
  // Drops the callback of the action that ran before, and the block below wipes its remaining
  // action state, so neither outlives the action.
  loco.updateCallback = nullptr;
  if (ActionState* action = ACTION_GetState(loco.handle)) {
    if (loco.owner && !loco.owner->IsPlayerStateBusy()) loco.owner->ClearPartner();
    action->flags &= ~kStateStartCleared;
    action->stateKind = 0;
    action->stateWord = 0;
    action->handles[0] = action->handles[1] = -1;
    action->value = 0;
  }
  CommonStart(loco, animation, static_cast<int>(flags), rate, offset, blend, endCallback, true);
  // A negative scratch[2] asks for the frame before the end. It is resolved after CommonStart
  // because only then is endTime known: 30 gives 29.
  if (loco.scratch[2] < 0.0f) loco.scratch[2] = nodes[loco.handle].endTime - 1.0f;
}

float CLocomotionState::GetBrakeAcceleration(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  return GetBrakeAcceleration(loco.owner, tactician ? tactician->fields.speedMode : 2, 0);
}

// Returns true only when a different animation was started, false when the node already plays the
// wanted one. The plan is refreshed before the start, after the choice has been made.
bool CLocomotionState::RestartChangedAnimation(CLocomotion& loco) {
  // Asked once: a state's choice may consume what it chose from (a turn word).
  const int wanted = GetAnimation(loco);
  const LocoAnimNode* node = LOCO_GetAnimNode(loco.handle);
  if (node && node->animation >= 0 && node->animation == wanted) return false;
  Plan(loco);
  loco.blendStart = loco.blendValue;
  StartAnimation(loco, wanted, GetStartOffset(loco), loco.blendValue);
  return true;
}

CAngle CLocomotionState::FaceThePlayTurn(CLocomotion& loco) const {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  const CAIObject* play = tactician && tactician->targetObject ? tactician->targetObject : AI_GetPuck();
  const CAIObject* net = AI_GetDefendedNet(loco.owner);
  if (!trajectory || !play || !net) return g_Angle0;
  // The bearing is taken from the defended net to the play, not from the skater, so the facing
  // lines up with the path from net to puck.
  const CAngle a = AI_AngleTo(*net, *play);
  const CAngle facing = trajectory->Facing();
  const CAngle d = a - facing;
  const float step = facingStep.Value();
  const float size = CAngle::Magnitude(d).Value();
  if (size > facingTolerance.Value()) {
    // Turns just far enough to get back within 30 degrees, at most 4 a step: 50 degrees off turns
    // 4, 32 degrees off turns 2.
    const float amount = std::fmin(step, size - facingTolerance.Value());
    return d.IsBelowPi() ? CAngle(amount) : CAngle(-amount);
  }
  // Inside the tolerance the skater may turn his back toward the planned heading.
  const CAngle e = (loco.plannedHeading + kPi) - facing;
  if (CAngle::Magnitude(e).Value() <= step) return g_Angle0;
  const CAngle increment = e.IsBelowPi() ? CAngle(step) : CAngle(-step);
  // A step that would break the tolerance is refused: at 28 degrees off, 4 more would make 32, so
  // the facing holds.
  if (CAngle::Magnitude(a - (facing + increment)).Value() > facingTolerance.Value()) return g_Angle0;
  return increment;
}

float CLocomotionState::GetBrakeAcceleration(CAIObject* owner, int mode, int frames) {
  const float d = g_LocoSpeedLimits.brakingDeceleration;
  // Mode 1 brakes at 0.9 and any other nonzero mode at 1.8. Only mode 0 looks at the animation.
  if (mode == 1) return kTurningAcceleration * -0.5f;
  if (mode != 0) return -kTurningAcceleration;
  const LocoAnimNode* node = owner ? LOCO_GetAnimNode(owner->Handle()) : nullptr;
  float left = static_cast<float>(frames);
  // Without a frame count, the braking is spread over what remains of the current animation.
  if (frames <= 0) left = node && node->animation >= 0 ? node->endTime - node->currentTime : 0.0f;
  if (left <= 0.0f) return -d;
  const CAITrajectory* trajectory = owner ? AITRAJ_Get(owner->Handle()) : nullptr;
  const float speed = trajectory ? trajectory->Speed() : 0.0f;
  // Aims to end at 11 percent of top speed. With a top speed of 55 that is 6.05, so a speed of
  // 26.05 with 10 frames left gives -2. A skater already slower gets a positive result, and the
  // standard deceleration is used instead.
  const float a = (g_LocoSpeedLimits.topSpeed * 0.11f - speed) / left;
  return a < 0.0f ? a : -d;
}

float CLocomotionState::ScaledSpeed(const CAIObject* owner) {
  // The result is the tactician's acceleration raised by 30 percent; the current speed plays no
  // part.
  const CTactician* tactician = owner ? TACTICIAN_Get(owner->Handle()) : nullptr;
  return tactician ? tactician->fields.acceleration * 1.3f : 0.0f;
}

bool CLocomotionState::IsAboveLowSpeed(const CAIObject* owner) const {
  const CAITrajectory* trajectory = owner ? AITRAJ_Get(owner->Handle()) : nullptr;
  return trajectory && trajectory->Speed() > g_LocoSpeedLimits.topSpeed * lowSpeedFraction;
}

bool CLocomotionState::IsBelowStopSpeed(const CAIObject* owner) const {
  const CAITrajectory* trajectory = owner ? AITRAJ_Get(owner->Handle()) : nullptr;
  // A missing trajectory counts as standing still here, and IsAboveLowSpeed agrees by answering
  // false.
  return !trajectory || trajectory->Speed() < g_LocoSpeedLimits.topSpeed * stopSpeedFraction;
}

// ---- CLocomotion

CTactician* CLocomotion::Tactician() const { return TACTICIAN_Get(handle); }

CAITrajectory* CLocomotion::Trajectory() const { return AITRAJ_Get(handle); }

bool CLocomotion::InState(LocoStateId id) const { return current && current == LOCO_State(id); }

void CLocomotion::Update() {
  if (!owner) return;
  ActionState* action = ACTION_GetState(handle);
  if (AI_IsComputerControlled(owner)) {
    // Computer players plan on each update and never wait.
    action->thinkCountdown = 0;
    current->Plan(*this);
    current->Transition(*this);
    return;
  }
  const int32_t c = action->thinkCountdown;
  action->thinkCountdown = c - 1;
  // The countdown delays planning once and does not repeat. After ResetForUser sets 3, three
  // updates only run Transition, the fourth plans, and so does each one after it, because the
  // count is then held at 0.
  if (c > 0) {
    current->Transition(*this);
    return;
  }
  action->thinkCountdown = 0;
  current->Plan(*this);
  current->Transition(*this);
}

void CLocomotion::FinishFrame() {
  if (owner && handle <= AI_REFEREE) current->Move(*this);
}

// Switches at once, without the second request that RequestState waits for. A null state only
// drops a pending request.
void CLocomotion::SetState(CLocomotionStateBase* state) {
  switchTarget = state;
  if (state && handle == TracedHandle() && current)
    PRINT_print(PRINT_GENERAL, "CLocomotion::SetState - object %d: %s -> %s\n", handle, current->name, state->name);
  if (state) {
    previous = current;
    current->Exit(*this);
    current = state;
    // The plan comes before Begin so that the new state picks its animation from its own heading
    // and turn, not those of the state just left.
    state->Plan(*this);
    blendStart = blendValue;
    state->Begin(*this);
  }
  switchTarget = nullptr;
}

// Acts as a filter against one-off requests. Coast followed by stride cancels both and switches
// nothing; stride then has to be requested twice more.
void CLocomotion::RequestState(CLocomotionStateBase* state) {
  if (!switchTarget) {
    switchTarget = state;
    return;
  }
  if (switchTarget == state) SetState(state);
  switchTarget = nullptr;
}

CLocomotion* CLocomotion::SwitchToAnimation() {
  SetState(LOCO_State(LOCO_ANIMATION));
  // Returns itself so that a Start can be chained onto the switch.
  return this;
}

void CLocomotion::Start(const LocoAnimStart& start) { current->Start(*this, start); }

void CLocomotion::SelectSkateState() {
  const CAITrajectory* trajectory = Trajectory();
  if (owner && owner->Kind() == AI_KIND_GOALIE) {
    SetState(LOCO_State(LOCO_IDLE));
  } else if (trajectory &&
             CAngle::Magnitude(trajectory->Facing() - trajectory->Heading()).Value() > g_Angle90.Value()) {
    // More than 90 degrees between facing and travel means moving backward. The standing state
    // leaves at 90 or less, so the two tests do not send an object back and forth.
    SetState(LOCO_State(LOCO_STANDING));
  } else {
    SetState(LOCO_State(LOCO_GLIDE));
  }
  updateCallback = nullptr;
}

void CLocomotion::CallUpdateCallback() {
  if (updateCallback && owner) updateCallback(owner);
}

void CLocomotion::ResetForUser() {
  switchTarget = nullptr;
  previous = nullptr;
  if (ActionState* action = ACTION_GetState(handle)) action->thinkCountdown = 3;
}

void CLocomotion::ReleaseState(LocoAnimNode* node) {
  if (!node || node->stop) return;
  CLocomotion* loco = LOCO_Get(node->handle);
  if (!loco || !loco->owner) return;
  CAIObject* owner = loco->owner;
  // Starting the skating state's animation rewrites this same node. Only its handle can be relied
  // on afterwards.
  loco->SelectSkateState();
  ActionState* action = ACTION_GetState(node->handle);
  action->flags &= ~ACTION_FLAG_2;
  owner->ClearPartner();
  action->flags &= ~ACTION_INTERRUPTIBLE;
}

void CLocomotion::CheckTimeout(LocoAnimNode* node) {
  if (!node || node->stop) return;
  // Releases ahead of the end so the next animation can blend in: with a lead of 3 and an end at
  // 30, the object is released from frame 27.
  if (node->endTime - node->currentTime <= g_MatchTuning.releaseLead) ReleaseState(node);
}

void CLocomotion::OnAnimationFinished(LocoAnimNode* node) {
  if (node && !node->stop && (node->flags & LOCO_NODE_FINISHED)) ReleaseState(node);
}

// ---- the animation state

void CAnimationState::Start(CLocomotion& loco, const LocoAnimStart& start) {
  // An action always gets a callback, so CLocomotionStateBase::Move has something to call even
  // when the caller passed none.
  loco.updateCallback = start.updateCallback ? start.updateCallback : FollowRootMotion;
  if (ActionState* action = ACTION_GetState(loco.handle)) {
    action->flags &= ~kStartCleared;
    action->stateKind = 0;
    action->stateWord = 0;
  }
  CommonStart(loco, start.animation, start.mode, start.rate, start.offset, start.blend, start.endCallback, false);
}

// ---- speed limits, pool and nodes

void LOCO_DefaultSpeedLimits() {
  const float steps = static_cast<float>(AI_STEPS_PER_SECOND);
  // Per-step values: 55 / 2.75 takes 20 off the speed in a second, divided over the steps, so a
  // stop from top speed lasts 2.75 seconds.
  g_LocoSpeedLimits = {kDefaultTopSpeed, kTurningAcceleration, kDefaultTopSpeed / (steps * kBrakeSeconds),
                       kDefaultTopSpeed / (steps * kStartSeconds)};
}

void LOCO_InitSpeedLimits() {
  // One set of limits serves both teams, so the faster team's top speed is used.
  const float top = std::fmax(TACTICIAN_GetTeamTopSpeed(0), TACTICIAN_GetTeamTopSpeed(1));
  const float steps = static_cast<float>(AI_STEPS_PER_SECOND);
  g_LocoSpeedLimits = {top, kTurningAcceleration, top / (steps * kBrakeSeconds), top / (steps * kStartSeconds)};
}

void LOCO_CreatePool() {
  // The order matters: the old pool goes before its states are replaced, and the new states must
  // exist before entries take the glide as current.
  LOCO_FreePool();
  LOCO_CreateStates();
  pool = new CLocomotion[AI_WORLD_OBJECTS];
  for (int handle = 0; handle < AI_WORLD_OBJECTS; ++handle) {
    CLocomotion& loco = pool[handle];
    loco.handle = handle;
    loco.current = LOCO_State(LOCO_GLIDE);
    loco.owner = handle <= AI_COACH_1 ? AI_GetObject(handle) : nullptr;
    nodes[handle] = LocoAnimNode{};
    nodes[handle].handle = handle;
    // A negative animation marks a node that plays nothing, and LOCO_AdvanceAnimation skips it.
    nodes[handle].animation = -1;
  }
  for (int handle : {AI_CROWD_GUY, AI_COACH_0, AI_COACH_1}) pool[handle].SwitchToAnimation();
}

bool LOCO_FreePool() {
  const bool held = pool != nullptr;
  delete[] pool;
  pool = nullptr;
  LOCO_DestroyStates();
  return held;
}

bool LOCO_PoolExists() { return pool != nullptr; }

void LOCO_ResetAll() {
  if (!pool) return;
  for (int handle = 0; handle < AI_WORLD_OBJECTS; ++handle) {
    CLocomotion& loco = pool[handle];
    CAIObject* owner = loco.owner;
    // Clears pending switches, callbacks and scratch but keeps the owner. The animation nodes are
    // left as they are.
    loco = CLocomotion{};
    loco.handle = handle;
    loco.owner = owner;
    loco.current = LOCO_State(LOCO_GLIDE);
  }
}

CLocomotion* LOCO_Get(int handle) {
  return pool && handle >= 0 && handle < AI_WORLD_OBJECTS ? &pool[handle] : nullptr;
}

LocoAnimNode* LOCO_GetAnimNode(int handle) {
  return handle >= 0 && handle < AI_WORLD_OBJECTS ? &nodes[handle] : nullptr;
}

void LOCO_AdvanceAnimation(int handle) {
  LocoAnimNode* node = LOCO_GetAnimNode(handle);
  if (!node || node->animation < 0 || node->stop) return;
  node->currentTime += LOCO_FRAMES_PER_STEP / node->speed;
  if (node->loops) {
    // Wrapping keeps the overshoot: 30.5 on a 30 frame loop becomes 0.5. A length of zero is
    // caught first, as fmod by zero gives no usable number.
    if (node->currentTime >= node->endTime)
      node->currentTime = node->endTime > 0.0f ? std::fmod(node->currentTime, node->endTime) : 0.0f;
    return;
  }
  if (node->currentTime >= node->endTime) {
    node->currentTime = node->endTime;
    node->flags |= LOCO_NODE_FINISHED;
  }
  // Called on each step of an action, not only the last, which is what lets CheckTimeout release
  // early. It comes last because a release restarts this node.
  if (node->endCallback) node->endCallback(node);
}

float LOCO_AnimationFrames(int animation) {
  const float frames = ANIM_GetPlayerAnimFrames(animation);
  // Frames count from 0, so 31 frames end at 30.
  return frames >= 1.0f ? frames - 1.0f : kDefaultEndFrame;
}

// ---- object helpers

void AI_StepInsideRink(CAIObject* owner) {
  CAITrajectory* trajectory = owner ? AITRAJ_Get(owner->Handle()) : nullptr;
  if (!trajectory) return;
  trajectory->Integrate();
  // A body-driven object has still been moved by Integrate above; it only escapes the clamp.
  if (ACTION_GetState(owner->Handle())->flags & ACTION_BODY_DRIVEN) return;
  CFVector3 at = trajectory->Position();
  const float x = g_RinkExtents.halfWidth + kRinkClampMargin;
  const float z = g_RinkExtents.halfLength + kRinkClampMargin;
  // The limit lies 144 units beyond the rink's extents: with a half width of 500, x stays between
  // -644 and 644.
  at.x = std::fmax(-x, std::fmin(x, at.x));
  at.z = std::fmax(-z, std::fmin(z, at.z));
  if (!(at == trajectory->Position())) trajectory->SetPosition(at);
}

CAIObject* AI_GetCarrierObject() {
  const tPuck* puck = AI_GetPuck();
  return puck && puck->puck.owner >= 0 ? AI_GetObject(puck->puck.owner) : nullptr;
}

float AI_DistanceToCarrier(const CAIObject* owner) {
  const CAIObject* carrier = AI_GetCarrierObject();
  const CAIObject* other = carrier ? carrier : AI_GetPuck();
  // Measures to the loose puck when nobody carries it. With nothing to measure the result is 0,
  // which AI_UpdateNearPuckFlag takes as near.
  return other && owner ? std::sqrt(AI_DistSq(*owner, *other)) : 0.0f;
}

void AI_UpdateNearPuckFlag(CAIObject* owner) {
  if (!owner) return;
  ActionState* action = ACTION_GetState(owner->Handle());
  const bool carrier = AI_GetCarrierObject() == owner;
  const float distance = AI_DistanceToCarrier(owner);
  if (action->flags & ACTION_NEAR_PLAY) {
    // The carrier keeps the flag at any distance.
    if (!carrier && distance > kNearPlayClear) action->flags &= ~ACTION_NEAR_PLAY;
  } else if (carrier || distance < kNearPlaySet) {
    action->flags |= ACTION_NEAR_PLAY;
  }
}

bool AI_IsFreeSkating(const CAIObject* object) {
  const CLocomotion* loco = object ? LOCO_Get(object->Handle()) : nullptr;
  return loco && !loco->InState(LOCO_ANIMATION);
}

void AI_StartInteraction(CAIObject* initiator, CAIObject* receiver, const void* actionRecord, int32_t value) {
  if (!initiator || !receiver) return;
  // The puck is let go before the interaction is recorded. Only the initiator is checked; a
  // receiver with the puck keeps it here.
  if (AI_GetCarrierObject() == initiator) initiator->ReleasePuck(AI_GetPuck(), 0);
  for (CAIObject* object : {initiator, receiver}) {
    ActionState* action = ACTION_GetState(object->Handle());
    // Only the pointer is stored, so the record must outlive the interaction.
    action->pending = action->pendingCopy = actionRecord;
    action->result = value;
    action->bytes[0] = action->bytes[1] = 0;
  }
  ACTION_GetState(initiator->Handle())->flags |= ACTION_INITIATOR;
  ACTION_GetState(receiver->Handle())->flags |= ACTION_RECEIVER;
  initiator->SetPartner(*receiver);
  receiver->SetPartner(*initiator);
}

void AI_EndInteraction(CAIObject* first, CAIObject* second, int32_t value) {
  for (CAIObject* object : {first, second}) {
    // Either side may be null, so an interaction can be closed for one object alone. pendingCopy
    // keeps the record after pending is cleared.
    if (!object) continue;
    ActionState* action = ACTION_GetState(object->Handle());
    action->pending = nullptr;
    action->result = value;
    action->flags &= ~(ACTION_INITIATOR | ACTION_RECEIVER);
    object->ClearPartner();
  }
}

void AI_UpdateAnimation(CAIObject* object, bool) {
  if (!object) return;
  // The node goes first: its end callback may start a new animation, and the figure then advances
  // that one in the same step.
  LOCO_AdvanceAnimation(object->Handle());
  AdvanceFigure(object->Handle());
}

bool AI_IsComputerControlled(const CAIObject* object) {
  // The handle test guards the cast below, and objects above AI_REFEREE, like null, count as
  // computer-controlled.
  if (!object || object->Handle() > AI_REFEREE) return true;
  return static_cast<const tCanSkate*>(object)->canSkate.controller < 0;
}

CAIObject* AI_GetDefendedNet(const CAIObject* object) {
  // Null and handles above AI_COACH_1 are treated as side 0, which defends AI_NET_1 and, in
  // AI_GetAttackedNet, attacks AI_NET_0.
  const int side = object && object->Handle() <= AI_COACH_1 ? static_cast<const tThinkingBiped*>(object)->Side() : 0;
  return AI_GetObject(side == 0 ? AI_NET_1 : AI_NET_0);
}

CAIObject* AI_GetAttackedNet(const CAIObject* object) {
  const int side = object && object->Handle() <= AI_COACH_1 ? static_cast<const tThinkingBiped*>(object)->Side() : 0;
  return AI_GetObject(side == 0 ? AI_NET_0 : AI_NET_1);
}
