// One step of the puck (a sphere of radius 6 swept 200 units) against the
// nine collision shapes of the default data (players, goalie, sticks, gloves,
// the net) laid out on a 3 x 3 grid: the rigid-body engine's pair tests and
// contact response beside Bullet's convex sweep through its collision world
// over the same solids, with the same reflection. The shapes the puck has no
// pair test with (sphere groups, sphere meshes, the shapes inside boxes) are
// left out on both sides. Before timing, both sides must agree on which
// sweeps touch and, mostly, where. Allocations per step are counted on the
// game heap and through Bullet's allocator.
#include <benchmark/benchmark.h>

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "anim/skeleton/skeleton.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_world.h"
#include "geomlib/core/geomlib.h"
#include "geomlib/groups/collision_groups.h"
#include "geomlib/shapes/shapes.h"
#include "gldgen/gld_writer.h"
#include "modgen/skeleton_encoder.h"
#include "physics/physics_body.h"
#include "physics/physics_engine.h"
#include "match_world.h"
#include "platform/memory/heap.h"

namespace {

using namespace GEOMLIB;

constexpr float kStep = 200.0f;  // units the puck is fired a step
constexpr float kCell = 220.0f;  // the grid's spacing
constexpr int kSweeps = 512;

const char* const kFiles[] = {"player-body",     "player-stick",    "goalie-body",
                              "goalie-stick",    "goalie-lblocker", "goalie-rblocker",
                              "goalie-ltrapper", "goalie-rtrapper", "net"};

// Allocations seen on the game heap (operator new) and through Bullet's allocator.
long g_allocations = 0;
void countAllocation(MemCallRecord*) { ++g_allocations; }
void* countedMalloc(size_t size) {
  ++g_allocations;
  return std::malloc(size);
}

// True when both kinds of allocation are seen.
bool countAllocations() {
  static bool installed = false;
  if (!installed) {
    installed = true;
    delete new int;  // brings up the game heap
    for (int slot = 0; slot < MEM_HEAP_SLOTS; ++slot)
      if (MEM_heapexists(slot)) MEM_setcallbacks(slot, nullptr, countAllocation, nullptr, nullptr);
    btAlignedAllocSetCustom(countedMalloc, std::free);
  }
  const long before = g_allocations;
  delete new int;
  btAlignedFree(btAlignedAlloc(16, 16));
  return g_allocations == before + 2;
}

struct HeapAllocator : IAllocator {
  void* Allocate(std::size_t size, const char*) override { return ::operator new(size, std::nothrow); }
  void Free(void* block) override { ::operator delete(block); }
};

// Bones by name, in the order they are first met, each placed on a simple
// standing figure.
std::vector<std::string> g_boneNames;
bool resolveName(int kind, const char* name, int32_t* value, const CGeomMaterial** material) {
  static const CGeomMaterial surface = {"bench", 0.1f, 0.5f};
  if (kind == 1) {
    *material = &surface;
    return true;
  }
  if (kind != 0) return false;
  for (size_t i = 0; i < g_boneNames.size(); ++i)
    if (g_boneNames[i] == name) {
      *value = static_cast<int32_t>(i);
      return true;
    }
  if (g_boneNames.size() >= static_cast<size_t>(kSkeletonBones)) return false;
  g_boneNames.push_back(name);
  *value = static_cast<int32_t>(g_boneNames.size() - 1);
  return true;
}

Vector3 bonePlace(const std::string& bone) {
  const struct {
    const char* name;
    Vector3 at;
  } places[] = {{"head", {0, 70, 0}},     {"neck", {0, 64, 0}},     {"upback", {0, 50, 0}},    {"midback", {0, 40, 0}},
                {"loback", {0, 30, 0}},   {"lUparm", {-15, 52, 0}}, {"rUparm", {15, 52, 0}},   {"lLoarm", {-22, 38, 0}},
                {"rLoarm", {22, 38, 0}},  {"lUpleg", {-8, 26, 0}},  {"rUpleg", {8, 26, 0}},    {"lLoleg", {-8, 14, 0}},
                {"rLoleg", {8, 14, 0}},   {"lFoot", {-8, 3, 6}},    {"rFoot", {8, 3, 6}},      {"stick_rot", {25, 58, 10}},
                {"stickHeel", {35, 3, 20}}};
  for (const auto& place : places)
    if (bone == place.name) return place.at;
  return {0, 40, 0};
}

std::string readText(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

Matrix4 translation(const Vector3& t) {
  Matrix4 m = g_IdentityMatrix4;
  m(3, 0) = t.x;
  m(3, 1) = t.y;
  m(3, 2) = t.z;
  return m;
}

// The nine shapes placed on the grid.
struct Scene {
  Scene() {
    countAllocations();
    GeomLib()->Init(&allocator, 200);
    tPhysicsEngine::Init();
    for (int i = 0; i < 9; ++i) {
      std::vector<uint8_t> bytes;
      std::string error;
      const std::string path = std::string(GELVARO_DATA_DIR) + "/geomlib/geomlib.viv/" + kFiles[i] + ".gld.txt";
      if (!gldgen::Compile(readText(path), &bytes, &error)) continue;
      uint8_t* image = static_cast<uint8_t*>(::operator new(bytes.size()));
      std::memcpy(image, bytes.data(), bytes.size());
      images.push_back(image);
      CGeomShape* root = GeomLib()->LoadImage(image, bytes.size(), true, resolveName);
      if (!root) continue;
      const Vector3 at{(i % 3 - 1) * kCell, 0, (i / 3 - 1) * kCell};
      if (root->kind == KIND_SKELETON) {
        std::vector<Matrix4> bones(kSkeletonBones, translation(at));
        for (size_t b = 0; b < g_boneNames.size(); ++b) bones[b] = translation(at + bonePlace(g_boneNames[b]));
        root->Transform(bones[0], true);
      } else {
        root->Transform(translation(at), true);
      }
      roots.push_back(root);
    }
  }
  ~Scene() {
    for (CGeomShape* root : roots) DestroyShape(root);
    for (uint8_t* image : images) ::operator delete(image);
    tPhysicsEngine::Shutdown();
    GeomLib()->Shutdown();
  }
  bool Complete() const { return roots.size() == 9; }

  HeapAllocator allocator;
  std::vector<uint8_t*> images;
  std::vector<CGeomShape*> roots;
};

struct Sweep {
  Vector3 start, end;
};

// Each aimed at one of the shapes in turn with some scatter, from 60 to 190
// units away and clear of every shape.
std::vector<Sweep> Sweeps(const Scene& scene) {
  uint32_t state = 2026;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1 << 24);
  };
  std::vector<Sweep> sweeps;
  while (sweeps.size() < kSweeps) {
    const Box& target = scene.roots[sweeps.size() % scene.roots.size()]->worldBox;
    const Vector3 aim{(target.min[0] + target.max[0]) / 2 + next() * 40 - 20, 6 + next() * 60,
                      (target.min[2] + target.max[2]) / 2 + next() * 40 - 20};
    const float angle = next() * 6.2831853f, away = 60 + next() * 130;
    const Vector3 start{aim.x + away * std::cos(angle), 6 + next() * 80, aim.z + away * std::sin(angle)};
    bool clear = true;
    for (const CGeomShape* root : scene.roots) {
      const Box& b = root->worldBox;
      if (start.x > b.min[0] - 8 && start.x < b.max[0] + 8 && start.y > b.min[1] - 8 && start.y < b.max[1] + 8 &&
          start.z > b.min[2] - 8 && start.z < b.max[2] + 8)
        clear = false;
    }
    Vector3 toward = aim - start;
    if (!clear || toward.Normalise() == 0.0f) continue;
    // Both ends at least one radius above the ice, as the puck's body keeps them.
    Vector3 end = start + toward * kStep;
    end.y = std::max(end.y, CPuckBody::kRadius);
    sweeps.push_back({start, end});
  }
  return sweeps;
}

