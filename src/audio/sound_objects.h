#pragma once
// The game audio's sound objects and event layer, as the sound set-up starts
// and stops them. Least services for now: no module, bank, music table,
// script event or ducking is set up yet; each call records only that it ran
// (sound_objects.cpp says what each does not do yet).

// Loads the interface module and the banks of the mode (0 game, 1 front end); true.
bool AUDIO_InitStreams(int mode);
// Releases what AUDIO_InitStreams loaded.
void AUDIO_ReleaseSoundObjects();
// The module's state: ready once AUDIO_InitStreams has registered it, and the
// audio mode (0 game, 1 front end).
bool AUDIO_IsModuleReady();
int AUDIO_GetAudioMode();
// The last steps of AUDIO_InitStreams once the module is registered: the
// mode, the ceremony flags cleared, the options of the mode (19 in the game,
// 1 in the front end), ready, and the two mix updates. Tests that register
// a module of their own call it directly; AUDIO_ClearModuleReady undoes it.
void AUDIO_SetModuleReady(int mode);
void AUDIO_ClearModuleReady();
void AUDIO_InitMusicTables();
void AUDIO_FreeMusicTables();
void AUDIO_SetEventForwarding(int on);
void AUDIO_RegisterScriptEvents();
void AUDIO_UnregisterScriptEvents();
void AUDIO_ResetPostHook();
void AUDIO_ResetCueState();
void AUDIO_DuckingOn();
void AUDIO_DuckingOff();
void AUDIO_ShutdownSoundEvents();
// The sound-event layer: posts ignored and forwarding on; shut down and forwarding off.
void GAMEAUDIO_StartSoundEvents();
void GAMEAUDIO_StopSoundEvents();

// What the least services hold now, for the game and its tests.
struct AudioObjectsState {
  int streamsMode;  // -1: not loaded
  bool musicTables;
  bool forwarding;
  bool scriptEvents;
  bool ducking;
  bool soundEvents;
};
AudioObjectsState AUDIO_ObjectsState();
