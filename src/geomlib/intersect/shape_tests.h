#pragma once
// The library's geometric tests of shape pairs. Each test(A, B, list) inserts
// the contacts it finds into list and returns the one it added (tests over
// several children or faces: the list's head), or null.

#include "geomlib/core/geomlib.h"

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

// A contact from the pool for shapes a and b with their materials, or null
// when the pool is used up.
CContact* NewContactFor(CGeomShape* a, CGeomShape* b);

}  // namespace GEOMLIB
