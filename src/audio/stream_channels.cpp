/*
 * Runs a fixed set of sound-library streams over heap buffers that it allocates and frees itself.
 * Set-up fills the channel table and raises the ready flag last; the shared open() test wants that
 * flag and a valid handle before a play, volume, stop or status call reaches the library. Play,
 * fade and pitch calls are made between SND_lock and SND_unlock. Volumes are kept here on a 0..100
 * scale beside the handle, so reading one back needs no library call. Shutdown stops the streams,
 * lets them drain, then closes them and returns the table to its initial state.
 */
#include "audio/stream_channels.h"

#include <algorithm>
#include <string>

#include "audio/audio_ticks.h"
#include "cmn/ai/director/director_init.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/timer.h"
#include "sound/banks/banks.h"
#include "sound/core/sound.h"

namespace {

// Sizing by channel: packet slots, requests, spare bytes for the stream
// buffer's data. The larger value is the packet slots: a stream buffer holds
// at most 256 request slots (requests + 2).
constexpr int kPacketSlots[AUDIO_CHANNELS] = {300, 300, 500, 100};
constexpr int kRequests[AUDIO_CHANNELS] = {64, 16, 16, 8};
constexpr uint32_t kSpareBytes[AUDIO_CHANNELS] = {131072, 131072, 131072, 65536};
constexpr int kFadeMs = 250;
constexpr uint32_t kShutdownTicks = 20;
constexpr int kNormalPitch = 4096;
// Game modifiers 8 and 7 pitch the play-by-play (in 4096ths).
constexpr int kModifierPitches[][2] = {{8, 5888}, {7, 3072}};
constexpr int32_t kLastMs = 500;

// A handle below 0 means closed. The buffer belongs to the channel and is the memory its stream
// was opened on, so it must outlive the handle. The volume is the caller's 0..100 value, not the
// library's 0..127 one.
struct Channel {
  int handle = -1;
  void* buffer = nullptr;
  int volume = 0;
};

Channel channels[AUDIO_CHANNELS];
bool ready = false;

// The range test comes before the array access. Because ready is also required, channels left open
// by a set-up that failed halfway stay out of reach of the calls that test this.
bool open(int channel) { return ready && channel >= 0 && channel < AUDIO_CHANNELS && channels[channel].handle >= 0; }

// The stream is closed before its buffer is freed, since it works in that memory. A channel with a
// buffer but no handle is cleaned up too, and the reset makes a second call do nothing.
void closeChannel(Channel& c) {
  if (c.handle >= 0) SND_streamclose(c.handle);
  if (c.buffer) MEM_free(c.buffer);
  c = Channel{};
}

// Channel 0's pitch under the game modifiers; 0 when none is on.
int modifierPitch() {
  // The first modifier that is on wins: with both on, 8 gives 5888 (5888 / 4096, about 1.44 times
  // normal) and the 3072 of 7 (0.75 times) is not reached.
  for (const auto& modifier : kModifierPitches)
    if (DIR_IsModifierOn(modifier[0])) return modifier[1];
  return 0;
}

}  // namespace

bool AUDIO_InitStreamChannels(uint32_t pool) {
  if (ready) return true;
  SndPlayParameters parameters;
  SND_streamdefaults(&parameters);
  parameters.volume = 0;
  for (int i = 0; i < AUDIO_CHANNELS; ++i) {
    Channel& c = channels[i];
    // After a failed set-up a second try keeps the channels already open; opening them again would
    // lose their handles and buffers.
    if (c.handle >= 0) continue;
    const uint32_t size = SND_streambuffersize(kRequests[i], kPacketSlots[i]) + kSpareBytes[i];
    c.buffer = NSMEM_alloc("Stream buffer", static_cast<int32_t>(size), pool);
    // A failed allocation gets an error code as its handle, so it ends in the same branch as a
    // refused open.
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
    // A fade over 0 ms puts the library's volume at the 0 just remembered.
    SND_streamfade(c.handle, 0, 0);
    SND_unlock();
  }
  ready = true;
  return true;
}

void AUDIO_ShutdownStreamChannels() {
  // Goes by the handles and not by ready, so channels left over from an incomplete set-up are
  // stopped and closed as well.
  for (Channel& c : channels)
    if (c.handle >= 0) SND_streamstop(c.handle);
  // The stopped voices drain while the periodic tasks run; a clock that does
  // not move (injected ticks) ends the wait after as many milliseconds.
  if (ready) {
    const uint32_t start = TIMER_getticks();
    // The second condition caps the wait at 20 * 10 = 200 passes of at least 1 ms each.
    for (uint32_t ms = 0; TIMER_getticks() - start < kShutdownTicks && ms < kShutdownTicks * 10; ++ms) {
      SYNCTASK_run(0);
      SLEEP_ms(1);
    }
  }
  for (Channel& c : channels) closeChannel(c);
  ready = false;
}