// The engine: the puck's body swept against the nine shapes, then answered.
struct Ours {
  Ours() : sweeps(Sweeps(scene)) {
    // Each shape as the match holds a net's: in a group of its own.
    for (CGeomShape* root : scene.roots) {
      groups.push_back(std::make_unique<CNetCollisionGroup>());
      groups.back()->AddItem(root, false);
    }
  }

  // The distance to the first touch the puck moves into, or -1.
  float Touch(const Sweep& s) {
    puck.SetContactFrame(s.start, s.end);
    for (auto& group : groups) puck.CollideGroup(group.get());
    puck.contacts.DropSeparating(puck.Velocity());
    float distance = -1.0f;
    if (const CContact* first = puck.contacts.head)
      distance = first->time * (first->shapeB->kind == KIND_OBB ? puck.ray.length + puck.ray.radius : puck.ray.length);
    puck.ClearContacts();
    GeomLib()->ResetContacts();
    return distance;
  }
  float Step(const Sweep& s) {
    puck.SetContactFrame(s.start, s.end);
    for (auto& group : groups) puck.CollideGroup(group.get());
    puck.ResolveContacts(false, 0.0f);
    puck.ApplyCorrection();
    GeomLib()->ResetContacts();
    return puck.Position().x + puck.Velocity().x;
  }

