// Text on llvmpipe (two rasteriser threads): 2,000 glyphs of the built-in font
// a frame printed through FONT_print and the library's font hooks, beside the
// floor: the same quads, captured once, drawn by one hand-written indexed
// user-memory draw in the same state. Both sides' pictures are compared.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

#include "host/d3d8/direct3d.h"
#include "library_device.h"
#include "platform/image/font.h"
#include "qxgl/fonts/font_device.h"

namespace {

constexpr int kScreen = 640;
constexpr int kGlyphs = 2000;
constexpr int kLineGlyphs = 78;

// 2,000 printable characters in lines of 78.
std::string Text() {
  std::string text;
  for (int i = 0; i < kGlyphs; ++i) {
    text += static_cast<char>('!' + i % 90);
    if (i % kLineGlyphs == kLineGlyphs - 1) text += '\n';
  }
  return text;
}

struct Captured {
  std::vector<FontGlyphPlacement> placements;
  std::vector<float> vertices;
  std::vector<uint16_t> indices;
};

Captured& Held() {
  static Captured held;
  return held;
}

// The draw hook of a recording table: keeps each glyph and its pen position.
void RecordGlyph(Font*, const uint8_t* glyph, float x, float y) { Held().placements.push_back({glyph, x, y}); }

// The floor's arrays: the recorded glyphs' quads as the hooks make them, in
// runs the shared arrays hold, joined into one list.
void BuildFloorQuads(Font* font) {
  Captured& held = Held();
  held.vertices.clear();
  held.indices.clear();
  for (size_t at = 0; at < held.placements.size(); at += QXGL::kFontGlyphCapacity) {
    const int count = static_cast<int>(std::min<size_t>(QXGL::kFontGlyphCapacity, held.placements.size() - at));
    QXGL::FontBegin(font);
    QXGL::FontDrawGlyphs(font, held.placements.data() + at, count);
    const QXGL::FontHeldGlyphs run = QXGL::HeldFontGlyphs();
    const auto base = static_cast<uint16_t>(held.vertices.size() / 7);
    held.vertices.insert(held.vertices.end(), run.vertices, run.vertices + 7 * run.vertexCount);
    for (int i = 0; i < run.indexCount; ++i) held.indices.push_back(static_cast<uint16_t>(run.indices[i] + base));
    QXGL::FontEnd(font);
  }
}

uint64_t& TextChecksum() {
  static uint64_t checksum = 0;
  return checksum;
}

template <class Draw>
void RunText(benchmark::State& state, bool hooksSide, Draw draw) {
  benchlib::LibraryDevice library(kScreen);
  if (!library.Ready()) {
    state.SkipWithError("no device");
    return;
  }
  FontHooks recording = QXGL::FontDeviceHooks;
  recording.drawGlyph = RecordGlyph;
  FONT_sethooks(&recording);
  Font* font = FONT_hookfirst(FONT_builtin());
  const std::string text = Text();
  Held().placements.clear();
  library.BeginFrame();
  FONT_print(font, 0.0f, 0.0f, text.c_str());
  BuildFloorQuads(font);
  library.EndFrame();
  FONT_sethooks(&QXGL::FontDeviceHooks);
  if (Held().indices.size() != 6u * kGlyphs) state.SkipWithError("not every glyph was held");
  for (auto _ : state) {
    library.BeginFrame();
    draw(font, text);
    library.EndFrame();
  }
  const uint64_t checksum = library.Checksum();
  if (hooksSide) TextChecksum() = checksum;
  else if (TextChecksum() && TextChecksum() != checksum) state.SkipWithError("the floor's pixels differ");
  FONT_hooksecond(font);
  FONT_sethooks(nullptr);
  state.counters["glyphs_per_frame"] = kGlyphs;
  state.counters["frames_per_second"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                           benchmark::Counter::kIsRate);
}

void BM_Text_Gelvaro_FontHooks(benchmark::State& state) {
  RunText(state, true, [](Font* font, const std::string& text) { FONT_print(font, 0.0f, 0.0f, text.c_str()); });
}
BENCHMARK(BM_Text_Gelvaro_FontHooks)->UseRealTime();

void BM_Text_D3D8DrawIndexedPrimitiveUP_Floor(benchmark::State& state) {
  RunText(state, false, [](Font* font, const std::string&) {
    QXGL::FontBegin(font);
    const Captured& held = Held();
    QXGL::GetD3DDevice()->DrawIndexedPrimitiveUP(D3D8::D3DPT_TRIANGLELIST, 0,
                                                 static_cast<uint32_t>(held.vertices.size() / 7),
                                                 static_cast<uint32_t>(held.indices.size() / 3), held.indices.data(),
                                                 D3D8::D3DFMT_INDEX16, held.vertices.data(), QXGL::kFontVertexBytes);
  });
}
BENCHMARK(BM_Text_D3D8DrawIndexedPrimitiveUP_Floor)->UseRealTime();

}  // namespace
