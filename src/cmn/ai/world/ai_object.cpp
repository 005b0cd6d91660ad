/*
 * Implements the objects of the match world, from a shared base through the puck, nets, coaches
 * and referee to skaters and goalies. A class with streamed fields registers a block for them on
 * construction and frees it on destruction; Levels lists the classes of an object so that
 * DumpState can stream them all. Bind links an object to its action record and, for bipeds, to its
 * figure and animation request; Resync clears it, links it again and restores defaults. Positions
 * and speeds come from the trajectory keys, and taking or releasing the puck also updates the
 * skater records.
 */
#include "cmn/ai/world/ai_object.h"

#include <cmath>
#include <algorithm>
#include <cstddef>
#include <iterator>

#include "anim/player/player_request.h"
#include "cmn/ai/solver/solver_data.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/choreo.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/userassign/user_assign.h"
#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/skaters/skater_state.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_world.h"
#include "geomlib/groups/collision_groups.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/helmets/helmets.h"
#include "cmn/ai/world/object_geometry.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/render_qxgl/player_objects.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kMaskA = 2;  // the masks of the desync checker's passes
constexpr int32_t kMaskB = 1;
constexpr int32_t kMaskBoth = 3;
constexpr int kMaxLevels = 6;
constexpr float kPoundsToMass = 0.45454544f;
constexpr float kNetInset = 10.0f;
// The sum is 20 units, so with the goal line at 4176 the mouth plane lies at 4196 on either end.
constexpr float kMouthBehindGoalLine = 16.0f * 0.5f + 12.0f;
constexpr float kMouthHalfWidth = 147.0f;
constexpr float kMouthLow = -24.0f;
constexpr float kMouthHigh = 196.0f;
constexpr float kCoachX = 2282.0f;
constexpr float kCoachXBigRink = 2642.0f;
constexpr float kCoachZ = 186.0f;
constexpr float kCheckMassFactor = 1.5f;
// The reach zone: the stick heel's body point, the least reach, the corners
// behind the body.
constexpr int kStickHeelPoint = 3;
constexpr float kLeastReach = 96.0f;
constexpr float kReachHalfWidth = 60.0f;
constexpr float kReachBehind = 48.0f;
constexpr float kRefereeReach = 48.0f;
// The skating-mode choice.
constexpr float kNearTarget = 192.0f;
constexpr float kNearCarrier = 240.0f;
constexpr float kBlueLineMargin = 288.0f;
constexpr float kDeepZone = 1440.0f;
constexpr float kDepthMargin = 192.0f;
// Match types in which helmets stay on.
constexpr uint8_t kHelmetsStayFirst = 3;
constexpr uint8_t kHelmetsStayLast = 5;

// Each row gives a field's kind, the mask of the passes that stream it, its offset and its size.
// Offsets count from the record that Levels pairs with the block. A moved member is followed by
// itself, but a change of type needs its kind and size changed here.
constexpr StateField kObjectFields[] = {
    {SKATER_HANDLE_KIND, kMaskA, offsetof(AIObjectFields, skaterWord), 4},
    {STATE_FLOAT, kMaskA, offsetof(AIObjectFields, radius), 4},
    {STATE_INT, kMaskA, offsetof(AIObjectFields, frameCountdown), 4},
    {STATE_CHAR, kMaskA, offsetof(AIObjectFields, handle), 1},
    {STATE_CHAR, kMaskA, offsetof(AIObjectFields, teamIndex), 1},
    {STATE_CHAR, kMaskA, offsetof(AIObjectFields, scriptControlled), 1},
    {STATE_CHAR, kMaskA, offsetof(AIObjectFields, active), 1},
    {STATE_CHAR, kMaskA, offsetof(AIObjectFields, offIce), 1},
    {STATE_CHAR, kMaskA, offsetof(AIObjectFields, offIceCollisions), 1},
    {STATE_INT, kMaskA, offsetof(AIObjectFields, kind), 4},
};
constexpr StateField kPuckFields[] = {
    {STATE_VECTOR, kMaskA, offsetof(PuckFields, vectors[0]), 12},
    {STATE_VECTOR, kMaskA, offsetof(PuckFields, vectors[1]), 12},
    {STATE_VECTOR, kMaskA, offsetof(PuckFields, vectors[2]), 12},
    {STATE_VECTOR, kMaskA, offsetof(PuckFields, vectors[3]), 12},
    {STATE_VECTOR, kMaskA, offsetof(PuckFields, vectors[4]), 12},
    {STATE_VECTOR, kMaskA, offsetof(PuckFields, vectors[5]), 12},
    {STATE_VECTOR, kMaskA, offsetof(PuckFields, vectors[6]), 12},
    {STATE_VECTOR, kMaskA, offsetof(PuckFields, vectors[7]), 12},
    {STATE_INT, kMaskA, offsetof(PuckFields, state), 4},
    {STATE_INT, kMaskA, offsetof(PuckFields, held), 4},
    {STATE_INT, kMaskA, offsetof(PuckFields, owner), 4},
    {STATE_INT, kMaskA, offsetof(PuckFields, zoneEntryReported), 4},
    {STATE_INT, kMaskBoth, offsetof(PuckFields, lodgedFrames), 4},
    {STATE_SHORT, kMaskA, offsetof(PuckFields, controlState), 2},
};
constexpr StateField kBipedFields[] = {{STATE_CHAR, kMaskB, offsetof(BipedFields, side), 1}};
// The nets are streamed as the handles they are kept as.
constexpr StateField kCoachFields[] = {
    {STATE_INT, kMaskB, offsetof(CoachFields, attackedNet), 4},
    {STATE_INT, kMaskB, offsetof(CoachFields, defendedNet), 4},
};
constexpr StateField kCanSkateFields[] = {
    {STATE_FLOAT, kMaskA, offsetof(CanSkateFields, spacingFactor), 4},
    {STATE_INT, kMaskA, offsetof(CanSkateFields, teamAssignment), 4},
    {STATE_BOOL, kMaskA, offsetof(CanSkateFields, collisionExempt), 1},
    {STATE_CHAR, kMaskBoth, offsetof(CanSkateFields, controller), 1},
    {STATE_CHAR, kMaskBoth, offsetof(CanSkateFields, choreography), 1},
    {STATE_CHAR, kMaskBoth, offsetof(CanSkateFields, holdFlags), 1},
    {STATE_CHAR, kMaskBoth, offsetof(CanSkateFields, choreographyPhase), 1},
    {STATE_INT, kMaskA, offsetof(CanSkateFields, animationId), 4},
};
constexpr StateField kRefereeFields[] = {{STATE_BOOL, kMaskA, offsetof(RefereeFields, flag), 1}};
constexpr StateField kPlayerFields[] = {
    {STATE_CHAR, kMaskA, offsetof(PlayerFields, fighting), 1},
    {STATE_CHAR, kMaskA, offsetof(PlayerFields, puckTouched), 1},
    {STATE_CHAR, kMaskA, offsetof(PlayerFields, puckPlayed), 1},
    {STATE_CHAR, kMaskA, offsetof(PlayerFields, deflect), 1},
};
constexpr StateField kSkaterFields[] = {{STATE_INT, kMaskA, offsetof(SkaterFields, helmetSlot), 4}};
constexpr StateField kGoalieFields[] = {
    {STATE_INT, kMaskA, offsetof(GoalieFields, controlWord), 4},
    {STATE_INT, kMaskA, offsetof(GoalieFields, stateFlags), 4},
    {STATE_INT, kMaskA, offsetof(GoalieFields, stepKind), 4},
    {STATE_INT, kMaskA, offsetof(GoalieFields, postSide), 4},
    {STATE_INT, kMaskA, offsetof(GoalieFields, stance), 4},
    {STATE_INT, kMaskA, offsetof(GoalieFields, nextStance), 4},
    {STATE_CHAR, kMaskA, offsetof(GoalieFields, saveMade), 1},
    {STATE_CHAR, kMaskA, offsetof(GoalieFields, puckCovered), 1},
    {STATE_CHAR, kMaskA, offsetof(GoalieFields, poke), 1},
    {STATE_CHAR, kMaskBoth, offsetof(GoalieFields, skateOut), 1},
};
// Three floats and the heading, then the pending save and the two planes as
// aggregates; the snapshot streams (mask 1) skip them all.
constexpr StateField kGoalieAIFields[] = {
    {STATE_FLOAT, kMaskA, offsetof(SGoalieAI, targetX), 4},
    {STATE_FLOAT, kMaskA, offsetof(SGoalieAI, targetZ), 4},
    {STATE_FLOAT, kMaskA, offsetof(SGoalieAI, distance), 4},
    {STATE_ANGLE, kMaskA, offsetof(SGoalieAI, heading), 4},
    {STATE_AGGREGATE, kMaskA, offsetof(SGoalieAI, save), 36},
    {STATE_AGGREGATE, kMaskA, offsetof(SGoalieAI, planes[0]), 16},
    {STATE_AGGREGATE, kMaskA, offsetof(SGoalieAI, planes[1]), 16},
};
// The rows above cover 16 + 36 + 16 + 16 = 84 bytes, so the build stops when a member is added or
// resized ahead of holdTime and the table has to be looked at again.
static_assert(offsetof(SGoalieAI, holdTime) == 4 * 4 + 36 + 16 + 16);

