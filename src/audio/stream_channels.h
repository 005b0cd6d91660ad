#pragma once
// The game audio's four stream channels: opened in buffers of the game heap
// sized by channel (0 play-by-play, 1 rink speech, 2 music, 3 effects), their
// volumes remembered 0..100 and faded in the sound library.

#include <cstdint>

constexpr int AUDIO_CHANNELS = 4;

// Opens the four channels in buffers of the memory pool; true when done or
// already open. A channel that fails to open frees its buffer and stops the
// set-up (earlier channels stay open, the set is not ready).
bool AUDIO_InitStreamChannels(uint32_t pool);
// Stops every channel, waits 20 ticks running the periodic tasks, closes
// them and frees their buffers.
void AUDIO_ShutdownStreamChannels();
// Remembers volume (clamped to 0..100) and fades the channel to volume ×
// 127 / 100 over 250 ms; -1 while the set is not ready, -3 when the library
// refuses. The front end's record of the channel ramps to the volume as well,
// ready or not.
int AUDIO_FadeStreamVolume(int channel, int volume);
// The library's channel index (-1 when closed) and the remembered volume (0 while not ready).
int AUDIO_StreamChannelHandle(int channel);
int AUDIO_StreamChannelVolume(int channel);
