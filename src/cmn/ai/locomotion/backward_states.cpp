/*
 * Moves a skater through backward motion and the pivots into and out of it. A state's GetAnimation
 * picks the clip and may fill the scratch slots, Begin fixes rates or steps for the whole clip,
 * Move changes speed, heading and facing and then keeps the owner inside the rink, and Transition
 * asks for the next state. Heading is the way of travel and facing the way the body points, so
 * skating backward means the two lie about 180 degrees apart. Values that must last between calls
 * sit in loco.scratch or in arrays indexed by loco.handle.
 */
#include "cmn/ai/locomotion/backward_states.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "cmn/ai/locomotion/skating_helpers.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"

using namespace skating;

namespace {

// The pivot into backward skating: its animation's length, the frame from
// which its rate applies, the share of it that slowing must take.
constexpr float kPivotFrames = 11.0f;
// The faster rate covers frames 6 to 11 inclusive, which is why Begin divides 11 - 6 + 1 = 6
// frames by the braking time.
constexpr float kPivotRateFrame = 6.0f;
constexpr float kPivotSlowShare = 0.3f;
constexpr float kPivotSlowSprint = 25.0f;
constexpr float kPivotSlow = 18.0f;
constexpr float kPivotRateMost = 9.99f;
// The backward stop.
constexpr float kBackSlowSprint = 7.0f;
constexpr float kBackSlow = 5.0f;
constexpr float kBackStopFrames = 15.0f;
constexpr float kBackStopFactor = 1.7f;
constexpr float kBackStopSlowShare = 0.35f;
constexpr float kBackStopRateMost = 9.9f;
constexpr float kGlideBraking = 1.8f;
constexpr float kBackStopQuickFrame = 2.0f;
// Backward skating.
constexpr float kSnapBelow = 3.0f;
constexpr float kHeadingLerp = 0.25f;
constexpr float kFacingLerp = 0.05f;
constexpr float kSwitchFrame = 17.0f;
constexpr float kEarlyFrame = 3.0f;
constexpr float kCurveShare = 0.1f;
constexpr float kCurveNear = 480.0f;
constexpr float kStrideSlowBelow = 10.0f;
constexpr float kStopFromSpeed = 10.0f;
constexpr float kPivotTurnFrame = 4.0f;
constexpr float kPivotExitStopFrame = 12.0f;
constexpr float kPivotExitLastFrame = 4.0f;

// These four arrays are indexed by loco.handle, so a handle must stay below AI_WORLD_OBJECTS. The
// state classes here declare no fields of their own, and one skater's values must not leak into
// another's.
CAngle savedHeading[AI_WORLD_OBJECTS];
CAngle turnFacingStep[AI_WORLD_OBJECTS];
// Zero means that the side of the pivot is not settled yet; Move later stores 1 or -1, and
// GetAnimation then follows that sign instead of measuring the angle again.
float pivotTurnSign[AI_WORLD_OBJECTS] = {};
CAngle pivotFacingStep[AI_WORLD_OBJECTS];

// Root factors of backward skating by animation and speed mode 0-3.
constexpr ModeFactors kBackwardFactors[] = {{595, {0.4f, 0.6f, 0.7f, 0.8f}},
                                            {596, {0.4f, 0.6f, 0.7f, 0.8f}},
                                            {597, {0.34f, 0.5f, 1.0f, 1.0f}},
                                            {460, {0.34f, 0.5f, 1.0f, 1.0f}}};
constexpr AnimEvent kBackwardStops[] = {{460, 16}, {595, 14}, {596, 13}};

float BackwardFactor(int animation, int speedMode) { return LookupValue(kBackwardFactors, animation, speedMode); }

bool Sprinting(const CTactician& tactician) { return tactician.fields.speedMode == SPEED_SPRINT; }

// The puck's owner, else the puck.
const CAIObject* PivotTarget() {
  const CAIObject* carrier = AI_GetCarrierObject();
  return carrier ? carrier : AI_GetPuck();
}

// The angle from the owner's facing to the pivot's target.
CAngle AngleToTarget(const CLocomotion& loco) {
  // With no target or no trajectory the result is the zero angle, so the callers still choose a
  // clip, by whatever side OnLeft gives for zero.
  const CAIObject* target = PivotTarget();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!target || !trajectory) return g_Angle0;
  return AI_AngleTo(*loco.owner, *target) - trajectory->Facing();
}

