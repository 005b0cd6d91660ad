// A settings page load on the default database: every get of the settings
// object by name, as a page reads its fields (13 rule gets of one statement
// each, 31 AI-option gets of two statements each, the presentation values
// from the settings record), beside SQLite in memory running the same 75
// point selects with prepared statements over tables of the same rows and
// decoding them alike. Both sides' rule and AI-option values are compared.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdint>
#include <vector>

#include "automation/level_sets.h"
#include "automation/zyv_settings.h"
#include "cmn/db_/db_defaults.h"
#include "cmn/league/league_column_maps.h"
#include "default_database.h"
#include "host/com/dispatch.h"
#include "tdb/execute.h"

namespace {

// The index is the setting's slot in the decoded RuleLevelSet. The offset is added on the SQLite
// side only, so that its stored value matches what the settings object returns: a stored
// ClockSpeed of 2 is compared as 7.
struct RuleGet {
  const char* name;
  int index;
  int32_t offset;
};

// The order here fixes the order of the compared values. Both sides walk this table first and
// kTweakGets second, so an entry moves on both sides at once.
constexpr RuleGet kRuleGets[] = {
    {"Level", 0, 0},     {"ClockSpeed", 1, 5}, {"Penalties", 2, 0},    {"Fighting", 3, 0},
    {"Offsides", 4, 0},  {"Icing", 5, 0},      {"TwoLinePass", 6, 0},  {"Injuries", 7, 0},
    {"RefType", 8, 0},   {"RinkType", 9, 0},   {"TieBreak", 10, 0},    {"MinorPenalty", 11, 0},
    {"UseHero", 12, 0},
};

// As RuleGet, but the index is a slot in TweakLevelSet, and the values are compared as stored,
// without an offset.
struct TweakGet {
  const char* name;
  int index;
};

constexpr TweakGet kTweakGets[] = {
    {"GameSpeed", 0},         {"BurstPercent", 5},     {"Fatigue", 2},           {"FatigueRecovery", 6},
    {"Aggression", 11},       {"InjuriesLevel", 3},    {"HitPower", 8},          {"ShotBlocking", 29},
    {"PassInterceptions", 18}, {"PassSpeed", 16},      {"ShotAccuracy", 13},     {"PuckElasticity", 27},
    {"PuckFriction", 25},     {"PuckControl", 1},      {"FightDifficulty", 4},   {"Acceleration", 7},
    {"HitDifficulty", 9},     {"HitstickEffect", 10},  {"PokeEffect", 12},       {"ShotPower", 14},
    {"PassAssist", 15},       {"SaucerPassSpeed", 17}, {"PassFrequency", 19},    {"DumpSpeed", 20},
    {"SoftDumpHeight", 21},   {"SoftDumpSpeed", 22},   {"DumpHeight", 23},       {"DumpFrequency", 24},
    {"GlassBreak", 26},       {"PuckGravity", 28},     {"HookEffect", 30},
};

// The page's other gets: presentation values and members without storage.
constexpr const char* kOtherGets[] = {
    "RealTimePenalties", "CameraType",     "AutoZoom",        "BreakawayCam",     "OnPlayCam",
    "ControlIndicator",  "AttributeIndicator", "ClockDisplay", "EmotionMeter",    "ShotMeter",
    "PuckShadow",        "Resolution",     "OnPlayerDetail",  "OffPlayerDetail",  "OnArenaDetail",
    "OffArenaDetail",    "MusicVolume",    "SFXVolume",       "CrowdVolume",      "PlayByPlayVolume",
    "SpeechVolume",      "ColorCommentary", "AudioDetail",    "Speakers",         "InGameMusic",
    "PreGame",           "SpeedGame",      "EmotionEffect",   "BurstLength",      "FallRecovery",
    "PassAccuracy",      "RetainPuck",     "GoalieRebounds",
};

// One statement for each entry of kRuleGets and two for each of kTweakGets, 13 + 62 = 75. The
// figure is written by hand and only reported as a counter, so it has to change with the tables.
constexpr int kStatements = 13 + 2 * 31;

using Text = char[DB_TWEAK_COUNT + 1];

// The rule and AI-option values of one page load, in table order.
using Values = std::vector<int32_t>;

// Both benchmarks call this in one run; the test of IsOpen keeps the second from opening the
// manager again.
bool openDatabase() {
  benchdb::database();
  dbManager* manager = dbManager::Get();
  return manager->IsOpen() || manager->Open();
}

// The pages run while a league is loaded, which holds the database manager
// (its statement pools stay attached between the page's reads).
class ManagerHeld {
 public:
  ManagerHeld() { dbManager::Acquire(); }
  ~ManagerHeld() { dbManager::Release(); }
  // A copy would call Release a second time for a single Acquire.
  ManagerHeld(const ManagerHeld&) = delete;
  ManagerHeld& operator=(const ManagerHeld&) = delete;
};

// A property that comes back as any type but VT_I4 counts as 0. The number is copied out before
// VariantClear, which ends the variant's hold on its content.
int32_t getInt(host::com::IDispatch* object, const char* name) {
  host::com::Variant value;
  host::com::getProperty(object, name, &value);
  const int32_t got = value.vt == host::com::VT_I4 ? value.lVal : 0;
  host::com::VariantClear(&value);
  return got;
}

// Gives the rule values, then the AI-option values, in the order SqliteSettings::PageLoad uses.
// The other gets are only summed into *others, which keeps their results in use without comparing
// them.
Values pageLoad(CZYVSettings* settings, int64_t* others) {
  Values values;
  values.reserve(std::size(kRuleGets) + std::size(kTweakGets));
  for (const RuleGet& rule : kRuleGets) values.push_back(getInt(settings, rule.name));
  for (const TweakGet& tweak : kTweakGets) values.push_back(getInt(settings, tweak.name));
  for (const char* name : kOtherGets) *others += getInt(settings, name);
  // The resolution list is part of the timed page load, though its content is dropped at once.
  host::com::Variant list;
  host::com::callMethod(settings, "GetResolutionList", {}, &list);
  host::com::VariantClear(&list);
  return values;
}

// The shipped rule row and the four tweak rows as the database holds them.
struct Rows {
  Text rule = {};
  Text tweaks[4] = {};
};

// Takes its own hold on the manager, so it also works inside a ManagerHeld, as both benchmarks
// call it.
Rows shippedRows() {
  Rows rows;
  dbManager::Acquire();
  TdbResult result{};
  // The arguments follow the placeholders in order: the buffer for %s, then the level for %d4.
  TDB_Execute(&result, "select 'ELUR'.'ELUR' into %s from 'ELUR' where 'ELUR'.'EVEL' = %d4\n", rows.rule, 0);
  for (int level = 0; level < 4; ++level)
    TDB_Execute(&result, "select 'SKWT'.'ELUR' into %s from 'SKWT' where 'SKWT'.'EVEL' = %d4\n",
                rows.tweaks[level], level);
  dbManager::Release();
  return rows;
}

// Decodes a row's text into a level set by the stored-column map.
template <typename Set>
Set decode(int kind, const unsigned char* text, int count, int (*map)(int)) {
  // Sized for the longer AI-option row and shared by both kinds; only the first count values go
  // into the set. Value i lands in slot map(i), so with map(1) equal to 5 the second decoded value
  // is stored by Set(5, ...).
  int32_t values[DB_TWEAK_COUNT] = {};
  dbDefaults_DecodeValues(kind, reinterpret_cast<const char*>(text), values);
  Set set;
  for (int i = 0; i < count; ++i) set.Set(map(i), values[i]);
  return set;
}

// Owns the connection and two select statements, which are prepared once and then reset and
// stepped again for each read, so parsing the SQL stays outside the timed loop.
class SqliteSettings {
 public:
  explicit SqliteSettings(const Rows& rows) {
    sqlite3_open(":memory:", &db);
    sqlite3_exec(db, "create table rule (level integer primary key, value blob);"
                     "create table tweak (level integer primary key, value blob);", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db, "insert into rule values (0, ?)", -1, &insert, nullptr);
    // SQLITE_STATIC makes SQLite read the caller's bytes without copying them. The rows must
    // therefore outlive the insert steps, which they do even as a temporary argument, since every
    // insert ends inside this constructor.
    sqlite3_bind_blob(insert, 1, rows.rule, sizeof rows.rule, SQLITE_STATIC);
    sqlite3_step(insert);
    sqlite3_finalize(insert);
    sqlite3_prepare_v2(db, "insert into tweak values (?, ?)", -1, &insert, nullptr);
    for (int level = 0; level < 4; ++level) {
      sqlite3_bind_int(insert, 1, level);
      sqlite3_bind_blob(insert, 2, rows.tweaks[level], sizeof rows.tweaks[level], SQLITE_STATIC);
      sqlite3_step(insert);
      // A statement that has been stepped must be reset before new values can be bound to it for
      // the next level.
      sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    // The level is an integer primary key, hence the rowid, so both selects find their row by key
    // without scanning the table.
    sqlite3_prepare_v2(db, "select value from rule where level = 0", -1, &selectRule, nullptr);
    sqlite3_prepare_v2(db, "select value from tweak where level = ?", -1, &selectTweak, nullptr);
  }
  ~SqliteSettings() {
    // The statements go first, because sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    sqlite3_finalize(selectRule);
    sqlite3_finalize(selectTweak);
    sqlite3_close(db);
  }
  SqliteSettings(const SqliteSettings&) = delete;
  SqliteSettings& operator=(const SqliteSettings&) = delete;

  Values PageLoad() {
    Values values;
    values.reserve(std::size(kRuleGets) + std::size(kTweakGets));
    for (const RuleGet& rule : kRuleGets) values.push_back(Rules().Get(rule.index) + rule.offset);
    for (const TweakGet& tweak : kTweakGets) {
      // The level is read again for each AI option, not kept from the first read. That gives the
      // two statements per get which the settings object also runs: first the rule row for its
      // slot 0, then the AI-option row of that level.
      const int32_t level = Rules().Get(0);
      values.push_back(Tweaks(level).Get(tweak.index));
    }
    return values;
  }

 private:
  // Without a row the result is a default-constructed set.
  RuleLevelSet Rules() {
    RuleLevelSet rules;
    if (sqlite3_step(selectRule) == SQLITE_ROW)
      rules = decode<RuleLevelSet>(0, static_cast<const unsigned char*>(sqlite3_column_blob(selectRule, 0)),
                                   DB_RULE_COUNT, LeagueColumnMap::RuleToStoredColumn);
    // The blob pointer is valid only until the statement is stepped, reset or finalized, so the
    // reset has to come after the decoding.
    sqlite3_reset(selectRule);
    return rules;
  }
  TweakLevelSet Tweaks(int32_t level) {
    TweakLevelSet tweaks;
    // The bind relies on the reset at the end of the previous call.
    sqlite3_bind_int(selectTweak, 1, level);
    if (sqlite3_step(selectTweak) == SQLITE_ROW)
      tweaks = decode<TweakLevelSet>(2, static_cast<const unsigned char*>(sqlite3_column_blob(selectTweak, 0)),
                                     DB_TWEAK_COUNT, LeagueColumnMap::TweakToStoredColumn);
    sqlite3_reset(selectTweak);
    return tweaks;
  }

  sqlite3* db = nullptr;
  sqlite3_stmt* selectRule = nullptr;
  sqlite3_stmt* selectTweak = nullptr;
};

// One untimed page load through a settings object of its own, as the reference for the SQLite
// benchmark.
Values expectedValues() {
  CZYVSettings* settings = CZYVSettings::Create();
  int64_t others = 0;
  Values values = pageLoad(settings, &others);
  settings->Release();
  return values;
}

void BM_SettingsPageLoad_Gelvaro(benchmark::State& state) {
  if (!openDatabase()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  // Declared before the peer, and so released after it when the function returns.
  ManagerHeld held;
  SqliteSettings peer(shippedRows());
  const Values expected = peer.PageLoad();
  CZYVSettings* settings = CZYVSettings::Create();
  int64_t others = 0;
  for (auto _ : state) {
    Values values = pageLoad(settings, &others);
    benchmark::DoNotOptimize(values.data());
    // The comparison is inside the timed loop, as it is in the SQLite benchmark, so both sides
    // bear its cost.
    if (values != expected) state.SkipWithError("the page read other values than SQLite");
  }
  // Keeps the summed gets from being optimised away as unused.
  benchmark::DoNotOptimize(others);
  settings->Release();
  state.counters["statements"] = kStatements;
}
BENCHMARK(BM_SettingsPageLoad_Gelvaro)->Unit(benchmark::kMicrosecond);

void BM_SettingsPageLoad_SQLite(benchmark::State& state) {
  if (!openDatabase()) {
    state.SkipWithError("the default database did not open");
    return;
  }
  ManagerHeld held;
  SqliteSettings peer(shippedRows());
  // The references cross over: here the settings object supplies the expected values, while the
  // other benchmark takes them from SQLite.
  const Values expected = expectedValues();
  for (auto _ : state) {
    Values values = peer.PageLoad();
    benchmark::DoNotOptimize(values.data());
    if (values != expected) state.SkipWithError("SQLite read other values than the page");
  }
  state.counters["statements"] = kStatements;
}
BENCHMARK(BM_SettingsPageLoad_SQLite)->Unit(benchmark::kMicrosecond);

}  // namespace
