// The swept box tests. The oriented test works in box A's frame with the
// relative rotation R (row i: A's axis i against B's axes): axes 0-2 are A's,
// 3-5 B's, 6 + 3i + j the cross product of A's axis i and B's axis j.
#include "physics/box_tests.h"

#include <cmath>

#include "geomlib/shapes/shape_math.h"

namespace {

// Finds whether two moving boxes stay apart by projecting them on candidate axes and comparing the
// centre offset with the summed half sizes. Both sweeps begin at the axis kept in the pair record
// and stop at the first one that separates, which becomes the new cached axis. When none
// separates, only the cached axis writes state and distance, so a record without one keeps its old
// values. The normal functions just read the record, so a sweep has to run before them.
constexpr int kOrientedAxes = 15;
constexpr int kAlignedAxes = 3;

// The record holds addresses, not copies, so both boxes must still be in place whenever a test or
// normal function uses the pair.
const tCollideBox& boxA(const tContactPair* pair) { return *reinterpret_cast<const tCollideBox*>(pair->keyA); }
const tCollideBox& boxB(const tContactPair* pair) { return *reinterpret_cast<const tCollideBox*>(pair->keyB); }

float component(const Vector4& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }
float component(const Vector3& v, int i) { return i == 0 ? v.x : i == 1 ? v.y : v.z; }

// The cached axis first, then the others in order.
int axisAt(int step, int start) {
  // With start 7 the steps give 7, then 0 to 6, then 8 onward: step 8 yields axis 7, which is not
  // below start and becomes 8. Each axis comes up once.
  if (step == 0) return start;
  const int axis = step - 1;
  return axis < start ? axis : axis + 1;
}

struct Projection {
  float r;      // rA + rB
  float start;  // of the centre offset
  float motion;
};

// t and m are the centre offset and the motion in A's frame, so A's own axes read their components
// directly. Absolute values give each box's furthest reach along the axis.
Projection project(int axis, const tContactPair* pair, const Vector3& t, const Vector3& m) {
  const float(*R)[4] = pair->rotation;
  const Vector4& a = boxA(pair).halfExtents;
  const Vector4& b = boxB(pair).halfExtents;
  const float ha[3] = {a.x, a.y, a.z}, hb[3] = {b.x, b.y, b.z};
  const float ta[3] = {t.x, t.y, t.z}, ma[3] = {m.x, m.y, m.z};
  if (axis < 3) {
    const int i = axis;
    return {ha[i] + hb[0] * std::fabs(R[i][0]) + hb[1] * std::fabs(R[i][1]) + hb[2] * std::fabs(R[i][2]), ta[i],
            ma[i]};
  }
  if (axis < 6) {
    const int j = axis - 3;
    return {ha[0] * std::fabs(R[0][j]) + ha[1] * std::fabs(R[1][j]) + ha[2] * std::fabs(R[2][j]) + hb[j],
            ta[0] * R[0][j] + ta[1] * R[1][j] + ta[2] * R[2][j], ma[0] * R[0][j] + ma[1] * R[1][j] + ma[2] * R[2][j]};
  }
  // Axis 10 gives i = 1 and j = 1, A's axis 1 crossed with B's axis 1. The product is not
  // normalised, but radius, offset and motion all carry the same length factor, so comparing them
  // stays valid.
  const int i = (axis - 6) / 3, j = (axis - 6) % 3;
  const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
  return {ha[i1] * std::fabs(R[i2][j]) + ha[i2] * std::fabs(R[i1][j]) + hb[j1] * std::fabs(R[i][j2]) +
              hb[j2] * std::fabs(R[i][j1]),
          ta[i2] * R[i1][j] - ta[i1] * R[i2][j], ma[i2] * R[i1][j] - ma[i1] * R[i2][j]};
}

int startAxis(const tContactPair* pair, int axes) {
  // An axis from 3 to 14 left by the oriented test is out of range for the aligned one, which then
  // starts at 0.
  if (pair->state == BOXPAIR_NEW || pair->cachedAxis < 0 || pair->cachedAxis >= axes) return 0;
  return pair->cachedAxis;
}

}  // namespace

