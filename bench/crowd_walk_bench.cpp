// The crowd's per-frame work over the default stands (the seating plan of
// data/gamedata/arena, written by the arena writer: about 30,000 persons in
// about 500 blocks):
// - CrowdWalk/Gelvaro: the walk of the seat tree with its box test per node
//   and the level of each visible block, for 16 cameras round the rink in
//   turn; CrowdWalk/BruteForce: the same box test and levels for every block
//   one after another. Both sides' visible sets and levels are checked equal
//   for every camera before timing (goals: under 300 us a frame, at least 5x
//   the brute force).
// - CrowdExcitement/Update: one update of the excitement controller over the
//   persons (goal: under 500 us; malloc_bytes_held: bytes the C heap holds
//   after the updates that it did not before).
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <cmath>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "arena_writer.h"
#include "cmn/render_qxgl/crowd.h"
#include "cmn/render_qxgl/crowd_stands.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/memory/memory.h"
#include "qxgl/effects/viewport.h"

namespace {

constexpr int kCameras = 16;
constexpr float kWidth = 1280, kHeight = 960, kFov = 60, kAspect = 4.0f / 3.0f;

std::vector<uint8_t> DefaultTree() {
  std::ifstream in(std::string(GELVARO_DATA_DIR) + "/gamedata/arena/crowd.plan.txt");
  std::stringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tools::buildArenaFile("cwd", text.str(), &bytes, &error)) bytes.clear();
  return bytes;
}

Matrix4 LookFrom(Vector3 eye, Vector3 target) {
  Vector3 back{eye.x - target.x, eye.y - target.y, eye.z - target.z};
  const float b = std::sqrt(back.x * back.x + back.y * back.y + back.z * back.z);
  back = {back.x / b, back.y / b, back.z / b};
  Vector3 right{back.z, 0, -back.x};
  const float r = std::sqrt(right.x * right.x + right.z * right.z);
  right = {right.x / r, 0, right.z / r};
  const Vector3 up{back.y * right.z - back.z * right.y, back.z * right.x - back.x * right.z,
                   back.x * right.y - back.y * right.x};
  Matrix4 view{{right.x, right.y, right.z, 0, up.x, up.y, up.z, 0, back.x, back.y, back.z, 0, eye.x, eye.y, eye.z, 1}};
  view.Invert();
  return view;
}

struct Camera {
  Matrix4 view;
  QXGL::ViewPort::ClipData clip;
  CRenderProjector projector{nullptr};
};

struct Stands {
  CrowdTreeContainer* container = nullptr;
  CRenderObjGroup groups[CROWD_LEVELS];
  Camera cameras[kCameras];
  float thresholds[CROWD_LEVELS] = {0, 50.0f * 50.0f, 100.0f * 100.0f};

  Stands() {
    if (!CNSMem::Init()) return;
    CNSMem::Get(0);
    const std::vector<uint8_t> tree = DefaultTree();
    container = RENDER_New<CrowdTreeContainer>("CrowdTreeContainer");
    if (!container || !container->Parse(tree.data(), static_cast<int32_t>(tree.size()), 1.0f)) return;
    for (int i = 0; i < CROWD_LEVELS; ++i) container->groups[i] = &groups[i];
    const float t = std::tan(kFov * 0.5f * 3.14159265f / 180.0f);
    for (int c = 0; c < kCameras; ++c) {
      // The broadcast position's height, moved round the rink.
      const float a = 6.2831853f * static_cast<float>(c) / kCameras;
      Camera& camera = cameras[c];
      camera.view = LookFrom({4000 * std::cos(a), 1600, 6000 * std::sin(a)}, {0, 0, 1500 * std::sin(a)});
      camera.projector.view = camera.view;
      Matrix4 toScreen{};
      toScreen(0, 0) = kWidth / 2 / t;
      toScreen(2, 0) = -kWidth / 2;
      toScreen(1, 1) = -kHeight / 2 / (t / kAspect);
      toScreen(2, 1) = -kHeight / 2;
      toScreen(2, 2) = -1;
      toScreen(2, 3) = -1;
      camera.projector.projectionToScreen = toScreen;
      QXGL::ViewPort::ComputeClipData(camera.clip, {0, 0, kWidth, kHeight, 10, 40000, kFov, kAspect, kWidth, kHeight});
    }
  }
  ~Stands() {
    for (CRenderObjGroup& group : groups) group.RemoveAll();
    CRenderObj::Delete(container);
  }
  bool Ready() const { return container && container->PersonCount() > 0; }
  CrowdView ViewOf(const Camera& camera) const {
    QXGL::ViewPort::SetViewMatrices(camera.view, g_IdentityMatrix4);
    CrowdView view;
    view.clip = &camera.clip;
    view.projector = &camera.projector;
    view.squaredThresholds[1] = thresholds[1];
    view.squaredThresholds[2] = thresholds[2];
    view.detail = 3;
    return view;
  }
  // The brute force: every leaf's box and level, one after another.
  int BruteForce(const Camera& camera, std::map<const CrowdLeaf*, int>* levels) {
    ViewOf(camera);
    int visible = 0;
    for (int k = 0; k < container->LeafCount(); ++k) {
      CrowdLeaf* leaf = container->Leaf(k);
      if (!QXGL::ViewPort::BoxInView(camera.clip, leaf->box.min, leaf->box.max)) continue;
      const int level = leaf->ClassifyLod(camera.projector, thresholds, 3);
      if (levels) (*levels)[leaf] = level;
      ++visible;
    }
    return visible;
  }
  std::map<const CrowdLeaf*, int> Walked(const Camera& camera) {
    container->Traverse(ViewOf(camera));
    std::map<const CrowdLeaf*, int> levels;
    for (int level = 0; level < CROWD_LEVELS; ++level)
      for (CRenderObj* run = groups[level].FirstChild(); run; run = run->next)
        for (int k = 0; k < container->LeafCount(); ++k)
          if (&container->Leaf(k)->run == run) levels[container->Leaf(k)] = level;
    return levels;
  }
  bool SameOnEveryCamera() {
    for (const Camera& camera : cameras) {
      std::map<const CrowdLeaf*, int> brute;
      BruteForce(camera, &brute);
      if (brute != Walked(camera)) return false;
    }
    return true;
  }
};