// The fraction is dropped, so any position from 17.0 up to but not including 18.0 counts as frame
// 17 in the equality tests below.
int Frame(const CLocomotion& loco) { return static_cast<int>(CurrentFrame(loco)); }

bool Arrived(const CTactician& tactician) { return tactician.HasArrived(); }

}  // namespace

void BACKWARD_ResetData() {
  for (int handle = 0; handle < AI_WORLD_OBJECTS; ++handle) {
    savedHeading[handle] = g_Angle0;
    turnFacingStep[handle] = g_Angle0;
    pivotTurnSign[handle] = 0.0f;
    pivotFacingStep[handle] = g_Angle0;
  }
}

// The size of the turn is tested, so either side qualifies and exactly 45 degrees is enough. A
// request to skate backward rules it out, which is why callers can use it as the forward way out
// of a backward state.
bool LOCO_CanTurnAround(const CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  return loco.current && loco.QueryState() != 0 && tactician && !tactician->fields.skatingBackward &&
         Turn(loco.turn) >= Degrees(45).Value();
}

// ---- backward skating

void CBackwardSkateState::Begin(CLocomotion& loco) {
  // The heading is saved at entry so that Transition has one to restore even if the first call
  // already finds a stop or a forward request.
  CLocomotionState::Begin(loco);
  savedHeading[loco.handle] = loco.plannedHeading;
}

// While backward skating goes on, the planned heading is saved on each call; once the skater
// should stop or skate forward, the last saved heading replaces the plan, so the glide keeps its
// line. Changes are allowed only near the clip's end, up to frame 3 or at frame 17. A stop is the
// exception, as it is also checked against the table of stop events.
void CBackwardSkateState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  if (!tactician) return;
  const LocoAnimNode* node = NodeOf(loco);
  const bool atEnd = FramesLeft(node) <= loco.blendStart;
  const bool early = CurrentFrame(loco) <= kEarlyFrame;
  const bool frame17 = Frame(loco) == static_cast<int>(kSwitchFrame);
  bool any = atEnd || early || frame17;
  const bool backward = tactician->fields.skatingBackward != 0;
  const bool stop = tactician->fields.speedMode == SPEED_STOP || Arrived(*tactician);
  if (!stop && backward) {
    savedHeading[loco.handle] = loco.plannedHeading;
  } else {
    loco.plannedHeading = savedHeading[loco.handle];
    // A skater who stops while still asked to skate backward may leave only through the stop
    // events above, so the ordinary exits are closed here.
    if (backward) any = false;
  }
  if (stop && EventDue(node, kBackwardStops, std::size(kBackwardStops), loco.blendStart)) {
    loco.SetState(LOCO_State(LOCO_STANDING));
    return;
  }
  if (!any) return;
  if (tactician->fields.speedMode == SPEED_STOP || (tactician->fields.facingMode == 0 && Arrived(*tactician))) {
    const bool glide = !backward && IsBelowStopSpeed(loco.owner);
    loco.RequestState(LOCO_State(glide ? LOCO_GLIDE : LOCO_STANDING));
    return;
  }
  // Getting here with backward set means the skater is neither stopping nor arrived, so the glide
  // simply runs to its end and then becomes strides.
  if (backward) {
    if (atEnd) loco.RequestState(LOCO_State(LOCO_BACKWARD_STRIDE));
    return;
  }
  if (LOCO_CanTurnAround(loco))
    loco.RequestState(LOCO_State(LOCO_PIVOT_TURN));
  else if (IsBelowStopSpeed(loco.owner))
    loco.RequestState(LOCO_State(LOCO_GLIDE));
  else if (frame17)
    loco.SetState(LOCO_State(LOCO_COAST));
  else
    loco.RequestState(LOCO_State(LOCO_COAST));
}

