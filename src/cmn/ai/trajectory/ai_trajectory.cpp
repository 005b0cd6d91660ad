/*
 * Holds the motion state of each world object and copies it into the trajectory object attached to
 * it. In a step, AITRAJ_BeginStepAll first saves the current placement as the previous one, then
 * the setters and root-motion methods change the state, and AITRAJ_AdvanceAll stamps the time and
 * writes the keys. For drawing, AITRAJ_EvaluateDisplayAll places objects between or beyond those
 * steps without moving the simulation state of figures and nets, and
 * AITRAJ_RestoreSimulationPlacements puts the matrices back. The pool is indexed by handle, and
 * the skeleton roots sit in a parallel array that figures point into.
 */
#include "cmn/ai/trajectory/ai_trajectory.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "anim/parts/anim_part.h"
#include "anim/player/player_part.h"
#include "anim/player/player_request.h"
#include "anim/skeleton/skeleton.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kMask = 2;
// Speed lost per step; speeds here are distances per step, since no time factor is applied when
// moving.
constexpr float kNetDeceleration = 0.25f;
constexpr float kNetRenderOffset = 8.0f;
constexpr float kInvalidPose = -100.0f;
// A root-track velocity below this on both ground axes travels nowhere.
constexpr float kRootMoving = 0.01f;

// Offsets count from the fields structure, not from the trajectory object, so DumpState must pass
// &state with this table.
constexpr StateField kTrajectoryFields[] = {
    {STATE_VECTOR, kMask, offsetof(AITrajectoryFields, position), 12},
    {STATE_VECTOR, kMask, offsetof(AITrajectoryFields, previousPosition), 12},
    {STATE_VECTOR, kMask, offsetof(AITrajectoryFields, velocity), 12},
    {STATE_VECTOR, kMask, offsetof(AITrajectoryFields, previousVelocity), 12},
    {STATE_INT, kMask, offsetof(AITrajectoryFields, time), 4},
    {STATE_INT, kMask, offsetof(AITrajectoryFields, objectIndex), 4},
    {STATE_ANGLE, kMask, offsetof(AITrajectoryFields, facing), 4},
    {STATE_ANGLE, kMask, offsetof(AITrajectoryFields, previousFacing), 4},
    {STATE_ANGLE, kMask, offsetof(AITrajectoryFields, auxAngle), 4},
    {STATE_ANGLE, kMask, offsetof(AITrajectoryFields, heading), 4},
    {STATE_ANGLE, kMask, offsetof(AITrajectoryFields, turnRate), 4},
    {STATE_FLOAT, kMask, offsetof(AITrajectoryFields, speed), 4},
};
constexpr StateField kRootFields[] = {
    {STATE_ANGLE, kMask, offsetof(SkelTrajectoryFields, rootTurn), 4},
    {STATE_ANGLE, kMask, offsetof(SkelTrajectoryFields, rootLean), 4},
    {STATE_ANGLE, kMask, offsetof(SkelTrajectoryFields, rootDirection), 4},
    {STATE_FLOAT, kMask, offsetof(SkelTrajectoryFields, rootSpeed), 4},
    {STATE_INT, kMask, offsetof(SkelTrajectoryFields, rootValid), 4},
};

AITrajNetworkTest networkTest = nullptr;
CAITrajectory* pool[AI_WORLD_OBJECTS] = {};
constexpr int kPooled = AI_WORLD_OBJECTS;  // handles 0-46
// Figures hold pointers into this array, so an entry must stay in place while its trajectory is
// bound to it.
SkeletonRoot roots[AI_WORLD_OBJECTS] = {};

// The figure's part, looked up on each use: the part list lives apart from
// the trajectories and may be gone or made anew.
CAnimPart* RootPart(const SkeletonRoot* root) {
  return root && root->part >= 0 ? CAnimPartList::GetPart(ANIM_GetPlayerPartList(), root->part) : nullptr;
}

// The stamps that make the figure's pose be evaluated again.
void MarkRootStale(SkeletonRoot* root) {
  // The root's own stamps are set even when no part can be found; the part's stamps follow only if
  // the lookup succeeds.
  root->stamps[0] = -1;
  root->stamps[1] = -2;
  if (CAnimPart* part = RootPart(root)) {
    part->sqtStamp = -1.0f;
    part->matrixStamp = -2.0f;
  }
}

