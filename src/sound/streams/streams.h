#pragma once
// Stream channels: long sounds played from stream files or memory images
// through a stream buffer read ahead, a queue of play requests and a packet
// queue feeding the channel's voice. The file side runs in a service hook
// (SND_runhooks), the audio side in the mix. Every operation returns -10 when
// the library does not run and -8 for a bad channel or handle.

#include <cstdint>

#include "sound/banks/banks.h"
#include "sound/mixer/mixer.h"

struct StrmReader;

struct SndStreamStatus {
  int32_t activeRequests;
  int32_t firstHandle;
  int32_t bufferedMs;
};
struct SndStreamPosition {
  int32_t state;  // 0 waiting, 1 queued behind another, 2 playing, 3 unknown
  int32_t playedMs;
  int32_t remainingMs;
  int32_t queuedMs;
};

// Bytes a channel needs besides its stream buffer's data space.
uint32_t SND_streambuffersize(int requests, int packetSlots);
// Opens a channel in memory of size bytes (its stream buffer in the rest);
// the channel index, or -9.
int SND_streamopen(const SndPlayParameters& parameters, int requests, int packetSlots, void* memory, uint32_t size);
// The same over a stream buffer of the caller's, which the channel never
// flushes or closes.
int SND_streamopenbuffer(const SndPlayParameters& parameters, int requests, int packetSlots, void* memory,
                         uint32_t size, StrmReader* buffer);
// Queues a file's streams from offset; prebuffer: milliseconds buffered
// before the voice starts (0 at once, -1 hold). The request's handle; -13
// with no free request, -1 when the stream buffer refuses it.
int SND_streamplay(int channel, int prebuffer, const char* path, uint32_t offset);
// The same for a memory image of size bytes, measured up to its end chunk.
int SND_streamplaymemory(int channel, int prebuffer, const void* image, uint32_t size);
int SND_streamstop(int channel);
int SND_streamclose(int channel);
int SND_streamfade(int channel, int milliseconds, int volume);
int SND_streampitch(int channel, int ratio);
int SND_streamvolume(int channel, int volume);
int SND_streamdirection(int channel, int azimuth, int elevation);
int SND_streamsend(int channel, int level);
int SND_streamdry(int channel, int level);
int SND_streamlowpass(int channel, int cutoff);
int SND_streamhighpass(int channel, int cutoff);
int SND_streamtimestretch(int channel, int ratio);
// Speaker gains for the channel's voices, and a unit added to them, kept for
// later voices too.
int SND_streamgains(int channel, const int8_t gains[SND_MAXCHANNELS][SND_MAXCHANNELS]);
int SND_streamunit(int channel, const SndUserUnit* unit);
int SND_streamstatus(int channel, SndStreamStatus* out);
int SND_streamposition(int32_t handle, SndStreamPosition* out);
// The channel's voice handle (negative when it has none), for tests and tools.
int32_t SND_streamvoice(int channel);