// False (and the benchmark skipped) when the stands did not load or the
// walk differs from the brute force on a camera.
bool CheckedStands(benchmark::State& state, Stands& stands) {
  if (stands.Ready() && stands.SameOnEveryCamera()) return true;
  state.SkipWithError("the stands did not load or the walk differs from the brute force");
  return false;
}

void BM_CrowdWalk_Gelvaro(benchmark::State& state) {
  Stands stands;
  if (!CheckedStands(state, stands)) return;
  int c = 0;
  int64_t visible = 0;
  for (auto _ : state) {
    stands.container->Traverse(stands.ViewOf(stands.cameras[c]));
    c = (c + 1) % kCameras;
    for (const CRenderObjGroup& group : stands.groups) visible += group.ChildCount();
  }
  state.counters["leaves"] = stands.container->LeafCount();
  state.counters["persons"] = stands.container->PersonCount();
  state.counters["visible_leaves_per_frame"] = static_cast<double>(visible) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdWalk_Gelvaro)->Name("CrowdWalk/Gelvaro")->Unit(benchmark::kMicrosecond);

void BM_CrowdWalk_BruteForce(benchmark::State& state) {
  Stands stands;
  if (!CheckedStands(state, stands)) return;
  int c = 0;
  int64_t visible = 0;
  for (auto _ : state) {
    visible += stands.BruteForce(stands.cameras[c], nullptr);
    c = (c + 1) % kCameras;
  }
  state.counters["visible_leaves_per_frame"] = static_cast<double>(visible) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CrowdWalk_BruteForce)->Name("CrowdWalk/BruteForce")->Unit(benchmark::kMicrosecond);

void BM_CrowdExcitement_Update(benchmark::State& state) {
  Stands stands;
  std::vector<uint8_t> clipFile;
  std::string error;
  CrowdClipTable clips;
  if (!stands.Ready() ||
      !tools::buildArenaFile("cam", "clip CDM04_SITIDL 0 5\nclip CDM04_CLAP1 6 11\nclip CDM04_STCHR1 12 17\n",
                             &clipFile, &error) ||
      !clips.Bind(clipFile.data(), static_cast<int32_t>(clipFile.size()))) {
    state.SkipWithError("the stands or the clips did not load");
    return;
  }
  CrowdControl::Init(stands.container->Persons(), stands.container->PersonCount(), &clips);
  CrowdControl::Update();
  const size_t before = mallinfo2().uordblks;
  for (auto _ : state) {
    CrowdControl::Update();
    if (CrowdControl::FrameCounter() % 200 == 0) CrowdControl::SetExcitement(0.9f);
  }
  state.counters["malloc_bytes_held"] = static_cast<double>(mallinfo2().uordblks - before);
  state.counters["persons"] = stands.container->PersonCount();
  CrowdControl::Shutdown();
}
BENCHMARK(BM_CrowdExcitement_Update)->Name("CrowdExcitement/Update")->Unit(benchmark::kMicrosecond);

}  // namespace
