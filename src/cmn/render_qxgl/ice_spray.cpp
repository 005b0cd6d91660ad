/*
 * Turns the motion of skaters' feet into short-lived particles in a fixed ring and draws each one
 * as a cloud of points. SPRAY_Update picks the parameter row, stores the time step and ages the
 * ring; SPRAY_EmitFromFeet looks up the bones, SPRAY_TrackFeet derives a smoothed foot velocity
 * from that stored step, and SprayFromFoot decides whether a particle is born. Drawing computes
 * point positions directly from the birth values and the age, so no point state is kept between
 * frames. These steps share theSystem, and no foot is tracked until an update has stored a usable
 * step.
 */
#include "cmn/render_qxgl/ice_spray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "anim/player/player_part.h"
#include "anim/skeleton/skeleton.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/director/director_scripts.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "qxgl/batches/primitive_batch.h"
#include "qxgl/state/geo_prim_state.h"

namespace {

constexpr int32_t kPointList = 1;
// Game render state 2 (alpha blend), value 1 (source alpha over the target).
constexpr int kBlendState = 2;
constexpr int kBlendOn = 1;
constexpr float kPi = 3.14159265358979f;
// Guards two divisions: by the time step in SPRAY_TrackFeet and by the speed in SidewaysRatio.
constexpr float kMinimumStep = 0.00001f;
constexpr float kBurstSpread = 110.236f;
// The alpha rate of a burst is the birth alpha divided by this: 255 / 0.4 = 637.5 per second, so a
// burst is invisible after 0.4 s, before its 0.5 s lifetime ends.
constexpr float kBurstFade = 0.4f;
// A fighter's feet are followed at these points of the head bone's frame.
constexpr Vector3 kFighterFeet[2] = {{0.0f, 15.0f, 0.0f}, {25.0f, 15.0f, 0.0f}};

// Mode 0's row; the other modes differ where BuildRows says.
constexpr float kLiveRow[SPRAY_PARAMETERS] = {
    255, 255, 255, 255,  // colour at birth
    0, 0, 0,             // colour change per second
    -200,                // not used by the drawing
    -1, -1, 0, 0,        // jitter minimum
    1, 1, 1, 1,          // jitter maximum
    0.25f, 0.18f, 0.8f, 0.5f, 0.2f, 1543.3f, 0.0f, 31.496f, 314.96f, 1007.87f, 0.707f, 1259.84f, kPi / 4, 0.2f};

struct ParameterRows {
  float rows[SPRAY_MODES][SPRAY_PARAMETERS];
};

// Each row starts as a copy of the live row, so a parameter not overridden here has the live value
// in all four modes. The overrides must come after the copying loop.
ParameterRows BuildRows() {
  ParameterRows p;
  for (auto& row : p.rows) std::memcpy(row, kLiveRow, sizeof row);
  const float replayColour[4] = {224, 224, 224, 255};
  const float fightColour[4] = {206, 212, 226, 255};
  std::memcpy(&p.rows[kSprayReplay][kSprayColour], replayColour, sizeof replayColour);
  std::memcpy(&p.rows[kSprayFight][kSprayColour], fightColour, sizeof fightColour);
  p.rows[kSprayFrontEnd][kSprayOn] = 0.4f;
  p.rows[kSprayFrontEnd][kSprayOff] = 0.1f;
  p.rows[kSprayFight][kSpraySmoothing] = 0.2f;
  p.rows[kSprayFrontEnd][kSprayFloor] = -150.0f;
  for (int mode : {kSprayReplay, kSprayFight}) {
    p.rows[mode][kSprayTopSpeed] = 3937.0f;
    p.rows[mode][kSpraySpeedPerIntensity] = 157.48f;
  }
  p.rows[kSprayFrontEnd][kSprayTopSpeed] = 314.96f;
  p.rows[kSprayFrontEnd][kSpraySpeedPerIntensity] = 1574.8f;
  return p;
}

// SPRAY_Create copies these rows into the system, so changing the system's parameters leaves this
// table as built.
const ParameterRows kRows = BuildRows();

// A piecewise-linear key table of N outputs: the first key's values at or
// below it, the last key's at or above it, linear between.
template <int N>
struct CurveKey {
  // Inputs must rise from key to key; Evaluate takes the first key above x as the end of the
  // segment.
  float input;
  float out[N];
};

template <int N, size_t K>
void Evaluate(const CurveKey<N> (&keys)[K], float x, float* out) {
  // The negated comparison also catches a NaN input, which gets the first key's values.
  if (!(x > keys[0].input)) {
    std::copy_n(keys[0].out, N, out);
    return;
  }
  for (size_t k = 1; k < K; ++k) {
    if (x < keys[k].input) {
      // For the lateral curve at 0.15, between keys 0.1 and 0.2, f is 0.5 and the outputs are
      // 0.45, 1 and 0.95.
      const float f = (x - keys[k - 1].input) / (keys[k].input - keys[k - 1].input);
      for (int i = 0; i < N; ++i) out[i] = keys[k - 1].out[i] + f * (keys[k].out[i] - keys[k - 1].out[i]);
      return;
    }
  }
  std::copy_n(keys[K - 1].out, N, out);
}

// Depth 5.25 lies halfway between the keys and gives 135 points; nearer particles get more, up to
// 250.
constexpr CurveKey<1> kPointCountKeys[] = {{2.5f, {250}}, {8.0f, {20}}};
// The columns scale the intensity, the lift angle and the spread, in that order.
constexpr CurveKey<3> kLateralKeys[] = {
    {0.1f, {0, 1, 1}}, {0.2f, {0.9f, 1, 0.9f}}, {0.5f, {1, 1, 0.8f}}, {1.0f, {0.7f, 1, 1}}};
// The columns scale the intensity, the lift angle, the spread together with the fade time, and the
// share of foot speed carried into the spray.
constexpr CurveKey<4> kSpeedKeys[] = {{0.0f, {0, 1, 1, 1}},
                                      {0.2f, {0.18f, 0.98f, 1, 0.93f}},
                                      {0.4f, {0.45f, 0.95f, 0.9f, 0.81f}},
                                      {0.6f, {0.78f, 0.9f, 0.8f, 0.67f}},
                                      {0.8f, {0.98f, 0.8f, 0.7f, 0.56f}},
                                      {1.0f, {1, 0.67f, 0.5f, 0.5f}}};

IceSpraySystem* theSystem = nullptr;

int Next(int slot) { return (slot + 1) % SPRAY_RING; }

// One slot always stays free, so head == tail can only mean an empty ring; at most 199 particles
// live at once.
bool RingFull(const IceSpraySystem& s) { return Next(s.head) == s.tail; }

const float* Row(const IceSpraySystem& s) { return s.parameters[s.mode]; }

Vector3 Normalised(Vector3 v) {
  v.Normalise();
  return v;
}
Vector4 Point4(const Vector3& v) { return {v.x, v.y, v.z, 1.0f}; }
Vector3 Point3(const Vector4& v) { return {v.x, v.y, v.z}; }

Vector3 InFrame(const float* frame, const Vector3& offset) {
  Vector3 out;
  reinterpret_cast<const Matrix4*>(frame)->TransformPoint(out, offset);
  return out;
}

// The slot at head, the oldest particle overwritten when the ring is full.
SprayParticle& Birth(IceSpraySystem& s, float spread, float alphaRate) {
  SprayParticle& p = s.particles[s.head];
  s.head = Next(s.head);
  // Without this step a full ring would end with head == tail and read as empty, losing every
  // particle.
  if (s.head == s.tail) s.tail = Next(s.tail);
  p.pointCount = SPRAY_BIRTH_POINTS;
  p.age = 0.0f;
  p.spread = spread;
  p.alphaRate = alphaRate;
  return p;
}

// Remembers a single skeleton by its address, so names are searched again only when the next part
// uses a different one. A null skeleton leaves all three indices at -1.
void FindBones(IceSpraySystem& s, const CSkeleton* skeleton) {
  if (s.boneSkeleton == skeleton) return;
  s.boneSkeleton = skeleton;
  s.leftFoot = skeleton ? skeleton->FindBone("lFoot") : -1;
  s.rightFoot = skeleton ? skeleton->FindBone("rFoot") : -1;
  s.headBone = skeleton ? skeleton->FindBone("head") : -1;
}

// Clearing the spray flag with the record means that a part coming back to the skate-mark mode
// must pass the higher on threshold before it sprays again.
void ResetFeet(CPlayerAnimPart* part) {
  for (int foot = 0; foot < 2; ++foot) {
    part->feet[foot] = CFootRecord{};
    part->footBytes[foot] = 0;
  }
}

bool IsFighter(const CPlayerAnimPart* part) {
  if (!FIGHT_IsEngaged()) return false;
  for (int which = 0; which < 2; ++which) {
    const CAIObject* fighter = FIGHT_GetFighter(which);
    if (fighter && fighter->Handle() == part->index) return true;
  }
  return false;
}

// Since z includes across, the ratio lies between -1 and 1. A negative one falls below the lateral
// curve's first key, where the intensity factor is 0, so motion that way gives no spray.
float SidewaysRatio(float across, float z) { return z > kMinimumStep ? across / z : 0.0f; }

// Steps 6 to 10 of the emission test for one foot whose velocity is known.
void SprayFromFoot(IceSpraySystem& s, CFootRecord& record, uint8_t& on, const float* footMatrix) {
  const float* P = Row(s);
  const Vector3 toe = InFrame(footMatrix, kSkateToePoint);
  const Vector3 heel = InFrame(footMatrix, kSkateHeelPoint);
  const float top = P[kSprayFloor] + P[kSprayBladeHeight];
  // Both ends of the blade must be below the limit, 31.496 above the floor in the live row.
  // Lifting either end switches the foot off, so it has to pass the on threshold anew.
  if (!(toe.y < top && heel.y < top)) {
    on = 0;
    return;
  }
  const Vector3 footPosition{footMatrix[12], footMatrix[13], footMatrix[14]};
  // Builds the blade's frame: bn runs from heel to toe, a points from the foot bone towards the
  // blade, square to it, and cn is square to both. With an upright blade a points straight down,
  // so a level glide has no part along a; leaning the blade into the motion gives one.
  const Vector3 b = toe - heel;
  const Vector3 c = Cross(heel - footPosition, b);
  const Vector3 a = Normalised(Cross(b, c));
  const Vector3 bn = Normalised(b), cn = Normalised(c);
  const float* v = record.vector;
  const Vector3 velocity{v[0], v[1], v[2]};
  const Vector3 local{Dot(velocity, a), Dot(velocity, bn), Dot(velocity, cn)};
  // The motion along the blade, local.y, is left out, so straight gliding adds nothing to the
  // spray.
  const float z = std::sqrt(local.x * local.x + local.z * local.z);
  const SprayLateral l = SPRAY_LateralCurve(SidewaysRatio(local.x, z) / P[kSpraySidewaysScale]);
  const SpraySpeed sp = SPRAY_SpeedCurve(z / P[kSprayTopSpeed]);
  // Live row, level 1, local.x 300 and local.z 400: z is 500, the lateral ratio 0.6 / 0.707 =
  // 0.849 gives l0 0.79, the speed ratio 0.496 gives s0 0.61, and the intensity is about 0.48.
  const float intensity = s.emissionLevel * l.l0 * sp.s0;
  // Two thresholds keep the spray from flickering: in the live row an intensity of 0.2 keeps a
  // spraying foot on (off below 0.18) but does not start a quiet one (on above 0.25).
  if (on && intensity < P[kSprayOff]) on = 0;
  if (!on && intensity > P[kSprayOn]) on = 1;
  if (!on) return;
  const float speed = sp.s3 * z + P[kSpraySpeedPerIntensity] * intensity;
  const float theta = l.l1 * P[kSprayLiftAngle] * sp.s1;
  const float sign = local.z > 0.0f ? 1.0f : -1.0f;
  // The first component is negative because SPRAY_Emit's matching axis points downward, so the
  // spray rises by theta. The sign throws it to the side the foot is moving to.
  const Vector3 u{-speed * std::sin(theta), 0.0f, sign * speed * std::cos(theta)};
  // The alpha rate brings the alpha to zero after s2 times the lifetime. As s2 runs from 0.5 to 1,
  // foot particles fade out between 0.25 s and 0.5 s, no later than they expire.
  SPRAY_Emit(Point4(toe), Point4(heel), u, sp.s2 * l.l2 * P[kSpraySpreadFactor] * speed,
             -P[kSprayColour + 3] / (sp.s2 * P[kSprayLifetime]));
}

// The part's global matrix of a bone as the last evaluation left it; null
// outside the skeleton.
const float* BoneMatrix(const CPlayerAnimPart* part, int bone) {
  // A bone that was not found has index -1 and gives null here, which makes SPRAY_TrackFeet skip
  // that foot.
  if (!part->globalMatrices || bone < 0 || bone >= part->boneCount) return nullptr;
  return part->globalMatrices + static_cast<size_t>(bone) * 16;
}

// A particle's flight at age t, rearranged so that each point costs a few
// products: with w the point's weight between the blade's ends, its position
// is (B + vB t) + w ((A - B) + (vA - vB) t) + spread t jitter, less the fall.
struct Flight {
  // The fall is half the gravity times the age squared: 1543.3 at 0.2 s gives about 30.9.
  Flight(const SprayParticle& p, float t, float gravity, float lowest)
      : start{p.originB.x + p.velocityB.x * t, p.originB.y + p.velocityB.y * t, p.originB.z + p.velocityB.z * t},
        across{p.originA.x - p.originB.x + (p.velocityA.x - p.velocityB.x) * t,
               p.originA.y - p.originB.y + (p.velocityA.y - p.velocityB.y) * t,
               p.originA.z - p.originB.z + (p.velocityA.z - p.velocityB.z) * t},
        scatter(p.spread * t),
        fall(gravity * t * t / 2.0f),
        floor(lowest) {}
  Vector3 start, across;
  float scatter, fall, floor;
};

// Weight 0 starts the point at end B and weight 1 at end A. The height is held at the floor, so
// fallen points lie there instead of sinking through it.
inline Vector4 PointAt(const Flight& f, const float jitter[4]) {
  const float w = jitter[3];
  return {f.start.x + w * f.across.x + f.scatter * jitter[0],
          std::max(f.start.y + w * f.across.y + f.scatter * jitter[1] - f.fall, f.floor),
          f.start.z + w * f.across.z + f.scatter * jitter[2], 1.0f};
}

}  // namespace

