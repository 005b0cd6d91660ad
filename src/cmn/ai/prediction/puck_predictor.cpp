/*
 * Traces a free puck ahead step by step and turns the result into lead points. Update resets the
 * counters and starts Trace, which walks one segment as if there were no walls, filling position
 * slots, then looks for a wall hit and calls itself from the hit with the time left. The later
 * call overwrites the slots past the wall, so the shared baseStep and depth carry on from segment
 * to segment. A glancing corner hit goes through RollAroundCorner first. PUCKPRED_GetLeadPoint
 * reads the slots back through the single predictor that PUCKPRED_Create builds.
 */
#include "cmn/ai/prediction/puck_predictor.h"

#include <algorithm>
#include <cmath>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/prediction/ai_prediction.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/object_geometry.h"
#include "platform/math/angle.h"

namespace {

constexpr float kNegligible = 0.00001f;
constexpr float kAirborneHeight = 6.0f;
constexpr float kCornerClearance = 960.0f;
constexpr float kNetBackRadius = 170.0f;
constexpr float kPushOff = 0.1f;
constexpr float kLeadRange = 6000.0f;
constexpr float kLeadPerUnit = 0.01f;
constexpr float kLeadFar = 60.0f;

CPuckPredictor* predictor = nullptr;

CFVector3 Direction(const CFVector3& v) {
  const float length = v.Length();
  // A vector shorter than 0.01 yields the unit diagonal, so the division below never meets a zero
  // length.
  if (length < 0.01f) {
    const float k = 1.0f / std::sqrt(3.0f);
    return {k, k, k};
  }
  return {v.x / length, v.y / length, v.z / length};
}

void PushAlong(CFVector3* p, const CFVector3& v, float distance) {
  const CFVector3 d = Direction(v);
  p->x += distance * d.x;
  p->y += distance * d.y;
  p->z += distance * d.z;
}

float SignOf(float v) { return v < 0.0f ? -1.0f : 1.0f; }

// The height of a free flight T steps after it left y0 at vy0.
float FlightHeight(float y0, float vy0, float steps, float gravity) {
  return std::max(0.0f, steps * vy0 + y0 - gravity * steps * steps * 0.5f);
}

}  // namespace

CPuckPredictor::CPuckPredictor() {
  const float halfWidth = g_RinkExtents.halfWidth;
  const float halfLength = g_RinkExtents.halfLength;
  cornerCentreX = halfWidth - kCornerClearance;
  cornerCentreZ = halfLength - kCornerClearance;
  goalLine = g_RinkExtents.goalLine;
  boardX = halfWidth - puckRadius;
  boardZ = halfLength - puckRadius;
  cornerRadius = kCornerClearance - puckRadius;
  // Works out to halfWidth - 12 - 948 = halfWidth - 960, the corner centre's x, so the straight
  // boards stop exactly where the arcs begin.
  const float endSpan = boardX - cornerRadius;
  const float sideSpan = boardZ - cornerRadius;
  // Trace takes the first wall in this order that reports a hit, without comparing hit times, so
  // goal lines and net backs come before the boards.
  walls[0] = new CGoalLineSegment(goalLine, goalMouthHalfWidth);
  walls[1] = new CGoalLineSegment(-goalLine, goalMouthHalfWidth);
  walls[2] = new CNetBack(goalLine, kNetBackRadius);
  walls[3] = new CNetBack(-goalLine, kNetBackRadius);
  walls[4] = new CEndBoard(boardZ, endSpan);
  walls[5] = new CEndBoard(-boardZ, endSpan);
  walls[6] = new CSideBoard(boardX, sideSpan);
  walls[7] = new CSideBoard(-boardX, sideSpan);
  walls[8] = new CCornerBoard(cornerCentreX, cornerCentreZ, cornerRadius);
  walls[9] = new CCornerBoard(-cornerCentreX, cornerCentreZ, cornerRadius);
  walls[10] = new CCornerBoard(cornerCentreX, -cornerCentreZ, cornerRadius);
  walls[11] = new CCornerBoard(-cornerCentreX, -cornerCentreZ, cornerRadius);
}

CPuckPredictor::~CPuckPredictor() {
  for (BoardPiece*& wall : walls) {
    delete wall;
    wall = nullptr;
  }
}

void CPuckPredictor::Store(int32_t step, const CFVector3& point) {
  // An index past 59 lands in slot 59, so an overlong trace rewrites the last slot instead of
  // running off the array.
  positions[std::clamp(step, 0, kSlots - 1)] = point;
}

