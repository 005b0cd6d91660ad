/*
 * Drives a goalie's stance, position and skating, for computer and user goalies alike.
 * GOALIEPOSE_Update chooses each frame between handling the puck, going out for a loose one,
 * returning to the crease, and running the save step followed by the stance step. The stance step
 * works out a target point and hands over to the handler of the current stance, which starts an
 * animation with two callbacks: a frame callback that turns and moves him, and a step callback
 * that gives him back when the animation finishes. The state flags and the starting bit act as
 * locks between these parts, so a handler must set them when it starts a pose and a callback must
 * clear them.
 */
#include "cmn/ai/goalie/goalie_pose.h"

#include <algorithm>
#include <cmath>

#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/goalie/goalie_save.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/offence/decision_scoring.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/goalie.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/print.h"

namespace {

// The goal line every goalie computation works from, in his end's frame.
constexpr float kGoalLine = 4176.0f;
// The farthest from the goal centre that ArcPoint places him; the post targets measure their
// sideways offset from it too.
constexpr float kArcRadius = 144.0f;
constexpr float kGoalLineSlope = 44.0f;
constexpr float kStoppedDepth = 96.0f;
constexpr float kCrossingOffset = 96.0f;
// A computer goalie keeps his stored target while the new one lies within this distance of where
// he stands, which stops small puck movements from making him shuffle.
constexpr float kNewTargetRadius = 32.0f;
constexpr float kFrontDepth = 720.0f;
constexpr float kFrontHalfWidth = 288.0f;
constexpr int kLooping = 0x10;
constexpr int kPlayOnce = 0x1;
constexpr float kBlend = 3.0f;
constexpr float kMoveBlend = 6.0f;
constexpr float kFirstStepBlend = 7.0f;

// Standing step animations by step kind, for handedness words 0 and 1.
constexpr int kStepAnimations[7][2] = {{219, 219}, {205, 206}, {115, 116}, {205, 206},
                                       {206, 205}, {116, 115}, {119, 119}};
// Step kinds by turn class 1..3.
constexpr int kSmallStep[3] = {1, 3, 4};
// Indexed by turn class minus 1. Class 2 takes kind 3 in both tables, so distance changes nothing
// there.
constexpr int kBigStep[3] = {2, 3, 5};

// Null for a missing record, a missing object or a player who is not a goalie. The kind test is
// what makes the cast valid, and the handlers rely on the null to return early.
tGoalie* GoalieOf(const Skater* record) {
  CAIObject* object = record ? AI_GetObject(record->handle) : nullptr;
  return object && object->Kind() == AI_KIND_GOALIE ? static_cast<tGoalie*>(object) : nullptr;
}

int32_t& Flags(tGoalie* g) { return g->goalie.stateFlags; }
// The goalie's state word lives in the stick value slot that is indexed by the shot kind constant,
// so code that writes that slot changes his locks.
int32_t& StateWord(tGoalie* g) { return g->stickValues[tPlayer::kShotKindWord]; }
bool Has(const tGoalie* g, int32_t flag) { return (g->goalie.stateFlags & flag) != 0; }
bool IsComputer(const tGoalie* g) { return g->canSkate.controller < 0; }
bool Carries(const tGoalie* g) { return SKATER_GetCarrier() && SKATER_GetCarrier() == g->SkaterRecord(); }
int HandWord(const tGoalie* g) { return g->Handedness() == 1 ? 1 : 0; }

// +1 for the goalie whose net lies at +z, -1 for the other.
float EndSign(const CAIObject* g) {
  // With no net found the sign is +1.
  const CAIObject* net = AI_GetDefendedNet(g);
  return net && net->Position().z < 0.0f ? -1.0f : 1.0f;
}
// The opponents' attack frame, in which the goalie's net lies at
// along-coordinate +4176: (-x, z) at the +z end, (x, -z) at the other. The
// mapping is its own inverse.
CFVector3 ToFrame(const CAIObject* g, const CFVector3& p) {
  // With his net at -z, a puck at (100, -4000) becomes (100, 4000). With his net at +z, (100,
  // 4000) becomes (-100, 4000). Either way larger z means nearer his goal line.
  const float s = EndSign(g);
  return {-s * p.x, p.y, s * p.z};
}
// Facing up-ice out of his net.
CAngle EndFacing(const CAIObject* g) { return EndSign(g) > 0.0f ? CAngle(kPi) : CAngle(0.0f); }

CAITrajectory* Path(const CAIObject* o) { return o ? AITRAJ_Get(o->Handle()) : nullptr; }
// The trajectory's position is preferred to the object's, so code that moves him through the
// trajectory sees the result at once.
CFVector3 WhereIs(const CAIObject* o) {
  const CAITrajectory* t = Path(o);
  return t ? t->Position() : o->Position();
}
// Without a trajectory the velocity is zero, whereas SpeedOf falls back on the object's own speed.
CFVector3 VelocityOf(const CAIObject* o) {
  const CAITrajectory* t = Path(o);
  return t ? t->state.velocity : CFVector3{};
}
float SpeedOf(const CAIObject* o) {
  const CAITrajectory* t = Path(o);
  return t ? t->Speed() : o->Speed();
}
float GroundDistance(const CFVector3& a, const CFVector3& b) { return std::hypot(a.x - b.x, a.z - b.z); }
// Measured from +z towards +x: a point straight up +z gives 0 and one along +x gives a quarter
// turn.
CAngle HeadingTo(const CFVector3& from, const CFVector3& to) {
  return CAngle(std::atan2(to.x - from.x, to.z - from.z));
}

CFVector3 PuckAt() {
  const CAIObject* puck = AI_GetPuck();
  return puck ? WhereIs(puck) : CFVector3{};
}

bool PlayStopped() { return AI_IsPlayStopped(); }
bool ClockRuns() { return !CLOCK_IsStopped(); }

// The head of a team's second sorted list (nearest the puck first).
const Skater* ListHead(int team) {
  return team == 0 || team == 1 ? SKATER_Get(MATCH_GetOnIce(team).lists[1].head) : nullptr;
}
// A missing player counts as immensely far away, so he fails the "close enough" tests and passes
// the "far enough" ones without a separate null check.
float PuckDistanceOf(const Skater* record) {
  const CAIObject* o = record ? AI_GetObject(record->handle) : nullptr;
  return o ? GetPuckDistance(*o) : 1e8f;
}

// A delayed call waits against the goalie's opponents.
bool CallPendingAgainstOther(const Skater* record) {
  // Values from 2 up carry a team number plus 2, so 3 stands for team 1; smaller values name no
  // team here.
  const RulesBlock& rules = g_PlayGlob.rules;
  return rules.pendingWhistle >= 2 && rules.pendingWhistle - 2 == record->otherTeam;
}

bool NobodyCarries() { return SKATER_GetCarrier() == nullptr; }
bool TeammateCarries(const Skater* record) {
  const Skater* carrier = SKATER_GetCarrier();
  return carrier && carrier->team == record->team;
}

// The puck in front of the goalie's net: less than 720 short of his goal line
// and within 288 of the centre line, in his end's frame.
bool PuckInFrontOfNet(const tGoalie* g) {
  const CFVector3 p = ToFrame(g, PuckAt());
  return p.z > kGoalLine - kFrontDepth && p.z <= kGoalLine && std::fabs(p.x) < kFrontHalfWidth;
}

void Start(tGoalie* g, int animation, int mode, float blend, LocoEndCallback step, LocoUpdateCallback frame) {
  AI_SetLocomotionState(g, animation, mode, 1.0f, 0.0f, blend, step, frame);
}
// A finished animation does not count as running, so callers that test this start it again.
bool Running(const tGoalie* g, int animation) {
  const LocoAnimNode* node = LOCO_GetAnimNode(g->Handle());
  return node && node->animation == animation && !(node->flags & LOCO_NODE_FINISHED);
}
// 0 means no animation, which the standing step reads as a step that has ended.
int CurrentAnimation(const tGoalie* g) {
  const LocoAnimNode* node = LOCO_GetAnimNode(g->Handle());
  return node && node->animation >= 0 ? node->animation : 0;
}
// Every change of stance is named on the general channel.
void SetStance(tGoalie* g, int stance) {
  if (g->goalie.stance != stance)
    PRINT_print(PRINT_GENERAL, "GOALIEPOSE: goalie %d stance %d -> %d at (%.0f, %.0f)\n", g->Handle(),
                g->goalie.stance, stance, WhereIs(g).x, WhereIs(g).z);
  g->goalie.stance = stance;
}

// Out of the crease: the standing steps end and he skates.
void LeaveCrease(tGoalie* g, const char* where) {
  // The out flag makes this a single transition: both callers come here only while it is clear,
  // and ResumeStance or HandlePuck clears it once he is back in the crease.
  Flags(g) &= ~GOALIE_STEPPING;
  AI_ResetLocomotion(g);
  Flags(g) |= GOALIE_OUT_OF_CREASE;
  PRINT_print(PRINT_GENERAL, "GOALIEPOSE: goalie %d skates %s from (%.0f, %.0f)\n", g->Handle(), where, WhereIs(g).x,
              WhereIs(g).z);
}

// Takes both locks. The stance step returns while either is set, so no handler can cut the new
// pose short before a step callback releases it.
void MarkPose(tGoalie* g) {
  StateWord(g) |= GOALIE_WORD_STARTING;
  Flags(g) |= GOALIE_ANIM_OWNED;
}

tGoalie* GoalieOfNode(const LocoAnimNode* node) {
  CAIObject* o = node ? AI_GetObject(node->handle) : nullptr;
  return o && o->Kind() == AI_KIND_GOALIE ? static_cast<tGoalie*>(o) : nullptr;
}
// A switch target means another locomotion state is about to take over. The finished animation
// must then leave the locks alone.
bool NoPendingRequest(const LocoAnimNode* node) {
  const CLocomotion* loco = LOCO_Get(node->handle);
  return !loco || !loco->switchTarget;
}
// A looped pose plays again from its start once it has wrapped.
void Rewind(LocoAnimNode* node) {
  if ((node->mode & kLooping) && (node->flags & LOCO_NODE_FINISHED)) {
    node->currentTime = 0.0f;
    node->flags &= ~LOCO_NODE_FINISHED;
  }
}

// The stored target and its distance and heading from the goalie.
void RefreshTargetMeasures(tGoalie* g) {
  // Measured again even when the target stays the same, because he has moved since the last time.
  const CFVector3 at = WhereIs(g);
  const CFVector3 target{g->ai.targetX, 0.0f, g->ai.targetZ};
  g->ai.distance = GroundDistance(at, target);
  g->ai.heading = HeadingTo(at, target);
}
void StoreTarget(tGoalie* g, float x, float z) {
  g->ai.targetX = x;
  g->ai.targetZ = z;
  RefreshTargetMeasures(g);
}

// Heads for the point at the speed, at most the distance, and integrates.
void MoveToward(tGoalie* g, const CFVector3& point, float speed) {
  CAITrajectory* t = Path(g);
  if (!t) return;
  const CFVector3 at = t->Position();
  const float distance = GroundDistance(at, point);
  // Capping the speed at the distance left keeps him from overshooting: 3 away at speed 10 moves
  // at 3. Speed and heading must be set before the integrating call that uses them.
  t->SetSpeedAndHeading(std::min(speed, distance), HeadingTo(at, point));
  AI_StepInsideRink(g);
}
// The speed goes to zero but the integrating call still runs, so his trajectory is stepped like in
// any other frame.
void Hold(tGoalie* g) {
  if (CAITrajectory* t = Path(g)) t->SetSpeed(0.0f);
  AI_StepInsideRink(g);
}
void FaceUnlessCarrying(tGoalie* g, float limit) {
  if (!Carries(g)) GOALIEPOSE_FacePuck(g, AI_GetPuck(), limit);
}
bool BusyOrCommitted(const tGoalie* g) { return Has(g, GOALIE_BUSY | GOALIE_SAVE_COMMITTED); }

// The positioning target's arc point, in the end's frame, for the puck P.
AIPointXZ ArcPoint(float px, float pz, int stance, bool carrier) {
  // A smaller share of the puck distance in stances 4 and 5 keeps him deeper in the net.
  const float k = stance == 4 || stance == 5 ? 1.0f / 6.0f : 0.25f;
  const float s = carrier ? 0.75f : 1.0f;
  // A puck behind the goal line is treated as lying on it. For a carried puck the depth shrinks to
  // three quarters, which turns the direction more to the side.
  const float vx = px, vz = std::min(0.0f, pz - kGoalLine) * s;
  const float length = std::hypot(vx, vz);
  // A puck on the goal-line centre gives no direction: the goal centre stays.
  if (length == 0.0f) return {0.0f, kGoalLine};
  // A loose puck at (300, 3776) gives the vector (300, -400), length 500 and r = 125. The point is
  // then x = 75, unless the tuning offset is smaller, and z = 4076.
  const float r = std::min(kArcRadius, k * length);
  const float offset = g_MatchTuning.goalieTargetOffset;
  const float x = std::clamp(r * vx / length, -offset, offset);
  // The second term keeps him off the goal line when the puck is wide: a puck level with the line
  // gives z = 4176 - 44 = 4132.
  const float z = std::min(kGoalLine + r * vz / length, kGoalLine - kGoalLineSlope * std::fabs(vx / length));
  return {x, z};
}

using StanceHandler = void (*)(Skater*);
// The third argument is the stance reached by the first animation. The second animation serves the
// remaining change and is also the loop for staying in the stance.
void Down3(Skater* r) { GOALIEPOSE_DownStanceStep(r, 3, 5, 133, 139); }
void Down4(Skater* r) { GOALIEPOSE_DownStanceStep(r, 4, 3, 151, 153); }
void Down5(Skater* r) { GOALIEPOSE_DownStanceStep(r, 5, 3, 155, 167); }
// Indexed by the stance number, so the order is fixed: 0 standing, 1 and 2 side, 3 to 5 down, 6,
// then 7 and 8 at the posts, and 9 covering.
constexpr StanceHandler kStanceHandlers[GOALIE_STANCES] = {
    GOALIEPOSE_StandingStep, GOALIEPOSE_SideStanceStep, GOALIEPOSE_SideStanceStep, Down3, Down4, Down5,
    GOALIEPOSE_Stance6Step, GOALIEPOSE_PostStep, GOALIEPOSE_PostStep, GOALIEPOSE_CoverStep};

// The stance move of the side and low stances: down to 3 or up to 0.
void UpOrDownMove(Skater* record, int downAnimation, int upAnimation) {
  tGoalie* g = GoalieOf(record);
  if (!g) return;
  const int answer = GOALIEPOSE_UpOrDown(record);
  if (answer == 0) return;
  // The stance changes as the move starts, not when it ends, so during the animation the field
  // already names the stance he is heading for.
  SetStance(g, answer == 1 ? 3 : 0);
  Start(g, answer == 1 ? downAnimation : upAnimation, kPlayOnce, kMoveBlend, GOALIESAVE_OnAnimStep,
        GOALIEPOSE_FrameIdle);
  MarkPose(g);
}

void InstallCallbacks() {
  static const GoalieFrameCallbacks callbacks{GOALIEPOSE_FrameMove, GOALIEPOSE_FrameSave, GOALIEPOSE_FrameDown,
                                              GOALIEPOSE_OnIdleStep, GOALIEPOSE_FrameIdle};
  const GoalieFrameCallbacks& now = GOALIESAVE_FrameCallbacks();
  // Comparing the move callback alone decides whether the whole set is installed again.
  if (now.move != callbacks.move) GOALIESAVE_SetFrameCallbacks(callbacks);
}

// Once a second of game time on the general channel: where the goalie
// stands, his stance and his target, and the puck.
void PrintOncePerSecond(const tGoalie* g) {
  const CAITrajectory* t = Path(g);
  const int32_t step = t ? t->StepLength() : 0;
  // Clock time divided by the step length counts steps. A missing trajectory leaves the step at 0,
  // so this test guards both the division and the use of the pointer.
  if (step <= 0 || (t->ClockTime() / step) % AI_STEPS_PER_SECOND != 0) return;
  const CFVector3 at = t->Position(), puck = PuckAt();
  PRINT_print(PRINT_GENERAL, "GOALIEPOSE: goalie %d stance %d at (%.0f, %.0f) target (%.0f, %.0f) puck (%.0f, %.0f)\n",
              g->Handle(), g->goalie.stance, at.x, at.z, g->ai.targetX, g->ai.targetZ, puck.x, puck.z);
}

// The plain integrating frame of a faceoff stand.
void Integrate(CAIObject* owner) { AI_StepInsideRink(owner); }

void PlaceForFaceoff(RoleRecord* placement, Skater* record, tGoalie* g) {
  FACEOFF_PlacePlayer(placement, record->team);
  CAITrajectory* t = Path(g);
  // The faceoff target is read only after the placing call above has run for this record.
  if (t && placement) t->ResetPosition(placement->faceoffTarget[0], placement->faceoffTarget[1]);
  if (t) {
    t->SetFacing(EndFacing(g));
    t->SetSpeedAndHeading(0.0f, EndFacing(g));
  }
  // Started only when it is not already running, since this is reached on every update of a
  // faceoff and would otherwise restart it each time.
  if (!Running(g, 119)) AI_SetLocomotionStateTimed(g, 119, kPlayOnce, nullptr, Integrate, 1.0f, 0.0f);
}

void SkateToPredicted(Skater* record, int steps) {
  const CPuckPredictor* predictor = PUCKPRED_Get();
  GOALIEPOSE_SkateToPuck(record, predictor ? predictor->GetPosition(steps, false) : PuckAt());
}

// A save waits to start while he still skates (out to a loose puck or back
// to his post): he stops skating and holds where and as he read the shot, as
// the stance's frame callbacks hold him, so that the save planned from there
// meets the puck there.
void HoldSkaterForSave(tGoalie* g) {
  CLocomotion* loco = AI_GetLocomotion(g);
  // In an animation the frame callback already holds him, so there is nothing to stop.
  if (!loco || loco->InState(LOCO_ANIMATION)) return;
  if (!loco->InState(LOCO_IDLE)) {
    const CFVector3 at = WhereIs(g);
    // The go-to is replaced by a stop at his own position before the state is forced to idle, so
    // the old destination does not pull him on.
    AI_RequestGoTo(g, at.x, at.z, SPEED_STOP, 1, 1, nullptr, 1.0f);
    loco->SetState(LOCO_State(LOCO_IDLE));
  }
  if (CAITrajectory* t = Path(g)) t->SetSpeed(0.0f);
}

void SaveStepThenResume(Skater* record, tGoalie* g) {
  if (!PlayStopped()) GOALIESAVE_Update(g);
  // Tested after the save update because that call may be the one that commits him. ResumeStance
  // then clears the out flag, and its stance step returns at once while the save is committed.
  if (Has(g, GOALIE_SAVE_COMMITTED)) HoldSkaterForSave(g);
  GOALIEPOSE_ResumeStance(record);
}

}  // namespace