template <size_t N>
void Register(CStateBlock* block, const StateField (&table)[N]) {
  // A refused block is only reported; the object is still constructed.
  if (!CDesyncChecker::AddBlock(block, table, static_cast<int32_t>(N)))
    PRINT_alert("CAIObject::RegisterState - state block of %zu fields refused\n", N);
}

void Unregister(CStateBlock* block) {
  CDesyncChecker::FreeBlock(block);
  *block = CStateBlock{};
}

bool IsFirstTeamHandle(int handle) { return handle < 20 || handle == AI_COACH_0; }

// Net-local base outline (x across, z toward the back) and the frame corners.
constexpr float kOutline[tNet::kOutlinePoints][2] = {
    {-149.302f, -6.104f},  {-159.103f, -38.757f}, {-165.0f, -72.0f},     {-158.585f, -104.218f},
    {-141.0f, -129.0f},    {-111.113f, -150.227f}, {-75.0f, -162.196f},   {-34.445f, -167.179f},
    {37.5f, -167.179f},    {75.0f, -162.196f},     {109.903f, -151.034f}, {141.0f, -129.0f},
    {157.802f, -105.58f},  {165.0f, -72.0f},       {159.578f, -39.731f},  {150.0f, -6.0f}};

constexpr float kFrame[tNet::kFrameSides][2] = {{160.0f, -6.0f},   {160.0f, -130.0f}, {75.0f, -167.0f},
                                                {-75.0f, -167.0f}, {-160.0f, -130.0f}, {-160.0f, -6.0f}};

float Cross(float ax, float az, float bx, float bz) { return ax * bz - az * bx; }

// Each segment's ends lie on different sides of (or on) the other's line.
bool SegmentsCross(const CFVector3& a, const CFVector3& b, const CFVector3& p, const CFVector3& q) {
  const float dx = q.x - p.x, dz = q.z - p.z;
  const float ex = b.x - a.x, ez = b.z - a.z;
  const float s1 = Cross(dx, dz, a.x - p.x, a.z - p.z) * Cross(dx, dz, b.x - p.x, b.z - p.z);
  const float s2 = Cross(ex, ez, p.x - a.x, p.z - a.z) * Cross(ex, ez, q.x - a.x, q.z - a.z);
  // A zero product means an end lies exactly on the other line, and such a touch counts.
  return s1 <= 0.0f && s2 <= 0.0f;
}

// The idle loop of the coaches and of anyone a script lets go.
constexpr int kIdleLoopAnimation = 222;
constexpr int kIdleLoopMode = 17;
constexpr int kFreshPuckFrames = 5;
// Body points of the players' bone list: stick blade and the two hands.
constexpr int kStickBladePoint = 4;
constexpr int kFirstHandPoint = 5;
constexpr int kSecondHandPoint = 6;
constexpr int kFirstHand = 22;

void IdleUpdate(CAIObject*) {}

// A body point of the object's pose for its handedness, (0, 0, 0) without one.
CFVector3 BodyPoint(const CAIObject& object, int point) {
  const auto* player = dynamic_cast<const tPlayer*>(&object);
  float at[4] = {};
  const int points[1] = {point};
  if (SKEL_GetBonePositions(at, points, 1, object.Handle(), player ? player->Handedness() : 0) != 1) return {0, 0, 0};
  return {at[0], at[1], at[2]};
}

}  // namespace

// ---- CAIObject

CAIObject::CAIObject(int handle) {
  fields.handle = static_cast<uint8_t>(handle);
  fields.kind = AI_KIND_NONE;
  fields.skaterWord = AI_NO_SKATER_WORD;
  Register(&block_, kObjectFields);
  prediction.Init(this);
}

CAIObject::~CAIObject() { Unregister(&block_); }

int CAIObject::Levels(Level* out) const {
  out[0] = {"CAIObject", const_cast<AIObjectFields*>(&fields), const_cast<CStateBlock*>(&block_)};
  return 1;
}

// The most derived class is opened first and the base last, so the base is the innermost object.
// The second loop then writes each block and closes its object from the base outward; the
// prediction goes inside the base and DumpOwned inside the most derived class. A goalie makes five
// nested objects.
bool CAIObject::DumpState(CDesyncChecker* stream) {
  if (!stream) return false;
  BeforeDump();
  Level levels[kMaxLevels];
  const int count = Levels(levels);
  bool ok = true;
  // The stream call stands to the left of && ok so that it still runs after a failure, which keeps
  // each BeginObject matched by an EndObject.
  for (int i = count - 1; i >= 0; --i) ok = stream->BeginObject(levels[i].name, levels[i].record) && ok;
  for (int i = 0; i < count; ++i) {
    if (levels[i].block) ok = stream->ProcessBlock(levels[i].block) && ok;
    if (i == 0) ok = prediction.DumpState(stream) && ok;
    if (i == count - 1) ok = DumpOwned(stream) && ok;
    ok = stream->EndObject() && ok;
  }
  return ok;
}

Skater* CAIObject::SkaterRecord() const {
  return fields.skaterWord == AI_NO_SKATER_WORD ? nullptr : SKATER_Get(static_cast<int>(fields.skaterWord));
}

CAngle CAIObject::HeadingTo(const CFVector3& point) const {
  const CFVector3 at = Position();
  return CAngle(std::atan2(point.x - at.x, point.z - at.z));
}

CFVector3 CAIObject::PredictPosition(float t) const {
  const Vector4& at = trajectory_.keys[0];
  const Vector4& v = trajectory_.keys[1];
  // Key 0 is the position and key 1 the velocity. The prediction is a straight line that cannot go
  // below height 0: height 10 with vertical speed -30 gives 0, not -5, at t = 0.5.
  return {at.x + t * v.x, std::fmax(0.0f, at.y + t * v.y), at.z + t * v.z};
}

CFVector3 CAIObject::Position() const {
  const Vector4& at = trajectory_.keys[0];
  return {at.x, at.y, at.z};
}

void CAIObject::SetPosition(const CFVector3& at) {
  trajectory_.keys[0] = {at.x, at.y, at.z, 1.0f};
  // Zeroing the velocity key keeps Speed and PredictPosition from carrying on the motion the
  // object had before it was moved.
  trajectory_.keys[1] = {0, 0, 0, 0};
}

float CAIObject::Speed() const {
  const Vector4& v = trajectory_.keys[1];
  return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
}

