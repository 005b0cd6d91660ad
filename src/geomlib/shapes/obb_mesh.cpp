/*
 * Places an oriented box with one child, and a mesh that reads its vertices and planes from a
 * reference-counted data block. The box combines its local matrix with each placement, but hands
 * the result to its child only in Prepare. The mesh bakes a non-uniform scale into its own copies
 * when allowed, whereas a uniform scale stays out of the arrays and is applied in Transform.
 * Release gives up what each shape holds.
 */
#include <cmath>

#include "geomlib/core/geomlib.h"
#include "geomlib/shapes/shape_math.h"
#include "geomlib/shapes/shapes.h"

namespace GEOMLIB {

// Oriented box.

CGeomOBB::CGeomOBB() { kind = KIND_OBB; }

void CGeomOBB::SetBox(const Matrix4& matrix, const Vector3& half) {
  local = matrix;
  halfExtents = {half.x, half.y, half.z, 1.0f};
}

void CGeomOBB::Prepare() {
  // The child follows the box only when the box is about to be tested.
  if (child) child->Transform(world, true);
  prepared = 1;
}

void CGeomOBB::Release() {
  DestroyShape(child);
  child = nullptr;
}

CGeomShape* CGeomOBB::Clone(const Vector3& s) const {
  CGeomOBB* box = MakeCopyOf<CGeomOBB>("GEOMLIB::CGeomOBB new", *this);
  if (!box) return nullptr;
  box->local = local;
  // Only the translation row scales; the rotation rows stay as they are, and the size goes into
  // halfExtents.
  for (int i = 0; i < 3; ++i) box->local(3, i) *= s.x;
  box->halfExtents = {halfExtents.x * s.x, halfExtents.y * s.y, halfExtents.z * s.z, 1.0f};
  box->world = box->local;
  // The child is cloned rather than shared, since each box destroys its own child in Release.
  box->child = child ? child->Clone(s) : nullptr;
  return box;
}

void CGeomOBB::ScaleFrom(const CGeomShape& source, const Vector3& s) {
  const CGeomOBB& from = static_cast<const CGeomOBB&>(source);
  for (int i = 0; i < 3; ++i) local(3, i) = world(3, i) = from.local(3, i) * s.x;
  halfExtents = {from.halfExtents.x * s.y, from.halfExtents.y * s.y, from.halfExtents.z * s.x, 1.0f};
  if (child && from.child) child->ScaleFrom(*from.child, s);
  prepared = 0;
}

void CGeomOBB::Transform(const Matrix4& m, bool keepHistory) {
  // On the first placement previous is set to the new world matrix, so the box does not seem to
  // have moved there from its initial matrix.
  if (firstTransform) {
    local.Multiply(world, m);
    previous = world;
    previous.TransposedRotation(previousInverse);
    firstTransform = 0;
  } else {
    if (keepHistory) {
      previous = world;
      previous.TransposedRotation(previousInverse);
    }
    local.Multiply(world, m);
  }
  localBox = {{-halfExtents.x, -halfExtents.y, -halfExtents.z}, {halfExtents.x, halfExtents.y, halfExtents.z}};
  worldBox = TransformBox(localBox, world);
  prepared = 0;
}

// Mesh.

CGeomMesh::CGeomMesh() { kind = KIND_MESH; }

// The block must not be null. A block already held is not let go here, which is why ScaleFrom
// calls Release first.
bool CGeomMesh::SetData(MeshData* block, bool allowCopies, const Vector3& s) {
  scale = s;
  uniformScale = s.x == s.y && s.y == s.z;
  data = block;
  ++block->references;
  vertices = block->vertices.get();
  vertexCount = block->vertexCount;
  planes = block->planes.get();
  planeCount = block->planeCount;
  ownsCopies = 0;
  bool copied = true;
  if (allowCopies && !uniformScale) {
    IAllocator* allocator = Allocator();
    void* copy = allocator ? allocator->Allocate(sizeof(MeshVertex) * size_t(vertexCount) +
                                                     sizeof(Vector4) * size_t(planeCount),
                                                 "GEOMLIB::CGeomMesh new")
                           : nullptr;
    if (copy) {
      // One allocation holds the planes first and the vertices behind them, so planes is also the
      // pointer that Release frees.
      Vector4* ownPlanes = static_cast<Vector4*>(copy);
      MeshVertex* ownVertices = reinterpret_cast<MeshVertex*>(ownPlanes + planeCount);
      for (int i = 0; i < vertexCount; ++i)
        ownVertices[i] = {vertices[i].x * s.x, vertices[i].y * s.y, vertices[i].z * s.z};
      for (int i = 0; i < planeCount; ++i) {
        const Vector4& p = planes[i];
        // Normals divide by the scale to stay perpendicular to the stretched face. With scale
        // (2,1,1), the plane (0.6,0.8,0,-5) gives (0.3,0.8,0) before normalising, and its nearest
        // point (3,4,0) moves to (6,4,0).
        Vector3 normal{p.x / s.x, p.y / s.y, p.z / s.z};
        normal.Normalise();
        // The point of the plane nearest the origin, scaled, stays on it.
        const Vector3 point{-p.w * p.x * s.x, -p.w * p.y * s.y, -p.w * p.z * s.z};
        ownPlanes[i] = PlaneThrough(point, normal);
      }
      vertices = ownVertices;
      planes = ownPlanes;
      ownsCopies = 1;
    } else {
      copied = false;
    }
  }
  // Measured from the arrays now in use: copies already include the scale, shared vertices do not.
  // A mesh without vertices keeps the inverted empty box.
  localBox = EmptyBox();
  for (int i = 0; i < vertexCount; ++i) Grow(localBox, SphereBox({vertices[i].x, vertices[i].y, vertices[i].z}, 0.0f));
  worldBox = localBox;
  world = inverseWorld = g_IdentityMatrix4;
  prepared = ownsCopies ? 0 : 1;
  return copied;
}

void CGeomMesh::Release() {
  if (ownsCopies && Allocator()) Allocator()->Free(const_cast<Vector4*>(planes));
  ownsCopies = 0;
  planes = nullptr;
  vertices = nullptr;
  // Only the count drops here; the block itself is not freed.
  if (data) --data->references;
  data = nullptr;
}

CGeomShape* CGeomMesh::Clone(const Vector3& s) const {
  CGeomMesh* mesh = MakeCopyOf<CGeomMesh>("GEOMLIB::CGeomMesh new", *this);
  if (!mesh) return nullptr;
  mesh->ScaleFrom(*this, s);
  return mesh;
}

void CGeomMesh::ScaleFrom(const CGeomShape& source, const Vector3& s) {
  const CGeomMesh& from = static_cast<const CGeomMesh&>(source);
  // The block and the combined scale are read before Release, which clears data, so the source may
  // be this very mesh.
  MeshData* block = from.data;
  const Vector3 scaled{from.scale.x * s.x, from.scale.y * s.y, from.scale.z * s.z};
  Release();
  if (block) SetData(block, true, scaled);
}

void CGeomMesh::Transform(const Matrix4& m, bool /*keepHistory*/) {
  world = m;
  m.TransposedRotation(inverseWorld);
  Matrix4 placement = m;
  // Owned copies skip this step, as their scale is already in the vertices and in localBox.
  if (uniformScale && scale.x != 1.0f) {
    // The data scaled by s, then placed by m: world points map back into the
    // unscaled data through the inverse divided by s.
    const float s = scale.x;
    for (int i = 0; i < 16; ++i) inverseWorld.m[i] /= s;
    for (int r = 0; r < 3; ++r)
      for (int c = 0; c < 3; ++c) placement(r, c) *= s;
  }
  worldBox = TransformBox(localBox, placement);
  prepared = ownsCopies ? 0 : 1;
}

}  // namespace GEOMLIB
