/*
 * Works out release kinds, speeds, lifts, aim points and headings from plain values, with constant
 * tables as its one shared data, so nothing here depends on call order or match state. The
 * settings word is cut into 4-bit fields, and each field picks a slot of an eight-entry table. For
 * passes, a distance becomes a clamped distance value, which then picks the speed formula and
 * tells whether the receiver is led. The lead search steps puck and receiver forward together and
 * keeps its aim inside the boards. The two functions with a heading pointer return false and leave
 * it untouched when they have no new heading.
 */
#include "cmn/ai/shots/shot_helpers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/math/mathf.h"

namespace {

constexpr float kBlueLine = 1316.0f;
constexpr float kGoalLine = 4176.0f;
constexpr float kDegree = kPi / 180.0f;

// Entries 0-7 follow the direction sector, 8-15 are the same sectors for saucer passes and 16-18
// serve goalies; PASS_AnimationIndex relies on this order.
constexpr PassAnimation kPassAnimations[PASS_ANIMATIONS] = {
    {240, 4, 4, 3}, {241, 4, 4, 3}, {242, 4, 3, 2}, {243, 4, 3, 3}, {244, 4, 3, 3}, {245, 4, 4, 4}, {246, 4, 4, 3},
    {247, 4, 4, 2}, {274, 4, 4, 5}, {275, 4, 4, 4}, {276, 4, 3, 4}, {277, 4, 3, 5}, {278, 4, 3, 3}, {279, 4, 4, 5},
    {280, 4, 4, 4}, {281, 4, 4, 4}, {112, 4, 4, 4}, {113, 4, 4, 5}, {114, 4, 4, 5}};
constexpr int kGoalieEntry[8] = {16, 16, 17, 17, 17, 18, 18, 18};

constexpr float kPassBase[8] = {92, 95, 100, 104, 108, 112, 116, 120};
constexpr float kSaucerBase[8] = {60, 64, 68, 74, 78, 82, 86, 90};
constexpr float kDumpFactor[8] = {0.87f, 0.89f, 0.92f, 0.94f, 0.96f, 0.98f, 1.0f, 1.02f};
constexpr float kClearFactor[8] = {0.76f, 0.79f, 0.82f, 0.84f, 0.86f, 0.88f, 0.90f, 0.92f};
constexpr float kLift[8] = {12.0f, 14.0f, 15.0f, 16.2f, 17.0f, 17.6f, 18.4f, 19.0f};
constexpr float kPowerLift[8] = {1.2f, 1.25f, 1.3f, 1.33f, 1.35f, 1.37f, 1.39f, 1.41f};
constexpr float kDumpStyleLift = 13.5f;

constexpr float kPassSpan = 75.0f;
constexpr int kShortPass = 2310;
constexpr int kLongPass = 4950;
constexpr float kWildPass = 6600.0f * 0.96f;
constexpr float kNearBonus = 1.2f;

// Eight slots of a 4-bit slider field; levels above 7 take the last.
float slider(const float (&table)[8], uint32_t settings, int shift) {
  uint32_t level = (settings >> shift) & 0xF;
  return table[level > 7 ? 7 : level];
}

}  // namespace

// The bounds are strict: 1076 and -240 themselves both give a dump, as does everything at or
// behind -4176.
int SHOT_KindByAlong(float along) {
  if (along > kBlueLine - 240.0f) return SHOT_KIND_SHOT;
  if (along > -kGoalLine && along < -240.0f) return SHOT_KIND_CLEAR;
  return SHOT_KIND_DUMP;
}

bool SHOT_BeyondGoalLine(float along) { return along > kGoalLine; }

int SHOT_MirrorAimSector(int side, int sector) {
  if (sector == -1 || sector == 8 || side == 0) return sector;
  // The outer modulo keeps sector 0 at 0 instead of 8, which would read as "no aim"; 2 and 6 swap,
  // 4 stays.
  return (8 - sector) % 8;
}

// The index is not checked, so callers must first turn away the -1 that PASS_AnimationIndex can
// return.
const PassAnimation& PASS_AnimationEntry(int index) { return kPassAnimations[index]; }

// The order of the tests matters: a drop pass gets entry 4 even with a sector out of range, and a
// goalie's saucer pass shares the entries of his other passes.
int PASS_AnimationIndex(bool goalie, int passType, int sector) {
  if (passType == 2) return 4;
  if (sector < 0 || sector > 7) return -1;
  if (goalie) return kGoalieEntry[sector];
  return passType == 1 ? 8 + sector : sector;
}

float SHOT_PassBaseSpeed(uint32_t settings) { return slider(kPassBase, settings, 0); }
float SHOT_SaucerBaseSpeed(uint32_t settings) { return slider(kSaucerBase, settings, 4); }

float SHOT_KindSpeedFactor(uint32_t settings, int kind) {
  if (kind == SHOT_KIND_DUMP) return slider(kDumpFactor, settings, 16);
  if (kind == SHOT_KIND_CLEAR) return slider(kClearFactor, settings, 24);
  return 1.0f;
}