  Scene scene;
  std::vector<Sweep> sweeps;
  std::vector<std::unique_ptr<CNetCollisionGroup>> groups;
  CPuckBody puck;
};

// Bullet: the same solids as collision objects (capped cones as the hull of
// their two end spheres, boxes, mesh faces as triangles) and the puck as a
// sphere swept by the collision world.
struct BulletSide {
  BulletSide() : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration), puck(6.0f) {
    Scene scene;
    sweeps = Sweeps(scene);
    for (CGeomShape* root : scene.roots) Add(root);
  }
  ~BulletSide() {
    for (auto& object : objects) world.removeCollisionObject(object.get());
  }

  void AddObject(std::unique_ptr<btCollisionShape> shape, const btTransform& place) {
    auto object = std::make_unique<btCollisionObject>();
    object->setCollisionShape(shape.get());
    object->setWorldTransform(place);
    world.addCollisionObject(object.get());
    shapes.push_back(std::move(shape));
    objects.push_back(std::move(object));
  }

  void Add(const CGeomShape* shape) {
    if (!shape) return;
    btTransform identity;
    identity.setIdentity();
    switch (shape->kind) {
      case KIND_CONE: {
        const CGeomCone* cone = static_cast<const CGeomCone*>(shape);
        const btVector3 ends[2] = {btVector3(cone->worldBase.x, cone->worldBase.y, cone->worldBase.z),
                                   btVector3(cone->worldTip.x, cone->worldTip.y, cone->worldTip.z)};
        const btScalar radii[2] = {cone->r0, cone->r1};
        AddObject(std::make_unique<btMultiSphereShape>(ends, radii, 2), identity);
        break;
      }
      case KIND_OBB: {
        const CGeomOBB* box = static_cast<const CGeomOBB*>(shape);
        const Matrix4& m = box->world;
        auto solid = std::make_unique<btBoxShape>(btVector3(box->halfExtents.x, box->halfExtents.y, box->halfExtents.z));
        solid->setMargin(0);
        btTransform place(btMatrix3x3(m(0, 0), m(1, 0), m(2, 0), m(0, 1), m(1, 1), m(2, 1), m(0, 2), m(1, 2), m(2, 2)),
                          btVector3(m(3, 0), m(3, 1), m(3, 2)));
        AddObject(std::move(solid), place);
        break;
      }
      case KIND_MESH: {
        const CGeomMesh* mesh = static_cast<const CGeomMesh*>(shape);
        auto triangles = std::make_unique<btTriangleMesh>();
        auto world = [&](int index) {
          Vector3 p;
          const MeshVertex& v = mesh->vertices[index];
          mesh->world.TransformPoint(p, {v.x * mesh->scale.x, v.y * mesh->scale.y, v.z * mesh->scale.z});
          return btVector3(p.x, p.y, p.z);
        };
        for (int f = 0; f < mesh->data->faceCount; ++f) {
          const MeshFace& face = mesh->data->faces[f];
          for (int k = 1; k + 1 < face.count; ++k)
            triangles->addTriangle(world(face.loop[0]), world(face.loop[k]), world(face.loop[k + 1]));
        }
        AddObject(std::make_unique<btBvhTriangleMeshShape>(triangles.get(), true), identity);
        meshes.push_back(std::move(triangles));
        break;
      }
      case KIND_GROUP: {
        const CGeomGroup* group = static_cast<const CGeomGroup*>(shape);
        for (int i = 0; i < group->count; ++i) Add(group->children[i]);
        break;
      }
      case KIND_SKELETON: {
        const CGeomSkeleton* skeleton = static_cast<const CGeomSkeleton*>(shape);
        for (int i = 0; i < skeleton->count; ++i) Add(skeleton->bones[i].shape);
        break;
      }
      default:  // sphere groups and sphere meshes: the puck has no pair test with them
        break;
    }
  }

  struct Hit {
    float fraction = -1.0f;
    btVector3 normal;
  };
  Hit Cast(const Sweep& s) {
    const btVector3 from(s.start.x, s.start.y, s.start.z), to(s.end.x, s.end.y, s.end.z);
    btCollisionWorld::ClosestConvexResultCallback result(from, to);
    btTransform a, b;
    a.setIdentity();
    b.setIdentity();
    a.setOrigin(from);
    b.setOrigin(to);
    world.convexSweepTest(&puck, a, b, result);
    Hit hit;
    if (result.hasHit()) hit = {float(result.m_closestHitFraction), result.m_hitNormalWorld};
    return hit;
  }
  float Touch(const Sweep& s) {
    const Hit hit = Cast(s);
    const Vector3 path = s.end - s.start;
    return hit.fraction < 0.0f ? -1.0f : hit.fraction * std::sqrt(Dot(path, path));
  }
  // The same answer as the engine's: back to the touch, the normal part
  // reflected by the restitution.
  float Step(const Sweep& s) {
    const Hit hit = Cast(s);
    btVector3 velocity(s.end.x - s.start.x, s.end.y - s.start.y, s.end.z - s.start.z);
    btVector3 at(s.end.x, s.end.y, s.end.z);
    if (hit.fraction >= 0.0f) {
      at = btVector3(s.start.x, s.start.y, s.start.z) + velocity * hit.fraction;
      velocity -= hit.normal * (1.5f * velocity.dot(hit.normal));
    }
    return float(at.x() + velocity.x());
  }

  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btCollisionWorld world;
  btSphereShape puck;
  std::vector<std::unique_ptr<btTriangleMesh>> meshes;
  std::vector<std::unique_ptr<btCollisionShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  std::vector<Sweep> sweeps;
};

