/*
 * Checks the contacts that pairs of shapes produce, and the low-level geometry routines, against
 * values worked out by hand or by a sampled search. Small builders set up a sphere, box, cone or
 * swept-sphere ray, apply an identity transform and hand it over in an owning pointer. Tables of
 * cases feed such pairs to CGeomShape::Intersect, which puts its contacts in a CContactList and
 * returns null on a miss. Mesh tests load their shapes from compiled text instead, and the helper
 * tests at the end call the routines directly, with no fixture.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "geom_fixture.h"
#include "geomlib/intersect/geometry_helpers.h"
#include "geomlib/intersect/shape_tests.h"
#include "geomlib/shapes/shapes.h"

namespace {

using namespace GEOMLIB;

using ShapePtr = std::unique_ptr<CGeomShape, void (*)(CGeomShape*)>;

// The deleter is a plain function pointer, so it has to be supplied whenever a ShapePtr is made;
// going through here ties a shape to DestroyShape. unique_ptr skips the deleter for a null
// pointer.
ShapePtr own(CGeomShape* shape) { return ShapePtr(shape, DestroyShape); }

ShapePtr sphereAt(Vector3 centre, float radius) {
  CGeomSphere* sphere = MakeShape<CGeomSphere>("GEOMLIB::CGeomSphere new[]");
  sphere->SetSphere(centre, radius);
  sphere->Transform(g_IdentityMatrix4, true);
  sphere->Transform(g_IdentityMatrix4, true);
  return own(sphere);
}

// Each axis fills one row of the matrix and the translation fills the last row, so m(3, 0) is the
// x position. The turned box further down is moved by writing just that element.
Matrix4 placed(Vector3 x, Vector3 y, Vector3 z, Vector3 t) {
  return {{x.x, x.y, x.z, 0, y.x, y.y, y.z, 0, z.x, z.y, z.z, 0, t.x, t.y, t.z, 1}};
}
Matrix4 at(Vector3 t) { return placed({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, t); }

// The half sizes run along the matrix's own axes, not the world's: with a quarter turn about z, a
// y half of 2 reaches 2 along world x.
ShapePtr boxAt(const Matrix4& m, Vector3 half) {
  CGeomOBB* box = MakeShape<CGeomOBB>("GEOMLIB::CGeomOBB new");
  box->SetBox(m, half);
  box->Transform(g_IdentityMatrix4, true);
  return own(box);
}

ShapePtr coneAt(Vector3 base, Vector3 axis, float length, float r0, float r1) {
  CGeomCone* cone = MakeShape<CGeomCone>("GEOMLIB::CGeomCone new");
  cone->SetCone(base, axis, length, r0, r1);
  cone->Transform(g_IdentityMatrix4, true);
  return own(cone);
}

// The fourth component is 1 for the origin and 0 for the direction, so a translation would move
// the origin and leave the direction as it is. Note that radius comes before length.
ShapePtr rayAt(Vector3 origin, Vector3 direction, float radius, float length) {
  CGeomRay* ray = MakeShape<CGeomRay>("GEOMLIB::CGeomRay new");
  ray->SetSegment({origin.x, origin.y, origin.z, 1}, {direction.x, direction.y, direction.z, 0}, radius, length);
  ray->Transform(g_IdentityMatrix4, true);
  return own(ray);
}

// The tolerance is absolute and applied to each component. The row's name and the field go into
// the message because the same check runs for many table rows.
void expectNear(const Vector3& got, const Vector3& want, const char* what, const char* field) {
  EXPECT_NEAR(got.x, want.x, 1e-4f) << what << " " << field;
  EXPECT_NEAR(got.y, want.y, 1e-4f) << what << " " << field;
  EXPECT_NEAR(got.z, want.z, 1e-4f) << what << " " << field;
}

// A contact's normal, point and the plane through it.
void expectPlane(const CContact* c, const Vector3& normal, const Vector3& point, const char* what) {
  expectNear({c->plane.x, c->plane.y, c->plane.z}, normal, what, "normal");
  expectNear(c->point, point, what, "point");
  EXPECT_NEAR(c->plane.x * c->point.x + c->plane.y * c->point.y + c->plane.z * c->point.z + c->plane.w, 0.0f, 1e-4f)
      << what << ": the plane passes through the point";
}

// A time along a sweep is never below zero, so -1 cannot be mistaken for an expected touch. It is
// copied unchanged from the table, which makes the exact float comparison in the loops sound.
constexpr float kNone = -1.0f;
const float kSentinel = kDepthNotComputed;

// One row of a sweep table. The target is a recipe, so that each row gets a fresh shape; tables
// whose test supplies the shape itself leave it null, and it must not be called there. Time is a
// fraction of the sweep, not a distance, and normal, point and depth mean nothing when time is
// kNone.
struct SweepCase {
  const char* what;
  // Calling an empty std::function throws, so only a loop whose rows all name a target may invoke
  // this.
  std::function<ShapePtr()> target;
  Vector3 origin, direction;
  float radius, length;
  float time;  // kNone: no contact
  Vector3 normal, point;
  // For a touch after the start, this is the travel left, measured along the normal. Head-on, 20 -
  // 7 = 13. For the grazing sphere 20 - 7.4019 = 12.5981 is left, and times the normal's 0.8660
  // share along the sweep that gives 10.9103.
  float depth;
};

class ShapeTests : public GeomLibFixture {};

// Expected values by hand (see each row's note), not by the code under test.
TEST_F(ShapeTests, SweptSpheresAgainstSpheresBoxesAndCones) {
  const float root104 = std::sqrt(1.04f);  // a cone of slope 0.2: |(1, 0.2)|
  // At y = 5 the side is 3 from the axis, and a perpendicular gap of 1 to a side of slope 0.2
  // measures sqrt(1.04) along x. The centre therefore stops at x = -4.0198, after 5.9802 of its 10
  // units.
  const float coneTime = (10.0f - (3.0f + root104)) / 10.0f;
  // The side's normal leans toward the narrow end. A cone widening with y has it tilted to -y, a
  // narrowing one to +y, with the same x part, which is why both rows share one touch time.
  const Vector3 wideNormal{-1.0f / root104, -0.2f / root104, 0};
  const Vector3 narrowNormal{-1.0f / root104, 0.2f / root104, 0};
  const float coneX = -(3.0f + root104) + 1.0f / root104;  // the centre's x less r along the normal
  auto wide = [] { return coneAt({0, 0, 0}, {0, 1, 0}, 10, 2, 4); };
  auto sphere = [] { return sphereAt({0, 0, 0}, 2); };
  auto box = [] { return boxAt(at({10, 0, 0}), {1, 2, 3}); };
  const SweepCase cases[] = {
      // Sphere of radius 2 at the origin, sweep radius 1: the centres meet at distance 3.
      {"head-on sphere", sphere, {0, 0, -10}, {0, 0, 1}, 1, 20, 7.0f / 20, {0, 0, -1}, {0, 0, -2}, 13},
      // Off by 1.5: entry 10 - sqrt(9 - 2.25); normal = centre at touch / 3.
      {"grazing sphere", sphere, {1.5f, 0, -10}, {0, 0, 1}, 1, 20, (10 - std::sqrt(6.75f)) / 20,
       {0.5f, 0, -std::sqrt(6.75f) / 3}, {1.0f, 0, -std::sqrt(6.75f) * 2 / 3}, 10.910254f},
      {"overlapping sphere", sphere, {0, 0, -2.5f}, {0, 0, 1}, 1, 20, 0, {0, 0, -1}, {0, 0, -2}, 0.5f},
      {"sweep from the sphere's centre", sphere, {0, 0, 0}, {0, 0, 1}, 1, 20, 0, {0, 0, -1}, {0, 0, -2}, 3},
      {"sphere passed beside", sphere, {4, 0, -10}, {0, 0, 1}, 1, 20, kNone, {}, {}, 0},
      {"sphere out of reach", sphere, {0, 0, -10}, {0, 0, 1}, 1, 5, kNone, {}, {}, 0},
      {"moving away from the sphere", sphere, {0, 0, -10}, {0, 0, -1}, 1, 20, kNone, {}, {}, 0},
      // Box at x = 10, half 1: the grown face at x = 8.5; times over radius + length.
      {"box face", box, {0, 0, 0}, {1, 0, 0}, 0.5f, 20, 8.5f / 20.5f, {-1, 0, 0}, {9, 0, 0}, 11.5f},
      {"parallel outside the grown slab", box, {0, 2.6f, 0}, {1, 0, 0}, 0.5f, 20, kNone, {}, {}, 0},
      {"parallel inside the grown slab", box, {0, 2.4f, 0}, {1, 0, 0}, 0.5f, 20, 8.5f / 20.5f, {-1, 0, 0},
       {9, 2.4f, 0}, 11.5f},
      // Turned a quarter about z: its y half (2) now lies along x, the face at x = 8.
      {"turned box", [] { return boxAt(placed({0, 1, 0}, {-1, 0, 0}, {0, 0, 1}, {10, 0, 0}), {1, 2, 3}); },
       {0, 0, 0}, {1, 0, 0}, 0.5f, 20, 7.5f / 20.5f, {-1, 0, 0}, {8, 0, 0}, 12.5f},
      {"from deep inside the box", box, {10, 0, 0}, {1, 0, 0}, 0.5f, 20, 0, {1, 0, 0}, {9.5f, 0, 0}, kSentinel},
      {"box behind", box, {0, 0, 0}, {-1, 0, 0}, 0.5f, 20, kNone, {}, {}, 0},
      // Cone along y from radius 2 to 4 over 10: the left generator x = -(2 + 0.2 y); at y = 5 the
      // centre stops 1 from it, at x = -(3 + sqrt(1.04)).
      {"cone side", wide, {-10, 5, 0}, {1, 0, 0}, 1, 10, coneTime, wideNormal, {coneX, 5 + 0.2f / root104, 0},
       3.9417419f},
      {"narrowing cone side", [] { return coneAt({0, 0, 0}, {0, 1, 0}, 10, 4, 2); }, {-10, 5, 0}, {1, 0, 0}, 1, 10,
       coneTime, narrowNormal, {coneX, 5 - 0.2f / root104, 0}, 3.9417419f},
      {"cylinder side", [] { return coneAt({0, 0, 0}, {0, 1, 0}, 10, 3, 3); }, {-10, 5, 0}, {1, 0, 0}, 1, 10, 0.6f,
       {-1, 0, 0}, {-3, 5, 0}, 4},
      {"base cap", wide, {0, -10, 0}, {0, 1, 0}, 1, 20, 7.0f / 20, {0, -1, 0}, {0, -2, 0}, 13},
      {"tip cap", wide, {0, 30, 0}, {0, -1, 0}, 1, 20, 15.0f / 20, {0, 1, 0}, {0, 14, 0}, 5},
      {"cone passed beside", wide, {-10, 5, 5}, {1, 0, 0}, 1, 20, kNone, {}, {}, 0},
      {"cone moving away behind its base", wide, {0, -10, 0}, {0, -1, 0}, 1, 20, kNone, {}, {}, 0},
  };
  for (const SweepCase& c : cases) {
    ShapePtr target = c.target();
    ShapePtr ray = rayAt(c.origin, c.direction, c.radius, c.length);
    // Contacts point back at both shapes, so the list is declared after them and is destroyed
    // before them at the end of each round.
    CContactList list;
    CContact* contact = CGeomShape::Intersect(ray.get(), target.get(), &list);
    if (c.time == kNone) {
      EXPECT_EQ(contact, nullptr) << c.what;
      continue;
    }
    // A fatal check, since the lines below read through the pointer.
    ASSERT_NE(contact, nullptr) << c.what;
    EXPECT_EQ(list.count, 1) << c.what;
    EXPECT_EQ(contact->shapeA, ray.get()) << c.what;
    EXPECT_EQ(contact->shapeB, target.get()) << c.what;
    EXPECT_NEAR(contact->time, c.time, 1e-5f) << c.what;
    expectPlane(contact, c.normal, c.point, c.what);
    // The sentinel marks a depth that was not worked out, so it is compared exactly; a tolerance
    // only makes sense for computed depths.
    if (c.depth == kSentinel)
      EXPECT_EQ(contact->depth, kSentinel) << c.what;
    else
      EXPECT_NEAR(contact->depth, c.depth, 1e-4f) << c.what;
    EXPECT_EQ(contact->bodyA, nullptr);
  }
}

// The centre starts 0.5 from the axis where the cone's radius is 3, so there is no first touch
// along the way to derive a normal from. The test fixes the time at 0 and asks only for finite
// plane values, which rules out both NaN and infinity from a division by zero.
TEST_F(ShapeTests, ASweepStartingInsideAConeTouchesAtTimeZero) {
  ShapePtr cone = coneAt({0, 0, 0}, {0, 1, 0}, 10, 2, 4);
  ShapePtr ray = rayAt({0.5f, 5, 0}, {1, 0, 0}, 1, 10);
  CContactList list;
  CContact* contact = CGeomShape::Intersect(ray.get(), cone.get(), &list);
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->time, 0.0f);
  EXPECT_TRUE(std::isfinite(contact->plane.x) && std::isfinite(contact->plane.w));
}

TEST_F(ShapeTests, AnUncappedConeEndIsAFlatDiscWithARim) {
  // Base disc of radius 2 at the origin, facing -y; from y = -10 up, radius 1.
  const SweepCase cases[] = {
      {"flat end", nullptr, {0.5f, -10, 0}, {0, 1, 0}, 1, 20, 9.0f / 20, {0, -1, 0}, {0.5f, 0, 0}, 11},
      // Half a unit beyond the rim: touches (2, 0, 0) when the centre is sqrt(0.75) below it.
      {"rim", nullptr, {2.5f, -10, 0}, {0, 1, 0}, 1, 20, (10 - std::sqrt(0.75f)) / 20, {0.5f, -std::sqrt(0.75f), 0},
       {2, 0, 0}, 0},
  };
  for (const SweepCase& c : cases) {
    ShapePtr shape = coneAt({0, 0, 0}, {0, 1, 0}, 10, 2, 4);
    CGeomCone* cone = static_cast<CGeomCone*>(shape.get());
    // coneAt has already set the cone up and transformed it, so after the style changes the caps
    // are synced and the transform is applied again, in that order, before the sweep. The effect
    // shows in the times: on the axis, the rounded base of radius 2 stops the sphere after 7 of
    // 20, while the flat disc lets it go on to 9.
    cone->baseCapStyle = 0;
    cone->SyncCaps();
    cone->Transform(g_IdentityMatrix4, true);
    ShapePtr ray = rayAt(c.origin, c.direction, c.radius, c.length);
    CContactList list;
    CContact* contact = CGeomShape::Intersect(ray.get(), cone, &list);
    ASSERT_NE(contact, nullptr) << c.what;
    EXPECT_NEAR(contact->time, c.time, 1e-5f) << c.what;
    expectPlane(contact, c.normal, c.point, c.what);
  }
}

// A square face in the plane z = 0, (0, 0) to (10, 10), facing +z.
const char kSquare[] = "mesh floor test { vertex 0 0 0 vertex 10 0 0 vertex 10 10 0 vertex 0 10 0 face test 0 1 2 3 }";

class MeshTests : public GeomLibFixture {
 protected:
  // The text must describe a mesh, because the cast is not checked. The null check is non-fatal
  // since gtest's ASSERT macros need a function returning void.
  CGeomMesh* load(const char* text) {
    images.push_back(std::make_unique<GldImage>(compileGld(text)));
    CGeomShape* shape = GeomLib()->LoadImage(images.back()->data, images.back()->size, true, nullptr);
    EXPECT_NE(shape, nullptr);
    shapes.push_back(own(shape));
    return static_cast<CGeomMesh*>(shape);
  }
  // Members are destroyed in reverse order, so the shapes go before the images they were loaded
  // from. Holding each image by pointer also keeps it in place when the vector grows with a later
  // load.
  std::vector<std::unique_ptr<GldImage>> images;
  std::vector<ShapePtr> shapes;
};

TEST_F(MeshTests, SweptSpheresAgainstFacesEdgesAndCorners) {
  CGeomMesh* floor = load(kSquare);
  const float h = std::sqrt(0.5f);
  // The misses each probe one limit. From behind, the face does not stop a sphere, as it faces +z;
  // a length of 8 leaves the sphere's bottom at z = 1; and x = 12 is 2 beyond the edge, more than
  // the radius of 1.
  const SweepCase cases[] = {
      // Down from 10 with radius 1: the sphere's bottom reaches z = 0 after 9 of 20.
      {"face", nullptr, {5, 5, 10}, {0, 0, -1}, 1, 20, 9.0f / 20, {0, 0, 1}, {5, 5, 0}, 11},
      // Half a unit beyond the edge x = 10: touches (10, 5, 0) when the centre is sqrt(0.75) above it.
      {"edge", nullptr, {10.5f, 5, 10}, {0, 0, -1}, 1, 20, (10 - std::sqrt(0.75f)) / 20,
       {0.5f, 0, std::sqrt(0.75f)}, {10, 5, 0}, 0},
      // Beyond the corner (10, 10): sqrt(0.5) across, so sqrt(0.5) above it.
      {"corner", nullptr, {10.5f, 10.5f, 10}, {0, 0, -1}, 1, 20, (10 - h) / 20, {0.5f, 0.5f, h}, {10, 10, 0}, 0},
      // Starting over the edge (0.5 across, 0.5 up): already overlapping, so time 0; the
      // normal runs from the edge point to the centre there, pushing the sphere out.
      {"starting over the edge", nullptr, {10.5f, 5, 0.5f}, {0, 0, -1}, 1, 20, 0, {h, 0, h}, {10, 5, 0}, 0},
      {"behind the face", nullptr, {5, 5, -2}, {0, 0, 1}, 1, 20, kNone, {}, {}, 0},
      {"ending in front", nullptr, {5, 5, 10}, {0, 0, -1}, 1, 8, kNone, {}, {}, 0},
      {"beside the face", nullptr, {12, 5, 10}, {0, 0, -1}, 1, 20, kNone, {}, {}, 0},
  };
  for (const SweepCase& c : cases) {
    ShapePtr ray = rayAt(c.origin, c.direction, c.radius, c.length);
    CContactList list;
    CContact* contact = CGeomShape::Intersect(ray.get(), floor, &list);
    if (c.time == kNone) {
      EXPECT_EQ(contact, nullptr) << c.what;
      continue;
    }
    ASSERT_NE(contact, nullptr) << c.what;
    EXPECT_EQ(list.count, 1) << c.what;
    EXPECT_NEAR(contact->time, c.time, 1e-5f) << c.what;
    expectPlane(contact, c.normal, c.point, c.what);
    // The face row expects the travel left, 20 - 9 = 11, while touches on an edge or corner expect
    // a depth of 0, even when the sweep starts in overlap.
    EXPECT_NEAR(contact->depth, c.depth, 1e-4f) << c.what;
    EXPECT_EQ(contact->materialB, floor->data->faces[0].material.get()) << c.what;
  }
  // The face-contact's sphere point: the end centre less r along the normal.
  ShapePtr ray = rayAt({5, 5, 10}, {0, 0, -1}, 1, 20);
  CContactList list;
  CContact* contact = CGeomShape::Intersect(ray.get(), floor, &list);
  ASSERT_NE(contact, nullptr);
  expectNear(contact->pointOnA, {5, 5, -11}, "face", "point on A");
}

TEST_F(MeshTests, ASweepEndingWithinOneTenThousandthInFrontStillTouches) {
  CGeomMesh* floor = load(kSquare);
  // The face's box is made deep enough to let the sweep's box reach it (a
  // flat face's box never reaches a sphere that stops above it), and the test
  // is called directly, past the dispatcher's box check.
  floor->data->faces[0].box.min[2] = -1.0f;
  floor->data->faces[0].box.max[2] = 1.0f;
  // With no motion the end is the origin; radius 0.5 puts the sphere's
  // bottom at z - 0.5, and the test allows 0.0001 of it above the face.
  float justIn = 0.5f + 0.0001f;
  while (justIn - 0.5f > 0.0001f) justIn = std::nextafter(justIn, 0.0f);
  // The sum 0.5 + 0.0001 may round to a float slightly past the limit, so the loop above steps it
  // down one representable value at a time until the gap fits. The first case then sits at the
  // limit or just inside it, and the second is clearly outside.
  const std::pair<float, bool> cases[] = {{justIn, true}, {0.5f + 0.0002f, false}};
  for (const auto& [z, touches] : cases) {
    ShapePtr ray = rayAt({5, 5, z}, {0, 0, -1}, 0.5f, 0);
    // RayMesh is called directly here, so the ray is prepared by hand first; tests that go through
    // CGeomShape::Intersect do not do this.
    ray->Prepare();
    CContactList list;
    EXPECT_EQ(RayMesh(ray.get(), floor, &list) != nullptr, touches) << "z " << z;
  }
}

TEST_F(MeshTests, AUniformlyScaledMeshAwayFromTheOriginTouchesWhereItLies) {
  CGeomMesh* floor = load(kSquare);
  // The clone is a shape of its own that the caller must destroy, hence the separate owner; the
  // original stays with the fixture. Its scale leaves the plane at z = 0 and does not touch the
  // sweep's radius, so the time is still 9 of 20.
  CGeomMesh* big = static_cast<CGeomMesh*>(floor->Clone({2, 2, 2}));
  ASSERT_NE(big, nullptr);
  ShapePtr owned = own(big);
  big->Transform(at({100, 0, 0}), true);
  // The square now spans x 100..120, y 0..20 at z = 0.
  ShapePtr ray = rayAt({110, 10, 10}, {0, 0, -1}, 1, 20);
  CContactList list;
  CContact* contact = CGeomShape::Intersect(ray.get(), big, &list);
  ASSERT_NE(contact, nullptr);
  EXPECT_NEAR(contact->time, 9.0f / 20, 1e-5f);
  expectPlane(contact, {0, 0, 1}, {110, 10, 0}, "scaled face");
  // Reaches x = 99.5, half a unit short of the moved square. The list still holds the earlier
  // contact, so the miss is read from the returned pointer and not from the count.
  ShapePtr beside = rayAt({99, 10, 10}, {0, 0, -1}, 0.5f, 20);
  EXPECT_EQ(CGeomShape::Intersect(beside.get(), big, &list), nullptr);
}

TEST_F(MeshTests, AMeshWithItsOwnScaledCopiesFindsFacesBeyondTheUnscaledBoxes) {
  CGeomMesh* floor = load(kSquare);
  // Stretching y by 2 carries the face out to y = 20, while the original ends at 10. A sphere of
  // radius 1 at y = 15 reaches down only to 14, so a search by the original extents would find
  // nothing.
  CGeomMesh* tall = static_cast<CGeomMesh*>(floor->Clone({1, 2, 1}));
  ASSERT_NE(tall, nullptr);
  ShapePtr owned = own(tall);
  tall->Transform(g_IdentityMatrix4, true);
  ShapePtr ray = rayAt({5, 15, 10}, {0, 0, -1}, 1, 20);  // y 15 lies only on the scaled face
  CContactList list;
  CContact* contact = CGeomShape::Intersect(ray.get(), tall, &list);
  ASSERT_NE(contact, nullptr);
  expectPlane(contact, {0, 0, 1}, {5, 15, 0}, "scaled copy");
}

TEST_F(ShapeTests, BoxesSpheresAndConesOverlapping) {
  const float turn = std::sqrt(0.5f);
  const Matrix4 turned = placed({turn, turn, 0}, {-turn, turn, 0}, {0, 0, 1}, {2.3f, 0, 0});
  struct Case {
    const char* what;
    std::function<ShapePtr()> a, b;
    bool touch;
  };
  const Case cases[] = {
      {"boxes overlapping", [] { return boxAt(at({0, 0, 0}), {1, 1, 1}); },
       [] { return boxAt(at({1.5f, 0, 0}), {1, 1, 1}); }, true},
      {"boxes apart", [] { return boxAt(at({0, 0, 0}), {1, 1, 1}); }, [] { return boxAt(at({2.5f, 0, 0}), {1, 1, 1}); },
       false},
      // Turned 45 degrees, its corner reaches sqrt(2) toward the other: 2.3 - 1.414 < 1.
      {"turned box reaching", [] { return boxAt(at({0, 0, 0}), {1, 1, 1}); }, [=] { return boxAt(turned, {1, 1, 1}); },
       true},
      {"turned box short", [] { return boxAt(at({0, 0, 0}), {1, 1, 1}); },
       [=] {
         Matrix4 m = turned;
         // Moves the centre along x. The corner then reaches 2.5 - 1.414 = 1.086, just short of
         // the other box's face at 1.
         m(3, 0) = 2.5f;
         return boxAt(m, {1, 1, 1});
       },
       false},
      // The sphere at (2, 3, 0) is 1 beyond the box on x and on y: distance sqrt(2).
      {"sphere near a corner", [] { return boxAt(at({0, 0, 0}), {1, 2, 3}); }, [] { return sphereAt({2, 3, 0}, 1.5f); },
       true},
      {"sphere short of a corner", [] { return boxAt(at({0, 0, 0}), {1, 2, 3}); },
       [] { return sphereAt({2, 3, 0}, 1.4f); }, false},
  };
  for (const Case& c : cases) {
    ShapePtr a = c.a(), b = c.b();
    CContactList list;
    CContact* contact = CGeomShape::Intersect(a.get(), b.get(), &list);
    EXPECT_EQ(contact != nullptr, c.touch) << c.what;
    // Comes after the comparison, so a contact wrongly missing is still reported but never read
    // through.
    if (!contact) continue;
    EXPECT_EQ(contact->time, 0.0f) << c.what;
    // These pairs do not move: an overlap is reported at time 0 with its depth left uncomputed.
    EXPECT_EQ(contact->depth, kSentinel) << c.what;
    EXPECT_EQ(contact->shapeA, a.get()) << c.what;
  }
  ShapePtr a = boxAt(at({0, 0, 0}), {1, 1, 1});
  ShapePtr b = boxAt(at({1.5f, 0, 0}), {1, 1, 1});
  CContactList list;
  CContact* contact = CGeomShape::Intersect(a.get(), b.get(), &list);
  ASSERT_NE(contact, nullptr);
  // Halfway between the two centres, (0 + 1.5) / 2, not a point on either surface.
  expectNear(contact->point, {0.75f, 0, 0}, "boxes", "midpoint");
  expectNear(contact->pointOnB, {1.5f, 0, 0}, "boxes", "centre of B");
}

TEST_F(ShapeTests, ABoxMeetsAConeAsACapsuleAlongItsXAxis) {
  // Capsule (-5, 0, 0) to (5, 0, 0), radius (1 + 1) / 2; the base cap sphere (radius 1.5 at
  // (0, 2, 0)) is met when the centres are 2.5 apart: after 5 - 1.5 of 10.
  ShapePtr box = boxAt(at({0, 0, 0}), {5, 1, 1});
  ShapePtr cone = coneAt({0, 2, 0}, {0, 1, 0}, 10, 1.5f, 1.5f);
  CContactList list;
  CContact* contact = CGeomShape::Intersect(box.get(), cone.get(), &list);
  ASSERT_NE(contact, nullptr);
  EXPECT_EQ(contact->shapeA, box.get());
  EXPECT_EQ(contact->shapeB, cone.get());
  EXPECT_NEAR(contact->time, 0.35f, 1e-5f);
  // At the touch the capsule's centre is at (-1.5, 0, 0), since 2.5² - 2² = 1.5². The normal runs
  // from the cap's centre (0, 2, 0) to it, (-1.5, -2, 0) / 2.5, and the point lies 1.5 along that
  // normal from the cap's centre.
  expectPlane(contact, {-0.6f, -0.8f, 0}, {-0.9f, 0.8f, 0}, "capsule on the base cap");
  // The cap's centre is now 3 from the capsule's axis, more than the 2.5 at which they would meet.
  ShapePtr far = coneAt({0, 3, 0}, {0, 1, 0}, 10, 1.5f, 1.5f);
  EXPECT_EQ(CGeomShape::Intersect(box.get(), far.get(), &list), nullptr);
}

TEST_F(ShapeTests, ConesMeetWhenTheirAxesComeWithinTheSumOfTheirRadiiThere) {
  // Axes crossing at their middles: radii 1.5 and 1 there.
  const std::pair<float, float> cases[] = {{0, 6.25f}, {2, 2.25f}, {3, kNone}};
  for (const auto& [lift, time] : cases) {
    ShapePtr a = coneAt({-5, 0, 0}, {1, 0, 0}, 10, 1, 2);
    ShapePtr b = coneAt({0, -5, lift}, {0, 1, 0}, 10, 0.5f, 1.5f);
    CContactList list;
    CContact* contact = CGeomShape::Intersect(a.get(), b.get(), &list);
    if (time == kNone) {
      EXPECT_EQ(contact, nullptr) << lift;
      continue;
    }
    ASSERT_NE(contact, nullptr) << lift;
    EXPECT_FLOAT_EQ(contact->time, time) << "the overlap measure in the time field";
    // Both points lie on the axes, where these come closest, not on the cones' surfaces.
    expectNear(contact->pointOnA, {0, 0, 0}, "cones", "point on A");
    expectNear(contact->pointOnB, {0, 0, lift}, "cones", "point on B");
  }
  // The sphere plainly overlaps the cone's base, so a null result in either order shows that the
  // pair yields no contact, not that the shapes are apart.
  ShapePtr sphere = sphereAt({0, 0, 0}, 3);
  ShapePtr cone = coneAt({0, 0, 0}, {0, 1, 0}, 10, 1, 2);
  CContactList list;
  EXPECT_EQ(CGeomShape::Intersect(sphere.get(), cone.get(), &list), nullptr) << "sphere and cone: no test";
  EXPECT_EQ(CGeomShape::Intersect(cone.get(), sphere.get(), &list), nullptr);
}

// The table of tests, typed by hand: . none; b ray-box,
// p ray-sphere, c ray-cone, m ray-mesh, B box-box, q box-sphere, k box-cone,
// C cone-cone, e sphere-cone (empty); w a swapped entry; G group-any,
// g any-group, S skeleton-any, s any-skeleton.
TEST_F(ShapeTests, TheRegisteredTableMatchesTheKindsOfEachPair) {
  // The row is the kind of the first shape and the column that of the second. A new kind needs
  // both a row and a column: missing rows would be null pointers, and a short row would be read
  // past its end. When a group meets a skeleton, the group's test is chosen in either order.
  const char* rows[kShapeKinds] = {
      "..........gs",  // 0
      "...bpcm...gs",  // 1 ray
      "..........gs",  // 2
      ".w.Bqk....gs",  // 3 box
      ".w.w.e....gs",  // 4 sphere
      ".w.wwC....gs",  // 5 cone
      ".w........gs",  // 6 mesh
      "..........gs",  // 7
      "..........gs",  // 8
      "..........gs",  // 9
      "GGGGGGGGGGGG",  // 10 group
      "SSSSSSSSSSgS",  // 11 skeleton
  };
  const std::map<char, GeomTest> named = {
      {'b', RayBox},   {'p', RaySphere}, {'c', RayCone},     {'m', RayMesh},  {'B', BoxBox},
      {'q', BoxSphere}, {'k', BoxCone},  {'C', ConeCone},    {'e', SphereCone}, {'G', GroupAny},
      {'g', AnyGroup},  {'S', SkeletonAny}, {'s', AnySkeleton}};
  // The pair (0, 0) serves as the reference for an empty entry, so its own '.' compares with
  // itself and proves nothing.
  const GeomTest none = CGeomLib::GeomTestFor(0, 0);
  for (int a = 0; a < kShapeKinds; ++a) {
    for (int b = 0; b < kShapeKinds; ++b) {
      const GeomTest test = CGeomLib::GeomTestFor(a, b);
      const char want = rows[a][b];
      if (want == '.') {
        EXPECT_EQ(test, none) << a << ", " << b;
      } else if (want == 'w') {
        // A swapped entry has no name to compare with, so it is pinned down only by what it is
        // not: neither empty nor one of the named tests. Each 'w' mirrors a named pair across the
        // diagonal, such as box-ray for ray-box.
        EXPECT_NE(test, none) << a << ", " << b;
        for (const auto& entry : named) EXPECT_NE(test, entry.second) << a << ", " << b;
      } else {
        // at() throws for a letter missing from the map, so a mistyped table fails instead of
        // passing unnoticed.
        EXPECT_EQ(test, named.at(want)) << a << ", " << b;
      }
    }
  }
}

// With the group as the second shape, its single box is tested in both orders, so one touch yields
// two contacts at the same time. Code that counts contacts must expect the pair.
TEST_F(ShapeTests, ASweepAgainstAGroupOfOneBoxGivesTheSwappedContactThenTheDirectOne) {
  GldImage image(compileGld("group g test { obb b test at 10 0 0 half 1 1 1 record NONE n test }"));
  ShapePtr group = own(GeomLib()->LoadImage(image.data, image.size, true, nullptr));
  ASSERT_NE(group, nullptr);
  CGeomShape* box = static_cast<CGeomGroup*>(group.get())->children[0];
  ShapePtr ray = rayAt({0, 0, 0}, {1, 0, 0}, 1, 20);
  CContactList list;
  ASSERT_NE(CGeomShape::Intersect(ray.get(), group.get(), &list), nullptr);
  ASSERT_EQ(list.count, 2);
  EXPECT_EQ(list.head->shapeA, box) << "box-ray first, with the box as A";
  EXPECT_EQ(list.head->shapeB, ray.get());
  EXPECT_EQ(list.tail->shapeA, ray.get());
  EXPECT_EQ(list.tail->shapeB, box);
  EXPECT_EQ(list.head->time, list.tail->time);
}

TEST_F(ShapeTests, GroupsAreWalkedFromTheLastChildAndSphereGroupsInsideAreNeverReached) {
  // The cones stand at z = -1 and z = 1, mirrored about the sweep, so they are touched at equal
  // times and their order in the list must come from the walk. The sphere of radius 3 lies
  // squarely in the path and would be met sooner, after 10 - 4 = 6, so a third contact would
  // appear if it were tested.
  GldImage image(compileGld("group g test { cone first test base 10 -5 -1 axis 0 1 0 length 10 radii 1 1 "
                            "cone second test base 10 -5 1 axis 0 1 0 length 10 radii 1 1 "
                            "spheres s test { sphere 10 0 0 3 } }"));
  ShapePtr group = own(GeomLib()->LoadImage(image.data, image.size, true, nullptr));
  ASSERT_NE(group, nullptr);
  const CGeomGroup* g = static_cast<CGeomGroup*>(group.get());
  ShapePtr ray = rayAt({0, 0, 0}, {1, 0, 0}, 1, 20);
  CContactList list;
  CGeomShape::Intersect(group.get(), ray.get(), &list);
  ASSERT_EQ(list.count, 2) << "one contact a cone, none from the sphere group";
  EXPECT_EQ(list.head->time, list.tail->time);
  EXPECT_EQ(list.head->shapeA, g->children[1]) << "the last child first";
  EXPECT_EQ(list.tail->shapeA, g->children[0]);
}

TEST_F(ShapeTests, AUsedUpPoolYieldsNoMoreContactsAndNoFault) {
  // Sets the library up again with room for a single contact. Both targets lie in the sweep's
  // path, and the list keeps the first contact throughout, so the second call can fail only for
  // want of a free one.
  GeomLib()->Init(&allocator, 1);
  ShapePtr box = boxAt(at({10, 0, 0}), {1, 1, 1});
  ShapePtr sphere = sphereAt({10, 0, 0}, 1);
  ShapePtr ray = rayAt({0, 0, 0}, {1, 0, 0}, 1, 20);
  CContactList list;
  EXPECT_NE(CGeomShape::Intersect(ray.get(), box.get(), &list), nullptr);
  EXPECT_EQ(CGeomShape::Intersect(ray.get(), sphere.get(), &list), nullptr);
  EXPECT_EQ(list.count, 1);
}

TEST(GeometryHelpers, ClosestSegmentPointsAgreeWithASampledSearch) {
  uint32_t state = 12345;
  // A fixed seed and wrapping unsigned arithmetic give the same points on each run. The top 24
  // bits fit a float exactly and map to [-5, 5). The braces in the calls below matter too: they
  // evaluate their elements left to right, whereas function arguments have no fixed order.
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1 << 24) * 10.0f - 5.0f;
  };
  for (int round = 0; round < 60; ++round) {
    Vector3 p0{next(), next(), next()}, p1{next(), next(), next()};
    Vector3 q0{next(), next(), next()}, q1{next(), next(), next()};
    // Every ten rounds bring one parallel pair and one segment shrunk to a point, the two cases
    // where the usual closest-point equations have no single solution.
    if (round % 10 == 0) q1 = q0 + (p1 - p0) * 0.5f;  // parallel
    if (round % 10 == 1) p1 = p0;                      // a point
    Vector3 onP, onQ;
    float s, t;
    const float got = GEOMLIB_ClosestSegmentPoints(p0, p1, q0, q1, onP, onQ, s, t);
    double best = 1e30;
    for (int i = 0; i <= 400; ++i) {
      for (int j = 0; j <= 400; ++j) {
        double d[3];
        const double si = i / 400.0, tj = j / 400.0;
        d[0] = (p0.x + si * (p1.x - p0.x)) - (q0.x + tj * (q1.x - q0.x));
        d[1] = (p0.y + si * (p1.y - p0.y)) - (q0.y + tj * (q1.y - q0.y));
        d[2] = (p0.z + si * (p1.z - p0.z)) - (q0.z + tj * (q1.z - q0.z));
        best = std::min(best, d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
      }
    }
    // The result is a squared distance, as is best. A sampled pair can never be nearer than the
    // true closest pair, so the result may exceed best only by rounding.
    EXPECT_LE(got, best + 1e-3) << "round " << round;
    // The nearest sample can lie half a step, 1/800 of each segment, from the true pair, so best
    // may be somewhat too large. The allowance grows with the distance because a small error e in
    // a distance d changes its square by about 2de.
    EXPECT_GE(got, best - 0.06 * std::sqrt(best) - 1e-3) << "round " << round;
    EXPECT_TRUE(s >= 0 && s <= 1 && t >= 0 && t <= 1);
    // Ties the returned value to the returned points, so that a right distance with wrong points
    // would still fail.
    const Vector3 between = onP - onQ;
    EXPECT_NEAR(Dot(between, between), got, 1e-4f);
  }
}

TEST(GeometryHelpers, QuadSetContainsAndSegment) {
  GeomQuad quad;
  GEOM_QuadSet(quad, {0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0});
  // (c - b) × (b - a) = (0, 1, 0) × (1, 0, 0) = (0, 0, -1).
  EXPECT_FLOAT_EQ(quad.normal.z, -1.0f);
  EXPECT_FLOAT_EQ(quad.scale, 1.0f);
  // The last edge closes the loop, from the fourth corner back to the first: (0, 0, 0) - (0, 1,
  // 0).
  EXPECT_FLOAT_EQ(quad.edge[3].y, -1.0f);
  // The point is 5 off the plane and still counts: containment looks along the normal and ignores
  // height, so a caller must check the plane separately.
  EXPECT_TRUE(GEOM_QuadContains({0.5f, 0.5f, 5}, quad));
  EXPECT_TRUE(GEOM_QuadContains({1, 0.5f, 0}, quad)) << "the edge itself is inside";
  EXPECT_FALSE(GEOM_QuadContains({1.5f, 0.5f, 0}, quad));
  struct Case {
    GeomSegment segment;
    bool crosses;
    float t;
  };
  // A segment is a start and a displacement, not two end points. From z = 1 with a displacement of
  // -2, the plane is met at t = 1 / 2; with -0.5, at t = 2, beyond the end.
  const Case cases[] = {
      {{{0.5f, 0.5f, 1}, {0, 0, -2}}, true, 0.5f},
      {{{0.5f, 0.5f, 1}, {0, 0, -0.5f}}, false, 2.0f},  // short of the plane
      {{{2, 0.5f, 1}, {0, 0, -2}}, false, 0.5f},        // crosses the plane outside
      {{{0.5f, 0.5f, 1}, {0, 0, 2}}, false, -0.5f},     // away from it
  };
  for (const Case& c : cases) {
    float t = 99.0f;
    EXPECT_EQ(GEOM_QuadSegment(quad, c.segment, t), c.crosses);
    // t is written on these misses as well, so only the returned flag tells whether the quad was
    // crossed. In the parallel case below, t keeps the value it had.
    EXPECT_FLOAT_EQ(t, c.t);
  }
  float t = 99.0f;
  EXPECT_FALSE(GEOM_QuadSegment(quad, {{0, 0, 1}, {1, 0, 0}}, t)) << "parallel";
  EXPECT_EQ(t, 99.0f);
}

TEST(GeometryHelpers, SweepSpherePointEntersFromOutsideAndExitsFromInside) {
  Vector3 start;
  float t;
  // From x = -5 toward a point at the origin, radius 1: entry at 4, exit at 6.
  EXPECT_EQ(GEOMLIB_SweepSpherePoint({0, 0, 0}, {1, 0, 0}, {-5, 0, 0}, 1, start, t), 1);
  EXPECT_FLOAT_EQ(t, 4.0f);
  // This is not the centre at the touch, which would be -1. It is the spot on the unmoved sphere
  // that will land on the point: -5 + 1 = -4, and a travel of 4 brings it to 0.
  EXPECT_FLOAT_EQ(start.x, -4.0f);
  // The point is already inside the sphere, so the result is 2 and t is the exit, when the
  // trailing side passes it: 0.5 + 1 = 1.5.
  EXPECT_EQ(GEOMLIB_SweepSpherePoint({0, 0, 0}, {1, 0, 0}, {-0.5f, 0, 0}, 1, start, t), 2);
  EXPECT_FLOAT_EQ(t, 1.5f);
  EXPECT_EQ(GEOMLIB_SweepSpherePoint({0, 0, 0}, {1, 0, 0}, {-5, 2, 0}, 1, start, t), 0);
  EXPECT_EQ(GEOMLIB_SweepSpherePoint({0, 0, 0}, {-1, 0, 0}, {-5, 0, 0}, 1, start, t), 0) << "behind the start";
  // Unlike the call above with the same input, this variant reports nothing when the sphere starts
  // around the point; an entry from outside still gives 1.
  EXPECT_EQ(GEOMLIB_SweepSpherePointLine({0, 0, 0}, {1, 0, 0}, {-0.5f, 0, 0}, 1, start, t), 0);
  EXPECT_EQ(GEOMLIB_SweepSpherePointLine({0, 0, 0}, {1, 0, 0}, {-5, 0, 0}, 1, start, t), 1);
}

}  // namespace
