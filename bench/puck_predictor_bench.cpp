// The puck predictor's trace of a loose puck (60 AI steps on the ice, bounced
// off the rink's walls) beside the same trace done two other ways: a
// closed-form tracer written here (the end of a slide as a geometric series,
// the walls met as lines and circles, reflected by the board values) and
// Box2D's circle cast against a chain shape of the same boards (corner arcs
// as 64 edges each, found through Box2D's dynamic tree). Each side fills 60
// slots per trace. Before timing, every launch's first wall is checked to be
// the same on all three sides.
#include <benchmark/benchmark.h>

#include <box2d/b2_chain_shape.h>
#include <box2d/b2_circle_shape.h>
#include <box2d/b2_collision.h>
#include <box2d/b2_distance.h>
#include <box2d/b2_dynamic_tree.h>
#include <box2d/b2_edge_shape.h>

#include <cmath>
#include <string>
#include <vector>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/world/ai_arena.h"

namespace {

constexpr int kLaunches = 1024;
constexpr int kSlots = 60;
constexpr float kSteps = 61.0f;
constexpr int kMaxSegments = 21;
constexpr float kHalfWidth = 2040, kHalfLength = 4800, kGoalLine = 4176;
constexpr float kPuckRadius = 12, kCornerRadius = 960;
constexpr float kCx = kHalfWidth - kCornerRadius, kCz = kHalfLength - kCornerRadius;
constexpr float kBoardX = kHalfWidth - kPuckRadius, kBoardZ = kHalfLength - kPuckRadius;
constexpr float kArc = kCornerRadius - kPuckRadius;
constexpr float kElasticity = 0.35f, kFriction = 0.98f;
constexpr float kKeep = 1.0f + 0.01f * -0.3f * 4.0f;  // speed kept by a step on the ice
constexpr int kArcEdges = 64;

struct Launch {
  float x, z, vx, vz;
};

// The boards a trace can meet first: end boards, side boards, corners by quadrant.
enum Wall { kNone, kEndPlus, kEndMinus, kSidePlus, kSideMinus, kCornerPP, kCornerMP, kCornerPM, kCornerMM };

Wall WallAt(float x, float z, float nx, float nz) {
  if (std::fabs(nz) > 0.999f && std::fabs(x) <= kCx + 1) return z > 0 ? kEndPlus : kEndMinus;
  if (std::fabs(nx) > 0.999f && std::fabs(z) <= kCz + 1) return x > 0 ? kSidePlus : kSideMinus;
  if (z > 0) return x > 0 ? kCornerPP : kCornerMP;
  return x > 0 ? kCornerPM : kCornerMM;
}

void SetUpMatch() {
  g_RinkExtents.halfWidth = kHalfWidth;
  g_RinkExtents.halfLength = kHalfLength;
  g_RinkExtents.goalLine = kGoalLine;
  g_MatchTuning.gravity = 2.5f;
  g_MatchTuning.boardElasticity = kElasticity;
  g_MatchTuning.boardFriction = kFriction;
  g_MatchTuning.puckFrictionScale = 4.0f;
}

// The ground distance of n steps on the ice at speed 1.
float Slid(float n) { return (1.0f - std::pow(kKeep, n)) / (1.0f - kKeep); }

// ---- the closed-form tracer

struct Hit {
  float f, x, z, nx, nz;
};

// The first board the segment runs into: straight boards, then the corner arcs left from inside.
bool ClosedFormWall(float x, float z, float dx, float dz, Hit* hit) {
  hit->f = 2.0f;
  const auto take = [&](float f, float px, float pz, float nx, float nz) {
    if (f >= 0 && f <= 1 && f < hit->f && dx * nx + dz * nz < 0) *hit = {f, px, pz, nx, nz};
  };
  for (float s : {1.0f, -1.0f}) {
    if (dz != 0) {
      const float f = (s * kBoardZ - z) / dz, px = x + f * dx;
      if (std::fabs(px) <= kCx) take(f, px, s * kBoardZ, 0, -s);
    }
    if (dx != 0) {
      const float f = (s * kBoardX - x) / dx, pz = z + f * dz;
      if (std::fabs(pz) < kCz) take(f, s * kBoardX, pz, -s, 0);
    }
  }
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length <= 0) return false;
  for (float sx : {1.0f, -1.0f})
    for (float sz : {1.0f, -1.0f}) {
      const float ox = sx * kCx - x, oz = sz * kCz - z;
      const float along = (ox * dx + oz * dz) / length, across = (ox * dz - oz * dx) / length;
      const float chord = kArc * kArc - across * across;
      if (chord < 0) continue;
      const float f = (along + std::sqrt(chord)) / length;
      const float px = x + f * dx, pz = z + f * dz;
      if ((px - sx * kCx) * sx < 0 || (pz - sz * kCz) * sz < 0) continue;
      take(f, px, pz, (sx * kCx - px) / kArc, (sz * kCz - pz) / kArc);
    }
  return hit->f <= 1.0f;
}