// Both speeds are projected on the direction toward the other object, using headings rather than
// the direction of the velocities. Head-on at 10 each, the projections are 10 and -10 and the
// result is 20; a negative result means the gap grows.
float CAIObject::ClosingSpeed(const CAIObject& other) const {
  const CAngle toOther = AI_AngleTo(*this, other);
  const float mine = std::cos((toOther - Heading()).Value()) * Speed();
  const float theirs = std::cos((toOther - other.Heading()).Value()) * other.Speed();
  return mine - theirs;
}

void CAIObject::LinkActionState() { action_ = ACTION_GetState(fields.handle); }

void CAIObject::ClearActionState() {
  if (action_) *action_ = ActionState{};
}

bool CAIObject::IsPlayerStateBusy() const {
  return action_ && ((action_->flags & (ACTION_INITIATOR | ACTION_RECEIVER)) != 0 || action_->pending != nullptr);
}

void CAIObject::SetPartner(const CAIObject& other) {
  if (action_) action_->partner = static_cast<uint8_t>(((other.Handle() & 0x7F) << 1) | 1);
}

void CAIObject::ClearPartner() {
  if (action_) action_->partner = ACTION_NO_PARTNER;
}

// Handle and kind are the object's identity and survive. The action record and figure links are
// dropped, so they have to be linked again, as the Resync versions do.
void CAIObject::Clear() {
  const uint8_t handle = fields.handle;
  const int32_t kind = fields.kind;
  fields = AIObjectFields{};
  fields.handle = handle;
  fields.kind = kind;
  fields.skaterWord = AI_NO_SKATER_WORD;
  prediction.Init(this);
  action_ = nullptr;
  figure_ = nullptr;
}

void CAIObject::Bind() {
  LinkActionState();
  fields.active = 1;
  fields.offIce = 1;
  fields.offIceCollisions = 1;
  fields.scriptControlled = 0;
  fields.teamIndex = IsFirstTeamHandle(fields.handle) ? 0 : 1;
}

// The active byte is restored state that nothing rebuilds: the clear would
// leave every player out of play after a restore, so it is kept.
void CAIObject::Resync() {
  const uint8_t active = fields.active;
  Clear();
  fields.active = active;
  LinkActionState();
  // Each team has 20 handles: 7 gives team 0, 27 gives team 1, and 40 upward gives 2 or more.
  // Coaches and the referee write their own team index after this.
  fields.teamIndex = static_cast<uint8_t>(fields.handle / 20);
  fields.scriptControlled = 0;
  fields.frameCountdown = 0;
  fields.offIce = 0;
  fields.offIceCollisions = 0;
}

void CAIObject::SetRadiusAndSkater(float radius, bool withSkater) {
  fields.radius = radius;
  fields.skaterWord = withSkater && SKATER_Get(fields.handle) ? fields.handle : AI_NO_SKATER_WORD;
}

bool CAIObject::HasPuck() const {
  const Skater* carrier = SKATER_GetCarrier();
  // The carrier is tested for null first, because with no carrier an object without a skater
  // record would otherwise compare null with null and seem to have the puck.
  return carrier && carrier == SkaterRecord();
}

bool CAIObject::IsTeamInPossession() const {
  const Skater* carrier = SKATER_GetCarrier();
  return carrier && carrier->team == fields.teamIndex;
}

// Mode 0 also clears the shot and mode 1 also sets the puck's control state; any other mode does
// only the common steps. SetOwner is given no owner here, which resets the puck-receive state too.
// A null puck changes nothing.
void CAIObject::ReleasePuck(tPuck* puck, int mode) {
  if (!puck) return;
  const CFVector3 at = puck->Position();
  PRINT_print(PRINT_GENERAL, "CAIObject::ReleasePuck - object %d lets the puck go at (%.0f, %.0f, %.0f)\n", fields.handle,
              at.x, at.y, at.z);
  if (mode == 0) SHOT_Clear();
  RULES_OnPuckReleased();
  SKATER_ReleasePuck();
  puck->SetOwner(AI_HANDLE_NONE);
  puck->fields.frameCountdown = g_MatchTuning.postReleaseDelay;
  if (fields.kind == AI_KIND_SKATER)
    if (ShotMachine* machine = SHOTM_Get(fields.handle)) machine->Abort();
  if (mode == 1) {
    // Control state 3 followed by 4 gives state 6; any other pair gives 0.
    const bool pokedLoose = g_PlayGlob.previousControlState == 3 && g_PlayGlob.controlState == 4;
    PUCK_SetControlState(pokedLoose ? 6 : 0);
  }
}

void CAIObject::OnTakePuck(tPuck* puck) {
  if (!puck) return;
  puck->puck.zoneEntryReported = 0;
  // A referee can take the puck without becoming the carrier and without a user being assigned to
  // him.
  if (fields.kind == AI_KIND_REFEREE) return;
  SKATER_SetCarrier(SkaterRecord());
  // A user of the receiver's team takes the new carrier over.
  USERASS_AutoAssign(fields.handle);
}

// A skater or goalie whose action record has move class 0 passes, unless he has already owned the
// puck for more than five receive frames.
bool CAIObject::CheckPuckRecord() const {
  if (fields.kind != AI_KIND_SKATER && fields.kind != AI_KIND_GOALIE) return false;
  const SolverAnimData* record = static_cast<const tPlayer*>(this)->actionRecord;
  if (!record || record->moveClass != 0) return false;
  const tPuck* puck = AI_GetPuck();
  const bool owns = puck && puck->puck.owner == fields.handle;
  return !(owns && CPuckReceive::FrameCount() > kFreshPuckFrames);
}

float CAIObject::CountOpposingGoalieFlags() const {
  // A team index above 1 has no opponent: 1 - 2 would ask for team -1.
  if (fields.teamIndex > 1) return 0.0f;
  const int opponent = 1 - fields.teamIndex;
  const CAIObject* goalie = AI_GetObject(MATCH_GetOnIce(opponent).slots[0]);
  const RoleRecord* position = goalie && goalie->Kind() == AI_KIND_GOALIE ? SKATER_GetRole(goalie->Handle()) : nullptr;
  if (!position) return 0.0f;
  const uint8_t f = position->flags;
  // Bits 0x04 and 0x40 count as one, so the result runs from 0 to 4: flags 0x47 give 3.
  const int count = ((f & 0x01) != 0) + ((f & 0x80) != 0) + ((f & 0x02) != 0) + ((f & (0x04 | 0x40)) != 0);
  return static_cast<float>(count);
}

void CAIObject::FinishAnimation() {
  LocoAnimNode* node = LOCO_GetAnimNode(fields.handle);
  if (!node || node->animation < 0) return;
  // The flag has to be set before the timeout check, since an end callback such as OnIdleLoopEnd
  // does nothing on a node without it.
  node->flags |= LOCO_NODE_FINISHED;
  // The goalie's own end handling comes with his saves; until then his
  // animations end as everyone's do.
  CLocomotion::CheckTimeout(node);
}

void CAIObject::PlayIdleLoop() {
  if (action_) action_->flags &= ~ACTION_ANIMATING;
  AI_SetLocomotionState(this, kIdleLoopAnimation, kIdleLoopMode, 1.0f, 0.0f, 0.0f, OnIdleLoopEnd, IdleUpdate);
  if (action_) action_->flags |= ACTION_ANIMATING;
}

// PlayIdleLoop passes this as the end callback, so the loop starts again each time its node
// finishes, unless the node is marked to stop.
void CAIObject::OnIdleLoopEnd(LocoAnimNode* node) {
  if (!node || !(node->flags & LOCO_NODE_FINISHED) || node->stop) return;
  if (CAIObject* owner = AI_GetObject(node->handle)) owner->PlayIdleLoop();
}

CFVector3 CAIObject::GetStickPoint() const { return BodyPoint(*this, kStickBladePoint); }

