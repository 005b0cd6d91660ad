/*
 * Checks the separating-axis tests between two boxes, in a form for turned boxes and one for
 * aligned boxes. A sweep takes a contact record, finds both boxes through its keys, and leaves the
 * axis, state and distance in it; the normal functions then read that record, so they depend on a
 * sweep or on fields set by hand. Axes 0 to 2 are A's, 3 to 5 are B's, and the cross products
 * start at 6.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "physics/box_tests.h"
#include "physics_fixture.h"

namespace {

// The axes are stored as rows: a turn by t gives the x axis (cos t, sin t, 0) and the y axis (-sin
// t, cos t, 0). The fourth components are set to 1.
tCollideBox box(Vector3 centre, Vector3 half, float turnAboutZ = 0.0f) {
  const float c = std::cos(turnAboutZ), s = std::sin(turnAboutZ);
  return {{centre.x, centre.y, centre.z, 1}, {half.x, half.y, half.z, 1}, {{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

class BoxTests : public PhysicsFixture {
 protected:
  // The record holds the addresses of the boxes, not copies, so both must outlive its use, and a
  // box changed later is seen by the next sweep.
  tContactPair* pair(const tCollideBox& a, const tCollideBox& b) {
    return tPhysicsEngine::GetContactPair(reinterpret_cast<uintptr_t>(&a), reinterpret_cast<uintptr_t>(&b));
  }
};

TEST_F(BoxTests, BoxesApartAreDismissedByTheCachedAxis) {
  const tCollideBox a = box({0, 0, 0}, {4, 4, 4});
  tCollideBox b = box({10, 0, 0}, {4, 4, 4});
  tContactPair* record = pair(a, b);
  ASSERT_NE(record, nullptr);
  // The centres are 10 apart along x and the half extents add up to 8, so axis 0 separates them.
  EXPECT_EQ(COLLIDE_BoxSweep({0, 0, 0}, record, false), 0);
  EXPECT_EQ(record->cachedAxis, 0);
  EXPECT_EQ(record->state, BOXPAIR_SEPARATED);
  EXPECT_EQ(record->distance, 0.0f);
  // Now apart only along y: the quick form tests axis 0 alone and finds no separation.
  b.centre = {0, 10, 0, 1};
  EXPECT_EQ(COLLIDE_BoxSweep({0, 0, 0}, record, true), 1);
  EXPECT_EQ(record->cachedAxis, 0);
  // The full form goes on past the failed cached axis, finds the gap along y, and caches axis 1
  // for the next sweep.
  EXPECT_EQ(COLLIDE_BoxSweep({0, 0, 0}, record, false), 0);
  EXPECT_EQ(record->cachedAxis, 1);
}

TEST_F(BoxTests, ANewRecordStartsAtAxisZeroWhateverItsCachedAxisHolds) {
  const tCollideBox a = box({0, 0, 0}, {4, 4, 4});
  const tCollideBox b = box({10, 10, 0}, {4, 4, 4});  // apart along x and y
  for (auto sweep : {COLLIDE_BoxSweep, COLLIDE_AlignedBoxSweep}) {
    tContactPair* record = pair(a, b);
    record->cachedAxis = 1;
    // Both x and y separate these boxes, so a sweep that trusted the cached 1 would stop there and
    // keep it. The new state makes it start from axis 0.
    record->state = BOXPAIR_NEW;
    EXPECT_EQ(sweep({0, 0, 0}, record, false), 0);
    EXPECT_EQ(record->cachedAxis, 0);
  }
}

// Half extents 4 and 4 along x (r = 8); B's start and end offsets on the cached axis.
struct SweepCase {
  const char* what;
  float start, end;
  int result, state;
  float distance;
};

class SweepStates : public BoxTests {
 protected:
  // B is placed at its start offset, and the vector passed is its movement relative to A during
  // the frame. The offset lies along x alone, the axis cached below.
  void check(const SweepCase& c, int (*sweep)(const Vector3&, tContactPair*, bool)) {
    const tCollideBox a = box({0, 0, 0}, {4, 4, 4});
    const tCollideBox b = box({c.start, 0, 0}, {4, 4, 4});
    tContactPair* record = pair(a, b);
    record->cachedAxis = 0;
    // Any state but the new one will make the sweep use the cached axis set above.
    record->state = BOXPAIR_SEPARATED;
    EXPECT_EQ(sweep({c.end - c.start, 0, 0}, record, false), c.result) << c.what;
    EXPECT_EQ(record->state, c.state) << c.what;
    EXPECT_EQ(record->distance, c.distance) << c.what;
    // The next case may place its boxes at the same stack addresses, which are the record's keys,
    // so the old records are dropped.
    tPhysicsEngine::Reset();
  }
};

TEST_F(SweepStates, OfOrientedBoxesAlongTheCachedAxis) {
  // The distance is the end offset less the radii, measured on the side where B started: 5 - 8 =
  // -3, and -20 - 8 = -28 for a pass right through. Separated pairs report 0.
  const SweepCase cases[] = {
      {"touching exactly counts as separated", 8, 8, 0, BOXPAIR_SEPARATED, 0},
      {"passing through within the frame", 20, -20, 1, BOXPAIR_CROSSING, -28},
      {"overlapping at the end", 20, 5, 1, BOXPAIR_OVERLAP_AT_END, -3},
      {"separated at both ends on one side", 20, 12, 0, BOXPAIR_SEPARATED, 0},
  };
  for (const SweepCase& c : cases) check(c, COLLIDE_BoxSweep);
}

TEST_F(SweepStates, OfAlignedBoxesAlongTheCachedAxis) {
  // The aligned form differs in a crossing, where it reports 0 and not -28. An overlap at the
  // start is measured there, 6 - 8 = -2, even though B ends well clear at 30.
  const SweepCase cases[] = {
      {"touching exactly counts as separated", -8, -8, 0, BOXPAIR_SEPARATED, 0},
      {"passing through within the frame", 20, -20, 1, BOXPAIR_CROSSING, 0},
      {"apart at the start, overlapping at the end", 20, 5, 1, BOXPAIR_OVERLAP_AT_END, -3},
      {"overlapping at the start", 6, 30, 1, BOXPAIR_OVERLAP_AT_START, -2},
  };
  for (const SweepCase& c : cases) check(c, COLLIDE_AlignedBoxSweep);
}

// B turned 45 degrees about z, its x axis pointing at B from A: only B's x
// axis (3) separates them (3.11 apart along it against radii 1.41 + 1).
TEST_F(BoxTests, TheNormalOfTheCachedAxisPointsFromAToB) {
  const tCollideBox a = box({0, 0, 0}, {1, 1, 1});
  const tCollideBox b = box({2.2f, 2.2f, 0}, {1, 1, 1}, 0.78539816f);
  tContactPair* record = pair(a, b);
  EXPECT_EQ(COLLIDE_BoxSweep({0, 0, 0}, record, false), 0);
  EXPECT_EQ(record->cachedAxis, 3);
  Vector4 normal{};
  float distance = -1;
  COLLIDE_BoxNormal(normal, distance, record);
  EXPECT_NEAR(normal.x, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(normal.y, std::sqrt(0.5f), 1e-6f);
  EXPECT_EQ(distance, 0.0f);

  // A cross-product axis is normalised with its distance; the normal turns toward B.
  record->cachedAxis = 6 + 3 * 2 + 0;  // A's z x B's x = (-0.707, 0.707, 0)
  // Set by hand to follow the distance through the scaling. A's z and B's x are perpendicular unit
  // vectors, so their product has length 1 and -2 comes out unchanged.
  record->distance = -2.0f;
  const tCollideBox left = box({-2.2f, 2.2f, 0}, {1, 1, 1}, 0.78539816f);
  // Only the key changes, which swaps B under the same axis. This centre gives 2.2 · 0.707 + 2.2 ·
  // 0.707 = 3.11 along the axis, so the normal keeps its sign; the box on the right gives -3.11
  // and flips it.
  record->keyB = reinterpret_cast<uintptr_t>(&left);
  COLLIDE_BoxNormal(normal, distance, record);
  EXPECT_NEAR(normal.x, -std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(normal.y, std::sqrt(0.5f), 1e-6f);
  EXPECT_NEAR(distance, -2.0f, 1e-6f);
  const tCollideBox right = box({2.2f, -2.2f, 0}, {1, 1, 1}, 0.78539816f);
  record->keyB = reinterpret_cast<uintptr_t>(&right);
  COLLIDE_BoxNormal(normal, distance, record);
  EXPECT_NEAR(normal.x, std::sqrt(0.5f), 1e-6f) << "negated: B lies on the other side";
  EXPECT_NEAR(normal.y, -std::sqrt(0.5f), 1e-6f);
}

TEST_F(BoxTests, TheAlignedNormalIsTheCachedAxisTowardB) {
  const tCollideBox a = box({0, 0, 0}, {1, 1, 1});
  const tCollideBox b = box({0, -5, 0}, {1, 1, 1});
  tContactPair* record = pair(a, b);
  EXPECT_EQ(COLLIDE_AlignedBoxSweep({0, 0, 0}, record, false), 0);
  EXPECT_EQ(record->cachedAxis, 1);
  // The nines show which components are written: the call must clear x and w as well as set y.
  Vector4 normal{9, 9, 9, 9};
  float distance = 1;
  COLLIDE_AlignedBoxNormal(normal, distance, record);
  EXPECT_EQ(normal.x, 0.0f);
  EXPECT_EQ(normal.y, -1.0f);
  EXPECT_EQ(normal.w, 0.0f);
  EXPECT_EQ(distance, 0.0f);
  record->cachedAxis = -1;
  record->distance = 7;
  normal = {9, 9, 9, 9};
  COLLIDE_AlignedBoxNormal(normal, distance, record);
  EXPECT_EQ(distance, 7.0f);
  EXPECT_EQ(normal.x, 9.0f) << "no axis: only the distance is written";
}

// Each half extent is multiplied by the sum of its own axis's components and by the matching
// component of the direction. This is not a projection onto the direction, which for the turned
// box would give |2·2| + |3·(-1)| = 7 in place of 8.
TEST_F(BoxTests, TheExtentSumsTheAxesWeightedByTheDirection) {
  // Axis sums 1, 1, 1 (unturned): |2·1| + |3·2| + |4·(-1)| = 12.
  EXPECT_EQ(COLLIDE_BoxExtent(box({0, 0, 0}, {2, 3, 4}), {1, 2, -1}), 12.0f);
  // Turned 90 degrees: axis sums 1, -1 and 1: |2·1| + |(-1)·3·2| + |4·0| = 8.
  EXPECT_NEAR(COLLIDE_BoxExtent(box({0, 0, 0}, {2, 3, 4}, 1.5707964f), {1, 2, 0}), 8.0f, 1e-5f);
}

}  // namespace