const float* SPRAY_ModeParameters(int mode) {
  return mode >= 0 && mode < SPRAY_MODES ? kRows.rows[mode] : nullptr;
}

SprayLateral SPRAY_LateralCurve(float ratio) {
  SprayLateral l;
  // Evaluate writes three floats from l0 onward, so the struct's fields must stay adjacent and in
  // the order of the key columns.
  Evaluate(kLateralKeys, ratio, &l.l0);
  return l;
}

SpraySpeed SPRAY_SpeedCurve(float ratio) {
  SpraySpeed s;
  Evaluate(kSpeedKeys, ratio, &s.s0);
  return s;
}

// Leaves out the emission level, so it matches the value tested in SprayFromFoot only while that
// level is 1.
float SPRAY_Intensity(const float* P, float bladeX, float bladeZ) {
  const float z = std::sqrt(bladeX * bladeX + bladeZ * bladeZ);
  return SPRAY_LateralCurve(SidewaysRatio(bladeX, z) / P[kSpraySidewaysScale]).l0 *
         SPRAY_SpeedCurve(z / P[kSprayTopSpeed]).s0;
}

float SPRAY_PointCountCurve(float depth) {
  float points = 0.0f;
  Evaluate(kPointCountKeys, depth, &points);
  return points;
}

namespace {

// The blended point batch, made at the first draw with particles: making it
// applies its untextured stages to the device, which must happen inside a
// frame, not while the scene loads.
bool MakeBatch(IceSpraySystem* s) {
  if (s->batch) return true;
  s->batch = RENDER_New<QXGL::PrimitiveBatch>("PrimitiveBatch");
  if (!s->batch) return false;
  s->batch->Init();
  s->batch->SetPrimitiveType(kPointList);
  QXGL::GeoPrimState blended;
  // Starts from the batch's own state so that adding the blend keeps what Init set up.
  blended.CopyFrom(s->batch->State());
  CRender::ApplyStateToGeoPrim(&blended, kBlendState, kBlendOn);
  s->batch->SetState(blended);
  return true;
}

}  // namespace