// Fills the slots; answers the first wall met.
template <typename FindWall>
Wall TraceSlots(Launch l, float (*slots)[2], FindWall findWall) {
  Wall first = kNone;
  float time = kSteps;
  int base = 0;
  for (int segment = 0; segment < kMaxSegments && time >= 0.00001f; ++segment) {
    const float passes = std::ceil(time);
    const float reach = Slid(passes);
    float scale = 1.0f, moved = 0.0f;
    for (int k = 0; k < passes; ++k) {
      const int slot = std::min(base + k, kSlots - 1);
      slots[slot][0] = l.x + l.vx * moved;
      slots[slot][1] = l.z + l.vz * moved;
      moved += scale;
      scale *= kKeep;
    }
    Hit hit;
    if (l.vx * l.vx + l.vz * l.vz < 1e-10f || !findWall(l.x, l.z, l.vx * reach, l.vz * reach, &hit)) break;
    if (first == kNone) first = WallAt(hit.x, hit.z, hit.nx, hit.nz);
    // The speed at the hit between the segment's start and end, reflected.
    const float at = 1.0f + hit.f * (scale - 1.0f);
    const float vx = l.vx * at, vz = l.vz * at;
    const float vn = vx * hit.nx + vz * hit.nz;
    const float tx = vx - vn * hit.nx, tz = vz - vn * hit.nz;
    const float steps = hit.f * time;
    l = {hit.x + 0.2f * hit.nx, hit.z + 0.2f * hit.nz, kFriction * tx - kElasticity * vn * hit.nx,
         kFriction * tz - kElasticity * vn * hit.nz};
    time -= steps;
    base += static_cast<int>(steps);
  }
  return first;
}

// ---- Box2D: the boards as one chain loop, the puck as a circle cast through the tree

class Box2DRink {
 public:
  Box2DRink() {
    identity_.SetIdentity();
    std::vector<b2Vec2> loop;
    // Counter-clockwise from the +x side board, each corner as an arc of edges.
    const float corners[4][3] = {{kCx, kCz, 0.0f}, {-kCx, kCz, 0.5f}, {-kCx, -kCz, 1.0f}, {kCx, -kCz, 1.5f}};
    for (const auto& c : corners)
      for (int i = 0; i <= kArcEdges; ++i) {
        const float a = (c[2] + 0.5f * static_cast<float>(i) / kArcEdges) * b2_pi;
        loop.push_back({c[0] + kCornerRadius * std::cos(a), c[1] + kCornerRadius * std::sin(a)});
      }
    chain_.CreateLoop(loop.data(), static_cast<int32>(loop.size()));
    edges_.resize(chain_.GetChildCount());
    for (int32 i = 0; i < chain_.GetChildCount(); ++i) {
      chain_.GetChildEdge(&edges_[i], i);
      b2AABB box;
      edges_[i].ComputeAABB(&box, identity_, 0);
      box.lowerBound -= b2Vec2(kPuckRadius, kPuckRadius);
      box.upperBound += b2Vec2(kPuckRadius, kPuckRadius);
      tree_.CreateProxy(box, reinterpret_cast<void*>(static_cast<intptr_t>(i)));
    }
    puck_.m_radius = kPuckRadius;
  }

  // The first edge the circle meets on its way from (x, z) by (dx, dz).
  bool Cast(float x, float z, float dx, float dz, Hit* hit) {
    Query query{this, {x, z}, {dx, dz}, 2.0f, {}};
    b2RayCastInput ray{{x, z}, {x + dx, z + dz}, 1.0f};
    tree_.RayCast(&query, ray);
    if (query.best > 1.0f) return false;
    // The centre at the touch, and the normal back into the rink.
    b2Vec2 n = query.output.normal;
    if (n.x * dx + n.y * dz > 0) n = -n;
    *hit = {query.best, x + query.best * dx, z + query.best * dz, n.x, n.y};
    return true;
  }

 private:
  struct Query {
    Box2DRink* rink;
    b2Vec2 from, translation;
    float best;
    b2ShapeCastOutput output;

    float RayCastCallback(const b2RayCastInput& input, int32 proxy) {
      const int index = static_cast<int>(reinterpret_cast<intptr_t>(rink->tree_.GetUserData(proxy)));
      b2ShapeCastInput cast;
      cast.proxyA.Set(&rink->edges_[index], 0);
      cast.proxyB.Set(&rink->puck_, 0);
      cast.transformA = rink->identity_;
      cast.transformB.Set(from, 0.0f);
      cast.translationB = translation;
      b2ShapeCastOutput out;
      if (!b2ShapeCast(&out, &cast) || out.lambda > best) return input.maxFraction;
      best = out.lambda;
      output = out;
      return out.lambda;
    }
  };

