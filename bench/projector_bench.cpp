// The viewport's projector mapping 10,000 points to the screen, beside Eigen
// doing the same row-vector transforms (model x view x projection-to-screen)
// and the divide by w. Both outputs are checked against each other before
// either is timed.
#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <cmath>
#include <random>
#include <vector>

#include "lib/cmn/render_qxgl/viewport.h"

namespace {

constexpr int kPoints = 10000;

using EigenMatrix4 = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;
using EigenRows4 = Eigen::Matrix<float, Eigen::Dynamic, 4, Eigen::RowMajor>;

// Both benchmarks build their own copy, and the fixed seed gives them the same points.
struct Workload {
  CRenderProjector projector{nullptr};
  Matrix4 model = g_IdentityMatrix4;
  std::vector<float> points;

  Workload() {
    // A camera 500 units back along z, a 60-degree perspective and a 640 x 480 screen.
    projector.view = Matrix4{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 500, 1}};
    // 0.5236 radians is 30 degrees, half the field of view, so f is about 1.732. The 0.75 below is
    // 480 / 640.
    const float f = 1.0f / std::tan(0.5236f), n = 10.0f, far = 5000.0f;
    const Matrix4 projection{{f * 0.75f, 0, 0, 0, 0, f, 0, 0, 0, 0, far / (far - n), 1, 0, 0, -n * far / (far - n), 0}};
    // Maps x from -1..1 to 0..640 and flips y, so that 1 becomes row 0; depth changes sign.
    const Matrix4 screen{{320, 0, 0, 0, 0, -240, 0, 0, 0, 0, -1, 0, 320, 240, 0, 1}};
    projection.Multiply(projector.projectionToScreen, screen);
    model = Matrix4{{0.8f, 0.6f, 0, 0, -0.6f, 0.8f, 0, 0, 0, 0, 1, 0, 10, -20, 30, 1}};
    std::mt19937 random(7);
    std::uniform_real_distribution<float> spread(-300.0f, 300.0f);
    points.resize(4 * kPoints);
    for (int i = 0; i < kPoints; ++i) {
      points[4 * i] = spread(random);
      points[4 * i + 1] = spread(random);
      points[4 * i + 2] = spread(random);
      points[4 * i + 3] = 1.0f;
    }
  }
  void Ours(float* out) const { projector.Project(1, points.data(), out, &model, kPoints, false); }
  EigenMatrix4 Combined() const {
    Matrix4 toView, toScreen;
    model.Multiply(toView, projector.view);
    toView.Multiply(toScreen, projector.projectionToScreen);
    // The map only views toScreen's floats. Returning a matrix by value copies them before the
    // local goes away.
    return Eigen::Map<const EigenMatrix4>(toScreen.m);
  }
  static void EigenProject(const Eigen::Map<const EigenRows4>& in, const EigenMatrix4& m, EigenRows4& s, float* out) {
    // The product goes to scratch first because the divide needs w for all three columns. noalias
    // spares a temporary, which is valid as s overlaps neither input.
    s.noalias() = in * m;
    Eigen::Map<EigenRows4> o(out, kPoints, 4);
    o.leftCols<3>() = s.leftCols<3>().array().colwise() / s.col(3).array();
    // Matches compares the fourth value too, so w is written as 1 after the divide.
    o.col(3).setOnes();
  }
};

bool Matches(const std::vector<float>& a, const std::vector<float>& b) {
  // The tolerance grows with the value: 0.001 near zero, about 0.64 at 640.
  for (size_t i = 0; i < a.size(); ++i)
    if (std::fabs(a[i] - b[i]) > 1e-3f * (1.0f + std::fabs(a[i]))) return false;
  return true;
}

void BM_Project_Gelvaro_Projector(benchmark::State& state) {
  const Workload work;
  std::vector<float> out(4 * kPoints), check(4 * kPoints);
  EigenRows4 scratch(kPoints, 4);
  work.Ours(out.data());
  Workload::EigenProject(Eigen::Map<const EigenRows4>(work.points.data(), kPoints, 4), work.Combined(), scratch,
                         check.data());
  // Once an error is set, the timing loop below runs no passes.
  if (!Matches(out, check)) state.SkipWithError("the projector and Eigen differ");
  for (auto _ : state) {
    work.Ours(out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Project_Gelvaro_Projector);

void BM_Project_Eigen(benchmark::State& state) {
  const Workload work;
  std::vector<float> out(4 * kPoints), check(4 * kPoints);
  // Sized before the loop, so no pass has to allocate it.
  EigenRows4 scratch(kPoints, 4);
  const Eigen::Map<const EigenRows4> in(work.points.data(), kPoints, 4);
  work.Ours(check.data());
  Workload::EigenProject(in, work.Combined(), scratch, out.data());
  if (!Matches(check, out)) state.SkipWithError("Eigen and the projector differ");
  for (auto _ : state) {
    // The model, view and projection-to-screen product is part of the work, as in the projector.
    Workload::EigenProject(in, work.Combined(), scratch, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kPoints);
}
BENCHMARK(BM_Project_Eigen);

}  // namespace
