#pragma once
// Inside the voices: the handle check and the walk over a sound's group.

#include "sound/core/state.h"
#include "sound/voices/voices.h"

// The master's index for a valid handle, else -8.
int SND_voiceofhandle(int32_t handle);

// Calls apply(index) for the master of handle, or for every playing master of
// its group, under the lock; returns the master's index, -10 or -8. apply
// may return false to end the walk early.
template <typename Apply>
int SND_formasters(int32_t handle, Apply apply) {
  if (!snd.running) return SNDERR_NOTRUNNING;
  SndLockHold hold;
  const int index = SND_voiceofhandle(handle);
  if (index < 0) return index;
  const uint8_t group = snd.voices[index].group;
  if (group == 0) {
    apply(index);
    return index;
  }
  for (int i = 0; i < snd.voiceCount; ++i) {
    const SndVoice& voice = snd.voices[i];
    if (voice.group != group || voice.handle < 0 || voice.state != SNDVOICE_PLAYING) continue;
    if (!apply(i)) break;
  }
  return index;
}