// A level set before SPRAY_Create is lost, since a new system starts at 1.
void SPRAY_SetEmissionLevel(float level) {
  if (theSystem) theSystem->emissionLevel = level;
}

void SPRAY_Create(int mode) {
  if (theSystem) return;
  IceSpraySystem* s = RENDER_New<IceSpraySystem>("IceSpraySystem");
  void* ring = RenderAllocator().Allocate("SprayParticle", static_cast<int32_t>(sizeof(SprayParticle) * SPRAY_RING), 0);
  if (!s || !ring) {
    PRINT_print(PRINT_GENERAL, "SPRAY_Create - no room for the spray ring\n");
    RENDER_Delete(s);
    RENDER_HeapFree(ring);
    return;
  }
  s->particles = static_cast<SprayParticle*>(ring);
  std::memset(s->particles, 0, sizeof(SprayParticle) * SPRAY_RING);
  std::memcpy(s->parameters, kRows.rows, sizeof s->parameters);
  s->mode = std::clamp(mode, 0, SPRAY_MODES - 1);
  // The jitter is drawn once, from the starting mode's range, and shared by all particles. The
  // four rows hold the same range, so a later mode change needs no new table.
  const float* min = &s->parameters[s->mode][kSprayJitterMin];
  const float* max = &s->parameters[s->mode][kSprayJitterMax];
  for (auto& entry : s->jitter)
    for (int i = 0; i < 4; ++i)
      entry[i] = min[i] + (max[i] - min[i]) * static_cast<float>(RUNTIME_rand()) / RuntimeRandom::kMax;
  theSystem = s;
}