template <size_t N>
void Register(CStateBlock* block, const StateField (&table)[N]) {
  if (!CDesyncChecker::AddBlock(block, table, static_cast<int32_t>(N)))
    PRINT_alert("CAITrajectory::RegisterDesync - block of %zu fields refused\n", N);
}

Vector4 Point(const CFVector3& v) { return {v.x, v.y, v.z, 1.0f}; }

CFVector3 Plus(const CFVector3& a, const CFVector3& d, float f) { return {a.x + f * d.x, a.y + f * d.y, a.z + f * d.z}; }

}  // namespace

// ---- CAITrajectory

CAITrajectory::CAITrajectory(int objectIndex, CClock* clockIn) : clock(clockIn) {
  SetName("AI_TRAJ");
  // A call from a constructor reaches this class's version, not a derived one. It carries
  // objectIndex over, so the real index is assigned afterwards.
  ResetState();
  state.objectIndex = objectIndex;
  Register(&block_, kTrajectoryFields);
}

CAITrajectory::~CAITrajectory() { CDesyncChecker::FreeBlock(&block_); }

int32_t CAITrajectory::StepLength() const { return CGameTimer::kUnitsPerStep; }

// Without a clock the object's own time stands in, so Advance leaves the time as it is and display
// offsets count from that time.
int32_t CAITrajectory::ClockTime() const { return clock ? clock->Now() : state.time; }

// The base Attach comes first because the export calls below work through the trajectory member
// and do nothing while it is null. UpdateMatrix comes last so that the new path has a world matrix
// before the first step.
void CAITrajectory::Attach(CTrajectory* path) {
  if (!path) return;
  CTrajectoryController::Attach(path);
  enabled = 1;
  path->enabled = 1;
  path->time = 0;
  path->dirty = 1;
  path->timeStep = StepLength();
  ExportRotation();
  WriteKeys();
  UpdateMatrix();
}

void CAITrajectory::OnDetach() {}

// The final state is written out before disabling, so the path keeps the object's last placement.
void CAITrajectory::Detach() {
  if (trajectory) {
    ExportRotation();
    WriteKeys();
  }
  SetEnabled(false);
}

// Must run before anything moves in the step. Called after the movement, it would make previous
// and current equal, and display times before the clock would show no motion.
void CAITrajectory::BeginStep() {
  if (!enabled) return;
  if (trajectory) trajectory->StorePrevious();
  state.previousFacing = state.facing;
  state.previousPosition = state.position;
  state.previousVelocity = state.velocity;
}

// Writes the current values only; the previous keys and the path's time stay as the last WriteKeys
// left them.
void CAITrajectory::ExportState() {
  if (!Active()) return;
  trajectory->keys[0] = Point(state.position);
  trajectory->keys[1] = {state.velocity.x, state.velocity.y, state.velocity.z, 1.0f};
  trajectory->angles[0] = state.facing;
  trajectory->orientationMode = kTrajectoryHeading;
}

void CAITrajectory::Advance() {
  if (!Active()) return;
  // The time is taken before WriteKeys, which copies it into the path.
  state.time = ClockTime();
  WriteKeys();
  ExportRotation();
}

// Key 0 is the position and key 1 the velocity, each paired with its value from the start of the
// step.
void CAITrajectory::WriteKeys() {
  if (!trajectory) return;
  trajectory->keys[0] = Point(state.position);
  trajectory->previousKeys[0] = Point(state.previousPosition);
  trajectory->keys[1] = {state.velocity.x, state.velocity.y, state.velocity.z, 1.0f};
  trajectory->previousKeys[1] = {state.previousVelocity.x, state.previousVelocity.y, state.previousVelocity.z, 1.0f};
  trajectory->time = state.time;
  trajectory->positionOrder = 1;
}

void CAITrajectory::ExportRotation() {
  if (!trajectory) return;
  trajectory->quaternion = TRAJ_HeadingQuaternion(state.facing.Value());
  trajectory->angles[0] = state.facing;
  trajectory->orientationMode = kTrajectoryHeading;
  trajectory->angularOrder = 0;
}

void CAITrajectory::ResetState() {
  Start();
  // The index identifies the object in the pool, so it is kept while every other field returns to
  // its default.
  const int32_t index = state.objectIndex;
  state = AITrajectoryFields{};
  state.objectIndex = index;
}

