/*
 * Keeps players and the referee from passing through each other, the boards and the nets.
 * PCLD_Update lists the bodies on the ice, collides nearby pairs, then boards, then nets, and last
 * repeats the pairs in which just one body was stopped by boards or net. Each body is a box in a
 * shared array, placed from the animated lower back when that pose is usable and from the
 * trajectory otherwise; it must be refreshed before PCLD_CollidePair reads it. Contacts act on the
 * trajectories: an impulse changes the velocity, a push moves position and box together.
 */
#include "cmn/ai/actions/collisions.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/play_queries.h"
#include "physics/box_tests.h"
#include "physics/physics_engine.h"
#include "platform/math/vecmath.h"

namespace {

constexpr float kCornerRadius = 960.0f;
constexpr float kDiagonal = 0.707f;
constexpr float kBenchWall = 168.0f;
constexpr float kGlassWall = 552.0f;
constexpr float kBenchFrom = 120.0f;
constexpr float kBenchTo = 1440.0f;
constexpr float kPointRadius = 24.0f;
constexpr float kPairReach = 576.0f;
constexpr float kBoardsReach = 384.0f;
constexpr float kFarAway = 1000000.0f;
// Velocities go into and out of the impulse scale by these factors.
constexpr float kImpulseScale = 0.1923f;
// The reciprocal of kImpulseScale, so a speed scaled and then unscaled comes back unchanged; the
// two must be altered together.
constexpr float kImpulseUnscale = 5.200208f;
constexpr float kPairRestitution = 0.1f;
constexpr float kPairKeep = 0.85f;
constexpr float kBoardRestitution = 0.01f;
constexpr float kBoardKeep = 1.0f;
// Knocking the net loose: the least speed, the chance by the speed over the
// skill level's threshold, the net's push, the whistle and its event.
constexpr float kDislodgeFrom = 10.0f;
constexpr float kDislodgeSpeedFloor = 50.0f;
constexpr int32_t kDislodgeThreshold[4] = {600, 600, 600, 600};
constexpr int kNetLooseCause = 15;
constexpr int kWhistleEvent = 48;
// The body box of a player: its centre's height above the lower-back bone
// (the second of the skeleton's central bones) and its least height.
constexpr int kLowerBackColumn = 1;
constexpr float kBodyAboveBone = 24.0f;
constexpr float kBodyLeastHeight = 48.0f;
// How far from his position a player's lower back reaches; cos 60 degrees.
constexpr float kBodyReach = 192.0f;
constexpr float kFacingAgrees = 0.5f;
constexpr int32_t kOnIce = 2;
// The body points that meet the boards: stick heel, hands, feet, lower back, head.
constexpr int kBoardPoints[] = {3, 0, 1, 8, 10, 11, 19};

bool pairsExist = false;
tCollideBox bodies[AI_WORLD_PLAYERS + 1];
// The side that last separated each player from a net; its normal points from the net toward him.
struct RememberedSide {
  PCLD_Side side;
  // 0 to 2 are sides of the player's own reach triangle, 3 and up are the net's frame sides plus
  // 3, and -1 is none.
  int index = -1;
};
RememberedSide netSides[AI_WORLD_PLAYERS + 1];
// Counted as in RememberedSide: less the three triangle sides, this is frame side 5.
constexpr int kMouthSide = 8;
constexpr float kNetRestitution = 0.01f;
constexpr float kNetKeep = 0.8f;
constexpr float kNetReach = 720.0f;
constexpr float kIntoNetSpeed = 50.0f;
constexpr float kIntoNetDepth = 1.5f;
constexpr int kEndedByNet = 8;
constexpr int kStickCorner = 1;
constexpr int kBodyContactHit = 10;
constexpr int32_t kGoalieMeetsNets = 0x10;

// Height is left out, because contacts are solved on the ice plane.
float Dot(const CFVector3& a, const CFVector3& b) { return a.x * b.x + a.z * b.z; }

CAITrajectory* TrajectoryOf(const CAIObject* object) { return object ? AITRAJ_Get(object->Handle()) : nullptr; }

// A roster entry without a weight would divide by zero: it weighs the least mass.
constexpr float kLeastMass = 1.0f;

float MassOf(const CAIObject* object) {
  // The referee has a mass of his own and must be answered before the cast to tPlayer.
  if (object->Kind() == AI_KIND_REFEREE) return tReferee::kMass;
  return std::fmax(static_cast<const tPlayer*>(object)->GetMass(), kLeastMass);
}

float MaxSpeedOf(const CAIObject* object) {
  const CTactician* tactician = TACTICIAN_Get(object->Handle());
  // Without a tactician the cap is 0, which leaves a struck body no speed along the normal, only
  // its sideways part.
  return tactician ? tactician->fields.maxSpeed : 0.0f;
}

float Capped(float speed, float most) {
  if (std::fabs(speed) <= most) return speed;
  return speed < 0.0f ? -most : most;
}

// The push rounded to hundredths, moving the trajectory and the body.
void Push(CAIObject* object, CFVector3 v) {
  v.y = 0.0f;
  float rounded[3] = {v.x, v.y, v.z};
  SKEL_RoundPosition(rounded);
  const CFVector3 move{rounded[0], 0.0f, rounded[2]};
  if (CAITrajectory* trajectory = TrajectoryOf(object)) trajectory->MoveBy(move);
  // The box takes the same rounded move as the trajectory, so later pairs in the pass see the
  // shifted body without building it again.
  tCollideBox& body = bodies[object->Handle()];
  body.centre.x += move.x;
  body.centre.z += move.z;
}

}  // namespace