// An unknown step kind falls back to the animation of kind 0, and a handedness word other than 1
// uses the first column.
int GOALIEPOSE_StepAnimation(int stepKind, int handedness) {
  if (stepKind < 0 || stepKind > 6) return kStepAnimations[0][0];
  return kStepAnimations[stepKind][handedness == 1 ? 1 : 0];
}

int GOALIEPOSE_TurnClass(CAngle turn) {
  const float degrees = turn.Value() * (180.0f / kPi);
  // A turn of 30 degrees is class 1, 180 is class 2 and 330 is class 3. This counts on a value
  // wrapped to 0 to 360: -30 would land in class 1 rather than 3.
  if (degrees < 150.0f) return 1;
  if (degrees >= 210.0f) return 3;
  return 2;
}

// ---- per-frame update

void GOALIEPOSE_Update(RoleRecord* placement, Skater* record, tGoalie* g, int) {
  if (!record || !g) return;
  // Installed before the save update further down can run, so the save code has these frame
  // callbacks when it starts an animation.
  InstallCallbacks();
  PrintOncePerSecond(g);
  // The placing does not end the update; the choices below still run in the same frame.
  if (FACEOFF_IsActive()) PlaceForFaceoff(placement, record, g);
  // Cleared during play so that the next stoppage shows its idle once more.
  if (!PlayStopped()) Flags(g) &= ~GOALIE_STOPPAGE_SHOWN;
  const bool carries = Carries(g);
  // For a goalie without the puck the starting bit lasts only until his next update; from then on
  // the animation-owned flag alone protects the pose.
  if (!carries) StateWord(g) &= ~GOALIE_WORD_STARTING;
  if (Has(g, GOALIE_BUSY)) return;
  // He already holds the puck, so a save still waiting to start has no purpose and is dropped.
  if (carries && Has(g, GOALIE_SAVE_COMMITTED)) GOALIESAVE_ClearPending(g);
  const bool inCrease = GOALIE_IsInCrease(g);
  // A user's goalie is not sent after loose pucks here. Outside the crease he is brought back
  // unless he is committed.
  if (!IsComputer(g)) {
    if (inCrease) {
      if (carries) GOALIEPOSE_ResumeStance(record);
      else SaveStepThenResume(record, g);
    } else if (!GOALIE_IsCommitted(record)) {
      GOALIEPOSE_ReturnToCrease(record);
    }
    return;
  }
  if (carries) {
    GOALIEPOSE_HandlePuck(record);
    return;
  }
  const bool out = Has(g, GOALIE_OUT_OF_CREASE);
  // A loose puck within 384 is taken without comparing the other players' distances, unlike the
  // longer trips decided below.
  if (NobodyCarries() && !Has(g, GOALIE_ANIM_OWNED | GOALIE_SAVE_COMMITTED) &&
      !AI_IsInNetZone(g, out ? -24.0f : 24.0f, 0.0f, 24.0f) && GetPuckDistance(*g) < 384.0f) {
    SkateToPredicted(record, 4);
    return;
  }
  if (GOALIEPOSE_ShouldPlayLoosePuck(record)) {
    int n = 6;
    const float distance = GetPuckDistance(*g);
    if (distance > 96.0f) {
      const float c = g->ClosingSpeed(*AI_GetPuck());
      // Steps until he meets the puck, from distance over closing speed: 200 at 10 gives 20, and
      // 400 at 10 is cut to 30. At 2 or less, which includes a puck moving away, the fixed 45
      // avoids a useless or negative quotient.
      n = c <= 2.0f ? 45 : std::min(30, static_cast<int>(distance / c));
    }
    const CPuckPredictor* predictor = PUCKPRED_Get();
    const CFVector3 p = predictor ? predictor->GetPosition(n, false) : PuckAt();
    if (GOALIEPOSE_IsPlayablePuckSpot(record, p, n)) {
      GOALIEPOSE_SkateToPuck(record, p);
      return;
    }
  }
  if (inCrease) SaveStepThenResume(record, g);
  else GOALIEPOSE_ReturnToCrease(record);
}

