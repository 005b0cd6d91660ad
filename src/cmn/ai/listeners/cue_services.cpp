// The default cue services. The game audio and the overlays have no sound or
// picture for these requests yet: each is printed on the general channel. The
// lamps are the render scene's arena lamps.
#include "cmn/ai/listeners/cue_services.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "cmn/ai/listeners/cues.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "platform/runtime/print.h"
#include "platform/runtime/timer.h"

namespace {

constexpr int32_t kMaxLevel = 1000;
constexpr float kUnitsPerLevel = 5.0f;

CueServices defaultServices;
CueServices* services = &defaultServices;

}  // namespace

void CueServices::Event(int32_t id, std::initializer_list<int32_t> args) {
  char text[96] = "";
  int used = 0;
  for (int32_t arg : args)
    if (used < static_cast<int>(sizeof text))
      used += std::snprintf(text + used, sizeof text - static_cast<size_t>(used), " %d", arg);
  PRINT_print(PRINT_GENERAL, "AUDIO_Event - sound %d, %zu values:%s\n", id, args.size(), text);
}

void CueServices::ManageSoundObject(int32_t kind, int32_t value, int32_t extra) {
  PRINT_print(PRINT_GENERAL, "AUDIO_ManageSoundObject - kind %d value %d extra %d\n", kind, value, extra);
}

// No listener position exists yet: the level is the distance from the rink's
// centre divided by 5, straight ahead.
void CueServices::PositionToPanVolume(const CFVector3& at, int32_t* pan, int32_t* level) {
  const float distance = std::sqrt(at.x * at.x + at.y * at.y + at.z * at.z);
  *level = std::clamp(static_cast<int32_t>(distance / kUnitsPerLevel), 0, kMaxLevel);
  *pan = 0;
}

int32_t CueServices::ScaleIntensity(int32_t value, int32_t /*letter*/) { return value; }

void CueServices::CrowdCommand(int32_t code, int32_t value) {
  if (AI_IsPlayStopped() && code != 0x8005 && code != 0x8008) return;
  CUE_RunCrowdCommand(code, value);
}

void CueServices::DispatchSoundEvent(uint32_t id, std::initializer_list<int32_t> args) {
  PRINT_print(PRINT_GENERAL, "AUDIO sound event 0x%x with %zu values\n", id, args.size());
}

void CueServices::PostCrowdMessage(int32_t code) {
  PRINT_print(PRINT_GENERAL, "AUDIO_PostCrowdMessage - message %d\n", code);
}

void CueServices::SetCrowdSwell(int32_t level, int32_t side) {
  PRINT_print(PRINT_GENERAL, "AUDIO_SetCrowdSwell - level %d side %d\n", level, side);
}

void CueServices::ResetCrowdReactions() { PRINT_print(PRINT_GENERAL, "AUDIO crowd reactions reset\n"); }

void CueServices::SelectCue(int32_t cue) { PRINT_print(PRINT_GENERAL, "CCuePlayer::SelectCue - cue %d\n", cue); }

void CueServices::StartStreamCue(int32_t cue) {
  PRINT_print(PRINT_GENERAL, "AUDIO_StartStreamCue - music cue %d\n", cue);
}

void CueServices::StopCueStream() { PRINT_print(PRINT_GENERAL, "AUDIO_StopCueStream\n"); }

void CueServices::FadeOutSecondStream(int32_t ms) {
  PRINT_print(PRINT_GENERAL, "AUDIO_FadeOutSecondStream - over %d\n", ms);
}

void CueServices::OverlayAddEvent(int32_t code) {
  PRINT_print(PRINT_GENERAL, "COverlayManager::AddEvent - overlay %d\n", code);
}

void CueServices::OverlayReset() { PRINT_print(PRINT_GENERAL, "COverlayManager::Reset\n"); }

void CueServices::ShowInjuryNotice(int32_t team, int32_t index) {
  PRINT_print(PRINT_GENERAL, "OVERLAY_ShowInjuryNotice - team %d player %d\n", team, index);
}

uint32_t CueServices::Ticks() { return TIMER_getticks(); }

void CueServices::LightGoalLamp(int32_t net) { RENDER_LightGoalLamp(net); }
void CueServices::LightPeriodLamps() { RENDER_LightEndLamps(); }
void CueServices::LampsOff() { RENDER_GoalLampsOff(); }
void CueServices::ResetLamps() { RENDER_GoalLampsOff(); }

void CueServices::SetIndicatorMode(float mode) {
  PRINT_print(PRINT_GENERAL, "RENDER_SetIndicatorMode - %.2f\n", static_cast<double>(mode));
}

CueServices& CUE_Services() { return *services; }

void CUE_SetServices(CueServices* replacement) { services = replacement ? replacement : &defaultServices; }

namespace {

struct Placed {
  int32_t level, intensity, pan;
};
Placed Place(const CFVector3& at, int32_t mph, int32_t letter) {
  Placed placed = {0, 0, 0};
  CUE_Services().PositionToPanVolume(at, &placed.pan, &placed.level);
  if (letter) placed.intensity = CUE_Services().ScaleIntensity(mph, letter);
  return placed;
}

}  // namespace

void CUE_PositionalSound(int32_t id, const CFVector3& at, int32_t mph, int32_t letter) {
  const Placed placed = Place(at, mph, letter);
  CUE_Services().Event(id, {placed.level, placed.intensity, placed.pan});
}

void CUE_PositionalSound(int32_t id, const CFVector3& at, int32_t mph, int32_t letter, int32_t flag) {
  const Placed placed = Place(at, mph, letter);
  CUE_Services().Event(id, {placed.level, placed.intensity, placed.pan, flag});
}

void CUE_PlainSound(int32_t id) { CUE_Services().Event(id, {}); }

void CUE_SoundWithValue(int32_t id, int32_t value) { CUE_Services().Event(id, {value}); }
