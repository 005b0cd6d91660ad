/*
 * Chooses animations, moves the body and picks the next state for skaters who stride, coast, turn,
 * stop or skate off. In a step, Transition decides whether the state goes on, GetAnimation names
 * the animation that fits the current one, and Move turns plan and root motion into speed, heading
 * and facing. The state objects are shared by all handles, so what they remember about one skater
 * sits in the record or in arrays indexed by handle. The turn word links turn and stride: a turn
 * leaves a request in it, and the stride's next animation choice consumes it. SKATING_ResetData
 * puts the arrays back to their starting values.
 */
#include "cmn/ai/locomotion/skating_states.h"

#include <algorithm>
#include <cmath>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/locomotion/skating_helpers.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"

using namespace skating;

namespace {

constexpr float kStrideSpeed = 30.0f;
constexpr int kStridesForTurns = 5;
constexpr float kSlowDownTrigger = 5.0f;
constexpr float kSlowDownSettle = 3.0f;
constexpr float kSlowDownDecay = 0.99f;
constexpr float kSlowDownPlayback = 0.7f;
constexpr float kStopFromSpeed = 10.0f;
constexpr float kSprintTurnSpeed = 32.5f;
constexpr float kStopEndSpeed = 5.3f;
constexpr float kSprintStopEndSpeed = 7.2f;
constexpr float kTurnMayLeaveFrame = 4.0f;
constexpr int kRefereeStride = 406;
constexpr int kRecoveryLeft = 449;   // asked for by turn word 4
constexpr int kRecoveryRight = 450;  // asked for by turn word 3
constexpr float kRecoveryBlend = 9.0f;
constexpr float kAfterRecoveryBlend = 6.0f;
constexpr int kBoardStride = 461;
// Stops: the speeds between which the quick stops play, their braking factors.
constexpr float kStopSlowBelow = 10.0f;
constexpr float kStopFastFrom = 45.0f;
constexpr float kHockeyStopFastFactor = 2.0f;
constexpr float kHockeyStopFactor = 1.06f;
constexpr float kSnowStopFactor = 1.3f;
constexpr float kOtherStopFactor = 0.83f;
constexpr int kRefereeStops[2] = {411, 412};
// Skate-off: the share of the turn taken each step, the push, the speed from
// which the body follows the heading.
constexpr float kSkateOffTurnShare = 0.2f;
constexpr float kSkateOffPush = 2.0f;
constexpr float kSkateOffFollowFrom = 20.0f;
constexpr int kSkateOffCarrier = 604;
// Turns: the starting rate, the share of the turn left taken each step by
// speed bucket (crossovers and the referee 0.1), the braking factor by bucket.
constexpr float kTurnRate = 0.18f;
constexpr float kCrossoverShare = 0.1f;
constexpr float kTurnShare[8] = {0.1f, 0.1f, 0.1f, 0.1f, 0.07f, 0.1f, 0.1f, 0.07f};
constexpr float kTurnDecel[8] = {0.99f, 0.98f, 0.97f, 0.96f, 0.96f, 0.97f, 0.98f, 0.94f};
constexpr float kCrossoverBoost = 1.3f;
constexpr float kDefaultTurnBlend = 6.0f;
constexpr int kSkateOff = 605;


// Counts steps at stride speed, not strides: Transition adds one on each call at 30 or faster, so
// five steps are enough to reach kStridesForTurns.
int strideCount[AI_WORLD_OBJECTS] = {};
float lastMaxSpeed[AI_WORLD_OBJECTS] = {};
bool slowingDown[AI_WORLD_OBJECTS] = {};
// -1 is a turn begun with an angle below pi and 1 one on the other side; 2 is set by a stride
// about to turn; 3 and 4 ask the stride for a recovery animation; 5 is a crossover left because
// the wanted heading changed sides; 0 is none.
int turnWord[AI_WORLD_OBJECTS] = {};

bool ValidHandle(int handle) { return handle >= 0 && handle < AI_WORLD_OBJECTS; }

// The stride phases: an animation and the frame at which the other foot pushes off.
struct Phase {
  int animation;
  int frame;
};
// Both tables must keep the same length, because the loops over either one take their count from
// kRightPhases.
constexpr Phase kRightPhases[] = {{35, 13}, {39, 11}, {37, 15}, {40, 10}, {36, 15}, {378, 0}, {379, 0}};
constexpr Phase kLeftPhases[] = {{35, 3}, {39, 1}, {37, 4}, {40, 0}, {36, 5}, {378, 0}, {379, 0}};

enum PhaseList { LIST_NONE, LIST_R, LIST_L };
// Frame codes: -3 always open, -2 at the last frame, -1 once the blend covers
// the frames left, n from frame n to frame n + 1.
struct StrideRow {
  int from;
  int code;
  PhaseList list;
};
// Rows are tried from the top and one animation may have several, so order matters. A LIST_NONE
// row ends the search at once with the wanted stride; a row with a list must also have its code
// open, or the search goes on to the next row of that animation.
constexpr StrideRow kStrideRows[] = {
    {397, -1, LIST_R}, {378, -1, LIST_NONE}, {379, -1, LIST_NONE}, {380, -1, LIST_NONE}, {576, -1, LIST_NONE},
    {640, -1, LIST_NONE}, {449, -1, LIST_R}, {450, -1, LIST_R}, {375, -1, LIST_R}, {374, -1, LIST_L},
    {447, -1, LIST_R}, {448, -1, LIST_R}, {452, -3, LIST_L}, {453, -3, LIST_R}, {454, -3, LIST_L},
    {455, -3, LIST_R}, {376, -1, LIST_L}, {377, -1, LIST_R}, {389, -1, LIST_R}, {390, -1, LIST_L},
    {387, -1, LIST_L}, {388, -1, LIST_L}, {41, 11, LIST_L}, {41, -1, LIST_R}, {42, 10, LIST_R},
    {42, -1, LIST_L}, {35, 3, LIST_L}, {35, 13, LIST_R}, {461, 3, LIST_L}, {461, 13, LIST_R},
    {37, 3, LIST_L}, {37, 15, LIST_R}, {36, 3, LIST_L}, {36, 13, LIST_R}, {39, 1, LIST_L},
    {39, 11, LIST_R}, {40, 0, LIST_L}, {40, 10, LIST_R}, {44, 10, LIST_L}, {44, -1, LIST_L},
    {43, 11, LIST_R}, {43, -1, LIST_R}, {393, -2, LIST_L}, {394, -2, LIST_R}, {395, -1, LIST_L},
    {396, -1, LIST_R}, {391, -2, LIST_L}, {392, -2, LIST_R}, {385, -3, LIST_L}, {386, -3, LIST_R},
    {451, -2, LIST_L}, {456, -3, LIST_R}, {457, -3, LIST_L}, {458, -1, LIST_L}, {459, -1, LIST_R},
    {90, -1, LIST_L}, {381, -3, LIST_L}, {382, -3, LIST_L}, {451, -3, LIST_L}, {380, -3, LIST_L},
    {569, -3, LIST_L}};
static_assert(std::size(kStrideRows) == 61);

const Phase* PhasesOf(PhaseList list) { return list == LIST_R ? kRightPhases : kLeftPhases; }


// Without a node the frames left count as 0, so codes -2 and -1 open. A positive code is a window
// with both ends included: code 11 is open from frame 11.0 to 12.0. At 0.75 frames a step the
// window cannot be jumped over, but two steps can fall inside it.
bool CodeOpens(int code, const LocoAnimNode* node, float blend) {
  const float frame = node ? node->currentTime : 0.0f;
  if (code == -3) return true;
  if (code == -2) return !node || frame >= node->endTime - 1.0f;
  if (code == -1) return blend >= FramesLeft(node);
  return frame - 1.0f <= static_cast<float>(code) && static_cast<float>(code) <= frame;
}

// The other foot pushes off between the last step's frame and this one.
bool PhaseHit(const LocoAnimNode* node, PhaseList list) {
  if (!node) return false;
  for (int i = 0; i < static_cast<int>(std::size(kRightPhases)); ++i) {
    const Phase& phase = PhasesOf(list)[i];
    const float frame = static_cast<float>(phase.frame);
    // The far end is excluded here, unlike in CodeOpens: a phase at 13 is hit at 13.0 and 13.75
    // but not at 14.0.
    if (phase.animation == node->animation && node->currentTime - 1.0f < frame && frame <= node->currentTime)
      return true;
  }
  return false;
}


bool UserOrReferee(const CAIObject* owner) {
  return !AI_IsComputerControlled(owner) || owner->Kind() == AI_KIND_REFEREE;
}


// Beyond the blue line of the end the player attacks.
bool InAttackZone(const CLocomotion& loco, const CAITrajectory& trajectory) {
  // Mirroring z for the other side makes the value grow toward the attacked net for both teams, so
  // one comparison with the blue line serves them.
  const float along = Side(loco.owner) == 1 ? trajectory.Position().z : -trajectory.Position().z;
  return along > g_RinkExtents.blueLine;
}


bool IsCrossover(int animation) { return animation >= 41 && animation <= 44; }
bool IsTightTurn(int animation) { return animation == 456 || animation == 457; }

// Coasts: the entry speed from another state, the frames at which a coast
// ends, the braking of a stopping coast, the glide animations' heading lerp
// and facing share, the blends.
constexpr float kCoastEntryShare = 0.5f;
constexpr float kCoastEntryLeast = 25.0f;
constexpr float kCoastEarlyFrame = 3.0f;
constexpr float kCoastEndFrames = 6.0f;
constexpr float kCoastBrakeAbove = 10.0f;
constexpr float kCoastBrakeFactor = 0.97f;
constexpr float kCoastStopGain = 1.5f;
constexpr float kCoastTurningFactor = 0.4f;
constexpr float kCoastRootBoost = 1.06f;
constexpr float kCoastLeanAbove = 5.0f;
constexpr float kCoastHeadingLerp = 0.3f;
constexpr float kCoastFacingShare = 0.1f;
constexpr float kCoastBlendFirst = 3.0f;
constexpr float kCoastBlendAgain = 6.0f;
constexpr int kRefereeCoast = 409;
constexpr int kPlainGlide = 397;
// The planned heading when the coast began. Transition measures how far the plan has moved away
// from it, and a coast told to stop is held to it.
CAngle savedHeading[AI_WORLD_OBJECTS];

// The push-off frames of the coasts: kind 0 the push, 1 its end; flag 1 the
// frames from which a coast may not turn.
struct PushOff {
  int animation;
  int frame;
  int kind;
  int flag;
};
// Rows of flag 1 are left out when Transition looks for a frame to turn from: 374 can leave at its
// row of 19 but not at 6. The coast's Move looks at kind 0 rows alone to find the push, while
// MoveGlide takes both kinds.
constexpr PushOff kPushOffs[] = {
    {374, 6, 0, 1},  {374, 19, 1, 0}, {375, 6, 0, 1},  {375, 18, 1, 0}, {453, 13, 0, 1}, {453, 18, 1, 0},
    {452, 13, 0, 1}, {452, 21, 1, 0}, {454, 9, 0, 1},  {454, 18, 1, 0}, {455, 9, 0, 1},  {455, 19, 1, 0},
    {397, 11, 0, 0}, {397, 20, 1, 0}, {377, 6, 0, 0},  {377, 18, 1, 0}, {376, 6, 0, 0},  {376, 19, 1, 0},
    {447, 9, 0, 0},  {447, 16, 1, 0}, {448, 10, 0, 0}, {448, 22, 1, 0}, {393, 20, 0, 0}, {394, 20, 0, 0},
    {395, 17, 0, 0}, {396, 17, 0, 0}};
static_assert(std::size(kPushOffs) == 26);

// A push-off frame from the last step's frame to this one.
bool PushOffHit(const LocoAnimNode* node) {
  // The node must not be null; Transition tests the running node before it asks.
  for (const PushOff& row : kPushOffs) {
    if (row.animation != node->animation) continue;
    const float frame = static_cast<float>(row.frame);
    if (node->currentTime - 1.0f <= frame && frame <= node->currentTime) return true;
  }
  return false;
}

// Root-speed factors of the coasts by speed mode 0-3.
constexpr ModeFactors kCoastFactors[] = {
    {447, {0.36f, 0.9f, 1.0f, 1.0f}}, {448, {0.36f, 0.9f, 1.0f, 1.0f}}, {397, {0.36f, 0.9f, 1.0f, 1.0f}},
    {374, {0.36f, 0.9f, 1.0f, 1.0f}}, {375, {0.36f, 0.9f, 1.0f, 1.0f}}, {376, {0.51f, 0.9f, 1.0f, 1.0f}},
    {377, {0.51f, 0.9f, 1.0f, 1.0f}}, {454, {0.46f, 1.0f, 1.0f, 1.0f}}, {455, {0.46f, 1.0f, 1.0f, 1.0f}},
    {453, {0.36f, 1.0f, 1.0f, 1.0f}}, {452, {0.42f, 1.0f, 1.0f, 1.0f}}};

float CoastFactor(int animation, int speedMode) { return LookupValue(kCoastFactors, animation, speedMode); }

// The frames at which a turn may end.
constexpr AnimEvent kTurnExits[] = {{41, 11}, {41, -1}, {42, 11}, {42, -1},  {44, 10},  {44, -1},  {43, 11},
                                    {43, -1}, {390, -1}, {389, -1}, {387, -1}, {388, -1}, {456, -1}, {457, -1}};


bool InRecovery(int animation) { return animation == kRecoveryLeft || animation == kRecoveryRight; }


}  // namespace