float SHOT_StyleLift(uint32_t settings, int style) {
  if (style == 1 || style == 3) return slider(kLift, settings, 20);
  return style == 2 ? kDumpStyleLift : 0.0f;
}

float SHOT_PowerLiftFactor(uint32_t settings) { return slider(kPowerLift, settings, 28); }

// With a pass base of 100, a value of 3300 gives 75 x 3300 / 4950 + 100 = 150. The near bonus
// touches short passes other than saucers.
PassSpeed SHOT_PassSpeed(int distanceValue, int passType, float passBase, float saucerBase, bool nearReceiver) {
  PassSpeed out{0.0f, false, false};
  if (passType == 2) return out;
  const float base = passType == 1 ? saucerBase : passBase;
  if (distanceValue <= kShortPass) {
    out.speed = passType == 1 ? saucerBase : passBase * (nearReceiver ? kNearBonus : 1.0f);
    out.lead = true;
  } else if (distanceValue >= kLongPass) {
    // Long saucer passes use the pass base too, not the saucer base.
    out.speed = kPassSpan + passBase;
    // Values from SHOT_PassDistanceValue stop at 4950 and so never reach this limit.
    out.spray = distanceValue > static_cast<int>(kWildPass);
  } else {
    out.speed = kPassSpan * static_cast<float>(distanceValue) / static_cast<float>(kLongPass) + base;
    out.lead = true;
  }
  return out;
}

// A third of the rink maps to 4950: on a rink 9600 long, a distance of 1600 gives 2475. The rink
// length must not be zero.
int SHOT_PassDistanceValue(float distance, float rinkLength) {
  int value = static_cast<int>(distance * static_cast<float>(kLongPass) / (rinkLength / 3.0f));
  return value < kShortPass ? kShortPass : value > kLongPass ? kLongPass : value;
}

void SHOT_FormatSpeed(char* buffer, int size, float mph, bool metric) {
  // The fraction is dropped before the conversion, so 62.9 shows as 62 MPH or, by integer
  // division, 99 KMH.
  const int whole = static_cast<int>(mph);
  if (metric)
    std::snprintf(buffer, static_cast<size_t>(size), "%d KMH", whole * 160 / 100);
  else
    std::snprintf(buffer, static_cast<size_t>(size), "%d MPH", whole);
}

// The points are laid out for an attack towards positive z. The inner goal-line points 0 and 2 are
// not mirror images: a half width of 2000 puts them at x 800 and -896.
void SHOT_MakeAimPoints(float halfWidth, CFVector3 points[8]) {
  const float x = halfWidth;
  points[0] = {x - 1200.0f, 0.0f, kGoalLine};
  points[1] = {x, 0.0f, kGoalLine};
  points[2] = {1104.0f - x, 0.0f, kGoalLine};
  points[3] = {-x, 0.0f, kGoalLine};
  points[4] = {x - 240.0f, 0.0f, kBlueLine + 240.0f};
  points[5] = {x - 240.0f, 0.0f, kBlueLine + 1248.0f};
  points[6] = {240.0f - x, 0.0f, kBlueLine + 240.0f};
  points[7] = {240.0f - x, 0.0f, kBlueLine + 1344.0f};
}

// Headings run from 0 along +z through 90 degrees along +x. The limits a1 to a6 are 60, 120, 150,
// 210, 240 and 300 degrees. A computer's heading is first spread, then any heading too square to
// the side boards is turned to the edge of that band. With random 3 and side 0, 50 degrees becomes
// 68, which lies in the 60-120 band and ends at 120.
CAngle SHOT_AdjustClearHeadingFor(CAngle heading, int side, int random) {
  const float a1 = kPi / 2 - kPi / 6, a2 = kPi / 2 + kPi / 6, a3 = kPi - kPi / 6, a4 = kPi + kPi / 6;
  const float a5 = 3 * kPi / 2 - kPi / 6, a6 = 3 * kPi / 2 + kPi / 6;
  float h = heading.Value();
  if (random >= 0) {
    const float spread = static_cast<float>(random + 15) * kDegree;
    if (h < a1)
      h += spread;
    else if (h > a2 && h < a3)
      h -= spread;
    else if (h > a4 && h < a5)
      h += spread;
    else if (h > a6)
      h -= spread;
    else
      h -= static_cast<float>(random) * kDegree;
    h = CAngle(h).Value();
  }
  // Side 0 attacks towards negative z, so it takes the band edge that points that way; the other
  // side takes the opposite edge. User headings pass through here as well.
  if (h > a1 && h <= a2) h = side == 0 ? a2 : a1;
  if (h > a5 && h < a6) h = side == 0 ? a5 : a6;
  return CAngle(h);
}

