#pragma once
// The collision shape classes: leaves (swept sphere, sphere, capped cone,
// oriented box, mesh, sphere group) and the shapes that hold others (sphere
// mesh, group, skeleton). Each keeps its local data, its world data and the
// world data of the previous step, and a world box for cheap rejection.

#include <cstdint>

#include "geomlib/core/shape.h"
#include "geomlib/shapes/gld_image.h"
#include "platform/math/vecmath.h"

namespace GEOMLIB {

// A sphere swept along a segment (a capsule).
class CGeomRay : public CGeomShape {
 public:
  CGeomRay();
  // Stores origin and direction (the direction is normalised when the ray is
  // placed), radius and length.
  void SetSegment(const Vector4& origin, const Vector4& direction, float radius, float length);
  void Prepare() override;
  CGeomShape* Clone(const Vector3& scales) const override;
  void ScaleFrom(const CGeomShape& source, const Vector3& scales) override;
  void Transform(const Matrix4& m, bool keepHistory) override;

  Vector4 localOrigin{0, 0, 0, 1};
  Vector4 localDirection{0, 0, 1, 0};
  Vector4 worldOrigin{0, 0, 0, 1};
  Vector4 worldDirection{0, 0, 1, 0};
  Vector4 worldEnd{0, 0, 0, 1};
  float radius = 0.0f;
  float radiusSquared = 0.0f;
  float length = 10000000.0f;
  float invLength = 0.0000001f;  // 0 for a segment of length 0, whose touches all come at time 0
};

// A sphere that sweeps its own motion between two placements.
class CGeomSphere : public CGeomShape {
 public:
  CGeomSphere();
  void Prepare() override;
  void ScaleFrom(const CGeomShape& source, const Vector3& scales) override;
  void Transform(const Matrix4& m, bool keepHistory) override;
  void SetSphere(const Vector3& centre, float radius);

  CGeomRay sweep;
  Vector4 localCentre{0, 0, 0, 1};
  Vector4 worldCentre{0, 0, 0, 1};
  Vector4 previousCentre{0, 0, 0, 1};
  Vector4 offset{};  // world centre minus the placement's translation
  Vector4 previousOffset{};
  Vector4 motion{};
  float motionLength = 0.0f;
  float radius = 0.0f;
  float radiusSquared = 0.0f;
};

// A truncated cone from a base point along a unit axis, radius r0 at the base
// and r1 at the tip, with spherical caps of the end radii.
class CGeomCone : public CGeomShape {
 public:
  static constexpr int kCapped = 2;

  CGeomCone();
  void SetCone(const Vector3& base, const Vector3& axis, float length, float baseRadius, float tipRadius);
  CGeomShape* Clone(const Vector3& scales) const override;
  void ScaleFrom(const CGeomShape& source, const Vector3& scales) override;
  void Transform(const Matrix4& m, bool keepHistory) override;

  bool BaseCapped() const { return baseCapStyle == kCapped; }
  bool TipCapped() const { return tipCapStyle == kCapped; }

  CGeomSphere baseCap;
  CGeomSphere tipCap;
  Vector4 base{0, 0, 0, 1};
  Vector4 axis{0, 0, 1, 0};
  float length = 0.0f;
  float r0 = 0.0f, r1 = 0.0f, r0Squared = 0.0f, r1Squared = 0.0f;
  float baseCapRadius = 0.0f, tipCapRadius = 0.0f;
  int32_t baseCapStyle = kCapped, tipCapStyle = kCapped;
  Vector4 worldBase{0, 0, 0, 1};
  Vector4 worldTip{0, 0, 0, 1};
  Vector4 worldAxis{0, 0, 1, 0};
  Vector4 apex{0, 0, 0, 1};
  Vector4 basePlane{};  // normal -axis through the base
  Vector4 tipPlane{};   // normal +axis through the tip
  float apexDistance = 0.0f;  // how far the apex lies behind the base (along the axis)
  float cosine = 1.0f, cosineSquared = 1.0f, invCosine = 1.0f, sine = 0.0f, sineSquared = 0.0f;
  float slope = 0.0f, invSlope = 0.0f;

  // Squares and cap radii from the radii and cap styles; the caps take the
  // cone's name and material.
  void SyncCaps();
};

// An oriented box that holds one child shape.
class CGeomOBB : public CGeomShape {
 public:
  CGeomOBB();
  void SetBox(const Matrix4& matrix, const Vector3& halfExtents);
  void Prepare() override;
  void Release() override;
  CGeomShape* Clone(const Vector3& scales) const override;
  void ScaleFrom(const CGeomShape& source, const Vector3& scales) override;
  void Transform(const Matrix4& m, bool keepHistory) override;