void GOALIEPOSE_ResumeStance(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g) return;
  Flags(g) &= ~GOALIE_OUT_OF_CREASE;
  GOALIEPOSE_StanceStep(record);
}

void GOALIEPOSE_StanceStep(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g || g->fields.scriptControlled) return;
  const int stance = g->goalie.stance;
  if (Carries(g)) {
    // Stance 3 leaves the render flag as it was; only standing sets it, and the other stances
    // clear it.
    if (stance == 0) PUCK_SetRenderFlag(true);
    else if (stance != 3) PUCK_SetRenderFlag(false);
  }
  // While a lock holds, the stored target goes stale here. The down and post frame callbacks
  // therefore work out their own.
  if (BusyOrCommitted(g) || Has(g, GOALIE_ANIM_OWNED) || (StateWord(g) & GOALIE_WORD_STARTING)) return;
  float x = 0.0f, z = 0.0f;
  GOALIEPOSE_ComputeTarget(record, &x, &z);
  const CFVector3 at = WhereIs(g);
  // A user's goalie takes every new target, however near, so that he answers his controls.
  if (GroundDistance(at, {x, 0.0f, z}) > kNewTargetRadius || !IsComputer(g)) StoreTarget(g, x, z);
  else RefreshTargetMeasures(g);
  if (stance >= 0 && stance < GOALIE_STANCES) kStanceHandlers[stance](record);
}