// Both sides must see the same touches before either is timed. The engine's
// solids differ a little from Bullet's (a box grown by the radius is sharp
// where the exact sweep is rounded, a capped cone is not quite the hull of its
// end spheres, the net's quads are not all flat): at most 3 % of the sweeps
// may touch on one side only, and where both touch, 95 % must agree within 6
// units (the puck's radius).
bool Agree(benchmark::State& state) {
  BulletSide bullet;  // first: it reads the shapes from a scene of its own that it lets go
  Ours ours;
  if (!ours.scene.Complete()) {
    state.SkipWithError("the default data's shapes did not load");
    return false;
  }
  int both = 0, near = 0, oneSided = 0;
  for (size_t i = 0; i < ours.sweeps.size(); ++i) {
    const float a = ours.Touch(ours.sweeps[i]);
    const float b = bullet.Touch(bullet.sweeps[i]);
    if ((a >= 0.0f) != (b >= 0.0f)) {
      ++oneSided;
    } else if (a >= 0.0f) {
      ++both;
      near += std::fabs(a - b) <= 6.0f;
    }
  }
  state.counters["touching"] = both;
  state.counters["one_sided"] = oneSided;
  state.counters["near"] = near;
  if (both < kSweeps / 4 || oneSided > kSweeps * 3 / 100 || near < both * 95 / 100) {
    state.SkipWithError("the two sides disagree on the puck's touches");
    return false;
  }
  return true;
}

template <typename Side>
void BM_PuckStep(benchmark::State& state) {
  if (!countAllocations()) {
    state.SkipWithError("allocations cannot be counted");
    return;
  }
  if (!Agree(state)) return;
  Side side;
  float sum = 0.0f;
  for (const Sweep& s : side.sweeps) sum += side.Step(s);  // warm-up
  const long before = g_allocations;
  size_t next = 0;
  for (auto _ : state) {
    sum += side.Step(side.sweeps[next]);
    next = (next + 1) % side.sweeps.size();
  }
  benchmark::DoNotOptimize(sum);
  state.counters["allocs_per_step"] =
      benchmark::Counter(double(g_allocations - before) / double(state.iterations()));
}

BENCHMARK(BM_PuckStep<Ours>)->Name("PuckStepNineShapes/Physics")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PuckStep<BulletSide>)->Name("PuckStepNineShapes/Bullet")->Unit(benchmark::kMicrosecond);