namespace {

// The player's lower-back bone when his pose stands where he skates: within
// a body's reach of his position and facing his way (its forward row within
// 60 degrees of his facing). A figure the animation does not drive keeps a
// rest pose at the centre of the rink, which is not used.
const float* PlacedLowerBack(const CAIObject* object) {
  AITRAJ_RefreshSkeleton(object->Handle());
  const auto* player = dynamic_cast<const tPlayer*>(object);
  const float* bone = SKEL_GetCentralBoneMatrix(kLowerBackColumn, object->Handle(), player ? player->Handedness() : 0);
  const CAITrajectory* trajectory = TrajectoryOf(object);
  if (!bone || !trajectory) return nullptr;
  const CFVector3 at = trajectory->Position();
  const float dx = bone[12] - at.x, dz = bone[14] - at.z;
  if (dx * dx + dz * dz > kBodyReach * kBodyReach) return nullptr;
  const float facing = trajectory->Facing().Value();
  const float forward = std::sqrt(bone[0] * bone[0] + bone[2] * bone[2]);
  // Comparing with half the row's ground length saves normalising it: a row 0.8 long on the ground
  // needs a dot product of 0.4.
  const bool facingHisWay = bone[0] * std::sin(facing) + bone[2] * std::cos(facing) >= kFacingAgrees * forward;
  // A forward row pointing straight up has no ground length and would meet the test above as 0 >=
  // 0, so it is refused here.
  return forward > 0.0f && facingHisWay ? bone : nullptr;
}

// The figure's sized half extents, or the standard figure's before a resync sized it.
void SizeBody(tCollideBox& body, const tCanSkate* skating) {
  // A first extent above zero is taken to mean that all three are set.
  const bool sized = skating->bodyExtents[0] > 0.0f;
  body.halfExtents = {sized ? skating->bodyExtents[0] : tCanSkate::kBodyLength,
                      sized ? skating->bodyExtents[1] : tCanSkate::kBodyHeight,
                      sized ? skating->bodyExtents[2] : tCanSkate::kBodyWidth, 0.0f};
}

// The body placed by the lower-back bone: the centre 24 up its second row from
// its origin, the axes its rows made orthonormal. The skeleton's bones rest
// with x forward and y up, so the spine row takes the body's length and the
// forward row its depth. False without a pose placed at the player.
bool BodyFromBone(tCollideBox& body, const CAIObject* object) {
  const float* bone = PlacedLowerBack(object);
  if (!bone) return false;
  Matrix4 frame;
  std::memcpy(frame.m, bone, sizeof frame.m);
  // Taken before the rows are orthonormalised, so the 24 follows the bone's second row as it
  // stands in the matrix.
  body.centre = {frame.m[12] + kBodyAboveBone * frame.m[4], frame.m[13] + kBodyAboveBone * frame.m[5],
                 frame.m[14] + kBodyAboveBone * frame.m[6], 1.0f};
  frame.Orthonormalise();
  // Axis i belongs to half extent i, which is how ExtentAlong pairs them, so the spine row has to
  // come first here and in BodyFromTrajectory.
  body.axis[0] = {frame.m[4], frame.m[5], frame.m[6]};
  body.axis[1] = {frame.m[0], frame.m[1], frame.m[2]};
  body.axis[2] = {frame.m[8], frame.m[9], frame.m[10]};
  return true;
}

// Without a pose: the body about the player's position, turned with his facing.
void BodyFromTrajectory(tCollideBox& body, const CAIObject* object) {
  const CAITrajectory* trajectory = TrajectoryOf(object);
  const CFVector3 at = trajectory ? trajectory->Position() : object->Position();
  const float facing = trajectory ? trajectory->Facing().Value() : 0.0f;
  body.centre = {at.x, at.y + kBodyLeastHeight, at.z, 1.0f};
  body.axis[0] = {0.0f, 1.0f, 0.0f};
  // Facing 0 looks along +z, with the third axis then along +x.
  body.axis[1] = {std::sin(facing), 0.0f, std::cos(facing)};
  body.axis[2] = {std::cos(facing), 0.0f, -std::sin(facing)};
}

}  // namespace

