// The music import of a one-minute WAV (two tones, 22,050 Hz stereo): the
// whole import (ffmpeg's decode to PCM, the stream encoding, the file
// written, the original deleted) beside ffmpeg alone decoding the same file
// to PCM, which is the floor the import cannot go below. Both sides' sample
// counts are checked against the source's. The goal: under 1 s a minute of sound.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "automation/music_import.h"
#include "host/system/process.h"
#include "pcm_fixture.h"
#include "sound/streams/stream_chunks.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMinutes = 1.0;
constexpr size_t kFrames = static_cast<size_t>(kMinutes * 60 * MUSIC_RATE);

struct Folder {
  Folder() {
    char pattern[] = "/tmp/gelvaro-bench-music-XXXXXX";
    root = mkdtemp(pattern);
    source = automation_test::wavBytes(automation_test::twoTones(MUSIC_RATE, kMinutes * 60), 2, MUSIC_RATE);
  }
  ~Folder() { fs::remove_all(root); }

  void place(const char* name) const { automation_test::writeBytes(root / name, source); }

  fs::path root;
  std::vector<uint8_t> source;
};

const Folder& folder() {
  static const Folder made;
  return made;
}

// The frames the stream file's header announces.
int64_t streamFrames(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<uint8_t> head(4096);
  in.read(reinterpret_cast<char*>(head.data()), static_cast<std::streamsize>(head.size()));
  head.resize(static_cast<size_t>(in.gcount()));
  if (head.size() < 8) return -1;
  uint32_t size = 0;
  std::memcpy(&size, head.data() + 4, 4);
  size &= 0xFFFFFF;
  SndStreamHeader header{};
  if (size < 8 || size > head.size() || !SND_streamreadheader(head.data() + 8, size - 8, &header)) return -1;
  return header.totalFrames;
}

void BM_MusicImport_OneMinuteWav(benchmark::State& state) {
  const Folder& place = folder();
  if (!host::programOnPath("ffmpeg")) {
    state.SkipWithError("no ffmpeg on the PATH");
    return;
  }
  for (auto _ : state) {
    state.PauseTiming();
    place.place("tune.wav");
    state.ResumeTiming();
    const MusicImportReport report = MUSIC_importfolder(place.root.string());
    if (report.converted != 1 || report.deleted != 1) state.SkipWithError("the import failed");
  }
  if (streamFrames(place.root / "tune.asf") != static_cast<int64_t>(kFrames))
    state.SkipWithError("the stream's frames differ from the source's");
  state.counters["s_per_minute"] =
      benchmark::Counter(state.iterations() * kMinutes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_FfmpegAlone_DecodeOneMinuteWav(benchmark::State& state) {
  const Folder& place = folder();
  if (!host::programOnPath("ffmpeg")) {
    state.SkipWithError("no ffmpeg on the PATH");
    return;
  }
  place.place("peer.wav");
  const std::vector<std::string> arguments = MUSIC_decoderarguments((place.root / "peer.wav").string());
  for (auto _ : state) {
    const host::ProgramRun run = host::runProgram(arguments, place.root.string(), MUSIC_MAX_PCM_BYTES);
    if (!run.started || run.exitStatus != 0 || run.output.size() != kFrames * 4)
      state.SkipWithError("ffmpeg's samples differ from the source's");
    benchmark::DoNotOptimize(run.output.data());
  }
  state.counters["s_per_minute"] =
      benchmark::Counter(state.iterations() * kMinutes, benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(BM_MusicImport_OneMinuteWav)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegAlone_DecodeOneMinuteWav)->Unit(benchmark::kMillisecond)->UseRealTime();