void GOALIEPOSE_ComputeTarget(Skater* record, float* x, float* z) {
  tGoalie* g = GoalieOf(record);
  if (!g || !x || !z) return;
  // His own position is the default answer, so the early returns below mean "stay here", for
  // example while he carries the puck.
  const CFVector3 own = WhereIs(g);
  *x = own.x;
  *z = own.z;
  const int stance = g->goalie.stance;
  const MatchTuning& t = g_MatchTuning;
  const Skater* carrier = SKATER_GetCarrier();
  if (!IsComputer(g) && stance == 0 && !FACEOFF_IsActive()) {
    // A user's goalie stands where his controls send him.
    if (const CTactician* tactician = TACTICIAN_Get(g->Handle())) {
      *x = tactician->fields.target.x;
      *z = tactician->fields.target.z;
    }
    return;
  }
  AIPointXZ frame{};
  if (PlayStopped()) {
    // During a stoppage he waits on the centre line, 96 in front of the goal line, at z = 4080 in
    // the frame.
    frame = {0.0f, kGoalLine - kStoppedDepth};
  } else if (Carries(g)) {
    return;
  } else if (stance == 7) {
    // Stances 7 and 8 mirror each other across the centre line, each with its own tuning pair,
    // which is scaled by 4.
    frame = {kArcRadius - 4.0f * t.goaliePost7X, kGoalLine - 4.0f * t.goaliePost7Z};
  } else if (stance == 8) {
    frame = {4.0f * t.goaliePost8X - kArcRadius, kGoalLine - 4.0f * t.goaliePost8Z};
  } else {
    CFVector3 crossing{};
    if (!carrier && AI_NetPositionTest(g, &crossing)) {
      // In front of the crossing point, back along the puck's path.
      const CFVector3 v = VelocityOf(AI_GetPuck());
      const float length = std::hypot(v.x, v.z);
      // A puck without ground speed gives no direction, so the target is then the crossing point
      // itself.
      const float ux = length > 0.0f ? v.x / length : 0.0f, uz = length > 0.0f ? v.z / length : 0.0f;
      *x = crossing.x - kCrossingOffset * ux;
      *z = crossing.z - kCrossingOffset * uz;
      return;
    }
    CFVector3 p = PuckAt();
    const CAIObject* carrierObject = carrier ? AI_GetObject(carrier->handle) : nullptr;
    if (carrierObject) {
      const int animation = LOCO_GetAnimNode(carrier->handle) ? LOCO_GetAnimNode(carrier->handle)->animation : -1;
      // While the carrier plays one of these two animations, the puck is taken to be further along
      // his heading. The shift is 288 across the rink against 96 along it, which moves the goalie
      // sideways early.
      if (animation == 267 || animation == 268) {
        const CAngle h = carrierObject->Heading();
        p.x += 288.0f * std::sin(h.Value());
        p.z += 96.0f * std::cos(h.Value());
      }
    }
    const CFVector3 f = ToFrame(g, p);
    frame = ArcPoint(f.x, f.z, stance, carrier != nullptr);
  }
  // The frame mapping is its own inverse, so the same call turns the point back into rink
  // coordinates.
  const CFVector3 world = ToFrame(g, {frame.x, 0.0f, frame.z});
  *x = world.x;
  *z = world.z;
}

// ---- stance handlers

