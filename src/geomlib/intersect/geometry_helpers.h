#pragma once
// Closest points, sphere sweeps against a point and plane placement: the
// helpers of the shape tests.

#include "platform/math/vecmath.h"

// The closest points P(s) = p0 + s(p1 - p0) and Q(t) = q0 + t(q1 - q0) of two
// segments, s and t in [0, 1]; returns the squared distance.
float GEOMLIB_ClosestSegmentPoints(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1,
                                   Vector3& outP, Vector3& outQ, float& outS, float& outT);
// The closest point to p on the segment ab.
void GEOMLIB_ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b, Vector3& out);
// The closest point to p on the two segments ba and bc that meet at b.
void GEOMLIB_ClosestPointOnCorner(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                                  Vector3& out);
// When a sphere of radius r (r² given) leaving origin along the unit
// direction path touches point: 0 a miss (or a touch behind the start), 1 the
// sphere starts clear of the point (the entry distance), 2 it starts over it
// (the exit distance). outT is the distance, out the point of the sphere at
// its start that reaches the point.
int GEOMLIB_SweepSpherePoint(const Vector3& point, const Vector3& path, const Vector3& origin, float radiusSquared,
                             Vector3& out, float& outT);
// The same, but a sphere that starts within r of the point misses; 1 on a hit.
int GEOMLIB_SweepSpherePointLine(const Vector3& point, const Vector3& path, const Vector3& origin, float radius,
                                 Vector3& out, float& outT);
// When a sphere of radius r leaving origin along the unit direction path
// first touches the segment ab (a capsule test, solved in double precision):
// 0 a miss, 1 the sphere starts clear of the segment (the entry distance), 2
// it starts over it (distance 0). outT is the distance, out the segment's
// point nearest the sphere's centre then.
int GEOMLIB_SweepSphereSegment(const Vector3& a, const Vector3& b, const Vector3& path, const Vector3& origin,
                               float radius, Vector3& out, float& outT);
// The plane taken through a rigid placement.
void GEOMLIB_TransformPlane(Vector4& out, const Matrix4& matrix, const Vector4& plane);

// Four corners in order with their edge vectors and the unit normal of
// (c - b) × (b - a); used by the net.
struct GeomQuad {
  Vector3 corner[4];
  Vector3 edge[4];  // b - a, c - b, d - c, a - d
  Vector3 normal;
  float scale;
};

// A segment as its start and its vector.
struct GeomSegment {
  Vector3 start;
  Vector3 vector;
};

void GEOM_QuadSet(GeomQuad& quad, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d);
// True when the point lies on the inner side of all four edges' perpendiculars.
bool GEOM_QuadContains(const Vector3& point, const GeomQuad& quad);
// True when the segment crosses the quad's plane at t in [0, 1] (written to
// outT whenever the segment is not parallel) inside the quad.
bool GEOM_QuadSegment(const GeomQuad& quad, const GeomSegment& segment, float& outT);
