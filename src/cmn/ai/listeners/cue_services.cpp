// The default cue services. Sound events, positional levels, intensities,
// crowd reactions, chants, the cue player and the stream queries are the game
// audio's, as are the music stream cues and the sound-event dispatch; the
// overlays are printed on the general channel until they land. The lamps are the
// render scene's arena lamps.
#include "cmn/ai/listeners/cue_services.h"

#include "audio/audio_event.h"
#include "audio/audio_mix.h"
#include "audio/crowd.h"
#include "audio/music_cues.h"
#include "audio/sound_event_post.h"
#include "audio/stream_channels.h"
#include "cmn/ai/listeners/cues.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "platform/runtime/print.h"
#include "platform/runtime/timer.h"

namespace {

constexpr uint32_t kTicksPerSecond = 120;

// The pointer starts at this object and returns to it on null, so callers can use the reference
// without a check.
CueServices defaultServices;
CueServices* services = &defaultServices;

}  // namespace

void CueServices::Event(int32_t id, std::initializer_list<int32_t> args) {
  AUDIO_EventArgs(id, static_cast<int32_t>(args.size()), args.begin());
}

void CueServices::ManageSoundObject(int32_t kind, int32_t value, int32_t extra) {
  AUDIO_ManageSoundObject(kind, value, extra);
}

void CueServices::PositionToPanVolume(const CFVector3& at, int32_t* pan, int32_t* level) {
  // The audio call takes level before pan, the reverse of this method's own order; swapping them
  // would compile and go unnoticed, as both are int32_t pointers.
  AUDIO_PositionToPanVolume(at.x, at.y, at.z, level, pan);
}

// The letters are the event ids whose scales they pick ('M' 77, '^' 94, ...).
int32_t CueServices::ScaleIntensity(int32_t value, int32_t letter) { return AUDIO_ScaleIntensity(value, letter); }

int32_t CueServices::CrowdValue() { return AUDIO_GetCrowdLevelA(); }
bool CueServices::IsStreamPlaying(int32_t channel) { return AUDIO_IsStreamPlaying(channel); }
int32_t CueServices::GetStreamStatus(int32_t channel) { return AUDIO_GetStreamStatus(channel); }
bool CueServices::ChantPlaying() { return AUDIO_IsChantActive(); }
// Whole seconds, rounded down: 1199 ticks give 9 and 1200 give 10.
int32_t CueServices::ChantElapsedSeconds() { return static_cast<int32_t>(AUDIO_GetChantTimer() / kTicksPerSecond); }
void CueServices::ResetChantMark() { AUDIO_ResetChantTimer(); }

void CueServices::CrowdCommand(int32_t code, int32_t value) {
  // The filter sits here and not in CUE_RunCrowdCommand, so a direct call to that routine also
  // plays while play is stopped.
  if (AI_IsPlayStopped() && code != 0x8005 && code != 0x8008) return;
  CUE_RunCrowdCommand(code, value);
}

void CueServices::DispatchSoundEvent(uint32_t id, std::initializer_list<int32_t> args) { AUDIO_PostSoundEvent(id, args); }

void CueServices::PostCrowdMessage(int32_t code) { AUDIO_PostCrowdMessage(code); }

// The swell is the ambience's third level; a side's swell holds for the hold time.
void CueServices::SetCrowdSwell(int32_t level, int32_t side) { AUDIO_SetCrowdLevelC(level, side != 0); }

void CueServices::ResetCrowdReactions() { AUDIO_ResetCrowdReactions(); }

void CueServices::SelectCue(int32_t cue) {
  // Without an active cue player the request is dropped, not queued for later.
  if (CCuePlayer* player = AUDIO_GetCuePlayer()) player->SelectCue(cue);
}

void CueServices::StartStreamCue(int32_t cue) { AUDIO_StartStreamCue(cue); }

void CueServices::StopCueStream() { AUDIO_StopCueStream(); }

void CueServices::FadeOutSecondStream(int32_t ms) { AUDIO_FadeOutSecondStream(ms); }

void CueServices::OverlayAddEvent(int32_t code) {
  // An event raised before the overlay manager exists is lost.
  if (COverlayManager* overlays = COverlayManager::Instance()) overlays->AddEvent(code);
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

// Looked up anew at each call, so a replacement takes effect at once for callers that do not keep
// the reference.
CueServices& CUE_Services() { return *services; }

// Only the pointer is kept: the caller still owns the replacement, which must outlive its use here
// or be taken out first by passing null.
void CUE_SetServices(CueServices* replacement) { services = replacement ? replacement : &defaultServices; }

namespace {

struct Placed {
  int32_t level, intensity, pan;
};
// Goes through CUE_Services rather than the audio functions, so an installed replacement sees the
// position and scaling requests as well as the final event.
Placed Place(const CFVector3& at, int32_t mph, int32_t letter) {
  Placed placed = {0, 0, 0};
  CUE_Services().PositionToPanVolume(at, &placed.pan, &placed.level);
  // The letter 0 skips the scaling call altogether and leaves the intensity at the 0 set above.
  if (letter) placed.intensity = CUE_Services().ScaleIntensity(mph, letter);
  return placed;
}

}  // namespace

// The event takes level, intensity, pan in that order, while the position query fills pan first;
// the named fields of Placed keep the two orders apart.
void CUE_PositionalSound(int32_t id, const CFVector3& at, int32_t mph, int32_t letter) {
  const Placed placed = Place(at, mph, letter);
  CUE_Services().Event(id, {placed.level, placed.intensity, placed.pan});
}

// Differs from the shorter overload only in a fourth event argument, so a flag of 0 still sends
// four arguments, not three.
void CUE_PositionalSound(int32_t id, const CFVector3& at, int32_t mph, int32_t letter, int32_t flag) {
  const Placed placed = Place(at, mph, letter);
  CUE_Services().Event(id, {placed.level, placed.intensity, placed.pan, flag});
}

void CUE_PlainSound(int32_t id) { CUE_Services().Event(id, {}); }

void CUE_SoundWithValue(int32_t id, int32_t value) { CUE_Services().Event(id, {value}); }
