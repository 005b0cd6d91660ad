#include "host/audio/wav_sink.h"

#include "host/audio/audio_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <fstream>
#include <iterator>
#include <thread>
#include <vector>

#include "temp_home.h"

namespace {

std::vector<uint8_t> readAll(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// The samples of a mono or stereo file after its 44-byte header, and the size its header gives them.
std::vector<int16_t> samplesOf(const std::vector<uint8_t>& bytes, uint32_t* headerBytes = nullptr) {
  std::vector<int16_t> samples((bytes.size() - 44) / 2);
  if (!samples.empty()) std::memcpy(samples.data(), bytes.data() + 44, 2 * samples.size());
  if (headerBytes) std::memcpy(headerBytes, bytes.data() + 40, 4);
  return samples;
}

// Writes values first, first + 1, ... into the frames [at, at + count) of a mono buffer.
void writeRamp(host::AudioBuffer* buffer, uint32_t at, uint32_t count, int first) {
  auto* samples = reinterpret_cast<int16_t*>(buffer->lock(2 * at, 2 * count));
  ASSERT_NE(samples, nullptr);
  for (uint32_t i = 0; i < count; ++i) samples[i] = static_cast<int16_t>((first + static_cast<int>(i)) % 30000);
  buffer->unlock();
}

// As the output's refill does: the ramp continued from value first up to
// ahead frames past the play cursor of a mono buffer of frames frames, from
// *writeAt on; the frames written.
int refillAhead(host::AudioBuffer* buffer, uint32_t frames, uint32_t ahead, uint32_t* writeAt, int first) {
  const uint32_t target = (buffer->playCursor() / 2 + ahead) % frames;
  const uint32_t count = (target + frames - *writeAt) % frames;
  if (count == 0 || count >= frames / 2) return 0;
  const uint32_t tail = std::min(count, frames - *writeAt);
  writeRamp(buffer, *writeAt, tail, first);
  if (count > tail) writeRamp(buffer, 0, count - tail, first + static_cast<int>(tail));
  *writeAt = target;
  return static_cast<int>(count);
}

// The file takes what the writer wrote, in order, once: a buffer written
// once plays once, and the next lap waits for the writer.
TEST(WavSink, TheFileHoldsEachWrittenFrameOnceInOrder) {
  TempHome home;
  const std::filesystem::path path = home.root / "out.wav";
  auto system = host::makeWavSink(path.string());
  std::unique_ptr<host::AudioDevice> device;
  ASSERT_EQ(system->openDevice(&device), host::AudioOpenResult::ok);
  EXPECT_FALSE(device->acceptsFormat(44100, 3));
  EXPECT_EQ(device->createBuffer(44100, 3, 100), nullptr);
  // A mono buffer of 160 frames (3.6 ms at 44,100 Hz).
  auto buffer = device->createBuffer(44100, 1, 160);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->lock(300, 21), nullptr) << "beyond the buffer";
  writeRamp(buffer.get(), 0, 160, 0);
  EXPECT_FALSE(buffer->playing());
  buffer->play();
  EXPECT_TRUE(buffer->playing());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(buffer->playCursor(), 0u) << "a whole lap taken, and no more";
  writeRamp(buffer.get(), 0, 100, 160);
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  buffer.reset();

  const std::vector<uint8_t> bytes = readAll(path);
  ASSERT_GE(bytes.size(), 44u);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
  uint32_t dataBytes = 0;
  const std::vector<int16_t> samples = samplesOf(bytes, &dataBytes);
  EXPECT_EQ(dataBytes, 2u * samples.size());
  ASSERT_EQ(samples.size(), 260u);
  for (size_t i = 0; i < samples.size(); ++i) ASSERT_EQ(samples[i], static_cast<int16_t>(i)) << i;
}

// The writer fills a block of its own between lock and unlock: the play
// cursor, which moves with the clock over the frames already written, can be
// read meanwhile, and what the writer wrote arrives whole at unlock.
TEST(WavSink, TheCursorFollowsTheClockWhileTheWriterHoldsABlock) {
  TempHome home;
  const std::filesystem::path path = home.root / "held.wav";
  auto system = host::makeWavSink(path.string());
  std::unique_ptr<host::AudioDevice> device;
  ASSERT_EQ(system->openDevice(&device), host::AudioOpenResult::ok);
  auto buffer = device->createBuffer(44100, 1, 44100);  // one second, mono
  ASSERT_NE(buffer, nullptr);
  writeRamp(buffer.get(), 0, 22050, 0);
  buffer->play();
  auto* samples = reinterpret_cast<int16_t*>(buffer->lock(2 * 22050, 2 * 100));
  ASSERT_NE(samples, nullptr);
  for (int i = 0; i < 100; ++i) samples[i] = 7;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto cursor = std::async(std::launch::async, [&] { return buffer->playCursor(); });
  ASSERT_EQ(cursor.wait_for(std::chrono::seconds(2)), std::future_status::ready)
      << "the cursor waits for the writer";
  buffer->unlock();
  EXPECT_GE(cursor.get(), 2u * 44100 * 30 / 1000) << "30 ms of the 50 have played at least";
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  buffer.reset();
  const std::vector<int16_t> got = samplesOf(readAll(path));
  ASSERT_EQ(got.size(), 22150u);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(got[static_cast<size_t>(22050 + i)], 7) << i;
}

// A writer that falls behind the clock now and then (a mixer on a busy
// machine) delays the file but leaves nothing out: it holds every frame
// written, in order, with no stale frame or silence between.
TEST(WavSink, AWriterThatFallsBehindLeavesNoGap) {
  TempHome home;
  const std::filesystem::path path = home.root / "late.wav";
  auto system = host::makeWavSink(path.string());
  std::unique_ptr<host::AudioDevice> device;
  ASSERT_EQ(system->openDevice(&device), host::AudioOpenResult::ok);
  constexpr uint32_t kFrames = 4410, kAhead = 882;  // 100 ms of buffer, 20 ms written ahead
  auto buffer = device->createBuffer(44100, 1, kFrames);
  ASSERT_NE(buffer, nullptr);
  buffer->play();
  uint32_t writeAt = 0;
  int written = 0;
  for (int pass = 0; pass < 40; ++pass) {
    written += refillAhead(buffer.get(), kFrames, kAhead, &writeAt, written);
    std::this_thread::sleep_for(std::chrono::milliseconds(pass % 7 == 6 ? 60 : 5));
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(60));
  buffer.reset();
  const std::vector<int16_t> got = samplesOf(readAll(path));
  EXPECT_GT(got.size(), 44100u / 5);
  ASSERT_LE(got.size(), static_cast<size_t>(written));
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<int16_t>(i % 30000)) << "frame " << i;
}

