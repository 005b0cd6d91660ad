/*
 * Adapts script-style property calls to the settings store. StoreHandlers builds a table that
 * pairs each member name and call kind with a small template function, and that function casts the
 * dispatch object to its concrete class and calls the matching CSettingsStore accessor through a
 * member pointer. A get passes its value back through the result variant, while a put reads its
 * argument first and stops there if that fails. The two option tables hold no behaviour; they only
 * give names, indexes and event names to the code that includes them.
 */
#pragma once
// What the settings object and the game-data object share of their member
// tables: the presentation settings served by the settings store, and the
// AI options with their page names, tweak indexes and events.

#include <cstdint>
#include <vector>

#include "automation/settings_store.h"
#include "automation/type_library.h"
#include "host/com/dispatch.h"

// An AI option: tweak index of the current difficulty level, 0..7 from a page.
struct TweakProperty {
  const char* name;
  int index;
  const char* event;
  // Holds the same text as event in each row but Acceleration, which names
  // PlayerAccelerationChanged here, so the two columns can't be merged.
  const char* refusedEvent;
};

// Inclusive upper end of the page's range; the lower end is 0.
constexpr int32_t kTweakHigh = 7;

// Rows aren't in index order: BurstPercent is the second row but has index 5. Look up a tweak
// through its index field, not its position in the table. The indexes cover 0 to 30 with no gap or
// duplicate, so a new row needs a number of its own.
inline constexpr TweakProperty kTweaks[] = {
    {"GameSpeed", 0, "GameSpeedChanged", "GameSpeedChanged"},
    {"BurstPercent", 5, "BurstPercentChanged", "BurstPercentChanged"},
    {"Fatigue", 2, "FatigueChanged", "FatigueChanged"},
    {"FatigueRecovery", 6, "FatigueRecoveryChanged", "FatigueRecoveryChanged"},
    {"Aggression", 11, "AggressionChanged", "AggressionChanged"},
    {"InjuriesLevel", 3, "InjuriesLevelChanged", "InjuriesLevelChanged"},
    {"HitPower", 8, "HitPowerChanged", "HitPowerChanged"},
    {"ShotBlocking", 29, "ShotBlockingChanged", "ShotBlockingChanged"},
    {"PassInterceptions", 18, "PassInterceptionsChanged", "PassInterceptionsChanged"},
    {"PassSpeed", 16, "PassSpeedChanged", "PassSpeedChanged"},
    {"ShotAccuracy", 13, "ShotAccuracyChanged", "ShotAccuracyChanged"},
    {"PuckElasticity", 27, "PuckElasticityChanged", "PuckElasticityChanged"},
    {"PuckFriction", 25, "PuckFrictionChanged", "PuckFrictionChanged"},
    {"PuckControl", 1, "PuckControlChanged", "PuckControlChanged"},
    {"FightDifficulty", 4, "FightDifficultyChanged", "FightDifficultyChanged"},
    {"Acceleration", 7, "AccelerationChanged", "PlayerAccelerationChanged"},
    {"HitDifficulty", 9, "HitDifficultyChanged", "HitDifficultyChanged"},
    {"HitstickEffect", 10, "HitstickEffectChanged", "HitstickEffectChanged"},
    {"PokeEffect", 12, "PokeEffectChanged", "PokeEffectChanged"},
    {"ShotPower", 14, "ShotPowerChanged", "ShotPowerChanged"},
    {"PassAssist", 15, "PassAssistChanged", "PassAssistChanged"},
    {"SaucerPassSpeed", 17, "SaucerPassSpeedChanged", "SaucerPassSpeedChanged"},
    {"PassFrequency", 19, "PassFrequencyChanged", "PassFrequencyChanged"},
    {"DumpSpeed", 20, "DumpSpeedChanged", "DumpSpeedChanged"},
    {"SoftDumpHeight", 21, "SoftDumpHeightChanged", "SoftDumpHeightChanged"},
    {"SoftDumpSpeed", 22, "SoftDumpSpeedChanged", "SoftDumpSpeedChanged"},
    {"DumpHeight", 23, "DumpHeightChanged", "DumpHeightChanged"},
    {"DumpFrequency", 24, "DumpFrequencyChanged", "DumpFrequencyChanged"},
    {"GlassBreak", 26, "GlassBreakChanged", "GlassBreakChanged"},
    {"PuckGravity", 28, "PuckGravityChanged", "PuckGravityChanged"},
    {"HookEffect", 30, "HookEffectChanged", "HookEffectChanged"},
};

// The six members that keep no value: read as 0, and a put outside 0..7
// fires the event.
inline constexpr const char* kUnstoredOptions[][2] = {
    {"EmotionEffect", "EmotionEffectChanged"}, {"BurstLength", "BurstLengthChanged"},
    {"FallRecovery", "FallRecoveryChanged"},   {"PassAccuracy", "PassAccuracyChanged"},
    {"RetainPuck", "RetainPuckChanged"},       {"GoalieRebounds", "GoalieReboundsChanged"},
};