CFVector3 CAIObject::GetHandPoint(int which) const {
  return BodyPoint(*this, which == kFirstHand ? kFirstHandPoint : kSecondHandPoint);
}

// ---- tPuck

tPuck::tPuck(int handle) : CAIObject(handle) {
  fields.kind = AI_KIND_PUCK;
  Register(&puckBlock_, kPuckFields);
  puck.owner = AI_HANDLE_NONE;
  puck.held = 1;
  // The control-state code is given the address of this puck's field, so the puck must stay in
  // place until its destructor unbinds it. Clear overwrites the record in place and so keeps the
  // address valid.
  PUCK_BindControlState(&puck.controlState);
}

tPuck::~tPuck() {
  PUCK_BindControlState(nullptr);
  Unregister(&puckBlock_);
}

int tPuck::Levels(Level* out) const {
  const int n = CAIObject::Levels(out);
  out[n] = {"tPuck", const_cast<PuckFields*>(&puck), const_cast<CStateBlock*>(&puckBlock_)};
  return n + 1;
}

void tPuck::Clear() {
  CAIObject::Clear();
  puck = PuckFields{};
  puck.owner = AI_HANDLE_NONE;
  puck.held = 1;
}

void tPuck::Bind() {
  fields.radius = AI_PUCK_RADIUS;
  puck.overTheBoards = 0;
  CAIObject::Bind();
  trajectory_.Reset();
  SetPosition({0, 0, 0});
  puck.state = 0;
  puck.lodgedFrames = 0;
  puck.held = 1;
}

void tPuck::Resync() {
  CAIObject::Resync();
  puck.owner = AI_HANDLE_NONE;
  puck.controlState = 0;
  puck.lodgedFrames = 0;
  puck.overTheBoards = 0;
  puck.zoneEntryReported = 0;
  fields.radius = AI_PUCK_RADIUS;
  trajectory_.Reset();
  fields.active = 1;
  SetPosition({0, 0, 0});
  puck.state = 0;
  puck.held = 1;
  fields.skaterWord = AI_NO_SKATER_WORD;
}

// Owner and puck-receive state change together: a negative handle is stored as AI_HANDLE_NONE and
// resets the receive state, any other starts it with that skater's record.
void tPuck::SetOwner(int handle) {
  puck.owner = handle < 0 ? AI_HANDLE_NONE : handle;
  if (handle < 0)
    CPuckReceive::Reset();
  else
    CPuckReceive::OnReceive(SKATER_Get(handle));
}

// Each call counts as one frame, so it should be called once per frame. It counts while play is
// live, nobody owns the puck and its height lies strictly between stickHeight - 4 and
// kLodgedHeight. One call that fails a condition sets the count back to 0.
bool tPuck::IsLodged() {
  const float height = Height();
  if (AI_IsPlayLive() && puck.owner < 0 && height < kLodgedHeight && height > g_MatchTuning.stickHeight - 4.0f) {
    ++puck.lodgedFrames;
    return puck.lodgedFrames > kLodgedFrames;
  }
  puck.lodgedFrames = 0;
  return false;
}

// ---- tNet

tNet::tNet(int handle) : CAIObject(handle) {
  fields.kind = AI_KIND_NET;
  // Binding places the net from the goal line in g_RinkExtents, which is 0 until
  // AIARENA_SetRinkSize has run; a net constructed before that needs Bind or Resync afterwards.
  Bind();
}

tNet::~tNet() { delete collisionGroup_; }

void tNet::CreateCollisionGroup() {
  // The model has its goal line at z = 0 and the net behind it toward -z;
  // the +z net is turned half a turn.
  const bool atPlusZ = fields.handle == AI_NET_1;
  Matrix4 placement = g_IdentityMatrix4;
  // Negating x and z together turns the model about the vertical axis; negating z alone would
  // mirror it.
  placement(0, 0) = placement(2, 2) = atPlusZ ? -1.0f : 1.0f;
  placement(3, 2) = atPlusZ ? g_RinkExtents.goalLine : -g_RinkExtents.goalLine;
  delete collisionGroup_;
  collisionGroup_ = COLLIDE_CreateNetGroup(placement);
  // An empty group is dropped, so a group kept here has at least one item.
  if (collisionGroup_ && collisionGroup_->itemCount == 0) {
    delete collisionGroup_;
    collisionGroup_ = nullptr;
  }
}

void tNet::Place() {
  // With the goal line at 4176 the nets stand at z = 4166 and -4166. BuildGeometry reads the
  // position back, so it has to come after SetPosition.
  const float z = g_RinkExtents.goalLine - kNetInset;
  const bool atPlusZ = fields.handle == AI_NET_1;
  SetPosition({0, 0, atPlusZ ? z : -z});
  trajectory_.angles[0] = atPlusZ ? g_Angle180 : g_Angle0;
  BuildGeometry();
}

// The class's tag with no block of its own.
int tNet::Levels(Level* out) const {
  const int n = CAIObject::Levels(out);
  out[n] = {"tNet", const_cast<tNet*>(this), nullptr};
  return n + 1;
}

void tNet::BuildGeometry() {
  // Heading 0 at the -z end; the +z net is turned half a turn.
  const CFVector3 at = Position();
  // The sign is applied to x and z alike, which is the half turn: the local point (-165, -72) of
  // the +z net at 4166 lands at (165, 4238).
  const float turn = fields.handle == AI_NET_1 ? -1.0f : 1.0f;
  centroid_ = {0, 0, 0};
  for (int i = 0; i < kOutlinePoints; ++i) {
    outline_[i] = {at.x + turn * kOutline[i][0], 0.0f, at.z + turn * kOutline[i][1]};
    // The factor is 1/16 for the sixteen outline points, so the centroid is their average; another
    // number of points needs another factor.
    centroid_.x += outline_[i].x * 0.0625f;
    centroid_.z += outline_[i].z * 0.0625f;
  }
  for (int i = 0; i < kFrameSides; ++i) frame_[i] = {at.x + turn * kFrame[i][0], 0.0f, at.z + turn * kFrame[i][1]};
  for (int i = 0; i < kFrameSides; ++i) {
    const CFVector3& to = frame_[(i + 1) % kFrameSides];
    const float dx = to.x - frame_[i].x, dz = to.z - frame_[i].z;
    const float length = std::sqrt(dx * dx + dz * dz);
    // The normals point out of the net: the first side of the -z net runs (0, -124) and gives (1,
    // 0, 0). The corners are distinct constants, so the length is not 0.
    frameNormal_[i] = {-dz / length, 0.0f, dx / length};
  }
  float halfX = 0, halfZ = 0;
  for (const CFVector3& p : outline_) {
    halfX = std::fmax(halfX, std::fabs(p.x - centroid_.x));
    halfZ = std::fmax(halfZ, std::fabs(p.z - centroid_.z));
  }
  // The layout is centre, then half extents, with height from 0 to 192. The half extents are the
  // farthest outline distances from the centroid, so the box holds the whole outline but may reach
  // past it on the nearer side.
  const float box[8] = {centroid_.x, 96.0f, centroid_.z, 0.0f, halfX, 96.0f, halfZ, 0.0f};
  std::copy(std::begin(box), std::end(box), box_);
  // The mouth lies behind the goal line on the net's end; its normal faces centre ice.
  mouthZ_ = turn * -(g_RinkExtents.goalLine + kMouthBehindGoalLine);
  mouthNormalZ_ = turn;
}

void tNet::Bind() {
  CAIObject::Bind();
  trajectory_.Reset();
  Place();
}

void tNet::Resync() {
  CAIObject::Resync();
  trajectory_.Reset();
  fields.active = 1;
  Place();
  fields.skaterWord = AI_NO_SKATER_WORD;
}

