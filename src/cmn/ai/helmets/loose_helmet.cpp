/*
 * Simulates a helmet knocked off a skater, from the head bone until it rests on the ice, and
 * builds its world matrix. The constructor finds the head matrix and the owner's velocity and
 * hands them to StartFrom, which fills both motion states. Step then writes the new state over the
 * older one, lets the collision methods correct it in place, swaps the two indices and calls
 * UpdatePose. UpdatePose reads the states without changing them, so it can also be called between
 * steps with another fraction. Velocities are in rink units per step, not per second.
 */
#include "cmn/ai/helmets/loose_helmet.h"

#include <algorithm>
#include <cmath>

#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/ai_tuning.h"
#include "geomlib/core/geomlib.h"
#include "geomlib/groups/collision_groups.h"
#include "geomlib/shapes/shape_math.h"
#include "geomlib/shapes/shapes.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"

namespace {

constexpr float kStopBounce = 12.0f;
constexpr float kPlayerBounce = 1.3f;
// Compared with a squared horizontal distance, so it stands for about 34.6 units.
constexpr float kPlayerRangeSq = 1200.0f;
constexpr float kNetRange = 288.0f;
constexpr float kHeadDrop = 5.25f * 48.0f;
constexpr float kKnockSpeed = 2.0f;
constexpr int kHeadColumn = 0;
constexpr float kHeadHeight = 276.0f;  // a standing skater's head, 5 3/4 feet

// The body points a helmet bounces off and their radii.
constexpr int kBodyPointCount = 18;
// Entry i pairs with entry i of kBodyRadii, so the two lists must change together.
constexpr int kBodyPoints[kBodyPointCount] = {0, 1, 3, 7, 9, 8, 10, 11, 12, 13, 19, 14, 15, 16, 17, 20, 21, 27};
constexpr float kBodyRadii[kBodyPointCount] = {48, 48, 48, 72, 72, 72, 72, 96, 96, 48, 48, 48, 48, 72, 72, 96, 96, 96};

Vector3 Xyz(const Vector4& v) { return {v.x, v.y, v.z}; }

void SetXyz(Vector4& v, const Vector3& p) {
  v.x = p.x;
  v.y = p.y;
  v.z = p.z;
}

Matrix4 Identity() {
  Matrix4 m;
  m.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
  return m;
}

// A sphere of radius r moving from a to b meets a resting sphere of radius R at c.
bool SweptSpheresMeet(const Vector3& a, const Vector3& b, float r, const Vector3& c, float R) {
  // Projects c on the path and holds t to its ends; a path of no length is tested at a. From
  // (0,0,0) to (10,0,0) with c at (4,3,0), t is 0.4 and the gap 3, so radii 1 and 2 just meet.
  const Vector3 ab = b - a;
  const float len2 = Dot(ab, ab);
  float t = len2 > 0.0f ? Dot(c - a, ab) / len2 : 0.0f;
  t = std::clamp(t, 0.0f, 1.0f);
  const Vector3 d = a + ab * t - c;
  return Dot(d, d) <= (r + R) * (r + R);
}

}  // namespace

CLooseHelmet::CLooseHelmet(tSkater* owner) : owner_(owner ? owner->Handle() : -1) {
  for (HelmetMotion& s : states_) s = HelmetMotion{{0, 0, 0, 1}, {0, 0, 0, 1}, {0, 0, 0, 0}};
  world_ = Identity();
  modelOffset_ = Identity();
  Matrix4 head = Identity();
  Vector3 velocity{0, 0, 0};
  if (owner) {
    const float* bone = SKEL_GetCentralBoneMatrix(kHeadColumn, owner->Handle(), owner->Handedness());
    if (bone && PCLD_IsPosePlaced(owner)) {
      std::copy(bone, bone + 16, head.m);
    } else {
      // Without a placed pose the head stands above the skater, facing his way.
      const CFVector3 at = owner->Position();
      const float facing = owner->Heading().Value();
      head.Set(std::cos(facing), 0, -std::sin(facing), 0, 0, 1, 0, 0, std::sin(facing), 0, std::cos(facing), 0, at.x,
               kHeadHeight, at.z, 1);
    }
    if (const CAITrajectory* t = AITRAJ_Get(owner->Handle()))
      velocity = {t->state.velocity.x, t->state.velocity.y, t->state.velocity.z};
  }
  StartFrom(head, velocity);
}