void CAITrajectory::UpdateMatrix() {
  if (trajectory) TRAJ_WorldMatrix(TRAJ_HeadingQuaternion(state.facing.Value()), Point(state.position), trajectory->world);
}

void CAITrajectory::Reinitialise() {
  // The name is held on the stack so that it survives whatever the resets do to it.
  char kept[kNameChars + 1];
  std::copy(name, name + sizeof(name), kept);
  Reset();
  ResetState();
  SetName(kept);
}

bool CAITrajectory::DumpState(CDesyncChecker* stream) {
  return STATE_DumpObject(stream, "CAITrajectory", &state, &block_);
}

// The light update the setters share: position, velocity and facing. The quaternion, world matrix
// and time are not touched, so a caller that needs the matrix at once must also call UpdateMatrix.
void CAITrajectory::SyncPath() {
  if (!trajectory) return;
  trajectory->keys[0] = Point(state.position);
  trajectory->keys[1] = {state.velocity.x, state.velocity.y, state.velocity.z, 1.0f};
  trajectory->angles[0] = state.facing;
}

void CAITrajectory::TakePlacementFromPath() {
  if (!trajectory) return;
  const Vector4& key = trajectory->keys[0];
  const CFVector3 placed{key.x, key.y, key.z};
  // An exact match means the path was not moved from outside, and a moving object keeps its speed.
  // A change of angle alone is therefore not taken over.
  if (placed == state.position) return;
  // Setting the previous values too makes this a jump: the display does not slide from the old
  // place to the new one.
  state.position = state.previousPosition = placed;
  state.velocity = state.previousVelocity = {0, 0, 0};
  state.speed = 0;
  state.facing = state.previousFacing = state.heading = trajectory->angles[0];
  SyncPath();
}

// Speed and heading stay as they are, so a later UpdateVelocity builds the velocity from them
// again.
void CAITrajectory::InitPosition(float x, float y, float z) {
  state.position = state.previousPosition = {x, y, z};
  state.velocity = state.previousVelocity = {0, 0, 0};
  SyncPath();
}

// Height and vertical velocity are kept; SetHeight is the counterpart for those.
void CAITrajectory::ResetPosition(float x, float z) {
  state.position.x = state.previousPosition.x = x;
  state.position.z = state.previousPosition.z = z;
  state.velocity.x = state.velocity.z = state.previousVelocity.x = state.previousVelocity.z = 0;
  SyncPath();
}

void CAITrajectory::SetHeight(float y) {
  state.position.y = state.previousPosition.y = y;
  state.velocity.y = state.previousVelocity.y = 0;
  SyncPath();
}

// previousPosition stays, unlike in ResetPosition, so the display blends across the shift.
void CAITrajectory::OffsetPosition(float dx, float dz) {
  state.position.x += dx;
  state.position.z += dz;
  SyncPath();
}

void CAITrajectory::SetPosition(const CFVector3& v) {
  state.position = v;
  SyncPath();
}

void CAITrajectory::MoveBy(const CFVector3& v) {
  state.position = Plus(state.position, v, 1.0f);
  // Keeps the object from sinking below the ice: from height 2, a move of -5 ends at 0, not -3.
  if (state.position.y < 0.0f) state.position.y = 0.0f;
  SyncPath();
}

// Heading 0 points along +z and a quarter turn along +x. A velocity of (3, 0, 4) gives speed 5 and
// heading about 0.64 radians; y counts in neither. A zero velocity sets the heading to 0.
void CAITrajectory::SetVelocity(const CFVector3& v) {
  state.velocity = v;
  state.heading = CAngle(std::atan2(v.x, v.z));
  state.speed = std::sqrt(v.x * v.x + v.z * v.z);
  SyncPath();
}

// The reverse of SetVelocity: ground velocity follows from speed and heading, and y is left alone.
// Stopping keeps the heading, so a later SetSpeed resumes in the same direction.
void CAITrajectory::UpdateVelocity() {
  if (state.speed == 0.0f) {
    state.velocity.x = state.velocity.z = 0.0f;
  } else {
    state.velocity.x = state.speed * std::sin(state.heading.Value());
    state.velocity.z = state.speed * std::cos(state.heading.Value());
  }
  SyncPath();
}

void CAITrajectory::SetSpeedAndHeading(float s, CAngle h) {
  state.speed = s;
  state.heading = h;
  UpdateVelocity();
}