// Two players' collision groups, each eight capsules and four boxes on the
// bones of a twelve-bone skeleton, posed anew every step: both groups follow
// the new pose (CCollisionGroup::Update, through COLLIDE_GroupVsGroup) and are
// tested against each other. Beside them Bullet's collision world does the
// same work: its 24 solids moved to the same pose, then its discrete
// collision detection, whose filters pair only one player's solids with the
// other's. Capsules stay in one band of height and boxes in another, so every
// touch is capsule-capsule or box-box, which both sides test exactly. Before
// timing, both must report the same touching pairs in every pose.
constexpr int kGroupBones = 12;
constexpr int kGroupCapsules = 8;
constexpr int kGroupPoses = 64;
constexpr float kGroupRadius = 6.0f;
constexpr float kGroupLength = 30.0f;
constexpr float kBoxBand = 400.0f;
const Vector3 kGroupBoxHalf{10.0f, 6.0f, 4.0f};

using TouchPairs = std::set<std::pair<int, int>>;

// The poses' own generator: a float in [0, 1) a call, the same on every machine.
struct PoseRandom {
  uint32_t state;
  float operator()() {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1 << 24);
  }
};

// The poses of both players: per pose and bone, a turn about y and a place.
struct GroupPoses {
  GroupPoses() {
    PoseRandom next{1997};
    for (int player = 0; player < 2; ++player) {
      matrices[player].assign(size_t(kGroupPoses) * kSkeletonBones * 16, 0.0f);
      for (int pose = 0; pose < kGroupPoses; ++pose)
        for (int bone = 0; bone < kGroupBones; ++bone) {
          const float turn = next() * 6.2831853f;
          // Bone matrices come scaled, as a sized figure's do; the groups keep unit axes.
          const float scale = 0.9f + 0.2f * next();
          float* m = At(player, pose, bone);
          m[0] = std::cos(turn) * scale;
          m[2] = -std::sin(turn) * scale;
          m[5] = scale;
          m[8] = std::sin(turn) * scale;
          m[10] = std::cos(turn) * scale;
          m[12] = player * 30.0f + next() * 60.0f - 30.0f;
          m[13] = next() * 60.0f + (bone < kGroupCapsules ? 0.0f : kBoxBand);
          m[14] = next() * 60.0f - 30.0f;
          m[15] = 1.0f;
        }
    }
  }
  float* At(int player, int pose, int bone) {
    return matrices[player].data() + (size_t(pose) * kSkeletonBones + size_t(bone)) * 16;
  }
  static float* Pose(void* user, int slot, int, int) {
    auto* poses = static_cast<GroupPoses*>(user);
    return poses->At(slot & 1, poses->pose, 0);
  }
  static int Query(void* user, int, int flag) { return flag == 3 ? static_cast<GroupPoses*>(user)->stamp : 0; }

  std::vector<float> matrices[2];
  int pose = 0;
  int stamp = 0;
};

// Bullet's manifolds with a point at or below distance 0: counted, and the
// user indices of each one's two objects handed to touched.
template <typename Touched>
int TouchingManifolds(btCollisionDispatcher& dispatcher, Touched touched) {
  int touches = 0;
  for (int i = 0; i < dispatcher.getNumManifolds(); ++i) {
    const btPersistentManifold* manifold = dispatcher.getManifoldByIndexInternal(i);
    bool touching = false;
    for (int k = 0; k < manifold->getNumContacts(); ++k) touching |= manifold->getContactPoint(k).getDistance() <= 0;
    if (!touching) continue;
    ++touches;
    touched(manifold->getBody0()->getUserIndex(), manifold->getBody1()->getUserIndex());
  }
  return touches;
}

