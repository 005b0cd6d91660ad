// Least front-end audio: the sound library runs, but no bank or stream is
// loaded, so nothing plays yet; the stream channels' volumes and their ramps
// are kept, by the ticks that pass, by the periodic audio task.
#include "audio/frontend_audio.h"

#include <algorithm>
#include <cstdint>

#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/timer.h"
#include "sound/setup/sound_setup.h"

namespace {

struct StreamChannel {
  int volume = 100;
  int startVolume = 100;
  int target = 100;
  uint32_t startTick = 0;
  int rampTicks = 0;  // 0: no ramp running
};

StreamChannel channels[AUDIO_STREAM_CHANNELS];
bool running = false;

// The volume follows the ticks that have passed, however late the task runs.
int audioTask(int, int) {
  uint32_t now = TIMER_getticks();
  for (StreamChannel& channel : channels) {
    if (channel.rampTicks <= 0) continue;
    uint32_t elapsed = now - channel.startTick;
    if (elapsed >= static_cast<uint32_t>(channel.rampTicks)) {
      channel.volume = channel.target;
      channel.rampTicks = 0;
    } else {
      channel.volume = channel.startVolume + (channel.target - channel.startVolume) *
                                                 static_cast<int>(elapsed) / channel.rampTicks;
    }
  }
  return 0;
}

}  // namespace

bool AUDIO_InitFrontEndAudio() {
  if (running) return true;
  if (!SND_startfrontend()) PRINT_print(PRINT_SYSTEM, "AUDIO_InitFrontEndAudio - the front end runs silent\n");
  running = SYNCTASK_add(audioTask, 0, 1) == 1;
  if (!running) PRINT_error("AUDIO_InitFrontEndAudio - no periodic task\n");
  return running;
}

void AUDIO_ShutdownFrontEndAudio() {
  if (!running) return;
  SYNCTASK_remove(audioTask);
  SND_stopfrontend();
  running = false;
}

void AUDIO_SetStreamVolume(int channel, int volume, int rampTicks) {
  if (channel < 0 || channel >= AUDIO_STREAM_CHANNELS) {
    PRINT_error("AUDIO_SetStreamVolume - no channel %d\n", channel);
    return;
  }
  StreamChannel& stream = channels[channel];
  stream.target = std::clamp(volume, 0, 100);
  stream.startVolume = stream.volume;
  stream.startTick = TIMER_getticks();
  stream.rampTicks = std::max(rampTicks, 0);
  if (stream.rampTicks == 0) stream.volume = stream.target;
}

int AUDIO_GetStreamVolume(int channel) {
  if (channel < 0 || channel >= AUDIO_STREAM_CHANNELS) return -1;
  return channels[channel].volume;
}

int AUDIO_GetStreamTarget(int channel) {
  if (channel < 0 || channel >= AUDIO_STREAM_CHANNELS) return -1;
  return channels[channel].target;
}

bool AUDIO_FrontEndAudioRunning() { return running; }