// ---- shared data and queries

void SKATING_ResetData() {
  for (int handle = 0; handle < AI_WORLD_OBJECTS; ++handle) {
    strideCount[handle] = 0;
    // A remembered maximum of -1 lies below any real one, so the first comparison after a reset
    // cannot look like a drop in maximum speed.
    lastMaxSpeed[handle] = -1.0f;
    slowingDown[handle] = false;
    turnWord[handle] = 0;
    savedHeading[handle] = g_Angle0;
  }
}

int TURN_GetWord(int handle) { return ValidHandle(handle) ? turnWord[handle] : 0; }

void TURN_SetWord(int handle, int word) {
  if (ValidHandle(handle)) turnWord[handle] = word;
}

int TURN_SpeedBucket(float speed) {
  // Written as a negated comparison so that NaN also lands in bucket 0 and never reaches the
  // conversion to int. Buckets are 5 wide: a speed of 23 gives 4, and 35 or more gives 7, the last
  // index of the turn tables.
  if (!(speed > 0.0f)) return 0;
  return std::min(7, static_cast<int>(speed * 0.2f));
}

bool LOCO_IsGlideAnim(int id) { return id == 397 || id == 447 || id == 448; }

bool LOCO_IsStopAnim(int id) { return id >= 393 && id <= 396; }