int tNet::CrossesOutline(const CFVector3& from, const CFVector3& to, int open) const {
  // With open equal to 1 the loop ends before kMouthEdge, so a segment through that edge is not
  // reported. The result is the first crossed edge in outline order, which need not be the one
  // nearest to from.
  const int edges = open == 1 ? kMouthEdge : kOutlinePoints;
  for (int i = 0; i < edges; ++i)
    if (SegmentsCross(from, to, outline_[i], outline_[(i + 1) % kOutlinePoints])) return i;
  return -1;
}

bool tNet::CrossesMouth(const CFVector3& from, const CFVector3& to) const {
  const float dz = to.z - from.z;
  const CFVector3 d = VEC3_Sub(to, from);
  if (d.Length() == 0.0f) return false;
  // Only a segment running into the net, against the mouth's normal.
  if (dz * mouthNormalZ_ >= 0.0f) return false;
  // The direction test has already ruled out dz = 0, so the division is defined. For the -z net
  // with its mouth at -4196, a move from z -4100 to -4300 gives t = 0.48.
  const float t = (mouthZ_ - from.z) / dz;
  if (!(t >= 0.0f && t <= 1.0f)) return false;
  const float x = from.x + t * d.x;
  const float y = from.y + t * d.y;
  const float centreX = Position().x;
  return std::fabs(x - centreX) <= kMouthHalfWidth && y >= kMouthLow && y <= kMouthHigh;
}

// ---- tThinkingBiped

tThinkingBiped::tThinkingBiped(int handle) : CAIObject(handle) { Register(&bipedBlock_, kBipedFields); }

tThinkingBiped::~tThinkingBiped() { Unregister(&bipedBlock_); }

int tThinkingBiped::Levels(Level* out) const {
  const int n = CAIObject::Levels(out);
  out[n] = {"tThinkingBiped", const_cast<BipedFields*>(&biped), const_cast<CStateBlock*>(&bipedBlock_)};
  return n + 1;
}

void tThinkingBiped::Clear() {
  CAIObject::Clear();
  biped.side = 0;
}

// Side 1 attacks AI_NET_1 at the +z end and defends AI_NET_0; any other side is the reverse. The
// nets are kept with the team's coach, where the players read them, so one member's call changes
// them for the whole team. A team index above 1 stores only the side.
void tThinkingBiped::SetSide(int side) {
  biped.side = static_cast<uint8_t>(side);
  if (fields.teamIndex > 1) return;
  if (tCoach* coach = AI_GetCoach(fields.teamIndex)) {
    coach->coach.attackedNet = side == 1 ? AI_NET_1 : AI_NET_0;
    coach->coach.defendedNet = side == 1 ? AI_NET_0 : AI_NET_1;
  }
}

void tThinkingBiped::LinkFigureAndAnimation() {
  figure_ = RENDER_GetPlayerObject(fields.handle);
  AITRAJ_BindSkeleton(fields.handle, fields.handle);
  const CPlayerAnimRequestManager* manager = ANIM_GetPlayerRequestManagerA();
  // Without a manager or request the pointer stays null and CurrentNode answers null. Otherwise
  // the queue is emptied so that nothing queued before this link plays on.
  request_ = manager ? manager->GetRequest(fields.handle) : nullptr;
  if (!request_) return;
  request_->SetCallbacks(&g_ZYVTimer.simClock, &g_ZYVTimer.interpolatedClock);
  request_->ClearQueue();
}

CAnimQueueItem* tThinkingBiped::CurrentNode() const { return request_ ? request_->head : nullptr; }

tNet* tThinkingBiped::GetAttackedNet() const { return AI_GetNet(0); }

tNet* tThinkingBiped::GetDefendedNet() const { return AI_GetNet(0); }

void tThinkingBiped::Bind() {
  LinkFigureAndAnimation();
  SetRadiusAndSkater(AI_BIPED_RADIUS, fields.handle <= AI_REFEREE);
  // This has to come before the two calls that depend on it: ClearActionState needs the linked
  // action record and SetSide the team index.
  CAIObject::Bind();
  ClearActionState();
  trajectory_.Reset();
  SetSide(IsFirstTeamHandle(fields.handle) ? 0 : 1);
}

void tThinkingBiped::Resync() {
  CAIObject::Resync();
  ClearActionState();
  trajectory_.Reset();
  // The clear inside CAIObject::Resync dropped the radius, the skater word and the figure, so they
  // are set again here.
  SetRadiusAndSkater(AI_BIPED_RADIUS, fields.handle <= AI_REFEREE);
  LinkFigureAndAnimation();
  const bool ends = GAME_GetEndsFlag();
  // Team 0 gets side 1 when the ends flag is set and team 1 when it is not, so the two teams are
  // on opposite sides; a team index of 2 gets side 0.
  const bool flipped = (fields.teamIndex == 0 && ends) || (fields.teamIndex == 1 && !ends);
  SetSide(flipped ? 1 : 0);
}

// ---- tCoach and tCrowdGuy

tCoach::tCoach(int handle) : tThinkingBiped(handle) {
  fields.kind = AI_KIND_COACH;
  Register(&coachBlock_, kCoachFields);
}

tCoach::~tCoach() { Unregister(&coachBlock_); }

tNet* tCoach::GetAttackedNet() const { return coach.attackedNet == AI_NET_1 ? AI_GetNet(1) : AI_GetNet(0); }

tNet* tCoach::GetDefendedNet() const { return coach.defendedNet == AI_NET_1 ? AI_GetNet(1) : AI_GetNet(0); }

int tCoach::Levels(Level* out) const {
  const int n = tThinkingBiped::Levels(out);
  out[n] = {"tCoach", const_cast<CoachFields*>(&coach), const_cast<CStateBlock*>(&coachBlock_)};
  return n + 1;
}

void tCoach::Resync() {
  tThinkingBiped::Resync();
  fields.active = 1;
  const float x = g_RinkExtents.bigRink ? kCoachXBigRink : kCoachX;
  const CFVector3 at{x, kHeight, fields.handle == AI_COACH_0 ? kCoachZ : -kCoachZ};
  SetPosition(at);
  // The base resync derived the team index from the handle divided by 20, so the coach's own team
  // is written after it.
  fields.teamIndex = fields.handle == AI_COACH_0 ? 0 : 1;
  PlaceAndIdle(at);
}

void tCoach::PlaceAndIdle(const CFVector3& point) {
  const CAngle facing = BENCH_GetFacing();
  SetPosition(point);
  trajectory_.angles[0] = facing;
  if (CAITrajectory* trajectory = AITRAJ_Get(fields.handle)) {
    trajectory->InitPosition(point.x, point.y, point.z);
    // Current and previous facing get the same value, so no turn from an older facing is left
    // over. Position and facing go both to the object's own keys and to the trajectory record to
    // keep the two in agreement.
    trajectory->state.facing = trajectory->state.previousFacing = facing;
    trajectory->SetHeading(facing);
    trajectory->SetSpeed(0.0f);
  }
  PlayIdleLoop();
}

tCrowdGuy::tCrowdGuy(int handle) : tThinkingBiped(handle) { fields.kind = AI_KIND_CROWD_GUY; }

int tCrowdGuy::Levels(Level* out) const {
  const int n = tThinkingBiped::Levels(out);
  out[n] = {"tCrowdGuy", const_cast<tCrowdGuy*>(this), nullptr};
  return n + 1;
}

void tCrowdGuy::Resync() {
  tThinkingBiped::Resync();
  fields.active = 0;
  SetPosition({0, 0, 0});
}

// ---- tCanSkate and tReferee

tCanSkate::tCanSkate(int handle) : tThinkingBiped(handle) { Register(&canSkateBlock_, kCanSkateFields); }

tCanSkate::~tCanSkate() { Unregister(&canSkateBlock_); }