void CAITrajectory::SetSpeed(float s) {
  state.speed = s;
  UpdateVelocity();
}

void CAITrajectory::AddSpeed(float d) {
  // Braking stops at zero and never turns into backward travel: speed 3 with -5 gives 0.
  state.speed = std::max(0.0f, state.speed + d);
  UpdateVelocity();
}

void CAITrajectory::LimitSpeed(float max) {
  if (state.speed > max) SetSpeed(max);
}

void CAITrajectory::SetHeading(CAngle h) {
  state.heading = h;
  UpdateVelocity();
}

void CAITrajectory::TurnBy(CAngle a) { SetHeading(state.heading + a); }

void CAITrajectory::RestoreHeading() { SetHeading(state.facing); }

void CAITrajectory::ApplyTurnRate() { SetHeading(state.heading + state.turnRate); }

// Moves one step on the ground plane. The velocity is rebuilt first, so speed and heading decide
// the movement, and height is not integrated.
void CAITrajectory::Integrate() {
  UpdateVelocity();
  state.position.x += state.velocity.x;
  state.position.z += state.velocity.z;
  SyncPath();
}

// Facing is separate from heading, which lets a figure travel in a direction it does not look in.
void CAITrajectory::SetFacing(CAngle f) {
  state.facing = f;
  SyncPath();
}

// ---- CSkelTrajectory

CSkelTrajectory::CSkelTrajectory(int objectIndex, CClock* clockIn, float scale)
    : CAITrajectory(objectIndex, clockIn), speedScale(scale) {
  // The root-motion fields live in their own structure and so need a second block, freed in this
  // class's destructor.
  Register(&rootBlock_, kRootFields);
  SetName("SKELTRJ");
}

CSkelTrajectory::~CSkelTrajectory() { CDesyncChecker::FreeBlock(&rootBlock_); }

void CSkelTrajectory::Attach(CTrajectory* path) {
  // Clears the cached pose before the base Attach reaches UpdateMatrix; a matching cache would
  // return early and leave the new path's matrix unset.
  lastSkeletonPosition = {-1, -1, -1};
  CAITrajectory::Attach(path);
}

// Puts the cached position at -100 on each axis, which an ordinary placement does not match, so
// the next transform is carried out.
void CSkelTrajectory::InvalidatePoseCache() {
  lastSkeletonPosition = {kInvalidPose, kInvalidPose, kInvalidPose};
  lastSkeletonFacing = g_Angle0;
}

void CSkelTrajectory::BeginStep() {
  if (!Active()) return;
  CAITrajectory::BeginStep();
  // Root motion lasts one step. Until LatchRootMotion or a root setter runs again, the Apply
  // methods do nothing.
  root.rootValid = 0;
  if (skeleton) MarkRootStale(skeleton);
  InvalidatePoseCache();
}

void CSkelTrajectory::ResetState() {
  CAITrajectory::ResetState();
  root = SkelTrajectoryFields{};
  lastSkeletonPosition = {-1, -1, -1};
  lastSkeletonFacing = g_Angle0;
}

void CSkelTrajectory::UpdateMatrix() { SetSkeletonTransform(state.position, state.facing); }

void CSkelTrajectory::SetSkeletonTransform(const CFVector3& p, CAngle f) {
  // Combines a yaw of the facing plus a quarter turn with a fixed quarter turn about z. At facing
  // 0, half is 45 degrees and all four components come out as 0.5.
  const float half = f.Value() * 0.5f + kPi * 0.25f;
  const float k = 1.0f / std::sqrt(2.0f);
  const Vector4 q{std::sin(half) * k, std::sin(half) * k, std::cos(half) * k, std::cos(half) * k};
  const bool network = networkTest && networkTest();
  // Skips the work when position and rotation are exactly those already on the figure. While the
  // network test reports true, the transform is always applied.
  if (!network && skeleton && p == lastSkeletonPosition && q.x == skeleton->rotation.x &&
      q.y == skeleton->rotation.y && q.z == skeleton->rotation.z && q.w == skeleton->rotation.w)
    return;
  lastSkeletonPosition = p;
  lastSkeletonFacing = f;
  if (skeleton) {
    skeleton->position = p;
    skeleton->rotation = q;
    const float at[3] = {p.x, p.y, p.z};
    ANIM_PlaceFigureRoot(RootPart(skeleton), at, f.Value());
  }
  if (trajectory) TRAJ_WorldMatrix(q, Point(p), trajectory->world);
}

