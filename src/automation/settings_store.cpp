/*
 * Keeps the presentation settings in g_Settings and converts between the numbers a page uses and
 * those the record stores. Each property is described by one Setting row, and the accessors
 * generated at the end pass that row to getSetting or putSetting. A put runs through accepts, then
 * storedForm, then the write, and finally fires the row's event. Music volume has a put of its own
 * because a change must also reach the playing streams. The resolution list and the resolution
 * check both rely on ResolutionAvailable, so a page is offered only what a put would take.
 */
#include "automation/settings_store.h"

#include <cmath>

#include "audio/frontend_audio.h"
#include "audio/stream_channels.h"
#include "automation/fe_text.h"
#include "platform/app/frontend.h"
#include "platform/app/game_main.h"
#include "platform/settings/settings.h"

using host::com::BSTR;
using host::com::HRESULT;
using host::com::S_OK;

namespace {

// How the record's stored form and the page's form differ, and the put check.
enum class Form {
  Plain,       // no check
  Range,       // stored only within low .. high
  Detail,      // page 0..15, stored times 17
  Volume,      // page 0..10, stored times 10
  Camera,      // page index, stored camera type code
  Resolution,  // 0..4 and passed the start-up display test
};

// The field is reached through a function rather than a copied value, so each get and put works on
// the current contents of g_Settings.
struct Setting {
  int32_t& (*value)();
  Form form;
  // Inclusive limits in page units, not stored units. Plain and Camera rows never read them, which
  // is why those rows carry 0, 0.
  int32_t low, high;
  const char* event;
};

// Maps the page's top step to 15 * 17 = 255.
constexpr int32_t kDetailStep = 17;
// Maps the page's 0 to 10 onto 0 to 100.
constexpr int32_t kVolumeStep = 10;
constexpr double kMenuMusicShare = 0.4;

// A lambda without captures converts to the plain function pointer that Setting::value needs.
#define SETTING(field) [] () -> int32_t& { return g_Settings.field; }
const Setting kCamera = {SETTING(cameras.camera), Form::Camera, 0, 0, "CameraTypeChanged"};
const Setting kAutoZoom = {SETTING(details.autoZoom), Form::Plain, 0, 0, "AutoZoomChanged"};
const Setting kBreakawayCam = {SETTING(cameras.breakAwayCam), Form::Plain, 0, 0, "BreakawayCamChanged"};
const Setting kOnPlayCam = {SETTING(cameras.onPlayCams), Form::Range, 0, 4, "PlayCamChanged"};
const Setting kControlIndicator = {SETTING(details.names), Form::Plain, 0, 0, "ControlIndicatorChanged"};
const Setting kAttributeIndicator = {SETTING(details.attributeIcon), Form::Plain, 0, 0, "ControlIndicatorChanged"};
const Setting kClockDisplay = {SETTING(details.clock), Form::Plain, 0, 0, "ClockDisplayChanged"};
const Setting kEmotionMeter = {SETTING(details.momentum), Form::Plain, 0, 0, "EmotionMeterChanged"};
const Setting kShotMeter = {SETTING(details.shotMeter), Form::Plain, 0, 0, "ShotMeterChanged"};
const Setting kPuckShadow = {SETTING(details.puckShadow), Form::Plain, 0, 0, "PuckShadowChanged"};
const Setting kResolution = {SETTING(gfxMode), Form::Resolution, 0, RESOLUTION_COUNT - 1, "ResolutionChanged"};
const Setting kOnPlayerDetail = {SETTING(details.onplayPlayer), Form::Detail, 0, 15, "OnPlayerDetailChanged"};
const Setting kOffPlayerDetail = {SETTING(details.offplayPlayer), Form::Detail, 0, 15, "OffPlayerDetailChanged"};
const Setting kOnArenaDetail = {SETTING(details.onplayArena), Form::Detail, 0, 15, "OnArenaDetailChanged"};
const Setting kOffArenaDetail = {SETTING(details.offplayArena), Form::Detail, 0, 15, "OffArenaDetailChanged"};
const Setting kMusicVolume = {SETTING(sound.musicVolume), Form::Volume, 0, 10, "MusicVolumeChanged"};
const Setting kSFXVolume = {SETTING(sound.soundVolume), Form::Volume, 0, 10, "SFXVolumeChanged"};
const Setting kCrowdVolume = {SETTING(sound.crowdVolume), Form::Volume, 0, 10, "CrowdVolumeChanged"};
const Setting kPlayByPlayVolume = {SETTING(sound.pbpVolume), Form::Volume, 0, 10, "PlayByPlayVolumeChanged"};
const Setting kSpeechVolume = {SETTING(sound.rinkSpeechVolume), Form::Volume, 0, 10, "SpeechVolumeChanged"};
const Setting kColorCommentary = {SETTING(sound.colour), Form::Plain, 0, 0, "ColorCommentaryChanged"};
const Setting kAudioDetail = {SETTING(sound.audioQuality), Form::Plain, 0, 0, "AudioDetailChanged"};
const Setting kSpeakers = {SETTING(sound.speakerMode), Form::Plain, 0, 0, "SpeakersChanged"};
const Setting kInGameMusic = {SETTING(sound.ditties), Form::Plain, 0, 0, "InGameMusicChanged"};
#undef SETTING

// A null pVal is ignored and still answers S_OK. Detail and volume use integer division, so a
// stored number between two steps reads as the lower one: a stored detail of 100 gives 100 / 17 =
// 5, and putting 5 back would store 85.
HRESULT getSetting(const Setting& setting, int32_t* pVal) {
  if (!pVal) return S_OK;
  const int32_t stored = setting.value();
  switch (setting.form) {
    case Form::Detail: *pVal = stored / kDetailStep; break;
    case Form::Volume: *pVal = stored / kVolumeStep; break;
    case Form::Camera: *pVal = CameraTypeToIndex(stored); break;
    default: *pVal = stored; break;
  }
  return S_OK;
}

bool accepts(const Setting& setting, int32_t value) {
  switch (setting.form) {
    case Form::Plain:
    case Form::Camera: return true;
    // The range test comes first, so ResolutionAvailable is only asked about numbers within the
    // list.
    case Form::Resolution: return value >= setting.low && value <= setting.high && ResolutionAvailable(value);
    default: return value >= setting.low && value <= setting.high;
  }
}

// Expects a value that accepts has already passed. For Detail and Volume that bounds the product
// at 255 and 100, so the multiplication can't overflow.
int32_t storedForm(const Setting& setting, int32_t value) {
  switch (setting.form) {
    case Form::Detail: return value * kDetailStep;
    case Form::Volume: return value * kVolumeStep;
    case Form::Camera: return CameraIndexToType(value);
    default: return value;
  }
}

// Stores an accepted value; true when it was accepted. The event is the caller's.
bool store(const Setting& setting, int32_t value) {
  if (!accepts(setting, value)) return false;
  setting.value() = storedForm(setting, value);
  return true;
}

HRESULT putSetting(const Setting& setting, int32_t value) {
  store(setting, value);
  // Fired after the write, so a page that reads the property in response sees the new value.
  FEHOST_fireevent(setting.event);
  return S_OK;
}

// The position is the resolution number that goes into the list and into gfxMode, so the order
// must match the numbering ResolutionAvailable uses.
const char* const kResolutionLabels[RESOLUTION_COUNT] = {"640 x 480", "800 x 600", "1024 x 768", "1280 x 1024",
                                                         "1600 x 1200"};

}  // namespace

