#include "audio/stream_channels.h"

#include <algorithm>

#include "audio/frontend_audio.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/timer.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"
#include "sound/streams/streams.h"

namespace {

// Sizing by channel: packet slots, requests, spare bytes for the stream
// buffer's data. The larger value is the packet slots: a stream buffer holds
// at most 256 request slots (requests + 2).
constexpr int kPacketSlots[AUDIO_CHANNELS] = {300, 300, 500, 100};
constexpr int kRequests[AUDIO_CHANNELS] = {64, 16, 16, 8};
constexpr uint32_t kSpareBytes[AUDIO_CHANNELS] = {131072, 131072, 131072, 65536};
constexpr int kFadeMs = 250;
constexpr uint32_t kShutdownTicks = 20;

struct Channel {
  int handle = -1;
  void* buffer = nullptr;
  int volume = 0;
};

Channel channels[AUDIO_CHANNELS];
bool ready = false;

void closeChannel(Channel& c) {
  if (c.handle >= 0) SND_streamclose(c.handle);
  if (c.buffer) MEM_free(c.buffer);
  c = Channel{};
}

}  // namespace

bool AUDIO_InitStreamChannels(uint32_t pool) {
  if (ready) return true;
  SndPlayParameters parameters;
  SND_streamdefaults(&parameters);
  parameters.volume = 0;
  for (int i = 0; i < AUDIO_CHANNELS; ++i) {
    Channel& c = channels[i];
    if (c.handle >= 0) continue;
    const uint32_t size = SND_streambuffersize(kRequests[i], kPacketSlots[i]) + kSpareBytes[i];
    c.buffer = NSMEM_alloc("Stream buffer", static_cast<int32_t>(size), pool);
    c.handle = c.buffer ? SND_streamopen(parameters, kRequests[i], kPacketSlots[i], c.buffer, size) : SNDERR_NOFREE;
    if (c.handle < 0) {
      PRINT_print(PRINT_SYSTEM, "AUDIO_InitStreamChannels - channel %d did not open (%d)\n", i, c.handle);
      closeChannel(c);
      return false;
    }
    PRINT_print(PRINT_GENERAL, "AUDIO_InitStreamChannels - channel %d open: %d requests, %d packets, %u bytes in pool %u\n",
                i, kRequests[i], kPacketSlots[i], size, pool);
    c.volume = 0;
    SND_lock();
    SND_streamfade(c.handle, 0, 0);
    SND_unlock();
  }
  ready = true;
  return true;
}

void AUDIO_ShutdownStreamChannels() {
  for (Channel& c : channels)
    if (c.handle >= 0) SND_streamstop(c.handle);
  // The stopped voices drain while the periodic tasks run; a clock that does
  // not move (injected ticks) ends the wait after as many milliseconds.
  if (ready) {
    const uint32_t start = TIMER_getticks();
    for (uint32_t ms = 0; TIMER_getticks() - start < kShutdownTicks && ms < kShutdownTicks * 10; ++ms) {
      SYNCTASK_run(0);
      SLEEP_ms(1);
    }
  }
  for (Channel& c : channels) closeChannel(c);
  ready = false;
}

int AUDIO_FadeStreamVolume(int channel, int volume) {
  if (channel < 0 || channel >= AUDIO_CHANNELS) return -1;
  AUDIO_SetStreamVolume(channel, volume, kFadeMs);
  if (!ready) return -1;
  Channel& c = channels[channel];
  c.volume = std::clamp(volume, 0, 100);
  // A channel without a voice yet keeps the volume for its next one (the library answers -8).
  const int result = SND_streamfade(c.handle, kFadeMs, c.volume * 127 / 100);
  return result < 0 && result != SNDERR_BADHANDLE ? -3 : 0;
}

int AUDIO_StreamChannelHandle(int channel) {
  return channel >= 0 && channel < AUDIO_CHANNELS ? channels[channel].handle : -1;
}

int AUDIO_StreamChannelVolume(int channel) {
  return ready && channel >= 0 && channel < AUDIO_CHANNELS ? channels[channel].volume : 0;
}
