#pragma once
// The settings object: the pages' standing preferences outside a match
// set-up. The match rules and the AI options live in the database's
// rule-level and tweak-level tables (the current league's copies when a league
// with league tables is current), read and written afresh at every access;
// the presentation settings come from the settings store. The AI options are
// those of the difficulty level the rules hold at that moment.

#include <cstdint>

#include "automation/settings_store.h"
#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVSettings = 0x5A590007;

class CZYVSettings final : public CSettingsStore, public host::com::DispatchObject {
 public:
  // A new object with one reference; null when it cannot be made.
  static CZYVSettings* Create();

  // Tweak index (0..30) of the current difficulty level.
  int32_t ReadTweak(int index);
  void WriteTweak(int index, int32_t value);

  // The league type's default rules (types 2..8), else the database's defaults.
  host::com::HRESULT RestoreDefaultRules();
  // Every difficulty level's row back to its defaults.
  host::com::HRESULT RestoreDefaultAIOptions();
  // Saves the current league when it is a season mode; otherwise nothing.
  host::com::HRESULT SaveSettings();

  // The process-wide flag no other part of the program reads.
  static int32_t RealTimePenalties() { return realTimePenalties; }
  static void SetRealTimePenalties(int32_t value) { realTimePenalties = value; }

 private:
  CZYVSettings();
  ~CZYVSettings() override = default;

  static int32_t realTimePenalties;
};