void GOALIEPOSE_StandingStep(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g) return;
  // The order of the tests is the priority: a stoppage, the post, dropping, challenging, skating
  // out, and only then a positioning step. Each earlier choice returns, so at most one animation
  // is started.
  if (PlayStopped()) {
    if (!Has(g, GOALIE_STOPPAGE_SHOWN)) GOALIEPOSE_StoppageIdle(record);
    return;
  }
  if (Carries(g)) PUCK_SetRenderFlag(true);
  const int hand = HandWord(g);
  if (!Has(g, GOALIE_OUT_OF_CREASE)) {
    const int post = GOALIE_PostTest(g);
    if (post == 1 || post == 2) {
      StateWord(g) &= ~GOALIE_WORD_STARTING;
      Flags(g) &= ~GOALIE_STEPPING;
      SetStance(g, post == 1 ? 8 : 7);
      // Post 1 with hand word 0 and post 2 with hand word 1 share an animation, because a change
      // of hand mirrors the pose.
      const bool first = (post == 1) == (hand == 0);
      Start(g, first ? 218 : 217, kPlayOnce, kBlend, GOALIEPOSE_OnIdleStep, GOALIEPOSE_FramePost);
      MarkPose(g);
      return;
    }
  }
  if (GOALIEPOSE_ShouldDrop(record)) {
    Flags(g) &= ~GOALIE_STEPPING;
    GOALIEPOSE_GoDown(record);
    return;
  }
  if (GOALIEPOSE_ShouldChallenge(record)) {
    StateWord(g) &= ~GOALIE_WORD_STARTING;
    Flags(g) &= ~GOALIE_STEPPING;
    // Only the owned flag is set, not the starting bit, because OnPoseStep clears nothing but the
    // owned flag.
    Flags(g) |= GOALIE_ANIM_OWNED;
    Start(g, 101, kPlayOnce, kBlend, GOALIEPOSE_OnPoseStep, nullptr);
    return;
  }
  if (GOALIEPOSE_ShouldSkateOut(record)) {
    StateWord(g) &= ~GOALIE_WORD_STARTING;
    PLAYER_ClearStateBits(g, 2);
    Flags(g) |= GOALIE_ANIM_OWNED;
    Start(g, 108, kPlayOnce, kBlend, GOALIEPOSE_OnPoseStep, nullptr);
    g->goalie.skateOut = 0;
    return;
  }
  // A request to skate out that was refused is dropped here rather than kept for a later frame.
  g->goalie.skateOut = 0;
  const float d = g->ai.distance;
  const LocoAnimNode* node = LOCO_GetAnimNode(g->Handle());
  const int current = CurrentAnimation(g);
  // The step counts as ended when no more than one update's worth of animation time is left at the
  // current speed.
  const bool ended = current == 0 || !node || node->endTime - node->currentTime <= LOCO_FRAMES_PER_STEP / node->speed;
  float blend = kFirstStepBlend;
  if (!Has(g, GOALIE_STEPPING)) g->goalie.stepKind = 0;
  else blend = current ? LOCO_AnimationFrames(current) : kFirstStepBlend;
  const CAITrajectory* path = Path(g);
  const CAngle facing = path ? path->Facing() : g->Heading();
  const int turnClass = GOALIEPOSE_TurnClass(g->ai.heading - facing);
  const int small = kSmallStep[turnClass - 1], big = kBigStep[turnClass - 1];
  int& kind = g->goalie.stepKind;
  if (kind == 0) {
    // From rest he starts only when the target is more than 12 away, yet once stepping he goes on
    // until it is under 4. A target 10 away thus starts nothing but does not stop him either,
    // which prevents jitter at the edge.
    if ((d > 12.0f && d < 48.0f) || (d >= 48.0f && !IsComputer(g))) kind = small;
    else if (d > 48.0f && IsComputer(g)) kind = big;
    Flags(g) |= GOALIE_STEPPING;
  } else if (d < 4.0f && ended) {
    kind = 0;
  } else {
    // Once moving, the big step needs more than 56, against 48 from rest, and applies to user
    // goalies too.
    kind = d <= 56.0f ? small : big;
  }
  const int animation = GOALIEPOSE_StepAnimation(kind, hand);
  // The same step is left to loop; starting it again each frame would hold it at its beginning.
  if (!Running(g, animation))
    Start(g, animation, kPlayOnce | kLooping, blend, GOALIESAVE_OnAnimStep, GOALIEPOSE_FrameStanding);
}

void GOALIEPOSE_SideStanceStep(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g) return;
  const bool first = g->goalie.stance == 1;
  UpOrDownMove(record, first ? 184 : 192, first ? 185 : 193);
}

void GOALIEPOSE_Stance6Step(Skater* record) { UpOrDownMove(record, 176, 177); }

int GOALIEPOSE_UpOrDown(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g) return 0;
  if (Carries(g) || PlayStopped() || TeammateCarries(record)) return 2;
  const CFVector3 p = ToFrame(g, PuckAt());
  // The distance rules apply to a puck short of the goal line that is carried or not in front of
  // the net. At 1300 he rises, at 1000 he goes down, and at 800 he stays as he is inside the net
  // zone and rises outside it. A loose puck in front, or one past the line, sends him down.
  if (p.z <= kGoalLine && (!PuckInFrontOfNet(g) || !NobodyCarries())) {
    const float distance = GetPuckDistance(*g);
    if (distance > 1200.0f) return 2;
    if (distance <= 864.0f) return AI_IsInNetZone(g, 96.0f, 0.0f, 96.0f) ? 0 : 2;
    return 1;
  }
  return 1;
}

void GOALIEPOSE_DownStanceStep(Skater* record, int stance, int otherStance, int animationA, int animationB) {
  tGoalie* g = GoalieOf(record);
  if (!g) return;
  // Rising is tested first, so he does not start a slide that the next frame would have to cancel.
  if (GOALIEPOSE_ShouldGetUp(record)) {
    GOALIEPOSE_GetUp(record, GOALIEPOSE_OnIdleStep);
    return;
  }
  const int chosen = GOALIEPOSE_ChooseDownStance(record);
  SetStance(g, chosen);
  if (chosen != stance) {
    // From stance 3, a change to 5 plays 133 and a change to 4 plays 139.
    Start(g, chosen == otherStance ? animationA : animationB, kPlayOnce, kBlend, GOALIESAVE_OnAnimStep,
          GOALIEPOSE_FrameDown);
    MarkPose(g);
    return;
  }
  int animation = animationB;
  if (g->ai.distance >= 4.0f * g_MatchTuning.goalieSlideThreshold) {
    // A far target picks the slide by side. Octants 0 and 4 lie ahead and behind, so they keep the
    // stance's own loop.
    const int octant = AI_OctantToTarget(g, {g->ai.targetX, 0.0f, g->ai.targetZ});
    if (octant >= 1 && octant <= 3) animation = 110;
    else if (octant >= 5 && octant <= 7) animation = 109;
  }
  if (!Running(g, animation))
    Start(g, animation, kPlayOnce | kLooping, kBlend, GOALIEPOSE_OnIdleStep, GOALIEPOSE_FrameDown);
}

int GOALIEPOSE_ChooseDownStance(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g) return 3;
  const float dx = g->ai.targetX - WhereIs(g).x;
  const CAIObject* carrier = AI_GetCarrierObject();
  const CAIObject* mover = carrier ? carrier : AI_GetPuck();
  const float speed = mover ? SpeedOf(mover) : 0.0f;
  // A target nearly in line keeps the middle stance. Up to 48 off it does so only while the
  // carrier, or the loose puck, is slower than 15.
  if (std::fabs(dx) < 8.0f || (std::fabs(dx) < 48.0f && speed < 15.0f)) return 3;
  int stance = 0;
  // Left and right swap with the end of the rink and again with the hand. At the +z net, a target
  // 60 towards +x gives 4 for hand word 0 and 5 for hand word 1.
  if (EndSign(g) > 0.0f) stance = dx < 1.0f ? 5 : 4;
  else stance = dx < 1.0f ? 4 : 5;
  if (HandWord(g) == 1) stance = stance == 4 ? 5 : 4;
  return stance;
}

void GOALIEPOSE_PostStep(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g) return;
  const int post = GOALIE_PostTest(g);
  if (post != 1 && post != 2) {
    // Leaving the post starts no animation here; the standing handler picks one on the next stance
    // step.
    SetStance(g, 0);
    return;
  }
  const bool first = (post == 1) == (HandWord(g) == 0);
  // Set on every step, so if the test now reports the other post, stance and animation change over
  // together.
  SetStance(g, post == 1 ? 8 : 7);
  const int animation = first ? 118 : 117;
  if (CurrentAnimation(g) != animation)
    AI_SetLocomotionStateTimed(g, animation, kPlayOnce | kLooping, GOALIEPOSE_OnIdleStep, GOALIEPOSE_FramePost, 1.0f,
                               0.0f);
}

