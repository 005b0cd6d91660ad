#pragma once
// The match's names for the geometry files: the table of collision materials
// (friction and restitution per surface kind), the table of shape names that
// gives each body, stick or net part its id, and the callback through which
// the geometry reader turns bone, material and shape names into values.

#include <cstdint>

#include "geomlib/core/shape.h"

constexpr int kCollisionMaterialCount = 27;
constexpr int kShapeNameCount = 41;

// Indices of the material table.
enum CollisionMaterial : int {
  kMaterialTest = 0,
  kMaterialPuck = 20,
  kMaterialIce = 21,
  kMaterialBoards = 23,
};

// Shape-name kinds of the resolve callback.
enum ResolveKind : int { kResolveBone = 0, kResolveMaterial = 1, kResolveShape = 2 };

struct CollisionShapeName {
  const char* name;
  int32_t id;
};

// Fills the material table (it is already filled when the program starts;
// filling again restores it).
void COLLIDE_InitMaterials();
// The material table's entry; index 0 to 26.
const GEOMLIB::CGeomMaterial* COLLIDE_Material(int index);
const CollisionShapeName* COLLIDE_ShapeNames();

// The geometry reader's callback: kind 0 a bone of the match's player
// skeleton (true when found), kind 1 a material by exact name (the first
// entry, "test", when none matches; always true), kind 2 a shape's id by
// exact name (-1 and false when none matches); other kinds: false, nothing written.
bool COLLIDE_ResolveName(int kind, const char* name, int32_t* value, const GEOMLIB::CGeomMaterial** material);