int tCanSkate::Levels(Level* out) const {
  const int n = tThinkingBiped::Levels(out);
  out[n] = {"tCanSkate", const_cast<CanSkateFields*>(&canSkate), const_cast<CStateBlock*>(&canSkateBlock_)};
  return n + 1;
}

void tCanSkate::ResetSkatingFields() {
  canSkate = CanSkateFields{};
  canSkate.spacingFactor = 1.0f;
  for (int i = 0; i < 6; ++i) scratch[i] = 0;
  scratch[6] = -1;
}

void tCanSkate::Clear() {
  tThinkingBiped::Clear();
  ResetSkatingFields();
}

void tCanSkate::ResetBody() {
  // The scale comes from the figure, so this must run after LinkFigureAndAnimation; without a
  // figure it is 1.
  const float size = figure_ ? figure_->bodyScale : 1.0f;
  const float extents[4] = {kBodyLength * size, kBodyHeight * size, kBodyWidth * size, 0.0f};
  std::copy(std::begin(extents), std::end(extents), bodyExtents);
  const float rotation[4] = {0, 0, 0, 1};
  std::copy(std::begin(rotation), std::end(rotation), bodyRotation);
  const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  std::copy(std::begin(identity), std::end(identity), bodyMatrix);
}

void tCanSkate::Bind() {
  canSkate.controller = -1;
  tThinkingBiped::Bind();
  ResetBody();
}

void tCanSkate::Resync() {
  tThinkingBiped::Resync();
  ResetSkatingFields();
  // This has to follow the reset of the skating fields, which would otherwise leave a user number
  // in place.
  canSkate.controller = -1;
  ResetBody();
}

void tCanSkate::BeforeDump() {
  // DumpState calls this before streaming, so the block carries the id of the animation at the
  // head of the queue; with an empty queue the last id stays.
  const CAnimQueueItem* node = CurrentNode();
  if (node) canSkate.animationId = node->userValue;
}

// Gives each edge a unit normal that points out of the triangle for the corner order the
// UpdateReachZone versions use. At heading 0 and least reach, the edge from (-60, -48) to (0, 96)
// is (60, 144) with length 156, and its normal is about (-0.92, 0, 0.38). An edge of zero length
// gets a zero normal.
void tCanSkate::SetReachEdges() {
  for (int i = 0; i < 3; ++i) {
    const CFVector3& from = reachZone[i].point;
    const CFVector3& to = reachZone[(i + 1) % 3].point;
    float ex = to.x - from.x, ez = to.z - from.z;
    const float length = std::sqrt(ex * ex + ez * ez);
    if (length > 0.0f) {
      ex /= length;
      ez /= length;
    }
    reachZone[i].normal = {-ez, 0.0f, ex};
  }
}

// Builds a triangle with two corners 48 units behind the body and 60 to either side, and a tip in
// the direction of the stick heel at least 96 units away. The direction follows the stick and not
// the heading, so the whole triangle swings with it.
void tCanSkate::UpdateReachZone() {
  const CFVector3 at = Position();
  const auto* player = dynamic_cast<const tPlayer*>(this);
  float heel[4] = {};
  const int points[1] = {kStickHeelPoint};
  const bool posed =
      SKEL_GetBonePositions(heel, points, 1, fields.handle, player ? player->Handedness() : 0) == 1;
  // Without a pose the stick is taken to lie straight ahead at the least reach.
  float dx = posed ? heel[0] - at.x : std::sin(Heading().Value());
  float dz = posed ? heel[2] - at.z : std::cos(Heading().Value());
  float length = std::sqrt(dx * dx + dz * dz);
  if (length > 0.0f) {
    dx /= length;
    dz /= length;
  } else {
    // A heel exactly above or below the position gives no direction, so the heading is used.
    dx = std::sin(Heading().Value());
    dz = std::cos(Heading().Value());
  }
  length = std::fmax(posed ? length : 0.0f, kLeastReach);
  const float px = -dz, pz = dx;
  reachZone[0].point = {at.x + kReachHalfWidth * px - kReachBehind * dx, at.y,
                        at.z + kReachHalfWidth * pz - kReachBehind * dz};
  reachZone[1].point = {at.x + length * dx, at.y, at.z + length * dz};
  reachZone[2].point = {at.x - kReachHalfWidth * px - kReachBehind * dx, at.y,
                        at.z - kReachHalfWidth * pz - kReachBehind * dz};
  SetReachEdges();
}

tReferee::tReferee(int handle) : tCanSkate(handle) {
  fields.kind = AI_KIND_REFEREE;
  Register(&refereeBlock_, kRefereeFields);
}

tReferee::~tReferee() { Unregister(&refereeBlock_); }

int tReferee::Levels(Level* out) const {
  const int n = tCanSkate::Levels(out);
  out[n] = {"tReferee", const_cast<RefereeFields*>(&referee), const_cast<CStateBlock*>(&refereeBlock_)};
  return n + 1;
}

void tReferee::Clear() {
  CAIObject::Clear();
  referee.flag = 0;
}

void tReferee::Bind() {
  canSkate.controller = -1;
  tThinkingBiped::Bind();
  SetPosition({0, 0, 0});
  trajectory_.angles[0] = g_Angle0;
}

void tReferee::Resync() {
  tCanSkate::Resync();
  fields.active = 1;
  fields.teamIndex = 2;
  SetPosition({0, 0, 0});
}

int tReferee::GetSkatingMode(SkatingModeView& view) const {
  const tPuck* puck = AI_GetPuck();
  if (view.arrived || !puck) return SKATE_KEEP;
  // The angle between the way to the target and the way to the puck decides, so that he faces the
  // puck while moving. Below 80 degrees he skates forward and from 100 backward. The band between
  // keeps the current mode, which stops it flipping back and forth around a right angle.
  const float turn = CAngle::Magnitude(HeadingTo(view.target) - HeadingTo(puck->Position())).Value();
  if (turn < g_Angle90.Value() - g_Angle10.Value()) return SKATE_FORWARD;
  if (turn < g_Angle90.Value() + g_Angle10.Value()) return SKATE_KEEP;
  return SKATE_BACKWARD;
}

void tReferee::UpdateReachZone() {
  const CFVector3 at = Position();
  const float h = Heading().Value();
  const float fx = std::sin(h), fz = std::cos(h);
  // This is the heading turned toward +x at heading 0. The corners, (-48, 0), (0, 48) and (48, 0)
  // there, run in the same order as a skater's, as SetReachEdges needs for outward normals.
  const float sx = std::cos(h), sz = -std::sin(h);
  reachZone[0].point = {at.x - kRefereeReach * sx, at.y, at.z - kRefereeReach * sz};
  reachZone[1].point = {at.x + kRefereeReach * fx, at.y, at.z + kRefereeReach * fz};
  reachZone[2].point = {at.x + kRefereeReach * sx, at.y, at.z + kRefereeReach * sz};
  SetReachEdges();
}

// ---- tPlayer, tSkater, tGoalie

tPlayer::tPlayer(int handle) : tCanSkate(handle) { Register(&playerBlock_, kPlayerFields); }

tPlayer::~tPlayer() { Unregister(&playerBlock_); }

int tPlayer::Levels(Level* out) const {
  const int n = tCanSkate::Levels(out);
  out[n] = {"tPlayer", const_cast<PlayerFields*>(&player), const_cast<CStateBlock*>(&playerBlock_)};
  return n + 1;
}

void tPlayer::Clear() {
  tCanSkate::Clear();
  player = PlayerFields{};
  const int32_t initial[4] = {1, 3, 0, 0};
  std::copy(std::begin(initial), std::end(initial), stickValues);
  actionRecord = nullptr;
}

// Binds as a biped (the body waits for a resync) but, like every skating
// object, starts with no user: Clear leaves the controller at 0, user 0.
void tPlayer::Bind() {
  canSkate.controller = -1;
  tThinkingBiped::Bind();
  SetPosition({0, 0, 0});
  trajectory_.angles[0] = g_Angle0;
  const int32_t initial[4] = {1, 3, 0, 0};
  std::copy(std::begin(initial), std::end(initial), stickValues);
  actionRecord = nullptr;
}

