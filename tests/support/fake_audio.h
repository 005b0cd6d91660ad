#pragma once
// An output device for tests: the probe's answers (open result, formats,
// reverb) are set by the test, the one buffer it makes plays only when the
// test says so, and its play cursor is moved by the test. Buffer state is
// changed only under the sound library's lock, as the service thread reads it
// under that lock.

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/audio/audio_output.h"

// The output clock in milliseconds, moved on by the test only; the library
// reads it through fakeClock (SND_setoutputclock).
inline std::atomic<uint32_t> clockMs{1000};
inline uint32_t fakeClock() { return clockMs.load(); }

class FakeAudioBuffer final : public host::AudioBuffer {
 public:
  explicit FakeAudioBuffer(uint32_t bytes) : memory(bytes, 0xAA) {}

  uint32_t bytes() const override { return static_cast<uint32_t>(memory.size()); }
  bool lost() override { return isLost; }
  bool restore() override {
    isLost = false;
    ++restores;
    return true;
  }
  bool playing() override { return isPlaying; }
  bool play() override {
    ++plays;
    if (!holdStill) isPlaying = true;
    return true;
  }
  uint32_t playCursor() override { return cursor; }
  uint8_t* lock(uint32_t offset, uint32_t count) override {
    if (offset > memory.size() || count > memory.size() - offset) return nullptr;
    locked.push_back({offset, count});
    return memory.data() + offset;
  }
  void unlock() override {}

  struct Range {
    uint32_t offset;
    uint32_t count;
  };
  std::vector<uint8_t> memory;
  std::vector<Range> locked;
  uint32_t cursor = 0;
  bool isLost = false;
  bool isPlaying = false;
  bool holdStill = true;  // play() does not start the buffer
  int restores = 0;
  int plays = 0;
};

class FakeAudioSystem final : public host::AudioSystem {
 public:
  FakeAudioSystem() { host::setAudioSystem(this); }
  ~FakeAudioSystem() override { host::setAudioSystem(nullptr); }

  host::AudioOpenResult openDevice(std::unique_ptr<host::AudioDevice>* device) override {
    if (result == host::AudioOpenResult::ok) *device = std::make_unique<Device>(this);
    return result;
  }

  host::AudioOpenResult result = host::AudioOpenResult::ok;
  std::vector<int> channels = {1, 2, 4, 6};
  int highestRate = 48000;
  bool reverb = false;
  bool bufferFails = false;
  FakeAudioBuffer* buffer = nullptr;  // the last one made; the library owns it

 private:
  class Device final : public host::AudioDevice {
   public:
    explicit Device(FakeAudioSystem* owner) : owner_(owner) {}
    int hardwareVoices() override { return 0; }
    int highestRate() override { return owner_->highestRate; }
    bool acceptsFormat(int, int count) override {
      for (int accepted : owner_->channels)
        if (accepted == count) return true;
      return false;
    }
    bool hasReverb() override { return owner_->reverb; }
    std::unique_ptr<host::AudioBuffer> createBuffer(int, int count, uint32_t frames) override {
      if (owner_->bufferFails) return nullptr;
      auto buffer = std::make_unique<FakeAudioBuffer>(frames * static_cast<uint32_t>(count) * 2);
      owner_->buffer = buffer.get();
      return buffer;
    }

   private:
    FakeAudioSystem* owner_;
  };
};
