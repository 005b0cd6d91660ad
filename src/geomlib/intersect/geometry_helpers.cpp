/*
 * Solves closest-point and sphere-sweep problems on plain vectors, moves planes, and builds and
 * queries quads. Results go back through reference parameters and nothing is kept between calls.
 * The corner query runs the segment query twice, the stricter point sweep filters the general one,
 * and the quad's segment test finds the plane crossing before asking the containment test. A quad
 * has to go through GEOM_QuadSet first, because the quad tests read the edges and normal derived
 * there.
 */
#include "geomlib/intersect/geometry_helpers.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "geomlib/shapes/shape_math.h"

using GEOMLIB::TransformVector;
using GEOMLIB::Translation;

float GEOMLIB_ClosestSegmentPoints(const Vector3& p0, const Vector3& p1, const Vector3& q0, const Vector3& q1,
                                   Vector3& outP, Vector3& outQ, float& outS, float& outT) {
  const Vector3 d1 = p1 - p0;
  const Vector3 d2 = q1 - q0;
  const Vector3 r = p0 - q0;
  const float a = Dot(d1, d1);
  const float e = Dot(d2, d2);
  const float f = Dot(d2, r);
  float s = 0.0f, t = 0.0f;
  // Squared lengths up to 0.00001 count as points, which keeps the divisions by a and e below away
  // from zero.
  if (a <= 0.00001f && e <= 0.00001f) {
    s = t = 0.0f;
  } else if (a <= 0.00001f) {
    t = std::clamp(f / e, 0.0f, 1.0f);
  } else {
    const float c = Dot(d1, r);
    if (e <= 0.00001f) {
      s = std::clamp(-c / a, 0.0f, 1.0f);
    } else {
      const float b = Dot(d1, d2);
      const float denominator = a * e - b * b;
      // Parallel segments: start from the end of the first.
      s = std::fabs(denominator) >= 0.00001f ? std::clamp((b * f - c * e) / denominator, 0.0f, 1.0f) : 0.0f;
      // The best t for this s on the second line; if it falls off the segment, t is pinned to that
      // end and s solved again for it. For (0,0,0)-(4,0,0) and (3,1,0)-(5,3,0), s starts as 0.5
      // and t as -0.5; pinning t to 0 moves s to 12/16 = 0.75, giving (3,0,0), (3,1,0) and a
      // squared distance of 1.
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = std::clamp(-c / a, 0.0f, 1.0f);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = std::clamp((b - c) / a, 0.0f, 1.0f);
      }
    }
  }
  outS = s;
  outT = t;
  outP = p0 + d1 * s;
  outQ = q0 + d2 * t;
  const Vector3 between = outP - outQ;
  return Dot(between, between);
}

void GEOMLIB_ClosestPointOnSegment(const Vector3& p, const Vector3& a, const Vector3& b, Vector3& out) {
  const Vector3 ab = b - a;
  const float lengthSquared = Dot(ab, ab);
  // A segment of zero length has no direction to project on, so its answer is a.
  const float t = lengthSquared > 0.0f ? std::clamp(Dot(p - a, ab) / lengthSquared, 0.0f, 1.0f) : 0.0f;
  out = a + ab * t;
}

void GEOMLIB_ClosestPointOnCorner(const Vector3& p, const Vector3& a, const Vector3& b, const Vector3& c,
                                  Vector3& out) {
  Vector3 onBA, onBC;
  GEOMLIB_ClosestPointOnSegment(p, b, a, onBA);
  GEOMLIB_ClosestPointOnSegment(p, b, c, onBC);
  const Vector3 toBA = p - onBA;
  const Vector3 toBC = p - onBC;
  out = Dot(toBA, toBA) <= Dot(toBC, toBC) ? onBA : onBC;
}

int GEOMLIB_SweepSpherePoint(const Vector3& point, const Vector3& path, const Vector3& origin, float radiusSquared,
                             Vector3& out, float& outT) {
  // The point moving backward along the path into the sphere at the origin.
  const Vector3 w = origin - point;
  const float b = Dot(w, path);
  const float c = Dot(w, w) - radiusSquared;
  // With path of unit length, the touch solves t² + 2bt + c = 0. A point 5 ahead and a squared
  // radius of 4 give b = -5, c = 21 and a root of 2, so the entry distance is 3.
  const float discriminant = b * b - c;
  if (discriminant < 0.0f) return 0;
  const float root = std::sqrt(discriminant);
  int result;
  // When c is positive both roots share a sign, so a negative nearer root puts the whole touch
  // behind the start. A sphere exactly touching at the start has c = 0 and takes the exit branch.
  if (c > 0.0f) {
    outT = -b - root;
    if (outT < 0.0f) return 0;
    result = 1;
  } else {
    outT = -b + root;
    result = 2;
  }
  out = point - path * outT;
  return result;
}

int GEOMLIB_SweepSpherePointLine(const Vector3& point, const Vector3& path, const Vector3& origin, float radius,
                                 Vector3& out, float& outT) {
  const Vector3 w = origin - point;
  // Exact contact at the start is a miss here too, and out and outT are then left unwritten.
  if (Dot(w, w) <= radius * radius) return 0;
  return GEOMLIB_SweepSpherePoint(point, path, origin, radius * radius, out, outT) == 1 ? 1 : 0;
}

