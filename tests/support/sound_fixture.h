#pragma once
// A running sound library on the fake output device, with its own heap block.
// The fake buffer does not play until a test starts it, so the service thread
// writes nothing and runs no tick on its own.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "fake_audio.h"
#include "sound/core/sound.h"
#include "sound_reload.h"

class SoundLibrary : public ::testing::Test {
 protected:
  static constexpr uint32_t kHeapBytes = 0x5F000;

  void SetUp() override {
    reloadSoundLibrary();
    ASSERT_EQ(SND_setheap(0, heap.data(), kHeapBytes), 0);
    ASSERT_EQ(SND_init(0), 0);
  }
  void TearDown() override { SND_shutdown(); }

  std::vector<uint8_t> heap = std::vector<uint8_t>(kHeapBytes);
  FakeAudioSystem audio;
};
