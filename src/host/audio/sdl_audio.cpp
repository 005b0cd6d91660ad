#include "host/audio/sdl_audio.h"

#include <SDL.h>

#include <cstdio>

#include "host/audio/looping_buffer.h"
#include "host/system/system.h"
#include "host/system/thread.h"

namespace host {
namespace {

// Frames the device asks for at a time: about 12 ms at 44,100 Hz.
constexpr Uint16 kCallbackFrames = 512;
constexpr int kHighestRate = 48000;

class SdlBuffer final : public LoopingBuffer {
 public:
  explicit SdlBuffer(uint32_t bytes) : LoopingBuffer(bytes) {}
  // The device is closed before the memory it reads goes.
  ~SdlBuffer() override {
    if (device_ != 0) SDL_CloseAudioDevice(device_);
  }

  bool open(int rate, int channels) {
    SDL_AudioSpec wanted{};
    wanted.freq = rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = static_cast<Uint8>(channels);
    wanted.samples = kCallbackFrames;
    wanted.callback = [](void* self, Uint8* stream, int length) {
      static_cast<SdlBuffer*>(self)->play(stream, static_cast<uint32_t>(length));
    };
    wanted.userdata = this;
    device_ = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device_ == 0) std::fprintf(stderr, "SdlBuffer::open - %s\n", SDL_GetError());
    return device_ != 0;
  }

  bool play() override {
    startPlaying();
    SDL_PauseAudioDevice(device_, 0);
    return true;
  }

 private:
  // On SDL's audio thread: the first call raises it to the priority of the
  // thread that writes the buffer (when the process may).
  void play(Uint8* stream, uint32_t length) {
    if (!raised_) {
      setCurrentThreadNice(kTimeCriticalNice);
      raised_ = true;
    }
    take(stream, length);
  }

  SDL_AudioDeviceID device_ = 0;
  bool raised_ = false;  // SDL's audio thread's alone
};

class SdlDevice final : public AudioDevice {
 public:
  ~SdlDevice() override { SDL_QuitSubSystem(SDL_INIT_AUDIO); }

  int hardwareVoices() override { return 0; }
  int highestRate() override { return kHighestRate; }
  // SDL converts to whatever the sound card plays.
  bool acceptsFormat(int rate, int channels) override {
    return rate > 0 && rate <= kHighestRate && (channels == 1 || channels == 2 || channels == 4 || channels == 6);
  }
  bool hasReverb() override { return false; }

  std::unique_ptr<AudioBuffer> createBuffer(int rate, int channels, uint32_t frames) override {
    if (!acceptsFormat(rate, channels) || frames == 0) return nullptr;
    auto buffer = std::make_unique<SdlBuffer>(frames * static_cast<uint32_t>(channels) * 2);
    if (!buffer->open(rate, channels)) return nullptr;
    return buffer;
  }
};

class SdlSystem final : public AudioSystem {
 public:
  AudioOpenResult openDevice(std::unique_ptr<AudioDevice>* device) override {
    if (!displayPresent()) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
      std::fprintf(stderr, "SdlSystem::openDevice - %s\n", SDL_GetError());
      return AudioOpenResult::noDriver;
    }
    *device = std::make_unique<SdlDevice>();
    return AudioOpenResult::ok;
  }
};

}  // namespace

std::unique_ptr<AudioSystem> makeSdlAudio() { return std::make_unique<SdlSystem>(); }

}  // namespace host