// Allows the tight turns 456 and 457. A skater passes by the zone check alone; elsewhere he must
// carry the puck, sprint above 32.5 and want a heading from 130 to just under 180 degrees away.
bool LOCO_TurnFitsHere(const CAIObject* player, const CLocomotion& loco) {
  if (!player || player->Kind() != AI_KIND_SKATER) return false;
  if (AI_ZoneCheck(player, -1.0f, -1.0f)) return true;
  // The corner regions of the board classification come with the player collisions.
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory || !player->HasPuck() || tactician->fields.speedMode != SPEED_SPRINT) return false;
  const float turn = Turn(loco.plannedHeading - trajectory->Heading());
  return trajectory->Speed() > kSprintTurnSpeed && turn >= Degrees(130).Value() && turn < kPi;
}

bool CCoastState::IsSlowCoast(CLocomotion& loco) {
  const CAITrajectory* trajectory = loco.Trajectory();
  // One line answers two cases: a missing trajectory counts as a slow coast, while a speed at or
  // above the limit does not.
  if (!trajectory || trajectory->Speed() >= LOCO_SLOW_COAST_SPEED) return !trajectory;
  // Any state but the turn is judged by speed alone. A turn also asks which animation the coast
  // would choose, and a plain glide there means no slow coast, so the turn goes on to a stride.
  if (loco.current != LOCO_State(LOCO_TURN)) return true;
  // Asked of the coast for this record, keeping what its choice writes.
  const float offset = loco.scratch[0];
  const float blend = loco.blendValue;
  auto* coast = static_cast<CLocomotionState*>(LOCO_State(LOCO_COAST));
  const int animation = coast->GetAnimation(loco);
  // The coast's GetAnimation writes the start frame and the blend into the record. Without putting
  // them back, a mere question would change the values of the animation in progress.
  loco.scratch[0] = offset;
  loco.blendValue = blend;
  return !LOCO_IsGlideAnim(animation);
}

// ---- the coast

void CCoastState::Begin(CLocomotion& loco) {
  // The base Begin starts the chosen animation, so it has to run before the test below, which
  // looks at what is now playing.
  CLocomotionState::Begin(loco);
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  const int h = loco.handle;
  if (LOCO_IsStopAnim(CurrentAnimation(loco))) {
    // With no distance left to cover, the plan becomes the reverse of the present heading, and the
    // stop animation is carried through to face back along its path.
    if (tactician->fields.distance <= 0.0f) loco.plannedHeading = trajectory->Heading() + g_Angle180;
    trajectory->SetHeading(loco.plannedHeading);
    savedHeading[h] = loco.plannedHeading;
    return;
  }
  savedHeading[h] = loco.plannedHeading;
  if (loco.owner->Kind() == AI_KIND_REFEREE) trajectory->SetHeading(loco.plannedHeading);
}

bool CCoastState::CheckAnimation(CLocomotion& loco) {
  // The previous state doubles as a mark: once a coast has restarted its animation, previous is
  // the coast itself and further restarts are refused. Move and MoveGlide read the same mark to
  // skip the push phase.
  if (loco.previous == this || !RestartChangedAnimation(loco)) return false;
  loco.previous = this;
  if (CAITrajectory* trajectory = loco.Trajectory())
    trajectory->SetSpeed(std::fmax(trajectory->Speed() * kCoastEntryShare, kCoastEntryLeast));
  return true;
}

void CCoastState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  const int h = loco.handle;
  const bool arrived = tactician->HasArrived();
  const bool backward = tactician->fields.skatingBackward != 0;
  const float wantedFromSaved = Turn(loco.plannedHeading - savedHeading[h]);
  // A computer skater may drop a coast in its first 3 frames when he has arrived or the plan has
  // swung 90 degrees or more since Begin. Later he waits for a push-off frame or the end.
  if (AI_IsComputerControlled(loco.owner) && CurrentFrame(loco) <= kCoastEarlyFrame &&
      (wantedFromSaved >= Degrees(90).Value() || arrived)) {
    loco.SetState(LOCO_State(LOCO_GLIDE));
    return;
  }
  LocoAnimNode* node = LOCO_GetAnimNode(h);
  const LocoAnimNode* running = NodeOf(loco);
  const int animation = CurrentAnimation(loco);
  const bool stopping = LOCO_IsStopAnim(animation) || animation == 451;
  // Stop animations and 451 run to their last frame, the others end 6 frames early to leave time
  // for the blend. With no running node the frames left are 0, so the coast ends at once.
  bool ending = FramesLeft(running) <= (stopping ? 1.0f : kCoastEndFrames);
  if (ending && stopping && running) node->flags |= LOCO_NODE_BRAKING;
  bool done = false;
  if (ending) {
    if (!backward || arrived) {
      loco.SetState(LOCO_State(arrived ? LOCO_GLIDE : LOCO_STRIDE));
    } else {
      // Adding 0 or 180 degrees by side lets both teams share the 60 degree test. For side 0 a
      // heading of 170 becomes 350, whose size is 10, and passes; for side 1 the same heading
      // stays 170 and fails.
      const float fromAttackedEnd = Turn(trajectory->Heading() + (Side(loco.owner) == 1 ? g_Angle0 : g_Angle180));
      const bool stop = trajectory->Speed() >= kStopFromSpeed && fromAttackedEnd < Degrees(60).Value() &&
                        Turn(loco.plannedHeading - trajectory->Heading()) > Degrees(120).Value();
      loco.RequestState(LOCO_State(stop ? LOCO_STOP : LOCO_TURN_TO_BACKWARD));
    }
    done = true;
  } else if (running && PushOffHit(running)) {
    const int facing = tactician->fields.facingMode;
    // At a push-off frame the glide is taken for a stop order, or on arrival when the facing mode
    // is 0 or 2. Otherwise a plan 60 degrees or more away from the saved heading gets the coast's
    // single restart.
    if (tactician->fields.speedMode == SPEED_STOP || ((facing == 0 || facing == 2) && arrived)) {
      loco.SetState(LOCO_State(LOCO_GLIDE));
      done = true;
    } else if (!arrived && wantedFromSaved >= Degrees(60).Value()) {
      CheckAnimation(loco);
      done = true;
    }
  }
  // The puck chaser of the team objects keeps turning out of his coast; so
  // does anyone told to stop whose coast goes on.
  if (loco.current != this || !(!done && tactician->fields.speedMode == SPEED_STOP)) return;
  // Reached when the coast is still running, nothing above was decided and the order is to stop.
  // Such a skater may still turn to backward, or turn when the facing has more than 70 degrees to
  // go.
  const bool back = backward && !arrived;
  const bool sharp = Turn(loco.turn) > Degrees(70).Value();
  if (!back && !sharp) return;
  for (const PushOff& row : kPushOffs) {
    if (row.animation != animation || row.flag != 0 || !running) continue;
    const float frame = static_cast<float>(row.frame);
    if (!(running->currentTime >= frame && running->currentTime <= frame + 1.0f)) continue;
    loco.SetState(LOCO_State(back ? LOCO_TURN_TO_BACKWARD : LOCO_TURN));
    return;
  }
}