// Slots beyond the traced time keep what an earlier call left there.
void CPuckPredictor::Update(const CFVector3& position, const CFVector3& velocity, float time) {
  depth = 0;
  baseStep = 0;
  Trace(position.x, position.y, position.z, velocity.x, velocity.y, velocity.z, time);
}

void CPuckPredictor::Trace(float x, float y, float z, float vx, float vy, float vz, float time) {
  if (time < kNegligible) return;
  const float y0 = y, vy0 = vy;
  // Counts across the whole chain of bounces, which is why Update has to zero it first.
  if (depth++ > kMaxDepth) return;
  const float gravity = g_MatchTuning.gravity;
  const float iceFriction = frictionSource ? frictionSource->puck.iceFriction : CPuckTrajectory::kStartFriction;
  const float frictionScale = frictionSource ? frictionSource->puck.frictionScale : g_MatchTuning.puckFrictionScale;
  const CFVector3 start{x, 0, z};
  const CFVector3 startVelocity{vx, 0, vz};
  const float startSpeed = std::sqrt(vx * vx + vz * vz);
  float s = startSpeed;
  float h = y0;
  bool onIce = false;
  for (int32_t k = 0; static_cast<float>(k) < time; ++k) {
    const float px = x, pz = z;
    x += vx;
    z += vz;
    float stored;
    // The test uses the height left by the step before, so the step that comes down to 6 or lower
    // still stores its flight height and friction sets in on the next one.
    if (!onIce && h > kAirborneHeight) {
      h = FlightHeight(y0, vy0, static_cast<float>(k), gravity);
      stored = h;
    } else {
      stored = onIce ? kAirborneHeight : 0.0f;
      onIce = true;
      h = kAirborneHeight;
      // The friction is negative by default, so this slows the puck: at -0.3 with a scale of 1, a
      // speed of 100 becomes 99.7.
      const float slowed = s + s * 0.01f * iceFriction * frictionScale;
      if (std::fabs(s) > kNegligible) {
        vx *= slowed / s;
        vz *= slowed / s;
      }
      s = slowed;
    }
    Store(baseStep + k, {px, stored, pz});
  }
  if (startSpeed < kNegligible) return;

  const CFVector3 end{x, 0, z};
  CFVector3 velocity{vx, 0, vz};
  const BoardPiece* wall = nullptr;
  for (const BoardPiece* piece : walls) {
    if (piece && BOARD_Intersect(*piece, start, end, startVelocity, &velocity, time, &hit)) {
      wall = piece;
      break;
    }
  }
  if (!wall) return;

  CFVector3 position = hit.point;
  // A hit at 7.4 of 60 steps leaves 52.6 and moves baseStep on by 7, so the next segment rewrites
  // the slots from there.
  time -= hit.time;
  baseStep += static_cast<int32_t>(hit.time);
  if (wall->ReflectsHit(hit)) {
    BOARD_Reflect(*wall, &velocity, hit);
  } else {
    velocity = hit.tangentialVelocity;
    RollAroundCorner(*wall, &position, &time, &velocity);
  }
  // Moves the start off the wall and a little along the new path, so the next segment does not
  // begin on the wall it has just left.
  PushAlong(&position, hit.normal, kPushOff);
  PushAlong(&position, velocity, kPushOff);
  const float height = FlightHeight(y0, vy0, hit.time, gravity);
  // An upward launch speed is halved for the next segment, a downward one is kept: 8 becomes 4, -8
  // stays -8.
  const float rise = vy0 > 0.0f ? vy0 * 0.5f : vy0;
  Trace(position.x, height, position.z, velocity.x, rise, velocity.z, time);
}