void PCLD_RefreshBody(const CAIObject* object) {
  tCollideBox& body = bodies[object->Handle()];
  SizeBody(body, static_cast<const tCanSkate*>(object));
  if (!BodyFromBone(body, object)) BodyFromTrajectory(body, object);
  // The floor applies to both ways of placing the body: a bone that puts the centre at 30 gives
  // 48.
  body.centre.y = std::fmax(body.centre.y, kBodyLeastHeight);
}

// The handle must lie within 0 to AI_WORLD_PLAYERS. The box is as the last refresh and the pushes
// since then left it.
const tCollideBox& PCLD_Body(int handle) { return bodies[handle]; }

namespace {

// The box's half extent along a ground direction.
float ExtentAlong(const tCollideBox& box, const CFVector3& n) {
  // Each axis adds its share along n times its half extent: with the first axis upright and the
  // others at 45 degrees to n, half extents of 10 and 20 reach 7.07 + 14.14, about 21.2.
  const float half[3] = {box.halfExtents.x, box.halfExtents.y, box.halfExtents.z};
  float extent = 0.0f;
  for (int i = 0; i < 3; ++i) extent += std::fabs(box.axis[i].x * n.x + box.axis[i].z * n.z) * half[i];
  return extent;
}

bool IsBusy(const CAIObject* object) { return object->IsPlayerStateBusy(); }

// One colliding body for the length of a single PCLD_Update.
struct Entry {
  CAIObject* object;
  // Set once the box has been built in this pass; from then on Push keeps it in step.
  bool refreshed;
  // Set when the boards or a net stopped the body; it selects the pairs for the last round.
  bool pinned;
};

void Refresh(Entry& entry) {
  if (entry.refreshed) return;
  PCLD_RefreshBody(entry.object);
  entry.refreshed = true;
}

// A body without a trajectory counts as out of reach.
bool Within(const Entry& a, const Entry& b, float reach) {
  const CAITrajectory* ta = TrajectoryOf(a.object);
  const CAITrajectory* tb = TrajectoryOf(b.object);
  return ta && tb && VEC3_DistSqXZ(ta->Position(), tb->Position()) < reach * reach;
}

}  // namespace

// ---- the pair table

void PCLD_CreatePairs() {
  pairsExist = true;
  // A side left from earlier play would otherwise be the first one tried for a player who now
  // stands elsewhere.
  for (RememberedSide& side : netSides) side = RememberedSide{};
}

void PCLD_FreePairs() {
  pairsExist = false;
  for (RememberedSide& side : netSides) side = RememberedSide{};
}

bool PCLD_PairsExist() { return pairsExist; }

void PCLD_UpdatePairs() {}

void PCLD_PresentPairs() {}

int PCLD_PairCount() { return 0; }

// ---- the boards and nets

int PCLD_BoardRegion(const CFVector3& point, float radius) {
  const float cx = g_RinkExtents.halfWidth - kCornerRadius;
  const float cz = g_RinkExtents.halfLength - kCornerRadius;
  // The point of the corner arc at 45 degrees, drawn in by the radius: for radius 24, 0.707 * 936
  // is about 662. A point less than this past the corner's centre lines, both ways, is inside the
  // arc, so it needs no square root to be told clear.
  const float inset = kDiagonal * (kCornerRadius - radius);
  if (std::fabs(point.x) < cx + inset && std::fabs(point.z) < cz + inset) return 4;
  // The numbers run over a 3 by 3 grid from the +x, +z corner: that corner is 0, the middle of the
  // +z end 1, the +x side 3 and the -x, -z corner 8. The even ones but 4 are the rounded corners.
  const int column = point.x >= cx ? 0 : point.x >= -cx ? 1 : 2;
  const int row = point.z > cz ? 0 : point.z > -cz ? 3 : 6;
  return row + column;
}

