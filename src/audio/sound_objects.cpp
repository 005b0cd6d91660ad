// Least sound objects: the sound set-up's calls keep their order and their
// flags, but no sound-interface module or bank is loaded (the module, the
// banks and their stream files come with the game audio's streams), no music
// table is built, no script event is registered, nothing is ducked, and no
// sound event is forwarded.
#include "audio/sound_objects.h"

#include "audio/audio_event.h"
#include "audio/audio_mix.h"
#include "audio/audio_params.h"
#include "audio/audio_ticks.h"
#include "sound/core/sound.h"

namespace {

AudioObjectsState state{-1, false, false, false, false, false};
bool moduleReady = false;
int audioMode = 0;
constexpr int kGameOptions = 19;
constexpr int kFrontEndOptions = 1;

}  // namespace

bool AUDIO_InitStreams(int mode) {
  if (state.streamsMode < 0) state.streamsMode = mode;
  return true;
}
void AUDIO_ReleaseSoundObjects() { state.streamsMode = -1; }
void AUDIO_InitMusicTables() { state.musicTables = true; }
void AUDIO_FreeMusicTables() { state.musicTables = false; }
void AUDIO_SetEventForwarding(int on) { state.forwarding = on != 0; }
void AUDIO_RegisterScriptEvents() { state.scriptEvents = true; }
void AUDIO_UnregisterScriptEvents() { state.scriptEvents = false; }
void AUDIO_ResetPostHook() {}
void AUDIO_ResetCueState() {}
void AUDIO_DuckingOn() { state.ducking = true; }
void AUDIO_DuckingOff() { state.ducking = false; }
void AUDIO_ShutdownSoundEvents() { state.soundEvents = false; }
void GAMEAUDIO_StartSoundEvents() {
  state.soundEvents = true;
  state.forwarding = true;
}
void GAMEAUDIO_StopSoundEvents() {
  state.soundEvents = false;
  state.forwarding = false;
}
AudioObjectsState AUDIO_ObjectsState() { return state; }

bool AUDIO_IsModuleReady() { return moduleReady; }
int AUDIO_GetAudioMode() { return audioMode; }

void AUDIO_SetModuleReady(int mode) {
  AUDIO_NamePrintChannel();
  audioMode = mode;
  AUDIO_ClearCeremonyFlags();
  AUDIO_ResetOptions(mode == 0 ? kGameOptions : kFrontEndOptions);
  moduleReady = true;
  SND_lock();
  AUDIO_UpdateMusicLevel();
  AUDIO_UpdateVolumeVariables();
  SND_unlock();
}

void AUDIO_ClearModuleReady() { moduleReady = false; }
