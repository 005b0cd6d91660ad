/*
 * Answers the pages' gets and puts on the settings object by way of handler tables. The rows of
 * kRules, kTweaks and kPlain each become a get and a put, entries() gathers these with the store's
 * handlers and the named methods, and settingsMembers() turns the list into the member table that
 * the constructor hands to DispatchObject. Rule and tweak values are not kept in the object: a get
 * reads the level set, and a put reads the whole set, changes one position and writes it back.
 * Tweaks hang on the rules, since rule 0 selects which tweak row is used. Puts tell the pages the
 * outcome by firing an event, even when the value was refused.
 */
#include "automation/zyv_settings.h"

#include <iterator>
#include <new>
#include <utility>
#include <vector>

#include "automation/level_sets.h"
#include "automation/settings_members.h"
#include "automation/type_library.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_rules.h"
#include "platform/app/frontend.h"
#include "platform/runtime/print.h"

using namespace host::com;

// One value for the whole process, shared by all settings objects and not written to any table
// here.
int32_t CZYVSettings::realTimePenalties = 0;

namespace {

// A rule level as a page property: the page value is the level plus offset;
// a checked put accepts low .. high only.
struct RuleProperty {
  const char* name;
  int index;
  // Added on a get and taken off on a put. ClockSpeed has offset 5, so stored level 7 is shown as
  // 12.
  int32_t offset;
  bool checked;
  // Bounds in page units, compared before the offset is removed: ClockSpeed's 5 .. 20 means stored
  // levels 0 .. 15.
  int32_t low, high;
  const char* event;
  // Fired in place of event when a checked put is out of range; null in unchecked rows, which
  // never refuse.
  const char* refusedEvent;
};

// The second column is the position in RuleLevelSet. Position 0, Level, is also the one ReadTweak
// and WriteTweak use to pick the tweak row, so a put of Level changes what every tweak get answers
// next.
constexpr RuleProperty kRules[] = {
    {"Level", 0, 0, true, 0, 3, "AIOptionsChanged", "LevelChanged"},
    {"ClockSpeed", 1, 5, true, 5, 20, "ClockSpeedChanged", "ClockSpeedChanged"},
    {"Penalties", 2, 0, true, 0, 5, "PenaltiesChanged", "PenaltiesChanged"},
    {"Fighting", 3, 0, true, 0, 3, "FightingChanged", "FightingChanged"},
    {"Offsides", 4, 0, false, 0, 0, "OffsidesChanged", nullptr},
    {"Icing", 5, 0, false, 0, 0, "IcingChanged", nullptr},
    {"TwoLinePass", 6, 0, false, 0, 0, "TwoLinePassChanged", nullptr},
    {"Injuries", 7, 0, false, 0, 0, "InjuriesChanged", nullptr},
    {"RefType", 8, 0, false, 0, 0, "RefTypeChanged", nullptr},
    {"RinkType", 9, 0, false, 0, 0, "RinkTypeChanged", nullptr},
    {"TieBreak", 10, 0, false, 0, 0, "TieBreakChanged", nullptr},
    {"MinorPenalty", 11, 0, false, 0, 0, "MinorPenaltyChanged", nullptr},
    {"UseHero", 12, 0, false, 0, 0, "UseHeroChanged", nullptr},
};

// Members with no storage: how the get answers and which puts fire.
enum class GetAnswer { Nothing, Zero };
struct PlainProperty {
  const char* name;
  GetAnswer get;
  bool firesInRangeOnly;  // false: every put fires; true: only a put outside 0..7 fires
  const char* event;
};

constexpr PlainProperty kPlain[] = {
    {"PreGame", GetAnswer::Nothing, false, "PreGameChanged"},
    {"SpeedGame", GetAnswer::Nothing, false, "SpeedGameChanged"},
    {"EmotionEffect", GetAnswer::Zero, true, "EmotionEffectChanged"},
    {"BurstLength", GetAnswer::Zero, false, "BurstLengthChanged"},
    {"FallRecovery", GetAnswer::Zero, false, "FallRecoveryChanged"},
    {"PassAccuracy", GetAnswer::Zero, false, "PassAccuracyChanged"},
    {"RetainPuck", GetAnswer::Zero, false, "RetainPuckChanged"},
    {"GoalieRebounds", GetAnswer::Zero, false, "GoalieReboundsChanged"},
};

RuleLevelSet readRules() {
  RuleLevelSet rules;
  LeagueRulesReader().ReadLevels(&rules);
  return rules;
}

// DispatchObject is the second base of CZYVSettings, so the cast has to be a static_cast, which
// adjusts the address. It holds only because these handlers are placed in the member table of
// CZYVSettings alone.
CZYVSettings& settingsOf(DispatchObject& self) { return static_cast<CZYVSettings&>(self); }

HRESULT putArgument(const DispParams& params, int32_t* value) { return argInt(params, 0, value); }

template <int Row>
HRESULT ruleGet(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  resultInt(result, readRules().Get(kRules[Row].index) + kRules[Row].offset);
  return S_OK;
}

// A refused value still returns S_OK; only an unreadable argument fails the call. ClockSpeed 25 is
// above 20, so ClockSpeedChanged fires and nothing is written.
template <int Row>
HRESULT rulePut(DispatchObject&, uint16_t, const DispParams& params, Variant*) {
  const RuleProperty& rule = kRules[Row];
  int32_t value = 0;
  if (HRESULT read = putArgument(params, &value); FAILED(read)) return read;
  if (rule.checked && (value < rule.low || value > rule.high)) {
    FEHOST_fireevent(rule.refusedEvent);
    return S_OK;
  }
  LeagueRulesWriter writer;
  LeagueRulesReader reader;
  RuleLevelSet rules;
  // WriteLevels takes the complete set, so the current levels must be loaded first or the other
  // rules would lose their values.
  reader.ReadLevels(&rules);
  // Back to the stored form: a ClockSpeed put of 12 stores 12 - 5 = 7.
  rules.Set(rule.index, value - rule.offset);
  writer.WriteLevels(&rules);
  FEHOST_fireevent(rule.event);
  return S_OK;
}

template <int Row>
HRESULT tweakGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  resultInt(result, settingsOf(self).ReadTweak(kTweaks[Row].index));
  return S_OK;
}