int AUDIO_PlayStreamFile(int channel, const char* path, uint32_t offset) {
  if (!open(channel)) return -1;
  if (!path) {
    PRINT_print(PRINT_SYSTEM, "AUDIO_PlayStreamFile - no path\n");
    return -4;
  }
  SND_lock();
  const int request = SND_streamplay(channels[channel].handle, 0, path, offset);
  // Only an accepted request changes the pitch, under the same lock as the play call. A
  // modifierPitch of 0 means no change and must not be sent, because pitch 0 is how
  // AUDIO_PauseStreams halts a channel.
  if (channel == 0 && request >= 0)
    if (const int pitch = modifierPitch()) SND_streampitch(channels[0].handle, pitch);
  SND_unlock();
  PRINT_print(PRINT_AUDIO, "AUDIO_PlayStreamFile - channel %d \"%s\" at %u: %d frame %u\n", channel, path, offset,
              request, AUDIO_OutputFrame());
  return request < 0 ? -4 : 0;
}

int AUDIO_PlayStreamById(int channel, int row, uint32_t offset) {
  // The row's path answers whether it lies in an archive, not whether the row exists.
  std::string path;
  if (!FILELOC_row(row)) {
    PRINT_print(PRINT_SYSTEM, "AUDIO_PlayStreamById - no file row %d\n", row);
    return open(channel) ? -4 : -1;
  }
  FILELOC_rowpath(&path, row);
  return AUDIO_PlayStreamFile(channel, path.c_str(), offset);
}

int AUDIO_SetStreamVolume(int channel, int volume, int rampMs) {
  if (!open(channel)) return -1;
  if (rampMs < 0) return -5;
  Channel& c = channels[channel];
  // Remembered before the library is asked, so the value stays even when the fade is refused.
  c.volume = std::clamp(volume, 0, 100);
  SND_lock();
  // Integer division rounds down: 50 becomes 50 * 127 / 100 = 63, and 100 becomes 127.
  const int result = SND_streamfade(c.handle, rampMs, c.volume * 127 / 100);
  SND_unlock();
  PRINT_print(PRINT_AUDIO, "AUDIO_SetStreamVolume - channel %d to %d over %d ms frame %u\n", channel, c.volume, rampMs,
              AUDIO_OutputFrame());
  // A channel without a voice yet keeps the volume for its next one (the library answers -8).
  return result < 0 && result != SNDERR_BADHANDLE ? -3 : 0;
}

int AUDIO_FadeStreamVolume(int channel, int volume) { return AUDIO_SetStreamVolume(channel, volume, kFadeMs); }

int AUDIO_GetStreamVolume(int channel) { return open(channel) ? channels[channel].volume : 0; }

int AUDIO_StopStream(int channel) {
  if (!open(channel)) return -1;
  SND_lock();
  const int result = SND_streamstop(channels[channel].handle);
  SND_unlock();
  return result < 0 ? -3 : 0;
}

int AUDIO_StopAllStreams() {
  if (!ready) return -1;
  for (int channel = 0; channel < AUDIO_CHANNELS; ++channel)
    if (AUDIO_StopStream(channel) < 0) return -3;
  return 0;
}

int AUDIO_GetStreamInfo(int channel, SndStreamStatus* record) {
  if (!open(channel) || !record) return -1;
  return SND_streamstatus(channels[channel].handle, record) < 0 ? -3 : 0;
}

int AUDIO_GetStreamStatus(int channel) {
  SndStreamStatus status{};
  return AUDIO_GetStreamInfo(channel, &status);
}

bool AUDIO_IsStreamPlaying(int channel) {
  SndStreamStatus status{};
  if (AUDIO_GetStreamInfo(channel, &status) < 0 || status.activeRequests <= 0) return false;
  // A second request means there is more to play whatever the first one's state, so the position
  // is looked up only for a lone request.
  if (status.activeRequests > 1) return true;
  SndStreamPosition position{};
  return SND_streamposition(status.firstHandle, &position) >= 0 && position.state != 3;
}

bool AUDIO_IsStreamStopped(int channel) {
  SndStreamStatus status{};
  // A closed channel or a failed query counts as stopped. This is not the exact opposite of
  // AUDIO_IsStreamPlaying: a lone request in state 2 with 300 ms left is both playing and stopped.
  if (AUDIO_GetStreamInfo(channel, &status) < 0 || status.activeRequests <= 0) return true;
  if (status.activeRequests > 1) return false;
  SndStreamPosition position{};
  if (SND_streamposition(status.firstHandle, &position) < 0) return true;
  if (position.state == 3) return true;
  // In states 0 and 1 the remaining time is not consulted, so a lone request there counts as not
  // stopped.
  return position.state != 0 && position.state != 1 && position.remainingMs < kLastMs;
}

void AUDIO_PauseStreams() {
  if (!ready) return;
  SND_lock();
  for (const Channel& c : channels)
    if (c.handle >= 0) SND_streampitch(c.handle, 0);
  SND_unlock();
}

void AUDIO_ResumeStreams() {
  if (!ready) return;
  SND_lock();
  for (const Channel& c : channels)
    if (c.handle >= 0) SND_streampitch(c.handle, kNormalPitch);
  // Has to follow the loop, which has just put channel 0 back to the normal pitch.
  if (const int pitch = modifierPitch()) SND_streampitch(channels[0].handle, pitch);
  SND_unlock();
}

int AUDIO_StreamChannelHandle(int channel) {
  // Does not ask for ready, so it can return the handle of a channel opened by a set-up that later
  // failed.
  return channel >= 0 && channel < AUDIO_CHANNELS ? channels[channel].handle : -1;
}

int AUDIO_StreamChannelVolume(int channel) { return AUDIO_GetStreamVolume(channel); }
