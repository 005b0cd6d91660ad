// The scoreboard's display and the jumbotron reels:
// - CHRJumboUpdate/Gelvaro/changing: CHRJumbo::Update over the default
//   scoreboard textures (scoreboard_source.h) with every value of the record
//   changing each frame: clock, period, scores, statistics and the ten
//   penalty rows (goal: under 100 us). /unchanged: the same record every
//   frame, nothing to copy (goal: under 5 us). No other engine draws this
//   display: there is no peer; both check the glyphs copied a frame.
// - JumboReelDecode/Gelvaro/{onebit,palette}: every frame of a 128 x 64 reel
//   of 16 frames decoded, in Mpixel/s (goal: at least 100); the palette reel
//   mixes runs and ten-pixel words as the writer makes them. Beside it,
//   JumboReelDecode/Memcpy copies the same decoded frames: the floor, not a
//   peer. Each side checks its frames against the first decode.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cmn/ai/director/director_services.h"
#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/jumbo_reel.h"
#include "cmn/render_qxgl/jumbotron.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_options.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/memory/memory.h"
#include "reel_writer.h"
#include "scoreboard_source.h"

namespace {

constexpr int kReelWidth = 128, kReelHeight = 64, kReelFrames = 16;

// The default scoreboard's display made from its writer's textures.
class Scoreboard {
 public:
  Scoreboard() {
    CNSMem::Init();
    CNSMem::Get(0);
    std::string error;
    if (!tools::scoreboardTextures(0, tools::scoreboardLayout(), files, &error)) return;
    component = RENDER_New<ScoreBoardComponent>("ScoreBoardComponent");
    if (!component) return;
    for (int i = 0; i < 4; ++i)
      component->textureFiles->Set(i, RENDER_New<CTextureFile>("CTextureFile", files[i].data(), files[i].size(), false));
    component->OnTexturesLoaded(ArenaInfo{});
    g_RenderDetailSettings.scene.scoreboardSwitch = 1;
  }
  ~Scoreboard() {
    RENDER_Delete(component);
    g_RenderDetailSettings.scene.scoreboardSwitch = 0;
    std::memset(SCOREBOARD_GetData(), 0, sizeof(DirectorScoreboard));
  }
  Scoreboard(const Scoreboard&) = delete;
  Scoreboard& operator=(const Scoreboard&) = delete;

