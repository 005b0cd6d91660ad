// Least game audio: the match's sound starts and stops through the sound
// set-up; the other start steps and the master level are kept; no sound bank
// is loaded and nothing plays yet, so no periodic task is registered.
#include "audio/game_audio.h"

#include <algorithm>

#include "audio/crowd.h"
#include "sound/setup/sound_setup.h"

namespace {

constexpr int kMaxLevel = 100;

GameAudioState state = {};
int masterLevel = kMaxLevel;

}  // namespace

void AUDIO_InitGameAudio() {
  state.gameAudio = true;
  state.soundStarted = SND_startgame();
}

void AUDIO_ShutdownGameAudio() {
  SND_stopgame();
  state.gameAudio = state.soundStarted = false;
}

void AUDIO_RegisterSynctasks() { state.synctasks = true; }

void AUDIO_InitMiscAudio() { state.miscAudio = true; }

void AUDIO_SetMasterLevel(int level) { masterLevel = std::clamp(level, 0, kMaxLevel); }

int AUDIO_MasterLevel() { return masterLevel; }

GameAudioState AUDIO_GameState() {
  GameAudioState out = state;
  out.crowd = AUDIO_IsCrowdRunning();
  return out;
}