// Heading closes a quarter of its gap per call and facing only a twentieth: with both 40 degrees
// off, the first call turns the heading by 10 and the facing by 2. Below speed 3 the heading snaps
// to the plan at once.
void CBackwardSkateState::Move(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  const CAngle desired = loco.plannedHeading;
  trajectory->SetHeading(trajectory->Speed() < kSnapBelow ? desired
                                                          : CAngle::Lerp(trajectory->Heading(), desired, kHeadingLerp));
  const int animation = CurrentAnimation(loco);
  const float factor = BackwardFactor(animation, tactician->fields.speedMode);
  // Clips 595 and 596 gain speed from the skater's own scaled speed, while the others take it from
  // the animation's root. The root speed has to be scaled before ApplyRootSpeed uses it.
  if (animation == 595 || animation == 596) {
    trajectory->AddSpeed(ScaledSpeed(loco.owner) * factor);
  } else if (CSkelTrajectory* skeletal = Latched(loco)) {
    skeletal->SetRootSpeed(skeletal->GetRootSpeed() * factor);
    skeletal->ApplyRootSpeed();
  }
  trajectory->SetFacing(CAngle::Lerp(trajectory->Facing(), desired + g_Angle180, kFacingLerp));
  AI_StepInsideRink(loco.owner);
}

// A turn of 170 degrees or more uses 460 whatever the side. Otherwise the side is mirrored for a
// non-standard skater: standard and left gives 595, standard and right 596, non-standard and left
// 596.
int CBackwardSkateState::GetAnimation(CLocomotion& loco) {
  if (Turn(loco.turn) >= Degrees(170).Value()) return 460;
  return IsStandard(loco.owner) != OnLeft(loco.turn) ? 596 : 595;
}

// ---- the pivot into backward skating

float CPivotToBackwardState::FramesToSlow(const CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return -1.0f;
  const float s = Sprinting(*tactician) ? kPivotSlowSprint : kPivotSlow;
  const float speed = trajectory->Speed();
  if (speed < s) return -1.0f;
  const float brake = GetBrakeAcceleration(loco.owner, tactician->fields.speedMode, 0);
  return (speed - s) / -brake;
}

// True only when the slowing takes more than 3.3 frames; the -1 and 0 results both give false.
bool CPivotToBackwardState::CanSlowInTime(const CLocomotion& loco) {
  const float frames = FramesToSlow(loco);
  return frames > 0.0f && frames / kPivotFrames > kPivotSlowShare;
}

void CPivotToBackwardState::Begin(CLocomotion& loco) {
  CLocomotionState::Begin(loco);
  // The rate goes to scratch[1] for Move. Four frames of braking give 6 / 4 = 1.5, half a frame
  // would give 12 and is held at 9.99, and a skater already below the limit keeps the normal rate
  // of 1.
  const float f = FramesToSlow(loco);
  // A deceleration too short for the pivot plays it fast, never beyond the cap.
  loco.scratch[1] = f < 0.0f ? 1.0f : (f == 0.0f ? kPivotRateMost
                                                  : std::fmin((kPivotFrames - kPivotRateFrame + 1.0f) / f, kPivotRateMost));
}

void CPivotToBackwardState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  if (!tactician) return;
  if (loco.blendStart >= FramesLeft(NodeOf(loco))) {
    loco.RequestState(LOCO_State(LOCO_BACKWARD_STRIDE));
    return;
  }
  // As long as backward skating is still wanted the pivot plays out. If the request is withdrawn,
  // the exit depends on whether frame 11, held in scratch[2], has passed: before it the skater
  // goes back to forward motion, after it to a backward stop or a glide.
  if (tactician->fields.skatingBackward) return;
  if (CurrentFrame(loco) > loco.scratch[2]) {
    const bool stop = CBackwardStopState::CanSlowInTime(loco);
    loco.RequestState(LOCO_State(stop ? LOCO_BACKWARD_STOP : LOCO_GLIDE));
  } else {
    loco.RequestState(LOCO_State(IsAboveLowSpeed(loco.owner) ? LOCO_STRIDE : LOCO_GLIDE));
  }
}

