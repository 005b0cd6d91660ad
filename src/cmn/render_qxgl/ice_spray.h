#pragma once
// Ice spray: snow thrown up by the skaters' blades when they push, turn and
// stop hard. The per-frame test of each skater's two feet decides from the
// foot's speed and direction whether it sprays and emits short-lived
// particles into one fixed ring; each particle is drawn as a cloud of points
// that fly out and fall. One system exists at a time (the match scene or the
// front end's player); every call does nothing without it. Main thread only.

#include <cstdint>

#include "platform/math/vecmath.h"

class CPlayerAnimPart;
struct CFootRecord;
class CSkeleton;
namespace QXGL {
class PrimitiveBatch;
}

constexpr int SPRAY_RING = 200;
constexpr int SPRAY_MODES = 4;
constexpr int SPRAY_PARAMETERS = 30;
constexpr int SPRAY_JITTER = 256;
constexpr int SPRAY_BIRTH_POINTS = 40;
// The point-count curve's largest value is 250; nothing may draw more.
constexpr int SPRAY_MAX_POINTS = 256;

// Modes: 0 live play, 1 replays and stoppages, 2 the front end, 3 fights.
enum SprayMode { kSprayLive = 0, kSprayReplay = 1, kSprayFrontEnd = 2, kSprayFight = 3 };

// The indices of a mode's parameter row.
enum SprayParameter {
  kSprayColour = 0,         // 0-3: red, green, blue, alpha at birth
  kSprayColourRate = 4,     // 4-6: change per second
  kSprayJitterMin = 8,      // 8-11
  kSprayJitterMax = 12,     // 12-15
  kSprayOn = 16,            // spray-on threshold
  kSprayOff = 17,           // spray-off threshold
  kSpraySmoothing = 18,     // foot-velocity smoothing factor
  kSprayLifetime = 19,      // seconds; also the fade time of foot particles
  kSprayAlongBlade = 20,    // share of the speed along the blade
  kSprayGravity = 21,
  kSprayFloor = 22,         // lowest drawn height; base of the blade-height test
  kSprayBladeHeight = 23,   // allowance above the floor
  kSprayLargestStep = 24,   // largest foot step per frame
  kSprayTopSpeed = 25,
  kSpraySidewaysScale = 26,
  kSpraySpeedPerIntensity = 27,
  kSprayLiftAngle = 28,
  kSpraySpreadFactor = 29,
};

struct SprayParticle {
  int32_t pointCount;
  float age;
  float spread;
  float alphaRate;  // per second
  Vector4 originA;
  Vector4 originB;
  Vector4 velocityA;
  Vector4 velocityB;
};
static_assert(sizeof(SprayParticle) == 80, "twenty 32-bit words");

struct IceSpraySystem {
  SprayParticle* particles = nullptr;  // SPRAY_RING slots
  int32_t head = 0;                    // next slot to write
  int32_t tail = 0;                    // oldest live slot
  int32_t mode = kSprayLive;
  float lastDt = 0.0f;  // the last update's step
  float parameters[SPRAY_MODES][SPRAY_PARAMETERS];
  float jitter[SPRAY_JITTER][4];
  QXGL::PrimitiveBatch* batch = nullptr;  // null without a render device
  // The bones the feet are followed by, looked up once per skeleton.
  const CSkeleton* boneSkeleton = nullptr;
  int32_t leftFoot = -1, rightFoot = -1, headBone = -1;
  // A factor on every foot's spray intensity (the front end's spray level; 1 in the match).
  float emissionLevel = 1.0f;
};

// The parameter rows as built (mode 0..3).
const float* SPRAY_ModeParameters(int mode);

// Creates the system when none exists: ring, rows, head = tail = 0, the point
// batch (when a render device exists) and the jitter table drawn from the
// runtime's rand.
void SPRAY_Create(int mode);
// Frees the batch and the ring.
void SPRAY_Destroy();
// The system, null when none exists.
IceSpraySystem* SPRAY_Get();

// Chooses the mode (mode 2 is kept), then ages the particles by dt seconds
// and sets their point counts by their screen depth.
void SPRAY_Update(float dt);
// Draws the live particles from tail to head.
void SPRAY_Draw();

// The emission level of the system (nothing without one).
void SPRAY_SetEmissionLevel(float level);
// The per-frame emission test of a skater's two feet.
void SPRAY_EmitFromFeet(CPlayerAnimPart* part);
// The emission test over a skater's two foot records and spray flags, given
// the foot bones' world matrices (and the head's, for a fighter).
void SPRAY_TrackFeet(CFootRecord feet[2], uint8_t sprayFlags[2], const float* const footMatrices[2],
                     const float* headMatrix, bool fighter);
// One particle from both tracked feet (hard stops).
void SPRAY_EmitBurst(CPlayerAnimPart* part);
// One particle from the blade A-B, u being the velocity in the blade's frame.
void SPRAY_Emit(const Vector4& originA, const Vector4& originB, const Vector3& u, float spread, float alphaRate);

// The mode an update chooses from the game state: the front end keeps its
// own; a fight sprays with the fight row; replays and director scenes (a
// script selected) with the replay row; live play with the live row.
int SPRAY_ChooseMode(int current, bool notLive, bool scriptSelected, bool fightEngaged);
// Where point j of a particle of age t lies, with jitter entry (jx, jy, jz, w).
Vector4 SPRAY_PointPosition(const SprayParticle& particle, const float jitter[4], float t, float gravity, float floor);
// The points of a particle at its age under the current mode, one per
// jitter entry up to its point count (at most SPRAY_MAX_POINTS); the count.
int SPRAY_ParticlePoints(const SprayParticle& particle, Vector4* out);
// The particle's ARGB colour at age t.
uint32_t SPRAY_Colour(const float* parameters, float alphaRate, float t);

// The piecewise-linear curves of the emission test and the point count.
struct SprayLateral {
  float l0, l1, l2;
};
struct SpraySpeed {
  float s0, s1, s2, s3;
};
SprayLateral SPRAY_LateralCurve(float ratio);
SpraySpeed SPRAY_SpeedCurve(float ratio);
float SPRAY_PointCountCurve(float depth);
// A foot's spray intensity L0·S0 under a parameter row, from the first and
// third components of its velocity in the blade frame.
float SPRAY_Intensity(const float* parameters, float bladeX, float bladeZ);