// Every tweak shares the range 0 .. kTweakHigh, and a value outside it is answered with the
// refused event and S_OK, as in rulePut.
template <int Row>
HRESULT tweakPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  const TweakProperty& tweak = kTweaks[Row];
  int32_t value = 0;
  if (HRESULT read = putArgument(params, &value); FAILED(read)) return read;
  if (value < 0 || value > kTweakHigh) {
    FEHOST_fireevent(tweak.refusedEvent);
    return S_OK;
  }
  settingsOf(self).WriteTweak(tweak.index, value);
  FEHOST_fireevent(tweak.event);
  return S_OK;
}

template <int Row>
HRESULT plainGet(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  // For GetAnswer::Nothing the result is left as the caller passed it and the get still succeeds.
  if (kPlain[Row].get == GetAnswer::Zero) resultInt(result, 0);
  return S_OK;
}

// The value is decoded but stored nowhere, so a later get answers as before; an unreadable
// argument still fails the put.
template <int Row>
HRESULT plainPut(DispatchObject&, uint16_t, const DispParams& params, Variant*) {
  const PlainProperty& plain = kPlain[Row];
  int32_t value = 0;
  if (HRESULT read = putArgument(params, &value); FAILED(read)) return read;
  if (!plain.firesInRangeOnly || value < 0 || value > kTweakHigh) FEHOST_fireevent(plain.event);
  return S_OK;
}

HRESULT realTimeGet(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  resultInt(result, CZYVSettings::RealTimePenalties());
  return S_OK;
}

// Takes any integer: there is no range check and, unlike the table-driven puts, no event.
HRESULT realTimePut(DispatchObject&, uint16_t, const DispParams& params, Variant*) {
  int32_t value = 0;
  if (HRESULT read = putArgument(params, &value); FAILED(read)) return read;
  CZYVSettings::SetRealTimePenalties(value);
  return S_OK;
}

using Entry = typelib::Handler;

// The fold runs through the rows in order and adds the get, then the put. Each row number is a
// template argument, so a handler is a plain function that already knows its row; row 1 yields the
// two ClockSpeed handlers.
template <int... Rows>
void addRules(std::vector<Entry>* entries, std::integer_sequence<int, Rows...>) {
  ((entries->push_back({kRules[Rows].name, typelib::G, ruleGet<Rows>}),
    entries->push_back({kRules[Rows].name, typelib::P, rulePut<Rows>})),
   ...);
}

