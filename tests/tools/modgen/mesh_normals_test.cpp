#include "modgen/mesh_normals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using modgen::FlatMesh;
using modgen::Point3;

// A box's eight corners (bit 0 x, bit 1 y, bit 2 z) and its twelve triangles.
constexpr uint32_t kBoxIndices[36] = {0, 1, 3, 0, 3, 2, 4, 6, 7, 4, 7, 5, 0, 4, 5, 0, 5, 1,
                                      2, 3, 7, 2, 7, 6, 0, 2, 6, 0, 6, 4, 1, 5, 7, 1, 7, 3};

std::vector<Point3> Box(const Point3& low, const Point3& high) {
  std::vector<Point3> corners;
  for (int c = 0; c < 8; ++c) corners.push_back({c & 1 ? high[0] : low[0], c & 2 ? high[1] : low[1], c & 4 ? high[2] : low[2]});
  return corners;
}

// Random boxes, each triangle wound either way, two boxes in one mesh: every
// face of each box gets its own four corners with the face's outward axis
// as their normal.
TEST(MeshNormalsTest, EveryBoxFaceFacesOutwardWhateverItsWinding) {
  std::mt19937 random(99);
  std::uniform_real_distribution<float> at(-200, 200), size(1, 60);
  for (int round = 0; round < 200; ++round) {
    std::vector<Point3> positions;
    std::vector<uint32_t> indices;
    Point3 middles[2];
    for (int b = 0; b < 2; ++b) {
      const Point3 low = {at(random), at(random), at(random)};
      const Point3 high = {low[0] + size(random), low[1] + size(random), low[2] + size(random)};
      for (int k = 0; k < 3; ++k) middles[b][k] = (low[k] + high[k]) / 2;
      const uint32_t base = static_cast<uint32_t>(positions.size());
      for (const Point3& corner : Box(low, high)) positions.push_back(corner);
      for (int t = 0; t < 12; ++t) {
        const uint32_t* v = &kBoxIndices[3 * t];
        const bool flip = random() & 1;
        indices.insert(indices.end(), {base + v[0], base + (flip ? v[2] : v[1]), base + (flip ? v[1] : v[2])});
      }
    }
    const FlatMesh mesh = modgen::FlatShadedMesh(positions, indices, Point3{0, 0, 0});
    ASSERT_EQ(mesh.sources.size(), 48u) << round;
    ASSERT_EQ(mesh.indices.size(), indices.size());
    for (size_t i = 0; i < indices.size(); ++i) ASSERT_EQ(mesh.sources[mesh.indices[i]], indices[i]);
    for (size_t v = 0; v < mesh.sources.size(); ++v) {
      const Point3& n = mesh.normals[v];
      const Point3& p = positions[mesh.sources[v]];
      const Point3& middle = middles[mesh.sources[v] / 8];
      int axes = 0;
      for (int k = 0; k < 3; ++k) {
        if (std::abs(n[k]) < 1e-6f) continue;
        ++axes;
        EXPECT_NEAR(std::abs(n[k]), 1.0f, 1e-6f);
        EXPECT_GT(n[k] * (p[k] - middle[k]), 0) << round << " vertex " << v;
      }
      EXPECT_EQ(axes, 1) << round << " vertex " << v;
    }
  }
}

// A flat panel (its middle in its own plane) faces away from the point
// given, on either side; a degenerate face and the indices after the last
// whole triangle take +y; a vertex no index names is left out.
TEST(MeshNormalsTest, FlatPiecesFaceAwayFromTheOutsidePoint) {
  const std::vector<Point3> panel = {{0, 0, 5}, {1, 0, 5}, {1, 1, 5}, {0, 1, 5}, {9, 9, 9}};
  const std::vector<uint32_t> quad = {0, 1, 2, 0, 2, 3};
  for (float side : {-1.0f, 1.0f}) {
    const FlatMesh mesh = modgen::FlatShadedMesh(panel, quad, Point3{0.5f, 0.5f, 5 - side});
    ASSERT_EQ(mesh.sources.size(), 4u) << "the two triangles share their corners";
    for (const Point3& n : mesh.normals) EXPECT_EQ(n, (Point3{0, 0, side}));
  }
  const FlatMesh odd = modgen::FlatShadedMesh(panel, {0, 0, 1, 2, 3}, Point3{});
  ASSERT_EQ(odd.sources.size(), 4u);
  for (const Point3& n : odd.normals) EXPECT_EQ(n, (Point3{0, 1, 0}));
}

}  // namespace