// Each start of the output keeps its sound: a start in the format of the
// first appends to its file (whose header then counts both), a start in
// another format gets a numbered file of its own.
TEST(WavSink, EveryStartsFramesAreKept) {
  TempHome home;
  const std::filesystem::path path = home.root / "match.wav";
  auto system = host::makeWavSink(path.string());
  struct Start {
    int rate;
    int channels;
    int first;
  };
  for (const Start& start : {Start{22050, 1, 0}, Start{22050, 1, 300}, Start{44100, 2, 0}}) {
    std::unique_ptr<host::AudioDevice> device;
    ASSERT_EQ(system->openDevice(&device), host::AudioOpenResult::ok);
    auto buffer = device->createBuffer(start.rate, start.channels, 2000);
    ASSERT_NE(buffer, nullptr);
    writeRamp(buffer.get(), 0, 300 * static_cast<uint32_t>(start.channels), start.first);
    buffer->play();
    std::this_thread::sleep_for(std::chrono::milliseconds(60));
  }
  uint32_t dataBytes = 0;
  const std::vector<int16_t> first = samplesOf(readAll(path), &dataBytes);
  EXPECT_EQ(dataBytes, 2u * 600);
  ASSERT_EQ(first.size(), 600u);
  for (size_t i = 0; i < first.size(); ++i) ASSERT_EQ(first[i], static_cast<int16_t>(i)) << i;
  const std::vector<uint8_t> third = readAll(home.root / "match-3.wav");
  ASSERT_GE(third.size(), 44u);
  EXPECT_EQ(samplesOf(third).size(), 600u) << "300 stereo frames";
  EXPECT_EQ(third[22], 2) << "two channels";
}

// On a stepped clock the file follows the steps, not the wall clock: each
// step returns once the writer has mixed up to it, the play cursor then
// stands exactly at the steps' time, and a wall-time stall between two steps
// adds nothing. At the close the file takes what was mixed ahead, so it
// holds every frame written, in order.
TEST(WavSink, OnASteppedClockTheFileFollowsTheSteps) {
  TempHome home;
  const std::filesystem::path path = home.root / "stepped.wav";
  auto system = host::makeWavSink(path.string());
  std::unique_ptr<host::AudioDevice> device;
  ASSERT_EQ(system->openDevice(&device), host::AudioOpenResult::ok);
  constexpr uint32_t kRate = 8000, kFrames = 4000, kAhead = 320;  // 500 ms of buffer, 40 ms written ahead
  auto buffer = device->createBuffer(kRate, 1, kFrames);
  ASSERT_NE(buffer, nullptr);
  host::setAudioClockStepped(true);
  buffer->play();
  // The writer, as the output's refill: up to a little ahead of the cursor.
  std::atomic<bool> writing{true};
  std::atomic<int> written{0};
  std::thread writer([&] {
    uint32_t writeAt = 0;
    while (writing.load()) {
      written += refillAhead(buffer.get(), kFrames, kAhead, &writeAt, written);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  constexpr int kSteps = 40;  // one second of 25 ms steps
  for (int step = 1; step <= kSteps; ++step) {
    if (step == 20) std::this_thread::sleep_for(std::chrono::milliseconds(200));
    host::stepAudioClock(25);
    EXPECT_EQ(buffer->playCursor() / 2, step * kRate / 40 % kFrames) << "step " << step;
  }
  writing = false;
  writer.join();
  buffer.reset();
  host::setAudioClockStepped(false);

  const std::vector<int16_t> got = samplesOf(readAll(path));
  EXPECT_EQ(got.size(), static_cast<size_t>(written.load()));
  EXPECT_GE(got.size(), kRate);
  EXPECT_LE(got.size(), kRate + kAhead + kRate / 40);
  for (size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], static_cast<int16_t>(i % 30000)) << "frame " << i;
}

}  // namespace
