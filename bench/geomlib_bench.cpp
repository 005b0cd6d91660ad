// Swept spheres against a box and against a sphere: the collision library's
// tests beside Bullet's continuous convex collision (GJK cast) on the same
// shapes and sweeps, and like for like beside Bullet's exact ray tests on the
// shapes grown by the sweep's radius (its ray test against a sphere, its
// btRayAabb against the box in the box's frame). Before timing, every sweep's
// touch distance is checked on both sides. Last, the geometry image check
// over an image whose 8,000 faces share one long name.
#include <benchmark/benchmark.h>

#include <BulletCollision/CollisionShapes/btBoxShape.h>
#include <BulletCollision/CollisionShapes/btSphereShape.h>
#include <BulletCollision/NarrowPhaseCollision/btContinuousConvexCollision.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>
#include <btBulletCollisionCommon.h>
#include <LinearMath/btAabbUtil2.h>

#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "geomlib/core/geomlib.h"
#include "geomlib/intersect/shape_tests.h"
#include "geomlib/shapes/shapes.h"
#include "gldgen/gld_writer.h"

namespace {

using namespace GEOMLIB;

constexpr float kRadius = 0.75f;
constexpr float kLength = 40.0f;
constexpr int kSweeps = 1024;

struct HeapAllocator : IAllocator {
  void* Allocate(std::size_t size, const char*) override { return ::operator new(size, std::nothrow); }
  void Free(void* block) override { ::operator delete(block); }
};

struct Sweep {
  Vector3 origin, direction;
};

// Sweeps from 20 away toward points near the origin, drawn from a fixed sequence.
std::vector<Sweep> Sweeps() {
  uint32_t state = 2024;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return float(state >> 8) / float(1 << 24) * 2.0f - 1.0f;
  };
  std::vector<Sweep> sweeps;
  while (sweeps.size() < kSweeps) {
    Vector3 from{next(), next(), next()};
    if (from.Normalise() == 0.0f) continue;
    from = from * 20.0f;
    Vector3 toward = Vector3{next() * 4, next() * 4, next() * 4} - from;
    toward.Normalise();
    sweeps.push_back({from, toward});
  }
  return sweeps;
}

// A box of half extents (2, 1, 1.5) turned 30 degrees about z, at the origin.
const float kCos = std::cos(0.5235988f), kSin = std::sin(0.5235988f);

struct Ours {
  Ours() {
    GeomLib()->Init(&allocator, 8);
    const Matrix4 m{{kCos, kSin, 0, 0, -kSin, kCos, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}};
    box.SetBox(m, {2, 1, 1.5f});
    box.Transform(g_IdentityMatrix4, true);
    sphere.SetSphere({0, 0, 0}, 2);
    sphere.Transform(g_IdentityMatrix4, true);
    sphere.Transform(g_IdentityMatrix4, true);
  }
  ~Ours() { GeomLib()->Shutdown(); }
  // The distance travelled to the touch, or -1.
  float Touch(const Sweep& s, bool againstBox) {
    ray.SetSegment({s.origin.x, s.origin.y, s.origin.z, 1}, {s.direction.x, s.direction.y, s.direction.z, 0}, kRadius,
                   kLength);
    ray.Transform(g_IdentityMatrix4, false);
    ray.Prepare();
    CContactList list;
    CContact* contact = againstBox ? RayBox(&ray, &box, &list) : RaySphere(&ray, &sphere, &list);
    float distance = -1.0f;
    // The box test counts its time over radius + length.
    if (contact) distance = contact->time * (againstBox ? kRadius + kLength : kLength);
    GeomLib()->ResetContacts();
    return distance;
  }
  HeapAllocator allocator;
  CGeomOBB box;
  CGeomSphere sphere;
  CGeomRay ray;
};

