#pragma once
// The neighbouring services the cue and momentum listeners reach: the game
// audio (sound events, positional levels, the crowd, cues and music streams),
// the heads-up overlays and the arena lamps. The audio members are the game
// audio's, the lamps the render scene's; the overlays are printed until
// they land. Tests install a recording set.

#include <cstdint>
#include <initializer_list>

#include "cmn/ai/world/vector3.h"

class CueServices {
 public:
  virtual ~CueServices() = default;

  // AUDIO_Event(id, argument count, arguments...).
  virtual void Event(int32_t id, std::initializer_list<int32_t> args);
  virtual void ManageSoundObject(int32_t kind, int32_t value, int32_t extra);
  // AUDIO_PositionToPanVolume: a 16-bit pan angle and a level of 0 to 1000.
  virtual void PositionToPanVolume(const CFVector3& at, int32_t* pan, int32_t* level);
  virtual int32_t ScaleIntensity(int32_t value, int32_t letter);
  // AUDIO_CrowdCommand with codes 0x8000 to 0x8008: while play is stopped
  // only 0x8005 and 0x8008 pass, each to its crowd command routine.
  virtual void CrowdCommand(int32_t code, int32_t value);
  // The audio's sound-event dispatch callback.
  virtual void DispatchSoundEvent(uint32_t id, std::initializer_list<int32_t> args);
  virtual void PostCrowdMessage(int32_t code);
  virtual void SetCrowdSwell(int32_t level, int32_t side);
  // The cue system's crowd value.
  virtual int32_t CrowdValue();
  // The crowd's two pending reaction words back to -1.
  virtual void ResetCrowdReactions();
  // CCuePlayer::SelectCue on the active cue player.
  virtual void SelectCue(int32_t cue);
  virtual void StartStreamCue(int32_t cue);
  virtual void StopCueStream();
  virtual void FadeOutSecondStream(int32_t ms);
  virtual bool IsStreamPlaying(int32_t channel);
  virtual int32_t GetStreamStatus(int32_t channel);
  // The cue stream player's chant: whether one plays, its elapsed seconds
  // since the start mark, and the mark's reset.
  virtual bool ChantPlaying();
  virtual int32_t ChantElapsedSeconds();
  virtual void ResetChantMark();
  // The commentary's presentation byte.
  virtual bool StoryPresenting() { return false; }

  // COverlayManager::AddEvent(code, 0, 0), its reset, the injury notice.
  virtual void OverlayAddEvent(int32_t code);
  virtual void OverlayReset();
  virtual void ShowInjuryNotice(int32_t team, int32_t index);

  // The platform tick count that spaces the blocked-shot sounds.
  virtual uint32_t Ticks();

  // The arena lamps and the render scene's indicator mode.
  virtual void LightGoalLamp(int32_t net);
  virtual void LightPeriodLamps();
  virtual void LampsOff();
  virtual void ResetLamps();
  virtual void SetIndicatorMode(float mode);
};

// The services in use (the default set unless a test installed its own;
// null puts the default back).
CueServices& CUE_Services();
void CUE_SetServices(CueServices* services);

// A positional sound: level and pan for the point, the intensity scaled by
// the letter (the letter 0 gives intensity 0), then AUDIO_Event(id, 3, level,
// intensity, pan), or with a flag AUDIO_Event(id, 4, ..., flag).
void CUE_PositionalSound(int32_t id, const CFVector3& at, int32_t mph, int32_t letter);
void CUE_PositionalSound(int32_t id, const CFVector3& at, int32_t mph, int32_t letter, int32_t flag);
// Plain sound n: AUDIO_Event(n, 0); with a value: AUDIO_Event(n, 1, v).
void CUE_PlainSound(int32_t id);
void CUE_SoundWithValue(int32_t id, int32_t value);
