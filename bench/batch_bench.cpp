// Immediate batches on the library's device (llvmpipe, rasteriser threads
// fixed): a triangle list of 15,999 vertices added one at a time through
// QXGL::PrimitiveBatch and flushed, beside the same vertices drawn by one
// DrawPrimitiveUP of the device in the state the batch leaves (the floor);
// and 1,000 small flushes of one triangle each a frame, beside 1,000 direct
// draws. Every frame is cleared and presented; each pair's last frames must
// give the same pixels (checksum of the back buffer).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "library_device.h"
#include "qxgl/batches/primitive_batch.h"
#include "qxgl/effects/viewport.h"

namespace {

constexpr int kSize = 256;
constexpr uint32_t kListVertices = 15999, kSmallFlushes = 1000;

// Small triangles over the target in a grid, coloured by place.
std::vector<QXGL::BatchVertex> Triangles(uint32_t vertexCount) {
  std::vector<QXGL::BatchVertex> vertices;
  const uint32_t triangles = vertexCount / 3;
  uint32_t side = 1;
  while (side * side < triangles) ++side;
  const float step = 2.0f / static_cast<float>(side);
  for (uint32_t t = 0; t < triangles; ++t) {
    const float x = -1.0f + step * static_cast<float>(t % side), y = -1.0f + step * static_cast<float>(t / side);
    const uint32_t colour = 0xFF000000u | ((t * 2654435761u) & 0xFFFFFFu);
    vertices.push_back({x, y, 0.5f, colour});
    vertices.push_back({x + step, y, 0.5f, colour});
    vertices.push_back({x, y + step, 0.5f, colour});
  }
  return vertices;
}

// Checksums of the last frames of each side, by pair.
uint64_t& BatchChecksum(int pair) {
  static uint64_t checksums[2] = {};
  return checksums[pair];
}

// Runs the frames; the batch side records its checksum, the floor side
// checks its own against it when the batch side ran first.
template <typename Draw>
void RunFrames(benchmark::State& state, int pair, bool batchSide, uint32_t vertexCount, Draw draw) {
  benchlib::LibraryDevice library(kSize);
  if (!library.Ready()) {
    state.SkipWithError("no library device");
    return;
  }
  QXGL::ViewPort::SetViewMatrices(g_IdentityMatrix4, g_IdentityMatrix4);
  const std::vector<QXGL::BatchVertex> vertices = Triangles(vertexCount);
  QXGL::PrimitiveBatch batch;
  batch.Init();
  batch.SetPrimitiveType(D3D8::D3DPT_TRIANGLELIST);
  // One flush first, so that the floor draws in the state the batch sets.
  library.BeginFrame();
  for (uint32_t v = 0; v < 3; ++v) {
    const QXGL::BatchVertex& at = vertices[v];
    batch.AddVertex({at.x, at.y, at.z, 1.0f}, at.colour);
  }
  batch.Flush();
  library.EndFrame();
  for (auto _ : state) {
    library.BeginFrame();
    draw(batch, vertices);
    library.EndFrame();
  }
  const uint64_t checksum = library.Checksum();
  if (batchSide) {
    BatchChecksum(pair) = checksum;
  } else if (BatchChecksum(pair) && BatchChecksum(pair) != checksum) {
    state.SkipWithError("the floor's pixels differ from the batch's");
  }
  state.counters["vertices"] = static_cast<double>(vertices.size());
  state.SetItemsProcessed(state.iterations());
}

void AddAll(QXGL::PrimitiveBatch& batch, const std::vector<QXGL::BatchVertex>& vertices, size_t from, size_t to) {
  for (size_t v = from; v < to; ++v) {
    const QXGL::BatchVertex& at = vertices[v];
    batch.AddVertex({at.x, at.y, at.z, 1.0f}, at.colour);
    if (v % 3 == 2) batch.EndPrimitive();
  }
}

void BM_BatchList_Gelvaro(benchmark::State& state) {
  RunFrames(state, 0, true, kListVertices, [](QXGL::PrimitiveBatch& batch, const std::vector<QXGL::BatchVertex>& v) {
    AddAll(batch, v, 0, v.size());
    batch.Flush();
  });
}

void BM_BatchList_D3D8DrawPrimitiveUP(benchmark::State& state) {
  RunFrames(state, 0, false, kListVertices, [](QXGL::PrimitiveBatch&, const std::vector<QXGL::BatchVertex>& v) {
    QXGL::GetD3DDevice()->DrawPrimitiveUP(D3D8::D3DPT_TRIANGLELIST, static_cast<uint32_t>(v.size() / 3), v.data(),
                                          sizeof(QXGL::BatchVertex));
  });
}

void BM_BatchSmallFlushes_Gelvaro(benchmark::State& state) {
  RunFrames(state, 1, true, 3 * kSmallFlushes,
            [](QXGL::PrimitiveBatch& batch, const std::vector<QXGL::BatchVertex>& v) {
              for (size_t t = 0; t < v.size(); t += 3) {
                AddAll(batch, v, t, t + 3);
                batch.Flush();
              }
            });
  state.counters["draws_per_frame"] = kSmallFlushes;
}

void BM_BatchSmallFlushes_D3D8DrawPrimitiveUP(benchmark::State& state) {
  RunFrames(state, 1, false, 3 * kSmallFlushes, [](QXGL::PrimitiveBatch&, const std::vector<QXGL::BatchVertex>& v) {
    for (size_t t = 0; t < v.size(); t += 3)
      QXGL::GetD3DDevice()->DrawPrimitiveUP(D3D8::D3DPT_TRIANGLELIST, 1, &v[t], sizeof(QXGL::BatchVertex));
  });
  state.counters["draws_per_frame"] = kSmallFlushes;
}

}  // namespace

BENCHMARK(BM_BatchList_Gelvaro)->UseRealTime();
BENCHMARK(BM_BatchList_D3D8DrawPrimitiveUP)->UseRealTime();
BENCHMARK(BM_BatchSmallFlushes_Gelvaro)->UseRealTime();
BENCHMARK(BM_BatchSmallFlushes_D3D8DrawPrimitiveUP)->UseRealTime();
