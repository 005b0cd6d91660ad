#pragma once
// Normals for meshes written without them: each face of an indexed triangle
// list gets its own copies of its corners, carrying the face's unit normal,
// so a box lights face by face.

#include <array>
#include <cstdint>
#include <vector>

namespace modgen {

using Point3 = std::array<float, 3>;

struct FlatMesh {
  std::vector<uint32_t> sources;  // per vertex: the source vertex it copies
  std::vector<Point3> normals;    // per vertex
  std::vector<uint32_t> indices;  // the triangles over the new vertices, in their order
};

// The flat-shaded copy of the triangles (every index below positions.size()).
// A face's normal points away from the middle of the connected piece it
// belongs to (boxes and other convex pieces face outward whatever their
// winding); a flat piece, whose middle lies in its own plane, faces away
// from `outside`. A degenerate face, and indices after the last whole
// triangle, take +y. Vertices no index names are left out.
FlatMesh FlatShadedMesh(const std::vector<Point3>& positions, const std::vector<uint32_t>& indices,
                        const Point3& outside);

}  // namespace modgen