// Up to frame 11 the skater brakes and travels along the facing plus the root's direction; from
// then on the heading is opposite to the facing and speed builds up again. ApplyRootHeading comes
// first because both headings are worked out from the facing. GetAnimation must have set
// scratch[2] beforehand.
void CPivotToBackwardState::Move(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  CSkelTrajectory* skeletal = Latched(loco);
  if (skeletal) skeletal->ApplyRootHeading();
  if (CurrentFrame(loco) >= kPivotRateFrame && loco.scratch[1] > 0.0f) SetPlaybackRate(loco, loco.scratch[1]);
  if (CurrentFrame(loco) < loco.scratch[2]) {
    const CAngle direction = skeletal ? skeletal->GetRootDirection() : g_Angle0;
    trajectory->SetHeading(trajectory->Facing() + direction);
    trajectory->AddSpeed(GetBrakeAcceleration(loco.owner, tactician->fields.speedMode, 0));
  } else {
    // This must follow the rate set above, since that condition still holds after frame 11 and
    // would keep the rest of the clip at the braking rate.
    SetPlaybackRate(loco, 1.0f);
    trajectory->AddSpeed(g_LocoSpeedLimits.startAcceleration);
    trajectory->SetHeading(trajectory->Facing() + g_Angle180);
    // Within 10 degrees of the plan the heading snaps onto it, which removes the small error left
    // by deriving it from the facing.
    if (Turn(loco.plannedHeading - trajectory->Heading()) < Degrees(10).Value())
      trajectory->SetHeading(loco.plannedHeading);
  }
  AI_StepInsideRink(loco.owner);
}

int CPivotToBackwardState::GetAnimation(CLocomotion& loco) {
  const CAngle a = AngleToTarget(loco);
  loco.scratch[0] = 0.0f;
  loco.scratch[2] = kPivotFrames;
  return OnLeft(a) != IsStandard(loco.owner) ? 381 : 382;
}

// ---- the turn into backward skating

void CTurnToBackwardState::Begin(CLocomotion& loco) {
  CLocomotionState::Begin(loco);
  CAITrajectory* trajectory = loco.Trajectory();
  const LocoAnimNode* node = NodeOf(loco);
  if (!trajectory) return;
  const float e = node ? node->endTime : 0.0f;
  // Without a positive end time there is nothing to divide by, so the heading is left without a
  // turn rate.
  if (e <= 0.0f) {
    trajectory->state.turnRate = g_Angle0;
    return;
  }
  // Both turns are spread over the clip's length. With an end time of 20, a heading 60 degrees off
  // its plan turns 3 degrees per call, and the facing gets its own step, signed by the side on
  // which the angle to its target lies.
  trajectory->state.turnRate = CAngle::ScaleShortest(loco.plannedHeading - trajectory->Heading(), 1.0f / e);
  const CAngle back = loco.turn + g_Angle180;
  const float step = Turn(back) / e;
  turnFacingStep[loco.handle] = CAngle(back.IsBelowPi() ? step : -step);
}

void CTurnToBackwardState::Move(CLocomotion& loco) {
  CAITrajectory* trajectory = loco.Trajectory();
  if (!trajectory) return;
  trajectory->SetFacing(trajectory->Facing() + turnFacingStep[loco.handle]);
  trajectory->ApplyTurnRate();
  AI_StepInsideRink(loco.owner);
}

void CTurnToBackwardState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  // Once heading and facing are 170 degrees apart the skater is in effect already backward, so the
  // turn ends early instead of waiting for the last frame.
  const float apart = Turn(trajectory->Heading() - trajectory->Facing());
  if (FramesLeft(NodeOf(loco)) > 1.0f && apart < Degrees(170).Value()) {
    if (tactician->fields.skatingBackward) return;
    // The stored turn itself, not its size: only turns of up to 20 degrees to the right.
    if (loco.turn.Value() <= Degrees(20).Value() && apart <= Degrees(20).Value())
      loco.RequestState(LOCO_State(LOCO_STRIDE));
    return;
  }
  if (tactician->fields.skatingBackward)
    loco.SetState(LOCO_State(IsAboveLowSpeed(loco.owner) ? LOCO_BACKWARD_STRIDE : LOCO_STANDING));
  else
    loco.SetState(LOCO_State(LOCO_PIVOT_TURN));
}

int CTurnToBackwardState::GetAnimation(CLocomotion& loco) {
  const CAngle a = AngleToTarget(loco);
  // The side is taken towards the puck or its carrier rather than the planned heading. Referees
  // have a pair of clips of their own; for other owners NearIndex of 1 or more picks 383 or 384,
  // and a lower one 385 or 386.
  const int j = IsStandard(loco.owner) != OnLeft(a) ? 1 : 0;
  if (loco.owner->Kind() == AI_KIND_REFEREE) return j == 0 ? 407 : 408;
  const bool near = NearIndex(loco) >= 1;
  if (j == 0) return near ? 383 : 385;
  return near ? 384 : 386;
}

