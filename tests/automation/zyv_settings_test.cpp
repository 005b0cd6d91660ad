// The settings object over the database's rule and tweak levels: each put's
// stored level, the value read back and the events fired, and the names of
// every member's events on an accepted and a refused put.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/level_sets.h"
#include "automation/type_library.h"
#include "automation/zyv_settings.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/league/records/records_fixture.h"
#include "settings_fixture.h"

namespace {

using namespace host::com;

// A season that counts its saves.
class CountingSeason : public FakeLeague {
 public:
  CountingSeason() : FakeLeague(true) {}
  // Counts the call and reports success without passing it to the base, so a test can tell how
  // often a save was asked for without a real one running.
  bool Save() override {
    ++saves;
    return true;
  }
  int saves = 0;
};

// The counterpart that is not a season: its count has to stay at zero when settings are saved. It
// also stands as the current league while the rules are restored.
class CountingExhibition : public LeagueExhibition {
 public:
  bool Save() override {
    ++saves;
    return true;
  }
  int saves = 0;
};

// Gives each test a new settings object and an open event recorder on top of the records database.
// The static helpers go to the database through the readers and writers directly, so a stored
// level can be checked without relying on the object's own getters.
class ZyvSettings : public RecordsTest {
 protected:
  // The base set-up comes first because the rest builds on it. RealTimePenalties is shared by all
  // settings objects, so it is set to 0 here rather than left to what an earlier test put. A
  // failed assertion here makes gtest skip the test body.
  void SetUp() override {
    RecordsTest::SetUp();
    CZYVSettings::SetRealTimePenalties(0);
    events.Open();
    settings = CZYVSettings::Create();
    ASSERT_NE(settings, nullptr);
  }
  // gtest runs this even when SetUp stopped at a fatal failure, hence the null check. The object
  // is released before the recorder closes and before the base takes its records down.
  void TearDown() override {
    if (settings) settings->Release();
    events.Close();
    CZYVSettings::SetRealTimePenalties(0);
    RecordsTest::TearDown();
  }

  // Reads all thirteen levels anew on each call, so a test sees what is stored now and not a copy
  // kept from before a put.
  static RuleLevelSet Rules() {
    RuleLevelSet rules;
    LeagueRulesReader().ReadLevels(&rules);
    return rules;
  }
  // The parameter is a reference to an array of exactly 13, so a table of another length does not
  // compile. All rules are written together, which replaces whatever an earlier row left.
  static void WriteRules(const int32_t (&levels)[13]) {
    RuleLevelSet rules;
    for (int k = 0; k < 13; ++k) rules.Set(k, levels[k]);
    LeagueRulesWriter().WriteLevels(&rules);
  }
  // Reads the 31 tweaks of one row; the rows are numbered 0 to 3, the same values the Level
  // property accepts.
  static TweakLevelSet Tweaks(int level) {
    TweakLevelSet tweaks;
    LeagueTweaksReader().ReadLevels(level, &tweaks);
    return tweaks;
  }
  // Row of level L: tweak i holds (L + i) % 8.
  static void WriteDistinctTweakRows() {
    // No two rows agree at any tweak: tweak 30 holds 6, 7, 0 and 1 for levels 0 to 3. A read from
    // the wrong row therefore gives a wrong number. Tweaks eight apart share a value within a row,
    // and the put test further down tells those apart by tracking which index was written.
    for (int level = 0; level < 4; ++level) {
      TweakLevelSet tweaks;
      for (int i = 0; i < 31; ++i) tweaks.Set(i, (level + i) % 8);
      LeagueTweaksWriter().WriteLevels(level, &tweaks);
    }
  }