void GOALIEPOSE_CoverStep(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g) return;
  // The lock is taken again on each pass and given back by OnPoseStep when the loop finishes, so
  // this runs about once per loop.
  Flags(g) |= GOALIE_ANIM_OWNED;
  if (!Running(g, 221)) Start(g, 221, kPlayOnce | kLooping, kBlend, GOALIEPOSE_OnPoseStep, nullptr);
}

// ---- decisions

bool GOALIEPOSE_ShouldGetUp(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g) return false;
  // A shot in flight keeps him down even when play has stopped, which is why it comes before the
  // stoppage test.
  if (SHOT_IsInFlight()) return false;
  if (PlayStopped()) return true;
  if (const Skater* carrier = SKATER_GetCarrier()) {
    if (carrier->team == record->team) return true;
    const CAIObject* carrierObject = AI_GetObject(carrier->handle);
    // An opponent who has almost stopped with the puck keeps him down wherever the puck is.
    if (carrierObject && SpeedOf(carrierObject) < 0.05f) return false;
  }
  if (PuckInFrontOfNet(g) && PuckDistanceOf(ListHead(record->otherTeam)) <= 1440.0f) return false;
  return true;
}

bool GOALIEPOSE_ShouldDrop(Skater* record) {
  tGoalie* g = GoalieOf(record);
  // He drops when an opponent is within 480 of the puck, while ShouldGetUp keeps him down out to
  // 1440. The gap stops him from bobbing up and down at the edge.
  return g && g->CanAct() && PuckDistanceOf(ListHead(record->otherTeam)) <= 480.0f && !TeammateCarries(record) &&
         PuckInFrontOfNet(g);
}

bool GOALIEPOSE_ShouldChallenge(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g || !IsComputer(g) || Has(g, GOALIE_BUSY | GOALIE_SAVE_COMMITTED | GOALIE_OUT_OF_CREASE)) return false;
  if (!CallPendingAgainstOther(record) || !NobodyCarries() || !ClockRuns()) return false;
  if (SKATER_GetPreviousCarrier() == record) return false;
  const CFVector3 p = ToFrame(g, PuckAt());
  if (std::fabs(p.z) <= kGoalLine && std::fabs(p.x) <= 480.0f) return false;
  if (p.z <= kGoalLine - 480.0f) return false;
  const CAIObject* puck = AI_GetPuck();
  // The puck must be about to lie past his goal line, judged by its predicted position and not by
  // where it is now.
  if (!puck || ToFrame(g, puck->PredictPosition(3.0f)).z <= kGoalLine) return false;
  const Skater* mate = ListHead(record->team);
  // He may head his own team's list himself; the next link is then the nearest teammate. The link
  // index must match the list index that ListHead uses.
  if (mate == record) mate = SKATER_Get(mate->sortLinks[1].next);
  if (!mate) return false;
  // The teammate must have a clear lead: at 500 from the puck, the nearest opponent has to be
  // beyond 836.
  return PuckDistanceOf(mate) + 336.0f < PuckDistanceOf(ListHead(record->otherTeam));
}

bool GOALIEPOSE_ShouldSkateOut(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g || !g->goalie.skateOut || !IsComputer(g)) return false;
  if (Has(g, GOALIE_BUSY | GOALIE_SAVE_COMMITTED | GOALIE_OUT_OF_CREASE) || GetPuckDistance(*g) > 4800.0f) return false;
  const CFVector3 p = ToFrame(g, PuckAt());
  // Refused while the puck is in the area before his net, up to 1200 out and 480 to either side.
  if (std::fabs(p.z) <= kGoalLine && p.z > kGoalLine - 1200.0f && std::fabs(p.x) <= 480.0f) return false;
  if (PuckDistanceOf(ListHead(record->otherTeam)) <= 1200.0f) return false;
  const Skater* carrier = SKATER_GetCarrier();
  return !(carrier && carrier->team == record->otherTeam);
}

bool GOALIEPOSE_ShouldPlayLoosePuck(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g || PlayStopped() || GOALIE_IsCommitted(record)) return false;
  if (Has(g, GOALIE_BUSY | GOALIE_ANIM_OWNED | GOALIE_SAVE_COMMITTED) || g->goalie.stance != 0) return false;
  if (CallPendingAgainstOther(record) || !NobodyCarries() || !ClockRuns()) return false;
  if (SKATER_GetPreviousCarrier() == record) return false;
  // He must be the nearest of his own team, so that the next link below is the closest teammate.
  if (ListHead(record->team) != record) return false;
  const Skater* mate = SKATER_Get(record->sortLinks[1].next);
  if (!mate) return false;
  const float d = GetPuckDistance(*g);
  // The lead he needs is far smaller once he is out, so a decision to go is not reversed on the
  // way.
  const float margin = Has(g, GOALIE_OUT_OF_CREASE) ? 144.0f : d < 720.0f ? 1536.0f : 1344.0f;
  // With a rating fraction of 0.81 and the puck 500 away, he needs 0.2 x 1536 + 500 = 807.2 from
  // the crease, but only 528.8 when already out. Both the nearest opponent and the next teammate
  // must be farther from the puck than that.
  const float reach = (1.01f - PLAYER_GetRatingFraction(record, 10)) * margin + d;
  return PuckDistanceOf(ListHead(record->otherTeam)) > reach && PuckDistanceOf(mate) > reach;
}

bool GOALIEPOSE_IsPlayablePuckSpot(Skater* record, const CFVector3& p, int n) {
  tGoalie* g = GoalieOf(record);
  if (!g) return false;
  const bool out = Has(g, GOALIE_OUT_OF_CREASE);
  // Already on his way with a short time to go, he takes the spot without further tests.
  if (out && n < 25) return true;
  const CFVector3 f = ToFrame(g, p);
  if (std::fabs(f.x) > 1200.0f) return false;
  // Once he is out, the limit moves from 4176 to 3456, so a puck drifting back in front does not
  // turn him round at once.
  const float limit = out ? kGoalLine - 720.0f : kGoalLine;
  if (std::fabs(f.z) <= limit) return false;
  const CFVector3 puck = PuckAt();
  if (std::fabs(puck.z) > kGoalLine) return true;
  // A puck that has not yet crossed the line must be low and hardly rising.
  return puck.y < 8.0f && VelocityOf(AI_GetPuck()).y < 1.0f;
}

// ---- actions

void GOALIEPOSE_HandlePuck(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g) return;
  if (GOALIE_IsInCrease(g)) {
    Flags(g) &= ~GOALIE_OUT_OF_CREASE;
    GOALIEPOSE_StanceStep(record);
    // The hold time counts down by one per update, and no decision is made until it has run out.
    if (g->ai.holdTime > 0.0f) {
      g->ai.holdTime = std::max(0.0f, g->ai.holdTime - 1.0f);
      return;
    }
    // 0: held too long, he covers the puck; 1 keeps it; 2 played it on.
    if (PCAI_DecideSupport(g) == 0) {
      StateWord(g) &= ~GOALIE_WORD_STARTING;
      Flags(g) |= GOALIE_ANIM_OWNED;
      Start(g, 220, kPlayOnce, kBlend, GOALIEPOSE_OnPoseStep, nullptr);
      // Stance 9 leads to the cover handler, but the owned flag keeps that waiting until this
      // first animation has finished.
      SetStance(g, 9);
    }
    return;
  }
  GOALIEPOSE_ReturnToCrease(record);
  // Outside the crease he skates back and, after the waiting frames, may also play the puck on the
  // way.
  if (CPuckReceive::FrameCount() > g_MatchTuning.passWaitFrames) PCAI_DecideWithPuck(g);
}