void CSkelTrajectory::EvaluateDisplay(int32_t frameTime) {
  const int32_t d = frameTime - ClockTime();
  if (d == 0) {
    UpdateMatrix();
    return;
  }
  // f is the distance from the clock in steps, held between one step back and four ahead. Going
  // from x 10 to 14, half a step early gives f = -0.5 and x 12; half a step late with velocity 4
  // gives 16. The facing uses f + 1, so 0 is the previous angle and 1 the current one.
  const float f = std::clamp(static_cast<float>(d) / static_cast<float>(StepLength()), -1.0f, 4.0f);
  const CAngle facing = CAngle::Lerp(state.previousFacing, state.facing, f + 1.0f);
  const CFVector3 delta = d < 0 ? VEC3_Sub(state.position, state.previousPosition) : state.velocity;
  SetSkeletonTransform(Plus(state.position, delta, f), facing);
}

bool CSkelTrajectory::DumpState(CDesyncChecker* stream) {
  // If the base state fails to dump, the root fields are not attempted.
  return CAITrajectory::DumpState(stream) && STATE_DumpObject(stream, "CSkelTrajectory", &root, &rootBlock_);
}

// Copies the animation's root motion for this step, with its speed scaled for this figure. On
// false the root fields, including rootValid, stay unchanged.
bool CSkelTrajectory::LatchRootMotion() {
  if (!skeleton || !skeleton->rootMotion) return false;
  const RootMotion& motion = *skeleton->rootMotion;
  root.rootTurn = motion.turn;
  root.rootLean = motion.lean;
  root.rootDirection = motion.direction;
  root.rootSpeed = motion.speed * speedScale;
  root.rootValid = 1;
  return true;
}

bool CSkelTrajectory::ApplyRootHeading() {
  if (!root.rootValid) return false;
  SetFacing(state.facing + root.rootTurn);
  return true;
}

void CSkelTrajectory::ApplyRootDirection() {
  if (root.rootValid) SetHeading(state.facing + root.rootDirection);
}

void CSkelTrajectory::ApplyRootSpeed() {
  if (root.rootValid) SetSpeed(root.rootSpeed);
}

// The root direction is relative to the facing, so the heading is the sum of the two.
void CSkelTrajectory::ApplyRootMotion() {
  if (!root.rootValid) return;
  SetHeading(state.facing + root.rootDirection);
  SetSpeed(root.rootSpeed);
}

void CSkelTrajectory::ApplyRootTurn() {
  if (!root.rootValid) return;
  // The facing must turn first because ApplyRootMotion builds the heading on it. Facing 0.5 with
  // turn 0.1 and direction 0.2 ends at facing 0.6 and heading 0.8. The setters called there also
  // sync the path.
  state.facing += root.rootTurn;
  ApplyRootMotion();
}

float CSkelTrajectory::GetRootSpeed() const { return root.rootValid ? root.rootSpeed : 0.0f; }

CAngle CSkelTrajectory::GetRootDirection() const { return root.rootValid ? root.rootDirection : g_Angle0; }

// One flag covers all root fields: after this call the turn, lean and direction also count as
// valid, with whatever values they hold.
void CSkelTrajectory::SetRootSpeed(float s) {
  root.rootSpeed = s;
  root.rootValid = 1;
}

void CSkelTrajectory::SetRootDirection(CAngle a) {
  root.rootDirection = a;
  root.rootValid = 1;
}

void CSkelTrajectory::SetRootLean(CAngle a) {
  root.rootLean = a;
  root.rootValid = 1;
}

void CSkelTrajectory::ForcePoseUpdate() {
  if (skeleton) MarkRootStale(skeleton);
  InvalidatePoseCache();
}