  PageEvents events;
  CZYVSettings* settings = nullptr;
};

// The starting levels for each rule row. The accepted puts in the table all store something
// different from these, so a put that wrote nothing would be noticed, and a refused put must leave
// exactly these.
constexpr int32_t kBaseRules[13] = {1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

struct RuleRow {
  const char* property;
  int32_t put;
  // Index into the thirteen levels; the other twelve must keep their base value.
  int rule;        // the level the put writes
  // For a refused put this is the base level, such as 1 for Penalties after 6.
  int32_t stored;  // that level afterwards
  // Differs from the stored level only for ClockSpeed, which reads five higher: a put of 20 stores
  // 15, and the base level 3 reads as 8.
  int32_t read;
  const char* event;
};

// The rows probe both ends of the checked ranges: Level takes 0 to 3, ClockSpeed 5 to 20,
// Penalties 0 to 5 and Fighting 0 to 3. Offsides shows the other kind, storing a 9 as it comes. A
// refused put still fires an event, and only Level uses a different name for it.
TEST_F(ZyvSettings, RulePutsStoreTheirLevelOrFireTheirRefusal) {
  const RuleRow rows[] = {
      {"Level", 2, 0, 2, 2, "AIOptionsChanged"},
      {"Level", 0, 0, 0, 0, "AIOptionsChanged"},
      {"Level", 3, 0, 3, 3, "AIOptionsChanged"},
      {"Level", 4, 0, 1, 1, "LevelChanged"},
      {"Level", -1, 0, 1, 1, "LevelChanged"},
      {"ClockSpeed", 20, 1, 15, 20, "ClockSpeedChanged"},
      {"ClockSpeed", 5, 1, 0, 5, "ClockSpeedChanged"},
      {"ClockSpeed", 4, 1, 3, 8, "ClockSpeedChanged"},
      {"ClockSpeed", 21, 1, 3, 8, "ClockSpeedChanged"},
      {"Penalties", 0, 2, 0, 0, "PenaltiesChanged"},
      {"Penalties", 5, 2, 5, 5, "PenaltiesChanged"},
      {"Penalties", 6, 2, 1, 1, "PenaltiesChanged"},
      {"Penalties", -1, 2, 1, 1, "PenaltiesChanged"},
      {"Fighting", 0, 3, 0, 0, "FightingChanged"},
      {"Fighting", 3, 3, 3, 3, "FightingChanged"},
      {"Fighting", 4, 3, 1, 1, "FightingChanged"},
      {"Fighting", -1, 3, 1, 1, "FightingChanged"},
      {"Offsides", 9, 4, 9, 9, "OffsidesChanged"},
      {"Offsides", 0, 4, 0, 0, "OffsidesChanged"},
      {"Icing", 2, 5, 2, 2, "IcingChanged"},
      {"TwoLinePass", 0, 6, 0, 0, "TwoLinePassChanged"},
      {"Injuries", 5, 7, 5, 5, "InjuriesChanged"},
      {"RefType", 3, 8, 3, 3, "RefTypeChanged"},
      {"RinkType", 7, 9, 7, 7, "RinkTypeChanged"},
      {"TieBreak", 7, 10, 7, 7, "TieBreakChanged"},
      {"MinorPenalty", 0, 11, 0, 0, "MinorPenaltyChanged"},
      {"UseHero", 3, 12, 3, 3, "UseHeroChanged"},
  };
  for (const RuleRow& row : rows) {
    SCOPED_TRACE(std::string(row.property) + " put " + std::to_string(row.put));
    // Starting again from the base keeps rows independent, so their order does not matter.
    WriteRules(kBaseRules);
    // Discards what is pending, so the comparison after the put sees that put's events alone.
    events.Take();
    putInt(settings, row.property, row.put);
    EXPECT_EQ(events.Take(), Events{row.event});
    const RuleLevelSet after = Rules();
    // Comparing all thirteen levels also catches a put that lands on a neighbouring rule.
    for (int k = 0; k < 13; ++k) EXPECT_EQ(after.Get(k), k == row.rule ? row.stored : kBaseRules[k]) << "rule " << k;
    EXPECT_EQ(getInt(settings, row.property), row.read);
  }
}

// The AI options and their tweak indexes.
struct Option {
  const char* property;
  int tweak;
};
// Covers tweak indexes 0 to 30 once each, in order. Options that keep no value, such as
// BurstLength, are left out because they have no tweak to point at.
const Option kOptions[] = {
    {"GameSpeed", 0},         {"PuckControl", 1},      {"Fatigue", 2},           {"InjuriesLevel", 3},
    {"FightDifficulty", 4},   {"BurstPercent", 5},     {"FatigueRecovery", 6},   {"Acceleration", 7},
    {"HitPower", 8},          {"HitDifficulty", 9},    {"HitstickEffect", 10},   {"Aggression", 11},
    {"PokeEffect", 12},       {"ShotAccuracy", 13},    {"ShotPower", 14},        {"PassAssist", 15},
    {"PassSpeed", 16},        {"SaucerPassSpeed", 17}, {"PassInterceptions", 18}, {"PassFrequency", 19},
    {"DumpSpeed", 20},        {"SoftDumpHeight", 21},  {"SoftDumpSpeed", 22},    {"DumpHeight", 23},
    {"DumpFrequency", 24},    {"PuckFriction", 25},    {"GlassBreak", 26},       {"PuckElasticity", 27},
    {"PuckGravity", 28},      {"ShotBlocking", 29},    {"HookEffect", 30},
};

// Changing Level must switch which row the options read, with no tweak written in between. At
// level 2, for example, HookEffect reads (2 + 30) % 8 = 0, and at level 3 it reads 1.
TEST_F(ZyvSettings, EveryAIOptionReadsTheRowOfTheCurrentLevel) {
  WriteDistinctTweakRows();
  for (int level : {2, 0, 3, 1}) {
    putInt(settings, "Level", level);
    // Rule 0 is where the level is kept, so this confirms the switch before the options are read.
    EXPECT_EQ(Rules().Get(0), level);
    for (const Option& option : kOptions)
      EXPECT_EQ(getInt(settings, option.property), (level + option.tweak) % 8) << option.property << " level " << level;
  }
}

// Accepted options hold 0 to 7, so 7 is the highest value that is written, while 8 and -1 on
// either side of the range must change nothing.
TEST_F(ZyvSettings, AnAIOptionPutWritesOnlyTheCurrentLevelsRow) {
  WriteDistinctTweakRows();
  putInt(settings, "Level", 1);
  // The rows are not reset between options, so this remembers the earlier puts: their 7s must
  // survive the later ones.
  bool written[31] = {};
  for (const Option& option : kOptions) {
    SCOPED_TRACE(option.property);
    putInt(settings, option.property, 7);
    written[option.tweak] = true;
    // Out of range: nothing written.
    putInt(settings, option.property, 8);
    putInt(settings, option.property, -1);
    // All four rows are read back after each option. Only row 1 may show a 7 in place of the
    // pattern, and only at indexes already put; the other three rows must keep the pattern
    // throughout.
    for (int level = 0; level < 4; ++level) {
      const TweakLevelSet row = Tweaks(level);
      for (int i = 0; i < 31; ++i)
        EXPECT_EQ(row.Get(i), level == 1 && written[i] ? 7 : (level + i) % 8) << "level " << level << " tweak " << i;
    }
    EXPECT_EQ(getInt(settings, option.property), 7);
  }
}

// An accepted put fires the property's own name, a refused one a longer name that listeners must
// handle separately. The 9 leaves the stored 3 in place.
TEST_F(ZyvSettings, AccelerationNamesItsRefusalApart) {
  putInt(settings, "Acceleration", 3);
  EXPECT_EQ(events.Take(), Events{"AccelerationChanged"});
  putInt(settings, "Acceleration", 9);
  EXPECT_EQ(events.Take(), Events{"PlayerAccelerationChanged"});
  EXPECT_EQ(getInt(settings, "Acceleration"), 3);
}

// These members answer calls but keep nothing. EmotionEffect still checks its range: 3 passes
// silently, 8 fires the event, and the value reads 0 afterwards either way.
TEST_F(ZyvSettings, MembersWithoutStorage) {
  putInt(settings, "EmotionEffect", 3);
  EXPECT_EQ(events.Take(), Events{});
  putInt(settings, "EmotionEffect", 8);
  EXPECT_EQ(events.Take(), Events{"EmotionEffectChanged"});
  EXPECT_EQ(getInt(settings, "EmotionEffect"), 0);
  for (const char* zero : {"BurstLength", "FallRecovery", "PassAccuracy", "RetainPuck", "GoalieRebounds"})
    EXPECT_EQ(getInt(settings, zero), 0) << zero;
  // PreGame and SpeedGame answer without a value.
  for (const char* nothing : {"PreGame", "SpeedGame"}) {
    Variant value;
    // Read through the raw variant because there is no integer to fetch: the call succeeds and the
    // result stays empty.
    EXPECT_EQ(getProperty(settings, nothing, &value), S_OK);
    EXPECT_EQ(value.vt, VT_EMPTY) << nothing;
  }
}

// The second object exists before the put and still sees the 1, so the value is looked up at read
// time and not copied when an object is created.
TEST_F(ZyvSettings, RealTimePenaltiesIsSharedByEveryObjectAndFiresNothing) {
  CZYVSettings* other = CZYVSettings::Create();
  ASSERT_NE(other, nullptr);
  EXPECT_EQ(getInt(other, "RealTimePenalties"), 0);
  putInt(settings, "RealTimePenalties", 1);
  EXPECT_EQ(events.Take(), Events{});
  EXPECT_EQ(getInt(other, "RealTimePenalties"), 1);
  // Only this object is released here; the fixture's own is released in TearDown.
  other->Release();
}

TEST_F(ZyvSettings, RestoreDefaultAIOptionsRewritesAllFourRows) {
  WriteDistinctTweakRows();
  events.Take();
  EXPECT_EQ(callMethod(settings, "RestoreDefaultAIOptions", {}), S_OK);
  EXPECT_EQ(events.Take(), Events{"AIOptionsChanged"});
  // The fixture's tuning: game speed 1 2 3 4 and hook effect 5 6 7 8 by level.
  for (int level = 0; level < 4; ++level) {
    // The first and last tweaks stand for the row. The pattern written above differs from the
    // restored value in both places at all four levels: at level 3, tweak 0 goes from 3 to 4 and
    // tweak 30 from 1 to 8. That 8 is more than a HookEffect put would accept.
    EXPECT_EQ(Tweaks(level).Get(0), 1 + level) << level;
    EXPECT_EQ(Tweaks(level).Get(30), 5 + level) << level;
  }
}

// With no league, or with an exhibition as the current one, the restore must give the database's
// defaults unchanged.
TEST_F(ZyvSettings, RestoreDefaultRulesTakesTheDatabaseDefaultsWithoutTypeDefaults) {
  RuleLevelSet defaults;
  LeagueRulesReader().ReadDefaultLevels(&defaults);
  // The base level is 1, so a default of 3 makes the restore visible. It is asserted before the
  // league pointer is set, so stopping here leaves no pointer to a local object.
  ASSERT_EQ(defaults.Get(0), 3);  // the fixture's "skill: 3"
  CountingExhibition exhibition;
  for (bool withExhibition : {false, true}) {
    SCOPED_TRACE(withExhibition ? "exhibition" : "no league");
    League_GetCurrent()->league = withExhibition ? &exhibition : nullptr;
    WriteRules(kBaseRules);
    events.Take();
    EXPECT_EQ(callMethod(settings, "RestoreDefaultRules", {}), S_OK);
    EXPECT_EQ(events.Take(), Events{"GameRulesChanged"});
    const RuleLevelSet after = Rules();
    for (int k = 0; k < 13; ++k) EXPECT_EQ(after.Get(k), defaults.Get(k)) << k;
  }
  // The exhibition lives on this stack frame, so the global pointer has to be cleared before the
  // test returns.
  League_GetCurrent()->league = nullptr;
}

// For a season the type's own rules win over the database defaults. Rule 0 shows it: the fixture's
// default is 3, but the season must end with 2.
TEST_F(ZyvSettings, RestoreDefaultRulesOfASeasonWritesItsTypesRules) {
  EnterLeague();
  Empty("'LURL'");
  RuleLevelSet defaults;
  LeagueRulesReader().ReadDefaultLevels(&defaults);
  EXPECT_EQ(callMethod(settings, "RestoreDefaultRules", {}), S_OK);
  // A main-league season: 2, the default clock, 2, 2, 1, 1, 1, 1, 0, 0, 3, 0, 0.
  const int32_t season[13] = {2, defaults.Get(1), 2, 2, 1, 1, 1, 1, 0, 0, 3, 0, 0};
  const RuleLevelSet after = Rules();
  for (int k = 0; k < 13; ++k) EXPECT_EQ(after.Get(k), season[k]) << k;
}

// The call succeeds in all three cases, but only the season is saved, and exactly once.
TEST_F(ZyvSettings, SaveSettingsSavesOnlyASeason) {
  CountingExhibition exhibition;
  League_GetCurrent()->league = &exhibition;
  EXPECT_EQ(callMethod(settings, "SaveSettings", {}), S_OK);
  EXPECT_EQ(exhibition.saves, 0);
  CountingSeason season;
  League_GetCurrent()->league = &season;
  EXPECT_EQ(callMethod(settings, "SaveSettings", {}), S_OK);
  EXPECT_EQ(season.saves, 1);
  // Serves as the third case, no league at all, and also drops the pointer to the local season
  // before it is destroyed.
  League_GetCurrent()->league = nullptr;
  EXPECT_EQ(callMethod(settings, "SaveSettings", {}), S_OK);
  // Nothing was taken during the test, so this covers all three calls together.
  EXPECT_EQ(events.Take(), Events{});
}

struct EventRow {
  const char* property;
  int32_t accepted;
  // Null for RealTimePenalties and EmotionEffect, whose accepted puts must be silent.
  const char* acceptedEvent;  // null: none
  // For a member without a range check this is just a second value: Offsides stores its 9, as the
  // rule rows show.
  int32_t refused;
  // Null only for RealTimePenalties.
  const char* refusedEvent;
};

// The accepted and refused names differ only for Level, EmotionEffect and Acceleration. Two more
// names do not follow their property: OnPlayCam fires PlayCamChanged, and AttributeIndicator
// shares ControlIndicatorChanged.
const EventRow kEventRows[] = {
    {"Level", 1, "AIOptionsChanged", 4, "LevelChanged"},
    {"ClockSpeed", 10, "ClockSpeedChanged", 21, "ClockSpeedChanged"},
    {"Penalties", 2, "PenaltiesChanged", 6, "PenaltiesChanged"},
    {"Fighting", 1, "FightingChanged", 4, "FightingChanged"},
    {"Offsides", 1, "OffsidesChanged", 9, "OffsidesChanged"},
    {"Icing", 1, "IcingChanged", 9, "IcingChanged"},
    {"RealTimePenalties", 1, nullptr, 9, nullptr},
    {"TwoLinePass", 1, "TwoLinePassChanged", 9, "TwoLinePassChanged"},
    {"Injuries", 1, "InjuriesChanged", 9, "InjuriesChanged"},
    {"RefType", 1, "RefTypeChanged", 9, "RefTypeChanged"},
    {"RinkType", 1, "RinkTypeChanged", 9, "RinkTypeChanged"},
    {"TieBreak", 1, "TieBreakChanged", 9, "TieBreakChanged"},
    {"MinorPenalty", 1, "MinorPenaltyChanged", 9, "MinorPenaltyChanged"},
    {"UseHero", 1, "UseHeroChanged", 9, "UseHeroChanged"},
    {"CameraType", 1, "CameraTypeChanged", 9, "CameraTypeChanged"},
    {"AutoZoom", 1, "AutoZoomChanged", 9, "AutoZoomChanged"},
    {"BreakawayCam", 1, "BreakawayCamChanged", 9, "BreakawayCamChanged"},
    {"OnPlayCam", 2, "PlayCamChanged", 5, "PlayCamChanged"},
    {"ControlIndicator", 2, "ControlIndicatorChanged", 9, "ControlIndicatorChanged"},
    {"AttributeIndicator", 1, "ControlIndicatorChanged", 9, "ControlIndicatorChanged"},
    {"ClockDisplay", 1, "ClockDisplayChanged", 9, "ClockDisplayChanged"},
    {"EmotionMeter", 1, "EmotionMeterChanged", 9, "EmotionMeterChanged"},
    {"ShotMeter", 1, "ShotMeterChanged", 9, "ShotMeterChanged"},
    {"PreGame", 1, "PreGameChanged", 9, "PreGameChanged"},
    {"SpeedGame", 1, "SpeedGameChanged", 9, "SpeedGameChanged"},
    {"PuckShadow", 1, "PuckShadowChanged", 9, "PuckShadowChanged"},
    {"EmotionEffect", 3, nullptr, 8, "EmotionEffectChanged"},
    {"GameSpeed", 3, "GameSpeedChanged", 8, "GameSpeedChanged"},
    {"BurstLength", 3, "BurstLengthChanged", 8, "BurstLengthChanged"},
    {"BurstPercent", 3, "BurstPercentChanged", 8, "BurstPercentChanged"},
    {"Fatigue", 3, "FatigueChanged", 8, "FatigueChanged"},
    {"FatigueRecovery", 3, "FatigueRecoveryChanged", 8, "FatigueRecoveryChanged"},
    {"Aggression", 3, "AggressionChanged", 8, "AggressionChanged"},
    {"InjuriesLevel", 3, "InjuriesLevelChanged", 8, "InjuriesLevelChanged"},
    {"HitPower", 3, "HitPowerChanged", 8, "HitPowerChanged"},
    {"FallRecovery", 3, "FallRecoveryChanged", 8, "FallRecoveryChanged"},
    {"ShotBlocking", 3, "ShotBlockingChanged", 8, "ShotBlockingChanged"},
    {"PassInterceptions", 3, "PassInterceptionsChanged", 8, "PassInterceptionsChanged"},
    {"PassAccuracy", 3, "PassAccuracyChanged", 8, "PassAccuracyChanged"},
    {"PassSpeed", 3, "PassSpeedChanged", 8, "PassSpeedChanged"},
    {"ShotAccuracy", 3, "ShotAccuracyChanged", 8, "ShotAccuracyChanged"},
    {"PuckElasticity", 3, "PuckElasticityChanged", 8, "PuckElasticityChanged"},
    {"PuckFriction", 3, "PuckFrictionChanged", 8, "PuckFrictionChanged"},
    {"RetainPuck", 3, "RetainPuckChanged", 8, "RetainPuckChanged"},
    {"GoalieRebounds", 3, "GoalieReboundsChanged", 8, "GoalieReboundsChanged"},
    {"PuckControl", 3, "PuckControlChanged", 8, "PuckControlChanged"},
    {"FightDifficulty", 3, "FightDifficultyChanged", 8, "FightDifficultyChanged"},
    {"Acceleration", 3, "AccelerationChanged", 9, "PlayerAccelerationChanged"},
    {"HitDifficulty", 3, "HitDifficultyChanged", 8, "HitDifficultyChanged"},
    {"HitstickEffect", 3, "HitstickEffectChanged", 8, "HitstickEffectChanged"},
    {"PokeEffect", 3, "PokeEffectChanged", 8, "PokeEffectChanged"},
    {"ShotPower", 3, "ShotPowerChanged", 8, "ShotPowerChanged"},
    {"PassAssist", 3, "PassAssistChanged", 8, "PassAssistChanged"},
    {"SaucerPassSpeed", 3, "SaucerPassSpeedChanged", 8, "SaucerPassSpeedChanged"},
    {"PassFrequency", 3, "PassFrequencyChanged", 8, "PassFrequencyChanged"},
    {"DumpSpeed", 3, "DumpSpeedChanged", 8, "DumpSpeedChanged"},
    {"SoftDumpHeight", 3, "SoftDumpHeightChanged", 8, "SoftDumpHeightChanged"},
    {"SoftDumpSpeed", 3, "SoftDumpSpeedChanged", 8, "SoftDumpSpeedChanged"},
    {"DumpHeight", 3, "DumpHeightChanged", 8, "DumpHeightChanged"},
    {"DumpFrequency", 3, "DumpFrequencyChanged", 8, "DumpFrequencyChanged"},
    {"GlassBreak", 3, "GlassBreakChanged", 8, "GlassBreakChanged"},
    {"PuckGravity", 3, "PuckGravityChanged", 8, "PuckGravityChanged"},
    {"HookEffect", 3, "HookEffectChanged", 8, "HookEffectChanged"},
    {"Resolution", 0, "ResolutionChanged", 5, "ResolutionChanged"},
    {"OnPlayerDetail", 3, "OnPlayerDetailChanged", 16, "OnPlayerDetailChanged"},
    {"OffPlayerDetail", 3, "OffPlayerDetailChanged", 16, "OffPlayerDetailChanged"},
    {"OnArenaDetail", 3, "OnArenaDetailChanged", 16, "OnArenaDetailChanged"},
    {"OffArenaDetail", 3, "OffArenaDetailChanged", 16, "OffArenaDetailChanged"},
    {"MusicVolume", 3, "MusicVolumeChanged", 11, "MusicVolumeChanged"},
    {"SFXVolume", 3, "SFXVolumeChanged", 11, "SFXVolumeChanged"},
    {"CrowdVolume", 3, "CrowdVolumeChanged", 11, "CrowdVolumeChanged"},
    {"PlayByPlayVolume", 3, "PlayByPlayVolumeChanged", 11, "PlayByPlayVolumeChanged"},
    {"SpeechVolume", 3, "SpeechVolumeChanged", 11, "SpeechVolumeChanged"},
    {"ColorCommentary", 1, "ColorCommentaryChanged", 9, "ColorCommentaryChanged"},
    {"AudioDetail", 1, "AudioDetailChanged", 9, "AudioDetailChanged"},
    {"Speakers", 1, "SpeakersChanged", 9, "SpeakersChanged"},
    {"InGameMusic", 1, "InGameMusicChanged", 9, "InGameMusicChanged"},
};

// Turns a null name into an empty list, so a silent put is checked as firing nothing rather than
// being skipped.
Events eventsOf(const char* name) { return name ? Events{name} : Events{}; }

TEST_F(ZyvSettings, EveryMemberFiresItsNamedEventOnAnAcceptedAndARefusedPut) {
  EXPECT_TRUE(typelib::TYPELIB_checkmembers("IZYVSettings", *settings, true));
  // Pins the size of the member table, so adding or removing an entry fails here until the number
  // is updated.
  EXPECT_EQ(settings->MemberTable().size(), 158u);
  // All rows run on one object without a reset. Level comes first and leaves level 1 current,
  // since its second put, 4, is refused.
  for (const EventRow& row : kEventRows) {
    SCOPED_TRACE(row.property);
    events.Take();
    putInt(settings, row.property, row.accepted);
    EXPECT_EQ(events.Take(), eventsOf(row.acceptedEvent));
    putInt(settings, row.property, row.refused);
    EXPECT_EQ(events.Take(), eventsOf(row.refusedEvent));
  }
  Variant list;
  EXPECT_EQ(callMethod(settings, "GetResolutionList", {}, &list), S_OK);
  // Frees whatever the list holds; only the call's success is checked.
  VariantClear(&list);
  EXPECT_EQ(callMethod(settings, "RestoreDefaultRules", {}), S_OK);
  // The events were last emptied before GetResolutionList, so this also shows that fetching the
  // list fires nothing.
  EXPECT_EQ(events.Take(), Events{"GameRulesChanged"});
  EXPECT_EQ(callMethod(settings, "RestoreDefaultAIOptions", {}), S_OK);
  EXPECT_EQ(events.Take(), Events{"AIOptionsChanged"});
  EXPECT_EQ(callMethod(settings, "SaveSettings", {}), S_OK);
  EXPECT_EQ(events.Take(), Events{});
}

}  // namespace