// The gap between a circle round the point and the boards of its region, negative when it is
// through them, with a normal pointing back to the ice. Region 4 gives 0 and a zero normal, which
// reads like a touch, so callers have to sort it out first, as PCLD_CollideBoards does.
float PCLD_BoardDistance(CFVector3* normal, const CFVector3& point, int region, float radius) {
  const float w = g_RinkExtents.halfWidth;
  const float l = g_RinkExtents.halfLength;
  CFVector3 n{0, 0, 0};
  float d = 0.0f;
  switch (region) {
    case 1: d = l - (radius + point.z); n = {0, 0, -1}; break;
    case 7: d = l + (point.z - radius); n = {0, 0, 1}; break;
    case 3: d = w - (radius + point.x); n = {-1, 0, 0}; break;
    case 5: d = w + (point.x - radius); n = {1, 0, 0}; break;
    case 0: case 2: case 6: case 8: {
      const float cx = (region == 0 || region == 6) ? w - kCornerRadius : -(w - kCornerRadius);
      const float cz = region <= 2 ? l - kCornerRadius : -(l - kCornerRadius);
      const float dx = point.x - cx, dz = point.z - cz;
      const float s = std::sqrt(dx * dx + dz * dz);
      // Measured from the arc's centre: a point 950 out with radius 24 gives 960 - 974 = -14,
      // fourteen through the boards.
      d = kCornerRadius - (s + radius);
      // At the arc's very centre there is no direction, so the normal stays zero instead of
      // dividing by zero.
      if (s > 0.0f) n = {-dx / s, 0.0f, -dz / s};
      break;
    }
    default: break;
  }
  if (normal) *normal = n;
  return d;
}

float PCLD_WallHeight(const CFVector3& point, int region) {
  const float z = std::fabs(point.z);
  // The low stretch is on the +x side alone, in both halves: in region 3, z 600 and z -600 give
  // 168 while z 0 gives 552.
  return region == 3 && z >= kBenchFrom && z <= kBenchTo ? kBenchWall : kGlassWall;
}

CAIObject* AI_NetWithinRange(const CFVector3& point, float radius) {
  CAIObject* low = AI_GetObject(AI_NET_0);
  CAIObject* high = AI_GetObject(AI_NET_1);
  const float r2 = radius * radius;
  const float dLow = low ? VEC3_DistSqXZ(point, low->Position()) : kFarAway * kFarAway;
  const float dHigh = high ? VEC3_DistSqXZ(point, high->Position()) : kFarAway * kFarAway;
  // When the nearer net is out of range the other is too, so null can be answered at once. A tie
  // goes to AI_NET_0, and a missing net counts as very far away.
  if (high && dHigh < dLow) return dHigh < r2 ? high : nullptr;
  return low && dLow < r2 ? low : nullptr;
}

// ---- contacts

void PCLD_ApplyImpulse(CAIObject* a, CAIObject* b, const CFVector3& n, float e, float k) {
  // n must be a unit vector pointing from a toward b, or toward the obstacle when b is null;
  // turned round, it would make closing bodies look like parting ones. e is the share of the
  // closing speed given back, k the share of sideways speed kept.
  CAITrajectory* ta = TrajectoryOf(a);
  CAITrajectory* tb = b ? TrajectoryOf(b) : nullptr;
  if (!ta || (b && !tb)) return;
  const float ia = 1.0f / MassOf(a);
  // An inverse mass of zero makes the boards or net immovable.
  const float ib = b ? 1.0f / MassOf(b) : 0.0f;
  const CFVector3 velocityA = ta->state.velocity;
  const CFVector3 velocityB = tb ? tb->state.velocity : CFVector3{0, 0, 0};
  const float va = kImpulseScale * Dot(n, velocityA);
  const float vb = tb ? kImpulseScale * Dot(n, velocityB) : 0.0f;
  // Bodies that are already parting, or moving at one speed along n, are left alone, so a contact
  // lasting several passes does not add speed each time.
  if (!(va > vb)) return;
  // j comes out negative. With equal masses, va 10, vb 0 and e 0.1, a ends at 4.5 and b at 5.5;
  // against the boards, with e 0.01, a speed of 10 becomes -0.1.
  const float j = (vb - va) * (1.0f + e) / (ia + ib);
  auto bounce = [&](CAITrajectory* t, const CAIObject* object, const CFVector3& v, float normalSpeed, float scaled) {
    // The new speed along n is capped at the body's top speed and replaces the old one, while the
    // sideways remainder is only scaled by k.
    const float s = Capped(normalSpeed, MaxSpeedOf(object));
    const float along = kImpulseUnscale * scaled;
    t->SetVelocity({s * n.x + k * (v.x - along * n.x), 0.0f, s * n.z + k * (v.z - along * n.z)});
  };
  bounce(ta, a, velocityA, kImpulseUnscale * (va + j * ia), va);
  if (tb) bounce(tb, b, velocityB, kImpulseUnscale * (vb - j * ib), vb);
}