// The collision library's side: the two groups over a skeleton module of twelve bones.
struct GroupsOurs {
  GroupsOurs() {
    countAllocations();
    GeomLib()->Init(&allocator, 200);
    std::string text = "skeleton bench\n";
    for (int bone = 0; bone < kGroupBones; ++bone) {
      text += "bone b";
      text += std::to_string(bone);
      text += bone ? " b" : " -";
      if (bone) text += std::to_string(bone - 1);
      text += " - 0 0 0\n";
    }
    std::string error;
    if (!modgen::anim::BuildSkeletonModule(text, "bench.skeleton.txt", &module, &error) ||
        !skeleton.Load(module.data(), int32_t(module.size())) || skeleton.BoneCount() != kGroupBones)
      return;
    skeleton.SetCallbacks(&poses, GroupPoses::Pose, GroupPoses::Query, nullptr);
    a = std::make_unique<CCollisionGroup>(&skeleton, 0);
    b = std::make_unique<CCollisionGroup>(&skeleton, 1);
    ready = a->AddItem(Figure(), true) && b->AddItem(Figure(), true);
    COLLIDE_SetupBones(a.get());
    COLLIDE_SetupBones(b.get());
  }
  ~GroupsOurs() {
    // The groups' shapes go before the library that made them.
    a.reset();
    b.reset();
    skeleton.Release();
    GeomLib()->Shutdown();
  }
  static CGeomShape* Figure() {
    CGeomSkeleton* figure = MakeShape<CGeomSkeleton>("bench figure");
    if (!figure->SetCount(kGroupBones)) return figure;
    for (int bone = 0; bone < kGroupBones; ++bone) {
      CGeomShape* shape;
      if (bone < kGroupCapsules) {
        CGeomCone* capsule = MakeShape<CGeomCone>("bench capsule");
        capsule->SetCone({0, 0, 0}, {1, 0, 0}, kGroupLength, kGroupRadius, kGroupRadius);
        shape = capsule;
      } else {
        CGeomOBB* box = MakeShape<CGeomOBB>("bench box");
        box->SetBox(g_IdentityMatrix4, kGroupBoxHalf);
        shape = box;
      }
      shape->name = "_chest";
      shape->parent = figure;
      figure->bones[bone] = {shape, bone};
    }
    return figure;
  }
  int BoneOf(const CCollisionGroup& group, const CGeomShape* shape) const {
    const auto* figure = static_cast<const CGeomSkeleton*>(group.items[0]);
    for (int bone = 0; bone < figure->count; ++bone)
      if (figure->bones[bone].shape == shape) return bone;
    return -1;
  }
  int Step(int pose, TouchPairs* pairs) {
    poses.pose = pose;
    ++poses.stamp;
    COLLIDE_GroupVsGroup(a.get(), b.get(), &list);
    const int touches = list.count;
    if (pairs)
      for (const CContact* c = list.head; c; c = c->next) pairs->insert({BoneOf(*a, c->shapeA), BoneOf(*b, c->shapeB)});
    list.Release();
    return touches;
  }
  void Touching(int pose, TouchPairs* pairs) { Step(pose, pairs); }

  HeapAllocator allocator;
  std::vector<uint8_t> module;
  CSkeleton skeleton;
  GroupPoses poses;
  std::unique_ptr<CCollisionGroup> a, b;
  CContactList list;
  bool ready = false;
};

// Bullet's side: the same solids (capsules along x, boxes without margin).
struct GroupsBullet {
  GroupsBullet() : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration) {
    countAllocations();
    for (int player = 0; player < 2; ++player)
      for (int bone = 0; bone < kGroupBones; ++bone) {
        std::unique_ptr<btConvexInternalShape> shape;
        if (bone < kGroupCapsules) {
          shape = std::make_unique<btCapsuleShapeX>(kGroupRadius, kGroupLength);
        } else {
          shape = std::make_unique<btBoxShape>(btVector3(kGroupBoxHalf.x, kGroupBoxHalf.y, kGroupBoxHalf.z));
          shape->setMargin(0);
        }
        auto object = std::make_unique<btCollisionObject>();
        object->setCollisionShape(shape.get());
        object->setCollisionFlags(0);
        object->setUserIndex(player * kGroupBones + bone);
        world.addCollisionObject(object.get(), player == 0 ? 1 : 2, player == 0 ? 2 : 1);
        shapes.push_back(std::move(shape));
        objects[player][bone] = std::move(object);
      }
  }
  ~GroupsBullet() {
    for (auto& player : objects)
      for (auto& object : player) world.removeCollisionObject(object.get());
  }
  int Step(int pose, TouchPairs* pairs) {
    for (int player = 0; player < 2; ++player)
      for (int bone = 0; bone < kGroupBones; ++bone) {
        const float* m = poses.At(player, pose, bone);
        btVector3 x(m[0], m[1], m[2]), y(m[4], m[5], m[6]), z(m[8], m[9], m[10]);
        x.normalize();
        y.normalize();
        z.normalize();
        btVector3 at(m[12], m[13], m[14]);
        if (bone < kGroupCapsules) at += x * (kGroupLength * 0.5f);  // the capsule's centre
        objects[player][bone]->setWorldTransform(
            btTransform(btMatrix3x3(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z()), at));
      }
    world.performDiscreteCollisionDetection();
    return TouchingManifolds(dispatcher, [pairs](int first, int second) {
      if (!pairs) return;
      if (first >= kGroupBones) std::swap(first, second);
      pairs->insert({first, second - kGroupBones});
    });
  }

  GroupPoses poses;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btCollisionWorld world;
  std::vector<std::unique_ptr<btConvexInternalShape>> shapes;
  std::unique_ptr<btCollisionObject> objects[2][kGroupBones];
};

