// Least front-end audio: no sound is played yet; the stream channels' volumes
// and their ramps are kept, a tick at a time, by the periodic audio task.
#include "audio/frontend_audio.h"

#include <algorithm>

#include "platform/print.h"
#include "platform/synctask.h"

namespace {

struct StreamChannel {
  int volume = 100;
  int target = 100;
  int ticksLeft = 0;
};

StreamChannel channels[AUDIO_STREAM_CHANNELS];
bool running = false;

// Once a tick: each ramp moves its share of the way that remains.
int audioTask(int, int) {
  for (StreamChannel& channel : channels) {
    if (channel.ticksLeft <= 0) continue;
    channel.volume += (channel.target - channel.volume) / channel.ticksLeft;
    if (--channel.ticksLeft == 0) channel.volume = channel.target;
  }
  return 0;
}

}  // namespace

bool AUDIO_InitFrontEndAudio() {
  if (running) return true;
  running = SYNCTASK_add(audioTask, 0, 1) == 1;
  if (!running) PRINT_error("AUDIO_InitFrontEndAudio - no periodic task\n");
  return running;
}

void AUDIO_ShutdownFrontEndAudio() {
  if (!running) return;
  SYNCTASK_remove(audioTask);
  running = false;
}

void AUDIO_SetStreamVolume(int channel, int volume, int rampTicks) {
  if (channel < 0 || channel >= AUDIO_STREAM_CHANNELS) {
    PRINT_error("AUDIO_SetStreamVolume - no channel %d\n", channel);
    return;
  }
  StreamChannel& stream = channels[channel];
  stream.target = std::clamp(volume, 0, 100);
  stream.ticksLeft = std::max(rampTicks, 0);
  if (stream.ticksLeft == 0) stream.volume = stream.target;
}

int AUDIO_GetStreamVolume(int channel) {
  if (channel < 0 || channel >= AUDIO_STREAM_CHANNELS) return -1;
  return channels[channel].volume;
}

bool AUDIO_FrontEndAudioRunning() { return running; }