HRESULT CSettingsStore::GetResolutionList(BSTR* resList) {
  if (!resList) return S_OK;
  *resList = nullptr;
  // Tracks whether an item has been written, which n can't tell: if resolution 0 is unavailable,
  // the list must start with item 1 and no leading comma.
  bool first = true;
  for (int32_t n = 0; n < RESOLUTION_COUNT; ++n) {
    if (!ResolutionAvailable(n)) continue;
    if (!first) AppendListText(",", resList, false);
    AppendListItem(kResolutionLabels[n], n, resList, false);
    first = false;
  }
  return S_OK;
}

// A refused value skips both fades but still fires the event.
HRESULT CSettingsStore::put_MusicVolume(int32_t value) {
  if (store(kMusicVolume, value)) {
    // Same conversion as storedForm, so the streams fade to the number just stored.
    const int32_t volume = value * kVolumeStep;
    AUDIO_FadeStreamVolume(SETTINGS_MATCH_MUSIC_CHANNEL, volume);
    // Rounded to the nearest integer: page value 7 gives volume 70 for the match channel and 0.4 *
    // 70 = 28 for the menu channel.
    AUDIO_FadeStreamVolume(SETTINGS_MENU_MUSIC_CHANNEL, static_cast<int>(std::lround(kMenuMusicShare * volume)));
  }
  FEHOST_fireevent(kMusicVolume.event);
  return S_OK;
}

HRESULT CSettingsStore::get_MusicVolume(int32_t* pVal) { return getSetting(kMusicVolume, pVal); }

// Defines both accessors of a property from one Setting row. MusicVolume is left out because its
// put is written by hand above; listing it here would define it twice.
#define STORE_PROPERTY(Name, setting)                                                           \
  HRESULT CSettingsStore::get_##Name(int32_t* pVal) { return getSetting(setting, pVal); }       \
  HRESULT CSettingsStore::put_##Name(int32_t value) { return putSetting(setting, value); }

STORE_PROPERTY(CameraType, kCamera)
STORE_PROPERTY(AutoZoom, kAutoZoom)
STORE_PROPERTY(BreakawayCam, kBreakawayCam)
STORE_PROPERTY(OnPlayCam, kOnPlayCam)
STORE_PROPERTY(ControlIndicator, kControlIndicator)
STORE_PROPERTY(AttributeIndicator, kAttributeIndicator)
STORE_PROPERTY(ClockDisplay, kClockDisplay)
STORE_PROPERTY(EmotionMeter, kEmotionMeter)
STORE_PROPERTY(ShotMeter, kShotMeter)
STORE_PROPERTY(PuckShadow, kPuckShadow)
STORE_PROPERTY(Resolution, kResolution)
STORE_PROPERTY(OnPlayerDetail, kOnPlayerDetail)
STORE_PROPERTY(OffPlayerDetail, kOffPlayerDetail)
STORE_PROPERTY(OnArenaDetail, kOnArenaDetail)
STORE_PROPERTY(OffArenaDetail, kOffArenaDetail)
STORE_PROPERTY(SFXVolume, kSFXVolume)
STORE_PROPERTY(CrowdVolume, kCrowdVolume)
STORE_PROPERTY(PlayByPlayVolume, kPlayByPlayVolume)
STORE_PROPERTY(SpeechVolume, kSpeechVolume)
STORE_PROPERTY(ColorCommentary, kColorCommentary)
STORE_PROPERTY(AudioDetail, kAudioDetail)
STORE_PROPERTY(Speakers, kSpeakers)
STORE_PROPERTY(InGameMusic, kInGameMusic)

#undef STORE_PROPERTY