void GOALIEPOSE_SkateToPuck(Skater* record, const CFVector3& point) {
  tGoalie* g = GoalieOf(record);
  if (!g) return;
  if (!Has(g, GOALIE_OUT_OF_CREASE)) LeaveCrease(g, "to the puck");
  const CFVector3 puck = PuckAt();
  // Close in, the puck itself is the goal; farther off it is the predicted spot the caller passed.
  const CFVector3 goal = GroundDistance(WhereIs(g), puck) <= 144.0f ? puck : point;
  AI_RequestGoTo(g, goal.x, goal.z, 3, 3, 4, AI_GetPuck(), 0.25f);
}

void GOALIEPOSE_ReturnToCrease(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g) return;
  if (!Has(g, GOALIE_OUT_OF_CREASE)) {
    if (Has(g, GOALIE_ANIM_OWNED) || (StateWord(g) & GOALIE_WORD_STARTING)) {
      const int current = CurrentAnimation(g);
      // These two animations give up ownership early, so a later call can take him out of the
      // crease; any other pose is left to finish first.
      if (current == 604 || current == 605) Flags(g) &= ~GOALIE_ANIM_OWNED;
      return;
    }
    LeaveCrease(g, "back to the crease");
  }
  const bool behind = ToFrame(g, WhereIs(g)).z > kGoalLine;
  const float s = EndSign(g);
  // From behind the goal line he heads for a point 480 in front of it, otherwise for one 144 in
  // front: 3696 or 4032 along his end.
  const float z = (kGoalLine - (behind ? 480.0f : 144.0f)) * s;
  AI_RequestGoTo(g, 0.0f, z, 2, 0, 1, AI_GetAttackedNet(g), 1.0f);
}

void GOALIEPOSE_GoDown(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g || (g->goalie.stance >= 3 && g->goalie.stance <= 5)) return;
  const int stance = GOALIEPOSE_ChooseDownStance(record);
  SetStance(g, stance);
  const int animation = stance == 3 ? 100 : stance == 5 ? 201 : 195;
  Start(g, animation, kPlayOnce, kBlend, GOALIESAVE_OnAnimStep, GOALIEPOSE_FrameDropping);
  MarkPose(g);
}

void GOALIEPOSE_GetUp(Skater* record, LocoEndCallback stepCallback) {
  tGoalie* g = GoalieOf(record);
  if (!g || Has(g, GOALIE_ANIM_OWNED)) return;
  // Indexed by the stance he rises from. Entry 0 is unused, and stances 7 to 9 are turned away
  // below.
  constexpr int kGetUp[7] = {0, 185, 193, 99, 152, 166, 178};
  const int stance = g->goalie.stance;
  if (stance < 1 || stance > 6) return;
  Start(g, kGetUp[stance], kPlayOnce, kBlend, stepCallback, GOALIEPOSE_FrameSave);
  MarkPose(g);
  SetStance(g, 0);
}

void GOALIEPOSE_StoppageIdle(Skater* record) {
  tGoalie* g = GoalieOf(record);
  if (!g || (StateWord(g) & GOALIE_WORD_STARTING) || Has(g, GOALIE_ANIM_OWNED)) return;
  const int stance = g->goalie.stance;
  if (stance == 0) {
    Start(g, AI_Random(2) == 0 ? 102 : 111, kPlayOnce, kBlend, GOALIEPOSE_OnStoppageStep, nullptr);
    MarkPose(g);
    // The standing step checks this flag, so the idle plays once per stoppage rather than again
    // and again.
    Flags(g) |= GOALIE_STOPPAGE_SHOWN;
  } else if (stance >= 1 && stance <= 6) {
    // Rising does not set the shown flag, so once he is up the standing step still plays the idle.
    GOALIEPOSE_GetUp(record, GOALIEPOSE_OnStoppageStep);
  }
}

void GOALIEPOSE_StoppagePose(tGoalie* g) {
  if (!g || (StateWord(g) & GOALIE_WORD_STARTING) || Has(g, GOALIE_ANIM_OWNED)) return;
  Skater* record = g->SkaterRecord();
  if (Has(g, GOALIE_STOPPAGE_SHOWN)) {
    GOALIEPOSE_StoppageIdle(record);
    return;
  }
  // The default serves stance 0 and the post and cover stances. Stances 1 and 2 rise to 0, 3 to 5
  // draw one of three poses and settle in 3, and 6 keeps its stance.
  int animation = 107, stance = 0;
  switch (g->goalie.stance) {
    case 1: animation = 185; break;
    case 2: animation = 193; break;
    case 3:
    case 4:
    case 5: {
      constexpr int kDown[3] = {105, 103, 104};
      animation = kDown[AI_Random(3)];
      stance = 3;
      break;
    }
    case 6:
      animation = 106;
      stance = 6;
      break;
    default: break;
  }
  SetStance(g, stance);
  Start(g, animation, kPlayOnce, kBlend, GOALIEPOSE_OnStoppageStep, nullptr);
  MarkPose(g);
  Flags(g) |= GOALIE_STOPPAGE_SHOWN;
}

// ---- movement

void GOALIEPOSE_FacePuck(tGoalie* g, const CAIObject* object, float limitDegrees) {
  CAITrajectory* t = Path(g);
  if (!g || !object || !t) return;
  const CFVector3 at = t->Position();
  // Behind his own goal line a user's goalie may turn almost fully round in one call.
  if (!IsComputer(g) && ToFrame(g, at).z > kGoalLine) limitDegrees = 179.0f;
  const CAngle end = EndFacing(g);
  const CAngle toObject = HeadingTo(at, WhereIs(object));
  // The turn from the current facing toward the object, within the limit.
  const CAngle limit(limitDegrees * (kPi / 180.0f));
  const CAngle facing = t->Facing() + CAngle::ClampTurn(toObject - t->Facing(), limit);
  // Held against the end's facing by the goalie angle limits.
  const float first = 12.0f * (kPi / 180.0f), second = 6.0f * (kPi / 180.0f), third = 3.0f * (kPi / 180.0f);
  // The result is held close to straight up-ice. Standing, 10 degrees off becomes 0 and 40 becomes
  // 6; in the other stances 40 becomes 3.
  const CAngle off = facing - end;
  CAngle held = off;
  if (g->goalie.stance != 0) held = CAngle::ClampTurn(off, CAngle(third));
  else if (CAngle::Magnitude(off).Value() <= first) held = CAngle(0.0f);
  else held = CAngle::ClampTurn(off, CAngle(second));
  t->SetFacing(end + held);
}

void GOALIEPOSE_FrameStanding(CAIObject* owner) {
  auto* g = static_cast<tGoalie*>(owner);
  // A save owns him or waits for its start: he stays where the save was
  // planned from rather than gliding on at his last step's speed.
  if (BusyOrCommitted(g)) {
    Hold(g);
    return;
  }
  // With the puck in his hands or at least 48 behind the goal line, he looks at the far net
  // instead of turning towards the puck.
  const bool faceNet = Carries(g) || ToFrame(g, PuckAt()).z >= kGoalLine + 48.0f;
  if (faceNet) GOALIEPOSE_FacePuck(g, AI_GetAttackedNet(g), 70.0f);
  else GOALIEPOSE_FacePuck(g, AI_GetPuck(), 70.0f);
  MoveToward(g, {g->ai.targetX, 0.0f, g->ai.targetZ}, 10.0f);
}