void CSkelTrajectory::TakeRootMotion(const CAnimQueueItem* head) {
  if (!skeleton) return;
  const auto* item = dynamic_cast<const CPlayerAnimItem*>(head);
  skeleton->hasAnimation = head && head->animObject ? 1 : 0;
  // Without a root track the pointer is cleared, which makes LatchRootMotion return false.
  if (!item || !item->rootObject) {
    skeleton->rootMotion = nullptr;
    return;
  }
  // The root track moves in the skeleton's own frame (x forward, y up, z to
  // the left): its ground velocity gives the direction of travel from the
  // facing, turning toward the right as headings do, and the speed.
  const Vector3& v = item->rootVelocity;
  // Below the threshold the direction is 0 instead of an angle derived from noise. A track moving
  // purely left, x 0 and z 2, gives minus a quarter turn and speed 2.
  const bool moving = std::fabs(v.x) > kRootMoving || std::fabs(v.z) > kRootMoving;
  const float direction = moving ? std::atan2(-v.z, v.x) : 0.0f;
  // The values are copied into the root itself, so the pointer set next does not depend on the
  // queue item staying alive.
  skeleton->motion = {CAngle(item->changeA), CAngle(item->changeB), CAngle(direction), std::hypot(v.x, v.z)};
  skeleton->rootMotion = &skeleton->motion;
}

CFVector3 CSkelTrajectory::GetBoneOffset(int bone) {
  CAnimPart* part = RootPart(skeleton);
  const CPlayerAnimRequest* request = part ? ANIM_GetPlayerRequestA(skeleton->part) : nullptr;
  if (!part || !part->skeleton || !request || !request->head || !request->head->animObject) return {0, 0, 0};
  // Places the figure at the simulation position before its matrices are read.
  UpdateMatrix();
  const float* matrix = part->skeleton->GetBoneMatrices(part->index, CSkeleton::kGlobalMatrices, 0);
  if (!matrix || bone < 0 || bone >= part->boneCount) return {0, 0, 0};
  // Each bone has 16 floats with the translation at 12 to 14, so bone 3 is read from floats 60 to
  // 62.
  const float* m = matrix + 16 * bone;
  return {m[12], m[13], m[14]};
}

// ---- CNetTrajectory

CNetTrajectory::CNetTrajectory(int objectIndex, CClock* clockIn) : CAITrajectory(objectIndex, clockIn) {
  SetName("NETTRAJ");
}

void CNetTrajectory::UpdateMatrix() { SetMatrix(state.position, state.facing); }

void CNetTrajectory::SetMatrix(const CFVector3& p, CAngle f) {
  if (!trajectory) return;
  Matrix4& world = trajectory->world;
  // The rotation has to be built first because the offset below reads row 2 of this matrix. With
  // that row at (0, 0, 1), a net at z 100 is drawn at z 92.
  TRAJ_WorldMatrix(TRAJ_HeadingQuaternion(f.Value()), Point(p), world);
  // The render origin lies 8 behind the AI position along the net's own axis.
  world(3, 0) = p.x - kNetRenderOffset * world(2, 0);
  world(3, 1) = p.y - kNetRenderOffset * world(2, 1);
  world(3, 2) = p.z - kNetRenderOffset * world(2, 2);
}

void CNetTrajectory::Slide() {
  if (state.speed == 0.0f) return;
  // Distance over one step of even deceleration, taken from the speed before it drops: at speed 1
  // the net moves 0.875 and is left with 0.75.
  const float d = state.speed - kNetDeceleration * 0.5f;
  if (state.speed > kNetDeceleration) AddSpeed(-kNetDeceleration);
  else SetSpeed(0.0f);
  // The slide runs along z, away from the centre, whatever the heading is.
  state.position.z += state.position.z > 0.0f ? d : -d;
  state.facing += CAngle::FromDegrees(2);
  SyncPath();
  UpdateMatrix();
}

void CNetTrajectory::EvaluateDisplay(int32_t frameTime) {
  const int32_t d = frameTime - ClockTime();
  // A net that neither moved in z nor has speed is simply placed where it stands.
  if (d == 0 || (state.previousPosition.z == state.position.z && state.speed == 0.0f)) {
    UpdateMatrix();
    return;
  }
  float f = static_cast<float>(d) / static_cast<float>(StepLength());
  // Times before the clock blend between the two stored placements, at most one step back.
  if (d < 0) {
    f = std::max(f, -1.0f);
    SetMatrix(Plus(state.position, VEC3_Sub(state.position, state.previousPosition), f),
              CAngle::Lerp(state.previousFacing, state.facing, f + 1.0f));
    return;
  }
  f = std::min(f, 4.0f);
  // The same deceleration over f steps: speed 1 and f 2 give 1.5, which equals two Slide steps of
  // 0.875 and 0.625. The floor at zero keeps the net from being shown behind its place.
  float h = std::max(0.0f, f * (state.speed - kNetDeceleration * 0.5f * f));
  if (state.position.z < 0.0f) h = -h;
  const CFVector3 shown{state.position.x, state.position.y, state.position.z + h};
  SetMatrix(shown, state.facing + CAngle(2.0f * f * g_AngleDegreeFactor));
}

