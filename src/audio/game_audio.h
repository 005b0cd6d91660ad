#pragma once
// The game audio's life: the front-end and match sound starts and stops, the
// master level with its fade-in, the periodic audio task, the pause menu's
// mute and resume, and ducking the music under the play-by-play.

#include <cstdint>

#include "audio/crowd.h"  // TOLV_CrowdInit, a start step of the match

// Starts the front end's sound (pool 15); false when that fails. Sets
// started, clears paused and the game flag, master target 127, registers the task.
bool AUDIO_InitFrontEndAudio();
void AUDIO_ShutdownFrontEndAudio();
// Starts the match's sound (pool 14): started, the game flag, master target 127.
void AUDIO_InitGameAudio();
void AUDIO_ShutdownGameAudio();
// Registers the audio task (period and first delay 10 ticks).
void AUDIO_RegisterSynctasks();
// The tick read-out when "TOLVdebug" is set.
void AUDIO_InitMiscAudio();
// The master level, 0 to 100 (clamped): target level × 127 / 100, faded in
// from 0 over 100 ticks by the audio task; false while the audio is not started.
bool AUDIO_SetMasterLevel(int level);
int AUDIO_MasterLevel();
int AUDIO_MasterTarget();
// The library's master volume the fade last set.
int AUDIO_MasterVolume();
// The audio task: the master fade every run; the crowd update every 50 ticks.
int AUDIO_Task(int, int);

// The pause menu's mute and resume of channels 2, 0 and 1; always true.
bool AUDIO_SaveAndMuteStreams();
bool AUDIO_ApplyStreamVolumes();
bool AUDIO_IsPaused();

// Ducking: enabled by the match's sound start; the frame step ducks while
// the play-by-play plays and unducks when it does not.
void AUDIO_DuckingOn();
void AUDIO_DuckingOff();
void AUDIO_DuckStreams();
void AUDIO_UnduckStreams();
bool AUDIO_IsDucked();
// volume less the ducking table's share for kind 0..3 (25, 45, 40, 45) while ducked.
int AUDIO_DuckVolume(int volume, int kind, int wide);

// Releases the held pause sound and ducker (the sound objects' release).
void AUDIO_ReleaseLifecycleSlots();

// What the match start has done, for the match and its tests.
struct GameAudioState {
  bool gameAudio;
  bool soundStarted;
  bool synctasks;
  bool crowd;
  bool miscAudio;
};
GameAudioState AUDIO_GameState();