// Moves position, time and velocity on to the end of the roll, so Trace can continue from there as
// after a bounce. The roll ends at the arc's boundary or when the time runs out, whichever comes
// first.
void CPuckPredictor::RollAroundCorner(const BoardPiece& piece, CFVector3* position, float* time,
                                      CFVector3* velocity) {
  CFVector3 centre;
  float radius;
  if (!piece.IsArc(&centre, &radius)) return;
  // Angles from +x toward +z, each taken in the turn nearest the middle of
  // the corner's own quadrant, so that the roll runs to the boundary the
  // short way round whichever corner it is.
  const float middle = std::atan2(SignOf(centre.z), SignOf(centre.x));
  // Adds whole turns only. In the corner at negative x and z the middle is -0.75 pi, so a side
  // boundary of pi becomes -pi and an end boundary of 1.5 pi becomes -0.5 pi.
  const auto nearMiddle = [middle](float angle) {
    return angle + 2.0f * kPi * std::nearbyint((middle - angle) / (2.0f * kPi));
  };
  const float theta0 = nearMiddle(std::atan2(position->z - centre.z, position->x - centre.x));
  // A puck with no z motion counts as heading for the end board.
  const bool towardCentreIce = velocity->z != 0.0f && SignOf(velocity->z) != SignOf(centre.z);
  // The boundary facing the side board, else the one facing the end board.
  const float target = nearMiddle(towardCentreIce ? (centre.x >= 0.0f ? 0.0f : kPi)
                                                  : (centre.z >= 0.0f ? 0.5f * kPi : 1.5f * kPi));
  const float tangentialSpeed = velocity->Length();
  const float omega = CAngle::Normalized(tangentialSpeed / (1.57f * radius));
  const float sweep = std::fabs(target - theta0);
  // At speed 60 and radius 948 the angle per step is about 0.0403, so a full quarter turn takes
  // about 39 steps. A puck without speed spends all its time on the spot, and the Trace that
  // follows returns at once.
  const float n = omega > 0.0f ? std::min(*time, sweep / omega) : *time;
  const float turn = target >= theta0 ? omega : -omega;
  for (int32_t k = 0; static_cast<float>(k) < n; ++k) {
    const float theta = theta0 + static_cast<float>(k) * turn;
    Store(baseStep + k, {centre.x + radius * std::cos(theta), centre.y, centre.z + radius * std::sin(theta)});
  }
  baseStep += static_cast<int32_t>(std::nearbyint(n)) - 1;
  *time -= n;
  // The exit velocity keeps the full tangential speed, split by the exit angle, with the signs of
  // the entry velocity: at angle 0, by the side board, all of it runs along z.
  const float thetaN = theta0 + n * turn;
  *position = {centre.x + radius * std::cos(thetaN), centre.y, centre.z + radius * std::sin(thetaN)};
  *velocity = {tangentialSpeed * std::fabs(std::sin(thetaN)) * SignOf(velocity->x), 0,
               tangentialSpeed * std::fabs(std::cos(thetaN)) * SignOf(velocity->z)};
}

CFVector3 CPuckPredictor::GetPosition(int32_t step, bool withHeight) const {
  const CFVector3& p = positions[std::clamp(step, 0, kSlots - 1)];
  const float xLimit = g_RinkExtents.halfWidth + kFarBeyond;
  const float zLimit = g_RinkExtents.halfLength + kFarBeyond;
  return {std::clamp(p.x, -xLimit, xLimit), withHeight ? p.y : 0.0f, std::clamp(p.z, -zLimit, zLimit)};
}

CPuckPredictor* PUCKPRED_Get() { return predictor; }

void PUCKPRED_Create() {
  PUCKPRED_Destroy();
  predictor = new CPuckPredictor();
  // Fetched once, here: if there is no trajectory yet, the predictor works with the fallback
  // friction values.
  predictor->frictionSource = PUCKTRJ_Get();
}

void PUCKPRED_Destroy() {
  delete predictor;
  predictor = nullptr;
}

PuckLeadPoint PUCKPRED_GetLeadPoint(const CAIObject& a, const CAIObject& b, bool withHeight) {
  const CAITrajectory* ta = AITRAJ_Get(a.Handle());
  const CAITrajectory* tb = AITRAJ_Get(b.Handle());
  const CAngle headingA = ta ? ta->Heading() : a.Heading();
  const CAngle headingB = tb ? tb->Heading() : b.Heading();
  const float d = CAngle::Magnitude(headingB - headingA).Value();
  const float distance = std::sqrt(AI_DistSq(a, b));
  const float lead = distance < kLeadRange ? kLeadPerUnit * distance : kLeadFar;
  // Distance 3000 with headings 90 degrees apart gives 30 * 0.707, cut to 21 steps; opposite
  // headings give 0. Equal headings at 6000 or more give 60, which GetPosition reads from slot 59
  // while the step field still says 60.
  const int32_t n = static_cast<int32_t>(std::cos(d * 0.5f) * lead);
  PuckLeadPoint result{};
  result.point = predictor ? predictor->GetPosition(n, withHeight) : CFVector3{0, 0, 0};
  result.step = n;
  result.relativeAngle = AI_AngleTo(b, a) - headingB;
  return result;
}
