/*
 * Checks the constant matrices that place the arena's pieces, first element by element and then by
 * moving one sample point through each. Both tests compare exactly, which works because the inputs
 * and results are small whole numbers that a float holds without rounding.
 */
#include "cmn/render_qxgl/arena_transforms.h"

#include <gtest/gtest.h>

namespace {

// Copied by a static initialiser of this program: the values are there before any code runs.
const Matrix4 shiftAtStart = g_HalfTurnYShiftZPlus;

struct MatrixRow {
  const char* name;
  const Matrix4* matrix;
  float rows[16];
};

TEST(ArenaTransforms, RowsAsTheArenaPlacesItsPieces) {
  const MatrixRow table[] = {
      {"g_HalfTurnY", &g_HalfTurnY, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1}},
      {"g_MirrorX", &g_MirrorX, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"g_HalfTurnYShiftZPlus", &g_HalfTurnYShiftZPlus, {-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 4264, 1}},
      {"g_ShiftZMinus", &g_ShiftZMinus, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -4264, 1}},
  };
  for (const MatrixRow& row : table)
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ((*row.matrix)(r, c), row.rows[4 * r + c]) << row.name << " " << r << "," << c;
  // The order of dynamic initialisation between translation units is unspecified, so a matrix
  // filled in at run time could still have been zero when shiftAtStart copied it.
  EXPECT_EQ(shiftAtStart(3, 2), 4264.0f);
}

TEST(ArenaTransforms, PointsAsTheArenaPlacesThem) {
  struct Row {
    const char* name;
    const Matrix4* matrix;
    Vector3 expected;
  };
  const Row rows[] = {
      {"g_HalfTurnYShiftZPlus", &g_HalfTurnYShiftZPlus, {-10, 5, 4164}},
      {"g_ShiftZMinus", &g_ShiftZMinus, {10, 5, -4164}},
      {"g_HalfTurnY", &g_HalfTurnY, {-10, 5, -100}},
      {"g_MirrorX", &g_MirrorX, {-10, 5, 100}},
  };
  for (const Row& row : rows) {
    Vector3 out{};
    // The turn comes before the shift: z = 100 becomes -100, then -100 + 4264 = 4164. The plain
    // shift gives 100 - 4264 = -4164.
    row.matrix->TransformPoint(out, Vector3{10, 5, 100});
    EXPECT_EQ(out.x, row.expected.x) << row.name;
    EXPECT_EQ(out.y, row.expected.y) << row.name;
    EXPECT_EQ(out.z, row.expected.z) << row.name;
  }
}

}  // namespace