// Note the order of the arguments: b comes first. Both boxes must have been refreshed, and a pair
// without a contact record is left alone.
void PCLD_CollidePair(CAIObject* b, CAIObject* a) {
  CAITrajectory* ta = TrajectoryOf(a);
  CAITrajectory* tb = TrajectoryOf(b);
  if (!ta || !tb) return;
  tCollideBox& boxA = bodies[a->Handle()];
  tCollideBox& boxB = bodies[b->Handle()];
  // The boxes' addresses serve as their keys, which works because the bodies array is static and
  // its elements stay put.
  tContactPair* pair =
      tPhysicsEngine::GetContactPair(reinterpret_cast<uintptr_t>(&boxB), reinterpret_cast<uintptr_t>(&boxA));
  if (!pair) return;
  pair->stamp = tPhysicsEngine::StepCounter();
  // The sweep moves the record's second box relative to its first.
  const CFVector3 moveA = VEC3_Sub(ta->Position(), ta->state.previousPosition);
  const CFVector3 moveB = VEC3_Sub(tb->Position(), tb->state.previousPosition);
  const bool bFirst = pair->keyA == reinterpret_cast<uintptr_t>(&boxB);
  const CFVector3 relative = bFirst ? VEC3_Sub(moveA, moveB) : VEC3_Sub(moveB, moveA);
  const bool hit = COLLIDE_BoxSweep({relative.x, 0.0f, relative.z}, pair, false) != 0;
  Vector4 normal{};
  float depth = 0.0f;
  // Two busy bodies pass without impulse or push; if only one is busy, the contact goes on as
  // usual.
  if (!hit || (IsBusy(a) && IsBusy(b))) {
    COLLIDE_BoxNormal(normal, depth, pair);
    return;
  }
  CFVector3 n;
  if (pair->state == BOXPAIR_CROSSING || pair->state == BOXPAIR_OVERLAP_AT_END) {
    COLLIDE_BoxNormal(normal, depth, pair);
    n = {normal.x, 0.0f, normal.z};
  } else {
    // In the other states the normal is the line between the centres, and the depth is what
    // remains after both extents: centres 40 apart with extents of 24 each give -8, an overlap of
    // 8.
    n = {boxA.centre.x - boxB.centre.x, 0.0f, boxA.centre.z - boxB.centre.z};
    const float length = std::sqrt(n.x * n.x + n.z * n.z);
    // Two bodies on one spot have no direction between them: they part across the rink.
    n = length > 0.0f ? CFVector3{n.x / length, 0.0f, n.z / length} : CFVector3{1.0f, 0.0f, 0.0f};
    depth = length - ExtentAlong(boxA, n) - ExtentAlong(boxB, n);
  }
  // From b toward a.
  if (Dot(VEC3_Sub(ta->state.previousPosition, tb->state.previousPosition), n) < 0.0f) n = {-n.x, 0.0f, -n.z};
  // A depth above zero is a gap and gives neither impulse nor push; bodies just touching at 0 get
  // the impulse alone.
  if (depth <= 0.0f) PCLD_ApplyImpulse(b, a, n, kPairRestitution, kPairKeep);
  if (depth < 0.0f) {
    const float ma = MassOf(a), mb = MassOf(b);
    // The depth is negative here, so b goes against n and a along it. The lighter body gives way
    // more: with a at 60, b at 90 and a depth of -10, b moves 4 and a moves 6.
    const float shareB = ma / (ma + mb) * depth;
    const float shareA = -(mb / (ma + mb)) * depth;
    Push(b, {shareB * n.x, 0.0f, shareB * n.z});
    Push(a, {shareA * n.x, 0.0f, shareA * n.z});
  }
  // An opponent's bump disturbs the carrier.
  const Skater* carrier = SKATER_GetCarrier();
  const bool carrierInPair = carrier && (carrier->handle == a->Handle() || carrier->handle == b->Handle());
  if (carrierInPair && a->fields.teamIndex != b->fields.teamIndex) CPuckReceive::OnHit(kBodyContactHit);
  // Whoever meets a goalie loses his contactWord; between two goalies both do.
  if (b->Kind() == AI_KIND_GOALIE) ACTION_GetState(a->Handle())->contactWord = 0;
  if (a->Kind() == AI_KIND_GOALIE) ACTION_GetState(b->Handle())->contactWord = 0;
}