struct Bullet {
  explicit Bullet(float radius = kRadius) : box(btVector3(2, 1, 1.5f)), sphere(2), moving(radius) {
    box.setMargin(0);  // keeps the outer extents: a sharp box
    boxPlace.setIdentity();
    boxPlace.setRotation(btQuaternion(btVector3(0, 0, 1), 0.5235988f));
    spherePlace.setIdentity();
  }
  float Touch(const Sweep& s, bool againstBox) {
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(btVector3(s.origin.x, s.origin.y, s.origin.z));
    const Vector3 end = s.origin + s.direction * kLength;
    to.setOrigin(btVector3(end.x, end.y, end.z));
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver depth;
    btContinuousConvexCollision cast(&moving, againstBox ? static_cast<btConvexShape*>(&box) : &sphere, &simplex,
                                     &depth);
    btConvexCast::CastResult result;
    const btTransform& place = againstBox ? boxPlace : spherePlace;
    if (!cast.calcTimeOfImpact(from, to, place, place, result)) return -1.0f;
    return float(result.m_fraction) * kLength;
  }
  btBoxShape box;
  btSphereShape sphere;
  btSphereShape moving;
  btTransform boxPlace, spherePlace;
};

// Both sides must find the same touches before either is timed. Against a
// sphere both are exact: the same distance within 0.01, grazing sweeps aside.
// Against a box the library sweeps the box grown by the radius on each axis
// (sharp where the exact shape is rounded): near edges and corners it may
// touch earlier, never later than the exact sweep and never earlier than a
// sphere of r sqrt 3 would. At most 1 % of the sweeps may graze differently.
bool Agree(benchmark::State& state, bool againstBox) {
  Ours ours;
  Bullet bullet, bound(kRadius * std::sqrt(3.0f));
  int hits = 0, grazes = 0;
  for (const Sweep& s : Sweeps()) {
    const float a = ours.Touch(s, againstBox);
    const float b = bullet.Touch(s, againstBox);
    const float earliest = againstBox ? bound.Touch(s, true) : b;
    const bool oursHit = a >= 0.0f && a <= kLength;
    if (oursHit != (b >= 0.0f) && !(againstBox && oursHit && earliest >= 0.0f)) {
      ++grazes;
      continue;
    }
    if (oursHit && b >= 0.0f && (a > b + 0.01f || a < earliest - 0.01f)) {
      state.SkipWithError("the two sides disagree on a touch distance");
      return false;
    }
    hits += oursHit;
  }
  if (grazes > kSweeps / 100) {
    state.SkipWithError("the two sides disagree on whether sweeps touch");
    return false;
  }
  state.counters["hits"] = hits;
  state.counters["grazes"] = grazes;
  return true;
}

template <typename Side>
void BM_Sweep(benchmark::State& state, bool againstBox) {
  if (!Agree(state, againstBox)) return;
  const std::vector<Sweep> sweeps = Sweeps();
  Side side;
  for (auto _ : state) {
    float sum = 0.0f;
    for (const Sweep& s : sweeps) sum += side.Touch(s, againstBox);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSweeps);
}

// Not the same work: ours is a slab test against the box grown by the radius
// (sharp edges), Bullet's an exact cast against the rounded box.
void BM_BoxGeomlib(benchmark::State& state) {
  BM_Sweep<Ours>(state, true);
  state.SetLabel("grown-box slab test");
}
void BM_BoxBullet(benchmark::State& state) {
  BM_Sweep<Bullet>(state, true);
  state.SetLabel("exact rounded-box cast");
}
void BM_SphereGeomlib(benchmark::State& state) { BM_Sweep<Ours>(state, false); }
void BM_SphereBullet(benchmark::State& state) { BM_Sweep<Bullet>(state, false); }
BENCHMARK(BM_BoxGeomlib)->Name("SweptSphereBox/Geomlib");
BENCHMARK(BM_BoxBullet)->Name("SweptSphereBox/Bullet");
BENCHMARK(BM_SphereGeomlib)->Name("SweptSphereSphere/Geomlib");
BENCHMARK(BM_SphereBullet)->Name("SweptSphereSphere/Bullet");

