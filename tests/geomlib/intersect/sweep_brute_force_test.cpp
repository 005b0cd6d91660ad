// The sweep tests against brute force in double precision: the earliest
// distance along a sweep at which the sphere comes within its radius of the
// exact solid, over random sweeps aimed at faces' interiors, edges and
// corners, grazing sweeps, and the sides of nearly cylindrical cones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geom_fixture.h"
#include "geomlib/shapes/shapes.h"

namespace {

using namespace GEOMLIB;

struct D3 {
  double x, y, z;
};
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator*(D3 a, double s) { return {a.x * s, a.y * s, a.z * s}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(D3 a) { return std::sqrt(dot(a, a)); }
D3 unit(D3 a) { return a * (1.0 / length(a)); }

D3 nearestOnSegment(D3 p, D3 a, D3 b) {
  const D3 e = b - a;
  const double t = std::clamp(dot(p - a, e) / dot(e, e), 0.0, 1.0);
  return a + e * t;
}

// A convex polygon, counter-clockwise seen from its front.
struct Polygon {
  std::vector<D3> corners;
  D3 normal() const { return unit(cross(corners[1] - corners[0], corners[2] - corners[0])); }
  D3 nearest(D3 p) const {
    const D3 n = normal();
    const D3 q = p - n * dot(n, p - corners[0]);
    bool inside = true;
    for (size_t i = 0; i < corners.size(); ++i)
      inside = inside && dot(cross(corners[(i + 1) % corners.size()] - corners[i], q - corners[i]), n) >= 0.0;
    if (inside) return q;
    D3 best = corners[0];
    for (size_t i = 0; i < corners.size(); ++i) {
      const D3 c = nearestOnSegment(p, corners[i], corners[(i + 1) % corners.size()]);
      if (length(p - c) < length(p - best)) best = c;
    }
    return best;
  }
  std::string gld() const {
    std::ostringstream text;
    text.precision(9);
    text << "mesh face test {";
    for (const D3& c : corners) text << " vertex " << float(c.x) << " " << float(c.y) << " " << float(c.z);
    text << " face test";
    for (size_t i = 0; i < corners.size(); ++i) text << " " << i;
    text << " }";
    return text.str();
  }
};

struct Touch {
  double distance;  // along the sweep
  double clearance;  // the least gap between sphere and solid over the sweep (negative: it reaches in)
};

// The earliest distance in [0, length] at which gap(centre) <= 0, for a gap
// that is convex along the sweep: its minimum by golden sections, then the
// first root before it by bisection.
std::optional<Touch> earliestConvex(const std::function<double(D3)>& gap, D3 origin, D3 d, double sweepLength) {
  auto at = [&](double s) { return gap(origin + d * s); };
  if (at(0.0) <= 0.0) return Touch{0.0, at(0.0)};
  const double golden = (std::sqrt(5.0) - 1.0) / 2.0;
  double lo = 0.0, hi = sweepLength;
  for (int i = 0; i < 200; ++i) {
    const double m1 = hi - golden * (hi - lo), m2 = lo + golden * (hi - lo);
    if (at(m1) < at(m2))
      hi = m2;
    else
      lo = m1;
  }
  const double least = std::min(at(lo), at(sweepLength));
  const double lowest = at(lo) <= at(sweepLength) ? lo : sweepLength;
  if (least > 0.0) return std::nullopt;
  double outside = 0.0, inside = lowest;
  for (int i = 0; i < 100; ++i) {
    const double mid = (outside + inside) / 2.0;
    (at(mid) > 0.0 ? outside : inside) = mid;
  }
  return Touch{inside, least};
}

using ShapePtr = std::unique_ptr<CGeomShape, void (*)(CGeomShape*)>;

class BruteForce : public GeomLibFixture {
 protected:
  CGeomShape* load(const std::string& text) {
    images.push_back(std::make_unique<GldImage>(compileGld(text)));
    CGeomShape* shape = GeomLib()->LoadImage(images.back()->data, images.back()->size, true, nullptr);
    EXPECT_NE(shape, nullptr) << text;
    if (shape) shapes.emplace_back(shape, DestroyShape);
    return shape;
  }
  // The library's touch distance along the sweep, if any.
  std::optional<double> touchOf(CGeomShape* target, D3 origin, D3 d, float radius, float sweepLength, D3* point) {
    CGeomRay ray;
    ray.SetSegment({float(origin.x), float(origin.y), float(origin.z), 1}, {float(d.x), float(d.y), float(d.z), 0},
                   radius, sweepLength);
    ray.Transform(g_IdentityMatrix4, true);
    CContactList list;
    CGeomShape::Intersect(&ray, target, &list);
    std::optional<double> distance;
    if (list.head) {
      distance = double(list.head->time) * sweepLength;
      *point = {list.head->point.x, list.head->point.y, list.head->point.z};
    }
    list.Release();
    return distance;
  }

  std::vector<std::unique_ptr<GldImage>> images;
  std::vector<ShapePtr> shapes;
};

enum Aim { kInterior, kEdge, kCorner, kGrazing, kAims };
const char* const kAimNames[kAims] = {"interior", "edge", "corner", "grazing"};

// Sweeps aimed at a face's interior, across its edges and corners, and
// grazing it nearly parallel; the face test against the exact polygon. The
// first row is a sweep that reaches the plane outside an edge and crosses
// into the square further along.
TEST_F(BruteForce, FaceSweepsAgreeWithTheExactPolygon) {
  const Polygon polygons[] = {
      {{{-100, -100, 0}, {100, -100, 0}, {100, 100, 0}, {-100, 100, 0}}},
      {{{-80, -60, 0}, {90, -40, 0}, {0, 100, 0}}},
      {{{-30, 10, -40}, {50, -20, 10}, {10, 60, 30}}},
      {{{-50, -50, 0}, {40, -60, 0}, {70, 10, 0}, {0, 70, 0}, {-60, 20, 0}}},
  };
  struct Sweep {
    D3 origin, d;
    double radius, length;
  };
  const Sweep fixed = {{-60, -101, 6.3}, unit({1, 0.05, -0.05}), 6, 300};
  std::mt19937 random(54);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  int compared[kAims][2] = {};  // misses, touches
  for (size_t p = 0; p < std::size(polygons); ++p) {
    const Polygon& polygon = polygons[p];
    CGeomShape* face = load(polygon.gld());
    ASSERT_NE(face, nullptr);
    const D3 n = polygon.normal();
    const size_t count = polygon.corners.size();
    for (int i = 0; i < 400; ++i) {
      const Aim aim = Aim(i % kAims);
      const double radius = uniform(2, 8);
      // Where the sphere should meet the face's plane.
      const size_t corner = random() % count;
      const D3 a = polygon.corners[corner], b = polygon.corners[(corner + 1) % count];
      const D3 outward = unit(cross(b - a, n));
      D3 target;
      if (aim == kInterior) {
        D3 centre{0, 0, 0};
        for (const D3& c : polygon.corners) centre = centre + c * (1.0 / count);
        target = centre + (a + (b - a) * uniform(0, 1) - centre) * uniform(0, 0.9);
      } else if (aim == kCorner) {
        target = a + outward * uniform(-1.5, 1.5) * radius + unit(b - a) * uniform(-1.5, 1.5) * radius;
      } else {
        target = a + (b - a) * uniform(0, 1) + outward * uniform(-1.5, 1.5) * radius;
      }
      const double tilt = aim == kGrazing ? uniform(1.48, 1.566) : uniform(0.0, 1.3);
      const D3 along = unit(cross(n, unit({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)})));
      const D3 d = unit(n * -std::cos(tilt) + along * std::sin(tilt));
      const double before = aim == kGrazing ? uniform(5, 200) : uniform(5, 80);
      Sweep sweep{target + n * radius - d * before, d, radius, before + uniform(-3, 40)};
      if (p == 0 && i == 0) sweep = fixed;
      auto gap = [&](D3 c) { return length(c - polygon.nearest(c)) - sweep.radius; };
      const std::optional<Touch> truth = earliestConvex(gap, sweep.origin, sweep.d, sweep.length);
      // Leave out sweeps that end or pass within rounding of touching.
      const double endGap = dot(n, sweep.origin + sweep.d * sweep.length - polygon.corners[0]) - sweep.radius;
      if ((truth && truth->clearance > -1e-3) || std::fabs(endGap) < 1e-3) continue;
      if (!truth) {
        double clearance = 1e30;
        for (double s = 0; s <= sweep.length; s += 0.25) clearance = std::min(clearance, gap(sweep.origin + sweep.d * s));
        if (clearance < 1e-3) continue;
      }
      D3 point;
      const std::optional<double> found =
          touchOf(face, sweep.origin, sweep.d, float(sweep.radius), float(sweep.length), &point);
      const std::string what = std::string(kAimNames[aim]) + " sweep " + std::to_string(i) + " of polygon " +
                               std::to_string(p);
      ++compared[aim][truth.has_value()];
      ASSERT_EQ(found.has_value(), truth.has_value()) << what;
      if (!truth) continue;
      EXPECT_NEAR(*found, truth->distance, 0.02) << what;
      const D3 touching = polygon.nearest(sweep.origin + sweep.d * truth->distance);
      EXPECT_LT(length(point - touching), 0.05) << what << ": the contact point";
    }
  }
  for (int aim = 0; aim < kAims; ++aim) {
    EXPECT_GT(compared[aim][1], 150) << kAimNames[aim] << " touches compared";
    EXPECT_GT(compared[aim][0], 10) << kAimNames[aim] << " misses compared";
  }
}

// The capped cone's exact solid: the frustum (radius r0 + k h at height h
// along the axis) and the spheres of the end radii at its two ends.
struct ExactCone {
  D3 base, axis;
  double height, r0, r1;
  double gap(D3 p) const {
    const D3 w = p - base;
    const double h = dot(w, axis);
    const double rho = length(w - axis * h);
    // The frustum's half section: a quadrilateral in (h, rho).
    const double corners[4][2] = {{0, 0}, {height, 0}, {height, r1}, {0, r0}};
    const double k = (r1 - r0) / height;
    double frustum;
    if (h >= 0 && h <= height && rho <= r0 + k * h) {
      frustum = 0;
    } else {
      frustum = 1e30;
      for (int i = 0; i < 4; ++i) {
        const double* a = corners[i];
        const double* b = corners[(i + 1) % 4];
        const double ex = b[0] - a[0], ey = b[1] - a[1];
        const double t = std::clamp(((h - a[0]) * ex + (rho - a[1]) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
        frustum = std::min(frustum, std::hypot(h - a[0] - ex * t, rho - a[1] - ey * t));
      }
    }
    return std::min({frustum, length(p - base) - r0, length(p - (base + axis * height)) - r1});
  }
};

// Cones whose radii differ by 1e-4 to 1e-2 of their length, widening or
// narrowing, anywhere in the rink: sweeps aimed across their sides touch
// where the exact solid says, within 0.05, away from the rims.
TEST_F(BruteForce, NearlyCylindricalConesKeepTheirPrecision) {
  std::mt19937 random(5103);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto direction = [&] { return unit({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}); };
  int compared = 0;
  for (int i = 0; i < 300; ++i) {
    const double coneLength = uniform(50, 300);
    const double slope = std::pow(10.0, uniform(-4, -2)) * (i % 2 ? 1 : -1);
    const double r0 = uniform(3, 15);
    const ExactCone exact{{uniform(-500, 500), uniform(0, 200), uniform(-500, 500)}, direction(), coneLength, r0,
                          r0 + slope * coneLength};
    std::ostringstream text;
    text.precision(9);
    text << "cone c test base " << float(exact.base.x) << " " << float(exact.base.y) << " " << float(exact.base.z)
         << " axis " << float(exact.axis.x) << " " << float(exact.axis.y) << " " << float(exact.axis.z) << " length "
         << float(coneLength) << " radii " << float(exact.r0) << " " << float(exact.r1);
    CGeomShape* cone = load(text.str());
    ASSERT_NE(cone, nullptr);
    // Across the side, through a point near the axis.
    D3 d = direction();
    if (std::fabs(dot(d, exact.axis)) > 0.8) continue;
    const double radius = uniform(2, 8);
    const D3 offset = unit(cross(d, direction())) * uniform(0, 0.8) * (r0 + radius);
    const D3 aim = exact.base + exact.axis * (coneLength * uniform(0.2, 0.8)) + offset;
    const D3 origin = aim - d * uniform(60, 120);
    auto gap = [&](D3 c) { return exact.gap(c) - radius; };
    // The solid is not quite convex where a cap meets a narrowing side: the
    // first touch by fine steps, then bisection.
    std::optional<double> truth;
    double least = 1e30, previous = 0;
    for (double t = 0; t <= 240; t += 0.05) {
      const double g = gap(origin + d * t);
      least = std::min(least, g);
      if (g <= 0 && !truth) {
        double outside = previous, inside = t;
        for (int j = 0; j < 80; ++j) {
          const double mid = (outside + inside) / 2;
          (gap(origin + d * mid) > 0 ? outside : inside) = mid;
        }
        truth = inside;
      }
      previous = t;
    }
    if (!truth || least > -0.5) continue;
    const double h = dot(origin + d * *truth - exact.base, exact.axis);
    if (h < 1 || h > coneLength - 1) continue;  // at a rim
    D3 point;
    const std::optional<double> found = touchOf(cone, origin, d, float(radius), 240.0f, &point);
    ASSERT_TRUE(found.has_value()) << text.str();
    EXPECT_NEAR(*found, *truth, 0.05) << text.str() << " slope " << slope;
    ++compared;
  }
  EXPECT_GT(compared, 150);
}

}  // namespace