void GOALIEPOSE_FrameIdle(CAIObject* owner) {
  auto* g = static_cast<tGoalie*>(owner);
  FaceUnlessCarrying(g, g_MatchTuning.goalieIdleTurnLimit);
  const int stance = g->goalie.stance;
  CAITrajectory* t = Path(g);
  // In the side stances, closer than 28 to the goal line, he creeps out at speed 2 instead of
  // holding.
  if (t && (stance == 1 || stance == 2) && ToFrame(g, t->Position()).z > kGoalLine - 28.0f) {
    t->SetFacing(EndFacing(g));
    t->SetSpeedAndHeading(2.0f, EndFacing(g));
    AI_StepInsideRink(g);
    return;
  }
  Hold(g);
}

void GOALIEPOSE_FrameDown(CAIObject* owner) {
  auto* g = static_cast<tGoalie*>(owner);
  FaceUnlessCarrying(g, 70.0f);
  if (BusyOrCommitted(g)) {
    Hold(g);
    return;
  }
  float x = 0.0f, z = 0.0f;
  GOALIEPOSE_ComputeTarget(g->SkaterRecord(), &x, &z);
  // Worked out anew each frame, because the stance step does not refresh the target during a
  // marked pose. While he carries the puck the target is his own position, so he stays put.
  StoreTarget(g, x, z);
  float sign = x - WhereIs(g).x;
  // The sideways offset is turned into the animation's own sense, reversed for the other end and
  // again for the other hand.
  if (EndSign(g) < 0.0f) sign = -sign;
  if (HandWord(g) == 1) sign = -sign;
  const int a = CurrentAnimation(g);
  const bool positiveOnly = a == 133 || a == 151 || a == 153 || a == 154;
  const bool negativeOnly = a == 135 || a == 143 || a == 165 || a == 167;
  // These animations push to one side only. If the target lies on the other side he waits rather
  // than sliding against the motion.
  if ((positiveOnly && sign < 0.0f) || (negativeOnly && sign > 0.0f)) {
    Hold(g);
    return;
  }
  MoveToward(g, {x, 0.0f, z}, 20.0f);
}

void GOALIEPOSE_FrameMove(CAIObject* owner) {
  auto* g = static_cast<tGoalie*>(owner);
  const int a = CurrentAnimation(g);
  if (a != 179 && a != 187) FaceUnlessCarrying(g, 20.0f);
  float side = GOALIE_IsPositiveSideMove(a) ? 1.0f : GOALIE_IsNegativeSideMove(a) ? -1.0f : 0.0f;
  if (HandWord(g) == 1) side = -side;
  const float s = EndSign(g);
  // The side move aims at a fixed point, 28 in front of the goal line and off centre by the tuned
  // amount; other animations bring him to the middle.
  const float x = side * 4.0f * g_MatchTuning.goalieMoveLateral * s;
  const float z = (kGoalLine - 28.0f) * s;
  const int rating = PLAYER_GetRating(g->SkaterRecord(), 0);
  // The rating sets the pace in bands: 85 gives 9, and 70 or less gives 7.
  const float speed = rating >= 91 ? 10.0f : rating >= 81 ? 9.0f : rating >= 71 ? 8.0f : 7.0f;
  MoveToward(g, {x, 0.0f, z}, speed);
}

void GOALIEPOSE_FrameSave(CAIObject* owner) {
  auto* g = static_cast<tGoalie*>(owner);
  FaceUnlessCarrying(g, 45.0f);
  MoveToward(g, {g->ai.targetX, 0.0f, g->ai.targetZ}, 10.0f);
}

void GOALIEPOSE_FrameDropping(CAIObject* owner) {
  auto* g = static_cast<tGoalie*>(owner);
  FaceUnlessCarrying(g, 70.0f);
  const CAIObject* puck = AI_GetPuck();
  const CAIObject* net = AI_GetDefendedNet(g);
  if (BusyOrCommitted(g) || !puck || !net) {
    Hold(g);
    return;
  }
  const CFVector3 predicted = puck->PredictPosition(g_MatchTuning.goalieDropPrediction);
  const CFVector3 centre = WhereIs(net);
  const float length = GroundDistance(predicted, centre);
  // The point lies a quarter of the way from the predicted puck to the net centre, at most 480
  // from the puck: 1000 gives 250, and 4000 gives 480. A length of zero leaves the point at the
  // puck.
  const float along = std::min(480.0f, 0.25f * length);
  const float f = length > 0.0f ? along / length : 0.0f;
  const CFVector3 point{predicted.x + (centre.x - predicted.x) * f, 0.0f, predicted.z + (centre.z - predicted.z) * f};
  CAITrajectory* t = Path(g);
  if (!t) return;
  const float distance = GroundDistance(t->Position(), point);
  // He slows as he arrives: 80 away gives 10, and from 160 on the speed stays at 20.
  MoveToward(g, point, std::min(20.0f, distance / 8.0f));
}

void GOALIEPOSE_FramePost(CAIObject* owner) {
  auto* g = static_cast<tGoalie*>(owner);
  // Off the post with a save planned (the post loop plays on until the save
  // starts), he stays where and as the save was planned from.
  if (BusyOrCommitted(g)) {
    Hold(g);
    return;
  }
  FaceUnlessCarrying(g, g_MatchTuning.goalieIdleTurnLimit);
  float x = 0.0f, z = 0.0f;
  GOALIEPOSE_ComputeTarget(g->SkaterRecord(), &x, &z);
  StoreTarget(g, x, z);
  MoveToward(g, {x, 0.0f, z}, 10.0f);
}

// ---- step callbacks

void GOALIEPOSE_OnIdleStep(LocoAnimNode* node) {
  tGoalie* g = GoalieOfNode(node);
  if (!g) return;
  const int stance = g->goalie.stance;
  // Once he is off the post the lock goes before the loop ends, so the post handler can put him
  // back to standing without delay.
  if ((stance == 7 || stance == 8) && GOALIE_PostTest(g) == 0) Flags(g) &= ~GOALIE_ANIM_OWNED;
  if ((node->flags & LOCO_NODE_FINISHED) && NoPendingRequest(node)) {
    StateWord(g) &= ~GOALIE_WORD_STARTING;
    Flags(g) &= ~GOALIE_ANIM_OWNED;
  }
  // Must follow the finished test above, because rewinding clears the very flag it reads.
  Rewind(node);
}

void GOALIEPOSE_OnStoppageStep(LocoAnimNode* node) {
  tGoalie* g = GoalieOfNode(node);
  if (!g) return;
  // There is no rewind here: stoppage animations play once and stay finished.
  if ((node->flags & LOCO_NODE_FINISHED) && NoPendingRequest(node)) {
    StateWord(g) &= ~GOALIE_WORD_STARTING;
    Flags(g) &= ~GOALIE_ANIM_OWNED;
  }
}

void GOALIEPOSE_OnPoseStep(LocoAnimNode* node) {
  tGoalie* g = GoalieOfNode(node);
  if (!g) return;
  // Pending requests are not considered, and the starting bit is left alone because the poses
  // using this callback cleared it before they began.
  if (node->flags & LOCO_NODE_FINISHED) Flags(g) &= ~GOALIE_ANIM_OWNED;
  Rewind(node);
}
