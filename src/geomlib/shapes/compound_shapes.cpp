/*
 * Implements the shapes that hold other shapes and the call that destroys a shape. Containers own
 * their children: setting a new count or sphere block releases the old content first, and
 * releasing destroys the children. A transform moves the children and then builds the container's
 * world box from theirs. A skeleton differs in taking an array of bone matrices, and a sphere
 * group shares its source block by a reference count.
 */
#include <new>

#include "geomlib/core/geomlib.h"
#include "geomlib/shapes/shape_math.h"
#include "geomlib/shapes/shapes.h"

namespace GEOMLIB {

// Release runs while the shape is still whole. In a container it comes back here for each child,
// so a tree is torn down from the leaves up.
void DestroyShape(CGeomShape* shape) {
  if (!shape) return;
  shape->Release();
  delete shape;
}

namespace {

// Reads the children's world boxes, so they must be transformed first. Null children are skipped;
// with none left the result is the empty box.
Box childrenBox(CGeomShape* const* children, int32_t count) {
  Box box = EmptyBox();
  for (int32_t i = 0; i < count; ++i)
    if (children[i]) Grow(box, children[i]->worldBox);
  return box;
}

}  // namespace

// Sphere group.

CGeomSphereGroup::CGeomSphereGroup() { kind = KIND_SPHERE_GROUP; }

bool CGeomSphereGroup::SetSpheres(SphereGroupData* block, bool copy, const Vector3& scale) {
  Release();
  data = block;
  ++block->references;
  copyFlag = copy;
  IAllocator* allocator = Allocator();
  const int32_t n = block->count;
  void* array = n > 0 && allocator ? allocator->Allocate(sizeof(CGeomSphere) * size_t(n), "GEOMLIB::CGeomSphere new[]")
                                   : nullptr;
  // No spheres is a success without an array. On a failed allocation the block and its reference
  // stay held until Release gives them back.
  if (!array) return n == 0;
  spheres = static_cast<CGeomSphere*>(array);
  for (int32_t i = 0; i < n; ++i) {
    CGeomSphere* sphere = ::new (spheres + i) CGeomSphere();
    const GldSphere& entry = block->spheres[i];
    // The centre scales per axis but the radius by x alone, since a sphere has one radius: scale
    // (2, 1, 1) turns centre (1, 1, 1) with radius 0.5 into (2, 1, 1) with radius 1.
    sphere->SetSphere({entry.x * scale.x, entry.y * scale.y, entry.z * scale.z}, entry.radius * scale.x);
    sphere->name = name;
    sphere->material = material;
    sphere->parent = this;
  }
  count = n;
  return true;
}

void CGeomSphereGroup::Release() {
  if (spheres) {
    // The spheres were built by placement new in allocator memory, so their destructors are called
    // by hand before it is freed.
    for (int32_t i = 0; i < count; ++i) spheres[i].~CGeomSphere();
    if (Allocator()) Allocator()->Free(spheres);
  }
  spheres = nullptr;
  count = 0;
  // Only the count drops; the block's memory is not freed here.
  if (data) --data->references;
  data = nullptr;
}

CGeomShape* CGeomSphereGroup::Clone(const Vector3& scales) const {
  CGeomSphereGroup* group = MakeCopyOf<CGeomSphereGroup>("GEOMLIB::CGeomSphereGroup new", *this);
  if (!group) return nullptr;
  // The copy is scaled from the shared block, not from this group's spheres, so scales do not
  // multiply: a group set at 2 and cloned at 3 gives 3 times the block's sizes.
  if (data) group->SetSpheres(data, copyFlag, scales);
  return group;
}

void CGeomSphereGroup::Transform(const Matrix4& m, bool keepHistory) {
  worldBox = EmptyBox();
  for (int32_t i = 0; i < count; ++i) {
    spheres[i].Transform(m, keepHistory);
    Grow(worldBox, spheres[i].worldBox);
  }
  prepared = 0;
}

// Sphere mesh.

CGeomSphereMesh::CGeomSphereMesh() { kind = KIND_SPHERE_MESH; }

void CGeomSphereMesh::Prepare() {
  if (sphereGroup) sphereGroup->Prepare();
  if (mesh) mesh->Prepare();
  prepared = 1;
}

void CGeomSphereMesh::Release() {
  DestroyShape(sphereGroup);
  DestroyShape(mesh);
  sphereGroup = nullptr;
  mesh = nullptr;
}

// The children are transformed with history kept, whatever the caller passes.
void CGeomSphereMesh::Transform(const Matrix4& m, bool /*keepHistory*/) {
  CGeomShape* children[2] = {sphereGroup, mesh};
  for (CGeomShape* child : children)
    if (child) child->Transform(m, true);
  worldBox = childrenBox(children, 2);
  prepared = 0;
}

// Group.

CGeomGroup::CGeomGroup() { kind = KIND_GROUP; }

bool CGeomGroup::SetCount(int32_t n) {
  Release();
  if (n <= 0) return n == 0;
  children = static_cast<CGeomShape**>(::operator new(sizeof(CGeomShape*) * size_t(n), std::nothrow));
  if (!children) return false;
  // Null entries let Release and Transform run on a group that is only partly filled.
  for (int32_t i = 0; i < n; ++i) children[i] = nullptr;
  count = n;
  return true;
}

void CGeomGroup::Release() {
  for (int32_t i = 0; i < count; ++i) DestroyShape(children[i]);
  ::operator delete(children);
  children = nullptr;
  count = 0;
}

CGeomShape* CGeomGroup::Clone(const Vector3& scales) const {
  CGeomGroup* group = MakeCopyOf<CGeomGroup>("GEOMLIB::CGeomGroup new", *this);
  if (!group) return nullptr;
  if (group->SetCount(count)) {
    for (int32_t i = 0; i < count; ++i) {
      // A missing child, or one that could not be cloned, leaves null at the same index, so
      // ScaleFrom can still pair children by position.
      group->children[i] = children[i] ? children[i]->Clone(scales) : nullptr;
      if (group->children[i]) group->children[i]->parent = group;
    }
  }
  return group;
}

// The cast is unchecked: source must be a group, with its children in the same order as here.
void CGeomGroup::ScaleFrom(const CGeomShape& source, const Vector3& scales) {
  const CGeomGroup& from = static_cast<const CGeomGroup&>(source);
  for (int32_t i = 0; i < count && i < from.count; ++i)
    if (children[i] && from.children[i]) children[i]->ScaleFrom(*from.children[i], scales);
  prepared = 0;
}

void CGeomGroup::Transform(const Matrix4& m, bool keepHistory) {
  for (int32_t i = 0; i < count; ++i)
    if (children[i]) children[i]->Transform(m, keepHistory);
  worldBox = childrenBox(children, count);
  prepared = 0;
}

// Skeleton.

CGeomSkeleton::CGeomSkeleton() { kind = KIND_SKELETON; }

bool CGeomSkeleton::SetCount(int32_t n) {
  Release();
  if (n <= 0) return n == 0;
  IAllocator* allocator = Allocator();
  void* array = allocator ? allocator->Allocate(sizeof(SkeletonBone) * size_t(n), "GEOMLIB::CGeomSkeletonBone new[]")
                          : nullptr;
  if (!array) return false;
  bones = static_cast<SkeletonBone*>(array);
  // Bone -1 keeps an unfilled entry out of Transform and CountPerBone.
  for (int32_t i = 0; i < n; ++i) bones[i] = {nullptr, -1};
  count = n;
  ownsArray = 1;
  return true;
}

void CGeomSkeleton::Release() {
  for (int32_t i = 0; i < count; ++i) DestroyShape(bones[i].shape);
  if (bones && ownsArray && Allocator()) Allocator()->Free(bones);
  bones = nullptr;
  count = 0;
}

CGeomShape* CGeomSkeleton::Clone(const Vector3& scales) const {
  CGeomSkeleton* skeleton = MakeCopyOf<CGeomSkeleton>("GEOMLIB::CGeomSkeleton new", *this);
  if (!skeleton) return nullptr;
  if (skeleton->SetCount(count)) {
    for (int32_t i = 0; i < count; ++i) {
      CGeomShape* shape = bones[i].shape ? bones[i].shape->Clone(scales) : nullptr;
      if (shape) shape->parent = skeleton;
      skeleton->bones[i] = {shape, bones[i].bone};
    }
  }
  return skeleton;
}

void CGeomSkeleton::ScaleFrom(const CGeomShape& source, const Vector3& scales) {
  const CGeomSkeleton& from = static_cast<const CGeomSkeleton&>(source);
  for (int32_t i = 0; i < count && i < from.count; ++i)
    if (bones[i].shape && from.bones[i].shape) bones[i].shape->ScaleFrom(*from.bones[i].shape, scales);
  prepared = 0;
}

void CGeomSkeleton::Transform(const Matrix4& m, bool /*keepHistory*/) {
  // m is the first of kSkeletonBones matrices lying in a row; passing a single matrix would read
  // past it.
  const Matrix4* boneMatrices = &m;
  worldBox = EmptyBox();
  for (int32_t i = 0; i < count; ++i) {
    CGeomShape* shape = bones[i].shape;
    // A shape without a valid bone is not moved and does not widen the box.
    if (!shape || bones[i].bone < 0 || bones[i].bone >= kSkeletonBones) continue;
    shape->Transform(boneMatrices[bones[i].bone], true);
    Grow(worldBox, shape->worldBox);
  }
  prepared = 1;
}

// Without clear the numbers are added to those in counts, so several skeletons can be summed.
// Bones 3, 3 and -1 with n = 5 add 2 to counts[3] and nothing else.
void CGeomSkeleton::CountPerBone(int32_t* counts, int n, bool clear) const {
  if (clear)
    for (int i = 0; i < n; ++i) counts[i] = 0;
  for (int32_t i = 0; i < count; ++i)
    if (bones[i].bone >= 0 && bones[i].bone < n) ++counts[bones[i].bone];
}

void GEOMLIB_CountShapesPerBone(const CGeomShape* shape, int32_t* counts, int n, bool clear) {
  // For null or another kind counts is left as it was, not even cleared.
  if (shape && shape->kind == KIND_SKELETON) static_cast<const CGeomSkeleton*>(shape)->CountPerBone(counts, n, clear);
}

}  // namespace GEOMLIB
