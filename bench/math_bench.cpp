// The matrix product and the array transforms, plain form against SSE form.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/math/math_kernels.h"

namespace {

Matrix4 Sample() {
  Matrix4 m;
  for (int k = 0; k < 16; ++k) m.m[k] = 0.25f * k - 1.5f;
  return m;
}

template <void (*Matmul)(const float*, const float*, float*)>
void BM_Matmul(benchmark::State& state) {
  const Matrix4 a = Sample();
  Matrix4 b = Sample();
  for (auto _ : state) {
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
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_TransformPoints<mathkernel::TransformPoints>)->Name("TransformPoints")->Arg(64)->Arg(1024);

template <void (*Transform)(const Vector4*, const Matrix4&, Vector4*, int)>
void BM_TransformVectors4(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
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

}  // namespace
