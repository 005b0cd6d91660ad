/*
 * Gives a triangle mesh flat shading: a triangle's corners share one unit normal, and a vertex is
 * copied where triangles with different normals meet at it. Triangles are first joined into pieces
 * through shared vertex indices, and a piece's mean vertex then decides which way its normals
 * face. All joins must be done before the means are taken, because joining changes the roots they
 * are stored under.
 */
#include "modgen/mesh_normals.h"

#include <cmath>
#include <map>
#include <numeric>
#include <tuple>

namespace modgen {
namespace {

using Vector = std::array<double, 3>;

Vector Sub(const Vector& a, const Vector& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
double Dot(const Vector& a, const Vector& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vector Cross(const Vector& a, const Vector& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
Vector Of(const Point3& p) { return {p[0], p[1], p[2]}; }

// The connected pieces of the triangles: a root vertex for every vertex.
class Pieces {
 public:
  explicit Pieces(size_t count) : parent(count) { std::iota(parent.begin(), parent.end(), 0u); }
  // Shortens the path as it climbs: in a chain 0, 1, 2, 3, Root(0) links 0 to 2 and returns 3. It
  // writes to parent, so it cannot be const.
  uint32_t Root(uint32_t v) {
    while (parent[v] != v) v = parent[v] = parent[parent[v]];
    return v;
  }
  // Only indices connect vertices; two vertices at the same position with different indices stay
  // in separate pieces.
  void Join(uint32_t a, uint32_t b) { parent[Root(a)] = Root(b); }

 private:
  std::vector<uint32_t> parent;
};

// The middle of each piece (by root): the mean of its vertices that a triangle names.
std::vector<Vector> PieceMiddles(const std::vector<Point3>& positions, const std::vector<uint32_t>& indices,
                                 size_t triangles, Pieces& pieces) {
  // Only the entries at root vertices end up with a middle; the others stay zero.
  std::vector<Vector> sum(positions.size(), Vector{});
  std::vector<uint32_t> count(positions.size(), 0);
  // Marking first makes a vertex count once however many triangles use it, and keeps unused
  // vertices from shifting the middle.
  std::vector<bool> named(positions.size(), false);
  for (size_t i = 0; i < 3 * triangles; ++i) named[indices[i]] = true;
  for (uint32_t v = 0; v < positions.size(); ++v) {
    if (!named[v]) continue;
    const uint32_t root = pieces.Root(v);
    for (int k = 0; k < 3; ++k) sum[root][k] += positions[v][k];
    ++count[root];
  }
  for (size_t r = 0; r < sum.size(); ++r)
    if (count[r])
      for (double& value : sum[r]) value /= count[r];
  return sum;
}

// The unit normal of a triangle, facing away from the piece's middle, else from outside.
Point3 FaceNormal(const Vector& a, const Vector& b, const Vector& c, const Vector& middle, const Vector& outside) {
  Vector n = Cross(Sub(b, a), Sub(c, a));
  const double length = std::sqrt(Dot(n, n));
  // A triangle without area has no direction, and dividing by its length would fail, so it gets a
  // fixed normal along y.
  if (!(length > 0)) return {0, 1, 0};
  const Vector centre = {(a[0] + b[0] + c[0]) / 3, (a[1] + b[1] + c[1]) / 3, (a[2] + b[2] + c[2]) / 3};
  const Vector edge = Sub(b, a);
  const double size = std::sqrt(Dot(edge, edge)) + std::sqrt(Dot(Sub(c, a), Sub(c, a)));
  double side = Dot(n, Sub(centre, middle));
  // side / length is the middle's distance from the triangle's plane. In a flat piece that is
  // about zero and its sign is only rounding, so the outside point decides instead. Scaling by the
  // edges keeps the limit relative to the triangle's size.
  if (std::abs(side) <= 1e-6 * length * size) side = Dot(n, Sub(centre, outside));
  // For (0,0,1), (1,0,1), (0,1,1), n is (0,0,1): a middle at the origin gives side 1 and keeps it,
  // one at (0,0,2) gives -1 and flips it.
  const double sign = side < 0 ? -1.0 : 1.0;
  // + 0 turns a negative zero into zero.
  return {static_cast<float>(sign * n[0] / length + 0.0), static_cast<float>(sign * n[1] / length + 0.0),
          static_cast<float>(sign * n[2] / length + 0.0)};
}

}  // namespace

FlatMesh FlatShadedMesh(const std::vector<Point3>& positions, const std::vector<uint32_t>& indices,
                        const Point3& outside) {
  const size_t triangles = indices.size() / 3;
  Pieces pieces(positions.size());
  for (size_t t = 0; t < triangles; ++t) {
    pieces.Join(indices[3 * t], indices[3 * t + 1]);
    pieces.Join(indices[3 * t], indices[3 * t + 2]);
  }
  const std::vector<Vector> middles = PieceMiddles(positions, indices, triangles, pieces);
  FlatMesh mesh;
  // One copy per source vertex and normal (a quad's two triangles share theirs).
  std::map<std::tuple<uint32_t, long, long, long>, uint32_t> copies;
  const auto corner = [&](uint32_t source, const Point3& normal) {
    // Rounding to steps of 0.0001 lets normals that differ only by rounding share a copy: 0.70711
    // becomes 7071.
    const auto key = std::make_tuple(source, std::lround(normal[0] * 1e4f), std::lround(normal[1] * 1e4f),
                                     std::lround(normal[2] * 1e4f));
    const auto [at, added] = copies.emplace(key, static_cast<uint32_t>(mesh.sources.size()));
    if (added) {
      mesh.sources.push_back(source);
      mesh.normals.push_back(normal);
    }
    mesh.indices.push_back(at->second);
  };
  for (size_t t = 0; t < triangles; ++t) {
    const uint32_t* v = &indices[3 * t];
    const Point3 normal = FaceNormal(Of(positions[v[0]]), Of(positions[v[1]]), Of(positions[v[2]]),
                                     middles[pieces.Root(v[0])], Of(outside));
    // Corners keep their input order, so the winding is unchanged even where the normal was
    // flipped.
    for (int k = 0; k < 3; ++k) corner(v[k], normal);
  }
  // Indices beyond the last full triangle are kept, so input and output have equally many: of 7,
  // the last one gets the y normal.
  for (size_t i = 3 * triangles; i < indices.size(); ++i) corner(indices[i], Point3{0, 1, 0});
  return mesh;
}

}  // namespace modgen