// Like for like: the same exact touch by the same kind of test, over sweeps
// placed beforehand on both sides. The swept sphere against a sphere is a ray
// against the sphere grown by the radius (Bullet's ray test of one collision
// object); against the box, a ray against the box grown by the radius in the
// box's frame (Bullet's btRayAabb).
struct OursPlaced {
  explicit OursPlaced(const std::vector<Sweep>& sweeps) : rays(sweeps.size()) {
    for (size_t i = 0; i < sweeps.size(); ++i) {
      const Sweep& s = sweeps[i];
      rays[i].SetSegment({s.origin.x, s.origin.y, s.origin.z, 1}, {s.direction.x, s.direction.y, s.direction.z, 0},
                         kRadius, kLength);
      rays[i].Transform(g_IdentityMatrix4, false);
      rays[i].Prepare();
    }
  }
  float Touch(size_t i, bool againstBox) {
    CContactList list;
    CContact* contact = againstBox ? RayBox(&rays[i], &shapes.box, &list) : RaySphere(&rays[i], &shapes.sphere, &list);
    float distance = -1.0f;
    if (contact) distance = ContactMotionFraction(*contact) * kLength;
    GeomLib()->ResetContacts();
    return distance;
  }
  Ours shapes;
  std::vector<CGeomRay> rays;
};

struct BulletGrown {
  explicit BulletGrown(const std::vector<Sweep>& sweeps) : sweeps(sweeps), grownSphere(2 + kRadius) {
    place.setIdentity();
    btTransform boxPlace;
    boxPlace.setIdentity();
    boxPlace.setRotation(btQuaternion(btVector3(0, 0, 1), 0.5235988f));
    intoBox = boxPlace.inverse();
    sphereObject.setCollisionShape(&grownSphere);
    sphereObject.setWorldTransform(place);
  }
  float Touch(size_t i, bool againstBox) {
    const Sweep& s = sweeps[i];
    const Vector3 end = s.origin + s.direction * kLength;
    if (againstBox) {
      // Into the box's frame through its whole placement, as the library
      // takes any box: a general rotation, not the known turn about z.
      const btVector3 from = intoBox(btVector3(s.origin.x, s.origin.y, s.origin.z));
      const btVector3 to = intoBox(btVector3(end.x, end.y, end.z));
      const btVector3 grown(2 + kRadius, 1 + kRadius, 1.5f + kRadius);
      btScalar fraction = 1;
      btVector3 normal;
      if (!btRayAabb(from, to, -grown, grown, fraction, normal)) return -1.0f;
      return float(fraction) * kLength;
    }
    btTransform from, to;
    from.setIdentity();
    to.setIdentity();
    from.setOrigin(btVector3(s.origin.x, s.origin.y, s.origin.z));
    to.setOrigin(btVector3(end.x, end.y, end.z));
    btCollisionWorld::ClosestRayResultCallback hit(from.getOrigin(), to.getOrigin());
    btCollisionWorld::rayTestSingle(from, to, &sphereObject, &grownSphere, place, hit);
    return hit.hasHit() ? float(hit.m_closestHitFraction) * kLength : -1.0f;
  }
  std::vector<Sweep> sweeps;
  btSphereShape grownSphere;
  btCollisionObject sphereObject;
  btTransform place;
  btTransform intoBox;  // world to the box's frame
};

// Both sides answer the same question: the same touches within 0.01, and at
// most 1 % of the sweeps grazing differently.
bool AgreeGrown(benchmark::State& state, bool againstBox) {
  const std::vector<Sweep> sweeps = Sweeps();
  OursPlaced ours(sweeps);
  BulletGrown bullet(sweeps);
  int hits = 0, grazes = 0;
  for (size_t i = 0; i < sweeps.size(); ++i) {
    const float a = ours.Touch(i, againstBox);
    const float b = bullet.Touch(i, againstBox);
    const bool oursHit = a >= 0.0f && a <= kLength, theirsHit = b >= 0.0f;
    if (oursHit != theirsHit) {
      ++grazes;
      continue;
    }
    if (oursHit && std::fabs(a - b) > 0.01f) {
      state.SkipWithError("the two sides disagree on a touch distance");
      return false;
    }
    hits += oursHit;
  }
  if (grazes > kSweeps / 100) {
    state.SkipWithError("the two sides disagree on whether sweeps touch");
    return false;
  }
  state.counters["hits"] = hits;
  state.counters["grazes"] = grazes;
  return true;
}

