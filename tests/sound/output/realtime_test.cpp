#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "host/audio/audio_clock.h"
#include "host/audio/audio_output.h"
#include "host/audio/wav_sink.h"
#include "platform/runtime/byte_cursor.h"
#include "sound/core/state.h"
#include "sound/mixer/mixer.h"
#include "sound/output/output.h"
#include "sound_reload.h"
#include "temp_home.h"

namespace {

// 441 Hz, 100 samples a cycle, looping seamlessly; it starts at its peak.
constexpr int kToneCycle = 100;

std::vector<int16_t> toneSamples() {
  std::vector<int16_t> tone(44100);
  for (size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<int16_t>(
        std::lround(8000 * std::cos(2 * 3.14159265358979 * static_cast<double>(i) / kToneCycle)));
  return tone;
}

// Starts the tone looping on a voice of its own at the centre.
bool startTone(const std::vector<int16_t>& tone) {
  SndSampleRecord record{};
  record.format = 8;
  record.channels = 1;
  record.sampleRate = 44100;
  record.sampleFrames = static_cast<int32_t>(tone.size());
  record.loopEnd = record.sampleFrames - 1;
  SndLockHold hold;
  int32_t handle;
  const int voice = SND_allocvoices(1, 50, &handle, 0, snd.voiceCount);
  return voice >= 0 && SND_samplevoice(voice, record, reinterpret_cast<const uint8_t*>(tone.data()),
                                       static_cast<uint32_t>(tone.size() * 2), {}) == 0;
}

// A 16-bit stereo WAV file's sample bytes, as the sink wrote them.
struct StereoFile {
  std::vector<uint8_t> bytes;
  size_t frames() const { return bytes.size() < 44 ? 0 : (bytes.size() - 44) / 4; }
  int16_t left(size_t frame) const { return static_cast<int16_t>(GetLE16(bytes.data() + 44 + 4 * frame)); }
  // The first frame that is not silent (frames() when none).
  size_t firstSound() const {
    size_t first = 0;
    while (first < frames() && left(first) == 0) ++first;
    return first;
  }
};

StereoFile readStereo(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()}};
}

// Every one of count frames from first continues the tone: a mono sound at
// the centre gives 181/255 of it on each side.
void expectTone(const StereoFile& file, const std::vector<int16_t>& tone, size_t first, size_t count) {
  int broken = 0;
  size_t firstBreak = 0;
  for (size_t k = 0; k < count; ++k) {
    const double expect = tone[k % kToneCycle] * 181.0 / 255;
    if (std::fabs(file.left(first + k) - expect) > 1.5 && broken++ == 0) firstBreak = k;
  }
  std::string around;
  for (size_t k = firstBreak; k < firstBreak + 8 && k < count; ++k)
    around += " " + std::to_string(file.left(first + k)) + "/" +
              std::to_string(std::lround(tone[k % kToneCycle] * 181.0 / 255));
  EXPECT_EQ(broken, 0) << "frames off the tone, the first " << firstBreak << " frames in (played/expected):" << around;
}

TEST(OutputInRealTime, OneSecondIntoTheWavSinkGivesOneSecondOfStereo) {
  reloadSoundLibrary();
  TempHome home;
  const std::string path = (home.root / "one-second.wav").string();
  std::unique_ptr<host::AudioSystem> sink = host::makeWavSink(path);
  host::setAudioSystem(sink.get());
  std::vector<uint8_t> heap(0x5F000);
  SND_setheap(0, heap.data(), static_cast<uint32_t>(heap.size()));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(SND_init(0), 0);
  std::this_thread::sleep_for(std::chrono::seconds(1));
  SND_shutdown();
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  host::setAudioSystem(nullptr);

  std::ifstream file(path, std::ios::binary);
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "RIFF");
  EXPECT_EQ(GetLE32(bytes.data() + 4), bytes.size() - 8);
  EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(GetLE16(bytes.data() + 20), 1) << "PCM";
  EXPECT_EQ(GetLE16(bytes.data() + 22), 2) << "channels";
  EXPECT_EQ(GetLE32(bytes.data() + 24), 44100u);
  EXPECT_EQ(GetLE32(bytes.data() + 28), 44100u * 4);
  EXPECT_EQ(GetLE16(bytes.data() + 32), 4);
  EXPECT_EQ(GetLE16(bytes.data() + 34), 16);
  EXPECT_EQ(std::string(bytes.begin() + 36, bytes.begin() + 40), "data");
  const uint32_t frames = GetLE32(bytes.data() + 40) / 4;
  EXPECT_EQ(GetLE32(bytes.data() + 40), bytes.size() - 44);
  // The sink plays what the clock made due while the buffer played, and at
  // the close what was mixed ahead of it (less than the 500 ms buffer).
  EXPECT_GE(frames, 44100u * 9 / 10);
  EXPECT_LE(frames, static_cast<uint32_t>(44100 * seconds) + 441 + 22050);
  if (std::system("command -v sox >/dev/null 2>&1") == 0) {
    EXPECT_EQ(std::system(("sox --i " + path + " >/dev/null").c_str()), 0);
  }
}

