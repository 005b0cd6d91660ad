#pragma once
// The match's audio: the in-game sound start, its periodic tasks, the crowd
// and the master level.

#include "audio/crowd.h"  // TOLV_CrowdInit, a start step of the match

// Starts the in-game audio (the match's sound set-up; soundStarted tells
// whether it went through).
void AUDIO_InitGameAudio();
// Stops it at the match end.
void AUDIO_ShutdownGameAudio();
// Registers the audio's periodic tasks.
void AUDIO_RegisterSynctasks();
void AUDIO_InitMiscAudio();
// The master level, 0 to 100 (values outside are clamped).
void AUDIO_SetMasterLevel(int level);
int AUDIO_MasterLevel();

// What the match start has done, for the match and its tests.
struct GameAudioState {
  bool gameAudio;
  bool soundStarted;
  bool synctasks;
  bool crowd;
  bool miscAudio;
};
GameAudioState AUDIO_GameState();