// ---- backward curves

void CBackwardCurveState::Begin(CLocomotion& loco) {
  CLocomotionState::Begin(loco);
  loco.exitHeading = loco.plannedHeading;
}

void CBackwardCurveState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  if (!tactician) return;
  const bool backward = tactician->fields.skatingBackward != 0;
  const bool arrived = Arrived(*tactician);
  if (loco.blendStart >= FramesLeft(NodeOf(loco))) {
    if (backward)
      loco.RequestState(LOCO_State(LOCO_BACKWARD_STRIDE));
    else if (tactician->fields.speedMode == SPEED_STOP || arrived)
      loco.RequestState(LOCO_State(CBackwardStopState::CanSlowInTime(loco) ? LOCO_BACKWARD_STOP : LOCO_STANDING));
    else
      loco.RequestState(LOCO_State(LOCO_PIVOT_TURN));
    return;
  }
  // Strides from the clip's end are handled above, so this covers leaving early.
  // LOCO_CanTurnAround needs 45 degrees, so a forward skater with a turn of 40 who is neither
  // arrived nor stopping matches no request here and carries on with the curve.
  if (backward || arrived || Turn(loco.turn) > Degrees(30).Value()) {
    if (LOCO_CanTurnAround(loco))
      loco.RequestState(LOCO_State(LOCO_PIVOT_TURN));
    else if (arrived || tactician->fields.speedMode == SPEED_STOP)
      loco.RequestState(LOCO_State(LOCO_STANDING));
    return;
  }
  // Reached only when forward skating is wanted, the spot is not yet reached and the turn is at
  // most 30 degrees. Distances are compared as squares, which avoids a square root; a missing
  // target counts as no player near.
  const CAIObject* target = tactician->targetObject;
  const bool playerNear = target && (target->Kind() == AI_KIND_SKATER || target->Kind() == AI_KIND_GOALIE) &&
                          AI_DistSq(*loco.owner, *target) < kCurveNear * kCurveNear;
  loco.RequestState(LOCO_State(playerNear ? LOCO_STANDING : LOCO_PIVOT_EXIT));
}

void CBackwardCurveState::Move(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  // The rate is a tenth of the remaining angle, worked out anew on each call: 30 degrees gives a
  // turn of 3, then 27 gives 2.7. The curve therefore eases onto the plan without passing it.
  const CAngle x = loco.plannedHeading - trajectory->Heading();
  const float rate = Turn(x) * kCurveShare;
  trajectory->state.turnRate = CAngle(x.IsBelowPi() ? rate : -rate);
  trajectory->ApplyTurnRate();
  // Facing is set from the heading after the turn has been applied; done earlier, it would lag by
  // one step.
  trajectory->SetFacing(trajectory->Heading() + g_Angle180);
  trajectory->AddSpeed(ScaledSpeed(loco.owner));
  trajectory->LimitSpeed(tactician->fields.maxSpeed);
  AI_StepInsideRink(loco.owner);
}

int CBackwardCurveState::GetAnimation(CLocomotion& loco) {
  return IsStandard(loco.owner) != OnLeft(loco.turn) ? 443 : 442;
}

// ---- backward strides

void CBackwardStrideState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  const float x = Turn(loco.plannedHeading - trajectory->Heading());
  const bool arrived = Arrived(*tactician);
  if (loco.owner->Kind() == AI_KIND_REFEREE && arrived) {
    loco.RequestState(LOCO_State(LOCO_BACKWARD_STOP));
    return;
  }
  if (arrived) {
    loco.RequestState(LOCO_State(LOCO_STANDING));
    return;
  }
  // A small turn, or a facing within 20 degrees of the heading, means the body does not suit
  // backward strides, so they end in a stop. Otherwise a plan 25 degrees or more off the heading
  // goes to a curve, and a smaller difference is left to the steering in Move.
  if (tactician->fields.skatingBackward) {
    if (Turn(loco.turn) < Degrees(20).Value() || Turn(trajectory->Facing() - trajectory->Heading()) < Degrees(20).Value())
      loco.RequestState(LOCO_State(LOCO_BACKWARD_STOP));
    else if (x >= Degrees(25).Value())
      loco.RequestState(LOCO_State(LOCO_BACKWARD_CURVE));
    return;
  }
  if (LOCO_CanTurnAround(loco)) {
    loco.SetState(LOCO_State(LOCO_PIVOT_TURN));
    return;
  }
  // The stop is for a skater already facing nearly the way wanted while still moving almost
  // opposite to it. Computer-controlled skaters may be up to 30 degrees off, others 15.
  const int most = AI_IsComputerControlled(loco.owner) ? 30 : 15;
  if (x >= Degrees(150).Value() && Turn(loco.turn) <= Degrees(most).Value())
    loco.RequestState(LOCO_State(LOCO_BACKWARD_STOP));
}

