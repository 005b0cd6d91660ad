// Skinning: the palette build (50 bones, 120 entries of three, two and one
// matrices) and the transform of 10,000 vertices with normals, plain and
// SSE, beside Eigen doing the same blends and row-vector transforms on the
// same data. Eigen's results are checked against ours before they are timed.
#include <benchmark/benchmark.h>

#include <Eigen/Core>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <vector>

#include "qxgl/methods/skinning.h"

namespace {

using EigenMatrix4 = Eigen::Matrix<float, 4, 4, Eigen::RowMajor>;
using EigenRow4 = Eigen::Matrix<float, 1, 4>;

// Fills one random scene of bones, palette entries and vertex records, then times the palette
// build and the vertex transform through QXGL and through Eigen. Shared() makes the scene on first
// use and points the global palette layout at its entries, so a benchmark must call it before
// QXGL::BuildPalette. The vertex records name palette entries, not bones, so a palette has to be
// built before vertices are skinned. EigenAgrees runs both sides once outside the timed loops, and
// the Eigen benchmarks stop with an error when it fails.
constexpr uint32_t kBones = 50, kThree = 40, kTwo = 40, kOne = 40, kVertices = 10000;

struct Data {
  std::vector<Matrix4> bones;
  std::vector<uint32_t> entries;
  std::vector<float> records, out;  // 8 floats a vertex: position, bone, normal, one word
  Data() {
    std::mt19937 random(42);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    bones.resize(kBones);
    for (Matrix4& bone : bones)
      for (float& element : bone.m) element = value(random);
    // Each word packs a float weight and a bone index: the weights are 0.25, 0.5, 0.75 and 0.25
    // for i = 0 to 3, their low 8 bits are cleared, and an index from 0 to 49 goes there. An entry
    // takes four words even when its blend reads fewer, so entry k starts at word 4 * k.
    for (uint32_t k = 0; k < kThree + kTwo + kOne; ++k)
      for (int i = 0; i < 4; ++i)
        entries.push_back((std::bit_cast<uint32_t>(0.25f + 0.25f * (i % 3)) & ~0xFFu) | (random() % kBones));
    records.resize(8 * kVertices);
    for (uint32_t v = 0; v < kVertices; ++v) {
      float* r = &records[8 * v];
      for (int i : {0, 1, 2, 4, 5, 6}) r[i] = value(random);
      // A palette entry number from 0 to 119 kept as a float. Whole numbers this small are exact,
      // so the cast in EigenSkin gets the same entry back.
      r[3] = static_cast<float>(random() % (kThree + kTwo + kOne));
      r[7] = 0.0f;
    }
    out = records;
    // The global layout is given a pointer into this object's vector, so entries must not grow
    // afterwards. The counts split the entries in order: 0 to 39 blend three bones, 40 to 79 blend
    // two, 80 to 119 take one.
    QXGL::PaletteLayout& layout = QXGL::Palette().layout;
    layout.entries = entries.data();
    layout.entryCount = kThree + kTwo + kOne;
    layout.counts[0] = kThree;
    layout.counts[1] = kTwo;
    layout.counts[2] = kOne;
  }
};

Data& Shared() {
  static Data data;
  return data;
}

// Eigen's palette: the same blends of row-major matrices, singles transposed.
void EigenPalette(const Data& d, std::vector<EigenMatrix4>& palette) {
  const auto bone = [&](uint32_t word) { return Eigen::Map<const EigenMatrix4>(d.bones[word & 0xFF].m); };
  // The whole word is read as the weight, bone bits included. They sit at the low end of the
  // mantissa: index 49 on a weight of 0.25 adds only about 0.0000015.
  const auto weight = [](uint32_t word) { return std::bit_cast<float>(word); };
  for (uint32_t k = 0; k < kThree + kTwo + kOne; ++k) {
    const uint32_t* e = &d.entries[4 * k];
    if (k < kThree) palette[k] = weight(e[0]) * bone(e[0]) + weight(e[1]) * bone(e[1]) + weight(e[2]) * bone(e[2]);
    else if (k < kThree + kTwo) palette[k] = weight(e[0]) * bone(e[0]) + weight(e[1]) * bone(e[1]);
    else palette[k] = bone(e[0]).transpose();
  }
}

void EigenSkin(const Data& d, const std::vector<EigenMatrix4>& palette, float* out) {
  for (uint32_t v = 0; v < kVertices; ++v) {
    const float* r = &d.records[8 * v];
    const EigenMatrix4& m = palette[static_cast<uint32_t>(r[3])];
    // A w of 1 adds the matrix's fourth row to the position; the normal's w of 0 leaves that row
    // out.
    const EigenRow4 p = EigenRow4(r[0], r[1], r[2], 1.0f) * m;
    const EigenRow4 n = EigenRow4(r[4], r[5], r[6], 0.0f) * m;
    float* o = out + 8 * v;
    // The transformed w overwrites the palette number, so the output can't serve as input records
    // again.
    o[0] = p[0], o[1] = p[1], o[2] = p[2], o[3] = p[3];
    o[4] = n[0], o[5] = n[1], o[6] = n[2], o[7] = r[7];
  }
}

// False (printed) when Eigen's palette or vertices differ from ours.
bool EigenAgrees() {
  Data& d = Shared();
  if (!QXGL::BuildPalette(d.bones.data(), kBones, true)) return false;
  std::vector<EigenMatrix4> palette(kThree + kTwo + kOne);
  EigenPalette(d, palette);
  // Element e is row e / 4, column e % 4: e = 7 is row 1, column 3.
  for (uint32_t k = 0; k < palette.size(); ++k)
    for (int e = 0; e < 16; ++e)
      if (std::fabs(palette[k](e / 4, e % 4) - QXGL::Palette().matrices[k].m[e]) > 1e-5f) {
        std::fprintf(stderr, "skinning bench: Eigen's palette entry %u differs\n", k);
        return false;
      }
  std::vector<float> eigen(8 * kVertices);
  EigenSkin(d, palette, eigen.data());
  QXGL::SkinVertices(reinterpret_cast<const uint8_t*>(d.records.data()), 32, reinterpret_cast<uint8_t*>(d.out.data()),
                     32, kVertices, true, true);
  // The index counts floats, eight to a vertex: word 20 is the normal's x of vertex 2.
  for (size_t i = 0; i < eigen.size(); ++i)
    if (std::fabs(eigen[i] - d.out[i]) > 1e-4f) {
      std::fprintf(stderr, "skinning bench: Eigen's vertex word %zu differs\n", i);
      return false;
    }
  return true;
}

void BM_PaletteBuild(benchmark::State& state) {
  Data& d = Shared();
  const bool sse = state.range(0) != 0;
  for (auto _ : state) {
    QXGL::BuildPalette(d.bones.data(), kBones, sse);
    benchmark::DoNotOptimize(QXGL::Palette().matrices);
  }
}
BENCHMARK(BM_PaletteBuild)->Name("SkinningPalette/gelvaro_plain")->Arg(0);
BENCHMARK(BM_PaletteBuild)->Name("SkinningPalette/gelvaro_sse")->Arg(1);

void BM_PaletteEigen(benchmark::State& state) {
  if (!EigenAgrees()) {
    state.SkipWithError("Eigen disagrees");
    return;
  }
  std::vector<EigenMatrix4> palette(kThree + kTwo + kOne);
  for (auto _ : state) {
    EigenPalette(Shared(), palette);
    benchmark::DoNotOptimize(palette.data());
  }
}
BENCHMARK(BM_PaletteEigen)->Name("SkinningPalette/eigen");

void BM_Skin(benchmark::State& state) {
  Data& d = Shared();
  const bool sse = state.range(0) != 0;
  // Built once before the loop, so that only the vertex transform is timed.
  QXGL::BuildPalette(d.bones.data(), kBones, sse);
  for (auto _ : state) {
    QXGL::SkinVertices(reinterpret_cast<const uint8_t*>(d.records.data()), 32,
                       reinterpret_cast<uint8_t*>(d.out.data()), 32, kVertices, true, sse);
    benchmark::DoNotOptimize(d.out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_Skin)->Name("SkinVertices/gelvaro_plain")->Arg(0);
BENCHMARK(BM_Skin)->Name("SkinVertices/gelvaro_sse")->Arg(1);

void BM_SkinEigen(benchmark::State& state) {
  if (!EigenAgrees()) {
    state.SkipWithError("Eigen disagrees");
    return;
  }
  Data& d = Shared();
  std::vector<EigenMatrix4> palette(kThree + kTwo + kOne);
  EigenPalette(d, palette);
  std::vector<float> out(8 * kVertices);
  for (auto _ : state) {
    EigenSkin(d, palette, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinEigen)->Name("SkinVertices/eigen");

}  // namespace