TEST(OutputInRealTime, OnTheDummyDriverTheServiceThreadTicksEvery10Ms) {
  reloadSoundLibrary();
  std::vector<uint8_t> heap(0x5F000);
  SND_setheap(0, heap.data(), static_cast<uint32_t>(heap.size()));
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(SND_init(0), 0);
  // A loaded machine may run the thread late: wait up to 5 s for 30 ticks,
  // then check the thread never ran ahead of the clock by more than the
  // write-ahead.
  uint32_t ticks = 0;
  int64_t elapsedMs = 0;
  while (ticks < 30 && elapsedMs < 5000) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    SND_lock();
    ticks = snd.tickStamp;
    SND_unlock();
    elapsedMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
  }
  SND_shutdown();
  EXPECT_GE(ticks, 30u);
  EXPECT_LE(int64_t(ticks), elapsedMs / 10 + 50);
}

// A stress test, not a timed one: a steady tone through the WAV sink while
// as many busy threads as the machine has cores compete with the library's
// threads. Every frame of two seconds of the file must continue the tone: a
// frame the sink played before the library wrote it (stale or unwritten
// buffer) breaks it.
TEST(OutputInRealTime, AToneStaysContinuousWhileEveryCoreIsBusy) {
  reloadSoundLibrary();
  TempHome home;
  const std::string path = (home.root / "tone.wav").string();
  std::unique_ptr<host::AudioSystem> sink = host::makeWavSink(path);
  host::setAudioSystem(sink.get());
  std::vector<uint8_t> heap(0x5F000);
  SND_setheap(0, heap.data(), static_cast<uint32_t>(heap.size()));
  ASSERT_EQ(SND_init(0), 0);
  const std::vector<int16_t> tone = toneSamples();
  std::atomic<bool> busy{true};
  std::vector<std::thread> loaders;
  for (unsigned i = 0; i < std::max(2u, std::thread::hardware_concurrency()); ++i)
    loaders.emplace_back([&busy] {
      volatile uint64_t spin = 0;
      while (busy.load(std::memory_order_relaxed)) spin = spin + 1;
    });
  ASSERT_TRUE(startTone(tone));
  std::this_thread::sleep_for(std::chrono::milliseconds(2300));
  SND_shutdown();
  busy = false;
  for (std::thread& loader : loaders) loader.join();
  host::setAudioSystem(nullptr);

  const StereoFile file = readStereo(path);
  ASSERT_GE(file.frames(), 1u);
  const size_t first = file.firstSound();
  ASSERT_GE(file.frames(), first + 88200) << "two seconds of tone were played";
  expectTone(file, tone, first, 88200);
}

// A run without real time steps the audio clock (a match stepping as fast as
// it computes, 25 ms a step): the file holds the sound at the steps' time,
// whatever the wall clock does. A tone started at step 20 begins in the file
// at 500 ms and at the output frame the log would give it, and a stall of the
// steps in wall time leaves no silence in it.
TEST(OutputOnASteppedClock, ASoundLiesInTheFileAtItsStepAndItsLoggedFrame) {
  reloadSoundLibrary();
  TempHome home;
  const std::string path = (home.root / "stepped.wav").string();
  std::unique_ptr<host::AudioSystem> sink = host::makeWavSink(path);
  host::setAudioSystem(sink.get());
  host::setAudioClockStepped(true);
  std::vector<uint8_t> heap(0x5F000);
  SND_setheap(0, heap.data(), static_cast<uint32_t>(heap.size()));
  ASSERT_EQ(SND_init(0), 0);
  const std::vector<int16_t> tone = toneSamples();
  constexpr int kStepMs = 25, kSteps = 80, kToneStep = 20, kStallStep = 40;
  uint64_t loggedFrame = 0;
  for (int step = 0; step < kSteps; ++step) {
    if (step == kToneStep) {
      ASSERT_TRUE(startTone(tone));
      loggedFrame = SND_outputstate().outputFrame;
    }
    if (step == kStallStep) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    host::stepAudioClock(kStepMs);
  }
  SND_shutdown();
  host::setAudioClockStepped(false);
  host::setAudioSystem(nullptr);

  const StereoFile file = readStereo(path);
  constexpr size_t kSteppedFrames = 44100u * kSteps * kStepMs / 1000;
  // Every frame the steps made due, and what was mixed ahead of them (less
  // than the 500 ms buffer), whatever the wall time took.
  EXPECT_GE(file.frames(), kSteppedFrames);
  EXPECT_LT(file.frames(), kSteppedFrames + 22050);
  const size_t first = file.firstSound();
  constexpr size_t kToneFrame = 44100u * kToneStep * kStepMs / 1000;
  EXPECT_GE(first, kToneFrame) << "not before its step";
  EXPECT_LE(first, kToneFrame + 44100u * 230 / 1000) << "within the output's write-ahead (230 ms at most) of its step";
  // The logged frame is the end of the control tick (10 ms) the sound starts in.
  EXPECT_LE(first, loggedFrame);
  EXPECT_GT(first + 441, loggedFrame);
  ASSERT_GE(file.frames(), first + 44100u);
  expectTone(file, tone, first, file.frames() - first);
}

}  // namespace