int GEOMLIB_SweepSphereSegment(const Vector3& a, const Vector3& b, const Vector3& path, const Vector3& origin,
                               float radius, Vector3& out, float& outT) {
  using D3 = std::array<double, 3>;
  auto dot = [](const D3& u, const D3& v) { return u[0] * v[0] + u[1] * v[1] + u[2] * v[2]; };
  const D3 start{a.x, a.y, a.z};
  const D3 edge{double(b.x) - a.x, double(b.y) - a.y, double(b.z) - a.z};
  const D3 d{path.x, path.y, path.z};
  const D3 m{double(origin.x) - a.x, double(origin.y) - a.y, double(origin.z) - a.z};
  const double r2 = double(radius) * radius;
  const double edge2 = dot(edge, edge);
  // The segment's point nearest the centre after travelling t.
  auto nearest = [&](double t, double& s) {
    const D3 c{m[0] + d[0] * t, m[1] + d[1] * t, m[2] + d[2] * t};
    s = edge2 > 0.0 ? std::clamp(dot(c, edge) / edge2, 0.0, 1.0) : 0.0;
    const D3 gap{c[0] - edge[0] * s, c[1] - edge[1] * s, c[2] - edge[2] * s};
    return dot(gap, gap);
  };
  auto answer = [&](double t, int result) {
    double s;
    nearest(t, s);
    out = {float(start[0] + edge[0] * s), float(start[1] + edge[1] * s), float(start[2] + edge[2] * s)};
    outT = float(t);
    return result;
  };
  double s;
  // Settling a starting overlap first means the code below needs only the entry roots, the smaller
  // ones.
  if (nearest(0.0, s) <= r2) return answer(0.0, 2);
  double best = -1.0;
  // The side of the capsule: the line's cylinder, where it lies between the ends.
  if (edge2 > 0.0) {
    const double me = dot(m, edge) / edge2, de = dot(d, edge) / edge2;
    const D3 mPerp{m[0] - edge[0] * me, m[1] - edge[1] * me, m[2] - edge[2] * me};
    const D3 dPerp{d[0] - edge[0] * de, d[1] - edge[1] * de, d[2] - edge[2] * de};
    // With the parts along the edge removed, this is a point moving against a circle. qa is 0 when
    // the path runs parallel to the edge or there is no motion; then only the end spheres can be
    // touched.
    const double qa = dot(dPerp, dPerp), qb = dot(mPerp, dPerp), qc = dot(mPerp, mPerp) - r2;
    const double delta = qb * qb - qa * qc;
    if (qa > 0.0 && delta >= 0.0) {
      const double t = (-qb - std::sqrt(delta)) / qa;
      const double along = me + de * t;
      if (t >= 0.0 && along >= 0.0 && along <= 1.0) best = t;
    }
  }
  // The spheres at the ends.
  for (const D3& end : {D3{0.0, 0.0, 0.0}, edge}) {
    const D3 w{m[0] - end[0], m[1] - end[1], m[2] - end[2]};
    const double half = dot(w, d), c = dot(w, w) - r2;
    const double delta = half * half - c;
    if (delta < 0.0) continue;
    const double t = -half - std::sqrt(delta);
    // The capsule is the union of side and end spheres, so the earliest entry among them is the
    // first touch.
    if (t >= 0.0 && (best < 0.0 || t < best)) best = t;
  }
  return best < 0.0 ? 0 : answer(best, 1);
}

void GEOMLIB_TransformPlane(Vector4& out, const Matrix4& matrix, const Vector4& plane) {
  const Vector3 normal = TransformVector(matrix, {plane.x, plane.y, plane.z});
  // Points p on the plane satisfy n·p + w = 0, so moving it by T lowers w by n·T: y = 2 (w = -2)
  // raised by 3 gets w = -5. A scale has to be applied to w beforehand, as RayMesh does.
  out = {normal.x, normal.y, normal.z, plane.w - Dot(normal, Translation(matrix))};
}

void GEOM_QuadSet(GeomQuad& quad, const Vector3& a, const Vector3& b, const Vector3& c, const Vector3& d) {
  quad.corner[0] = a;
  quad.corner[1] = b;
  quad.corner[2] = c;
  quad.corner[3] = d;
  quad.edge[0] = b - a;
  quad.edge[1] = c - b;
  quad.edge[2] = d - c;
  quad.edge[3] = a - d;
  quad.normal = Cross(quad.edge[1], quad.edge[0]);
  quad.normal.Normalise();
  quad.scale = 1.0f;
}

bool GEOM_QuadContains(const Vector3& point, const GeomQuad& quad) {
  // Each edge bounds the region at its starting corner, along its own direction. For a rectangle
  // the four bounds enclose exactly its area, edges included, and distance from the plane plays no
  // part.
  for (int i = 0; i < 4; ++i)
    if (Dot(point - quad.corner[i], quad.edge[i]) < 0.0f) return false;
  return true;
}

bool GEOM_QuadSegment(const GeomQuad& quad, const GeomSegment& segment, float& outT) {
  const float along = Dot(quad.normal, segment.vector);
  if (along == 0.0f) return false;
  const float t = Dot(quad.normal, quad.corner[0] - segment.start) / along;
  outT = t;
  if (t < 0.0f || t > 1.0f) return false;
  return GEOM_QuadContains(segment.start + segment.vector * t, quad);
}