void CBackwardStrideState::Move(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  trajectory->AddSpeed(ScaledSpeed(loco.owner));
  trajectory->LimitSpeed(tactician->fields.maxSpeed);
  Latched(loco);
  const CAngle desired = loco.plannedHeading;
  const bool slowOrBoards = trajectory->Speed() < kStrideSlowBelow || AI_ZoneCheck(loco.owner, -1.0f, -1.0f);
  // In the first case the turn is measured from the direction behind the body, in the second from
  // the actual heading. If the plan lies 190 degrees from the facing, the first gives 10 degrees,
  // of which the clamp lets 2 through per call.
  const CAngle t = slowOrBoards ? (desired - trajectory->Facing()) - g_Angle180 : desired - trajectory->Heading();
  trajectory->TurnBy(CAngle::ClampTurn(t, Degrees(2)));
  trajectory->SetFacing(trajectory->Facing() +
                        CAngle::ClampTurn((desired + g_Angle180) - trajectory->Facing(), Degrees(2)));
  AI_StepInsideRink(loco.owner);
}

int CBackwardStrideState::GetAnimation(CLocomotion& loco) {
  // GetStartOffset returns this slot, so clearing it makes the stride start from its beginning.
  loco.scratch[0] = 0.0f;
  return loco.owner->Kind() == AI_KIND_REFEREE ? 405 : 38;
}

// ---- the backward stop

float CBackwardStopState::FramesToSlow(const CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return -1.0f;
  const float s = Sprinting(*tactician) ? kBackSlowSprint : kBackSlow;
  const float speed = trajectory->Speed();
  if (speed < s) return -1.0f;
  // Braking takes off 1.8 x 1.7 = 3.06 per frame, the same amount Move applies. From speed 20
  // without sprinting that is 15 / 3.06, or about 4.9 frames.
  return (speed - s) / (kGlideBraking * kBackStopFactor);
}

// The limit is 5.25 frames. A skater not sprinting at speed 20 needs about 4.9 and gets false,
// while one at 22 needs about 5.6 and gets true, so the result favours the stop for faster
// skaters.
bool CBackwardStopState::CanSlowInTime(const CLocomotion& loco) {
  const float frames = FramesToSlow(loco);
  return frames > 0.0f && frames / kBackStopFrames > kBackStopSlowShare;
}

void CBackwardStopState::Begin(CLocomotion& loco) {
  CLocomotionState::Begin(loco);
  // The clip is sped up to match the braking: 5 frames of slowing give a rate of 15 / 5 = 3. Being
  // exactly at the limit takes the cap, which also avoids dividing by zero.
  const float f = FramesToSlow(loco);
  loco.scratch[1] = f < 0.0f ? 1.0f : (f == 0.0f ? kBackStopRateMost : std::fmin(kBackStopFrames / f, kBackStopRateMost));
}

void CBackwardStopState::Move(CLocomotion& loco) {
  CAITrajectory* trajectory = loco.Trajectory();
  if (!trajectory) return;
  trajectory->AddSpeed(-kGlideBraking * kBackStopFactor);
  if (loco.scratch[1] > 0.0f) SetPlaybackRate(loco, loco.scratch[1]);
  AI_StepInsideRink(loco.owner);
}

