#pragma once
// The base of the collision shapes and the collision material. The shape
// classes derive from CGeomShape and bring their own derived data, world box
// and transform.

#include <cstddef>
#include <cstdint>
#include <new>

#include "platform/math/vecmath.h"

class CPhysicsBody;

namespace GEOMLIB {

// Shape kinds: the index of the test tables.
enum ShapeKind : uint8_t {
  KIND_RAY = 1,
  KIND_OBB = 3,
  KIND_SPHERE = 4,
  KIND_CONE = 5,
  KIND_MESH = 6,
  KIND_SPHERE_GROUP = 7,
  KIND_SPHERE_MESH = 8,
  KIND_GROUP = 10,
  KIND_SKELETON = 11,
};
constexpr int kShapeKinds = 12;

struct CGeomMaterial {
  char name[16];
  float friction;
  float restitution;
};

// An axis-aligned box: min x, y, z, max x, y, z.
struct Box {
  float min[3];
  float max[3];
};

// True when the boxes overlap on all three axes; touching faces do not.
bool BoxesOverlap(const Box& a, const Box& b);

class CContact;
class CContactList;

class CGeomShape {
 public:
  CGeomShape();
  virtual ~CGeomShape() = default;

  // Brings the derived data that tests need up to date.
  virtual void Prepare() { prepared = 1; }
  // Frees what the shape owns; nothing in the base.
  virtual void Release() {}
  // A new shape of the same class scaled by (x, y, z); null where a class cannot.
  virtual CGeomShape* Clone(const Vector3& /*scales*/) const { return nullptr; }
  virtual void ScaleFrom(const CGeomShape& /*source*/, const Vector3& /*scales*/) {}
  // Places the shape in the world; keepHistory first keeps the current world
  // data as the previous ones.
  virtual void Transform(const Matrix4& /*m*/, bool /*keepHistory*/) { prepared = 0; }

  // Shapes are allocated through the library's allocator with a class tag.
  static void* operator new(std::size_t size, const char* tag);
  static void operator delete(void* block);
  static void operator delete(void* block, const char* tag);

  // The geometric test of the table for (kind of a, kind of b); null when
  // either is disabled, their world boxes do not overlap or no test is registered.
  static CContact* Intersect(CGeomShape* a, CGeomShape* b, CContactList* list);
  // The pair test of the engine's table, the same way.
  static CContact* Collide(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA, CPhysicsBody* bodyB);

  uint8_t kind = 0;
  uint8_t id = 0;
  uint8_t firstTransform = 1;
  uint8_t prepared = 0;
  CGeomShape* parent = nullptr;
  const char* name = "unnamed";
  const CGeomMaterial* material;
  Box localBox{};
  Box worldBox{};
  int32_t enabled = 1;
};

// The material of shapes that were given none: all fields zero.
const CGeomMaterial* DefaultMaterial();

// A block for a shape from the library's allocator, or null.
void* AllocateShape(std::size_t size, const char* tag);

// Makes a shape through the library's allocator; null when there is no room
// (or no allocator). Deleting it frees it through the allocator.
template <typename T>
T* MakeShape(const char* tag) {
  void* block = AllocateShape(sizeof(T), tag);
  return block ? ::new (block) T() : nullptr;
}

}  // namespace GEOMLIB
