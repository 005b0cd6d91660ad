// The matrix product and the array transforms: plain form, SSE form and
// Eigen doing the same row-vector work (v·M, row-major matrices). Each Eigen
// result is checked against ours before it is timed.
#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <cmath>
#include <vector>

#include "platform/math/math_kernels.h"

namespace {

// Fills the sixteen entries with -1.5 to 2.25 in steps of 0.25. All are exact in binary floating
// point, and the last row, 1.5, 1.75, 2.0, 2.25, makes the translation nonzero.
Matrix4 Sample() {
  Matrix4 m;
  for (int k = 0; k < 16; ++k) m.m[k] = 0.25f * k - 1.5f;
  return m;
}

// The kernel is a template argument, so each registration gets its own instantiation that calls a
// fixed function instead of going through a runtime pointer.
template <void (*Matmul)(const float*, const float*, float*)>
void BM_Matmul(benchmark::State& state) {
  const Matrix4 a = Sample();
  Matrix4 b = Sample();
  for (auto _ : state) {
    // The output is also the right operand, so each product depends on the one before it, and the
    // kernel must give the right result when the two overlap.
    Matmul(a.m, b.m, b.m);
    benchmark::DoNotOptimize(b);
  }
}
BENCHMARK(BM_Matmul<mathkernel::MatmulPlain>)->Name("Matmul/plain");
BENCHMARK(BM_Matmul<mathkernel::MatmulSse>)->Name("Matmul/sse");

template <void (*Transform)(const Vector3*, const Matrix4&, Vector3*, int)>
void BM_TransformPoints(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  std::vector<Vector3> points(count, Vector3{1.0f, 2.0f, 3.0f}), out(count);
  const Matrix4 m = Sample();
  for (auto _ : state) {
    Transform(points.data(), m, out.data(), count);
    benchmark::DoNotOptimize(out.data());
  }
  // Counts points rather than calls, so the runs with 64 and 1024 points can be compared as points
  // per second.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TransformPoints<mathkernel::TransformPoints>)->Name("TransformPoints")->Arg(64)->Arg(1024);

template <void (*Transform)(const Vector4*, const Matrix4&, Vector4*, int)>
void BM_TransformVectors4(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  // With w at 1 the matrix's last row is added in full to every result.
  std::vector<Vector4> vectors(count, Vector4{1.0f, 2.0f, 3.0f, 1.0f}), out(count);
  const Matrix4 m = Sample();
  for (auto _ : state) {
    Transform(vectors.data(), m, out.data(), count);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TransformVectors4<mathkernel::TransformVectors4Plain>)->Name("TransformVectors4/plain")->Arg(1024);
BENCHMARK(BM_TransformVectors4<mathkernel::TransformVectors4Sse>)->Name("TransformVectors4/sse")->Arg(1024);

using EigenMatrix4 = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;
using EigenRows3 = Eigen::Matrix<float, Eigen::Dynamic, 3, Eigen::RowMajor>;
using EigenRows4 = Eigen::Matrix<float, Eigen::Dynamic, 4, Eigen::RowMajor>;

// The tolerance is absolute near zero and relative for large values, scaled by the first array:
// 0.001 is allowed at 0, and 0.101 at 100.
bool near(const float* a, const float* b, size_t count) {
  for (size_t i = 0; i < count; ++i)
    if (std::fabs(a[i] - b[i]) > 1e-3f * (1.0f + std::fabs(a[i]))) return false;
  return true;
}

void BM_Matmul_Eigen(benchmark::State& state) {
  const Matrix4 sample = Sample();
  const EigenMatrix4 a = Eigen::Map<const EigenMatrix4>(sample.m);
  EigenMatrix4 b = a;
  Matrix4 ours;
  mathkernel::MatmulPlain(sample.m, sample.m, ours.m);
  EigenMatrix4 check = a * a;
  // The check comes before the loop because a skipped state makes the loop run no iterations, so a
  // differing product is never timed.
  if (!near(check.data(), ours.m, 16)) state.SkipWithError("Eigen's product differs");
  for (auto _ : state) {
    // Without noalias() Eigen evaluates the product into a temporary first, which keeps b correct
    // on both sides.
    b = a * b;
    benchmark::DoNotOptimize(b.data());
  }
}
BENCHMARK(BM_Matmul_Eigen)->Name("Matmul/Eigen");

void BM_TransformPoints_Eigen(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Matrix4 m = Sample();
  const EigenMatrix4 em = Eigen::Map<const EigenMatrix4>(m.m);
  EigenRows3 points(count, 3), out(count, 3);
  // The rows vary and repeat every 35 points; row 8, for example, is (2, 2, 0).
  for (int i = 0; i < count; ++i) points.row(i) << 1.0f + i % 7, 2.0f, 3.0f - i % 5;
  std::vector<Vector3> ours(count);
  // Reading the rows as Vector3 relies on row-major storage and on Vector3 being three packed
  // floats.
  mathkernel::TransformPoints(reinterpret_cast<const Vector3*>(points.data()), m, ours.data(), count);
  // Treats each point as having w = 1 and ignores the fourth column. Row 0, (1, 2, 3), gets x =
  // -1.5 - 1 + 1.5 + 1.5 = 0.5.
  out.noalias() = (points * em.topLeftCorner<3, 3>()).rowwise() + em.row(3).head<3>();
  if (!near(out.data(), &ours[0].x, static_cast<size_t>(count) * 3)) state.SkipWithError("Eigen's points differ");
  for (auto _ : state) {
    out.noalias() = (points * em.topLeftCorner<3, 3>()).rowwise() + em.row(3).head<3>();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TransformPoints_Eigen)->Name("TransformPoints/Eigen")->Arg(64)->Arg(1024);

void BM_TransformVectors4_Eigen(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  const Matrix4 m = Sample();
  const EigenMatrix4 em = Eigen::Map<const EigenMatrix4>(m.m);
  EigenRows4 vectors(count, 4), out(count, 4);
  for (int i = 0; i < count; ++i) vectors.row(i) << 1.0f + i % 7, 2.0f, 3.0f - i % 5, 1.0f;
  std::vector<Vector4> ours(count);
  mathkernel::TransformVectors4Plain(reinterpret_cast<const Vector4*>(vectors.data()), m, ours.data(), count);
  // noalias() lets Eigen write straight into out, which is valid because out shares no storage
  // with vectors or em.
  out.noalias() = vectors * em;
  if (!near(out.data(), &ours[0].x, static_cast<size_t>(count) * 4)) state.SkipWithError("Eigen's vectors differ");
  for (auto _ : state) {
    out.noalias() = vectors * em;
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TransformVectors4_Eigen)->Name("TransformVectors4/Eigen")->Arg(1024);

}  // namespace
