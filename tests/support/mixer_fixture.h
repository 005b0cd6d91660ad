#pragma once
// A running sound library whose tests start sounds straight on the mixer and
// mix frames themselves (the fake output never plays, so the service thread
// mixes nothing). The library runs stereo at 44,100 Hz: speaker 0 (plane 0)
// at 0x4000 on the right, speaker 1 at 0xC000 on the left; frames come out
// left, right.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "sound/core/state.h"
#include "sound/mixer/mixer.h"
#include "sound_fixture.h"

class MixerLibrary : public SoundLibrary {
 protected:
  // Voices for a sound of channels, not started, at full volume and pitch 1.0
  // as their allocation leaves them; returns the master voice.
  int allocate(int channels) {
    int32_t handle;
    SndLockHold hold;
    const int voice = SND_allocvoices(channels, 50, &handle, 0, snd.voiceCount);
    EXPECT_GE(voice, 0);
    return voice;
  }
  // Starts 16-bit samples on a new voice at full gain; returns the voice.
  int start(const std::vector<int16_t>& pcm, int channels = 1, int32_t loopEnd = 0, int sampleRate = 44100) {
    SndLockHold hold;
    const int voice = allocate(channels);
    MixSoundData data{};
    data.format = 8;
    data.inMemory = true;
    data.sampleCount = static_cast<int32_t>(pcm.size());
    data.loopEnd = loopEnd;
    data.sampleRate = sampleRate;
    for (int c = 0; c < channels; ++c) data.data[c] = pcm.data();
    EXPECT_EQ(MIX_setupsound(voice, data), 0);
    return voice;
  }
  // Mixes frames and returns the left and right samples.
  std::vector<int16_t> mix(int frames) {
    std::vector<int16_t> out(frames * 2);
    SndLockHold hold;
    MIX_mix(out.data(), frames);
    return out;
  }
};