// Uses no root motion: the heading closes by at most 6 degrees a step and the facing by at most 7.
// A steady plan 20 degrees off is reached in steps of 6, 6, 6 and 2. Move has already checked the
// pointers.
void CCoastState::MoveReferee(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  trajectory->AddSpeed(ScaledSpeed(loco.owner));
  trajectory->LimitSpeed(tactician->fields.maxSpeed);
  trajectory->TurnBy(CAngle::ClampTurn(loco.plannedHeading - trajectory->Heading(), Degrees(6)));
  trajectory->SetFacing(trajectory->Facing() + CAngle::ClampTurn(loco.turn, Degrees(7)));
  AI_StepInsideRink(loco.owner);
}

void CCoastState::MoveGlide(CLocomotion& loco, int animation) {
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  CSkelTrajectory* skeletal = Latched(loco);
  const LocoAnimNode* node = NodeOf(loco);
  // Early means that a push-off row of this glide still lies ahead. For 397, with rows at 11 and
  // 20, that lasts through frame 20; a coast that has restarted skips it.
  bool early = false;
  if (node && loco.previous != this)
    for (const PushOff& row : kPushOffs)
      early = early || (row.animation == animation && static_cast<float>(row.frame) >= node->currentTime);
  const int mode = tactician->fields.speedMode;
  float base = trajectory->Speed();
  float gain = 0.0f;
  if (mode == SPEED_STOP) {
    gain = kCoastStopGain;
    // Above 10 the speed decays by 0.97, and at or below 10 it gains 1.5, so a stopping glide
    // hovers near 10 instead of dying out: 10.5 becomes 10.185, then 9.88, then 11.38, as far as
    // the maximum speed allows.
    if (base > kCoastBrakeAbove) {
      gain = 0.0f;
      base *= kCoastBrakeFactor;
    }
  } else if (mode >= SPEED_NORMAL) {
    gain = ScaledSpeed(loco.owner);
  }
  if (skeletal && mode <= SPEED_SLOW) skeletal->SetRootSpeed(skeletal->GetRootSpeed() * CoastFactor(animation, mode));
  if (mode == SPEED_STOP || tactician->fields.skatingBackward) {
    // The plan is pinned to the saved heading, and the turn must be worked out again from it
    // because the facing step below still uses loco.turn.
    loco.plannedHeading = savedHeading[loco.handle];
    loco.turn = loco.plannedHeading - trajectory->Facing();
  }
  if (skeletal) skeletal->SetRootDirection(g_Angle0);
  // During the push the root motion sets the speed, and without a skeleton the speed is left
  // alone. Afterwards the gain applies under the maximum speed, and the heading restarts from the
  // facing before it is drawn toward the plan.
  if (early && skeletal) {
    skeletal->ApplyRootSpeed();
  } else if (!early) {
    trajectory->SetSpeed(std::fmin(base + gain, tactician->fields.maxSpeed));
    trajectory->SetHeading(trajectory->Facing());
  }
  trajectory->SetHeading(CAngle::Lerp(trajectory->Heading(), loco.plannedHeading, kCoastHeadingLerp));
  const float step = kCoastFacingShare * Turn(loco.turn);
  // The step is an unsigned tenth of the turn, so the side has to be put back here: a turn of 40
  // degrees gives +4, one of 320 gives -4.
  trajectory->SetFacing(trajectory->Facing() + CAngle(loco.turn.IsBelowPi() ? step : -step));
  AI_StepInsideRink(loco.owner);
}

void CCoastState::Move(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  if (loco.owner->Kind() == AI_KIND_REFEREE) {
    MoveReferee(loco);
    return;
  }
  const int animation = CurrentAnimation(loco);
  if (LOCO_IsGlideAnim(animation)) {
    MoveGlide(loco, animation);
    return;
  }
  CSkelTrajectory* skeletal = Latched(loco);
  const LocoAnimNode* node = NodeOf(loco);
  // The push lasts while a kind 0 row lies ahead, through frame 6 for 374. After a turn or a
  // restart above speed 5 it is cancelled, so the skater keeps his own speed and leans with the
  // root heading.
  bool early = false;
  if (node)
    for (const PushOff& row : kPushOffs)
      early = early || (row.animation == animation && row.kind == 0 && static_cast<float>(row.frame) >= node->currentTime);
  bool lean = false;
  const bool fromTurn = loco.previous == LOCO_State(LOCO_TURN) || loco.previous == this;
  if (fromTurn && trajectory->Speed() > kCoastLeanAbove) {
    early = false;
    lean = true;
  }
  const bool stop = LOCO_IsStopAnim(animation);
  if (stop && skeletal) skeletal->ApplyRootHeading();
  const int mode = tactician->fields.speedMode;
  const bool sprint = mode == SPEED_SPRINT;
  float base = trajectory->Speed();
  float gain = 0.0f;
  if (mode == SPEED_SLOW) {
    if (skeletal) skeletal->SetRootSpeed(skeletal->GetRootSpeed() * CoastFactor(animation, 1));
  } else if (mode >= SPEED_NORMAL) {
    // Coming out of a turn, or after the restart, the coast gains only 0.4 of the usual
    // acceleration.
    gain = ScaledSpeed(loco.owner) * (fromTurn ? kCoastTurningFactor : 1.0f);
  } else {
    gain = kCoastStopGain;
    if (base > kCoastBrakeAbove) {
      gain = 0.0f;
      base *= kCoastBrakeFactor;
    }
    if (skeletal) skeletal->SetRootSpeed(skeletal->GetRootSpeed() * CoastFactor(animation, 0));
    loco.plannedHeading = savedHeading[loco.handle];
    loco.turn = loco.plannedHeading - trajectory->Facing();
  }
  if (early) {
    if (skeletal) {
      if (sprint) skeletal->SetRootSpeed(skeletal->GetRootSpeed() * kCoastRootBoost);
      skeletal->ApplyRootTurn();
    }
  } else if (stop) {
    // The saved heading follows the plan only while the two headings are less than 10 degrees
    // apart. A larger swing of the plan leaves a stopping skater on his old line.
    if (Turn(loco.plannedHeading - trajectory->Heading()) < Degrees(10).Value())
      savedHeading[loco.handle] = loco.plannedHeading;
    trajectory->SetHeading(savedHeading[loco.handle]);
    if (skeletal) {
      if (sprint) skeletal->SetRootSpeed(skeletal->GetRootSpeed() * kCoastRootBoost);
      skeletal->ApplyRootSpeed();
    }
  } else {
    trajectory->SetSpeed(std::fmin(base + gain, tactician->fields.maxSpeed));
    if (lean && skeletal)
      skeletal->ApplyRootHeading();
    else
      trajectory->SetFacing(trajectory->Facing() + CAngle::ClampTurn(loco.turn, Degrees(5)));
    trajectory->RestoreHeading();
  }
  AI_StepInsideRink(loco.owner);
}

