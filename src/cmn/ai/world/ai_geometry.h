#pragma once
// Ground-plane helpers of the match AI: distances, offsets along headings,
// rectangles, segment-circle crossings and the direction sectors. Only x and
// z count (y is height). A heading is measured from +z toward +x: the heading
// from A to B is atan2(dx, dz) and a point at distance d along heading a is
// (x + d sin a, z + d cos a). Float-to-integer conversions truncate toward 0.

#include <cstdint>

#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

// A point of the ground plane.
struct AIPointXZ {
  float x;
  float z;
};

// A rectangle in the order the AI tables store it.
struct AIRect {
  float minX;
  float maxZ;
  float maxX;
  float minZ;
};

// One crossing found by AI_SegmentCircleHits (a record without one is all 0).
struct AICircleHit {
  int32_t found;
  float x;
  float y;  // always 0
  float z;
  float t;  // the segment parameter, 0 at the start
};

float VEC3_DistSqXZ(const CFVector3& a, const CFVector3& b);
float VEC2_DistSq(AIPointXZ a, AIPointXZ b);
// max(|dx|, |dz|) + min(|dx|, |dz|) / 2.
float AI_ApproxDist(float x1, float z1, float x2, float z2);
AIPointXZ VEC2_OffsetByAngle(AIPointXZ from, float distance, CAngle heading);
// The point at that heading and distance, with y = 0.
CFVector3 VEC3_OffsetByAngle(const CFVector3& from, CAngle heading, float distance);
CFVector3 VEC3_Sub(const CFVector3& a, const CFVector3& b);

// Inside the rectangle grown by margin on every side (edges included).
bool AI_PointInRect(AIPointXZ point, const AIRect& rect, float margin);
// The larger of the two axis gaps between the point and the rectangle; 0 inside.
float AI_RectGap(float x, float z, const AIRect& rect);

// The crossings (0 to 2) of the ground segment start-end with the circle of
// that radius about (0, 0); the first record gets the crossing of smaller t.
int AI_SegmentCircleHits(const CFVector3& start, const CFVector3& end, float radius, AICircleHit* first,
                         AICircleHit* second);
// Where the ray from origin along direction meets the plane z = point.z:
// 1 with point.x and point.y filled in; 0 when the plane lies behind or the
// ray runs along it.
int AI_RayToPlaneZ(const CFVector3& origin, const CFVector3& direction, CFVector3* point);

// Direction sector 0-7 of (x2 - x1, z2 - z1), clockwise from +z: 0 +z,
// 1 +x+z, 2 +x, 3 +x-z, 4 -z, 5 -x-z, 6 -x, 7 -x+z; a zero difference gives 5.
int AI_OctantOfDelta(int32_t x1, int32_t z1, int32_t x2, int32_t z2);
int AI_OctantOfPoints(float x1, float z1, float x2, float z2);
// Quadrant 0 (+z), 1 (+x), 2 (-z), 3 (-x) of the truncated difference; ties
// go to 0 or 2 and a zero difference gives 2.
int AI_QuadrantOf(float x1, float z1, float x2, float z2);
// Sectors of 45 and 90 degrees centred on the multiples of 45 and 90 degrees.
int AI_AngleToOctant(CAngle angle);
int AI_AngleToQuadrant(CAngle angle);
// Negates second when (a == 1) equals b (taken as 0 or 1: any other b
// matches neither), else first; the negated value.
float AI_NegateOneOf(float* first, float* second, int a, int b);
// The cues' and calculators' name for the same (the pair, the selector, the side).
inline float AI_MirrorValueBySide(float* first, float* second, int selector, int side) {
  return AI_NegateOneOf(first, second, selector, side);
}
// 1 << n for n 0 to 7, else 0.
uint32_t AI_BitForIndex(int n);

enum AIPointAlongMode {
  AI_ALONG_PERCENT = 1,      // amount per cent of the way from point 1 to point 2
  AI_ALONG_FROM_SECOND = 2,  // distance amount from point 2 toward point 1
  AI_ALONG_FROM_FIRST = 3,   // distance amount from point 1 toward point 2
};
// The point of the mode written to outX and outZ; in the distance modes the
// offsets are truncated to whole units before they are added. Any other mode
// writes nothing.
void AI_PointAlong(float x1, float z1, float x2, float z2, float amount, int mode, float* outX, float* outZ);
