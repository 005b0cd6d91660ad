#pragma once
// The front end's audio: its stream channels' volumes, ramped by a periodic task.

constexpr int AUDIO_STREAM_CHANNELS = 4;

// Starts the front end's audio and its periodic task; false when the task
// cannot be registered.
bool AUDIO_InitFrontEndAudio();
// Removes the task; the channels keep their volumes.
void AUDIO_ShutdownFrontEndAudio();
// Ramps stream channel (0-3) to volume (0-100, clamped) over ramp ticks (0: at once).
void AUDIO_SetStreamVolume(int channel, int volume, int rampTicks);
// The channel's volume now; -1 for an unknown channel.
int AUDIO_GetStreamVolume(int channel);
// The volume the channel's last set or fade goes to; -1 for an unknown channel.
int AUDIO_GetStreamTarget(int channel);
bool AUDIO_FrontEndAudioRunning();