bool PCLD_IsPosePlaced(const CAIObject* player) { return player && PlacedLowerBack(player); }

// Tests a handful of body points and acts on the deepest one alone, since one shift of the whole
// body answers for them all. True means that a point touched or crossed the boards.
bool PCLD_CollideBoards(CAIObject* player) {
  CAITrajectory* trajectory = TrajectoryOf(player);
  if (!trajectory) return false;
  const auto* asPlayer = dynamic_cast<const tPlayer*>(player);
  const bool referee = player->Kind() == AI_KIND_REFEREE;
  // Starting one entry later leaves the stick heel out for the referee.
  const int* points = referee ? kBoardPoints + 1 : kBoardPoints;
  const int count = referee ? 6 : 7;
  float found[7][4] = {};
  int posed = PlacedLowerBack(player) ? SKEL_GetBonePositions(&found[0][0], points, count, player->Handle(),
                                                               asPlayer ? asPlayer->Handedness() : 0)
                                       : 0;
  // Without a pose the skater is his position.
  if (posed != count) {
    // An incomplete set of bones is dropped as well, so the loop below reads no row that was left
    // unfilled.
    const CFVector3 at = trajectory->Position();
    found[0][0] = at.x;
    found[0][1] = at.y;
    found[0][2] = at.z;
    posed = 1;
  }
  float best = kFarAway;
  CFVector3 inward{0, 0, 0};
  for (int i = 0; i < posed; ++i) {
    const CFVector3 point{found[i][0], found[i][1], found[i][2]};
    const int region = PCLD_BoardRegion(point, kPointRadius);
    if (region == 4) continue;
    CFVector3 n;
    const float d = PCLD_BoardDistance(&n, point, region, kPointRadius);
    // Keeps the most negative distance: after -5, a point at -12 takes over and one at -3 does
    // not. Touching at 0 counts as contact.
    if (d <= 0.0f && d < best) {
      best = d;
      inward = n;
    }
  }
  if (best == kFarAway) return false;
  // best is zero or below, so this points back to the ice: 12 through the boards moves him 12
  // inward.
  CFVector3 v{-inward.x * best, 0.0f, -inward.z * best};
  float rounded[3] = {v.x, 0.0f, v.z};
  // Push rounds for itself; rounding here as well gives the target below the same shift as the
  // body.
  SKEL_RoundPosition(rounded);
  v = {rounded[0], 0.0f, rounded[2]};
  Push(player, v);
  // The impulse wants the direction into the obstacle, so the inward normal is turned round.
  PCLD_ApplyImpulse(player, nullptr, {-inward.x, 0.0f, -inward.z}, kBoardRestitution, kBoardKeep);
  if (CTactician* tactician = TACTICIAN_Get(player->Handle())) {
    // The target moves along with him, so the push does not change the way he still has to go.
    const CFVector3 target = tactician->fields.target;
    tactician->SetTarget(target.x + v.x, 0.0f, target.z + v.z);
  }
  return true;
}

void PCLD_TryDislodgeNet(CAIObject* player) {
  const CAITrajectory* trajectory = TrajectoryOf(player);
  if (!trajectory || !AI_IsPlayLive() || CLOCK_IsStopped()) return;
  if (player->Kind() == AI_KIND_GOALIE || player->Kind() == AI_KIND_REFEREE) return;
  const float speed = trajectory->Speed();
  if (speed < kDislodgeFrom) return;
  // The mask keeps the index within the four thresholds.
  const int32_t threshold = kDislodgeThreshold[g_GameSetup.data.rulesWord & 0x3u];
  // Faster contact makes n smaller and the draw likelier to pass: speed 100 gives 300, speed 190
  // gives 30, and from 200 on n is 0 or below. Speeds from 10 to 50 all count as 50, which gives
  // 450.
  const int32_t n = threshold - static_cast<int32_t>(3.0f * std::fmax(speed, kDislodgeSpeedFloor));
  // A non-positive n always passes: the generator answers 0 or below.
  if (AI_Random(n) >= 1) return;
  // The net is told by the half he stands in, since only the player is passed in.
  const int net = trajectory->Position().z > 0.0f ? AI_NET_1 : AI_NET_0;
  if (CAITrajectory* netTrajectory = AITRAJ_Get(net)) netTrajectory->SetSpeed(static_cast<float>(AI_Random(10) + 5));
  GAMEFLOW_RequestWhistle(player->Handle(), kNetLooseCause, 0);
  const int handle = player->Handle();
  LINEUP_SetNetDislodger(handle);
  // Handles run 20 to a team: 27 is player 7 of team 1.
  const int32_t id = g_GameSetup.data.teams[handle / 20 % 2].players[handle % 20].playerId;
  ZYVBC_BroadcastEvent(kWhistleEvent, id, kNetLooseCause, -1, -1);
}

