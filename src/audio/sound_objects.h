#pragma once
// The game audio's sound objects: the sound-interface module, its companion
// descriptor and the banks of the mode, loaded and registered by
// AUDIO_InitStreams and released by AUDIO_ReleaseSoundObjects; and the
// event layer and the script handlers the sound set-up starts and stops.

#include "audio/colour_commentary.h"  // AUDIO_ResetCueState, in the set-up's table
#include "audio/game_audio.h"  // AUDIO_DuckingOn and AUDIO_DuckingOff, in the set-up's table
#include "audio/music_cues.h"  // the music tables, in the set-up's table
#include "audio/sound_event_post.h"  // forwarding, post hook and shutdown, in the set-up's table

// Loads the module and the banks of the mode (0 game, 1 front end); true when
// done or already ready, false on any missing module, bank or buffer (what
// was loaded is released again).
bool AUDIO_InitStreams(int mode);
// Releases every held sound, unregisters the banks and the module, frees
// their images and the stream buffer, clears the ready flag.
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

// The sound set-up's names of AUDIO_RegisterScriptHandlers and AUDIO_RemoveScriptHandlers.
void AUDIO_RegisterScriptEvents();
void AUDIO_UnregisterScriptEvents();
// The sound-event layer: forwarding on and the announcer listening; both off again.
void GAMEAUDIO_StartSoundEvents();
void GAMEAUDIO_StopSoundEvents();

// What the least services hold now, for the game and its tests.
struct AudioObjectsState {
  int streamsMode;  // -1: not loaded
  bool scriptEvents;
  bool soundEvents;
};
AudioObjectsState AUDIO_ObjectsState();
