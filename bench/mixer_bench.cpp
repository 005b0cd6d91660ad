// The software mixer beside OpenAL Soft's mixer (rendered through its
// loopback device) on the same work: N mono voices of a looping 22,050 Hz
// 16-bit tone, each resampled to a 44,100 Hz stereo output and panned to the
// centre, one second of output per iteration. Linear and cubic resampling
// run beside OpenAL Soft's resamplers of the same names; its limiter and
// HRTF are off and sources are not attenuated. The figure is voices mixed
// per second of output (items per second: one item is one voice for one
// second of sound). Both sides are checked: the voices sum in phase to the
// expected peak at the centre.
#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "host/audio/audio_output.h"
#include "sound/core/sound.h"
#include "sound/mixer/mixer.h"

namespace {

constexpr int kSampleRate = 22050;
constexpr int kOutputRate = 44100;
constexpr int kAmplitude = 200;  // 128 voices in phase stay below full scale
constexpr int kVoices = 128;

// One second of a 441 Hz tone: 50 samples a cycle, so it loops seamlessly.
const std::vector<int16_t>& tone() {
  static const std::vector<int16_t> samples = [] {
    std::vector<int16_t> v(kSampleRate);
    for (int i = 0; i < kSampleRate; ++i)
      v[i] = static_cast<int16_t>(std::lround(kAmplitude * std::sin(2 * 3.14159265358979 * i / 50)));
    return v;
  }();
  return samples;
}

int peakOfLeft(const int16_t* frames, int count) {
  int peak = 0;
  for (int k = 0; k < count; ++k) peak = std::max(peak, std::abs(static_cast<int>(frames[2 * k])));
  return peak;
}

// The centre of a stereo pair takes about 0.707 of each voice on each side
// (181/255 here); the check leaves room for other pan laws and dither.
void checkPeak(benchmark::State& state, int peak, int voices) {
  const double full = static_cast<double>(voices) * kAmplitude;
  if (peak < 0.5 * full || peak > 1.02 * full) state.SkipWithError("the mixed voices do not reach their peak");
}

// An output device that never plays: the service thread writes nothing and
// the benchmark mixes on its own thread under the library's lock.
class StillAudio final : public host::AudioSystem {
 public:
  host::AudioOpenResult openDevice(std::unique_ptr<host::AudioDevice>* device) override {
    *device = std::make_unique<Device>();
    return host::AudioOpenResult::ok;
  }

 private:
  class Buffer final : public host::AudioBuffer {
   public:
    explicit Buffer(uint32_t bytes) : memory(bytes) {}
    uint32_t bytes() const override { return static_cast<uint32_t>(memory.size()); }
    bool lost() override { return false; }
    bool restore() override { return true; }
    bool playing() override { return false; }
    bool play() override { return true; }
    uint32_t playCursor() override { return 0; }
    uint8_t* lock(uint32_t offset, uint32_t) override { return memory.data() + offset; }
    void unlock() override {}
    std::vector<uint8_t> memory;
  };
  class Device final : public host::AudioDevice {
   public:
    int hardwareVoices() override { return 0; }
    int highestRate() override { return 48000; }
    bool acceptsFormat(int, int) override { return true; }
    bool hasReverb() override { return false; }
    std::unique_ptr<host::AudioBuffer> createBuffer(int, int channels, uint32_t frames) override {
      return std::make_unique<Buffer>(frames * static_cast<uint32_t>(channels) * 2);
    }
  };
};

// Starts the library with 128 voices and the given resampling, plays voices
// copies of the tone, and stops it again at the end of the benchmark.
class RunningLibrary {
 public:
  RunningLibrary(int voices, bool cubic) {
    host::setAudioSystem(&audio);
    SndConfig config;
    SND_getconfig(&config);
    config.settings.softwareVoices = kVoices;
    config.settings.outputRate = kOutputRate;
    config.settings.speakers = 2;
    config.settings.filterQuality = cubic ? 50 : 25;
    SND_setconfig(&config);
    SND_setheap(0, heap.data(), static_cast<uint32_t>(heap.size()));
    ok = SND_init(0) == 0;
    SndSampleRecord record{};
    record.format = 8;
    record.channels = 1;
    record.sampleRate = kSampleRate;
    record.sampleFrames = kSampleRate;
    record.loopStart = 0;
    record.loopEnd = kSampleRate - 1;
    const auto* block = reinterpret_cast<const uint8_t*>(tone().data());
    SND_lock();
    for (int n = 0; ok && n < voices; ++n) {
      int32_t handle;
      const int voice = SND_allocvoices(1, 50, &handle, 0, kVoices);
      if (voice < 0) {
        ok = false;
        break;
      }
      ok = SND_samplevoice(voice, record, block, kSampleRate * 2, {}) == 0;
    }
    SND_unlock();
  }
  ~RunningLibrary() {
    SND_shutdown();
    host::setAudioSystem(nullptr);
  }
  void mix(int16_t* out, int frames) {
    SND_lock();
    MIX_mix(out, frames);
    SND_unlock();
  }
  bool ok = false;