  Matrix4 local = g_IdentityMatrix4;
  Matrix4 world = g_IdentityMatrix4;
  Matrix4 previous = g_IdentityMatrix4;
  Matrix4 previousInverse = g_IdentityMatrix4;
  Vector4 halfExtents{0, 0, 0, 1};
  CGeomShape* child = nullptr;
};

// A mesh of convex polygon faces with planes, over a MESH or HULL data block.
class CGeomMesh : public CGeomShape {
 public:
  CGeomMesh();
  // Shares the data's arrays, or with allowCopies and a scale that is not
  // uniform owns scaled copies of its vertices and planes. Takes a reference
  // on the data. False when the copies cannot be allocated (the mesh then
  // shares the data unscaled).
  bool SetData(MeshData* data, bool allowCopies, const Vector3& scale);
  void Release() override;
  CGeomShape* Clone(const Vector3& scales) const override;
  void ScaleFrom(const CGeomShape& source, const Vector3& scales) override;
  void Transform(const Matrix4& m, bool keepHistory) override;

  Matrix4 world = g_IdentityMatrix4;
  Matrix4 inverseWorld = g_IdentityMatrix4;
  Vector3 scale{1, 1, 1};
  uint8_t uniformScale = 1;
  MeshData* data = nullptr;
  uint8_t ownsCopies = 0;
  const Vector4* planes = nullptr;
  int32_t planeCount = 0;
  const MeshVertex* vertices = nullptr;
  int32_t vertexCount = 0;
};

// Spheres over one SPHG data block.
class CGeomSphereGroup : public CGeomShape {
 public:
  CGeomSphereGroup();
  // False when the spheres cannot be allocated (the group is then empty).
  bool SetSpheres(SphereGroupData* data, bool copyFlag, const Vector3& scale);
  void Release() override;
  CGeomShape* Clone(const Vector3& scales) const override;
  void Transform(const Matrix4& m, bool keepHistory) override;

  SphereGroupData* data = nullptr;
  int32_t count = 0;
  CGeomSphere* spheres = nullptr;
  uint8_t copyFlag = 0;
};

// A sphere group paired with a mesh.
class CGeomSphereMesh : public CGeomShape {
 public:
  CGeomSphereMesh();
  void Prepare() override;
  void Release() override;
  void Transform(const Matrix4& m, bool keepHistory) override;

  CGeomSphereGroup* sphereGroup = nullptr;
  CGeomMesh* mesh = nullptr;
};

// A list of child shapes; a child may be null (a record that made no shape).
class CGeomGroup : public CGeomShape {
 public:
  CGeomGroup();
  // An array of count null children; false when it cannot be allocated.
  bool SetCount(int32_t count);
  void Release() override;
  CGeomShape* Clone(const Vector3& scales) const override;
  void ScaleFrom(const CGeomShape& source, const Vector3& scales) override;
  void Transform(const Matrix4& m, bool keepHistory) override;

  int32_t count = 0;
  CGeomShape** children = nullptr;
};

// The most bone matrices a skeleton shape is placed by.
constexpr int kSkeletonBones = 64;

struct SkeletonBone {
  CGeomShape* shape;
  int32_t bone;  // outside 0..kSkeletonBones-1 for a bone the skeleton does not have: never placed
};

// Child shapes bound to the bones of a skeleton.
class CGeomSkeleton : public CGeomShape {
 public:
  CGeomSkeleton();
  // An array of count empty bones; false when it cannot be allocated.
  bool SetCount(int32_t count);
  void Release() override;
  CGeomShape* Clone(const Vector3& scales) const override;
  void ScaleFrom(const CGeomShape& source, const Vector3& scales) override;
  // m is the first of kSkeletonBones bone matrices, one per bone index.
  void Transform(const Matrix4& m, bool keepHistory) override;
  void CountPerBone(int32_t* counts, int n, bool clear) const;

  int32_t count = 0;
  SkeletonBone* bones = nullptr;
  uint8_t ownsArray = 1;
};

// CGeomSkeleton::CountPerBone for a skeleton; nothing for other kinds.
void GEOMLIB_CountShapesPerBone(const CGeomShape* shape, int32_t* counts, int n, bool clear);

// Deletes a shape made through the library's allocator after its Release.
void DestroyShape(CGeomShape* shape);

// A new shape of class T with the name, material and id of source; null when
// there is no room.
template <typename T>
T* MakeCopyOf(const char* tag, const CGeomShape& source) {
  T* shape = MakeShape<T>(tag);
  if (shape) {
    shape->name = source.name;
    shape->material = source.material;
    shape->id = source.id;
  }
  return shape;
}

}  // namespace GEOMLIB
