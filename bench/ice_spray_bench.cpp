// The ice spray's point generation: a full ring of 199 live particles of 250
// points each (the most the point-count curve gives), every point placed by
// its jitter entry, origins, velocities, spread, gravity and floor, as the
// spray's draw feeds them to its point batch:
// - IceSpray/GelvaroParticlePoints: SPRAY_ParticlePoints over the ring.
// - IceSpray/FloorLoop: the same points from a plain loop written here over
//   the same particles and jitter table (the floor a hand-written loop sets;
//   there is no other engine that draws this spray).
// Points a second and the render blocks allocated while timing (none). Both
// outputs are checked against each other before either is timed.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "cmn/render_qxgl/ice_spray.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "platform/math/runtime_rand.h"
#include "platform/memory/memory.h"

namespace {

constexpr int kPointsEach = 250;

struct Ring {
  RuntimeRandom random;
  IceSpraySystem* system = nullptr;

  Ring() {
    CNSMem::Init();
    CNSMem::Get(0);
    random.Seed(5);
    RUNTIME_setrandgenerator(&random);
    SPRAY_Create(kSprayLive);
    system = SPRAY_Get();
    if (!system) return;
    std::mt19937 gen(11);
    std::uniform_real_distribution<float> place(-2000, 2000), speed(-1200, 1200), age(0, 0.5f);
    for (int i = 0; i < SPRAY_RING - 1; ++i) {
      const Vector4 a{place(gen), 5, place(gen), 1}, b{a.x + 30, 3, a.z + 10, 1};
      SPRAY_Emit(a, b, Vector3{speed(gen), 0, speed(gen)}, 40, -500);
    }
    for (int i = 0; i < SPRAY_RING; ++i) {
      system->particles[i].pointCount = kPointsEach;
      system->particles[i].age = age(gen);
    }
  }
  ~Ring() {
    SPRAY_Destroy();
    RUNTIME_setrandgenerator(nullptr);
  }
  int Live() const { return (system->head - system->tail + SPRAY_RING) % SPRAY_RING; }
};

void Gelvaro(const Ring& ring, std::vector<Vector4>& out) {
  const IceSpraySystem& s = *ring.system;
  Vector4* o = out.data();
  for (int i = s.tail; i != s.head; i = (i + 1) % SPRAY_RING) o += SPRAY_ParticlePoints(s.particles[i], o);
}

void Floor(const Ring& ring, std::vector<Vector4>& out) {
  const IceSpraySystem& s = *ring.system;
  const float* P = s.parameters[s.mode];
  const float g = P[kSprayGravity], floor = P[kSprayFloor];
  Vector4* o = out.data();
  for (int i = s.tail; i != s.head; i = (i + 1) % SPRAY_RING) {
    const SprayParticle& p = s.particles[i];
    const float t = p.age;
    for (int j = 0; j < p.pointCount; ++j, ++o) {
      const float* jit = s.jitter[j];
      const float w = jit[3], v = 1.0f - w;
      o->x = w * p.originA.x + v * p.originB.x + (w * p.velocityA.x + v * p.velocityB.x + p.spread * jit[0]) * t;
      o->y = w * p.originA.y + v * p.originB.y + (w * p.velocityA.y + v * p.velocityB.y + p.spread * jit[1]) * t;
      o->z = w * p.originA.z + v * p.originB.z + (w * p.velocityA.z + v * p.velocityB.z + p.spread * jit[2]) * t;
      o->y = std::max(o->y - g * t * t / 2.0f, floor);
      o->w = 1.0f;
    }
  }
}

bool Matches(const std::vector<Vector4>& a, const std::vector<Vector4>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i].x - b[i].x) > 1e-2f || std::fabs(a[i].y - b[i].y) > 1e-2f || std::fabs(a[i].z - b[i].z) > 1e-2f)
      return false;
  return true;
}

template <void (*Generate)(const Ring&, std::vector<Vector4>&), void (*Other)(const Ring&, std::vector<Vector4>&)>
void Run(benchmark::State& state) {
  const Ring ring;
  if (!ring.system || ring.Live() != SPRAY_RING - 1) {
    state.SkipWithError("no full spray ring");
    return;
  }
  const size_t points = static_cast<size_t>(ring.Live()) * kPointsEach;
  std::vector<Vector4> out(points), check(points);
  Generate(ring, out);
  Other(ring, check);
  if (!Matches(out, check)) state.SkipWithError("the two generators differ");
  const int32_t blocks = RenderAllocator().BlockCount();
  for (auto _ : state) {
    Generate(ring, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points));
  state.counters["render_blocks_allocated"] = RenderAllocator().BlockCount() - blocks;
}

void BM_IceSpray_GelvaroParticlePoints(benchmark::State& state) { Run<Gelvaro, Floor>(state); }
BENCHMARK(BM_IceSpray_GelvaroParticlePoints);

void BM_IceSpray_FloorLoop(benchmark::State& state) { Run<Floor, Gelvaro>(state); }
BENCHMARK(BM_IceSpray_FloorLoop);

}  // namespace
