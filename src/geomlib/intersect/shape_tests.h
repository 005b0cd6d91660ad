#pragma once
// The library's geometric tests of shape pairs. Each test(A, B, list) inserts
// the contacts it finds into list and returns the one it added (tests over
// several children or faces: the list's head), or null.
//
// What a contact's time holds, by test:
//   ray-sphere, ray-cone, ray-mesh (and the sphere's sweep against a cone or
//     a mesh): the distance travelled to the touch over the sweep's length,
//     in [0, 1]; 0 when the shapes overlap at the start;
//   ray-box: the distance to the touch over radius + length (the box is
//     grown by the radius), so it runs short of the sweep's fraction;
//   box-cone: the fraction along the box's capsule, not a time;
//   box-box, box-sphere: 0;
//   cone-cone: an overlap measure, (rA + rB)² less the squared distance.
// ContactMotionFraction gives every contact the first meaning.

#include "geomlib/core/geomlib.h"
#include "geomlib/shapes/shapes.h"

namespace GEOMLIB {

CContact* RaySphere(CGeomShape* ray, CGeomShape* sphere, CContactList* list);
CContact* RayBox(CGeomShape* ray, CGeomShape* box, CContactList* list);
CContact* RayCone(CGeomShape* ray, CGeomShape* cone, CContactList* list);
CContact* RayMesh(CGeomShape* ray, CGeomShape* mesh, CContactList* list);
CContact* BoxBox(CGeomShape* a, CGeomShape* b, CContactList* list);
CContact* BoxSphere(CGeomShape* box, CGeomShape* sphere, CContactList* list);
CContact* BoxCone(CGeomShape* box, CGeomShape* cone, CContactList* list);
CContact* ConeCone(CGeomShape* a, CGeomShape* b, CContactList* list);
CContact* SphereCone(CGeomShape* sphere, CGeomShape* cone, CContactList* list);
CContact* GroupAny(CGeomShape* group, CGeomShape* other, CContactList* list);
CContact* AnyGroup(CGeomShape* other, CGeomShape* group, CContactList* list);
CContact* SkeletonAny(CGeomShape* skeleton, CGeomShape* other, CContactList* list);
CContact* AnySkeleton(CGeomShape* other, CGeomShape* skeleton, CContactList* list);

// How far along the sweep a contact's touch lies, in [0, 1], whatever its
// test: the ray-box time converted, 0 for the tests of shapes at rest (no
// ray on either side), the time itself otherwise and for contacts without
// shapes.
// Inline, as the contact path of every sweep reads it.
inline float ContactMotionFraction(const CContact& contact) {
  const CGeomShape* a = contact.shapeA;
  const CGeomShape* b = contact.shapeB;
  if (!a || !b) return contact.time;
  const CGeomShape* swept = a->kind == KIND_RAY ? a : b->kind == KIND_RAY ? b : nullptr;
  if (!swept) return 0.0f;
  const CGeomShape* other = swept == a ? b : a;
  if (other->kind != KIND_OBB) return contact.time;
  const CGeomRay* ray = static_cast<const CGeomRay*>(swept);
  if (ray->length <= 0.0f) return 0.0f;
  const float fraction = contact.time * (ray->radius + ray->length) / ray->length;
  return fraction < 1.0f ? fraction : 1.0f;  // as fmin: a NaN gives 1
}

// A contact from the pool for shapes a and b with their materials, or null
// when the pool is used up.
inline CContact* NewContactFor(CGeomShape* a, CGeomShape* b) {
  CGeomLib* library = GeomLib();
  CContact* contact = library ? library->NewContact() : nullptr;
  if (!contact) return nullptr;
  contact->shapeA = a;
  contact->shapeB = b;
  contact->materialA = a->material;
  contact->materialB = b->material;
  return contact;
}

}  // namespace GEOMLIB