 private:
  std::vector<uint8_t> files[4];
  ScoreBoardComponent* component = nullptr;
};

// Frame f's record: every value differs from frame f - 1's.
void FillRecord(DirectorScoreboard& board, int64_t f) {
  const auto v = static_cast<uint8_t>(f % 2 == 0 ? 1 + f % 40 : 50 + f % 40);
  board.goals[0] = board.goals[1] = board.shots[0] = board.shots[1] = v;
  board.minutes = static_cast<uint8_t>(1 + f % 19);
  board.seconds = v;
  board.tenths = static_cast<uint8_t>(f % 10);
  board.period = static_cast<uint8_t>(f % 4);
  for (int i = 0; i < 10; ++i) {
    board.penaltyNumbers[i] = v;
    board.penaltyMinutes[i] = static_cast<uint8_t>(1 + f % 5);
    board.penaltySeconds[i] = v;
  }
}

void BM_CHRJumboUpdate_Gelvaro(benchmark::State& state) {
  const bool changing = state.range(0) != 0;
  Scoreboard scoreboard;
  CHRJumbo* jumbo = CHRJumbo::Get();
  if (!jumbo || !jumbo->display) {
    state.SkipWithError("no scoreboard display");
    return;
  }
  DirectorScoreboard& board = *SCOREBOARD_GetData();
  FillRecord(board, 0);
  jumbo->Update();
  int64_t frame = 0;
  const int64_t before = jumbo->glyphCopies;
  for (auto _ : state) {
    if (changing) FillRecord(board, ++frame);
    jumbo->Update();
  }
  // Clock 5 (minutes shown), period 1, four numbers of 2, ten rows of 2 + 5.
  const int64_t expected = changing ? state.iterations() * (5 + 1 + 8 + 70) : 0;
  if (jumbo->glyphCopies - before != expected) state.SkipWithError("glyph copies differ from the values changed");
  state.counters["glyphs_a_frame"] =
      static_cast<double>(jumbo->glyphCopies - before) / static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.SetLabel(changing ? "changing" : "unchanged");
}
BENCHMARK(BM_CHRJumboUpdate_Gelvaro)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A reel of the writer's with stretches of one colour.
std::vector<uint8_t> Reel(bool oneBit) {
  std::mt19937 random(131);
  tools::Reel reel{oneBit, kReelWidth, kReelHeight, {}};
  for (int f = 0; f < kReelFrames; ++f) {
    tools::ReelFrame frame;
    for (uint32_t& c : frame.colours) c = random() & 0xFFFFFF;
    while (frame.pixels.size() < kReelWidth * kReelHeight) {
      const auto index = static_cast<uint8_t>(random() % (oneBit ? 2 : 8));
      for (int n = 1 + static_cast<int>(random() % 30); n > 0 && frame.pixels.size() < kReelWidth * kReelHeight; --n)
        frame.pixels.push_back(index);
    }
    reel.frames.push_back(frame);
  }
  std::vector<uint8_t> file;
  std::string error;
  tools::writeReel(reel, &file, &error);
  return file;
}

// A reel of the writer's over its file, every frame decoded once for the
// checks and the floor's source.
class DecodedReel {
 public:
  explicit DecodedReel(bool oneBit) : file(Reel(oneBit)) {
    CNSMem::Init();
    CNSMem::Get(0);
    reel = CHRJumboReel::Create(file.data(), file.size());
    if (!reel) return;
    frames.resize(static_cast<size_t>(kReelFrames) * kReelWidth * kReelHeight);
    for (int f = 0; f < kReelFrames; ++f) reel->DecodeFrame(f, Frame(frames, f));
  }
  ~DecodedReel() { CHRJumboReel::Delete(reel); }
  DecodedReel(const DecodedReel&) = delete;
  DecodedReel& operator=(const DecodedReel&) = delete;

  static uint16_t* Frame(std::vector<uint16_t>& frames, int f) {
    return frames.data() + static_cast<size_t>(f) * kReelWidth * kReelHeight;
  }

  std::vector<uint8_t> file;
  CHRJumboReel* reel = nullptr;
  std::vector<uint16_t> frames;
};

void CountPixels(benchmark::State& state) {
  state.counters["Mpixel/s"] = benchmark::Counter(
      static_cast<double>(state.iterations()) * kReelFrames * kReelWidth * kReelHeight / 1e6, benchmark::Counter::kIsRate);
}

void BM_JumboReelDecode_Gelvaro(benchmark::State& state) {
  const bool oneBit = state.range(0) != 0;
  DecodedReel decoded(oneBit);
  if (!decoded.reel) {
    state.SkipWithError("the reel was refused");
    return;
  }
  std::vector<uint16_t> out(decoded.frames.size());
  for (auto _ : state) {
    for (int f = 0; f < kReelFrames; ++f) decoded.reel->DecodeFrame(f, DecodedReel::Frame(out, f));
    benchmark::DoNotOptimize(out.data());
  }
  if (out != decoded.frames) state.SkipWithError("a frame decoded differently");
  CountPixels(state);
  state.SetLabel(oneBit ? "onebit" : "palette");
}
BENCHMARK(BM_JumboReelDecode_Gelvaro)->Arg(1)->Arg(0);

void BM_JumboReelDecode_Memcpy(benchmark::State& state) {
  DecodedReel decoded(false);
  if (!decoded.reel) {
    state.SkipWithError("the reel was refused");
    return;
  }
  std::vector<uint16_t> out(decoded.frames.size());
  const size_t frameBytes = sizeof(uint16_t) * kReelWidth * kReelHeight;
  for (auto _ : state) {
    for (int f = 0; f < kReelFrames; ++f)
      std::memcpy(DecodedReel::Frame(out, f), DecodedReel::Frame(decoded.frames, f), frameBytes);
    benchmark::DoNotOptimize(out.data());
  }
  if (out != decoded.frames) state.SkipWithError("a frame copied differently");
  CountPixels(state);
}
BENCHMARK(BM_JumboReelDecode_Memcpy);

}  // namespace
