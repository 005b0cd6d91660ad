// The pair-test table: leaf tests run the geometric test into a list of their
// own, convert its contacts to body form and move them into the caller's
// list; composite entries walk a group's children, a skeleton's bones or a
// sphere group's spheres through the pair dispatcher.
#include "physics/pair_tests.h"

#include "geomlib/intersect/shape_tests.h"
#include "geomlib/shapes/shapes.h"
#include "physics/physics_body.h"
#include "physics/physics_engine.h"

using namespace GEOMLIB;

void GEOMLIB_ToBodyContacts(CContactList& list, CPhysicsBody* bodyA, CPhysicsBody* bodyB) {
  const Vector3 velocityA = bodyA ? bodyA->Velocity() : Vector3{0, 0, 0};
  const Vector3 velocityB = bodyB ? bodyB->Velocity() : Vector3{0, 0, 0};
  for (CContact* contact = list.head; contact; contact = contact->next) {
    const Vector3 normal{contact->plane.x, contact->plane.y, contact->plane.z};
    contact->bodyA = bodyA;
    contact->bodyB = bodyB;
    contact->depth = -(Dot(normal, contact->pointOnA) + contact->plane.w);
    if (bodyA) contact->pointOnA = contact->pointOnA - bodyA->Position();
    if (bodyB) contact->pointOnB = contact->pointOnB - bodyB->Position();
    contact->relativeVelocity = velocityA - velocityB;
    contact->normalSpeed = Dot(normal, contact->relativeVelocity);
  }
}

namespace {

// The shape a leaf test sweeps: a ray as it is; a sphere by its sweep ray.
CGeomShape* sweptForMesh(CGeomShape* shape) {
  if (shape->kind != KIND_SPHERE) return shape;
  CGeomRay& sweep = static_cast<CGeomSphere*>(shape)->sweep;
  if (!sweep.prepared) sweep.Prepare();
  return &sweep;
}

// The sphere's sweep set again from its previous centre along its motion.
CGeomShape* sweptForCone(CGeomShape* shape) {
  if (shape->kind != KIND_SPHERE) return shape;
  CGeomSphere* sphere = static_cast<CGeomSphere*>(shape);
  sphere->sweep.SetSegment(sphere->previousCentre, sphere->motion, sphere->radius, sphere->motionLength);
  sphere->sweep.Transform(g_IdentityMatrix4, true);
  sphere->sweep.Prepare();
  return &sphere->sweep;
}

using Sweeper = CGeomShape* (*)(CGeomShape*);

// The geometric test with the ray (or the sphere's sweep) first: a swapped
// entry exchanges the shapes and the bodies.
template <GeomTest test, Sweeper swept, bool swapped>
CContact* leaf(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA, CPhysicsBody* bodyB) {
  CGeomShape* first = swapped ? b : a;
  CGeomShape* second = swapped ? a : b;
  CContactList found;
  test(swept(first), second, &found);
  if (!found.head) {
    found.Release();
    return nullptr;
  }
  GEOMLIB_ToBodyContacts(found, swapped ? bodyB : bodyA, swapped ? bodyA : bodyB);
  CContact* head = found.head;
  list->MoveFrom(found);
  return head;
}

CGeomShape* asIs(CGeomShape* shape) { return shape; }

CContact* childrenOfA(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA, CPhysicsBody* bodyB) {
  const CGeomGroup* group = static_cast<const CGeomGroup*>(a);
  const int32_t before = list->count;
  for (int32_t i = group->count - 1; i >= 0; --i)
    if (group->children[i]) CGeomShape::Collide(group->children[i], b, list, bodyA, bodyB);
  return list->HeadIfGrown(before);
}

CContact* childrenOfB(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA, CPhysicsBody* bodyB) {
  return childrenOfA(b, a, list, bodyB, bodyA);
}

CContact* bonesOfA(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA, CPhysicsBody* bodyB) {
  const CGeomSkeleton* skeleton = static_cast<const CGeomSkeleton*>(a);
  const int32_t before = list->count;
  for (int32_t i = skeleton->count - 1; i >= 0; --i)
    if (skeleton->bones[i].shape) CGeomShape::Collide(skeleton->bones[i].shape, b, list, bodyA, bodyB);
  return list->HeadIfGrown(before);
}

CContact* bonesOfB(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA, CPhysicsBody* bodyB) {
  return bonesOfA(b, a, list, bodyB, bodyA);
}

CContact* spheresOfA(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA, CPhysicsBody* bodyB) {
  CGeomSphereGroup* group = static_cast<CGeomSphereGroup*>(a);
  const int32_t before = list->count;
  for (int32_t i = 0; i < group->count; ++i) CGeomShape::Collide(&group->spheres[i], b, list, bodyA, bodyB);
  return list->HeadIfGrown(before);
}

CContact* spheresOfB(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA, CPhysicsBody* bodyB) {
  return spheresOfA(b, a, list, bodyB, bodyA);
}

CGeomShape* spheresOf(CGeomShape* shape) {
  return shape->kind == KIND_SPHERE_MESH ? static_cast<CGeomSphereMesh*>(shape)->sphereGroup : shape;
}

CContact* dispatch(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA, CPhysicsBody* bodyB) {
  if (!a || !b) return nullptr;
  return CGeomShape::Collide(a, b, list, bodyA, bodyB);
}

// Sphere mesh A against mesh B: A's sphere group against B.
CContact* sphereMeshOnMesh(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA,
                           CPhysicsBody* bodyB) {
  return dispatch(spheresOf(a), b, list, bodyA, bodyB);
}

// Sphere group or sphere mesh A against sphere mesh B: A's spheres against B's mesh.
CContact* spheresOnMeshOfB(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA,
                           CPhysicsBody* bodyB) {
  return dispatch(spheresOf(a), static_cast<CGeomSphereMesh*>(b)->mesh, list, bodyA, bodyB);
}

// Mesh A against sphere mesh B: B's sphere group against A.
CContact* meshUnderSpheresOfB(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA,
                              CPhysicsBody* bodyB) {
  return dispatch(spheresOf(b), a, list, bodyB, bodyA);
}

// Sphere mesh A against sphere group B: B's spheres against A's mesh.
CContact* meshOfAUnderSpheres(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA,
                              CPhysicsBody* bodyB) {
  return dispatch(b, static_cast<CGeomSphereMesh*>(a)->mesh, list, bodyB, bodyA);
}

// A box takes part only through the shape it holds.
CContact* sphereOnBoxChild(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA,
                           CPhysicsBody* bodyB) {
  return dispatch(a, static_cast<CGeomOBB*>(b)->child, list, bodyA, bodyB);
}

CContact* boxChildUnderSphere(CGeomShape* a, CGeomShape* b, CContactList* list, CPhysicsBody* bodyA,
                              CPhysicsBody* bodyB) {
  return dispatch(b, static_cast<CGeomOBB*>(a)->child, list, bodyB, bodyA);
}

}  // namespace