// A point exactly on the line counts as in front, so shapes that merely touch are still apart.
bool PCLD_AllInFront(const PCLD_Side& side, const CFVector3* points, int count) {
  for (int i = 0; i < count; ++i)
    if (Dot(VEC3_Sub(points[i], side.point), side.normal) < 0.0f) return false;
  return true;
}

// The lowest signed distance, negative when a point is behind the side. On a tie the index is that
// of the first point; with no points it is left alone and the answer is kFarAway.
float PCLD_MinSeparation(const PCLD_Side& side, const CFVector3* points, int* index, int count) {
  float least = kFarAway;
  for (int i = 0; i < count; ++i) {
    const float d = Dot(VEC3_Sub(points[i], side.point), side.normal);
    if (d < least) {
      least = d;
      if (index) *index = i;
    }
  }
  return least;
}

int PCLD_RememberedNetSide(int handle) {
  return handle >= 0 && handle <= AI_WORLD_PLAYERS ? netSides[handle].index : -1;
}

// Two convex outlines are apart when every corner of one lies in front of some side of the other.
// The side that last held them apart is remembered, and once none does, it tells which way the
// player came in, so he is pushed back out along it and not through the nearest wall of the net.
bool PCLD_CollideNet(CAIObject* player, CAIObject* net) {
  auto* skating = static_cast<tCanSkate*>(player);
  const auto* goal = static_cast<const tNet*>(net);
  skating->UpdateReachZone();
  CFVector3 corners[3];
  PCLD_Side triangle[3];
  for (int i = 0; i < 3; ++i) {
    corners[i] = skating->reachZone[i].point;
    triangle[i] = {skating->reachZone[i].point, skating->reachZone[i].normal};
  }
  CFVector3 frame[tNet::kFrameSides];
  for (int i = 0; i < tNet::kFrameSides; ++i) frame[i] = goal->FrameCorner(i);
  auto netSide = [&](int i) { return PCLD_Side{goal->FrameCorner(i), goal->FrameNormal(i)}; };
  // A triangle side that separates faces the net, while remembered sides face the player, so it is
  // stored turned round.
  auto negated = [](const PCLD_Side& side) {
    return PCLD_Side{side.point, {-side.normal.x, 0.0f, -side.normal.z}};
  };
  RememberedSide& kept = netSides[player->Handle()];
  bool separated = false;
  // The side that held last time is tried first, so the choice does not wander when several would
  // do. Its point and normal are renewed because the player has moved since.
  if (kept.index >= 0 && kept.index <= 2) {
    separated = PCLD_AllInFront(triangle[kept.index], frame, tNet::kFrameSides);
    if (separated) kept.side = negated(triangle[kept.index]);
  } else if (kept.index >= 3) {
    separated = PCLD_AllInFront(netSide(kept.index - 3), corners, 3);
    if (separated) kept.side = netSide(kept.index - 3);
  }
  // Only when that side fails are the others searched, the triangle's before the frame's. This
  // comes before the goalie's exemption, so his remembered side stays current too.
  for (int i = 0; i < 3 && !separated; ++i)
    if (PCLD_AllInFront(triangle[i], frame, tNet::kFrameSides)) {
      kept = {negated(triangle[i]), i};
      separated = true;
    }
  for (int i = 0; i < tNet::kFrameSides && !separated; ++i)
    if (PCLD_AllInFront(netSide(i), corners, 3)) {
      kept = {netSide(i), i + 3};
      separated = true;
    }
  // A computer's goalie keeps to his net in play unless his state word lets the net stop him.
  if (player->Kind() == AI_KIND_GOALIE && AI_IsComputerControlled(player) && AI_IsPlayLive() &&
      !(static_cast<const tPlayer*>(player)->stickValues[tPlayer::kShotKindWord] & kGoalieMeetsNets))
    return false;
  if (separated) return false;
  const PCLD_Side& side = kept.side;
  PCLD_ApplyImpulse(player, nullptr, {-side.normal.x, 0.0f, -side.normal.z}, kNetRestitution, kNetKeep);
  int corner = -1;
  // Both terms are measured along the remembered normal, so their sum is the gap between net and
  // player: with the frame reaching to 0 and his deepest corner at -7 it is -7, and he is moved
  // out by 7. That corner's number is kept for the puck below.
  const float s = PCLD_MinSeparation(negated(side), frame, nullptr, tNet::kFrameSides) +
                  PCLD_MinSeparation(side, corners, &corner, 3);
  if (s < 0.0f) Push(player, {-s * side.normal.x, 0.0f, -s * side.normal.z});
  ActionState* action = ACTION_GetState(player->Handle());
  if (action->flags & ACTION_BODY_CHECK) action->contactWord = 0;
  if (action->flags & ACTION_INITIATOR) {
    // Bit 0 says whether there is a partner and the rest is his handle: 27 gives 13, 26 gives -1.
    const int partner = (action->partner & 1) ? action->partner >> 1 : -1;
    AI_EndInteraction(player, AI_GetObject(partner), kEndedByNet);
    action->contactWord = 0;
    action->interactionStep = 0;
  }
  if (kept.index == kMouthSide) {
    tPuck* puck = AI_GetPuck();
    const bool attacks = AI_GetAttackedNet(player) == net;
    // The puck goes in only if reach corner 1 is the deepest, he owns the puck and this is the net
    // he attacks.
    if (corner == kStickCorner && puck && puck->puck.owner == player->Handle() && attacks) {
      // Released before the velocity is set, so the speed given below is the last one set here.
      player->ReleasePuck(puck, 0);
      const CFVector3 at = net->Position();
      // A direction from the rink's origin, not from the puck: for a net at x 0 it runs straight
      // along z toward that end, wherever the puck is.
      CFVector3 toward{at.x, 0.0f, kIntoNetDepth * at.z};
      const float length = std::sqrt(toward.x * toward.x + toward.z * toward.z);
      if (CAITrajectory* trajectory = AITRAJ_Get(AI_PUCK); trajectory && length > 0.0f)
        trajectory->SetVelocity({toward.x / length * kIntoNetSpeed, 0.0f, toward.z / length * kIntoNetSpeed});
    }
    PCLD_TryDislodgeNet(player);
  }
  return true;
}