void CLooseHelmet::StartFrom(const Matrix4& head, const Vector3& ownerVelocity) {
  previous_ = 0;
  current_ = 1;
  outOfPlay_ = false;
  HelmetMotion& cur = states_[current_];
  cur.position = {head(3, 0), head(3, 1), head(3, 2), 1.0f};
  // The bone's scale has to be read here, because HELMET_FromBoneMatrix removes it from the
  // orientation.
  headScale_ = std::sqrt(head(1, 0) * head(1, 0) + head(1, 1) * head(1, 1) + head(1, 2) * head(1, 2));
  cur.orientation = HELMET_FromBoneMatrix(head);
  Matrix4 drop = Identity();
  drop(3, 1) = -kHeadDrop * headScale_;
  Matrix4 permute;
  permute.Set(0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1);
  drop.Multiply(modelOffset_, permute);
  Matrix4 rotation = Identity();
  cur.orientation.ToMatrix4Rotation(rotation);
  const Vector3 side{rotation(0, 0), rotation(0, 1), rotation(0, 2)};
  // 2 m/s times 157.48 / 30 is about 10.5 units per step, along the head's first axis.
  SetXyz(cur.velocity, ownerVelocity + side * (kKnockSpeed * HELMET_SPEED_FACTOR));
  cur.velocity.w = 0.0f;
  // With both states equal, UpdatePose gives the starting pose whatever the fraction. Step writes
  // no orientation, so both states also keep this one for the whole flight.
  states_[previous_] = cur;
  UpdatePose(1.0f);
}

void CLooseHelmet::Step() {
  const HelmetMotion& cur = states_[current_];
  // The older state serves as the output buffer. The swap below exchanges the indices alone, so
  // cur stays intact as the start of the sweeps against players and nets.
  HelmetMotion& next = states_[previous_];
  next.position = {cur.position.x + cur.velocity.x, cur.position.y + cur.velocity.y,
                   cur.position.z + cur.velocity.z, cur.position.w};
  next.velocity = cur.velocity;
  next.velocity.y -= HELMET_GRAVITY;
  if (!outOfPlay_) {
    CollidePlayers(cur, next);
    CollideNets(cur, next);
    CollideBoards(next);
  }
  // Ice comes last so that a push from a body, a net or the boards cannot leave the helmet below
  // it.
  CollideIce(next);
  next.velocity.x *= HELMET_DAMPING;
  next.velocity.y *= HELMET_DAMPING;
  next.velocity.z *= HELMET_DAMPING;
  std::swap(current_, previous_);
  UpdatePose(1.0f);
}

void CLooseHelmet::CollideIce(HelmetMotion& s) const {
  // Below the ice, or resting on it with gravity pulling it down: a helmet
  // at rest touches the ice every step, not only every other one.
  const bool below = s.position.y < HELMET_ICE_HEIGHT;
  if (!below && !(s.position.y == HELMET_ICE_HEIGHT && s.velocity.y < 0.0f)) return;
  s.position.y = HELMET_ICE_HEIGHT;
  if (s.velocity.y < 0.0f) s.velocity.y = -s.velocity.y * g_MatchTuning.helmetRestitution;
  // An upward speed under about 12.86 (12 plus half of gravity's 1.71 per step) becomes zero,
  // which ends the bouncing. With a restitution of 0.5, a fall at 30 rebounds at 15, while a fall
  // at 20 would give 10 and stops.
  if (s.velocity.y - HELMET_GRAVITY * 0.5f < kStopBounce) s.velocity.y = 0.0f;
  s.velocity.x *= g_MatchTuning.helmetIceFriction;
  s.velocity.z *= g_MatchTuning.helmetIceFriction;
}

void CLooseHelmet::CollideBoards(HelmetMotion& s) {
  const CFVector3 at{s.position.x, s.position.y, s.position.z};
  const int region = PCLD_BoardRegion(at, HELMET_BOARD_RADIUS);
  if (region == 4) return;
  CFVector3 n{0, 0, 0};
  const float d = PCLD_BoardDistance(&n, at, region, HELMET_BOARD_RADIUS);
  if (!(d < 0.0f)) return;
  // A helmet this high is not pushed back, and later steps skip players, nets and boards until
  // StartFrom clears the flag.
  if (PCLD_WallHeight(at, region) + HELMET_BOARD_RADIUS < s.position.y) {
    outOfPlay_ = true;
    return;
  }
  const Vector3 normal{n.x, n.y, n.z};
  SetXyz(s.position, Xyz(s.position) - normal * d);
  const Vector3 v = Xyz(s.velocity);
  const float vn = Dot(normal, v);
  // The part along the boards is slowed and the part into them reversed. With normal (1,0,0),
  // velocity (-10,0,4), friction 0.9 and restitution 0.5 the result is (5,0,3.6).
  if (vn < 0.0f) SetXyz(s.velocity, (v - normal * vn) * g_MatchTuning.helmetIceFriction - normal * (g_MatchTuning.helmetRestitution * vn));
}

