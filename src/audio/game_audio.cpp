/*
 * Starts and stops the sound of the front end and of a match, and keeps the master volume, pause
 * and ducking in one shared state. A new master target only stamps a time; AUDIO_Task turns the
 * time passed into the volume and also updates the crowd. AUDIO_InitGameAudio does not register
 * that task, so a match also needs AUDIO_RegisterSynctasks. Pausing saves, mutes and then pauses
 * the streams, and resuming brings them back silent before raising them.
 */
#include "audio/game_audio.h"

#include <algorithm>

#include "audio/audio_params.h"
#include "audio/audio_ticks.h"
#include "audio/sndevt_host/sndevt_host.h"
#include "audio/sound_objects.h"
#include "audio/stream_channels.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "platform/app/game_main.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/timer.h"
#include "platform/settings/settings.h"
#include "sound/core/sound.h"
#include "sound/setup/sound_setup.h"

namespace {

constexpr int kMaxLevel = 100;
constexpr int kMaxTarget = 127;
constexpr int kTaskPeriod = 10;
constexpr uint32_t kStepTicks = 50;
constexpr uint32_t kPauseWaitTicks = 6;
constexpr int kMuteRampMs = 1;
constexpr int kDuckRampMs = 20;
constexpr int kRestoreRampMs = 250;
// Percent taken off while ducked, indexed by the kind given to AUDIO_DuckVolume.
constexpr int kDuckShares[4] = {25, 45, 40, 45};
// The tick read-out's item: origin, size, layer and slot class.
constexpr int kReadoutX = 20, kReadoutY = 100, kReadoutWidth = 100, kReadoutHeight = 32;

struct AudioState {
  bool started = false;
  bool paused = false;
  bool game = false;
  bool taskRegistered = false;
  int level = kMaxLevel;
  int target = 0;
  // Tick at which the running fade began, or -1 when none runs; signed and 64 bits wide so that -1
  // cannot be a 32-bit tick.
  int64_t changeTime = -1;
  uint32_t lastStep = 0;
  int masterVolume = 0;
  int saved[3] = {};  // channels 0, 1, 2 at the pause
  AudioCallRecord* pause = nullptr;
  AudioCallRecord* ducker = nullptr;
  bool duckingEnabled = false;
  bool ducked = false;
};
AudioState state;
GameAudioState startState = {};

void setTarget(int target) {
  // Setting the same target again must not restart the fade, which would drop the volume to 0 and
  // raise it once more.
  if (target == state.target) return;
  state.target = target;
  state.changeTime = AUDIO_Ticks();
}

void registerTask() {
  // Restarted even when the task is already there, so the next crowd update is a full step away.
  state.lastStep = AUDIO_Ticks();
  if (state.taskRegistered) return;
  state.taskRegistered = SYNCTASK_add(AUDIO_Task, kTaskPeriod, kTaskPeriod) == 1;
  if (!state.taskRegistered) PRINT_print(PRINT_SYSTEM, "AUDIO_RegisterSynctasks - no room for the audio task\n");
}

void removeTask() {
  if (state.taskRegistered) SYNCTASK_remove(AUDIO_Task);
  state.taskRegistered = false;
}

// Runs the periodic tasks until the platform tick has moved on by ticks; a
// clock that does not move (no timer, injected ticks) ends it after as many
// ten-millisecond waits.
void waitTicks(uint32_t ticks) {
  const uint32_t start = TIMER_getticks();
  // Unsigned subtraction keeps the wait right when the tick counter wraps. For 6 ticks the loop
  // makes at most 60 passes.
  for (uint32_t ms = 0; TIMER_getticks() - start < ticks && ms < ticks * 10; ++ms) {
    SYNCTASK_run(0);
    SLEEP_ms(1);
  }
}

void drawTicks(Screen2DItem*, void*) {
  RENDER_SetCurrentFont(RENDER_GetCurrentFont());
  RENDER_SetTextColour(0xff000000u);
  RENDER_PrintText(1, 50, 5, "%ld", static_cast<long>(TIMER_getticks()));
}

}  // namespace

bool AUDIO_InitFrontEndAudio() {
  if (!SND_startfrontend()) {
    PRINT_print(PRINT_SYSTEM, "AUDIO_InitFrontEndAudio - the front end's sound did not start\n");
    return false;
  }
  state.started = true;
  state.paused = false;
  state.game = false;
  setTarget(kMaxTarget);
  registerTask();
  return true;
}

void AUDIO_ShutdownFrontEndAudio() {
  SND_stopfrontend();
  removeTask();
  state.started = false;
}

void AUDIO_InitGameAudio() {
  state.paused = false;
  startState.gameAudio = true;
  startState.soundStarted = SND_startgame();
  // The commentary and the announcer speak from the game folder's speech banks.
  AUDIO_StartMatchSoundEvents();
  state.started = true;
  state.game = true;
  state.lastStep = AUDIO_Ticks();
  setTarget(kMaxTarget);
}

void AUDIO_ShutdownGameAudio() {
  SND_stopgame();
  state.started = false;
  removeTask();
  startState.gameAudio = startState.soundStarted = startState.synctasks = false;
}

void AUDIO_RegisterSynctasks() {
  registerTask();
  startState.synctasks = state.taskRegistered;
}

void AUDIO_InitMiscAudio() {
  startState.miscAudio = true;
  if (g_SoundDebugWord == 0) return;
  RENDER_Add2DItem(kReadoutX, kReadoutY, kReadoutWidth, kReadoutHeight, drawTicks, nullptr, -1, nullptr, 1, 0);
}

