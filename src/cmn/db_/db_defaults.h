#pragma once
// The default tables filled from the tuning texts of "db/tuning.viv": rule
// levels (RULE), gameplay tweak levels (TWKS), general managers (GMDA), the
// general-manager hall of fame (GMHF) and the franchise team's practice plan
// (LPRA); also a league's schedule from a schedule database, the draft picks,
// and the created teams' rosters across a roster reload.

#include <cstdint>

constexpr const char* DB_TUNING_ARCHIVE = "db/tuning.viv";
constexpr int DB_RULE_COUNT = 13;
constexpr int DB_TWEAK_COUNT = 31;
constexpr int DB_TWEAK_LEVELS = 4;
constexpr int DB_GM_TEAMS = 30;
constexpr int DB_PLAN_DAYS = 366;

// The 64 line-slot fields of ROST (stored names) in the roster statements' order.
extern const char* const DB_ROSTER_LINE_SLOTS[64];

// One saved roster row of a created team.
struct dbSavedRosterRow {
  int32_t team, index, jersey, dressed, captaincy;
  int8_t lines[64];
};
static_assert(sizeof(dbSavedRosterRow) == 84, "five words and the 64 line slots");

class dbDefaultsBase {
 public:
  virtual ~dbDefaultsBase() = default;
};

class dbDefaults : public dbDefaultsBase {
 public:
  ~dbDefaults() override;
  static dbDefaults* Get();

  void LoadRules();
  void LoadTweaks();
  void LoadGMDefaults();
  void LoadHallOfFame();
  void LoadPracticeDefaults(int team, bool firstYearLeap, bool secondYearLeap);
  // Replaces LSCH with the LSCH of a schedule database of "db/db.viv"; false
  // (LSCH as it was) when the database does not load.
  bool LoadSchedule(const char* fileName);
  void ResetDraftPicks();
  void SaveCreatedRosters();
  void RestoreCreatedRosters();
  void RebuildFreeAgents();

  int SavedRosterCount() const { return savedCount; }

 private:
  dbSavedRosterRow* saved = nullptr;
  int savedCount = 0;
};

void dbDefaults_Create();
void dbDefaults_Destroy();

void dbDefaults_GetRuleDefaults(int32_t out[DB_RULE_COUNT]);
// Level 0 to 3; another level leaves out as it was.
void dbDefaults_GetTweakDefaults(int level, int32_t out[DB_TWEAK_COUNT]);
// The key of tweak index 0 to 30 in tweaksDefaults.txt ("gamespeedlevel:", ...);
// null outside.
const char* dbDefaults_TweakKey(int index);
// Value texts: one byte value + 1 per value, then a zero byte. Kind 0 holds
// the 13 rules, kind 2 the 31 tweaks; any other kind does nothing. text holds
// at least count + 1 bytes.
void dbDefaults_EncodeValues(int kind, const int32_t* values, char* text);
void dbDefaults_DecodeValues(int kind, const char* text, int32_t* values);

// The practice plan's random source (the runtime's 15-bit rand); tests put a
// fixed sequence in its place, null puts it back.
using dbRandom = int (*)();
void dbDefaults_SetRandom(dbRandom random);

// The plan as it was last built (366 day codes: 0 rest or game, 1 small,
// 2 medium, 3 long practice).
const uint8_t* dbDefaults_LastPlan();