// ---- the pass

void PCLD_Update() {
  Entry list[AI_WORLD_PLAYERS + 1];
  int count = 0;
  for (int handle = 0; handle <= AI_REFEREE; ++handle) {
    CAIObject* object = AI_GetObject(handle);
    const Skater* record = SKATER_Get(handle);
    if (!object || !record || !TrajectoryOf(object)) continue;
    if (object->fields.offIce || object->fields.offIceCollisions || !object->fields.active) continue;
    // A body its action is driving is kept out of every round, as neither a mover nor an obstacle.
    if (record->presence != kOnIce || (ACTION_GetState(handle)->flags & ACTION_BODY_DRIVEN)) continue;
    list[count++] = {object, false, false};
  }
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      if (!Within(list[i], list[j], kPairReach)) continue;
      // Boxes are built on demand, at most once a pass, so a skater with nobody near costs no
      // skeleton work here.
      Refresh(list[i]);
      Refresh(list[j]);
      PCLD_CollidePair(list[i].object, list[j].object);
    }
  for (int i = 0; i < count; ++i) {
    const CAITrajectory* trajectory = TrajectoryOf(list[i].object);
    // A quick sieve on his position alone with a radius of 384; the body points are then tested
    // with 24.
    if (PCLD_BoardRegion(trajectory->Position(), kBoardsReach) == 4) continue;
    if (PCLD_CollideBoards(list[i].object)) list[i].pinned = true;
  }
  for (int i = 0; i < count; ++i) {
    const CAITrajectory* trajectory = TrajectoryOf(list[i].object);
    if (CAIObject* net = AI_NetWithinRange(trajectory->Position(), kNetReach)) {
      if (PCLD_CollideNet(list[i].object, net)) list[i].pinned = true;
    } else {
      // Out of a net's range the side is forgotten, so the next approach finds its own.
      netSides[list[i].object->Handle()] = RememberedSide{};
    }
  }
  for (int i = 0; i < count; ++i)
    for (int j = i + 1; j < count; ++j) {
      // Only pairs with exactly one pinned body are run again: the boards or net may have moved
      // him into a free neighbour. Two free bodies have not been shifted by either since the first
      // round.
      if (list[i].pinned == list[j].pinned || !Within(list[i], list[j], kPairReach)) continue;
      Refresh(list[i]);
      Refresh(list[j]);
      PCLD_CollidePair(list[i].object, list[j].object);
    }
}
