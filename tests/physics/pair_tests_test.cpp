#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "geomlib/groups/collision_groups.h"
#include "geomlib/intersect/shape_tests.h"
#include "geomlib/shapes/shapes.h"
#include "physics/pair_tests.h"
#include "physics/physics_body.h"
#include "physics_fixture.h"

namespace {

using namespace GEOMLIB;

// The puck swept against one shape tree held in a net group, as the match
// sweeps it against the nets' and players' groups.
bool collideWith(CPuckBody& puck, CGeomShape* shape) {
  CNetCollisionGroup group;
  group.AddItem(shape, false);
  return puck.CollideGroup(&group);
}

// The surfaces these tests use, with the friction and restitution the match gives them.
const CGeomMaterial kMaterials[] = {
    {"test", 0.05f, 0.02f}, {"Boards", 0.1f, 0.8f}, {"NetBar", 0.1f, 0.35f}, {"NetMesh", 0.3f, 0.06f},
    {"NetBottom", 0.1f, 0.1f}};

bool resolveName(int kind, const char* name, int32_t* value, const CGeomMaterial** material) {
  if (kind == 0) {
    *value = 0;  // every bone is bone 0
    return true;
  }
  if (kind == 1) {
    *material = &kMaterials[0];
    for (const CGeomMaterial& m : kMaterials)
      if (std::string(name) == m.name) *material = &m;
    return true;
  }
  return false;
}

using ShapePtr = std::unique_ptr<CGeomShape, void (*)(CGeomShape*)>;

class PairTests : public PhysicsFixture {
 protected:
  CGeomShape* load(const std::string& text) {
    images.push_back(std::make_unique<GldImage>(compileGld(text)));
    CGeomShape* shape = GeomLib()->LoadImage(images.back()->data, images.back()->size, true, resolveName);
    EXPECT_NE(shape, nullptr) << text;
    if (!shape) return nullptr;
    shapes.emplace_back(shape, DestroyShape);
    Matrix4 bones[kSkeletonBones];
    for (Matrix4& bone : bones) bone = g_IdentityMatrix4;
    shape->Transform(shape->kind == KIND_SKELETON ? bones[0] : g_IdentityMatrix4, true);
    return shape;
  }