// ---- the pool

void AITRAJ_SetNetworkTest(AITrajNetworkTest test) { networkTest = test; }

void AITRAJ_CreatePool(CClock* clock) {
  // Frees an earlier pool first, so a repeated call leaks nothing and no old figure still points
  // at the roots reset below.
  AITRAJ_FreePool();
  for (SkeletonRoot& root : roots) {
    root = SkeletonRoot{};
    root.part = -1;
  }
  for (int handle = 0; handle < kPooled; ++handle) {
    if (handle == AI_NET_0 || handle == AI_NET_1) pool[handle] = new CNetTrajectory(handle, clock);
    else if (handle == AI_PUCK) pool[handle] = new CPuckTrajectory(handle, clock);
    else pool[handle] = new CSkelTrajectory(handle, clock, 1.0f);
  }
}

void AITRAJ_FreePool() {
  for (CAITrajectory*& trajectory : pool) {
    delete trajectory;
    // Cleared pointers make AITRAJ_Get return null and a second call do nothing.
    trajectory = nullptr;
  }
}

CAITrajectory* AITRAJ_Get(int handle) { return handle >= 0 && handle < kPooled ? pool[handle] : nullptr; }

void AITRAJ_BindSkeleton(int handle, int part) {
  // The cast gives null for a bad handle, an empty place or an object without a skeleton, and such
  // calls are ignored.
  auto* skeletal = dynamic_cast<CSkelTrajectory*>(AITRAJ_Get(handle));
  if (!skeletal) return;
  SkeletonRoot& root = roots[handle];
  root = SkeletonRoot{};
  root.part = part;
  root.stamps[0] = -1;
  root.stamps[1] = -2;
  skeletal->BindSkeleton(&root);
  // Comes after the binding because the stale marks are set through the skeleton pointer.
  skeletal->ForcePoseUpdate();
}

bool AITRAJ_RefreshSkeleton(int handle) {
  auto* skeletal = dynamic_cast<CSkelTrajectory*>(AITRAJ_Get(handle));
  if (!skeletal || !skeletal->skeleton) return false;
  skeletal->UpdateMatrix();
  return true;
}

CNetTrajectory* AITRAJ_GetNet(int handle) {
  // The static cast relies on AITRAJ_CreatePool putting a CNetTrajectory at these two handles. The
  // result is null while there is no pool.
  return handle == AI_NET_0 || handle == AI_NET_1 ? static_cast<CNetTrajectory*>(pool[handle]) : nullptr;
}

void AITRAJ_BeginStepAll() {
  for (CAITrajectory* trajectory : pool)
    if (trajectory) trajectory->BeginStep();
}

void AITRAJ_RestoreSimulationPlacements() {
  for (CAITrajectory* trajectory : pool) {
    if (!trajectory) continue;
    // Drawing evaluates every figure at the frame clock, with its display corrections.
    auto* skeletal = dynamic_cast<CSkelTrajectory*>(trajectory);
    // Comes before UpdateMatrix so that the cache cannot skip the placement. Inactive figures are
    // marked stale too, though only active objects are placed again.
    if (skeletal) skeletal->ForcePoseUpdate();
    if (trajectory->Active()) trajectory->UpdateMatrix();
  }
}

void AITRAJ_ExportAll() {
  for (CAITrajectory* trajectory : pool)
    if (trajectory) trajectory->ExportState();
}

void AITRAJ_AdvanceAll() {
  for (CAITrajectory* trajectory : pool)
    if (trajectory) trajectory->Advance();
}

// Replaces the matrices with those for the frame time, so simulation code that reads them
// afterwards needs AITRAJ_RestoreSimulationPlacements first.
void AITRAJ_EvaluateDisplayAll(int32_t frameTime) {
  for (CAITrajectory* trajectory : pool)
    if (trajectory && trajectory->Active()) trajectory->EvaluateDisplay(frameTime);
}