// The result goes with two values left in the record: scratch[0], the frame to start from, and
// blendValue. A maintainer adding a return must leave both set for it.
int CCoastState::GetAnimation(CLocomotion& loco) {
  if (loco.owner->Kind() == AI_KIND_REFEREE) return kRefereeCoast;
  const LocoAnimNode* node = NodeOf(loco);
  if (!node) return kPlainGlide;
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  const int current = node->animation;
  loco.scratch[0] = 0.0f;
  loco.blendValue = loco.current == this ? kCoastBlendAgain : kCoastBlendFirst;
  // Keeping the current animation means its present frame and no blend, so a coast that takes over
  // from another state carries on without a jump.
  auto keep = [&]() {
    loco.scratch[0] = node->currentTime;
    loco.blendValue = 0.0f;
    return current;
  };
  if (current == 451 || LOCO_IsStopAnim(current)) {
    const float wanted = trajectory ? Turn(loco.plannedHeading - trajectory->Heading()) : 0.0f;
    // Turned more than 140 degrees from the plan, the stop animation is carried on; 451 is the
    // exception in its last frame. At smaller angles it is kept only with no distance left or an
    // order to stop, else the choice falls through to the turn size.
    if (wanted > Degrees(140).Value()) {
      if (current != 451 || FramesLeft(node) > 1.0f) return keep();
    } else if (tactician && (tactician->fields.distance <= 0.0f || tactician->fields.speedMode == SPEED_STOP)) {
      return keep();
    }
  }
  const int near = NearIndex(loco);
  if (Turn(loco.turn) < Degrees(45).Value()) {
    if (LOCO_IsGlideAnim(current)) return keep();
    static constexpr int kGlides[3] = {447, 448, 397};
    return kGlides[near];
  }
  if (LOCO_IsStopAnim(current)) loco.blendValue = kCoastBlendAgain;
  const auto* player = dynamic_cast<const tPlayer*>(loco.owner);
  // Handedness and turn side together pick the mirrored row. With handedness 0 and a turn of 90
  // degrees, k is true: 377 away from the play, 375 near it or with the puck.
  const bool k = (player && player->Handedness() == 0) != OnLeft(loco.turn);
  if (Turn(loco.turn) < Degrees(135).Value()) {
    static constexpr int kCoastTurns[2][3] = {{376, 374, 374}, {377, 375, 375}};
    return kCoastTurns[k ? 1 : 0][near];
  }
  static constexpr int kPushTurns[2][3] = {{454, 453, 453}, {455, 452, 452}};
  // After the stops 641 and 643 the row follows from the stop that was played, not from the side
  // of the turn.
  if (loco.previous == LOCO_State(LOCO_STOP) && current == 641) return kPushTurns[0][near];
  if (loco.previous == LOCO_State(LOCO_STOP) && current == 643) return kPushTurns[1][near];
  return kPushTurns[k ? 1 : 0][near];
}

void CTurnState::Begin(CLocomotion& loco) {
  CLocomotionState::Begin(loco);
  const bool right = loco.turn.IsBelowPi();
  if (CAITrajectory* trajectory = loco.Trajectory()) trajectory->state.turnRate = CAngle(right ? kTurnRate : -kTurnRate);
  // This replaces the 2 a stride wrote. From here the word fixes the side, and Move steers by it
  // even if the plan later crosses over.
  TURN_SetWord(loco.handle, right ? -1 : 1);
  loco.exitHeading = loco.turn;
}

// True means that the turn goes on, and false lets Transition pick the next state. Transition asks
// at the exit frames, so a wrong answer here ends a turn or holds it until the next exit.
bool CTurnState::CheckAnimation(CLocomotion& loco) {
  LocoAnimNode* node = LOCO_GetAnimNode(loco.handle);
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!node || node->animation < 0 || !trajectory) return false;
  const int animation = node->animation;
  const int word = TURN_GetWord(loco.handle);
  const CAngle x = loco.plannedHeading - trajectory->Heading();
  if (animation >= 387 && animation <= 390) {
    const bool skaterOrReferee = loco.owner->Kind() == AI_KIND_SKATER || loco.owner->Kind() == AI_KIND_REFEREE;
    // A turn that is nearly done, has become slow or has lost its word is not prolonged. It goes
    // on only if GetAnimation now names a different animation, such as a crossover below 70
    // degrees.
    if ((word == 0 && skaterOrReferee) || Turn(loco.turn) < Degrees(70).Value() || !IsAboveLowSpeed(loco.owner))
      return RestartChangedAnimation(loco);
    node->flags |= LOCO_NODE_BRAKING;
    if (!AI_IsComputerControlled(loco.owner)) return true;
    const bool right = x.IsBelowPi();
    const bool leftFoot = animation == 387 || animation == 389;
    // A computer skater still more than 170 degrees off on the turn's own side, with the foot that
    // does not match, leaves through a recovery stride: word 3 after 387 or 389, word 4 after 388
    // or 390.
    if (Turn(x) > Degrees(170).Value() && right == (word == -1) && right != leftFoot) {
      TURN_SetWord(loco.handle, leftFoot ? 3 : 4);
      return false;
    }
    return true;
  }
  if (IsCrossover(animation)) {
    if (loco.blendStart >= FramesLeft(node)) return false;
    // The middle of a crossover, frame 11 for 41 and 42 and 10 for 43 and 44, is the one point
    // where it can be cut short. It goes on if the plan is still on the turn's side; otherwise
    // word 5 sends the skater to a coast.
    const float c = animation <= 42 ? 11.0f : 10.0f;
    if (!(node->currentTime - 1.0f < c && c <= node->currentTime)) return true;
    if (x.IsBelowPi() == (word == -1)) return true;
    TURN_SetWord(loco.handle, 5);
    return false;
  }
  if (IsTightTurn(animation)) {
    if (FramesLeft(node) > 1.0f) return true;
    loco.Trajectory()->RestoreHeading();
    return false;
  }
  return loco.blendStart < FramesLeft(node);
}

void CTurnState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory || !loco.owner) return;
  const int h = loco.handle;
  const CAngle x = loco.plannedHeading - trajectory->Heading();
  const bool skaterOrReferee = loco.owner->Kind() == AI_KIND_SKATER || loco.owner->Kind() == AI_KIND_REFEREE;
  // Wanted on the other side of a turn that may be left: back to striding with a recovery stride.
  if (skaterOrReferee && MayLeave(loco) && Turn(x) < Degrees(135).Value()) {
    const bool right = x.IsBelowPi();
    // The plan has crossed to the other side. In a turn with word -1, a plan at 340 degrees is not
    // right, so word 4 is set and the stride opens with 449. The word must be written before the
    // switch, since the stride's GetAnimation consumes it.
    if ((right && TURN_GetWord(h) != -1) || (!right && TURN_GetWord(h) != 1)) {
      TURN_SetWord(h, right ? 3 : 4);
      loco.SetState(LOCO_State(LOCO_STRIDE));
      return;
    }
  }
  const LocoAnimNode* node = NodeOf(loco);
  if (!node || EventDue(node, kTurnExits, std::size(kTurnExits), loco.blendStart)) {
    // At an exit frame a computer skater without the puck brakes rather than going round again
    // when he is at 10 or faster and still 85 degrees or more off.
    if (AI_IsComputerControlled(loco.owner) && !loco.owner->HasPuck() && trajectory->Speed() >= kStopFromSpeed &&
        Turn(x) >= Degrees(85).Value()) {
      loco.SetState(LOCO_State(LOCO_STOP));
    } else if (!CheckAnimation(loco)) {
      const int animation = node ? node->animation : -1;
      // A slow skater coasts and a fast one strides; after a tight turn nothing else counts. After
      // the other turns an order to stop leads to the glide, and word 5 forces the coast at any
      // speed.
      const bool slow = CCoastState::IsSlowCoast(loco);
      if (IsTightTurn(animation))
        loco.SetState(LOCO_State(slow ? LOCO_COAST : LOCO_STRIDE));
      else if (tactician->fields.speedMode == SPEED_STOP)
        loco.SetState(LOCO_State(LOCO_GLIDE));
      else
        loco.SetState(LOCO_State(!slow && TURN_GetWord(h) != 5 ? LOCO_STRIDE : LOCO_COAST));
    }
    return;
  }
  if (tactician->fields.speedMode == SPEED_STOP) loco.RequestState(LOCO_State(LOCO_GLIDE));
}