void tPhysicsEngine::RegisterPairTests() {
  CGeomLib* library = GeomLib();
  if (!library) return;
  // The walks over composites, each later line winning where two meet:
  // B's bones over A's bones over A's children over B's children over B's
  // spheres over A's spheres.
  for (int kind = 0; kind < kShapeKinds; ++kind) library->SetPairTest(KIND_SPHERE_GROUP, kind, spheresOfA);
  for (int kind = 0; kind < kShapeKinds; ++kind) library->SetPairTest(kind, KIND_SPHERE_GROUP, spheresOfB);
  for (int kind = 0; kind < kShapeKinds; ++kind) library->SetPairTest(kind, KIND_GROUP, childrenOfB);
  for (int kind = 0; kind < kShapeKinds; ++kind) library->SetPairTest(KIND_GROUP, kind, childrenOfA);
  for (int kind = 0; kind < kShapeKinds; ++kind) library->SetPairTest(KIND_SKELETON, kind, bonesOfA);
  for (int kind = 0; kind < kShapeKinds; ++kind) library->SetPairTest(kind, KIND_SKELETON, bonesOfB);
  library->SetPairTest(KIND_SPHERE_GROUP, KIND_SPHERE_MESH, spheresOnMeshOfB);
  library->SetPairTest(KIND_SPHERE_GROUP, KIND_SPHERE, nullptr);
  library->SetPairTest(KIND_SPHERE, KIND_SPHERE_GROUP, nullptr);
  library->SetPairTest(KIND_OBB, KIND_OBB, nullptr);

  library->SetPairTest(KIND_RAY, KIND_OBB, leaf<RayBox, asIs, false>);
  library->SetPairTest(KIND_RAY, KIND_CONE, leaf<RayCone, asIs, false>);
  library->SetPairTest(KIND_RAY, KIND_MESH, leaf<RayMesh, asIs, false>);
  library->SetPairTest(KIND_OBB, KIND_RAY, leaf<RayBox, asIs, true>);
  library->SetPairTest(KIND_CONE, KIND_RAY, leaf<RayCone, asIs, true>);
  library->SetPairTest(KIND_MESH, KIND_RAY, leaf<RayMesh, asIs, true>);
  library->SetPairTest(KIND_SPHERE, KIND_CONE, leaf<RayCone, sweptForCone, false>);
  library->SetPairTest(KIND_SPHERE, KIND_MESH, leaf<RayMesh, sweptForMesh, false>);
  library->SetPairTest(KIND_CONE, KIND_SPHERE, leaf<RayCone, sweptForCone, true>);
  library->SetPairTest(KIND_MESH, KIND_SPHERE, leaf<RayMesh, sweptForMesh, true>);
  library->SetPairTest(KIND_OBB, KIND_SPHERE, boxChildUnderSphere);
  library->SetPairTest(KIND_SPHERE, KIND_OBB, sphereOnBoxChild);

  library->SetPairTest(KIND_MESH, KIND_SPHERE_MESH, meshUnderSpheresOfB);
  library->SetPairTest(KIND_SPHERE_MESH, KIND_MESH, sphereMeshOnMesh);
  library->SetPairTest(KIND_SPHERE_MESH, KIND_SPHERE_GROUP, meshOfAUnderSpheres);
  library->SetPairTest(KIND_SPHERE_MESH, KIND_SPHERE_MESH, spheresOnMeshOfB);
}