void SPRAY_Destroy() {
  if (!theSystem) return;
  RENDER_Delete(theSystem->batch);
  RENDER_HeapFree(theSystem->particles);
  RENDER_Delete(theSystem);
  theSystem = nullptr;
}

IceSpraySystem* SPRAY_Get() { return theSystem; }

// The order decides: the front end never leaves its mode, and a fight wins over a replay or a
// script.
int SPRAY_ChooseMode(int current, bool notLive, bool scriptSelected, bool fightEngaged) {
  if (current == kSprayFrontEnd) return current;
  if (fightEngaged) return kSprayFight;
  return notLive || scriptSelected ? kSprayReplay : kSprayLive;
}

void SPRAY_Update(float dt) {
  IceSpraySystem* s = theSystem;
  if (!s) return;
  const CHRInterface* hri = CHRInterface::Instance();
  // Chosen before the row is read, so particles already in flight also take the new mode's
  // lifetime, colour and gravity.
  s->mode = SPRAY_ChooseMode(s->mode, hri && hri->IsNotLive(), !DIR_HasNoScript(), FIGHT_IsEngaged());
  s->lastDt = dt;
  const float lifetime = Row(*s)[kSprayLifetime];
  const CRenderProjector* projector = CRenderViewPort::GetProjector();
  for (int i = s->tail; i != s->head;) {
    SprayParticle& p = s->particles[i];
    p.age += dt;
    // With a negative dt a particle can go back to before its birth. Slots are in birth order, so
    // pulling the head back to it drops it and everything newer.
    if (p.age < 0.0f) {
      s->head = i;
      break;
    }
    // Without a projector the particle keeps its last point count, 40 from birth.
    if (projector) {
      float view[4];
      projector->Project(1, &p.originA.x, view, nullptr, 1, true);
      const float depth = projector->ProjectDepth(Vector4{view[0], view[1], view[2], 1.0f});
      p.pointCount = std::clamp(static_cast<int32_t>(std::lround(SPRAY_PointCountCurve(depth))), 0, SPRAY_MAX_POINTS);
    }
    i = Next(i);
    // The particles before this one are older, so moving the tail past it retires them too.
    if (p.age > lifetime) s->tail = i;
  }
}