void CTurnState::Move(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  const LocoAnimNode* node = NodeOf(loco);
  const int animation = node ? node->animation : -1;
  const float m = Turn(loco.plannedHeading - trajectory->Heading());
  const bool right = TURN_GetWord(loco.handle) == -1;
  if (IsTightTurn(animation)) {
    CSkelTrajectory* skeletal = Latched(loco);
    // A tight turn follows the animation's own turn until 25 degrees remain. Then the lean is
    // removed, the root gives speed alone and the facing closes by at most 5 degrees a step.
    if (m < Degrees(25).Value()) {
      if (skeletal) {
        skeletal->SetRootLean(g_Angle0);
        skeletal->ApplyRootSpeed();
      }
      trajectory->SetFacing(trajectory->Facing() + CAngle::ClampTurn(loco.turn, Degrees(5)));
    } else if (skeletal) {
      skeletal->ApplyRootTurn();
    }
    AI_StepInsideRink(loco.owner);
    return;
  }
  float share = kCrossoverShare;
  if (!IsCrossover(animation) && loco.owner->Kind() != AI_KIND_REFEREE)
    share = kTurnShare[TURN_SpeedBucket(trajectory->Speed())];
  // A share of what is left is turned each step, so the turn eases as it closes. With 90 degrees
  // to go at speed 22, bucket 4 gives 0.07, or 6.3 degrees. The sign comes from the turn word, not
  // from the plan.
  trajectory->state.turnRate = CAngle(right ? m * share : -m * share);
  trajectory->ApplyTurnRate();
  // The facing trails the heading, by smaller steps where the zone check holds.
  const CAngle limit = Degrees(AI_ZoneCheck(loco.owner, -1.0f, -1.0f) ? 5 : 15);
  trajectory->SetFacing(trajectory->Facing() + CAngle::ClampTurn(trajectory->Heading() - trajectory->Facing(), limit));
  // Braking takes precedence over the crossover push. At speed 22 the factor is 0.96 and leaves
  // 21.12; a crossover without the flags gains 1.3 times the normal acceleration.
  if (node && (node->flags & (LOCO_NODE_BRAKING | LOCO_NODE_BRAKING_HARD)))
    trajectory->SetSpeed(trajectory->Speed() * kTurnDecel[TURN_SpeedBucket(trajectory->Speed())]);
  else if (IsCrossover(animation))
    trajectory->AddSpeed(ScaledSpeed(loco.owner) * kCrossoverBoost);
  trajectory->LimitSpeed(tactician->fields.maxSpeed);
  AI_StepInsideRink(loco.owner);
}

int CTurnState::GetAnimation(CLocomotion& loco) {
  loco.scratch[0] = 0.0f;
  loco.scratch[2] = 0.0f;
  loco.blendValue = kDefaultTurnBlend;
  const auto* player = dynamic_cast<const tPlayer*>(loco.owner);
  const bool standard = player && player->HasStandardHandedness();
  const bool referee = loco.owner->Kind() == AI_KIND_REFEREE;
  // The index holds the mirrored side in steps of 2 and nearness in steps of 1. A standard player
  // turning 30 degrees gets 2, crossover 44, or 3 and crossover 42 near the play. The referee
  // always uses the distant variant.
  const int i = 2 * (standard != !loco.turn.IsBelowPi() ? 1 : 0) + (NearIndex(loco) >= 1 && !referee ? 1 : 0);
  static constexpr int kCrossovers[4] = {43, 41, 44, 42};
  static constexpr int kTightTurns[4] = {456, 456, 457, 457};
  static constexpr int kWideTurns[4] = {387, 389, 388, 390};
  if (Turn(loco.turn) < Degrees(70).Value()) return kCrossovers[i];
  if (LOCO_TurnFitsHere(loco.owner, loco)) return kTightTurns[i];
  return kWideTurns[i];
}

// Says when a turn may be left for a recovery stride: crossovers at any time, tight turns never,
// other animations from frame 4, and at once when nothing plays.
bool CTurnState::MayLeave(const CLocomotion& loco) {
  const LocoAnimNode* node = NodeOf(loco);
  const int animation = node ? node->animation : -1;
  if (animation >= 41 && animation <= 44) return true;
  if (animation == 456 || animation == 457) return false;
  return !node || node->currentTime >= kTurnMayLeaveFrame;
}

bool CStopState::FacesTarget(const CLocomotion& loco, CAngle* out) {
  const CAIObject* owner = loco.owner;
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!owner || !trajectory) return false;
  const CTactician* tactician = loco.Tactician();
  // The puck is the fallback target. A carrier looks at the net he attacks, and anyone else at the
  // tactician's target when there is one.
  const CAIObject* target = AI_GetPuck();
  if (owner->HasPuck())
    target = AI_GetAttackedNet(owner);
  else if (tactician && tactician->targetObject)
    target = tactician->targetObject;
  if (!target) return false;
  const CAngle a = AI_AngleTo(*owner, *target) - trajectory->Facing();
  // The angle is handed out even when the answer is false, because GetAnimation also uses it to
  // pick the side and to find targets behind the skater.
  if (out) *out = a;
  return Turn(a) < Degrees(30).Value();
}

bool CStopState::IsFinished(const CLocomotion& loco) {
  const LocoAnimNode* node = NodeOf(loco);
  // Stops other than 393 to 396 end once the blend covers the frames left, and having no node
  // counts as none left. The four stop animations end by speed instead, at 7.2 in a sprint and 5.3
  // otherwise, whatever their frame.
  if (!node || !LOCO_IsStopAnim(node->animation)) return loco.blendStart >= FramesLeft(node);
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  const bool sprint = tactician && tactician->fields.speedMode == SPEED_SPRINT;
  return !trajectory || trajectory->Speed() <= (sprint ? kSprintStopEndSpeed : kStopEndSpeed);
}

// ---- the stride

int CStrideState::StrideCount(int handle) { return ValidHandle(handle) ? strideCount[handle] : 0; }

bool CStrideState::IsSlowingDown(int handle) { return ValidHandle(handle) && slowingDown[handle]; }

void CStrideState::Begin(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  strideCount[loco.handle] = 0;
  // Taking the present maximum as the remembered one keeps a drop from before this stride from
  // starting a slow-down.
  lastMaxSpeed[loco.handle] = tactician ? tactician->fields.maxSpeed : -1.0f;
  slowingDown[loco.handle] = false;
  CLocomotionState::Begin(loco);
}

