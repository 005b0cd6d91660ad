// Texture image operations in MB/s beside memcpy of the same bytes (the
// floor; no library works on these entries): the DXT3 overlay of a 512 x 512
// entry and the mip chain of a 512 x 512 8888 entry. Each result is checked
// before it is timed.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"

namespace {

constexpr int kSide = 512;

// An entry of the type with every pixel byte set to fill, owned by a texture.
CTexture* NewTexture(int type, int mips, uint8_t fill) {
  const int64_t pixels = SHAPE_imagebytes(type, kSide, kSide, mips);
  Shape* entry = SHAPE_allocate("bench", "bench entry", 16 + pixels, 0);
  if (!entry) return nullptr;
  std::memset(entry, 0, 16);
  entry->codeNext = static_cast<uint32_t>(type);
  entry->width = entry->height = kSide;
  entry->setMips(mips);
  std::memset(SHAPE_pixels(entry), fill, static_cast<size_t>(pixels));
  CTexture* texture = RENDER_New<CTexture>("CTexture");
  if (texture) texture->Init(entry, "bnch", true);
  return texture;
}

bool StartMemory() { return CNSMem::Init() && (CNSMem::Get(0), true); }

void BM_TextureOverlayDxt3_Gelvaro(benchmark::State& state) {
  if (!StartMemory()) return state.SkipWithError("no memory");
  CTexture* destination = NewTexture(SHAPE_DXT3, 0, 0x00);
  CTexture* source = NewTexture(SHAPE_DXT3, 0, 0x11);
  const size_t bytes = static_cast<size_t>(CTexture::ImageSize(source->GetEntry()));
  RenderTextureBlit(destination, source, 0.0f, 0.0f, 2);
  if (std::memcmp(SHAPE_pixels(destination->GetEntry()), SHAPE_pixels(source->GetEntry()), bytes) != 0)
    state.SkipWithError("the overlay did not write every block");
  for (auto _ : state) {
    RenderTextureBlit(destination, source, 0.0f, 0.0f, 2);
    benchmark::DoNotOptimize(SHAPE_pixels(destination->GetEntry()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  RENDER_Delete(source);
  RENDER_Delete(destination);
}
BENCHMARK(BM_TextureOverlayDxt3_Gelvaro);

void BM_TextureMipmapped8888_Gelvaro(benchmark::State& state) {
  if (!StartMemory()) return state.SkipWithError("no memory");
  CTexture* texture = NewTexture(SHAPE_8888, 0, 0x40);
  const size_t bytes = static_cast<size_t>(CTexture::ImageSize(texture->GetEntry()));
  CTexture* check = CTexture::Mipmapped(texture, -1);
  if (!check || check->GetEntry()->mips() != 9 || SHAPE_getpixel(check->GetEntry(), 0, 0, 9) != 0x40404040u)
    state.SkipWithError("the chain is not nine levels of the same colour");
  RENDER_Delete(check);
  for (auto _ : state) {
    CTexture* mipped = CTexture::Mipmapped(texture, -1);
    benchmark::DoNotOptimize(mipped);
    RENDER_Delete(mipped);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
  RENDER_Delete(texture);
}
BENCHMARK(BM_TextureMipmapped8888_Gelvaro);

// The floor: copying the bytes each operation reads.
void BM_TextureBytes_Memcpy(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  std::vector<uint8_t> from(bytes, 0x11), to(bytes, 0);
  for (auto _ : state) {
    std::memcpy(to.data(), from.data(), bytes);
    benchmark::DoNotOptimize(to.data());
  }
  if (to != from) state.SkipWithError("memcpy copied wrong");
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_TextureBytes_Memcpy)->Arg(kSide * kSide)->Arg(kSide * kSide * 4);

}  // namespace
