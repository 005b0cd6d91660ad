/*
 * Moves rule and tweak settings between a level set in memory and one encoded text per database
 * row. Reading selects the text, decodes it into numbers and stores them in the set through a
 * column map; writing runs the same steps backwards. Templates carry both kinds, and the public
 * methods add only the statements, the level, the count and the map. Defaults skip the database
 * row and enter the set through the same map.
 */
#include "cmn/league/records/league_rules.h"

#include "automation/level_sets.h"
#include "cmn/db_/db_defaults.h"
#include "cmn/db_/db_manager.h"
#include "cmn/league/league_column_maps.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {
constexpr int kRuleKind = 0;
constexpr int kTweakKind = 2;
// The rules have a single row under this level, whereas the tweaks pass their level set as the
// level.
constexpr int32_t kRuleLevel = 0;

using ColumnMap = int (*)(int);

// A value text: one byte per value and its zero byte.
using ValueText = char[DB_TWEAK_COUNT + 1];

// Value i of the text goes to entry map(i) of the set: if map(3) is 7, the fourth value sets entry
// 7. A null set is left out without an error.
template <typename Set>
void Store(const int32_t* values, int count, ColumnMap map, Set* holder) {
  if (!holder) return;
  for (int i = 0; i < count; ++i) holder->Set(map(i), values[i]);
}

// The reverse of Store. It must be given the same map, or values come back under other entries. A
// null set yields zeros, which are then written like real values.
template <typename Set>
void Collect(const Set* holder, int count, ColumnMap map, int32_t* values) {
  for (int i = 0; i < count; ++i) values[i] = holder ? holder->Get(map(i)) : 0;
}

// Reads the row's text (empty when there is none) and decodes it into the set.
template <typename Set>
void ReadRow(const char* statement, int32_t level, int kind, int count, ColumnMap map, Set* holder) {
  ValueText text = {};
  TdbResult result{};
  TDB_Execute(&result, statement, text, level);
  // Sized for the tweaks but used for the rules too, so no count passed in may exceed
  // DB_TWEAK_COUNT. Starting at zero means that an entry the decoder leaves alone reaches the set
  // as 0.
  int32_t values[DB_TWEAK_COUNT] = {};
  dbDefaults_DecodeValues(kind, text, values);
  Store(values, count, map, holder);
}

// Updates the row of the level; with an insert statement (inside a league) a
// missing row is inserted.
template <typename Set>
void WriteRow(const char* update, const char* insert, int32_t level, int kind, int count, ColumnMap map,
              const Set* holder) {
  int32_t values[DB_TWEAK_COUNT] = {};
  Collect(holder, count, map, values);
  ValueText text = {};
  dbDefaults_EncodeValues(kind, values, text);
  TdbResult result{};
  // The update and the insert both take the text first and the level second, so their placeholders
  // must keep that order.
  const int status = TDB_Execute(&result, update, static_cast<const char*>(text), level);
  // Outside a league there is no insert statement, so a row that is missing there stays missing.
  if (!insert) return;
  // A missing row can show as its own status or as success with no rows touched. Any other failure
  // does not lead to an insert.
  if (status == TDB_NO_ROW || (status == TDB_OK && result.rows == 0))
    TDB_Execute(&result, insert, static_cast<const char*>(text), level);
}
}  // namespace

// The shared base of the readers and writers holds a reference on the database manager for as long
// as the object lives.
LeagueRulesTweaksBase::LeagueRulesTweaksBase() { dbManager::Acquire(); }

LeagueRulesTweaksBase::~LeagueRulesTweaksBase() { dbManager::Release(); }

void LeagueRulesReader::ReadLevels(RuleLevelSet* holder) {
  ReadRow(League_IsActive() ? "select 'LURL'.'ELUR' into %s from 'LURL' where 'LURL'.'EVEL' = %d4\n"
                            : "select 'ELUR'.'ELUR' into %s from 'ELUR' where 'ELUR'.'EVEL' = %d4\n",
          kRuleLevel, kRuleKind, DB_RULE_COUNT, LeagueColumnMap::RuleToStoredColumn, holder);
}

void LeagueRulesReader::ReadDefaultLevels(RuleLevelSet* holder) {
  // No row is read here: the values come from dbDefaults and replace those in the set, while the
  // stored rules stay untouched.
  int32_t values[DB_RULE_COUNT] = {};
  dbDefaults_GetRuleDefaults(values);
  Store(values, DB_RULE_COUNT, LeagueColumnMap::RuleToStoredColumn, holder);
}

bool LeagueRulesWriter::WriteLevels(const RuleLevelSet* holder) {
  // Only the league call passes an insert, so a league without a rules row gets one at its first
  // write.
  if (League_IsActive())
    WriteRow("update 'LURL' set 'LURL'.'ELUR' = %s where 'LURL'.'EVEL' = %d4\n",
             "insert into 'LURL' set 'LURL'.'ELUR' = %s and 'LURL'.'EVEL' = %d4\n", kRuleLevel, kRuleKind,
             DB_RULE_COUNT, LeagueColumnMap::RuleToStoredColumn, holder);
  else
    WriteRow("update 'ELUR' set 'ELUR'.'ELUR' = %s where 'ELUR'.'EVEL' = %d4\n", nullptr, kRuleLevel, kRuleKind,
             DB_RULE_COUNT, LeagueColumnMap::RuleToStoredColumn, holder);
  return true;
}

void LeagueTweaksReader::ReadLevels(int levelSet, TweakLevelSet* holder) {
  ReadRow(League_IsActive() ? "select 'KWTL'.'ELUR' into %s from 'KWTL' where 'KWTL'.'EVEL' = %d4\n"
                            : "select 'SKWT'.'ELUR' into %s from 'SKWT' where 'SKWT'.'EVEL' = %d4\n",
          levelSet, kTweakKind, DB_TWEAK_COUNT, LeagueColumnMap::TweakToStoredColumn, holder);
}

// The level set picks which defaults are fetched; it is the same number that selects the row in
// ReadLevels.
void LeagueTweaksReader::ReadDefaultLevels(int levelSet, TweakLevelSet* holder) {
  int32_t values[DB_TWEAK_COUNT] = {};
  dbDefaults_GetTweakDefaults(levelSet, values);
  Store(values, DB_TWEAK_COUNT, LeagueColumnMap::TweakToStoredColumn, holder);
}

// Each level set has its own row, so writing one leaves the others as they were.
bool LeagueTweaksWriter::WriteLevels(int levelSet, const TweakLevelSet* holder) {
  if (League_IsActive())
    WriteRow("update 'KWTL' set 'KWTL'.'ELUR' = %s where 'KWTL'.'EVEL' = %d4\n",
             "insert into 'KWTL' set 'KWTL'.'ELUR' = %s and 'KWTL'.'EVEL' = %d4\n", levelSet, kTweakKind,
             DB_TWEAK_COUNT, LeagueColumnMap::TweakToStoredColumn, holder);
  else
    WriteRow("update 'SKWT' set 'SKWT'.'ELUR' = %s where 'SKWT'.'EVEL' = %d4\n", nullptr, levelSet, kTweakKind,
             DB_TWEAK_COUNT, LeagueColumnMap::TweakToStoredColumn, holder);
  return true;
}
