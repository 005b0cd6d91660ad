#pragma once
// The game audio's four stream channels: opened in buffers of the game heap
// sized by channel (0 play-by-play, 1 rink speech or the front end's menu
// music, 2 music, 3 a short fourth stream), their volumes remembered 0..100
// and faded in the sound library. Every call answers -1 while the set is not open.

#include <cstdint>

#include "sound/streams/streams.h"

constexpr int AUDIO_CHANNELS = 4;
// The front end's name for the same count.
constexpr int AUDIO_STREAM_CHANNELS = AUDIO_CHANNELS;

// Opens the four channels in buffers of the memory pool; true when done or
// already open. A channel that fails to open frees its buffer and stops the
// set-up (earlier channels stay open, the set is not ready).
bool AUDIO_InitStreamChannels(uint32_t pool);
// Stops every channel, waits 20 ticks running the periodic tasks, closes
// them and frees their buffers.
void AUDIO_ShutdownStreamChannels();
// Starts a stream file from the byte offset; on channel 0 the game modifiers
// 8 and 7 change the pitch. 0, -1 while not open, -4 when the library refuses.
int AUDIO_PlayStreamFile(int channel, const char* path, uint32_t offset);
// The same with the path of a file-table row.
int AUDIO_PlayStreamById(int channel, int row, uint32_t offset);
// Remembers volume (clamped 0..100) and fades the channel to volume × 127 /
// 100 over ramp milliseconds; -5 for a negative ramp (nothing remembered),
// -3 when the library refuses.
int AUDIO_SetStreamVolume(int channel, int volume, int rampMs);
// AUDIO_SetStreamVolume with a ramp of 250 ms.
int AUDIO_FadeStreamVolume(int channel, int volume);
// The remembered volume (0 while not open).
int AUDIO_GetStreamVolume(int channel);
// -3 when the library refuses.
int AUDIO_StopStream(int channel);
// Channels 0 to 3, stopping at the first refusal (-3).
int AUDIO_StopAllStreams();
int AUDIO_GetStreamInfo(int channel, SndStreamStatus* record);
// -1 while the channels are not open, -3 when the library's query fails, else 0.
int AUDIO_GetStreamStatus(int channel);
// A stream voice not finished, or more queued behind it.
bool AUDIO_IsStreamPlaying(int channel);
// Nothing queued, or one item finished or playing its last 500 ms.
bool AUDIO_IsStreamStopped(int channel);
// Every channel's pitch to 0 / back to 4096 (then channel 0's modifier pitch).
void AUDIO_PauseStreams();
void AUDIO_ResumeStreams();
// The library's channel index (-1 when closed).
int AUDIO_StreamChannelHandle(int channel);
// The remembered volume (0 while not ready); the sound set-up's tests read it.
int AUDIO_StreamChannelVolume(int channel);
