#pragma once
// The sound library running on the fake output device with the game audio's
// four stream channels open in the match's pool, for tests of their callers.

#include <cstdint>
#include <vector>

#include "audio/stream_channels.h"
#include "fake_audio.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "sound/core/sound.h"
#include "sound_reload.h"

class OpenStreamChannels {
 public:
  OpenStreamChannels() {
    NSMEM_ensureinit();
    CNSMem::Init();
    CNSMem::CreateCategory(MEMCAT_AUDIO, 0, "MP_AUDIO", 0, 0);
    reloadSoundLibrary();
    SND_setheap(0, heap_.data(), kHeapBytes);
    SND_init(0);
    open_ = AUDIO_InitStreamChannels(MEMCAT_AUDIO);
  }
  ~OpenStreamChannels() {
    AUDIO_ShutdownStreamChannels();
    SND_shutdown();
    CNSMem::FreeCategory(MEMCAT_AUDIO);
  }
  OpenStreamChannels(const OpenStreamChannels&) = delete;
  OpenStreamChannels& operator=(const OpenStreamChannels&) = delete;
  bool open() const { return open_; }

 private:
  static constexpr uint32_t kHeapBytes = 0x5F000;
  FakeAudioSystem audio_;
  std::vector<uint8_t> heap_ = std::vector<uint8_t>(kHeapBytes);
  bool open_ = false;
};
