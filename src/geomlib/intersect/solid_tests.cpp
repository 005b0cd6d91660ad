// Tests between boxes, spheres and cones, the walks over groups and
// skeletons, and the table of tests the library registers.
#include <cmath>

#include "geomlib/intersect/geometry_helpers.h"
#include "geomlib/intersect/shape_tests.h"
#include "geomlib/shapes/shape_math.h"
#include "geomlib/shapes/shapes.h"

namespace GEOMLIB {

namespace {

// A contact between two solids at the start of the step: no plane, no depth.
CContact* overlap(CGeomShape* a, CGeomShape* b, const Vector3& onA, const Vector3& onB, const Vector3& point,
                  float time, CContactList* list) {
  // A used-up pool makes the callers return null, just as for a miss, with the list unchanged.
  CContact* contact = NewContactFor(a, b);
  if (!contact) return nullptr;
  contact->pointOnA = onA;
  contact->pointOnB = onB;
  contact->point = point;
  contact->plane = {0.0f, 0.0f, 0.0f, 0.0f};
  contact->time = time;
  list->Insert(contact);
  return contact;
}

}  // namespace

// Separating-axis test: the boxes overlap unless one of 15 axes, the three face axes of each box
// and the nine cross products of their edges, shows a gap between their projections. The rows of
// world need unit length for the half extents to measure real distances.
CContact* BoxBox(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomOBB* boxA = static_cast<const CGeomOBB*>(a);
  const CGeomOBB* boxB = static_cast<const CGeomOBB*>(b);
  const Vector3 axesA[3] = {Row(boxA->world, 0), Row(boxA->world, 1), Row(boxA->world, 2)};
  const Vector3 axesB[3] = {Row(boxB->world, 0), Row(boxB->world, 1), Row(boxB->world, 2)};
  const float halfA[3] = {boxA->halfExtents.x, boxA->halfExtents.y, boxA->halfExtents.z};
  const float halfB[3] = {boxB->halfExtents.x, boxB->halfExtents.y, boxB->halfExtents.z};
  const Vector3 centreA = Translation(boxA->world);
  const Vector3 centreB = Translation(boxB->world);
  const Vector3 between = centreB - centreA;
  auto separates = [&](const Vector3& axis) {
    if (Dot(axis, axis) < 1e-10f) return false;  // parallel edges: the face axes decide
    float reach = 0.0f;
    // Both reach and the centre distance grow with the axis's length, so the cross products need
    // no normalising. Half sizes of 1 and 2 along a unit axis reach 3, and centres 4 apart on it
    // are separated.
    for (int i = 0; i < 3; ++i)
      reach += halfA[i] * std::fabs(Dot(axesA[i], axis)) + halfB[i] * std::fabs(Dot(axesB[i], axis));
    // The strict comparison lets boxes that exactly touch count as overlapping.
    return std::fabs(Dot(between, axis)) > reach;
  };
  for (int i = 0; i < 3; ++i)
    if (separates(axesA[i]) || separates(axesB[i])) return nullptr;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separates(Cross(axesA[i], axesB[j]))) return nullptr;
  return overlap(a, b, centreA, centreB, (centreA + centreB) * 0.5f, 0.0f, list);
}

CContact* BoxSphere(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomOBB* box = static_cast<const CGeomOBB*>(a);
  const CGeomSphere* sphere = static_cast<const CGeomSphere*>(b);
  const Vector3 centre = XYZ(sphere->worldCentre);
  const Vector3 offset = centre - Translation(box->world);
  const float half[3] = {box->halfExtents.x, box->halfExtents.y, box->halfExtents.z};
  float distanceSquared = 0.0f;
  for (int i = 0; i < 3; ++i) {
    // Only the part of the offset beyond a face adds to the distance, so a centre inside the box
    // gives 0. With half extents of 1 and an offset of (4, 5, 0) the sum is 9 + 16 = 25.
    const float beyond = std::fabs(Dot(offset, Row(box->world, i))) - half[i];
    if (beyond > 0.0f) distanceSquared += beyond * beyond;
  }
  // A sphere that exactly touches the box is a miss, unlike two touching boxes in BoxBox.
  if (distanceSquared >= sphere->radius * sphere->radius) return nullptr;
  return overlap(a, b, centre, centre, centre, 0.0f, list);
}