bool AUDIO_SetMasterLevel(int level) {
  state.level = std::clamp(level, 0, kMaxLevel);
  if (!state.started) return false;
  // Integer arithmetic: level 50 gives 50 * 127 / 100 = 63. The level is kept even when the audio
  // is not started, but then no fade begins.
  setTarget(state.level * kMaxTarget / kMaxLevel);
  return true;
}

int AUDIO_MasterLevel() { return state.level; }
int AUDIO_MasterTarget() { return state.target; }
int AUDIO_MasterVolume() { return state.masterVolume; }

int AUDIO_Task(int, int) {
  const uint32_t now = AUDIO_Ticks();
  if (state.changeTime > 0) {
    // A hundredth of the target for each tick passed, so target 80 stands near 20 after 25 ticks.
    // A target of 0 is reached at once.
    int value = FloatToInt(static_cast<float>(static_cast<int64_t>(now) - state.changeTime) * 0.01f *
                           static_cast<float>(state.target));
    if (value >= state.target) {
      value = state.target;
      state.changeTime = -1;
    }
    state.masterVolume = value;
    SND_setmastervolume(value);
  }
  // The fade above still runs during a pause; only the crowd stops.
  if (state.target == 0 || state.paused) return 0;
  if (now - state.lastStep >= kStepTicks) {
    // Taken from now rather than advanced by 50, so a late run makes one crowd update and does not
    // catch up on missed ones.
    state.lastStep = now;
    AUDIO_UpdateCrowd();
  }
  return 1;
}

bool AUDIO_SaveAndMuteStreams() {
  if (!state.started) return true;
  for (int channel : {2, 0, 1}) state.saved[channel] = AUDIO_GetStreamVolume(channel);
  for (int channel : {2, 0, 1}) AUDIO_SetStreamVolume(channel, 0, kMuteRampMs);
  // Lets the short mute ramps run out before the streams are paused.
  waitTicks(kPauseWaitTicks);
  if (!state.pause) state.pause = AUDIO_StartCall(AudioFn::Global_Pause, {});
  AUDIO_PauseStreams();
  state.paused = true;
  return true;
}

bool AUDIO_ApplyStreamVolumes() {
  if (!state.started || !state.paused) return true;
  // The streams come back while still muted, the held pause call is released, and only after the
  // wait do the volumes rise to the saved ones.
  AUDIO_ResumeStreams();
  AUDIO_ReleaseHeld(&state.pause);
  waitTicks(kPauseWaitTicks);
  // Stand-in until the music cues land: no crowd-music cue is ever the current one.
  AUDIO_SetStreamVolume(2, state.saved[2], kRestoreRampMs);
  AUDIO_SetStreamVolume(1, state.saved[1], kRestoreRampMs);
  AUDIO_SetStreamVolume(0, state.saved[0], kRestoreRampMs);
  state.paused = false;
  return true;
}

bool AUDIO_IsPaused() { return state.paused; }

void AUDIO_DuckingOn() {
  state.duckingEnabled = true;
  state.ducked = false;
}

void AUDIO_DuckingOff() {
  state.duckingEnabled = false;
  state.ducked = false;
}

void AUDIO_DuckStreams() {
  // The ducked flag keeps repeated calls from cutting the already lowered volumes again.
  if (!state.duckingEnabled || state.ducked || state.paused) return;
  if (!AUDIO_IsGoalReactionHeld()) AUDIO_HoldCall(&state.ducker, AudioFn::CM_DuckerEvent, {45, 25, 0, 0});
  const int music = AUDIO_GetStreamVolume(2), speech = AUDIO_GetStreamVolume(1);
  // Keeps 60 percent of the music and, below, 55 percent of the speech; AUDIO_UnduckStreams
  // divides by the same two numbers, so they must change together. Music at 50 goes to 30 and back
  // to 50.
  AUDIO_SetStreamVolume(2, music - music * 40 / 100, kDuckRampMs);
  AUDIO_SetStreamVolume(1, speech - speech * 45 / 100, kDuckRampMs);
  state.ducked = true;
}

void AUDIO_UnduckStreams() {
  if (!state.ducked || state.paused) return;
  AUDIO_ReleaseHeld(&state.ducker);
  AUDIO_SetStreamVolume(2, AUDIO_GetStreamVolume(2) * 100 / 60, kDuckRampMs);
  AUDIO_SetStreamVolume(1, AUDIO_GetStreamVolume(1) * 100 / 55, kDuckRampMs);
  state.ducked = false;
}

bool AUDIO_IsDucked() { return state.ducked; }

int AUDIO_DuckVolume(int volume, int kind, int /*wide: both columns of the table are the same*/) {
  if (kind < 0 || kind > 3) {
    PRINT_print(PRINT_SYSTEM, "AUDIO_DuckVolume - no ducking kind %d\n", kind);
    return volume;
  }
  // Lets a stream started during ducking begin at the lowered level: 35 with kind 2 gives 35 - 14
  // = 21.
  return state.ducked ? volume - volume * kDuckShares[kind] / 100 : volume;
}

void AUDIO_ReleaseLifecycleSlots() {
  AUDIO_ReleaseHeld(&state.pause);
  AUDIO_ReleaseHeld(&state.ducker);
}

GameAudioState AUDIO_GameState() {
  GameAudioState out = startState;
  // Asked for at each call, while the other fields record what the start steps did.
  out.crowd = AUDIO_IsCrowdRunning();
  return out;
}
