/*
 * Gates the pairwise shape tests and routes shape memory through the library's allocator. Both
 * dispatchers turn away disabled or separated pairs, refresh stale derived data, then call the
 * table entry for the two kinds.
 */
#include "geomlib/core/shape.h"

#include "geomlib/core/geomlib.h"

#include <new>

namespace GEOMLIB {

const CGeomMaterial* DefaultMaterial() {
  static const CGeomMaterial material{};
  return &material;
}

CGeomShape::CGeomShape() : material(DefaultMaterial()) {}

bool BoxesOverlap(const Box& a, const Box& b) {
  for (int axis = 0; axis < 3; ++axis) {
    // The strict compare makes touching faces miss: a maximum of 1 against a minimum of 1 fails. A
    // NaN bound fails too, because the test is negated.
    if (!(a.min[axis] < b.max[axis] && b.min[axis] < a.max[axis])) return false;
  }
  return true;
}

void* AllocateShape(std::size_t size, const char* tag) {
  IAllocator* allocator = Allocator();
  return allocator ? allocator->Allocate(size, tag) : nullptr;
}

void* CGeomShape::operator new(std::size_t size, const char* tag) {
  void* block = AllocateShape(size, tag);
  if (!block) throw std::bad_alloc();
  return block;
}

void CGeomShape::operator delete(void* block) {
  if (block && Allocator()) Allocator()->Free(block);
}

// C++ calls this form when a constructor throws after the tagged operator new, so the block is
// still returned.
void CGeomShape::operator delete(void* block, const char*) { operator delete(block); }

namespace {

// The cheap rejections of both dispatchers, then the derived data of both shapes.
bool readyForTest(CGeomShape* a, CGeomShape* b) {
  if (!a->enabled || !b->enabled) return false;
  if (!BoxesOverlap(a->worldBox, b->worldBox)) return false;
  // Prepare runs only for pairs that pass the box test, so worldBox must be current without it.
  if (!a->prepared) a->Prepare();
  if (!b->prepared) b->Prepare();
  return true;
}

}  // namespace

CContact* CGeomShape::Intersect(CGeomShape* a, CGeomShape* b, CContactList* list) {
  if (!readyForTest(a, b)) return nullptr;
  return CGeomLib::GeomTestFor(a->kind, b->kind)(a, b, list);
}

CContact* CGeomShape::Collide(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA,
                              CPhysicsBody* bodyB) {
  if (!readyForTest(a, b)) return nullptr;
  return CGeomLib::PairTestFor(a->kind, b->kind)(a, b, list, bodyA, bodyB);
}

}  // namespace GEOMLIB
