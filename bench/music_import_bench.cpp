// The music import of a three-minute WAV (two tones, 22,050 Hz stereo): the
// whole import (ffmpeg's decode to PCM, the stream encoding, the file
// written, the original deleted) beside ffmpeg alone decoding the same file
// to PCM, which is the floor the import cannot go below. Both sides' sample
// counts are checked against the source's. The goal: under 1 s a minute of sound.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "automation/music_import.h"
#include "host/system/process.h"
#include "sound/streams/stream_chunks.h"

namespace {

namespace fs = std::filesystem;

constexpr double kMinutes = 3.0;
constexpr size_t kFrames = static_cast<size_t>(kMinutes * 60 * MUSIC_RATE);

struct Folder {
  Folder() {
    char pattern[] = "/tmp/gelvaro-bench-music-XXXXXX";
    root = mkdtemp(pattern);
    source = wavBytes();
  }
  ~Folder() { fs::remove_all(root); }

  static std::vector<uint8_t> wavBytes() {
    std::vector<uint8_t> out;
    auto put32 = [&](uint32_t v) {
      for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto put16 = [&](uint16_t v) {
      out.push_back(static_cast<uint8_t>(v));
      out.push_back(static_cast<uint8_t>(v >> 8));
    };
    const uint32_t dataBytes = static_cast<uint32_t>(kFrames * 4);
    out.insert(out.end(), {'R', 'I', 'F', 'F'});
    put32(36 + dataBytes);
    out.insert(out.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(16);
    put16(1);
    put16(2);
    put32(MUSIC_RATE);
    put32(MUSIC_RATE * 4);
    put16(4);
    put16(16);
    out.insert(out.end(), {'d', 'a', 't', 'a'});
    put32(dataBytes);
    for (size_t i = 0; i < kFrames; ++i) {
      const double t = static_cast<double>(i) / MUSIC_RATE;
      put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(12000 * std::sin(2 * M_PI * 440 * t)))));
      put16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(9000 * std::sin(2 * M_PI * 330 * t)))));
    }
    return out;
  }
  void place(const char* name) const {
    std::ofstream out(root / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(source.data()), static_cast<std::streamsize>(source.size()));
  }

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

void BM_MusicImport_ThreeMinuteWav(benchmark::State& state) {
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

void BM_FfmpegAlone_DecodeThreeMinuteWav(benchmark::State& state) {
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

BENCHMARK(BM_MusicImport_ThreeMinuteWav)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FfmpegAlone_DecodeThreeMinuteWav)->Unit(benchmark::kMillisecond)->UseRealTime();