  std::vector<std::unique_ptr<GldImage>> images;
  std::vector<ShapePtr> shapes;
};

// The puck fired along +x at 200 units a step from the origin at the height
// of its radius. Expected values by hand: the time (a box's counts over
// radius + length), where the puck's centre stops (at the touch, whatever the
// time's meaning), the bounce with the product of the restitutions (the
// puck's is 1).
TEST_F(PairTests, ThePuckSweepsIntoBoxesConesAndMeshesAndBounces) {
  const struct {
    const char* what;
    const char* gld;
    float time;
    float stop;
    float bounced;  // x velocity after the bounce
  } cases[] = {
      {"box", "obb b Boards at 100 6 0 half 10 10 10 record NONE n Boards", 84.0f / 206.0f, 84.0f, -160.0f},
      {"cone", "cone c NetBar base 100 0 0 axis 0 1 0 length 50 radii 10 10", 84.0f / 200.0f, 84.0f, -70.0f},
      {"mesh", "mesh m Boards { vertex 100 -50 -50 vertex 100 -50 50 vertex 100 50 50 vertex 100 50 -50 "
               "face Boards 0 1 2 3 }",
       94.0f / 200.0f, 94.0f, -160.0f},
  };
  for (const auto& c : cases) {
    CGeomShape* target = load(c.gld);
    ASSERT_NE(target, nullptr);
    CPuckBody puck;
    puck.SetContactFrame({0, 6, 0}, {200, 6, 0});
    ASSERT_TRUE(collideWith(puck, target)) << c.what;
    const CContact* first = puck.contacts.head;
    EXPECT_EQ(first->shapeA, &puck.ray) << c.what;
    EXPECT_EQ(first->bodyA, &puck) << c.what;
    EXPECT_EQ(first->bodyB, nullptr) << c.what;
    EXPECT_NEAR(first->time, c.time, 1e-5f) << c.what;
    EXPECT_NEAR(first->plane.x, -1.0f, 1e-5f) << c.what;
    EXPECT_EQ(first->relativeVelocity.x, 200.0f) << c.what;
    EXPECT_NEAR(first->normalSpeed, -200.0f, 1e-3f) << c.what;
    puck.ResolveContacts(false, 0.0f);
    puck.ApplyCorrection();
    EXPECT_NEAR(puck.Velocity().x, c.bounced, 1e-3f) << c.what;
    EXPECT_NEAR(puck.Position().x, c.stop, 1e-3f) << c.what;
    EXPECT_EQ(GeomLib()->ContactsInUse(), 0) << c.what;
  }
}

// A wall whose face the puck touches at x = 84 and a box it would touch at
// 85.5: the box's time over radius + length (85.5 / 206) is the smaller, but
// the wall comes first along the motion, and the wall is answered.
TEST_F(PairTests, TheEarliestTouchAlongTheMotionIsAnsweredWhateverTheTest) {
  CGeomShape* both = load("group g Boards { "
                          "obb b Boards at 101.5 6 0 half 10 10 10 record NONE n Boards "
                          "mesh m NetMesh { vertex 90 -50 -50 vertex 90 -50 50 vertex 90 50 50 vertex 90 50 -50 "
                          "face NetMesh 0 1 2 3 } }");
  ASSERT_NE(both, nullptr);
  CPuckBody puck;
  puck.SetContactFrame({0, 6, 0}, {200, 6, 0});
  ASSERT_TRUE(collideWith(puck, both));
  ASSERT_EQ(puck.contacts.head->shapeB->kind, KIND_OBB) << "the list sorts by the tests' own times";
  EXPECT_NEAR(ContactMotionFraction(*puck.contacts.head), 85.5f / 200.0f, 1e-5f);
  puck.ResolveContacts(false, 0.0f);
  puck.ApplyCorrection();
  EXPECT_NEAR(puck.Position().x, 84.0f, 1e-3f);
  EXPECT_NEAR(puck.Velocity().x, -200.0f * 0.06f, 1e-3f) << "the net mesh's restitution";
}

TEST_F(PairTests, ContactsInBodyFormArePlacedRelativeToTheirBodies) {
  CGeomShape* wall = load("mesh m Boards { vertex 100 -50 -50 vertex 100 -50 50 vertex 100 50 50 "
                          "vertex 100 50 -50 face Boards 0 1 2 3 }");
  CPuckBody puck;
  puck.SetContactFrame({0, 6, 0}, {200, 6, 0});
  ASSERT_TRUE(collideWith(puck, wall));
  const CContact* c = puck.contacts.head;
  // Point A was the sweep's end less the radius along the normal: (206, 6, 0), now from (200, 6, 0).
  EXPECT_NEAR(c->pointOnA.x, 6.0f, 1e-4f);
  EXPECT_NEAR(c->pointOnA.y, 0.0f, 1e-4f);
  EXPECT_NEAR(c->depth, 106.0f, 1e-3f);
  puck.ClearContacts();

  // With only body B the relative velocity is B's negated.
  CPhysicsBody carrier;
  carrier.SetPositionAll({10, 0, 0});
  carrier.SetVelocity({0, 0, 30});
  CContactList list;
  ASSERT_NE(CGeomShape::Collide(&puck.ray, wall, &list, nullptr, &carrier), nullptr);
  EXPECT_EQ(list.head->bodyA, nullptr);
  EXPECT_EQ(list.head->bodyB, &carrier);
  EXPECT_EQ(list.head->relativeVelocity.z, -30.0f);
  EXPECT_NEAR(list.head->pointOnA.x, 206.0f, 1e-4f) << "no body A: point A stays in world coordinates";
  list.Release();
}

TEST_F(PairTests, TheTableLeavesSpheresOutOfThePucksReachAndSphereGroupsApart) {
  CGeomShape* spheres = load("spheres s test { sphere 100 6 0 20 }");
  CGeomShape* others = load("spheres t test { sphere 100 6 0 20 }");
  CPuckBody puck;
  puck.SetContactFrame({0, 6, 0}, {200, 6, 0});
  EXPECT_FALSE(collideWith(puck, spheres)) << "a swept sphere has no pair test with a sphere";
  CContactList list;
  EXPECT_EQ(CGeomShape::Collide(spheres, others, &list, nullptr, nullptr), nullptr);
  EXPECT_EQ(list.count, 0);
}

// A group holding a skeleton whose bone shape is a box that holds a mesh. The
// reader keeps skeletons at the root of an image: the group is made here.
TEST_F(PairTests, ThePuckMeetsABoxItselfAndASphereTheMeshInsideIt) {
  CGeomSkeleton* skeleton = static_cast<CGeomSkeleton*>(
      load("skeleton k test { bone b obb box Boards at 100 6 0 half 10 10 10 "
           "mesh inner NetMesh { vertex -5 -50 -50 vertex -5 -50 50 vertex -5 50 50 vertex -5 50 -50 "
           "face NetMesh 0 1 2 3 } }"));
  ASSERT_NE(skeleton, nullptr);
  shapes.back().release();  // the group owns it from here
  shapes.pop_back();
  CGeomGroup* group = MakeShape<CGeomGroup>("GEOMLIB::CGeomGroup new");
  shapes.emplace_back(group, DestroyShape);
  ASSERT_TRUE(group->SetCount(1));
  group->children[0] = skeleton;
  skeleton->parent = group;
  group->worldBox = skeleton->worldBox;
  const CGeomOBB* box = static_cast<CGeomOBB*>(skeleton->bones[0].shape);
  CPuckBody puck;
  puck.SetContactFrame({0, 6, 0}, {200, 6, 0});
  ASSERT_TRUE(collideWith(puck, group));
  EXPECT_EQ(puck.contacts.head->shapeB, box);
  EXPECT_EQ(puck.contacts.head->bodyA, &puck);
  puck.ClearContacts();

  CGeomSphere* sphere = MakeShape<CGeomSphere>("GEOMLIB::CGeomSphere new[]");
  shapes.emplace_back(sphere, DestroyShape);
  sphere->SetSphere({0, 6, 0}, 6);
  sphere->Transform(g_IdentityMatrix4, true);
  Matrix4 moved = g_IdentityMatrix4;
  moved(3, 0) = 200;
  sphere->Transform(moved, true);
  CPhysicsBody body;
  CContactList list;
  ASSERT_NE(CGeomShape::Collide(sphere, group, &list, &body, nullptr), nullptr);
  EXPECT_EQ(list.head->shapeB, box->child) << "the sphere reaches the mesh inside the box";
  EXPECT_EQ(list.head->shapeA, &sphere->sweep);
  EXPECT_EQ(list.head->bodyA, &body);
  list.Release();
}

// A sphere that barely moved sweeps straight down over its tiny motion, for
// the cone as for the mesh: 0.0002 from a bar's side, 45 degrees up, after a
// drift of 0.0005 along the bar, it comes down onto the bar (about 0.00028 of
// fall, at 0.57 of its motion).
TEST_F(PairTests, AStillSphereSweepsDownOntoACone) {
  for (const char* bar : {"cone c NetBar base -50 10 0 axis 1 0 0 length 100 radii 10 10",
                          "cone c NetBar base -50 10 0 axis 1 0 0 length 100 radii 9 11"}) {
    CGeomShape* cone = load(bar);
    ASSERT_NE(cone, nullptr);
    // The bar's radius at x = 0 is 10, the sphere's 3; across a slope k a gap
    // of 0.0002 from the surface is 0.0002 sqrt(1 + k²) of radius.
    const double k = static_cast<CGeomCone*>(cone)->slope, secant = std::sqrt(1.0 + k * k);
    const double a = (10.0 + 3.0002 * secant) / std::sqrt(2.0), touching = 10.0 + 3.0 * secant;
    const double fall = a - std::sqrt(touching * touching - a * a);
    CGeomSphere* sphere = MakeShape<CGeomSphere>("GEOMLIB::CGeomSphere new[]");
    shapes.emplace_back(sphere, DestroyShape);
    sphere->SetSphere({0, float(10 + a), float(a)}, 3);
    sphere->Transform(g_IdentityMatrix4, true);
    Matrix4 drift = g_IdentityMatrix4;
    drift(3, 0) = 0.0005f;
    sphere->Transform(drift, true);
    CPhysicsBody body;
    CContactList list;
    ASSERT_NE(CGeomShape::Collide(sphere, cone, &list, &body, nullptr), nullptr) << bar;
    EXPECT_EQ(sphere->motion.y, -1.0f) << "the motion itself turns down";
    EXPECT_NEAR(list.head->time, fall / 0.0005, 0.05) << bar;
    EXPECT_NEAR(list.head->plane.y, std::sqrt(0.5f), 0.02f) << bar;
    EXPECT_NEAR(list.head->plane.z, std::sqrt(0.5f), 0.02f) << bar;
    EXPECT_EQ(list.head->shapeA, &sphere->sweep);
    list.Release();
  }
}

// Which pairs of kinds have a pair test, as the table gives them ('x').
TEST_F(PairTests, TheRegisteredPairsFollowTheTable) {
  const char* rows[kShapeKinds] = {
      ".......x..xx", "...x.xxx..xx", ".......x..xx", ".x..x..x..xx", "...x.xx...xx", ".x..x..x..xx",
      ".x..x..xx.xx", "xxxx.xxxxxxx", "......xxx.xx", ".......x..xx", "xxxxxxxxxxxx", "xxxxxxxxxxxx"};
  const PairTest none = CGeomLib::PairTestFor(0, 0);
  for (int a = 0; a < kShapeKinds; ++a)
    for (int b = 0; b < kShapeKinds; ++b)
      EXPECT_EQ(CGeomLib::PairTestFor(a, b) != none, rows[a][b] == 'x') << a << ", " << b;
}

// With the library's contact pool used up the sweep finds what the pool can
// hold, and the response and the release stay sound.
TEST_F(PairTests, AUsedUpContactPoolGivesFewerContactsAndNoFault) {
  GeomLib()->Init(&allocator, 1);
  tPhysicsEngine::RegisterPairTests();
  CGeomShape* walls = load("group g Boards { "
                           "mesh m Boards { vertex 100 -50 -50 vertex 100 -50 50 vertex 100 50 50 vertex 100 50 -50 "
                           "face Boards 0 1 2 3 } "
                           "cone c NetBar base 150 0 0 axis 0 1 0 length 50 radii 10 10 }");
  ASSERT_NE(walls, nullptr);
  CPuckBody puck;
  puck.SetContactFrame({0, 6, 0}, {200, 6, 0});
  EXPECT_TRUE(collideWith(puck, walls));
  EXPECT_EQ(puck.contacts.count, 1);
  puck.ResolveContacts(false, 0.0f);
  EXPECT_LT(puck.Velocity().x, 0.0f);
  EXPECT_EQ(GeomLib()->ContactsInUse(), 0);
  puck.SetContactFrame({0, 6, 0}, {200, 6, 0});
  EXPECT_TRUE(collideWith(puck, walls)) << "the released contact serves again";
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Pucks fired into the default net at 200 units a step, each followed for 30
// steps with its bounces: none ever ends a step behind the net's mesh.
TEST_F(PairTests, APuckFiredAt200UnitsAStepNeverTunnelsThroughTheNet) {
  CGeomShape* net = load(readText(std::string(GELVARO_DATA_DIR) + "/geomlib/geomlib.viv/net.gld.txt"));
  ASSERT_NE(net, nullptr);
  const CGeomGroup* group = static_cast<CGeomGroup*>(net);
  const CGeomMesh* inside = nullptr;
  for (int i = 0; i < group->count; ++i)
    if (group->children[i] && std::string(group->children[i]->name) == "_insidenet")
      inside = static_cast<CGeomMesh*>(group->children[i]);
  ASSERT_NE(inside, nullptr);
  // Behind a face of the mesh (its faces look into the net) by more than a radius is through the net.
  auto throughTheNet = [&](const Vector3& p) {
    for (int i = 0; i < inside->data->faceCount; ++i) {
      const Vector4& plane = inside->planes[inside->data->faces[i].plane];
      if (plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w < -CPuckBody::kRadius) return true;
    }
    return false;
  };
  int shots = 0, bounces = 0;
  for (float x = -100; x <= 100; x += 20) {
    for (float y = 6; y <= 150; y += 24) {
      for (float slant : {-0.4f, 0.0f, 0.4f}) {
        CPuckBody puck;
        Vector3 at{x, y, 60};
        Vector3 velocity{slant, 0, -1};
        velocity = velocity * (200.0f / std::sqrt(Dot(velocity, velocity)));
        for (int step = 0; step < 30; ++step) {
          puck.SetContactFrame(at, at + velocity);
          if (collideWith(puck, net)) ++bounces;
          puck.ResolveContacts(false, 0.0f);
          puck.ApplyCorrection();
          at = puck.Position();
          velocity = puck.Velocity();
          if (at.z < 0) {
            ASSERT_FALSE(throughTheNet(at)) << x << ", " << y << ", " << slant << " step " << step;
          }
          GeomLib()->ResetContacts();
        }
        ++shots;
      }
    }
  }
  EXPECT_GE(bounces, shots) << "every shot meets the net";
}

// Pucks shot from inside the default net at 1,000 to 3,000 units a step,
// grazing its edges and corners (the top back corner among them), over a
// dozen seeds: none ever ends a step behind a face of the net's mesh.
TEST_F(PairTests, GrazingShotsFromInsideNeverLeaveTheNet) {
  CGeomShape* net = load(readText(std::string(GELVARO_DATA_DIR) + "/geomlib/geomlib.viv/net.gld.txt"));
  ASSERT_NE(net, nullptr);
  const CGeomGroup* group = static_cast<CGeomGroup*>(net);
  const CGeomMesh* inside = nullptr;
  for (int i = 0; i < group->count; ++i)
    if (group->children[i] && std::string(group->children[i]->name) == "_insidenet")
      inside = static_cast<CGeomMesh*>(group->children[i]);
  ASSERT_NE(inside, nullptr);
  const MeshData& mesh = *inside->data;
  // How far a point lies in front of the nearest face (the faces look into the net).
  auto clearance = [&](const Vector3& p) {
    float least = 1e30f;
    for (int i = 0; i < mesh.faceCount; ++i) {
      const Vector4& plane = inside->planes[mesh.faces[i].plane];
      least = std::min(least, plane.x * p.x + plane.y * p.y + plane.z * p.z + plane.w);
    }
    return least;
  };
  auto vertex = [&](int i) {
    const MeshVertex& v = inside->vertices[i];
    return Vector3{v.x, v.y, v.z};
  };
  int shots = 0, escapes = 0;
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    std::mt19937 random(seed);
    auto uniform = [&](float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(random); };
    for (int shot = 0; shot < 250; ++shot) {
      Vector3 at;
      do at = {uniform(-140, 140), uniform(8, 185), uniform(-170, -10)};
      while (clearance(at) < 2 * CPuckBody::kRadius);
      // At a point of an edge of a face, up to two radii off it.
      const MeshFace& face = mesh.faces[random() % mesh.faceCount];
      const int edge = int(random() % face.count);
      const Vector3 a = vertex(face.loop[edge]), b = vertex(face.loop[(edge + 1) % face.count]);
      const Vector3 target = a + (b - a) * uniform(0, 1) +
                             Vector3{uniform(-12, 12), uniform(-12, 12), uniform(-12, 12)};
      Vector3 velocity = target - at;
      velocity = velocity * (uniform(1000, 3000) / std::sqrt(Dot(velocity, velocity)));
      CPuckBody puck;
      for (int step = 0; step < 20 && at.z < 0; ++step) {
        puck.SetContactFrame(at, at + velocity);
        collideWith(puck, net);
        puck.ResolveContacts(false, 0.0f);
        puck.ApplyCorrection();
        at = puck.Position();
        velocity = puck.Velocity();
        GeomLib()->ResetContacts();
        if (at.z < -CPuckBody::kRadius && clearance(at) < -CPuckBody::kRadius) {
          ++escapes;
          ADD_FAILURE() << "seed " << seed << " shot " << shot << " left the net at " << at.x << ", " << at.y
                        << ", " << at.z;
          break;
        }
      }
      ++shots;
    }
  }
  EXPECT_EQ(escapes, 0) << "of " << shots << " shots";
}

}  // namespace