int COLLIDE_BoxSweep(const Vector3& motion, tContactPair* pair, bool quick) {
  const tCollideBox& a = boxA(pair);
  const tCollideBox& b = boxB(pair);
  // A quick call relies on the rotation an earlier full call stored in this record.
  if (!quick)
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j) pair->rotation[i][j] = Dot(a.axis[i], b.axis[j]);
  const Vector3 offset = GEOMLIB::XYZ(b.centre) - GEOMLIB::XYZ(a.centre);
  const Vector3 t{Dot(offset, a.axis[0]), Dot(offset, a.axis[1]), Dot(offset, a.axis[2])};
  const Vector3 m{Dot(motion, a.axis[0]), Dot(motion, a.axis[1]), Dot(motion, a.axis[2])};
  const int start = startAxis(pair, kOrientedAxes);
  for (int step = 0; step < kOrientedAxes; ++step) {
    const int axis = axisAt(step, start);
    const Projection p = project(axis, pair, t, m);
    // Parallel edges have a zero cross product, so radius and offset are both 0. Without this
    // check 0 >= 0 would count as separation.
    if (p.r > 0.0f) {
      const float s = p.start, e = p.start + p.motion;
      const bool cached = axis == pair->cachedAxis;
      if ((e < 0.0f && s > 0.0f) || (e > 0.0f && s < 0.0f)) {
        if (cached) {
          pair->state = BOXPAIR_CROSSING;
          // The depth leads back to the side B came from: ending at -2 with radius 5 after a
          // positive start gives -7.
          pair->distance = -(std::fabs(e) + p.r);
        }
      } else if (std::fabs(e) >= p.r) {
        pair->cachedAxis = axis;
        pair->distance = 0.0f;
        pair->state = BOXPAIR_SEPARATED;
        return 0;
      } else if (cached) {
        pair->state = BOXPAIR_OVERLAP_AT_END;
        pair->distance = std::fabs(e) - p.r;
      }
    }
    if (quick) return 1;
  }
  return 1;
}

void COLLIDE_BoxNormal(Vector4& normal, float& distance, const tContactPair* pair) {
  const tCollideBox& a = boxA(pair);
  const tCollideBox& b = boxB(pair);
  const int axis = pair->cachedAxis;
  distance = pair->distance;
  Vector3 n{0, 0, 0};
  if (axis >= 0 && axis < 3) {
    n = a.axis[axis];
  } else if (axis >= 3 && axis < 6) {
    n = b.axis[axis - 3];
  } else if (axis >= 6 && axis < kOrientedAxes) {
    n = Cross(a.axis[(axis - 6) / 3], b.axis[(axis - 6) % 3]);
    const float length = std::sqrt(Dot(n, n));
    if (length > 0.0f) {
      n = n * (1.0f / length);
      // The recorded distance was measured on the unnormalised axis: -1 with length 0.5 becomes
      // -2.
      distance /= length;
    }
  }
  if (Dot(GEOMLIB::XYZ(b.centre) - GEOMLIB::XYZ(a.centre), n) < 0.0f) n = n * -1.0f;
  normal = {n.x, n.y, n.z, 0.0f};
}

float COLLIDE_BoxExtent(const tCollideBox& box, const Vector3& direction) {
  float extent = 0.0f;
  for (int i = 0; i < 3; ++i) {
    const Vector3& axis = box.axis[i];
    extent += std::fabs((axis.x + axis.y + axis.z) * component(box.halfExtents, i) * component(direction, i));
  }
  return extent;
}

int COLLIDE_AlignedBoxSweep(const Vector3& motion, tContactPair* pair, bool quick) {
  const tCollideBox& a = boxA(pair);
  const tCollideBox& b = boxB(pair);
  const int start = startAxis(pair, kAlignedAxes);
  for (int step = 0; step < kAlignedAxes; ++step) {
    const int axis = axisAt(step, start);
    const float g = component(b.centre, axis) - component(a.centre, axis);
    const float d = g + component(motion, axis);
    const float e = component(a.halfExtents, axis) + component(b.halfExtents, axis);
    const bool cached = axis == pair->cachedAxis;
    // Opposite signs mean the centres passed each other on this axis. An offset of exactly 0 at
    // either end is not a crossing and falls to the tests below.
    if (d * g < 0.0f) {
      if (cached) {
        pair->state = BOXPAIR_CROSSING;
        pair->distance = 0.0f;
      }
    } else if (std::fabs(g) >= e) {
      // Both ends must be clear, and touching counts as clear. With e = 4 and g = 10, d = 6
      // separates, while d = 3 gives an overlap of -1.
      if (std::fabs(d) >= e) {
        pair->cachedAxis = axis;
        pair->distance = 0.0f;
        pair->state = BOXPAIR_SEPARATED;
        return 0;
      }
      if (cached) {
        pair->state = BOXPAIR_OVERLAP_AT_END;
        pair->distance = std::fabs(d) - e;
      }
    } else if (cached) {
      pair->state = BOXPAIR_OVERLAP_AT_START;
      pair->distance = std::fabs(g) - e;
    }
    if (quick) return 1;
  }
  return 1;
}

void COLLIDE_AlignedBoxNormal(Vector4& normal, float& distance, const tContactPair* pair) {
  distance = pair->distance;
  const int axis = pair->cachedAxis;
  // The caller's normal stays unwritten here, so it needs a value beforehand.
  if (axis < 0 || axis >= kAlignedAxes) return;
  const float side = component(boxB(pair).centre, axis) < component(boxA(pair).centre, axis) ? -1.0f : 1.0f;
  normal = {axis == 0 ? side : 0.0f, axis == 1 ? side : 0.0f, axis == 2 ? side : 0.0f, 0.0f};
}