Vector4 SPRAY_PointPosition(const SprayParticle& p, const float jitter[4], float t, float gravity, float floor) {
  return PointAt(Flight(p, t, gravity, floor), jitter);
}

int SPRAY_ParticlePoints(const SprayParticle& particle, Vector4* out) {
  const IceSpraySystem* s = theSystem;
  if (!s) return 0;
  const float* P = Row(*s);
  // The clamp bounds both the jitter table and the caller's array, which needs room for
  // SPRAY_MAX_POINTS entries.
  const int n = std::clamp(particle.pointCount, 0, SPRAY_MAX_POINTS);
  const Flight flight(particle, particle.age, P[kSprayGravity], P[kSprayFloor]);
  for (int j = 0; j < n; ++j) out[j] = PointAt(flight, s->jitter[j]);
  return n;
}

// Clamping before the conversion holds a faded alpha at 0 instead of wrapping. Live row, rate
// -510, t 0.25: alpha is 127.5, cut to 127, and the colour is 0x7FFFFFFF.
uint32_t SPRAY_Colour(const float* P, float alphaRate, float t) {
  auto channel = [](float value) { return static_cast<uint32_t>(std::clamp(value, 0.0f, 255.0f)); };
  const uint32_t r = channel(P[kSprayColour] + P[kSprayColourRate] * t);
  const uint32_t g = channel(P[kSprayColour + 1] + P[kSprayColourRate + 1] * t);
  const uint32_t b = channel(P[kSprayColour + 2] + P[kSprayColourRate + 2] * t);
  const uint32_t a = channel(P[kSprayColour + 3] + alphaRate * t);
  return a << 24 | r << 16 | g << 8 | b;
}

