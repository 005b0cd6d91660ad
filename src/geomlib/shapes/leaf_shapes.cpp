/*
 * Builds the world data of swept spheres, spheres and capped cones from their local data. The
 * setters store local values, ScaleFrom refills them from a source shape, and each Transform
 * derives world data and a world box, then clears prepared. For the ray and the sphere, Prepare
 * comes after Transform and sets prepared again. A sphere feeds its latest motion into a ray it
 * holds, while a cone passes each placement on to its two cap spheres.
 */
#include <cmath>

#include "geomlib/shapes/shape_math.h"
#include "geomlib/shapes/shapes.h"

namespace GEOMLIB {

// Swept sphere.

CGeomRay::CGeomRay() { kind = KIND_RAY; }

void CGeomRay::SetSegment(const Vector4& origin, const Vector4& direction, float r, float l) {
  localOrigin = origin;
  localDirection = direction;
  radius = r;
  length = l;
  invLength = l > 0.0f ? 1.0f / l : 0.0f;
}

void CGeomRay::Prepare() {
  radiusSquared = radius * radius;
  prepared = 1;
}

// The scales are ignored: a clone keeps the radius and length, and ScaleFrom is the call that
// resizes a ray.
CGeomShape* CGeomRay::Clone(const Vector3& /*scales*/) const {
  CGeomRay* ray = MakeCopyOf<CGeomRay>("GEOMLIB::CGeomRay new", *this);
  if (!ray) return nullptr;
  ray->SetSegment(localOrigin, localDirection, radius, length);
  return ray;
}

void CGeomRay::ScaleFrom(const CGeomShape& source, const Vector3& scales) {
  const CGeomRay& from = static_cast<const CGeomRay&>(source);
  SetSegment(from.localOrigin, from.localDirection, from.radius * scales.x, from.length);
  prepared = 0;
}

void CGeomRay::Transform(const Matrix4& m, bool /*keepHistory*/) {
  Vector3 origin = TransformPoint(m, XYZ(localOrigin));
  Vector3 direction = TransformVector(m, XYZ(localDirection));
  // Unit length here makes length a world distance, whatever scale m carries.
  direction.Normalise();
  Vector3 end = origin + direction * length;
  worldOrigin = AsPoint(origin);
  worldDirection = AsVector(direction);
  worldEnd = AsPoint(end);
  worldBox = SphereBox(origin, radius);
  Grow(worldBox, SphereBox(end, radius));
  prepared = 0;
}

// Sphere.

CGeomSphere::CGeomSphere() { kind = KIND_SPHERE; }

void CGeomSphere::SetSphere(const Vector3& centre, float r) {
  localCentre = AsPoint(centre);
  radius = r;
  radiusSquared = r * r;
}

void CGeomSphere::Prepare() {
  // A sphere that has not moved still sweeps: straight down over its tiny
  // motion. The motion itself turns down, since the pair tests sweep it again.
  if (motionLength < 0.001f) motion = {0.0f, -1.0f, 0.0f, 1.0f};
  // previousCentre is already in world space, hence the identity placement below. Moving from
  // (0,0,0) to (3,4,0) gives length 5, a direction normalised to (0.6,0.8,0) and a sweep that ends
  // at the new centre.
  sweep.SetSegment(previousCentre, {motion.x, motion.y, motion.z, 0.0f}, radius, motionLength);
  sweep.material = material;
  sweep.Transform(g_IdentityMatrix4, true);
  sweep.Prepare();
  prepared = 1;
}

void CGeomSphere::ScaleFrom(const CGeomShape& source, const Vector3& scales) {
  const CGeomSphere& from = static_cast<const CGeomSphere&>(source);
  SetSphere(XYZ(from.localCentre) * scales.x, from.radius);
  prepared = 0;
}

void CGeomSphere::Transform(const Matrix4& m, bool keepHistory) {
  // Saved before worldCentre and offset are overwritten. Without keepHistory the old start stays,
  // so the motion spans from that earlier placement.
  if (keepHistory) {
    previousCentre = worldCentre;
    previousOffset = offset;
  }
  Vector3 centre = TransformPoint(m, XYZ(localCentre));
  worldCentre = AsPoint(centre);
  offset = AsVector(centre - Translation(m));
  Vector3 moved = centre - XYZ(previousCentre);
  motion = AsVector(moved);
  motionLength = Length(moved);
  worldBox = SphereBox(XYZ(previousCentre), radius);
  Grow(worldBox, SphereBox(centre, radius));
  prepared = 0;
}

// Capped cone.

CGeomCone::CGeomCone() {
  kind = KIND_CONE;
  baseCap.parent = this;
  tipCap.parent = this;
}

void CGeomCone::SyncCaps() {
  r0Squared = r0 * r0;
  r1Squared = r1 * r1;
  // An open end gets a cap of radius 0, while r0 and r1 keep the true radii of the cone's side.
  baseCapRadius = BaseCapped() ? r0 : 0.0f;
  tipCapRadius = TipCapped() ? r1 : 0.0f;
  baseCap.SetSphere(XYZ(base), baseCapRadius);
  tipCap.SetSphere(XYZ(base) + XYZ(axis) * length, tipCapRadius);
  baseCap.name = tipCap.name = name;
  baseCap.material = tipCap.material = material;
}

void CGeomCone::SetCone(const Vector3& b, const Vector3& a, float l, float baseRadius, float tipRadius) {
  base = AsPoint(b);
  axis = AsVector(a);
  length = l;
  r0 = baseRadius;
  r1 = tipRadius;
  SyncCaps();
}

CGeomShape* CGeomCone::Clone(const Vector3& scales) const {
  CGeomCone* cone = MakeCopyOf<CGeomCone>("GEOMLIB::CGeomCone new", *this);
  if (!cone) return nullptr;
  // The cap styles must be in place before ScaleFrom, because its SetCone call runs SyncCaps,
  // which reads them to size the caps.
  cone->baseCapStyle = baseCapStyle;
  cone->tipCapStyle = tipCapStyle;
  cone->ScaleFrom(*this, scales);
  return cone;
}

void CGeomCone::ScaleFrom(const CGeomShape& source, const Vector3& scales) {
  const CGeomCone& from = static_cast<const CGeomCone&>(source);
  SetCone(XYZ(from.base) * scales.x, XYZ(from.axis), from.length * scales.x, from.r0 * scales.y, from.r1 * scales.y);
  prepared = 0;
}

void CGeomCone::Transform(const Matrix4& m, bool keepHistory) {
  const Vector3 b = TransformPoint(m, XYZ(base));
  const Vector3 a = TransformVector(m, XYZ(axis));
  const Vector3 tip = b + a * length;
  worldBase = AsPoint(b);
  worldAxis = AsVector(a);
  worldTip = AsPoint(tip);
  // The half angle from the slope (tan = |k|): also sound for a pointed end
  // (a radius of 0). Equal radii, or no length, make a cylinder: no apex.
  slope = length > 0.0f ? (r1 - r0) / length : 0.0f;
  // With r0 = 3, r1 = 0 and length 4, slope is -0.75, cosine 0.8, sine 0.6 and apexDistance -4.
  // The negative distance puts the apex ahead of the base, here right at the tip.
  if (slope != 0.0f) {
    invSlope = 1.0f / slope;
    apexDistance = r0 * invSlope;
    const float hypotenuse = std::sqrt(1.0f + slope * slope);
    cosine = 1.0f / hypotenuse;
    sine = std::fabs(slope) / hypotenuse;
  } else {
    invSlope = 0.0f;
    apexDistance = 0.0f;
    cosine = 1.0f;
    sine = 0.0f;
  }
  cosineSquared = cosine * cosine;
  sineSquared = sine * sine;
  invCosine = 1.0f / cosine;
  apex = AsPoint(b - a * apexDistance);
  basePlane = PlaneThrough(b, a * -1.0f);
  tipPlane = PlaneThrough(tip, a);
  baseCap.Transform(m, keepHistory);
  tipCap.Transform(m, keepHistory);
  // Uses r0 and r1 rather than the cap radii, so the rims of open ends are covered too.
  worldBox = SphereBox(b, r0);
  Grow(worldBox, SphereBox(tip, r1));
  prepared = 0;
}

}  // namespace GEOMLIB