namespace settingsmembers {

// The accessor is a template argument, so each property gets its own plain function with the
// handler signature. The static_cast isn't checked at run time: self must really be an Object,
// which holds as long as a class registers only handlers instantiated for itself. The accessors
// are virtual, so an override in Object is the one that runs.
template <typename Object, host::com::HRESULT (CSettingsStore::*get)(int32_t*)>
host::com::HRESULT storeGet(host::com::DispatchObject& self, uint16_t, const host::com::DispParams&,
                            host::com::Variant* result) {
  // Starts at 0 so that the result is defined even if an accessor leaves it unwritten.
  int32_t value = 0;
  const host::com::HRESULT status = (static_cast<Object&>(self).*get)(&value);
  host::com::resultInt(result, value);
  return status;
}

template <typename Object, host::com::HRESULT (CSettingsStore::*put)(int32_t)>
host::com::HRESULT storePut(host::com::DispatchObject& self, uint16_t, const host::com::DispParams& params,
                            host::com::Variant*) {
  int32_t value = 0;
  // An argument that can't be read as an integer ends the call with argInt's error, before the
  // store is touched. The record stays as it was and no event fires, unlike a readable value that
  // is out of range.
  if (host::com::HRESULT read = host::com::argInt(params, 0, &value); host::com::FAILED(read)) return read;
  return (static_cast<Object&>(self).*put)(value);
}

template <typename Object>
host::com::HRESULT resolutionList(host::com::DispatchObject& self, uint16_t, const host::com::DispParams&,
                                  host::com::Variant* result) {
  // Stays null when no resolution is available, and that null is what resultText then receives.
  host::com::BSTR list = nullptr;
  const host::com::HRESULT status = static_cast<Object&>(self).GetResolutionList(&list);
  host::com::resultText(result, list);
  return status;
}

}  // namespace settingsmembers

// Makes a get row and a put row under one name. With AutoZoom, both rows are called "AutoZoom" and
// are bound to get_AutoZoom and put_AutoZoom, so Name must match the accessor suffix exactly.
#define GELVARO_STORE_ENTRIES(Object, Name)                                                 \
  {#Name, typelib::G, settingsmembers::storeGet<Object, &CSettingsStore::get_##Name>},      \
  {#Name, typelib::P, settingsmembers::storePut<Object, &CSettingsStore::put_##Name>}

// The handlers of GetResolutionList and the presentation properties for an
// object that is a CSettingsStore and a DispatchObject.
template <typename Object>
std::vector<typelib::Handler> StoreHandlers() {
  // Yields 49 rows: the list method plus a get and a put for each of 24 properties. A property
  // added to CSettingsStore gets no handler from this function until it is listed here.
  return {
      {"GetResolutionList", typelib::M, settingsmembers::resolutionList<Object>},
      GELVARO_STORE_ENTRIES(Object, CameraType), GELVARO_STORE_ENTRIES(Object, AutoZoom),
      GELVARO_STORE_ENTRIES(Object, BreakawayCam), GELVARO_STORE_ENTRIES(Object, OnPlayCam),
      GELVARO_STORE_ENTRIES(Object, ControlIndicator), GELVARO_STORE_ENTRIES(Object, AttributeIndicator),
      GELVARO_STORE_ENTRIES(Object, ClockDisplay), GELVARO_STORE_ENTRIES(Object, EmotionMeter),
      GELVARO_STORE_ENTRIES(Object, ShotMeter), GELVARO_STORE_ENTRIES(Object, PuckShadow),
      GELVARO_STORE_ENTRIES(Object, Resolution), GELVARO_STORE_ENTRIES(Object, OnPlayerDetail),
      GELVARO_STORE_ENTRIES(Object, OffPlayerDetail), GELVARO_STORE_ENTRIES(Object, OnArenaDetail),
      GELVARO_STORE_ENTRIES(Object, OffArenaDetail), GELVARO_STORE_ENTRIES(Object, MusicVolume),
      GELVARO_STORE_ENTRIES(Object, SFXVolume), GELVARO_STORE_ENTRIES(Object, CrowdVolume),
      GELVARO_STORE_ENTRIES(Object, PlayByPlayVolume), GELVARO_STORE_ENTRIES(Object, SpeechVolume),
      GELVARO_STORE_ENTRIES(Object, ColorCommentary), GELVARO_STORE_ENTRIES(Object, AudioDetail),
      GELVARO_STORE_ENTRIES(Object, Speakers), GELVARO_STORE_ENTRIES(Object, InGameMusic),
  };
}

#undef GELVARO_STORE_ENTRIES