void CLooseHelmet::CollidePlayers(const HelmetMotion& from, HelmetMotion& to) const {
  for (int index = 0; index < AI_WORLD_SKATERS; ++index) {
    const tSkater* skater = AI_GetSkater(index);
    if (!skater || skater->fields.scriptControlled || skater->fields.offIce) continue;
    const CFVector3 at = skater->Position();
    const float dx = at.x - to.position.x, dz = at.z - to.position.z;
    if (!(dx * dx + dz * dz < kPlayerRangeSq)) continue;
    float points[kBodyPointCount][4] = {};
    if (SKEL_GetBonePositions(&points[0][0], kBodyPoints, kBodyPointCount, skater->Handle(), skater->Handedness()) !=
        kBodyPointCount)
      continue;
    const CAITrajectory* t = AITRAJ_Get(skater->Handle());
    const Vector3 skaterVelocity = t ? Vector3{t->state.velocity.x, t->state.velocity.y, t->state.velocity.z}
                                     : Vector3{0, 0, 0};
    for (int i = 0; i < kBodyPointCount; ++i) {
      const Vector3 point{points[i][0], points[i][1], points[i][2]};
      // A push changes the end position, so the points and skaters that follow are tested against
      // the corrected path.
      if (!SweptSpheresMeet(Xyz(from.position), Xyz(to.position), HELMET_PLAYER_RADIUS, point, kBodyRadii[i])) continue;
      HELMET_PushOffPoint(to, point, kBodyRadii[i], skaterVelocity);
    }
  }
}

void CLooseHelmet::CollideNets(const HelmetMotion& from, HelmetMotion& to) const {
  const auto* net = dynamic_cast<const tNet*>(AI_NetWithinRange({to.position.x, to.position.y, to.position.z}, kNetRange));
  CCollisionGroup* group = net ? net->CollisionGroup() : nullptr;
  if (!group) return;
  const Vector3 start = Xyz(from.position);
  Vector3 direction = Xyz(to.position) - start;
  // Normalise works in place and returns the old length; a helmet that did not move gets a sweep
  // of 0.001 instead of zero.
  const float length = direction.Normalise();
  GEOMLIB::CGeomRay sweep;
  sweep.SetSegment(GEOMLIB::AsPoint(start), GEOMLIB::AsPoint(direction), HELMET_BOARD_RADIUS,
                   length > 0.0f ? length : 0.001f);
  sweep.Transform(g_IdentityMatrix4, true);
  GEOMLIB::CContactList contacts;
  if (COLLIDE_GroupCollide(group, &sweep, &contacts, nullptr) && contacts.head) {
    const GEOMLIB::CContact& contact = *contacts.head;
    const Vector3 n{contact.plane.x, contact.plane.y, contact.plane.z};
    // How far the helmet's sphere reaches behind the contact plane.
    const float depth = HELMET_BOARD_RADIUS - (Dot(n, Xyz(to.position)) + contact.plane.w);
    // A centre 10 units in front of the plane gives a depth of 6; one 4 units behind it gives 20.
    if (depth > 0.0f) SetXyz(to.position, Xyz(to.position) + n * depth);
    const float vn = Dot(n, Xyz(to.velocity));
    if (vn < 0.0f) SetXyz(to.velocity, Xyz(to.velocity) + n * (-kPlayerBounce * vn));
  }
  // The contact used above belongs to this list, so the release has to follow its last use.
  contacts.Release();
}

void CLooseHelmet::UpdatePose(float f) {
  const HelmetMotion& prev = states_[previous_];
  const HelmetMotion& cur = states_[current_];
  Vector4 orientation;
  orientation.Lerp(prev.orientation, cur.orientation, f);
  Matrix4 pose = Identity();
  orientation.ToMatrix4(pose);
  pose(3, 0) = prev.position.x + (cur.position.x - prev.position.x) * f;
  pose(3, 1) = prev.position.y + (cur.position.y - prev.position.y) * f;
  pose(3, 2) = prev.position.z + (cur.position.z - prev.position.z) * f;
  modelOffset_.Multiply(world_, pose);
}

bool HELMET_PushOffPoint(HelmetMotion& to, const Vector3& point, float radius, const Vector3& pointVelocity) {
  Vector3 d = Xyz(to.position) - point;
  const float s = std::sqrt(Dot(d, d));
  // A helmet exactly at the point has no direction to be pushed along.
  if (!(s > 0.0f)) return false;
  d = d * (1.0f / s);
  // At distance 60 from a point of radius 48 the overlap is 60 - 48 - 24 = -12, and the helmet
  // moves out by 12. A positive overlap, possible after a swept hit, leaves the position alone.
  const float overlap = s - radius - HELMET_PLAYER_RADIUS;
  if (overlap <= 0.0f) SetXyz(to.position, Xyz(to.position) - d * overlap);
  const float vr = Dot(d, Xyz(to.velocity) - pointVelocity);
  // Taking away 1.3 times the closing speed turns an approach at 10 into a separation at 3,
  // relative to the moving point.
  if (vr < 0.0f) SetXyz(to.velocity, Xyz(to.velocity) + d * (-kPlayerBounce * vr));
  return true;
}

float HELMET_ExtrapolationFactor(float ahead, float step) {
  if (!(step > 0.0f)) return 1.0f;
  // Being half a step ahead gives 1.5, and a full step behind gives 0, the previous state.
  return std::clamp(ahead / step, -1.0f, 4.0f) + 1.0f;
}

Vector4 HELMET_FromBoneMatrix(const Matrix4& bone) {
  Matrix4 m = bone;
  m.Orthonormalise();
  Vector4 q{0, 0, 0, 1};
  q.FromMatrix4(m);
  QUAT_Normalise(q);
  return q;
}