void SPRAY_Draw() {
  IceSpraySystem* s = theSystem;
  if (!s || s->tail == s->head || !CRender::IsDrawingAllowed() || !MakeBatch(s)) return;
  const float* P = Row(*s);
  // The points are already in world space, hence the identity matrix.
  s->batch->SetWorldMatrix(g_IdentityMatrix4);
  s->batch->SetPrimitiveType(kPointList);
  // Every particle's points go into one draw (the batch flushes by itself
  // when its store fills): the points keep their order, so the picture is
  // that of a draw per particle.
  Vector4 points[SPRAY_MAX_POINTS];
  for (int i = s->tail; i != s->head; i = Next(i)) {
    const SprayParticle& p = s->particles[i];
    const uint32_t colour = SPRAY_Colour(P, p.alphaRate, p.age);
    const int n = SPRAY_ParticlePoints(p, points);
    for (int j = 0; j < n; ++j) s->batch->AddVertex(points[j], colour);
  }
  s->batch->Flush();
}

void SPRAY_Emit(const Vector4& originA, const Vector4& originB, const Vector3& u, float spread, float alphaRate) {
  IceSpraySystem* s = theSystem;
  if (!s) return;
  const Vector3 d = Normalised(Point3(originA) - Point3(originB));
  const Vector3 e = Normalised(Cross(Vector3{0.0f, -1.0f, 0.0f}, d));
  const Vector3 r = Normalised(Cross(d, e));
  // The two ends drift apart along the blade by this speed each: a |u| of 500 with the share 0.2
  // gives 100 forward at A and 100 backward at B.
  const float along = std::sqrt(Dot(u, u)) * Row(*s)[kSprayAlongBlade];
  SprayParticle& p = Birth(*s, spread, alphaRate);
  p.originA = {originA.x, originA.y, originA.z, 1.0f};
  p.originB = {originB.x, originB.y, originB.z, 1.0f};
  p.velocityA = Point4(r * u.x + d * along + e * u.z);
  p.velocityB = Point4(r * u.x - d * along + e * u.z);
}

