#include "host/audio/wav_sink.h"

#include <sys/prctl.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

#include "host/audio/looping_buffer.h"
#include "host/system/thread.h"

namespace host {
namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPeriod = std::chrono::milliseconds(10);
constexpr long kHeaderBytes = 44;

void put16(std::vector<uint8_t>& out, uint32_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value) {
  put16(out, value & 0xFFFF);
  put16(out, value >> 16);
}

void putTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

// The 44-byte header of a PCM WAV file holding dataBytes of samples.
std::vector<uint8_t> wavHeader(int rate, int channels, uint32_t dataBytes) {
  std::vector<uint8_t> header;
  header.reserve(44);
  const uint32_t blockBytes = static_cast<uint32_t>(channels) * 2;
  putTag(header, "RIFF");
  put32(header, 36 + dataBytes);
  putTag(header, "WAVE");
  putTag(header, "fmt ");
  put32(header, 16);
  put16(header, 1);  // PCM
  put16(header, static_cast<uint32_t>(channels));
  put32(header, static_cast<uint32_t>(rate));
  put32(header, static_cast<uint32_t>(rate) * blockBytes);
  put16(header, blockBytes);
  put16(header, 16);
  putTag(header, "data");
  put32(header, dataBytes);
  return header;
}

class WavBuffer final : public LoopingBuffer {
 public:
  WavBuffer(std::FILE* file, int rate, int channels, uint32_t frames)
      : LoopingBuffer(frames * static_cast<uint32_t>(channels) * 2),
        file_(file),
        rate_(rate),
        blockBytes_(static_cast<uint32_t>(channels) * 2),
        channels_(channels),
        frames_(frames) {}

  ~WavBuffer() override {
    stop_ = true;
    if (player_.joinable()) player_.join();
    std::vector<uint8_t> header = wavHeader(rate_, channels_, static_cast<uint32_t>(framesWritten_ * blockBytes_));
    std::fseek(file_, 0, SEEK_SET);
    std::fwrite(header.data(), 1, header.size(), file_);
    if (std::fclose(file_) != 0) std::fprintf(stderr, "WavBuffer - the WAV file could not be completed\n");
  }

  bool play() override {
    if (!player_.joinable()) {
      start_ = Clock::now();
      started_.store(true, std::memory_order_release);
      startPlaying();
      player_ = std::thread([this] { run(); });
    }
    return true;
  }

  // As a sound card's: where the clock has brought playing since the start,
  // whenever the thread that copies the frames into the file last ran. That
  // thread follows behind it and copies what was written there.
  uint32_t playCursor() override {
    if (!started_.load(std::memory_order_acquire)) return 0;
    return static_cast<uint32_t>(framesDue() % frames_) * blockBytes_;
  }

 private:
  uint64_t framesDue() const {
    const auto elapsed = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start_);
    return static_cast<uint64_t>(elapsed.count()) * static_cast<uint64_t>(rate_) / 1000000;
  }

  // Copies the frames the clock has made due into the file, every period, at
  // the priority of the thread that writes them (when the process may).
  void run() {
    setCurrentThreadNice(kTimeCriticalNice);
    prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
    Clock::time_point next = start_;
    std::vector<uint8_t> frames;
    while (!stop_) {
      next += kPeriod;
      std::this_thread::sleep_until(next);
      const uint64_t due = framesDue();
      if (due <= framesWritten_) continue;
      frames.resize((due - framesWritten_) * blockBytes_);
      take(frames.data(), static_cast<uint32_t>(frames.size()));
      if (std::fwrite(frames.data(), 1, frames.size(), file_) != frames.size()) {
        std::fprintf(stderr, "WavBuffer - the WAV file could not be written\n");
        return;
      }
      framesWritten_ = due;
    }
  }

  std::FILE* file_;
  const int rate_;
  const uint32_t blockBytes_;
  const int channels_;
  const uint32_t frames_;
  Clock::time_point start_;  // set before started_, read after it
  std::atomic<bool> started_{false};
  std::thread player_;
  std::atomic<bool> stop_{false};
  uint64_t framesWritten_ = 0;  // the player's alone while it runs
};

class WavDevice final : public AudioDevice {
 public:
  explicit WavDevice(std::string path) : path_(std::move(path)) {}

  int hardwareVoices() override { return 0; }
  int highestRate() override { return 48000; }
  bool acceptsFormat(int rate, int channels) override {
    return rate > 0 && rate <= highestRate() && (channels == 1 || channels == 2 || channels == 4 || channels == 6);
  }
  bool hasReverb() override { return false; }

  std::unique_ptr<AudioBuffer> createBuffer(int rate, int channels, uint32_t frames) override {
    if (!acceptsFormat(rate, channels) || frames == 0) return nullptr;
    std::FILE* file = std::fopen(path_.c_str(), "wb");
    if (!file) {
      std::fprintf(stderr, "WavDevice::createBuffer - cannot write %s\n", path_.c_str());
      return nullptr;
    }
    std::vector<uint8_t> header = wavHeader(rate, channels, 0);
    if (std::fwrite(header.data(), 1, header.size(), file) != static_cast<size_t>(kHeaderBytes)) {
      std::fclose(file);
      return nullptr;
    }
    return std::make_unique<WavBuffer>(file, rate, channels, frames);
  }

 private:
  std::string path_;
};

class WavSystem final : public AudioSystem {
 public:
  explicit WavSystem(std::string path) : path_(std::move(path)) {}

  AudioOpenResult openDevice(std::unique_ptr<AudioDevice>* device) override {
    *device = std::make_unique<WavDevice>(path_);
    return AudioOpenResult::ok;
  }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<AudioSystem> makeWavSink(const std::string& path) { return std::make_unique<WavSystem>(path); }

}  // namespace host