 private:
  StillAudio audio;
  std::vector<uint8_t> heap = std::vector<uint8_t>(4 << 20);
};

template <bool Cubic>
void BM_MixGelvaro(benchmark::State& state) {
  const int voices = static_cast<int>(state.range(0));
  RunningLibrary library(voices, Cubic);
  if (!library.ok) {
    state.SkipWithError("the library did not start its voices");
    return;
  }
  std::vector<int16_t> out(2 * kOutputRate);
  for (auto _ : state) {
    library.mix(out.data(), kOutputRate);
    benchmark::DoNotOptimize(out.data());
  }
  checkPeak(state, peakOfLeft(out.data(), kOutputRate), voices);
  state.SetItemsProcessed(state.iterations() * voices);
}

// OpenAL Soft on a loopback device: rendered on demand, no audio hardware.
void BM_MixOpenalSoft(benchmark::State& state, const char* resampler) {
  const int voices = static_cast<int>(state.range(0));
  auto openLoopback = reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
  auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
  ALCdevice* device = openLoopback ? openLoopback(nullptr) : nullptr;
  if (!device || !render) {
    state.SkipWithError("OpenAL Soft has no loopback device");
    return;
  }
  const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_SHORT_SOFT,
                               ALC_FREQUENCY, kOutputRate, ALC_MONO_SOURCES, 256, ALC_HRTF_SOFT, ALC_FALSE,
                               ALC_OUTPUT_LIMITER_SOFT, ALC_FALSE, 0};
  ALCcontext* context = alcCreateContext(device, attributes);
  alcMakeContextCurrent(context);
  alDistanceModel(AL_NONE);
  auto resamplerName = reinterpret_cast<LPALGETSTRINGISOFT>(alGetProcAddress("alGetStringiSOFT"));
  ALint chosen = -1;
  for (ALint i = 0; resamplerName && i < alGetInteger(AL_NUM_RESAMPLERS_SOFT); ++i)
    if (std::strstr(resamplerName(AL_RESAMPLER_NAME_SOFT, i), resampler)) chosen = i;
  ALuint buffer;
  alGenBuffers(1, &buffer);
  alBufferData(buffer, AL_FORMAT_MONO16, tone().data(), kSampleRate * 2, kSampleRate);
  std::vector<ALuint> sources(voices);
  alGenSources(voices, sources.data());
  for (ALuint source : sources) {
    alSourcei(source, AL_BUFFER, static_cast<ALint>(buffer));
    alSourcei(source, AL_LOOPING, AL_TRUE);
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, -1.0f);
    if (chosen >= 0) alSourcei(source, AL_SOURCE_RESAMPLER_SOFT, chosen);
  }
  alSourcePlayv(voices, sources.data());
  std::vector<int16_t> out(2 * kOutputRate);
  if (chosen < 0 || alGetError() != AL_NO_ERROR) state.SkipWithError("OpenAL Soft refused the set-up");
  for (auto _ : state) {
    render(device, out.data(), kOutputRate);
    benchmark::DoNotOptimize(out.data());
  }
  checkPeak(state, peakOfLeft(out.data(), kOutputRate), voices);
  state.SetItemsProcessed(state.iterations() * voices);
  alDeleteSources(voices, sources.data());
  alDeleteBuffers(1, &buffer);
  alcMakeContextCurrent(nullptr);
  alcDestroyContext(context);
  alcCloseDevice(device);
}

BENCHMARK(BM_MixGelvaro<false>)->Name("MixVoices/Linear/Gelvaro")->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MixOpenalSoft, linear, "Linear")
    ->Name("MixVoices/Linear/OpenalSoft")->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MixGelvaro<true>)->Name("MixVoices/Cubic/Gelvaro")->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_MixOpenalSoft, cubic, "Cubic")
    ->Name("MixVoices/Cubic/OpenalSoft")->Arg(8)->Arg(32)->Arg(128)->Unit(benchmark::kMillisecond);

}  // namespace