// The line changes read the tactician's speed mode as the player's action:
// a stopped player does not tire, a sprinter tires twice as fast.
void tPlayer::UpdateFrame() {
  Skater* record = SkaterRecord();
  const CTactician* tactician = TACTICIAN_Get(Handle());
  if (record && record->object) record->object->action = tactician ? tactician->fields.speedMode : SPEED_STOP;
  LINECHG_UpdatePlayer(record);
}

void tPlayer::Resync() {
  tCanSkate::Resync();
  actionRecord = nullptr;
  player.fighting = 0;
}

tNet* tPlayer::GetAttackedNet() const {
  // The nets are read through the team's coach, so a change of side reaches every player at once.
  // Without a coach the answer is null, which GetSkatingMode tests for.
  const tCoach* coach = AI_GetCoach(fields.teamIndex);
  return coach ? coach->GetAttackedNet() : nullptr;
}

tNet* tPlayer::GetDefendedNet() const {
  const tCoach* coach = AI_GetCoach(fields.teamIndex);
  return coach ? coach->GetDefendedNet() : nullptr;
}

int tPlayer::Handedness() const {
  // Handle 27 reads team 27 / 20 = 1 and player 27 % 20 = 7.
  const GameSetupPlayer& entry = g_GameSetup.data.teams[fields.handle / 20 % 2].players[fields.handle % 20];
  return ROSTER_Handedness(entry);
}

// A player passes only if his countdown has run out, no action, interaction or choreography phase
// listed here holds him, and the puck is less than Reach away. The distance is taken on the ground
// plane; the puck's height is not considered.
bool tPlayer::CanPlayPuck(const CFVector3& puck) const {
  if (fields.frameCountdown > 0) return false;
  if (action_) {
    constexpr uint32_t kRulesOut = ACTION_BODY_CHECK | ACTION_STICK_CHECK | ACTION_FLAG_2 | ACTION_BODY_DRIVEN;
    if (action_->flags & kRulesOut) return false;
    switch (action_->stateKind) {
      case 1: case 4: case 7: case 8: case 9: case 10: return false;
      default: break;
    }
  }
  if (IsPlayerStateBusy()) return false;
  if (canSkate.choreography && canSkate.choreographyPhase == 2) return false;
  const RoleRecord* position = SKATER_GetRole(fields.handle);
  // The unavailable mark rules out only players without a user; a controller of 0 or more skips
  // it.
  if (canSkate.controller < 0 && position && position->unavailable != 0) return false;
  const CFVector3 at = Position();
  const float dx = puck.x - at.x, dz = puck.z - at.z;
  return std::sqrt(dx * dx + dz * dz) < Reach();
}

tSkater::tSkater(int handle) : tPlayer(handle) {
  fields.kind = AI_KIND_SKATER;
  Register(&skaterBlock_, kSkaterFields);
}

tSkater::~tSkater() { Unregister(&skaterBlock_); }

int tSkater::Levels(Level* out) const {
  const int n = tPlayer::Levels(out);
  out[n] = {"tSkater", const_cast<SkaterFields*>(&skater), const_cast<CStateBlock*>(&skaterBlock_)};
  return n + 1;
}

float tSkater::Reach() const { return kReachUnit * g_MatchTuning.reachFactor; }

float tSkater::GetMass() const {
  if (IsPlayerStateBusy()) return kBusyMass;
  const GameSetupPlayer& entry = g_GameSetup.data.teams[fields.handle / 20 % 2].players[fields.handle % 20];
  const float mass = static_cast<float>(ROSTER_Weight(entry)) * kPoundsToMass;
  // A 200-pound player has a mass of 200 * 0.4545 = 90.9, or 136.4 while the body-check flag is
  // set. A player in an interaction has already returned kBusyMass, whatever his weight.
  return action_ && (action_->flags & ACTION_BODY_CHECK) ? mass * kCheckMassFactor : mass;
}

namespace {

// The skater's engagement with the play: the action flags that rule a check
// out (flag 0x40 only unless the animation may be interrupted, for the
// first form).
bool Engageable(const tSkater& skater, bool idle) {
  if (skater.fields.scriptControlled) return false;
  const bool user = skater.canSkate.controller >= 0;
  if (user && g_UserContextFlag) return false;
  // Bit 0 holds skaters with a user and bit 1 those without: holdFlags of 2 stops only a skater
  // without a user.
  if (skater.canSkate.holdFlags & (user ? 1 : 2)) return false;
  const ActionState* action = skater.Action();
  if (!action || skater.IsPlayerStateBusy() || (action->partner & 1) != 0) return false;
  if (!SKATER_GetRole(skater.Handle())) return false;
  constexpr uint32_t kRulesOut = ACTION_BODY_CHECK | ACTION_STICK_CHECK | ACTION_FLAG_8 | ACTION_FLAG_20;
  if (action->flags & kRulesOut) return false;
  if (!(action->flags & ACTION_ANIMATING)) return true;
  return !idle && (action->flags & ACTION_INTERRUPTIBLE);
}

// 2 when the turn is beyond a right angle by more than 10 degrees, 1 within 10 degrees of it, else 0.
int ByRightAngle(float turn) {
  if (turn > g_Angle90.Value() + g_Angle10.Value()) return 2;
  if (turn > g_Angle90.Value() - g_Angle10.Value()) return 1;
  return 0;
}

float Turn(CAngle a, CAngle b) { return CAngle::Magnitude(a - b).Value(); }

}  // namespace

namespace {

// The tests use greater-than, so ratings 4, 5 and 11 count from 90 upward and rating 0 from 92.
constexpr int kTopRating = 89;
constexpr int kTopRating0 = 91;
constexpr int kTopBase = 90;

int BaseRating(const CAIObject& player, int index) { return PLAYER_GetRating(player.SkaterRecord(), index, true); }

}  // namespace

bool tSkater::HasTopRating4() const { return BaseRating(*this, 4) > kTopRating; }
bool tSkater::HasTopRating5() const { return BaseRating(*this, 5) > kTopRating; }
bool tSkater::HasTopRating11() const { return BaseRating(*this, 11) > kTopRating; }
bool tSkater::HasTopRating0() const { return BaseRating(*this, 0) > kTopRating0; }

int tSkater::GetTopRatingOf4And5() const {
  // Both ratings are measured from 90, and a tie goes to rating 4: 93 and 95 become 3 and 5 and
  // give 2, 93 and 93 give 1, and two ratings below 90 give 0.
  const int a = BaseRating(*this, 4) - kTopBase;
  const int b = BaseRating(*this, 5) - kTopBase;
  if (a >= 0 && a >= b) return 1;
  if (b >= 0 && b > a) return 2;
  return 0;
}

bool tSkater::CanBeEngaged() const { return Engageable(*this, false); }

bool tSkater::CanBeEngagedIdle() const { return Engageable(*this, true); }

void tSkater::KnockHelmetOff() {
  const uint8_t matchType = g_GameSetup.data.gameMode;
  if (matchType >= kHelmetsStayFirst && matchType <= kHelmetsStayLast) return;
  if (!figure_ || !figure_->helmetOn) return;
  skater.helmetSlot = HELMET_Spawn(fields.handle);
  // When no helmet was spawned (-1) the figure keeps its own, so the helmet does not vanish from
  // the head without a loose one on the ice.
  if (skater.helmetSlot != -1) figure_->helmetOn = 0;
}