void CStrideState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory || !loco.owner) return;
  const int h = loco.handle;
  const float speed = trajectory->Speed();
  const float maxSpeed = tactician->fields.maxSpeed;
  if (speed >= kStrideSpeed) ++strideCount[h];
  // The slow-down follows a drop of the maximum speed until the speed has caught up.
  if (slowingDown[h]) {
    // The slow-down ends for a puck carrier, once speed and maximum are within 3, or when the
    // maximum has risen more than 5 above the speed. If the maximum falls from 60 to 50, a skater
    // at 60 loses 1 percent a step and is released at about 52.7, after 13 steps.
    if (loco.owner->HasPuck() || std::fabs(speed - maxSpeed) <= kSlowDownSettle || maxSpeed - speed > kSlowDownTrigger)
      slowingDown[h] = false;
  } else if (lastMaxSpeed[h] - maxSpeed > kSlowDownTrigger) {
    slowingDown[h] = true;
  }
  // Stored every step, so the trigger compares neighbouring steps: a maximum sinking by 1 a step
  // never starts the slow-down, a single fall of 6 does.
  lastMaxSpeed[h] = maxSpeed;
  // A stride that followed a coast or glide must first build up 5 fast steps. Until then a stop
  // order gives a glide, and a reversal gives no hard stop.
  const bool ready = (loco.previous != LOCO_State(LOCO_COAST) && loco.previous != LOCO_State(LOCO_GLIDE)) ||
                     strideCount[h] >= kStridesForTurns;
  const bool userOrReferee = UserOrReferee(loco.owner);
  if (tactician->HasArrived() || tactician->fields.speedMode == SPEED_STOP) {
    // Only users and the referee brake with a stop from here; a computer skater always glides out.
    const bool stop = ready && userOrReferee && speed >= kStopFromSpeed;
    loco.RequestState(LOCO_State(stop ? LOCO_STOP : LOCO_GLIDE));
    return;
  }
  const CAngle heading = trajectory->Heading();
  if (tactician->fields.skatingBackward) {
    const float fromAttackedEnd = Turn(heading + (Side(loco.owner) == 1 ? g_Angle0 : g_Angle180));
    // Heading away from the 60 degree cone, the skater turns to backward at once. Inside it he
    // pivots if the plan lies more than 120 degrees off, and otherwise keeps striding.
    if (fromAttackedEnd >= Degrees(60).Value())
      loco.RequestState(LOCO_State(LOCO_TURN_TO_BACKWARD));
    else if (Turn(loco.plannedHeading - heading) > Degrees(120).Value())
      loco.RequestState(LOCO_State(LOCO_PIVOT_TO_BACKWARD));
    return;
  }
  const LocoAnimNode* node = NodeOf(loco);
  // A recovery stride blocks the turns and coasts below until its own animation is exchanged.
  // Arrival, stop orders and backward skating are tested above, so they still interrupt it.
  if (node && InRecovery(node->animation)) {
    CheckAnimation(loco);
    return;
  }
  if (Turn(loco.plannedHeading - heading) > Degrees(70).Value()) {
    // A near reversal becomes a stop, or a turn for a skater where the zone check holds.
    // Sprinters, computer skaters and those not ready take a turn, and only above the low speed;
    // slower ones stay in the stride.
    if (ready && userOrReferee && tactician->fields.speedMode != SPEED_SPRINT && Turn(loco.turn) > Degrees(150).Value()) {
      const bool turnHere = AI_ZoneCheck(loco.owner, -1.0f, -1.0f) && loco.owner->Kind() == AI_KIND_SKATER;
      loco.RequestState(LOCO_State(turnHere ? LOCO_TURN : LOCO_STOP));
    } else if (IsAboveLowSpeed(loco.owner)) {
      TURN_SetWord(h, 2);
      loco.SetState(LOCO_State(LOCO_TURN));
    }
    return;
  }
  if (CCoastState::IsSlowCoast(loco)) {
    // The coast is entered only as a foot pushes off, such as frames 3 and 13 of animation 35, so
    // that the legs match. On other steps the slow stride simply goes on.
    if (PhaseHit(node, LIST_R) || PhaseHit(node, LIST_L)) loco.SetState(LOCO_State(LOCO_COAST));
    return;
  }
  CheckAnimation(loco);
}

void CStrideState::Move(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  const int animation = CurrentAnimation(loco);
  // The heading moves by 3 degrees a step at most, which is 120 a second at 40 steps; the recovery
  // strides allow 10.
  const CAngle limit = Degrees(InRecovery(animation) ? 10 : 3);
  const CAngle heading = trajectory->Heading() + CAngle::ClampTurn(loco.plannedHeading - trajectory->Heading(), limit);
  if (slowingDown[loco.handle]) {
    // The maximum speed is not enforced here: the skater is above it during a slow-down, and a
    // clamp would cut his speed in one step instead of letting it fade.
    trajectory->SetSpeedAndHeading(trajectory->Speed() * kSlowDownDecay, heading);
  } else {
    trajectory->SetSpeedAndHeading(trajectory->Speed() + ScaledSpeed(loco.owner), heading);
    trajectory->LimitSpeed(tactician->fields.maxSpeed);
  }
  trajectory->SetFacing(trajectory->Facing() + CAngle::ClampTurn(heading - trajectory->Facing(), Degrees(15)));
  // The least animation nodes carry no root motion to match the speed to: the
  // stride plays at its own rate unless it slows down.
  float rate = 1.0f;
  if (!InRecovery(animation) && slowingDown[loco.handle]) rate = kSlowDownPlayback;
  SetPlaybackRate(loco, rate);
  AI_StepInsideRink(loco.owner);
}

int CStrideState::GetAnimation(CLocomotion& loco) {
  const int h = loco.handle;
  // The request is served once. Clearing the word lets the next call go through the stride table,
  // which leads out of 449 and 450 when the blend covers their last frames.
  if (turnWord[h] == 3 || turnWord[h] == 4) {
    const int recovery = turnWord[h] == 3 ? kRecoveryRight : kRecoveryLeft;
    loco.blendValue = kRecoveryBlend;
    turnWord[h] = 0;
    return recovery;
  }
  loco.scratch[0] = 0.0f;
  if (loco.owner->Kind() == AI_KIND_REFEREE) return kRefereeStride;
  const CTactician* tactician = loco.Tactician();
  const CAITrajectory* trajectory = loco.Trajectory();
  const int near = NearIndex(loco);
  const bool sprint = tactician && tactician->fields.speedMode == SPEED_SPRINT;
  const bool zone = trajectory && InAttackZone(loco, *trajectory);
  // By (not near, near) x (cruising, sprinting), outside and inside the zone.
  static constexpr int kWanted[2][2][2] = {{{35, 39}, {35, 37}}, {{40, 39}, {35, 36}}};
  // For example, a skater near the play who sprints in the attack zone gets 36, while one away
  // from it who cruises there gets 40.
  const int wanted = kWanted[zone ? 1 : 0][near >= 1 ? 1 : 0][sprint ? 1 : 0];
  const LocoAnimNode* node = NodeOf(loco);
  const int current = node ? node->animation : -1;
  if (!node) return wanted;
  for (const StrideRow& row : kStrideRows) {
    if (row.from != current) continue;
    if (row.list == LIST_NONE) return wanted;
    const Phase* phases = PhasesOf(row.list);
    const Phase* phase = std::find_if(phases, phases + std::size(kRightPhases),
                                      [wanted](const Phase& p) { return p.animation == wanted; });
    // A closed row is skipped, not final: 35 has one row for each foot, and the second may open
    // where the first does not.
    if (phase == phases + std::size(kRightPhases) || !CodeOpens(row.code, node, loco.blendStart)) continue;
    // The new stride starts one frame past the same foot's push. Going from 35 at frame 3.25 to
    // 39, the left list gives phase 1 and the start is frame 2, so the feet stay in step.
    loco.scratch[0] = static_cast<float>(phase->frame + 1);
    if (InRecovery(current)) loco.blendValue = kAfterRecoveryBlend;
    if (near >= 1 && wanted == 35 && AI_ZoneCheck(loco.owner, -1.0f, -1.0f)) return kBoardStride;
    return wanted;
  }
  // With no open row the present animation is the answer, which RestartChangedAnimation takes as
  // no change; the stride waits for a foot frame.
  return current;
}