// Approximates the box by a capsule and passes it on as a ray, so the cone test registered for
// rays does the work and inserts the contact.
CContact* BoxCone(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomOBB* box = static_cast<const CGeomOBB*>(a);
  // The box as a capsule along its x axis.
  const Vector3 axis = Row(box->world, 0);
  // The capsule starts at the centre of the negative x face and runs the full width. Half extents
  // (3, 1, 2) give a start 3 behind the centre, a length of 6 and a radius of 1.5.
  const Vector3 start = Translation(box->world) - axis * box->halfExtents.x;
  CGeomRay capsule;
  capsule.SetSegment(AsPoint(start), AsVector(axis), (box->halfExtents.y + box->halfExtents.z) * 0.5f,
                     2.0f * box->halfExtents.x);
  // The contact takes its first material from the shape tested, so the capsule has to carry the
  // box's.
  capsule.material = box->material;
  // The segment is built in world space already, hence the identity placement.
  capsule.Transform(g_IdentityMatrix4, false);
  CContact* contact = CGeomShape::Intersect(&capsule, b, list);
  // The capsule lives only until this function returns, so the contact must name the box instead
  // or shapeA would dangle. With no ray left on either side, ContactMotionFraction gives 0 for it.
  if (contact) contact->shapeA = a;
  return contact;
}

CContact* ConeCone(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomCone* coneA = static_cast<const CGeomCone*>(a);
  const CGeomCone* coneB = static_cast<const CGeomCone*>(b);
  Vector3 onA, onB;
  float s, t;
  const float distanceSquared = GEOMLIB_ClosestSegmentPoints(XYZ(coneA->worldBase), XYZ(coneA->worldTip),
                                                             XYZ(coneB->worldBase), XYZ(coneB->worldTip), onA, onB, s, t);
  // Each radius is interpolated at the closest point of the two axes: r0 = 2, r1 = 1 and s = 0.5
  // give 1.5. With 0.5 on the other cone, reach is 4, and a squared distance of 3 leaves an
  // overlap measure of 1.
  const float radiusA = coneA->r0 + (coneA->r1 - coneA->r0) * s;
  const float radiusB = coneB->r0 + (coneB->r1 - coneB->r0) * t;
  const float reach = (radiusA + radiusB) * (radiusA + radiusB);
  if (distanceSquared > reach) return nullptr;
  // The time field carries the overlap measure.
  return overlap(a, b, onA, onB, (onA + onB) * 0.5f, reach - distanceSquared, list);
}

CContact* SphereCone(CGeomShape*, CGeomShape*, CContactList*) { return nullptr; }

CContact* GroupAny(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomGroup* group = static_cast<const CGeomGroup*>(a);
  // Taken before the walk, as the list may already hold contacts of earlier tests, which must not
  // pass for a hit of this group.
  const int32_t before = list->count;
  for (int32_t i = group->count - 1; i >= 0; --i)
    if (group->children[i]) CGeomShape::Intersect(group->children[i], b, list);
  return list->HeadIfGrown(before);
}

CContact* AnyGroup(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomGroup* group = static_cast<const CGeomGroup*>(b);
  const int32_t before = list->count;
  for (int32_t i = group->count - 1; i >= 0; --i) {
    CGeomShape* child = group->children[i];
    if (!child) continue;
    CGeomShape::Intersect(child, a, list);
    CGeomShape::Intersect(a, child, list);
  }
  return list->HeadIfGrown(before);
}