// Both sides must find the same touching pairs in every pose, and some in most.
template <typename Ours, typename Theirs, int Poses>
bool SidesAgree(benchmark::State& state) {
  Ours ours;
  if (!ours.ready) {
    state.SkipWithError("our side could not be made");
    return false;
  }
  Theirs theirs;
  int touching = 0;
  for (int pose = 0; pose < Poses; ++pose) {
    TouchPairs mine, found;
    ours.Touching(pose, &mine);
    theirs.Step(pose, &found);
    if (mine != found) {
      state.SkipWithError(("the two sides disagree on the touching pairs of pose " + std::to_string(pose)).c_str());
      return false;
    }
    touching += int(mine.size());
  }
  state.counters["touching_pairs"] = touching;
  return touching >= Poses;
}

// A side's step through the poses, once both sides agree; allocations counted after a warm-up.
template <typename Side, typename Ours, typename Peer, int Poses>
void BM_PosedSteps(benchmark::State& state) {
  if (!countAllocations()) return state.SkipWithError("allocations cannot be counted");
  if (!SidesAgree<Ours, Peer, Poses>(state)) return;
  Side side;
  int touches = 0;
  for (int pose = 0; pose < Poses; ++pose) touches += side.Step(pose, nullptr);  // warm-up
  const long before = g_allocations;
  int pose = 0;
  for (auto _ : state) {
    touches += side.Step(pose, nullptr);
    pose = (pose + 1) % Poses;
  }
  benchmark::DoNotOptimize(touches);
  state.counters["allocs_per_step"] = benchmark::Counter(double(g_allocations - before) / double(state.iterations()));
}

BENCHMARK(BM_PosedSteps<GroupsOurs, GroupsOurs, GroupsBullet, kGroupPoses>)->Name("GroupUpdateVsGroup/Geomlib")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PosedSteps<GroupsBullet, GroupsOurs, GroupsBullet, kGroupPoses>)->Name("GroupUpdateVsGroup/Bullet")->Unit(benchmark::kMicrosecond);

// The player-collision pass over a crowded crease: twelve skaters and a goalie
// within 576 units of each other before the net at +z, each pose set anew
// every step (positions and facings; standing still, so every box test is
// static). Our side runs the whole pass (PCLD_Update: the pair tests with
// their records, the pushes, the boards and the nets); beside it Bullet's
// collision world tests the same thirteen body boxes. Before timing, the
// pass's box test and Bullet must find the same touching pairs in every pose.
constexpr int kCreasePlayers = 13;
constexpr int kCreasePoses = 64;
constexpr int kCreaseHandles[kCreasePlayers] = {0, 1, 2, 3, 4, 5, 20, 21, 22, 23, 24, 25, 38};
constexpr int kCreaseGoalie = kCreasePlayers - 1;

struct CreasePose {
  float x, z, facing;
};

// The skaters in a 560 x 340 patch before the crease, the goalie in it.
struct CreasePoses {
  CreasePoses() {
    PoseRandom next{4711};
    for (auto& pose : poses)
      for (int i = 0; i < kCreasePlayers; ++i) {
        const bool goalie = i == kCreaseGoalie;
        pose[i] = {goalie ? next() * 80.0f - 40.0f : next() * 560.0f - 280.0f,
                   goalie ? 3760.0f : 3360.0f + next() * 340.0f, next() * 6.2831853f};
      }
  }
  CreasePose poses[kCreasePoses][kCreasePlayers];
};

