// The tests of a swept sphere (a ray) against a sphere, a box, a capped cone
// and a mesh.
#include <cmath>

#include "geomlib/intersect/geometry_helpers.h"
#include "geomlib/intersect/shape_tests.h"
#include "geomlib/shapes/shape_math.h"
#include "geomlib/shapes/shapes.h"

namespace GEOMLIB {

namespace {

constexpr float kFar = 10000000.0f;

struct Sweep {
  explicit Sweep(const CGeomRay& ray)
      : origin(XYZ(ray.worldOrigin)), direction(XYZ(ray.worldDirection)), end(XYZ(ray.worldEnd)),
        radius(ray.radius), length(ray.length), invLength(ray.invLength) {}
  Vector3 at(float distance) const { return origin + direction * distance; }
  Vector3 origin, direction, end;
  float radius, length, invLength;
};

// Fills the plane, points, time and depth of a contact whose normal is n and
// whose point of A at the end of the motion is pointA.
void place(CContact* contact, const Vector3& point, const Vector3& n, const Vector3& pointA, float time) {
  contact->point = point;
  contact->pointOnA = pointA;
  contact->plane = PlaneThrough(point, n);
  contact->time = time;
  contact->depth = -PlaneValue(contact->plane, pointA);
}

// Any direction perpendicular-safe: the opposite of the motion, or up when
// there is no motion.
Vector3 backward(const Sweep& sweep) {
  return Dot(sweep.direction, sweep.direction) > 0.0f ? sweep.direction * -1.0f : Vector3{0.0f, 1.0f, 0.0f};
}

CContact* sweepSphere(CGeomShape* a, CGeomShape* b, const Sweep& sweep, const Vector3& centre, float radius,
                      CContactList* list) {
  const Vector3 w = centre - sweep.origin;
  const float reach = radius + sweep.radius;
  const float distanceSquared = Dot(w, w);
  if (distanceSquared < reach * reach) {
    // Already overlapping. A sweep that starts at the very centre is pushed
    // back the way it came.
    const float distance = std::sqrt(distanceSquared);
    const Vector3 toward = distance > 0.0f ? w * (1.0f / distance) : backward(sweep) * -1.0f;
    CContact* contact = NewContactFor(a, b);
    if (!contact) return nullptr;
    const Vector3 n = toward * -1.0f;
    contact->point = centre - toward * radius;
    contact->pointOnA = sweep.end + toward * sweep.radius;
    contact->plane = PlaneThrough(contact->point, n);
    contact->time = 0.0f;
    contact->depth = reach - distance;
    list->Insert(contact);
    return contact;
  }
  const float b0 = Dot(w, sweep.direction);
  if (b0 < 0.0f && distanceSquared > reach * reach) return nullptr;
  const float q = distanceSquared - b0 * b0;
  if (q > reach * reach) return nullptr;
  const float entry = b0 - std::sqrt(reach * reach - q);
  if (entry < 0.0f || entry > sweep.length) return nullptr;
  CContact* contact = NewContactFor(a, b);
  if (!contact) return nullptr;
  const Vector3 centreAtTouch = sweep.at(entry);
  Vector3 n = centreAtTouch - centre;
  if (n.Normalise() == 0.0f) n = backward(sweep);
  place(contact, centreAtTouch - n * sweep.radius, n, sweep.end - n * sweep.radius, entry * sweep.invLength);
  list->Insert(contact);
  return contact;
}

}  // namespace

CContact* RaySphere(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomSphere* sphere = static_cast<const CGeomSphere*>(b);
  return sweepSphere(a, b, Sweep(*static_cast<CGeomRay*>(a)), XYZ(sphere->worldCentre), sphere->radius, list);
}

namespace {

// The box test's contacts, apart from its slabs so that a miss stays short.
__attribute__((noinline)) CContact* boxContact(CGeomShape* a, CGeomShape* b, CContactList* list, float entry,
                                               float exit, int entryAxis, bool entryForward) {
  const Sweep sweep(*static_cast<CGeomRay*>(a));
  const Matrix4& world = static_cast<const CGeomOBB*>(b)->world;
  Vector3 entryNormal{1.0f, 0.0f, 0.0f};
  if (entryAxis >= 0) entryNormal = entryForward ? Row(world, entryAxis) * -1.0f : Row(world, entryAxis);
  if (entry >= -sweep.radius) {
    if (entry < 0.0f || entry > sweep.radius + sweep.length) return nullptr;
    CContact* contact = NewContactFor(a, b);
    if (!contact) return nullptr;
    const float window = sweep.radius + sweep.length;
    place(contact, sweep.at(entry) - entryNormal * sweep.radius, entryNormal, sweep.end - entryNormal * sweep.radius,
          window > 0.0f ? entry / window : 0.0f);
    list->Insert(contact);
    return contact;
  }
  // The origin lies deep inside the box: out through the face it entered by.
  if (exit < 0.0f || exit >= kFar) return nullptr;
  CContact* contact = NewContactFor(a, b);
  if (!contact) return nullptr;
  const Vector3 n = entryNormal * -1.0f;
  contact->point = sweep.origin - n * sweep.radius;
  contact->pointOnA = sweep.end - n * sweep.radius;
  contact->plane = PlaneThrough(contact->point, n);
  contact->time = 0.0f;
  list->Insert(contact);
  return contact;
}

}  // namespace

CContact* RayBox(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomRay& ray = *static_cast<const CGeomRay*>(a);
  const Matrix4& world = static_cast<const CGeomOBB*>(b)->world;
  const Vector4& halfExtents = static_cast<const CGeomOBB*>(b)->halfExtents;
  const float half[3] = {halfExtents.x, halfExtents.y, halfExtents.z};
  const Vector3 direction = XYZ(ray.worldDirection);
  const Vector3 toCentre = Translation(world) - XYZ(ray.worldOrigin);
  // A slab test against the box grown by the radius, without branches on the
  // sweep's direction: the window only narrows axis by axis, so one check
  // after the three slabs answers as a check after each would.
  float entry = -kFar, exit = kFar;
  int entryAxis = -1;
  bool entryForward = false, apart = false;
  for (int i = 0; i < 3; ++i) {
    const Vector3 axis = Row(world, i);
    const float along = Dot(axis, direction);
    const float offset = Dot(axis, toCentre);
    const float grown = ray.radius + half[i];
    if (along * along > 1e-10f) {
      const float inverse = 1.0f / along;
      // Moving along the axis enters through its negative face.
      const bool forward = along > 0.0f;
      const float low = (offset - grown) * inverse, high = (offset + grown) * inverse;
      const float near = forward ? low : high, far = forward ? high : low;
      const bool later = near > entry;
      entryAxis = later ? i : entryAxis;
      entryForward = later ? forward : entryForward;
      entry = later ? near : entry;
      exit = far < exit ? far : exit;
    } else {
      apart |= std::fabs(offset) > grown;
    }
  }
  if (apart || entry > exit || exit < 0.0f || entry > ray.radius + ray.length) return nullptr;
  return boxContact(a, b, list, entry, exit, entryAxis, entryForward);
}

namespace {

// A contact of a cap sphere is the cone's.
CContact* asCone(CContact* contact, CGeomShape* cone) {
  if (contact) {
    contact->shapeB = cone;
    contact->materialB = cone->material;
  }
  return contact;
}

// An end without a cap: the flat disc of radius endRadius in plane (outward
// normal) around centre, then its rim.
CContact* flatEnd(CGeomShape* a, CGeomShape* b, const Sweep& sweep, const Vector4& plane, const Vector3& centre,
                  float endRadius, CContactList* list) {
  const Vector3 n{plane.x, plane.y, plane.z};
  const float approach = -Dot(n, sweep.direction);
  if (approach <= 0.0f) return nullptr;
  const float distance = (PlaneValue(plane, sweep.origin) - sweep.radius) / approach;
  if (distance < 0.0f || distance > sweep.length) return nullptr;
  const Vector3 centreAtPlane = sweep.at(distance);
  Vector3 radial = centreAtPlane - centre;
  radial = radial - n * Dot(radial, n);
  const float off = Length(radial);
  if (off <= endRadius) {
    CContact* contact = NewContactFor(a, b);
    if (!contact) return nullptr;
    place(contact, centreAtPlane - n * sweep.radius, n, sweep.end - n * sweep.radius, distance * sweep.invLength);
    list->Insert(contact);
    return contact;
  }
  const Vector3 rim = centre + radial * (endRadius / off);
  Vector3 start;
  float travelled;
  if (!GEOMLIB_SweepSpherePointLine(rim, sweep.direction, sweep.origin, sweep.radius, start, travelled) ||
      travelled > sweep.length)
    return nullptr;
  CContact* contact = NewContactFor(a, b);
  if (!contact) return nullptr;
  Vector3 normal = sweep.at(travelled) - rim;
  normal.Normalise();
  place(contact, rim, normal, sweep.end - normal * sweep.radius, travelled * sweep.invLength);
  list->Insert(contact);
  return contact;
}

// One end of the cone: its cap sphere (a touch beyond the end plane counts),
// or without a cap the flat end when the sweep comes from beyond it.
CContact* coneEnd(CGeomShape* a, CGeomCone* cone, const Sweep& sweep, bool base, bool fromOutside,
                  CContactList* list) {
  CGeomSphere& cap = base ? cone->baseCap : cone->tipCap;
  const Vector4& plane = base ? cone->basePlane : cone->tipPlane;
  if (base ? cone->BaseCapped() : cone->TipCapped()) {
    CContact* contact = sweepSphere(a, cone, sweep, XYZ(cap.worldCentre), cap.radius, list);
    if (!contact) return nullptr;
    if (PlaneValue(plane, contact->point) > 0.0f) return asCone(contact, cone);
    list->Remove(contact);
    return nullptr;
  }
  if (!fromOutside) return nullptr;
  return flatEnd(a, cone, sweep, plane, XYZ(base ? cone->worldBase : cone->worldTip), base ? cone->r0 : cone->r1,
                 list);
}

// The side of the cone grown by the sweep's radius, as radius against height
// from the base: rho = r0 + r·sqrt(1 + k²) + k·h, the same slope k. Solved
// relative to the base in double precision, so that a nearly cylindrical
// cone, whose apex lies far away, keeps its precision; a cylinder is the case
// k = 0. Only the cone's own half counts (a radius of 0 or more).
bool coneSide(const CGeomCone& cone, const Sweep& sweep, float& distance, Vector3& normal) {
  const double k = cone.slope;
  const double secant = std::sqrt(1.0 + k * k);
  const double grown = double(cone.r0) + double(sweep.radius) * secant;
  const double axis[3] = {cone.worldAxis.x, cone.worldAxis.y, cone.worldAxis.z};
  const double w[3] = {double(sweep.origin.x) - cone.worldBase.x, double(sweep.origin.y) - cone.worldBase.y,
                       double(sweep.origin.z) - cone.worldBase.z};
  const double d[3] = {sweep.direction.x, sweep.direction.y, sweep.direction.z};
  const double wh = w[0] * axis[0] + w[1] * axis[1] + w[2] * axis[2];
  const double dh = d[0] * axis[0] + d[1] * axis[1] + d[2] * axis[2];
  double wPerp[3], dPerp[3];
  for (int i = 0; i < 3; ++i) {
    wPerp[i] = w[i] - axis[i] * wh;
    dPerp[i] = d[i] - axis[i] * dh;
  }
  auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
  // f(t) = |wPerp + t dPerp|² - (grown + k (wh + t dh))², inside where f <= 0 on the own half.
  const double rim0 = grown + k * wh;
  const double a = dot(dPerp, dPerp) - k * k * dh * dh;
  const double b = dot(wPerp, dPerp) - k * dh * rim0;
  const double c = dot(wPerp, wPerp) - rim0 * rim0;
  auto ownHalf = [&](double t) { return rim0 + k * dh * t >= 0.0; };
  double found = -1.0;
  if (c <= 0.0 && rim0 >= 0.0) {
    found = 0.0;
  } else {
    double roots[2];
    int count = 0;
    if (std::fabs(a) < 1e-12) {
      if (std::fabs(b) < 1e-12) return false;
      roots[count++] = -c / (2.0 * b);
    } else {
      const double delta = b * b - a * c;
      if (delta < 0.0) return false;
      const double root = std::sqrt(delta);
      roots[0] = (-b - root) / a;
      roots[1] = (-b + root) / a;
      if (roots[0] > roots[1]) std::swap(roots[0], roots[1]);
      count = 2;
    }
    // The first root where the centre comes in (f falling) on the own half.
    for (int i = 0; i < count && found < 0.0; ++i)
      if (roots[i] >= 0.0 && a * roots[i] + b <= 0.0 && ownHalf(roots[i])) found = roots[i];
    if (found < 0.0) return false;
  }
  if (found > sweep.length) return false;
  distance = float(found);
  double radial[3];
  for (int i = 0; i < 3; ++i) radial[i] = wPerp[i] + dPerp[i] * found;
  const double rho = std::sqrt(dot(radial, radial));
  if (rho == 0.0) {
    normal = backward(sweep);
    return true;
  }
  normal = {float((radial[0] / rho - k * axis[0]) / secant), float((radial[1] / rho - k * axis[1]) / secant),
            float((radial[2] / rho - k * axis[2]) / secant)};
  return true;
}

}  // namespace

CContact* RayCone(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const Sweep sweep(*static_cast<CGeomRay*>(a));
  CGeomCone* cone = static_cast<CGeomCone*>(b);
  const float r = sweep.radius;
  const float s = PlaneValue(cone->basePlane, sweep.origin);
  const float v = Dot(sweep.direction, XYZ(cone->worldAxis));
  bool behindBase = false, beyondTip = false;
  if (s >= r) {
    if (v <= 0.0f) {
      if (!cone->BaseCapped() || s > r + cone->r0) return nullptr;
      return asCone(sweepSphere(a, cone, sweep, XYZ(cone->baseCap.worldCentre), cone->baseCap.radius, list), cone);
    }
    behindBase = true;
  }
  if (s <= -(r + cone->length)) {
    if (v >= 0.0f) {
      if (!cone->TipCapped() || -s - cone->length > r + cone->r1) return nullptr;
      return asCone(sweepSphere(a, cone, sweep, XYZ(cone->tipCap.worldCentre), cone->tipCap.radius, list), cone);
    }
    beyondTip = true;
  }
  if (CContact* contact = coneEnd(a, cone, sweep, true, behindBase, list)) return contact;
  if (CContact* contact = coneEnd(a, cone, sweep, false, beyondTip, list)) return contact;

  float distance;
  Vector3 n;
  if (!coneSide(*cone, sweep, distance, n)) return nullptr;
  const Vector3 centre = sweep.at(distance);
  // The side counts only between the two end planes.
  const float along = PlaneValue(cone->basePlane, centre);
  if (along < -(r + cone->length) || along > r) return nullptr;
  CContact* contact = NewContactFor(a, b);
  if (!contact) return nullptr;
  place(contact, centre - n * r, n, sweep.end - n * r, distance * sweep.invLength);
  list->Insert(contact);
  return contact;
}

namespace {

// One face against a sweep in mesh space; the contact in mesh space.
CContact* sweepFace(CGeomShape* a, CGeomShape* b, const CGeomMesh& mesh, const MeshFace& face, const Sweep& sweep,
                    CContactList* list) {
  const Vector4& plane = mesh.planes[face.plane];
  const Vector3 n{plane.x, plane.y, plane.z};
  const float r = sweep.radius;
  const float c = PlaneValue(plane, sweep.origin);
  if (c <= -r) return nullptr;
  const float e = PlaneValue(plane, sweep.end) - r;
  if (e > 0.0001f) return nullptr;
  const float denominator = (c - r) - e;
  float t = denominator != 0.0f ? (c - r) / denominator : 0.0f;
  t = std::fmin(std::fmax(t, 0.0f), 1.0f);
  const Vector3 touch = sweep.at(t * sweep.length) - n * r;
  const MeshVertex* v = mesh.vertices;
  auto vertex = [&](int i) {
    const MeshVertex& p = v[face.loop[i % face.count]];
    return Vector3{p.x, p.y, p.z};
  };
  bool inside = true;
  for (int i = 0; i < face.count && inside; ++i) inside = PlaneValue(mesh.planes[face.edges[i]], touch) <= 0.0001f;
  if (!inside) {
    // The sphere reaches the plane outside the polygon, so it first touches the
    // polygon on its boundary (perhaps further along, where the sweep crosses
    // in): the earliest touch of the edges as capsules.
    Vector3 q;
    float distance = 0.0f;
    int result = 0;
    for (int i = 0; i < face.count; ++i) {
      Vector3 edgePoint;
      float edgeDistance;
      const int edgeResult =
          GEOMLIB_SweepSphereSegment(vertex(i), vertex(i + 1), sweep.direction, sweep.origin, r, edgePoint, edgeDistance);
      if (edgeResult != 0 && (result == 0 || edgeDistance < distance)) {
        result = edgeResult;
        distance = edgeDistance;
        q = edgePoint;
      }
    }
    if (result == 0 || distance > sweep.length) return nullptr;
    CContact* contact = NewContactFor(a, b);
    if (!contact) return nullptr;
    Vector3 normal = sweep.at(distance) - q;
    if (normal.Normalise() == 0.0f) normal = n;
    contact->point = q;
    contact->pointOnA = q - sweep.direction * distance;
    contact->plane = PlaneThrough(q, normal);
    contact->time = distance * sweep.invLength;
    contact->depth = 0.0f;
    contact->materialB = face.material.get();
    list->Insert(contact);
    return contact;
  }
  CContact* contact = NewContactFor(a, b);
  if (!contact) return nullptr;
  contact->point = touch;
  contact->pointOnA = sweep.end - n * r;
  contact->plane = plane;
  contact->time = t;
  contact->depth = -e;
  contact->materialB = face.material.get();
  list->Insert(contact);
  return contact;
}

// A face box of the data for a mesh that owns scaled copies of its vertices.
Box scaledBox(const Box& box, const Vector3& scale) {
  const float factor[3] = {scale.x, scale.y, scale.z};
  Box out;
  for (int i = 0; i < 3; ++i) {
    const float a = box.min[i] * factor[i], b = box.max[i] * factor[i];
    out.min[i] = std::fmin(a, b);
    out.max[i] = std::fmax(a, b);
  }
  return out;
}

}  // namespace

CContact* RayMesh(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomRay* ray = static_cast<const CGeomRay*>(a);
  const CGeomMesh* mesh = static_cast<const CGeomMesh*>(b);
  if (!mesh->data) return nullptr;
  const float s = mesh->uniformScale ? mesh->scale.x : 1.0f;
  CGeomRay local;
  local.SetSegment(ray->worldOrigin, ray->worldDirection, ray->radius / s, ray->length / s);
  local.Transform(mesh->inverseWorld, true);
  local.Prepare();
  const Sweep sweep(local);
  const int32_t before = list->count;
  CContactList found;
  for (int32_t f = 0; f < mesh->data->faceCount; ++f) {
    const MeshFace& face = mesh->data->faces[f];
    if (BoxesOverlap(mesh->ownsCopies ? scaledBox(face.box, mesh->scale) : face.box, local.worldBox))
      sweepFace(a, b, *mesh, face, sweep, &found);
  }
  // Back to world space: the scaled data, then the placement.
  for (CContact* contact = found.head; contact; contact = contact->next) {
    Vector4 plane = contact->plane;
    plane.w *= s;
    GEOMLIB_TransformPlane(contact->plane, mesh->world, plane);
    contact->point = TransformPoint(mesh->world, contact->point * s);
    contact->pointOnA = TransformPoint(mesh->world, contact->pointOnA * s);
  }
  list->MoveFrom(found);
  return list->HeadIfGrown(before);
}

}  // namespace GEOMLIB
