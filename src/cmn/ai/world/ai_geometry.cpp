/*
 * Stateless ground-plane arithmetic for the match AI: distances, offsets along headings, rectangle
 * tests, segment and ray crossings, and direction sectors. The sector functions for points
 * truncate float coordinates to whole units and compare the differences; those for angles shift by
 * half a sector and cut the turn into equal parts. The crossing functions write their points
 * through pointers and return how many they found.
 */
#include "cmn/ai/world/ai_geometry.h"

#include <algorithm>
#include <cmath>

#include "platform/app/game_main.h"

namespace {

float Square(float v) { return v * v; }

float Truncated(float v) { return static_cast<float>(FloatToInt(v)); }

}  // namespace

float VEC3_DistSqXZ(const CFVector3& a, const CFVector3& b) { return Square(a.x - b.x) + Square(a.z - b.z); }

float VEC2_DistSq(AIPointXZ a, AIPointXZ b) { return Square(a.x - b.x) + Square(a.z - b.z); }

float AI_ApproxDist(float x1, float z1, float x2, float z2) {
  const float dx = std::fabs(x2 - x1);
  const float dz = std::fabs(z2 - z1);
  // For a 3 by 4 difference this gives 4 + 1.5 = 5.5 instead of 5, without a square root.
  return std::max(dx, dz) + std::min(dx, dz) * 0.5f;
}

AIPointXZ VEC2_OffsetByAngle(AIPointXZ from, float distance, CAngle heading) {
  return {from.x + distance * std::sin(heading.Value()), from.z + distance * std::cos(heading.Value())};
}

CFVector3 VEC3_OffsetByAngle(const CFVector3& from, CAngle heading, float distance) {
  const AIPointXZ at = VEC2_OffsetByAngle({from.x, from.z}, distance, heading);
  return {at.x, 0.0f, at.z};
}

CFVector3 VEC3_Sub(const CFVector3& a, const CFVector3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }

bool AI_PointInRect(AIPointXZ point, const AIRect& rect, float margin) {
  return rect.minX - margin <= point.x && point.x <= rect.maxX + margin && rect.minZ - margin <= point.z &&
         point.z <= rect.maxZ + margin;
}

float AI_RectGap(float x, float z, const AIRect& rect) {
  const float gx = x > rect.maxX ? x - rect.maxX : x < rect.minX ? rect.minX - x : 0.0f;
  const float gz = z > rect.maxZ ? z - rect.maxZ : z < rect.minZ ? rect.minZ - z : 0.0f;
  return std::max(gx, gz);
}

int AI_SegmentCircleHits(const CFVector3& start, const CFVector3& end, float radius, AICircleHit* first,
                         AICircleHit* second) {
  *first = AICircleHit{};
  *second = AICircleHit{};
  const float dx = end.x - start.x;
  const float dz = end.z - start.z;
  const float a = dx * dx + dz * dz;
  // Written as a negated comparison so that a zero-length segment and a NaN both leave here,
  // before the divisions by a.
  if (!(a > 0.0f)) return 0;
  const float b = 2.0f * (start.x * dx + start.z * dz);
  const float c = start.x * start.x + start.z * start.z - radius * radius;
  const float disc = b * b - 4.0f * a * c;
  if (!(disc >= 0.0f)) return 0;
  const float root = std::sqrt(disc);
  // The smaller parameter first.
  const float ts[2] = {(-b - root) / (2.0f * a), (root - b) / (2.0f * a)};
  AICircleHit* records[2] = {first, second};
  int hits = 0;
  // From (-10, 0) to (10, 0) with radius 5, a = 400, b = -400 and c = 75, so t is 0.25 and 0.75
  // and the hits lie at x = -5 and 5. A tangent gives two equal hits. If only the larger t lies on
  // the segment, it goes in the first record.
  for (float t : ts) {
    if (!(t >= 0.0f && t <= 1.0f)) continue;
    *records[hits++] = {1, start.x + t * dx, 0.0f, start.z + t * dz, t};
  }
  return hits;
}

