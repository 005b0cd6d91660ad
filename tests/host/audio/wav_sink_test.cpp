#include "host/audio/wav_sink.h"

#include <gtest/gtest.h>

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

TEST(WavSink, PlaysTheBufferFromItsStartRoundAndRound) {
  TempHome home;
  const std::filesystem::path path = home.root / "out.wav";
  auto system = host::makeWavSink(path.string());
  std::unique_ptr<host::AudioDevice> device;
  ASSERT_EQ(system->openDevice(&device), host::AudioOpenResult::ok);
  EXPECT_FALSE(device->acceptsFormat(44100, 3));
  EXPECT_EQ(device->createBuffer(44100, 3, 100), nullptr);
  // A mono buffer of 160 frames (3.6 ms at 44,100 Hz) counting 0..159.
  auto buffer = device->createBuffer(44100, 1, 160);
  ASSERT_NE(buffer, nullptr);
  EXPECT_EQ(buffer->lock(300, 21), nullptr) << "beyond the buffer";
  auto* samples = reinterpret_cast<int16_t*>(buffer->lock(0, 320));
  ASSERT_NE(samples, nullptr);
  for (int i = 0; i < 160; ++i) samples[i] = static_cast<int16_t>(i);
  buffer->unlock();
  EXPECT_FALSE(buffer->playing());
  buffer->play();
  EXPECT_TRUE(buffer->playing());
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const uint32_t cursor = buffer->playCursor();
  buffer.reset();

  const std::vector<uint8_t> bytes = readAll(path);
  ASSERT_GT(bytes.size(), 44u + 2 * 160);
  EXPECT_EQ(std::memcmp(bytes.data(), "RIFF", 4), 0);
  EXPECT_EQ(std::memcmp(bytes.data() + 36, "data", 4), 0);
  const size_t frames = (bytes.size() - 44) / 2;
  for (size_t i = 0; i < frames; ++i) {
    int16_t sample;
    std::memcpy(&sample, bytes.data() + 44 + 2 * i, 2);
    ASSERT_EQ(sample, static_cast<int16_t>(i % 160)) << i;
  }
  EXPECT_LT(cursor, 320u);
}

// The writer fills a block of its own between lock and unlock: the play
// cursor, which moves with the clock as a sound card's does, can be read
// meanwhile, and what the writer wrote arrives whole at unlock.
TEST(WavSink, TheCursorFollowsTheClockWhileTheWriterHoldsABlock) {
  TempHome home;
  const std::filesystem::path path = home.root / "held.wav";
  auto system = host::makeWavSink(path.string());
  std::unique_ptr<host::AudioDevice> device;
  ASSERT_EQ(system->openDevice(&device), host::AudioOpenResult::ok);
  auto buffer = device->createBuffer(44100, 1, 44100);  // one second, mono
  ASSERT_NE(buffer, nullptr);
  buffer->play();
  auto* samples = reinterpret_cast<int16_t*>(buffer->lock(2 * 22050, 2 * 100));
  ASSERT_NE(samples, nullptr);
  for (int i = 0; i < 100; ++i) samples[i] = 7;
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  auto cursor = std::async(std::launch::async, [&] { return buffer->playCursor(); });
  ASSERT_EQ(cursor.wait_for(std::chrono::seconds(2)), std::future_status::ready)
      << "the cursor waits for the writer";
  buffer->unlock();
  EXPECT_GE(cursor.get(), 2u * 44100 * 40 / 1000) << "40 ms of the 50 have played at least";
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  buffer.reset();
  const std::vector<uint8_t> bytes = readAll(path);
  ASSERT_GE(bytes.size(), 44u + 2 * 22150);
  for (int i = 0; i < 100; ++i) {
    int16_t sample;
    std::memcpy(&sample, bytes.data() + 44 + 2 * (22050 + i), 2);
    ASSERT_EQ(sample, 7) << i;
  }
}

}  // namespace