  b2ChainShape chain_;
  std::vector<b2EdgeShape> edges_;
  b2DynamicTree tree_;
  b2CircleShape puck_;
  b2Transform identity_;
};

// Launches inside the rink, in front of both goal lines, whose first wall is a board.
std::vector<Launch> Launches() {
  uint32_t state = 77;
  auto next = [&] {
    state = state * 1664525u + 1013904223u;
    return static_cast<float>(state >> 8) / static_cast<float>(1 << 24);
  };
  std::vector<Launch> launches;
  while (launches.size() < kLaunches) {
    Launch l{(next() * 2 - 1) * 1900, (next() * 2 - 1) * 4100, 0, 0};
    const float qx = std::fabs(l.x) - kCx, qz = std::fabs(l.z) - kCz;
    if (qx > 0 && qz > 0 && std::hypot(qx, qz) > 900) continue;
    const float a = next() * 2 * b2_pi, s = 10 + next() * 140;
    l.vx = s * std::sin(a);
    l.vz = s * std::cos(a);
    // Not across a goal line first: the peers have boards only.
    const float reach = Slid(kSteps);
    Hit hit;
    if (!ClosedFormWall(l.x, l.z, l.vx * reach, l.vz * reach, &hit)) continue;
    const float f = l.vz != 0 ? ((l.vz > 0 ? kGoalLine : -kGoalLine) - l.z) / (l.vz * reach) : 2.0f;
    if (f >= 0 && f <= hit.f) continue;
    launches.push_back(l);
  }
  return launches;
}

Wall PredictorFirstWall(CPuckPredictor& predictor, const Launch& l) {
  predictor.hit = BoardHit{};
  predictor.depth = CPuckPredictor::kMaxDepth;  // the first segment only
  predictor.baseStep = 0;
  predictor.Trace(l.x, 0, l.z, l.vx, 0, l.vz, kSteps);
  const BoardHit& h = predictor.hit;
  if (h.normal.x == 0 && h.normal.z == 0) return kNone;
  return WallAt(h.point.x, h.point.z, h.normal.x, h.normal.z);
}

// Every launch's first wall is the same on the three sides; an error names the first that is not.
std::string CheckFirstWalls(const std::vector<Launch>& launches, CPuckPredictor& predictor, Box2DRink& box2d) {
  float slots[kSlots][2];
  for (size_t i = 0; i < launches.size(); ++i) {
    const Wall closed = TraceSlots(launches[i], slots, ClosedFormWall);
    const Wall cast = TraceSlots(launches[i], slots, [&](float x, float z, float dx, float dz, Hit* hit) {
      return box2d.Cast(x, z, dx, dz, hit);
    });
    const Wall gelvaro = PredictorFirstWall(predictor, launches[i]);
    if (closed == kNone || closed != cast || closed != gelvaro)
      return "launch " + std::to_string(i) + ": first walls " + std::to_string(gelvaro) + " (predictor), " +
             std::to_string(closed) + " (closed form), " + std::to_string(cast) + " (Box2D)";
  }
  return "";
}

struct Fixture {
  Fixture() : launches(Launches()) {}
  std::vector<Launch> launches;
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_TraceGelvaro(benchmark::State& state) {
  SetUpMatch();
  CPuckPredictor predictor;
  Box2DRink box2d;
  const std::vector<Launch>& launches = Shared().launches;
  const std::string error = CheckFirstWalls(launches, predictor, box2d);
  if (!error.empty()) {
    state.SkipWithError(error.c_str());
    return;
  }
  size_t i = 0;
  for (auto _ : state) {
    const Launch& l = launches[i++ % launches.size()];
    predictor.Update({l.x, 0, l.z}, {l.vx, 0, l.vz}, kSteps);
    benchmark::DoNotOptimize(predictor.positions);
  }
}

void BM_TraceClosedForm(benchmark::State& state) {
  const std::vector<Launch>& launches = Shared().launches;
  float slots[kSlots][2];
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(TraceSlots(launches[i++ % launches.size()], slots, ClosedFormWall));
    benchmark::DoNotOptimize(slots);
  }
}

void BM_TraceBox2D(benchmark::State& state) {
  Box2DRink box2d;
  const std::vector<Launch>& launches = Shared().launches;
  float slots[kSlots][2];
  size_t i = 0;
  const auto cast = [&](float x, float z, float dx, float dz, Hit* hit) { return box2d.Cast(x, z, dx, dz, hit); };
  for (auto _ : state) {
    benchmark::DoNotOptimize(TraceSlots(launches[i++ % launches.size()], slots, cast));
    benchmark::DoNotOptimize(slots);
  }
}

}  // namespace

BENCHMARK(BM_TraceGelvaro)->Name("PuckPredictorTrace/Gelvaro");
BENCHMARK(BM_TraceClosedForm)->Name("PuckPredictorTrace/ClosedForm");
BENCHMARK(BM_TraceBox2D)->Name("PuckPredictorTrace/Box2DCircleCast");