struct CreaseOurs {
  CreaseOurs() {
    countAllocations();
    ready = MatchWorld_Create();
    LOCO_CreatePool();
    tPhysicsEngine::Init();
    PCLD_CreatePairs();
    if (!ready) return;
    for (int handle : kCreaseHandles) {
      SKATER_Get(handle)->presence = 2;
      AI_GetObject(handle)->fields.offIce = 0;
      AI_GetObject(handle)->fields.offIceCollisions = 0;
      TACTICIAN_Get(handle)->fields.maxSpeed = 60.0f;
    }
  }
  ~CreaseOurs() {
    PCLD_FreePairs();
    tPhysicsEngine::Shutdown();
    LOCO_FreePool();
    AI_ShutdownObjects();
    GAME_ResetState();
  }
  void Place(int pose) {
    for (int i = 0; i < kCreasePlayers; ++i) {
      const CreasePose& at = poses.poses[pose][i];
      CAITrajectory& trajectory = *AITRAJ_Get(kCreaseHandles[i]);
      trajectory.InitPosition(at.x, 0.0f, at.z);
      trajectory.state.previousPosition = trajectory.state.position;
      trajectory.state.facing = trajectory.state.previousFacing = trajectory.state.heading = CAngle(at.facing);
      trajectory.SetSpeed(0.0f);
    }
  }
  // The whole pass; the touching pairs come from Touching.
  int Step(int pose, TouchPairs*) {
    Place(pose);
    PCLD_Update();
    return PCLD_PairCount();
  }
  // The pass's box test on every pair of the pose, before any push.
  void Touching(int pose, TouchPairs* pairs) {
    Place(pose);
    for (int handle : kCreaseHandles) PCLD_RefreshBody(AI_GetObject(handle));
    for (int i = 0; i < kCreasePlayers; ++i)
      for (int j = i + 1; j < kCreasePlayers; ++j) {
        tContactPair* record = tPhysicsEngine::GetContactPair(reinterpret_cast<uintptr_t>(&PCLD_Body(kCreaseHandles[i])),
                                                              reinterpret_cast<uintptr_t>(&PCLD_Body(kCreaseHandles[j])));
        if (record && COLLIDE_BoxSweep({0.0f, 0.0f, 0.0f}, record, false)) pairs->insert({i, j});
      }
  }

  CreasePoses poses;
  bool ready = false;
};

struct CreaseBullet {
  CreaseBullet() : dispatcher(&configuration), world(&dispatcher, &broadphase, &configuration) {
    countAllocations();
    const btVector3 half(tCanSkate::kBodyLength, tCanSkate::kBodyHeight, tCanSkate::kBodyWidth);
    for (int i = 0; i < kCreasePlayers; ++i) {
      shapes[i] = std::make_unique<btBoxShape>(half);
      shapes[i]->setMargin(0);
      objects[i] = std::make_unique<btCollisionObject>();
      objects[i]->setCollisionShape(shapes[i].get());
      objects[i]->setUserIndex(i);
      world.addCollisionObject(objects[i].get());
    }
  }
  ~CreaseBullet() {
    for (auto& object : objects) world.removeCollisionObject(object.get());
  }
  // The pass's body box of a figure without a pose: centre 48 up, its axes
  // up, forward and across the facing.
  int Step(int pose, TouchPairs* pairs) {
    for (int i = 0; i < kCreasePlayers; ++i) {
      const CreasePose& at = poses.poses[pose][i];
      const float s = std::sin(at.facing), c = std::cos(at.facing);
      const btMatrix3x3 basis(0, s, c, 1, 0, 0, 0, c, -s);
      objects[i]->setWorldTransform(btTransform(basis, btVector3(at.x, 48.0f, at.z)));
    }
    // The players were put down anew: no contact point of the last pose may survive in a manifold.
    for (int m = 0; m < dispatcher.getNumManifolds(); ++m) dispatcher.getManifoldByIndexInternal(m)->clearManifold();
    world.performDiscreteCollisionDetection();
    return TouchingManifolds(dispatcher, [pairs](int a, int b) {
      if (pairs) pairs->insert({std::min(a, b), std::max(a, b)});
    });
  }

  CreasePoses poses;
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher;
  btDbvtBroadphase broadphase;
  btCollisionWorld world;
  std::unique_ptr<btBoxShape> shapes[kCreasePlayers];
  std::unique_ptr<btCollisionObject> objects[kCreasePlayers];
};

BENCHMARK(BM_PosedSteps<CreaseOurs, CreaseOurs, CreaseBullet, kCreasePoses>)->Name("PlayerCollisionsCrowdedCrease/PlayerCollisionPass")->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PosedSteps<CreaseBullet, CreaseOurs, CreaseBullet, kCreasePoses>)->Name("PlayerCollisionsCrowdedCrease/Bullet")->Unit(benchmark::kMicrosecond);

}  // namespace