template <int... Rows>
void addTweaks(std::vector<Entry>* entries, std::integer_sequence<int, Rows...>) {
  ((entries->push_back({kTweaks[Rows].name, typelib::G, tweakGet<Rows>}),
    entries->push_back({kTweaks[Rows].name, typelib::P, tweakPut<Rows>})),
   ...);
}

template <int... Rows>
void addPlain(std::vector<Entry>* entries, std::integer_sequence<int, Rows...>) {
  ((entries->push_back({kPlain[Rows].name, typelib::G, plainGet<Rows>}),
    entries->push_back({kPlain[Rows].name, typelib::P, plainPut<Rows>})),
   ...);
}

std::vector<Entry> entries() {
  std::vector<Entry> all = StoreHandlers<CZYVSettings>();
  all.insert(all.end(), {
      {"RealTimePenalties", typelib::G, realTimeGet},
      {"RealTimePenalties", typelib::P, realTimePut},
      {"RestoreDefaultRules", typelib::M, memberHandler<&CZYVSettings::RestoreDefaultRules>},
      {"RestoreDefaultAIOptions", typelib::M, memberHandler<&CZYVSettings::RestoreDefaultAIOptions>},
      {"SaveSettings", typelib::M, memberHandler<&CZYVSettings::SaveSettings>},
  });
  // The row counts come from the arrays, so a row added to a table gets its handlers without a
  // change here.
  addRules(&all, std::make_integer_sequence<int, static_cast<int>(std::size(kRules))>());
  addTweaks(&all, std::make_integer_sequence<int, static_cast<int>(std::size(kTweaks))>());
  addPlain(&all, std::make_integer_sequence<int, static_cast<int>(std::size(kPlain))>());
  return all;
}

const std::vector<DispatchObject::Member>& settingsMembers() {
  // Built on the first call and kept until the program ends, so the pointer given to each object's
  // base stays valid for that object's life.
  static const std::vector<DispatchObject::Member> table = typelib::TYPELIB_membertable("IZYVSettings", entries(), nullptr);
  return table;
}

}  // namespace

CZYVSettings::CZYVSettings() : DispatchObject(IID_IZYVSettings, settingsMembers().data(), settingsMembers().size()) {}

CZYVSettings* CZYVSettings::Create() { return new (std::nothrow) CZYVSettings(); }

// Takes two reads: the difficulty level from the rules, then that level's tweak row.
int32_t CZYVSettings::ReadTweak(int index) {
  const int32_t level = readRules().Get(0);
  TweakLevelSet tweaks;
  LeagueTweaksReader().ReadLevels(level, &tweaks);
  return tweaks.Get(index);
}

void CZYVSettings::WriteTweak(int index, int32_t value) {
  // The level is read once and used for both the read and the write, so the row written back is
  // the row that was loaded.
  const int32_t level = readRules().Get(0);
  LeagueTweaksWriter writer;
  LeagueTweaksReader reader;
  TweakLevelSet tweaks;
  // Loads the whole row so that the tweaks other than index are written back unchanged.
  reader.ReadLevels(level, &tweaks);
  tweaks.Set(index, value);
  writer.WriteLevels(level, &tweaks);
}

HRESULT CZYVSettings::RestoreDefaultRules() {
  RuleLevelSet rules;
  const LeagueHolder* holder = League_GetCurrent();
  // With no current league the type is 0, which League_DefaultRules receives like any other type.
  const int32_t type = holder && holder->league ? holder->league->GetLeagueType() : 0;
  League_DefaultRules(type, &rules);
  LeagueRulesWriter().WriteLevels(&rules);
  // One event stands for the whole set; the events of the single rules are not fired.
  FEHOST_fireevent("GameRulesChanged");
  return S_OK;
}

HRESULT CZYVSettings::RestoreDefaultAIOptions() {
  // The four rows match the 0 .. 3 that a Level put accepts. The selected level itself is left
  // alone.
  for (int level = 0; level < 4; ++level) {
    TweakLevelSet tweaks;
    LeagueTweaksReader().ReadDefaultLevels(level, &tweaks);
    LeagueTweaksWriter().WriteLevels(level, &tweaks);
  }
  FEHOST_fireevent("AIOptionsChanged");
  return S_OK;
}

// A failed save is only printed: the page gets S_OK whether the season was saved, could not be
// saved or does not exist.
HRESULT CZYVSettings::SaveSettings() {
  if (League* season = League_GetActiveSeason(League_GetCurrent())) {
    if (!season->Save()) PRINT_error("CZYVSettings::SaveSettings - the season was not saved\n");
  }
  return S_OK;
}