CContact* SkeletonAny(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomSkeleton* skeleton = static_cast<const CGeomSkeleton*>(a);
  const int32_t before = list->count;
  // Bones without a shape are skipped; the others go back through the dispatcher, each with the
  // test for its own kind.
  for (int32_t i = skeleton->count - 1; i >= 0; --i)
    if (skeleton->bones[i].shape) CGeomShape::Intersect(skeleton->bones[i].shape, b, list);
  return list->HeadIfGrown(before);
}

CContact* AnySkeleton(CGeomShape* a, CGeomShape* b, CContactList* list) {
  const CGeomSkeleton* skeleton = static_cast<const CGeomSkeleton*>(b);
  const int32_t before = list->count;
  // The other shape stays first in the call, so the contacts keep the order in which the pair was
  // asked.
  for (int32_t i = skeleton->count - 1; i >= 0; --i)
    if (skeleton->bones[i].shape) CGeomShape::Intersect(a, skeleton->bones[i].shape, list);
  return list->HeadIfGrown(before);
}

namespace {

// The test of (b, a) for the pair (a, b): its contacts name the shapes in the
// order asked.
template <GeomTest test>
CContact* swapped(CGeomShape* a, CGeomShape* b, CContactList* list) {
  // A list of its own keeps the swap below away from contacts the caller already had.
  CContactList found;
  CContact* result = test(b, a, &found);
  for (CContact* contact = found.head; contact; contact = contact->next) {
    // Only shapes and materials trade places. Points, plane, time and depth stay as the wrapped
    // test wrote them, so a sphere-ray contact still carries the plane computed for the ray
    // against the sphere.
    std::swap(contact->shapeA, contact->shapeB);
    std::swap(contact->materialA, contact->materialB);
  }
  list->MoveFrom(found);
  return result;
}

}  // namespace

void CGeomLib::RegisterGeomTests() {
  for (int kind = 0; kind < kShapeKinds; ++kind) {
    SetGeomTest(kind, KIND_GROUP, AnyGroup);
    SetGeomTest(kind, KIND_SKELETON, AnySkeleton);
    SetGeomTest(KIND_GROUP, kind, GroupAny);
    // Leaving groups out keeps skeleton against group with AnyGroup, set above when the loop
    // reaches the skeleton kind. Without the condition the pair would be set twice, and the order
    // of the kinds would decide which test stays.
    if (kind != KIND_GROUP) SetGeomTest(KIND_SKELETON, kind, SkeletonAny);
  }
  SetGeomTest(KIND_RAY, KIND_OBB, RayBox);
  SetGeomTest(KIND_RAY, KIND_SPHERE, RaySphere);
  SetGeomTest(KIND_RAY, KIND_CONE, RayCone);
  SetGeomTest(KIND_RAY, KIND_MESH, RayMesh);
  SetGeomTest(KIND_OBB, KIND_RAY, swapped<RayBox>);
  SetGeomTest(KIND_OBB, KIND_OBB, BoxBox);
  SetGeomTest(KIND_OBB, KIND_SPHERE, BoxSphere);
  SetGeomTest(KIND_OBB, KIND_CONE, BoxCone);
  SetGeomTest(KIND_SPHERE, KIND_RAY, swapped<RaySphere>);
  SetGeomTest(KIND_SPHERE, KIND_OBB, swapped<BoxSphere>);
  SetGeomTest(KIND_SPHERE, KIND_CONE, SphereCone);
  SetGeomTest(KIND_CONE, KIND_RAY, swapped<RayCone>);
  // BoxCone has put the box back in shapeA by the time the swap runs, so the contact names the
  // cone first and the box second.
  SetGeomTest(KIND_CONE, KIND_OBB, swapped<BoxCone>);
  SetGeomTest(KIND_CONE, KIND_SPHERE, swapped<SphereCone>);
  SetGeomTest(KIND_CONE, KIND_CONE, ConeCone);
  SetGeomTest(KIND_MESH, KIND_RAY, swapped<RayMesh>);
}

}  // namespace GEOMLIB
