/*
 * Builds planes and intersects them with rays and lines. A plane keeps its normal in x, y, z and
 * an offset in w, so that dot(normal, p) + w is zero on the plane and positive in front.
 * IntersectRay and IntersectSegment share rayParameter, which accepts hits from the front only;
 * IntersectLine accepts either side.
 */
#include "platform/math/vecmath.h"

#include <cmath>

namespace {

constexpr float kParallelLimit = 0.00001f;

Vector3 normalOf(const Vector4& plane) { return {plane.x, plane.y, plane.z}; }

// The ray must run against the normal (a negative denominator) and start on the
// front side.
bool rayParameter(const Vector4& plane, const Vector3& origin, const Vector3& direction, float& t) {
  // For plane (0, 0, 1, 0), origin (0, 0, 2) and direction (0, 0, -4), the denominator is -4 and
  // the distance 2, so t is 0.5.
  const float denominator = Dot(normalOf(plane), direction);
  // Written as a negated test so that a NaN is refused too.
  if (!(denominator < 0.0f)) return false;
  const float distance = Dot(normalOf(plane), origin) + plane.w;
  if (distance < 0.0f) return false;
  t = -distance / denominator;
  return true;
}

}  // namespace

void Vector4::PlaneFromPointNormal(const Vector3& point, const Vector3& normal) {
  *this = {normal.x, normal.y, normal.z, -(normal.x * point.x + normal.y * point.y + normal.z * point.z)};
}

// Sums in z, y, x order, so rounding can differ from PlaneFromPointNormal.
void Vector4::PlaneFromNormalPoint(const Vector3& point, const Vector3& normal) {
  *this = {normal.x, normal.y, normal.z, -(normal.z * point.z + normal.y * point.y + normal.x * point.x)};
}

// Corner order picks the front side: swapping two corners flips the normal.
void Vector4::PlaneFromTriangle(const Vector3& a, const Vector3& b, const Vector3& c) {
  Vector3 normal = Cross(c - b, a - b);
  normal.Normalise();
  *this = {normal.x, normal.y, normal.z, -Dot(normal, a)};
}

bool Vector4::IntersectRay(const Vector3& origin, const Vector3& direction, Vector3& point, float& t) const {
  if (!rayParameter(*this, origin, direction, t)) return false;
  point = origin + direction * t;
  return true;
}

bool Vector4::IntersectLine(const Vector3& origin, const Vector3& direction, Vector3& point, float& t) const {
  const float denominator = Dot(normalOf(*this), direction);
  // The limit applies to the raw dot product, so it scales with the lengths of normal and
  // direction.
  if (!(std::fabs(denominator) >= kParallelLimit)) return false;
  t = -(Dot(normalOf(*this), origin) + w) / denominator;
  point = origin + direction * t;
  return true;
}

void Plane::Set(float px, float py, float pz, float nx, float ny, float nz) {
  Vector3 normal = {nx, ny, nz};
  // Normalised before the offset is taken, so both share one scale.
  normal.Normalise();
  *this = {{normal.x, normal.y, normal.z, -Dot(normal, {px, py, pz})}};
}

// t is in units of direction's length, with no upper bound applied.
bool Plane::IntersectSegment(const Vector3& origin, const Vector3& direction, float& t) const {
  return rayParameter(*this, origin, direction, t);
}