// ---- the stop

float CStopState::GetBrakeAcceleration(CLocomotion& loco) {
  const int animation = CurrentAnimation(loco);
  const CAITrajectory* trajectory = loco.Trajectory();
  const float speed = trajectory ? trajectory->Speed() : 0.0f;
  float factor = kOtherStopFactor;
  // The base braking in mode 2 is -1.8 a step. Stop animations 393 to 396 give -3.6 from speed 45
  // up and about -1.91 below it, 602 and 603 give -2.34, and the rest about -1.49.
  if (LOCO_IsStopAnim(animation)) factor = speed >= kStopFastFrom ? kHockeyStopFastFactor : kHockeyStopFactor;
  else if (animation == 602 || animation == 603) factor = kSnowStopFactor;
  return CLocomotionState::GetBrakeAcceleration(loco.owner, 2, 0) * factor;
}

void CStopState::Move(CLocomotion& loco) {
  CAITrajectory* trajectory = loco.Trajectory();
  if (!trajectory) return;
  if (CSkelTrajectory* skeletal = Latched(loco)) skeletal->ApplyRootHeading();
  trajectory->AddSpeed(GetBrakeAcceleration(loco));
  AI_StepInsideRink(loco.owner);
  // The event goes out on every step of a user skater's stop, not once per stop, so listeners must
  // expect repeats.
  if (loco.owner->Kind() == AI_KIND_SKATER && !AI_IsComputerControlled(loco.owner))
    ZYVBC_BroadcastEvent(LOCO_USER_STOP_EVENT, loco.owner->Handle(), -1, -1, -1);
}

void CStopState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  if (!tactician || !IsFinished(loco)) return;
  const bool told = tactician->fields.speedMode == SPEED_STOP || tactician->fields.facingMode == 0;
  // Animations 393 to 396 lead to the coast even under a stop order, because the coast can carry
  // them on from their present frame. Other stops go to the glide when told to stop or when the
  // facing mode is 0.
  loco.SetState(LOCO_State(told && !LOCO_IsStopAnim(CurrentAnimation(loco)) ? LOCO_GLIDE : LOCO_COAST));
}

int CStopState::GetAnimation(CLocomotion& loco) {
  loco.scratch[2] = -1.0f;
  CAngle a;
  const bool faces = FacesTarget(loco, &a);
  const auto* player = dynamic_cast<const tPlayer*>(loco.owner);
  const bool standard = player && player->HasStandardHandedness();
  // The side comes from the target angle and the handedness: for a standard player a target at 20
  // degrees gives row 1, so 643 at a quick speed and 644 otherwise.
  const int j = standard != !a.IsBelowPi() ? 1 : 0;
  if (loco.owner->Kind() == AI_KIND_REFEREE) return kRefereeStops[j];
  const CAITrajectory* trajectory = loco.Trajectory();
  const float speed = trajectory ? trajectory->Speed() : 0.0f;
  // Both limits are excluded, so the quick stops play strictly between 10 and 45; slower and
  // faster skaters share the other set.
  const bool quick = speed > kStopSlowBelow && speed < kStopFastFrom;
  const int near = NearIndex(loco);
  // By j, then near index 0, 1, 2.
  static constexpr int kFacingQuick[2][3] = {{641, 641, 641}, {643, 643, 643}};
  static constexpr int kFacing[2][3] = {{642, 642, 642}, {644, 644, 644}};
  static constexpr int kTurnedAway[2][3] = {{395, 393, 393}, {396, 394, 394}};
  static constexpr int kQuick[2][3] = {{398, 399, 399}, {400, 401, 401}};
  static constexpr int kSnow[2][3] = {{602, 602, 602}, {603, 603, 603}};
  if (faces) return quick ? kFacingQuick[j][near] : kFacing[j][near];
  // A target more than 150 degrees behind selects 393 to 396, the stops that end by speed rather
  // than by frame.
  if (Turn(a) > Degrees(150).Value()) return kTurnedAway[j][near];
  return quick ? kQuick[j][near] : kSnow[j][near];
}

// ---- skating off

void CSkateOffState::Transition(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  if (!tactician) return;
  if (tactician->fields.speedMode == SPEED_STOP || tactician->HasArrived()) {
    loco.RequestState(LOCO_State(LOCO_IDLE));
    return;
  }
  // Lets the animation change in mid-state when the skater gains or loses the puck.
  CheckAnimation(loco);
}

void CSkateOffState::Move(CLocomotion& loco) {
  const CTactician* tactician = loco.Tactician();
  CAITrajectory* trajectory = loco.Trajectory();
  if (!tactician || !trajectory) return;
  // Called for its latch of the root motion; the result is not used, and the movement below comes
  // from the plan.
  Latched(loco);
  // A fifth of the remaining angle is taken each step: 50 degrees off gives 10, then 8 of the 40
  // left.
  trajectory->TurnBy(CAngle::ScaleShortest(loco.plannedHeading - trajectory->Heading(), kSkateOffTurnShare));
  trajectory->AddSpeed(ScaledSpeed(loco.owner) * kSkateOffPush);
  trajectory->LimitSpeed(tactician->fields.maxSpeed);
  // Up to speed 20 the body turns to where the skater wants to go; above it the body follows his
  // actual path.
  const CAngle toward = trajectory->Speed() > kSkateOffFollowFrom ? trajectory->Heading() : loco.plannedHeading;
  trajectory->SetFacing(trajectory->Facing() + CAngle::ClampTurn(toward - trajectory->Facing(), Degrees(15)));
  AI_StepInsideRink(loco.owner);
}

int CSkateOffState::GetAnimation(CLocomotion& loco) {
  const int current = CurrentAnimation(loco);
  const bool playing = current == kSkateOffCarrier || current == kSkateOff;
  // 604 and 605 swap at the same frame, so taking or losing the puck does not restart the
  // movement. The node needs no test here, since a playing animation means that it exists.
  loco.scratch[0] = playing ? LOCO_GetAnimNode(loco.handle)->currentTime : 0.0f;
  return loco.owner->HasPuck() ? kSkateOffCarrier : kSkateOff;
}