void CBackwardStopState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  const bool backward = tactician->fields.skatingBackward != 0;
  if (CurrentFrame(loco) >= loco.scratch[2]) {
    // The clip's frames are over, but a skater still at or above the limit speed stays here and
    // goes on braking.
    if (trajectory->Speed() >= (Sprinting(*tactician) ? kBackSlowSprint : kBackSlow)) return;
    // Backward skating resumes only if it is still wanted, the skater has somewhere to go and the
    // turn is at least 90 degrees. Stopping, arriving or facing mode 0 leads to a glide, and what
    // remains to a coast.
    LocoStateId next = LOCO_BACKWARD_SKATE;
    if (tactician->fields.speedMode == SPEED_STOP || tactician->fields.facingMode == 0 || Arrived(*tactician))
      next = LOCO_GLIDE;
    else if (!backward || Turn(loco.turn) < Degrees(90).Value())
      next = LOCO_COAST;
    loco.RequestState(LOCO_State(next));
    return;
  }
  // During the first two frames the stop can still be dropped, provided the skater already travels
  // within 10 degrees of the plan with the back leading.
  if (CurrentFrame(loco) < kBackStopQuickFrame && backward &&
      Turn(trajectory->Heading() - loco.plannedHeading) <= Degrees(10).Value() &&
      Turn(trajectory->Heading() - trajectory->Facing()) >= Degrees(170).Value())
    loco.SetState(LOCO_State(LOCO_BACKWARD_STRIDE));
}

int CBackwardStopState::GetAnimation(CLocomotion& loco) {
  if (loco.owner->Kind() == AI_KIND_REFEREE) return 410;
  loco.scratch[2] = kBackStopFrames;
  return 451;
}

// ---- the pivot turn

void CPivotTurnState::Begin(CLocomotion& loco) {
  // The sign is cleared before the base Begin, so that a GetAnimation call from then on measures
  // the side afresh and does not reuse the last pivot's.
  pivotTurnSign[loco.handle] = 0.0f;
  CLocomotionState::Begin(loco);
}

int CPivotTurnState::GetAnimation(CLocomotion& loco) {
  const CAITrajectory* trajectory = loco.Trajectory();
  const float sign = pivotTurnSign[loco.handle];
  const bool standard = IsStandard(loco.owner);
  bool j;
  if (sign != 0.0f)
    j = standard != (sign > 0.0f);
  else
    j = standard != (trajectory && OnLeft(loco.plannedHeading - trajectory->Heading()));
  const int current = CurrentAnimation(loco);
  // If one of the two pivot clips is already playing, its frame becomes the start offset, so
  // switching to the mirrored clip continues at the same point.
  loco.scratch[0] = current == 391 || current == 392 ? CurrentFrame(loco) : 0.0f;
  return j ? 391 : 392;
}

void CPivotTurnState::Move(CLocomotion& loco) {
  CAITrajectory* trajectory = loco.Trajectory();
  if (!trajectory) return;
  const int frame = Frame(loco);
  // Frames up to 4 leave heading and facing alone. The steps are worked out at frame 5 and then
  // applied on each call from there.
  if (frame > static_cast<int>(kPivotTurnFrame)) {
    if (frame == static_cast<int>(kPivotTurnFrame) + 1) {
      // Heading and facing reach their targets together at the animation's end.
      const LocoAnimNode* node = NodeOf(loco);
      // With an end time of 25, n is 21, so a heading 63 degrees off its plan turns 3 degrees per
      // call. The facing step uses the same sign, which makes the body rotate the same way as the
      // travel.
      const float n = static_cast<float>(static_cast<int>(node ? node->endTime : 0.0f)) - kPivotTurnFrame;
      const CAngle x = loco.plannedHeading - trajectory->Heading();
      const float s = x.IsBelowPi() ? 1.0f : -1.0f;
      if (n > 0.0f) {
        trajectory->state.turnRate = CAngle(s * Turn(x) / n);
        pivotFacingStep[loco.handle] = CAngle(s * Turn(loco.plannedHeading - trajectory->Facing()) / n);
      }
      // The sign has to be stored before CheckAnimation runs, because GetAnimation reads it to
      // choose between 391 and 392.
      pivotTurnSign[loco.handle] = s;
      CheckAnimation(loco);
    }
    trajectory->ApplyTurnRate();
    trajectory->SetFacing(trajectory->Facing() + pivotFacingStep[loco.handle]);
  }
  AI_StepInsideRink(loco.owner);
}