int AI_RayToPlaneZ(const CFVector3& origin, const CFVector3& direction, CFVector3* point) {
  if (direction.z == 0.0f) return 0;
  const float t = (point->z - origin.z) / direction.z;
  if (!(t >= 0.0f)) return 0;
  point->x = origin.x + t * direction.x;
  point->y = origin.y + t * direction.y;
  return 1;
}

int AI_OctantOfDelta(int32_t x1, int32_t z1, int32_t x2, int32_t z2) {
  // The 64-bit differences keep extreme 32-bit coordinates, and the doubling below, from
  // overflowing.
  const int64_t dx = int64_t{x2} - x1;
  const int64_t dz = int64_t{z2} - z1;
  const int64_t ax = dx < 0 ? -dx : dx;
  const int64_t az = dz < 0 ? -dz : dz;
  // An axis sector needs one difference to be more than twice the other: (10, 30) gives 0, while
  // (20, 30) gives the diagonal 1.
  if (az > ax && az > 2 * ax) return dz >= 0 ? 0 : 4;
  if (az <= ax && ax > 2 * az) return dx >= 0 ? 2 : 6;
  if (dx > 0) return dz <= 0 ? 3 : 1;
  return dz > 0 ? 7 : 5;
}

int AI_OctantOfPoints(float x1, float z1, float x2, float z2) {
  return AI_OctantOfDelta(FloatToInt(x1), FloatToInt(z1), FloatToInt(x2), FloatToInt(z2));
}

int AI_QuadrantOf(float x1, float z1, float x2, float z2) {
  const float dx = Truncated(x2) - Truncated(x1);
  const float dz = Truncated(z2) - Truncated(z1);
  if (dx > std::fabs(dz)) return 1;
  if (dx < -std::fabs(dz)) return 3;
  return dz > 0.0f ? 0 : 2;
}

int AI_AngleToOctant(CAngle angle) {
  // Half a sector is added so that sectors are centred on their directions: 90 degrees becomes
  // 112.5, which is 40960 units of 131072 to the turn, and 40960 >> 14 = 2. The mask brings a
  // product rounded up to a whole turn back to 0.
  const CAngle shifted = angle + kPi * 0.125f;
  const int32_t units = FloatToInt(shifted.Value() * (65536.0f / kPi));
  return (units >> 14) & 7;
}

int AI_AngleToQuadrant(CAngle angle) {
  const CAngle shifted = angle + kPi * 0.25f;
  // Just below a whole turn the product rounds to 4, which is quadrant 0.
  return FloatToInt(shifted.Value() * (2.0f / kPi)) & 3;
}

float AI_NegateOneOf(float* first, float* second, int a, int b) {
  float* negated = (a == 1 ? 1 : 0) == b ? second : first;
  *negated = -*negated;
  return *negated;
}

uint32_t AI_BitForIndex(int n) { return n >= 0 && n <= 7 ? 1u << n : 0u; }

void AI_PointAlong(float x1, float z1, float x2, float z2, float amount, int mode, float* outX, float* outZ) {
  if (mode == AI_ALONG_PERCENT) {
    *outX = x1 + (x2 - x1) * amount * 0.01f;
    *outZ = z1 + (z2 - z1) * amount * 0.01f;
    return;
  }
  if (mode != AI_ALONG_FROM_SECOND && mode != AI_ALONG_FROM_FIRST) return;
  const bool fromSecond = mode == AI_ALONG_FROM_SECOND;
  const float baseX = fromSecond ? x2 : x1;
  const float baseZ = fromSecond ? z2 : z1;
  const float dx = (fromSecond ? x1 : x2) - baseX;
  const float dz = (fromSecond ? z1 : z2) - baseZ;
  // From (0, 0) toward (30, 40) by 12, the length is 50 and the scale 0.24, and the offsets 7.2
  // and 9.6 are cut to 7 and 9.
  const float length = std::sqrt(dx * dx + dz * dz);
  // Two equal points give no direction: the point itself.
  const float scale = length > 0.0f ? amount / length : 0.0f;
  *outX = baseX + Truncated(dx * scale);
  *outZ = baseZ + Truncated(dz * scale);
}
