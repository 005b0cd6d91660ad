#pragma once
// The presentation settings the pages show and change (resolution, cameras,
// on-screen indicators, detail levels, volumes), kept in the process's
// settings record: the common base of the settings and game-data objects.
// Every put fires the setting's page event, also when it refuses the value,
// so that the page reads back what the record holds. Every accessor answers
// S_OK.

#include <cstdint>

#include "host/com/com.h"

class CSettingsStore {
 public:
  virtual ~CSettingsStore() = default;

  // The resolutions that passed the start-up display test as a list text
  // ("0,640 x 480,1,800 x 600,..."); null when none passed.
  virtual host::com::HRESULT GetResolutionList(host::com::BSTR* resList);
  virtual host::com::HRESULT get_CameraType(int32_t* pVal);
  virtual host::com::HRESULT put_CameraType(int32_t value);
  virtual host::com::HRESULT get_AutoZoom(int32_t* pVal);
  virtual host::com::HRESULT put_AutoZoom(int32_t value);
  virtual host::com::HRESULT get_BreakawayCam(int32_t* pVal);
  virtual host::com::HRESULT put_BreakawayCam(int32_t value);
  virtual host::com::HRESULT get_OnPlayCam(int32_t* pVal);
  virtual host::com::HRESULT put_OnPlayCam(int32_t value);
  virtual host::com::HRESULT get_ControlIndicator(int32_t* pVal);
  virtual host::com::HRESULT put_ControlIndicator(int32_t value);
  virtual host::com::HRESULT get_AttributeIndicator(int32_t* pVal);
  virtual host::com::HRESULT put_AttributeIndicator(int32_t value);
  virtual host::com::HRESULT get_ClockDisplay(int32_t* pVal);
  virtual host::com::HRESULT put_ClockDisplay(int32_t value);
  virtual host::com::HRESULT get_EmotionMeter(int32_t* pVal);
  virtual host::com::HRESULT put_EmotionMeter(int32_t value);
  virtual host::com::HRESULT get_ShotMeter(int32_t* pVal);
  virtual host::com::HRESULT put_ShotMeter(int32_t value);
  virtual host::com::HRESULT get_PuckShadow(int32_t* pVal);
  virtual host::com::HRESULT put_PuckShadow(int32_t value);
  virtual host::com::HRESULT get_Resolution(int32_t* pVal);
  virtual host::com::HRESULT put_Resolution(int32_t value);
  virtual host::com::HRESULT get_OnPlayerDetail(int32_t* pVal);
  virtual host::com::HRESULT put_OnPlayerDetail(int32_t value);
  virtual host::com::HRESULT get_OffPlayerDetail(int32_t* pVal);
  virtual host::com::HRESULT put_OffPlayerDetail(int32_t value);
  virtual host::com::HRESULT get_OnArenaDetail(int32_t* pVal);
  virtual host::com::HRESULT put_OnArenaDetail(int32_t value);
  virtual host::com::HRESULT get_OffArenaDetail(int32_t* pVal);
  virtual host::com::HRESULT put_OffArenaDetail(int32_t value);
  virtual host::com::HRESULT get_MusicVolume(int32_t* pVal);
  // An accepted volume also fades music channels 2 and 1 before the event.
  virtual host::com::HRESULT put_MusicVolume(int32_t value);
  virtual host::com::HRESULT get_SFXVolume(int32_t* pVal);
  virtual host::com::HRESULT put_SFXVolume(int32_t value);
  virtual host::com::HRESULT get_CrowdVolume(int32_t* pVal);
  virtual host::com::HRESULT put_CrowdVolume(int32_t value);
  virtual host::com::HRESULT get_PlayByPlayVolume(int32_t* pVal);
  virtual host::com::HRESULT put_PlayByPlayVolume(int32_t value);
  virtual host::com::HRESULT get_SpeechVolume(int32_t* pVal);
  virtual host::com::HRESULT put_SpeechVolume(int32_t value);
  virtual host::com::HRESULT get_ColorCommentary(int32_t* pVal);
  virtual host::com::HRESULT put_ColorCommentary(int32_t value);
  virtual host::com::HRESULT get_AudioDetail(int32_t* pVal);
  virtual host::com::HRESULT put_AudioDetail(int32_t value);
  virtual host::com::HRESULT get_Speakers(int32_t* pVal);
  virtual host::com::HRESULT put_Speakers(int32_t value);
  virtual host::com::HRESULT get_InGameMusic(int32_t* pVal);
  virtual host::com::HRESULT put_InGameMusic(int32_t value);
};

// The music stream channels put_MusicVolume fades: the match's, and the front
// end's at 0.4 of its volume.
constexpr int SETTINGS_MATCH_MUSIC_CHANNEL = 2;
constexpr int SETTINGS_MENU_MUSIC_CHANNEL = 1;