// Multiplying by sigma turns both sides into one frame where the own goal line is at z = -4176.
// For side 1, a puck at x 0, z -3576 moving (10, -60) crosses the line at x 100, inside the 144
// limit, and is sent to the post at 192.
bool PASS_KeepOutOfNetHeading(int side, const CFVector3& puck, const CFVector3& velocity, CAngle* heading) {
  const float sigma = side == 1 ? 1.0f : -1.0f;
  const float z = sigma * puck.z, vz = sigma * velocity.z;
  // Rejecting vz >= 0 also keeps the division below from meeting zero.
  if (z < -kGoalLine || vz >= 0.0f) return false;
  const float crossing = sigma * puck.x + sigma * velocity.x * (-kGoalLine - z) / vz;
  if (crossing < -144.0f || crossing > 144.0f) return false;
  // The post is on the side where the puck would cross; sigma brings it back to world coordinates.
  const float postX = sigma * (crossing < 0.0f ? -192.0f : 192.0f);
  *heading = CAngle(Atan2F(postX - puck.x, -kGoalLine * sigma - puck.z));
  return true;
}

// With half extents 2040 and 4800 the corner centre is (1080, 3840). The point (1880, 4440) is
// 1000 away from it, beyond the reach of 864, and is pulled in to (1771.2, 4358.4).
CFVector3 SHOT_KeepOnIce(CFVector3 point, float halfWidth, float halfLength) {
  constexpr float kCornerRadius = 960.0f, kClearance = 96.0f;
  const float cx = std::copysign(std::fmax(0.0f, halfWidth - kCornerRadius), point.x);
  const float cz = std::copysign(std::fmax(0.0f, halfLength - kCornerRadius), point.z);
  if (std::fabs(point.x) > std::fabs(cx) && std::fabs(point.z) > std::fabs(cz)) {
    // In a corner: onto the arc about the corner's centre.
    const float dx = point.x - cx, dz = point.z - cz;
    const float reach = kCornerRadius - kClearance, distance = SqrtF(dx * dx + dz * dz);
    if (distance > reach) {
      point.x = cx + dx * reach / distance;
      point.z = cz + dz * reach / distance;
    }
    return point;
  }
  // The floor of zero keeps the clamp's lower bound from exceeding its upper one on a tiny rink.
  const float maxX = std::fmax(0.0f, halfWidth - kClearance), maxZ = std::fmax(0.0f, halfLength - kClearance);
  point.x = std::clamp(point.x, -maxX, maxX);
  point.z = std::clamp(point.z, -maxZ, maxZ);
  return point;
}

bool SHOT_LeadPoint(const LeadInput& in, CAngle* heading) {
  // Within 1200 of the net both the offset and the receiver's motion shrink in proportion, so at
  // 600 they are halved.
  const float k = std::fmin(1.0f, in.netDistance / 1200.0f);
  const float lead = std::fmin(6.0f * 48.0f * k, in.leadCap);
  const float a = Atan2F(in.receiver.x - in.puck.x, in.receiver.z - in.puck.z);
  const float f = in.receiverFacing.Value();
  const float diff = CAngle(a - f).Value();
  // The offset lies 45 degrees off the receiver's facing, on the side picked by where the line
  // from the puck falls relative to that facing.
  const float b = f + (diff < kPi ? -kPi / 4 : kPi / 4);
  CFVector3 q{in.receiver.x + lead * SinF(b), in.receiver.y, in.receiver.z + lead * CosF(b)};
  const CFVector3 m{k * in.receiverVelocity.x, k * in.receiverVelocity.y, k * in.receiverVelocity.z};
  // A pass aimed beyond the boards would meet them instead of the receiver.
  auto onIce = [&] { return in.rinkHalfWidth > 0.0f ? SHOT_KeepOnIce(q, in.rinkHalfWidth, in.rinkHalfLength) : q; };
  // The distance is taken to the point kept on the ice, while q itself runs on unclamped, so a
  // receiver heading into the boards is aimed at along them.
  auto gap = [&] {
    const CFVector3 p = onIce();
    const float dx = p.x - in.puck.x, dy = p.y - in.puck.y, dz = p.z - in.puck.z;
    return SqrtF(dx * dx + dy * dy + dz * dz);
  };
  if (gap() > 48.0f) {
    float speed = in.speed, travel = 0.0f;
    // Each step moves the receiver's point by one velocity and the puck by its current speed. A
    // still point 600 away with speed 100 and no friction is met on the sixth step; after 90 steps
    // without a meeting the lead fails.
    for (int step = 0;; ++step) {
      if (step >= 90) return false;
      q.x += m.x;
      q.y += m.y;
      q.z += m.z;
      travel += speed;
      if (!in.ignoreFriction) {
        // Friction is a percentage per step and slows the puck when negative: at -2, a speed of
        // 100 becomes 98.
        speed += speed * 0.01f * in.friction;
        if (speed < 0.0f) return false;
      }
      if (gap() - travel <= 48.0f) break;
    }
  }
  const CFVector3 p = onIce();
  const float dx = p.x - in.puck.x, dz = p.z - in.puck.z;
  // A point on top of the puck has no usable direction.
  if (dx * dx + dz * dz < 0.001f) return false;
  *heading = CAngle(Atan2F(dx, dz));
  return true;
}
