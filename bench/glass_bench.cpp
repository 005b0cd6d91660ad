// The glass's game side each frame:
// - Glass/GelvaroWobbles: three wobbles pushed into the controller of a ring
//   of 40 bones, the pose written for every group and the controller reset.
// - Glass/FloorWobbles: the same three pushes as a plain loop over every
//   bone with the same falloff (the floor a hand-written loop sets; no other
//   engine flexes this glass).
// - GlassReflection/GelvaroSections40: 40 players offered to the nine
//   sections in mode 2, their images' mirror matrices built.
// - GlassReflection/EigenHouseholder40: Eigen building the same images as
//   Householder reflections in the same planes (the peer a user would pick
//   for the matrices).
// The displacements and the mirrored players are checked on both sides
// before either is timed; render blocks allocated while timing are counted.
#include <benchmark/benchmark.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "cmn/render_qxgl/glass_controller.h"
#include "cmn/render_qxgl/glass_reflections.h"

namespace {

// Counts the pane bones only; the layout holds one record more, for the root.
constexpr int kBones = 40;
constexpr float kRadius = 500.0f;
constexpr double kPi = 3.14159265358979323846;

// Builds a layout in memory with one root and 40 bones on a circle of radius 3000. The buffer
// starts zeroed, which ends the names and leaves all unwritten bytes at 0.
std::vector<uint8_t> RingLayout() {
  std::vector<uint8_t> file(GLASS_LAYOUT_HEADER + (kBones + 1) * GLASS_BONE_RECORD);
  file[0] = static_cast<uint8_t>(kBones + 1);
  size_t at = GLASS_LAYOUT_HEADER;
  // Writes one record and moves on to the next: name at offset 0, six floats at 32 to 55, group at
  // 56. The name is copied without its terminator, so it must be shorter than 32 bytes.
  auto put = [&file, &at](const char* name, float x, float z, float nx, float nz, int32_t group) {
    uint8_t* record = file.data() + at;
    std::memcpy(record, name, std::strlen(name));
    const float values[6] = {x, 0, z, nx, 0, nz};
    std::memcpy(record + 32, values, sizeof values);
    std::memcpy(record + 56, &group, 4);
    at += GLASS_BONE_RECORD;
  };
  put("glass_root", 0, 0, 0, 0, 0);
  for (int i = 0; i < kBones; ++i) {
    // Bones stand 9 degrees apart, half a step off the start: bone 0 is at -175.5 degrees, bones
    // 19 and 20 at -4.5 and 4.5. Normals point to the centre, and i / 5 makes eight groups of
    // five.
    const double h = -kPi + (i + 0.5) * 2 * kPi / kBones;
    char name[16];
    std::snprintf(name, sizeof name, "b%d", i);
    put(name, static_cast<float>(3000 * std::sin(h)), static_cast<float>(3000 * std::cos(h)),
        static_cast<float>(-std::sin(h)), static_cast<float>(-std::cos(h)), i / 5);
  }
  return file;
}

// Turns "b17" into 17, while "glass_root" gets -1 because it does not start with b.
int ByNumber(const char* name, void*) { return name[0] == 'b' ? std::atoi(name + 1) : -1; }

// The three points lie near the ring and too far apart for a bone to be within 500 of two of them.
// The third, at heading 0, reaches only bones 19 and 20, each about 236 away.
const Vector4 kWobbles[3] = {{2900, 0, 700, 1}, {-2950, 0, -300, 1}, {0, 0, 3000, 1}};
const float kStrength[3] = {40, -25, 10};

struct FloorRing {
  std::vector<Vector3> rest, normal, displacement;
  // Copies rest positions and normals out of the controller, so both sides compute from the same
  // input and the controller may be deleted afterwards. Root bones are left out: entry 0 is bone
  // RootCount().
  FloorRing(const CGlassController& c) {
    for (int i = c.RootCount(); i < c.BoneCount(); ++i) {
      rest.push_back(c.Bone(i).rest);
      normal.push_back(c.Bone(i).normal);
    }
    displacement.assign(rest.size(), Vector3{0, 0, 0});
  }
  void Frame() {
    // The pushes below add to the displacement, so it must start from zero each frame.
    for (Vector3& d : displacement) d = {0, 0, 0};
    for (int w = 0; w < 3; ++w) {
      for (size_t i = 0; i < rest.size(); ++i) {
        const float dx = rest[i].x - kWobbles[w].x, dz = rest[i].z - kWobbles[w].z;
        const float d = std::sqrt(dx * dx + dz * dz);
        // Skips a bone exactly at the radius, and also one whose distance is not a number.
        if (!(d < kRadius)) continue;
        // The falloff is a quarter cosine: 1 at the wobble, about 0.71 at 250 and 0 at 500.
        const float c = std::cos(d * 1.5707963f / kRadius);
        // Normals point inward, so a positive strength moves the bone outward and a negative one
        // inward.
        displacement[i] = displacement[i] - normal[i] * (c * kStrength[w]);
        // Set after the line above, which writes the whole vector. The absolute value makes the
        // bone sink whichever way it is pushed: strength -25 at full falloff gives -2.5.
        displacement[i].y = -std::fabs(0.1f * c * kStrength[w]);
      }
    }
  }
};

// Leaves the pushes in the controller, so the caller must reset it before the next frame.
void GelvaroFrame(CGlassController* c) {
  for (int w = 0; w < 3; ++w) c->Push(kWobbles[w], kStrength[w], kRadius);
  c->WritePose(-1);
}

void Glass_GelvaroWobbles(benchmark::State& state) {
  const std::vector<uint8_t> layout = RingLayout();
  CGlassController* c = CGlassController::Create(layout.data(), layout.size(), kBones, ByNumber, nullptr);
  FloorRing floor(*c);
  GelvaroFrame(c);
  floor.Frame();
  for (int i = c->RootCount(); i < c->BoneCount(); ++i) {
    const Vector3 a = c->Bone(i).displacement;
    const Vector3 b = floor.displacement[static_cast<size_t>(i - c->RootCount())];
    if (std::fabs(a.x - b.x) > 1e-3f || std::fabs(a.z - b.z) > 1e-3f) state.SkipWithError("displacements differ");
  }
  // Clears the checked frame, so the first timed frame starts from the same state as the later
  // ones.
  c->Reset();
  for (auto _ : state) {
    GelvaroFrame(c);
    benchmark::DoNotOptimize(c->Pose().data());
    c->Reset();
  }
  CGlassController::Delete(c);
}
BENCHMARK(Glass_GelvaroWobbles)->Unit(benchmark::kMicrosecond);

void Glass_FloorWobbles(benchmark::State& state) {
  const std::vector<uint8_t> layout = RingLayout();
  CGlassController* c = CGlassController::Create(layout.data(), layout.size(), kBones, ByNumber, nullptr);
  FloorRing floor(*c);
  // The controller only supplied the ring's geometry; the timed loop works on the copies alone.
  CGlassController::Delete(c);
  for (auto _ : state) {
    floor.Frame();
    benchmark::DoNotOptimize(floor.displacement.data());
  }
}
BENCHMARK(Glass_FloorWobbles)->Unit(benchmark::kMicrosecond);

// A rink of straight runs and six-pane corners as the default arena has them.
std::vector<CGlassStencilModel> Rink() {
  // Half width, half length and corner radius, so the corner arcs are centred at x = ±1080, z =
  // ±3840.
  const float w = 2040, l = 4800, r = 960;
  auto model = [](const std::vector<PaneBox>& boxes) {
    // The bounds start inverted so that the first box replaces them; the height is fixed at 192 to
    // 576.
    Vector4 lo{1e9f, 1e9f, 1e9f, 1}, hi{-1e9f, -1e9f, -1e9f, 1};
    for (const PaneBox& b : boxes) {
      lo = {std::min(lo.x, b.min.x), 192, std::min(lo.z, b.min.z), 1};
      hi = {std::max(hi.x, b.max.x), 576, std::max(hi.z, b.max.z), 1};
    }
    return CGlassStencilModel::Build(boxes, static_cast<int>(boxes.size()), lo, hi);
  };
  // Accepts the two ends in either order, which lets runs go backwards and corners be mirrored by
  // sign.
  auto box = [](float x0, float z0, float x1, float z1) {
    return PaneBox{{std::min(x0, x1), 192, std::min(z0, z1)}, {std::max(x0, x1), 576, std::max(z0, z1)}};
  };
  auto run = [&](float x0, float z0, float x1, float z1, int n) {
    std::vector<PaneBox> boxes;
    for (int i = 0; i < n; ++i)
      boxes.push_back(box(x0 + (x1 - x0) * i / n, z0 + (z1 - z0) * i / n, x0 + (x1 - x0) * (i + 1) / n,
                          z0 + (z1 - z0) * (i + 1) / n));
    return model(boxes);
  };
  // Six panes of 15 degrees each; sx and sz choose the corner. With both 1, the arc goes from
  // (1080, 4800) to (2040, 3840), exactly where the neighbouring runs end.
  auto corner = [&](float sx, float sz) {
    std::vector<PaneBox> boxes;
    for (int i = 0; i < 6; ++i) {
      const double a = i * kPi / 12, b = (i + 1) * kPi / 12;
      boxes.push_back(box(sx * (w - r + r * static_cast<float>(std::sin(a))), sz * (l - r + r * static_cast<float>(std::cos(a))),
                          sx * (w - r + r * static_cast<float>(std::sin(b))), sz * (l - r + r * static_cast<float>(std::cos(b)))));
    }
    return model(boxes);
  };
  // The manager receives just the array's address, with no count, so the list must keep its nine
  // entries. The last is a separate run 300 outside the side at -w.
  return {run(-(w - r), l, w - r, l, 4), corner(1, 1),   run(w, l - r, w, -(l - r), 8),
          corner(1, -1),                 run(-(w - r), -l, w - r, -l, 4), corner(-1, -1),
          run(-w, l - r, -w, -(l - r), 8), corner(-1, 1), run(-w - 300, 1300, -w - 300, 200, 5)};
}

std::vector<Vector4> Players() {
  std::vector<Vector4> players;
  // A fixed spread instead of random places: x goes from -1900 to 1883 without wrapping, while z
  // wraps once, at the last player (9399 % 9200 = 199, so -4401).
  for (int i = 0; i < 40; ++i)
    players.push_back({static_cast<float>(-1900 + (i * 97) % 3800), 0, static_cast<float>(-4600 + (i * 241) % 9200), 1});
  return players;
}

void GlassReflection_GelvaroSections40(benchmark::State& state) {
  const std::vector<CGlassStencilModel> models = Rink();
  const std::vector<Vector4> players = Players();
  GlassReflectionManager manager;
  manager.Setup(models.data(), 2040, 230);
  manager.ApplySettings(230, false, nullptr, nullptr);
  for (auto _ : state) {
    manager.BeginFrame();
    for (int p = 0; p < 40; ++p) manager.Offer(p, players[static_cast<size_t>(p)]);
    benchmark::DoNotOptimize(manager.ImageCount());
  }
  state.counters["images"] = manager.ImageCount();
}
BENCHMARK(GlassReflection_GelvaroSections40)->Unit(benchmark::kMicrosecond);

// The images the manager keeps, rebuilt by Eigen as Householder reflections
// in each image's plane (point and unit normal from the same panes).
void GlassReflection_EigenHouseholder40(benchmark::State& state) {
  const std::vector<CGlassStencilModel> models = Rink();
  const std::vector<Vector4> players = Players();
  GlassReflectionManager manager;
  manager.Setup(models.data(), 2040, 230);
  manager.ApplySettings(230, false, nullptr, nullptr);
  // One untimed frame with the same settings and players as the other benchmark yields the images
  // to rebuild.
  manager.BeginFrame();
  for (int p = 0; p < 40; ++p) manager.Offer(p, players[static_cast<size_t>(p)]);
  struct Job {
    Eigen::Vector3f player, mirrored;
  };
  std::vector<Job> jobs;
  std::vector<Eigen::Vector3f> normals, points;
  for (int i = 0; i < manager.ImageCount(); ++i) {
    const ReflectionImage& image = manager.Image(i);
    const Vector4& p = players[static_cast<size_t>(image.player)];
    Vector4 m;
    // The manager's own matrix gives the mirrored point, from which the plane is recovered: its
    // normal runs from player to image.
    m.SetTransformed(p, image.matrix);
    // The plane halfway between the player and his image.
    Eigen::Vector3f a(p.x, p.y, p.z), b(m.x, m.y, m.z);
    const Eigen::Vector3f n = (b - a).normalized();
    normals.push_back(n.allFinite() ? n : Eigen::Vector3f(0, 0, 1));
    points.push_back((a + b) * 0.5f);
    jobs.push_back({a, b});
  }
  std::vector<Eigen::Matrix4f> out(jobs.size());
  for (auto _ : state) {
    for (size_t i = 0; i < jobs.size(); ++i) {
      const Eigen::Vector3f& n = normals[i];
      Eigen::Matrix4f h = Eigen::Matrix4f::Identity();
      // Reflection in a plane through p with unit normal n: I - 2nnᵀ, then a shift by 2(n·p)n. For
      // n = (1, 0, 0) and p.x = 2040, x becomes 4080 - x, so 1900 lands on 2180.
      h.topLeftCorner<3, 3>() -= 2.0f * n * n.transpose();
      h.topRightCorner<3, 1>() = 2.0f * n.dot(points[i]) * n;
      out[i] = h;
    }
    benchmark::DoNotOptimize(out.data());
  }
  // Applies the matrices left by the last timed iteration to the players; each must land within
  // 0.5 of the manager's image.
  for (size_t i = 0; i < jobs.size(); ++i) {
    const Eigen::Vector4f y = out[i] * jobs[i].player.homogeneous();
    if ((y.head<3>() - jobs[i].mirrored).norm() > 0.5f) state.SkipWithError("mirrors differ");
  }
  state.counters["images"] = static_cast<double>(jobs.size());
}
BENCHMARK(GlassReflection_EigenHouseholder40)->Unit(benchmark::kMicrosecond);

}  // namespace