void CPivotTurnState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  const float t = Turn(loco.turn);
  const float u = Turn(loco.plannedHeading - trajectory->Heading());
  const float v = Turn(trajectory->Facing() - trajectory->Heading());
  const bool backward = tactician->fields.skatingBackward != 0;
  if (FramesLeft(NodeOf(loco)) <= 1.0f) {
    loco.SetState(LOCO_State(LOCO_STRIDE));
    return;
  }
  if (Arrived(*tactician)) {
    LocoStateId next = LOCO_GLIDE;
    // With the facing 90 degrees or more from the heading the skater is moving backward or
    // sideways, so a backward stop is used; otherwise speed 10 separates a full stop from a glide.
    if (v >= Degrees(90).Value()) next = LOCO_BACKWARD_STOP;
    else if (trajectory->Speed() >= kStopFromSpeed) next = LOCO_STOP;
    loco.RequestState(LOCO_State(next));
    return;
  }
  const float fifteen = Degrees(15).Value();
  // Checking the previous state keeps this pivot and the pivot exit from handing the skater back
  // and forth. With u at 140 and t at 10 the first pass goes to the exit; after coming from there,
  // the same angles fall through to the backward stop below.
  if (loco.previous != LOCO_State(LOCO_PIVOT_EXIT) && u >= Degrees(135).Value()) {
    LocoStateId next = backward ? LOCO_PIVOT_TO_BACKWARD : LOCO_BACKWARD_STOP;
    if (t <= fifteen) next = LOCO_PIVOT_EXIT;
    loco.RequestState(LOCO_State(next));
    return;
  }
  if (u >= Degrees(90).Value() && t <= fifteen) {
    loco.RequestState(LOCO_State(LOCO_BACKWARD_STOP));
    return;
  }
  if (backward && Frame(loco) < 3 && u <= Degrees(30).Value()) loco.RequestState(LOCO_State(LOCO_BACKWARD_STRIDE));
}

// ---- skating out of a pivot

void CPivotExitState::Begin(CLocomotion& loco) {
  CLocomotionState::Begin(loco);
  loco.exitHeading = loco.plannedHeading;
}

void CPivotExitState::Move(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  if (!tactician) return;
  if (CSkelTrajectory* skeletal = Latched(loco)) {
    const int mode = tactician->fields.speedMode;
    // The root speed is scaled before ApplyRootTurn: 0.8 for slow modes and below, 1.2 for a
    // sprint, unchanged in between.
    const float factor = mode <= SPEED_SLOW ? 0.8f : mode == SPEED_SPRINT ? 1.2f : 1.0f;
    skeletal->SetRootSpeed(skeletal->GetRootSpeed() * factor);
    skeletal->ApplyRootTurn();
  }
  AI_StepInsideRink(loco.owner);
}

void CPivotExitState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  if (!tactician) return;
  const float frame = CurrentFrame(loco);
  const bool stop = tactician->fields.speedMode == SPEED_STOP;
  // A stop cuts the clip short only between frames 12 and 13; outside that window it waits for the
  // end of the clip.
  if (stop && frame >= kPivotExitStopFrame && frame < kPivotExitStopFrame + 1.0f) {
    loco.SetState(LOCO_State(LOCO_GLIDE));
    return;
  }
  if (loco.blendStart >= FramesLeft(NodeOf(loco))) {
    loco.RequestState(LOCO_State(stop ? LOCO_GLIDE : LOCO_STRIDE));
    return;
  }
  // Past frame 4 the skater is committed to this exit. Before that he may return to backward
  // strides, or to a pivot turn unless he has just come from one, which would start a loop.
  if (Frame(loco) > static_cast<int>(kPivotExitLastFrame)) return;
  if (tactician->fields.skatingBackward)
    loco.RequestState(LOCO_State(LOCO_BACKWARD_STRIDE));
  else if (loco.previous != LOCO_State(LOCO_PIVOT_TURN) && LOCO_CanTurnAround(loco))
    loco.RequestState(LOCO_State(LOCO_PIVOT_TURN));
}

int CPivotExitState::GetAnimation(CLocomotion& loco) {
  loco.scratch[0] = 0.0f;
  const CAITrajectory* trajectory = loco.Trajectory();
  const bool right = trajectory && (loco.plannedHeading - trajectory->Heading()).IsBelowPi();
  return right != IsStandard(loco.owner) ? 459 : 458;
}
