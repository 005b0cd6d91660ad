#pragma once
// Swept separating-axis tests of two moving boxes that remember, in the
// pair's contact-pair record, the axis that separated them last time and test
// it first: boxes that stay apart are usually dismissed by one axis.

#include "physics/physics_engine.h"
#include "platform/math/vecmath.h"

// A box of the caller's: the axis-aligned tests read only centre and half extents.
struct tCollideBox {
  Vector4 centre;
  Vector4 halfExtents;
  Vector3 axis[3];  // unit axes
};

// The states a test leaves in the pair record.
enum BoxPairState : int32_t {
  BOXPAIR_OVERLAP_AT_START = 0,  // the axis-aligned test only
  BOXPAIR_CROSSING = 1,
  BOXPAIR_OVERLAP_AT_END = 2,
  BOXPAIR_SEPARATED = 3,
  BOXPAIR_NEW = 4,
};

// The pair's keys are the two boxes (tCollideBox addresses), A the first.
// motion is B's displacement relative to A over the frame. 0 when an axis
// separates the boxes over the whole motion, 1 when none does. quick tests
// only the cached axis and reuses the record's relative rotation.
int COLLIDE_BoxSweep(const Vector3& motion, tContactPair* pair, bool quick);
// The cached axis as a unit normal pointing from A toward B, and the record's
// distance (over the axis' length for a cross-product axis). A record
// without a cached axis gives a zero normal.
void COLLIDE_BoxNormal(Vector4& normal, float& distance, const tContactPair* pair);
// Sum over the box's axes i of |(axis_i.x + axis_i.y + axis_i.z) x half_i x direction_i|.
float COLLIDE_BoxExtent(const tCollideBox& box, const Vector3& direction);

// The same with axis-aligned boxes: axes x, y and z.
int COLLIDE_AlignedBoxSweep(const Vector3& motion, tContactPair* pair, bool quick);
// For cached axis 0 to 2 its unit vector toward B; for any other only the distance.
void COLLIDE_AlignedBoxNormal(Vector4& normal, float& distance, const tContactPair* pair);