template <typename Side>
void BM_SweepGrown(benchmark::State& state, bool againstBox) {
  if (!AgreeGrown(state, againstBox)) return;
  const std::vector<Sweep> sweeps = Sweeps();
  Side side(sweeps);
  for (auto _ : state) {
    float sum = 0.0f;
    for (size_t i = 0; i < sweeps.size(); ++i) sum += side.Touch(i, againstBox);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSweeps);
}

void BM_GrownBoxGeomlib(benchmark::State& state) { BM_SweepGrown<OursPlaced>(state, true); }
void BM_GrownBoxBullet(benchmark::State& state) { BM_SweepGrown<BulletGrown>(state, true); }
void BM_GrownSphereGeomlib(benchmark::State& state) { BM_SweepGrown<OursPlaced>(state, false); }
void BM_GrownSphereBullet(benchmark::State& state) { BM_SweepGrown<BulletGrown>(state, false); }
BENCHMARK(BM_GrownBoxGeomlib)->Name("SweptSphereBoxAsGrownBoxRay/Geomlib");
BENCHMARK(BM_GrownBoxBullet)->Name("SweptSphereBoxAsGrownBoxRay/BulletRayAabb");
BENCHMARK(BM_GrownSphereGeomlib)->Name("SweptSphereSphereAsGrownSphereRay/Geomlib");
BENCHMARK(BM_GrownSphereBullet)->Name("SweptSphereSphereAsGrownSphereRay/BulletRayTest");

// The check and read of a 2 MB image whose 8,000 faces share one 1.5 MB
// name: linear in the image's size (a figure without a peer: no other reader
// knows the format).
void BM_ImageSharedNames(benchmark::State& state) {
  std::string text = "mesh " + std::string(1536 * 1024, 'n') + " m { vertex 0 0 0 vertex 1 0 0 vertex 0 1 0";
  for (int f = 0; f < 8000; ++f) text += " face m 0 1 2";
  text += " }";
  std::vector<uint8_t> bytes;
  std::string error;
  if (!gldgen::Compile(text, &bytes, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  // Every face's material names the mesh's own long name.
  auto word = [&](size_t at) { uint32_t w; std::memcpy(&w, &bytes[at], 4); return w; };
  const size_t root = word(12);
  const uint32_t name = word(root + 4);
  const size_t faces = root + word(root + 32);
  for (int f = 0; f < 8000; ++f) std::memcpy(&bytes[faces + 40 * f + 24], &name, 4);
  HeapAllocator allocator;
  GeomLib()->Init(&allocator, 8);
  uint8_t* image = static_cast<uint8_t*>(::operator new(bytes.size()));
  for (auto _ : state) {
    state.PauseTiming();
    std::memcpy(image, bytes.data(), bytes.size());
    state.ResumeTiming();
    CGeomShape* shape = GeomLib()->LoadImage(image, bytes.size(), true, nullptr);
    if (!shape) {
      state.SkipWithError("the image was refused");
      break;
    }
    state.PauseTiming();
    DestroyShape(shape);
    state.ResumeTiming();
  }
  ::operator delete(image);
  GeomLib()->Shutdown();
  state.SetBytesProcessed(state.iterations() * int64_t(bytes.size()));
}
BENCHMARK(BM_ImageSharedNames)->Name("GldImageCheck/SharedNames")->Unit(benchmark::kMillisecond);

}  // namespace