// Stretches the particle between the two feet, each end flying with its own foot's smoothed
// velocity, so the foot records must have been tracked beforehand. On a full ring it replaces the
// oldest particle.
void SPRAY_EmitBurst(CPlayerAnimPart* part) {
  IceSpraySystem* s = theSystem;
  if (!s || !part) return;
  SprayParticle& p = Birth(*s, kBurstSpread, -Row(*s)[kSprayColour + 3] / kBurstFade);
  const CFootRecord* feet = part->feet;
  p.originA = {feet[0].position[0], feet[0].position[1], feet[0].position[2], 1.0f};
  p.originB = {feet[1].position[0], feet[1].position[1], feet[1].position[2], 1.0f};
  p.velocityA = {feet[0].vector[0], feet[0].vector[1], feet[0].vector[2], 1.0f};
  p.velocityB = {feet[1].vector[0], feet[1].vector[1], feet[1].vector[2], 1.0f};
}

void SPRAY_TrackFeet(CFootRecord feet[2], uint8_t sprayFlags[2], const float* const footMatrices[2],
                     const float* headMatrix, bool fighter) {
  IceSpraySystem* s = theSystem;
  // While the ring is full, or the last step was zero or negative, both records keep their old
  // position and velocity.
  if (!s || RingFull(*s) || s->lastDt <= kMinimumStep) return;
  const float* P = Row(*s);
  for (int foot = 0; foot < 2; ++foot) {
    const float* footMatrix = footMatrices[foot];
    if (!footMatrix || (fighter && !headMatrix)) continue;
    CFootRecord& record = feet[foot];
    const Vector3 point = fighter ? InFrame(headMatrix, kFighterFeet[foot])
                                  : Vector3{footMatrix[12], footMatrix[13], footMatrix[14]};
    const Vector3 step = point - Vector3{record.position[0], record.position[1], record.position[2]};
    // Stored before the jump test, so after a teleport the next step is measured from the new
    // place and tracking resumes by itself.
    record.position[0] = point.x;
    record.position[1] = point.y;
    record.position[2] = point.z;
    if (std::sqrt(Dot(step, step)) > P[kSprayLargestStep]) {
      std::memset(record.vector, 0, sizeof record.vector);
      sprayFlags[foot] = 0;
      continue;
    }
    Vector3 raw = step * (1.0f / s->lastDt);
    // Capped before smoothing, so one fast frame cannot lift the kept velocity above the top
    // speed.
    if (std::sqrt(Dot(raw, raw)) > P[kSprayTopSpeed]) raw.SetLength(P[kSprayTopSpeed]);
    // This is the weight of the old velocity. With 0.8, a foot at rest that suddenly moves at 500
    // reads 100 after one frame and 180 after two.
    const float keep = P[kSpraySmoothing];
    record.vector[0] = keep * record.vector[0] + (1.0f - keep) * raw.x;
    record.vector[1] = keep * record.vector[1] + (1.0f - keep) * raw.y;
    record.vector[2] = keep * record.vector[2] + (1.0f - keep) * raw.z;
    // A fighter's record is still refreshed, and SPRAY_EmitBurst can use it, but his feet do not
    // spray here.
    if (fighter) {
      sprayFlags[foot] = 0;
      continue;
    }
    SprayFromFoot(*s, record, sprayFlags[foot], footMatrix);
  }
}

void SPRAY_EmitFromFeet(CPlayerAnimPart* part) {
  if (!part) return;
  if (part->controlMode != kControlSkateMarks) {
    ResetFeet(part);
    return;
  }
  IceSpraySystem* s = theSystem;
  if (!s || RingFull(*s) || s->lastDt <= kMinimumStep) return;
  // Must come before the matrices are fetched, since it sets the bone indices for this part's
  // skeleton.
  FindBones(*s, part->skeleton);
  const float* feet[2] = {BoneMatrix(part, s->leftFoot), BoneMatrix(part, s->rightFoot)};
  SPRAY_TrackFeet(part->feet, part->footBytes, feet, BoneMatrix(part, s->headBone), IsFighter(part));
}