// Goes through the numbered steps until one returns a mode; steps 6 and 7 are alternatives that
// both lead on to step 8. The view is input and output: it supplies the target and the chaser
// state, and step 5 sets holdHere in it when the skater is to stop where he is.
int tSkater::GetSkatingMode(SkatingModeView& view) const {
  const tPuck* puck = AI_GetPuck();
  if (!puck) return SKATE_FORWARD;
  const CFVector3 at = Position();
  const CFVector3 puckAt = puck->Position();
  const CAngle toPuck = HeadingTo(puckAt);
  const CAngle toTarget = HeadingTo(view.target);
  // 1. The puck chaser keeps its mode only when the puck lies well behind its way.
  if (view.puckChaser) return Turn(toPuck, toTarget) >= g_Angle135.Value() ? SKATE_KEEP : SKATE_FORWARD;
  const int attacking = SKATER_GetAttackingTeam();
  const Skater* carrier = SKATER_GetCarrier();
  const tNet* attackedNet = GetAttackedNet();
  const tNet* defendedNet = GetDefendedNet();
  if (!attackedNet || !defendedNet) return SKATE_FORWARD;
  // 2. Its own team attacks: backward only to face a puck between it and the
  // net it attacks while its way leads away from that net.
  if (attacking == fields.teamIndex) {
    if (HasPuck()) return SKATE_FORWARD;
    const CAngle toNet = HeadingTo(attackedNet->Position());
    return Turn(toNet, toPuck) <= g_Angle60.Value() && Turn(toNet, toTarget) >= g_Angle135.Value() ? SKATE_BACKWARD
                                                                                                     : SKATE_FORWARD;
  }
  // 3. Defending: forward when covering nobody, behind a goal line or deep in its own zone.
  const RoleRecord* position = SKATER_GetRole(fields.handle);
  if (!position || position->targets[0] == -1) return SKATE_FORWARD;
  const float goalLine = g_RinkExtents.goalLine;
  const int side = Side();
  // Side 0 defends the +z net, so only a z beyond the goal line at that end counts for it; side 1
  // is the mirror image.
  if (side == 0 && (view.target.z > goalLine || at.z > goalLine)) return SKATE_FORWARD;
  if (side == 1 && (view.target.z < -goalLine || at.z < -goalLine)) return SKATE_FORWARD;
  // With the goal line at 4176 the limit is 2736.
  if (position->ownZ > goalLine - kDeepZone) return SKATE_FORWARD;
  // 4. Covering the carrier.
  bool covering = false;
  // The carrier is tested for null because an empty target record would otherwise match a missing
  // carrier.
  for (const Skater* covered : position->targetRecords) covering = covering || (carrier && covered == carrier);
  const float puckAlong = ATTACK_AttackingPuckAlong();
  const float blueLine = g_RinkExtents.blueLine;
  const bool engaged = position->engagement != 0;
  const CFVector3 netAt = defendedNet->Position();
  // Grades how well the skater stands between the puck and his net. r1 compares the way to his net
  // with the way to the carrier, or to the puck without one. r2 is 2 when he is more than 192
  // units nearer his own end than the puck, 1 when nearer by less, else 0. Either at 0 gives 0,
  // both at 1 give 1, the rest 2; the callers test only for 0.
  auto depth = [&]() {
    const CAIObject* carrierObject = carrier ? AI_GetObject(carrier->handle) : nullptr;
    const CFVector3 p = carrierObject ? carrierObject->Position() : puckAt;
    const int r1 = ByRightAngle(Turn(HeadingTo(netAt), HeadingTo(p)));
    int r2;
    if (side == 1)
      r2 = at.z + kDepthMargin < puckAt.z ? 2 : at.z < puckAt.z ? 1 : 0;
    else
      r2 = at.z - kDepthMargin > puckAt.z ? 2 : at.z > puckAt.z ? 1 : 0;
    if (r1 == 0 || r2 == 0) return 0;
    return r1 == 1 && r2 == 1 ? 1 : 2;
  };
  bool toStep7 = covering;
  // 5. Near its target, settled, with the target between it and its net: it stops there.
  const bool settled = VEC3_DistSqXZ(at, view.target) < kNearTarget * kNearTarget && view.locomotionQueryIsOne &&
                       VEC3_DistSqXZ(at, netAt) < VEC3_DistSqXZ(view.target, netAt);
  if (settled) {
    const tPlayer* carrierObject = carrier ? AI_GetPlayer(carrier->handle) : nullptr;
    const bool nearCarrier = carrierObject && VEC3_DistSqXZ(at, carrierObject->Position()) < kNearCarrier * kNearCarrier;
    // A skater covering a carrier less than 240 units away does not stop; he goes on to step 7
    // instead.
    if (!(covering && nearCarrier)) {
      view.holdHere = true;
      return SKATE_KEEP;
    }
    toStep7 = true;
  }
  if (toStep7) {
    // 7.
    if (!engaged && !(puckAlong > blueLine)) return SKATE_FORWARD;
    // Skating backward is considered only from a place between the puck and his own net.
    if (depth() == 0) return SKATE_FORWARD;
  } else {
    // 6.
    if (!(puckAlong > kBlueLineMargin - blueLine)) return SKATE_FORWARD;
    // By here the puck is beyond 288 - 1316 = -1028 along the attack. A skater who is not engaged
    // also needs it beyond the blue line at 1316 and a depth other than 0.
    if (!engaged && !(puckAlong > blueLine && depth() != 0)) return SKATE_FORWARD;
    if (view.targetObject && Turn(toTarget, HeadingTo(view.targetObject->Position())) < g_Angle90.Value())
      return SKATE_FORWARD;
  }
  // 8. The defended-net test at the backward-skating angle.
  const float d = Turn(toTarget, HeadingTo(netAt));
  const float alpha = CAngle(g_MatchTuning.backwardSkatingAngle * g_AngleDegreeFactor).Value();
  // A target within alpha of the way to his own net gives 2, within 90 degrees 1, else 0. The
  // number is returned as the mode itself, so it has to agree with the SKATE_ constants. With no
  // carrier a 2 becomes SKATE_KEEP.
  const int r = d < alpha ? 2 : d < g_Angle90.Value() ? 1 : 0;
  return !carrier && r == 2 ? SKATE_KEEP : r;
}

tGoalie::tGoalie(int handle) : tPlayer(handle) {
  fields.kind = AI_KIND_GOALIE;
  Register(&goalieBlock_, kGoalieFields);
  Register(&aiBlock_, kGoalieAIFields);
  Clear();
}

tGoalie::~tGoalie() {
  // The goalie owns this body; Clear and Resync leave it alone.
  delete collisionBody;
  Unregister(&aiBlock_);
  Unregister(&goalieBlock_);
}

int tGoalie::Levels(Level* out) const {
  const int n = tPlayer::Levels(out);
  out[n] = {"tGoalie", const_cast<GoalieFields*>(&goalie), const_cast<CStateBlock*>(&goalieBlock_)};
  return n + 1;
}

// DumpState calls this at the most derived level before closing it, so the AI record is streamed
// as an object nested in the goalie's, after his own fields.
bool tGoalie::DumpOwned(CDesyncChecker* stream) {
  bool ok = stream->BeginObject("SGoalieAI", &ai);
  ok = stream->ProcessBlock(&aiBlock_) && ok;
  return stream->EndObject() && ok;
}

void tGoalie::Clear() {
  tPlayer::Clear();
  goalie = GoalieFields{};
  ai = SGoalieAI{};
}

void tGoalie::Resync() {
  tPlayer::Resync();
  // The target, the pending save and the planes do not survive a resync.
  ai = SGoalieAI{};
}

bool tGoalie::CanAct() const {
  if (!AI_IsPlayLive() || (goalie.stateFlags & GOALIE_BUSY)) return false;
  // A goalie with a user may act only while poke is 1; a stopped play or GOALIE_BUSY has already
  // ruled out both kinds.
  return canSkate.controller < 0 || goalie.poke == 1;
}

float tGoalie::Reach() const { return g_MatchTuning.goalieReach; }
