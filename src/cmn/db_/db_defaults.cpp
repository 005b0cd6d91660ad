/*
 * Fills the game's default tables from tuning text files and shipped images, and keeps the roster
 * rows of added teams across a reload. The text loaders look each command up in a key table whose
 * position gives the array index, collect the numbers in memory, then insert rows through TDB
 * statements run between dbManager::Acquire and Release. Those statements spell table and field
 * names backwards, so RULE is written 'ELUR'. SaveCreatedRosters must come before
 * RestoreCreatedRosters, which consumes the saved rows. LoadPracticeDefaults reads the schedule
 * table, so that must be filled first.
 */
#include "cmn/db_/db_defaults.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <cstdio>
#include <string>
#include <vector>

#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_manager.h"
#include "cmn/db_/db_table.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"
#include "platform/text/parser.h"
#include "tdb/engine.h"
#include "tdb/execute.h"
#include "tdb/status.h"
#include "tdb/table.h"
#include "tdb/table_image.h"

// The order here is the order of dbSavedRosterRow::lines: lineSlots writes the statement fields in
// this order, and the save and restore loops bind the bytes of lines one after another to match.
const char* const DB_ROSTER_LINE_SLOTS[64] = {
    "L1LW", "L1C_", "L1RW", "L2LW", "L2C_", "L2RW", "L3LW", "L3C_", "L3RW", "L4LW", "L4C_", "L4RW", "L1LD",
    "L1RD", "L2LD", "L2RD", "L3LD", "L3RD", "P1LW", "P1C_", "P1RW", "P1LD", "P1RD", "P2LW", "P2C_", "P2RW",
    "P2LD", "P2RD", "41LW", "41C_", "41LD", "41RD", "42LW", "42C_", "42LD", "42RD", "K1LW", "K1C_", "K1LD",
    "K1RD", "K2LW", "K2C_", "K2LD", "K2RD", "31C_", "31LD", "31RD", "32C_", "32LD", "32RD", "X1__", "X2__",
    "G1__", "G2__", "S1__", "S2__", "S3__", "S4__", "S5__", "H1__", "H2__", "H3__", "H4__", "H5__"};

namespace {

// A key's position is both its index in ruleDefaults and its byte in the encoded rule text, so
// reordering the keys changes the meaning of texts already stored.
constexpr const char* RULE_KEYS[DB_RULE_COUNT] = {
    "skill:",  "periodlength:",    "penaltylevel:", "fightinglevel:", "offside:",      "icing:", "twolinesoffside:",
    "injury:", "refereetype:", "rinktype:", "tiebreaker:", "minorpenalty:", "hero:"};
constexpr const char* TWEAK_KEYS[DB_TWEAK_COUNT] = {
    "gamespeedlevel:",       "puckcontrollevel:",     "fatiguelevel:",          "injuryoccurencelevel:",
    "fightdifficultylevel:", "burstpercentlevel:",    "fatiguerecoverylevel:",  "playeraccelerationlevel:",
    "hitpowerlevel:",        "hitdifficultylevel:",   "hitstickeffectlevel:",   "aggressionlevel:",
    "pokeeffectlevel:",      "shotaccuracylevel:",    "shotpowerlevel:",        "passassistlevel:",
    "passspeedlevel:",       "saucerpassspeedlevel:", "passinterceptionlevel:", "passfrequencylevel:",
    "dumpspeedlevel:",       "dumpheightlevel:",      "softdumpspeedlevel:",    "softdumpheightlevel:",
    "dumpfrequencylevel:",   "puckfrictionlevel:",    "glassbreakagelevel:",    "puckelasticitylevel:",
    "puckgravitylevel:",     "shotblockinglevel:",    "hookeffectlevel:"};
// A key's position is the team number stored in the row: "bos:" is 2.
constexpr const char* GM_KEYS[DB_GM_TEAMS] = {
    "ana:", "atl:", "bos:", "buf:", "cal:", "car:", "chi:", "col:", "clm:", "dal:", "det:", "edm:", "fla:", "la:",  "min:",
    "mtl:", "nsh:", "nj:",  "nyi:", "nyr:", "ott:", "phi:", "phx:", "pit:", "sj:",  "stl:", "tb:",  "tor:", "van:", "was:"};
constexpr const char* HALL_KEYS[10] = {"one:", "two:", "three:", "four:", "five:",
                                       "six:", "seven:", "eight:", "nine:", "ten:"};
constexpr int GM_VALUES = 22;
constexpr int HALL_TEXT_CHARS = 29;
constexpr int DEFAULT_PRACTICES = 40;

// These keep their values between loads, so a command or number absent from the file leaves the
// earlier value, or zero on the first load.
int32_t ruleDefaults[DB_RULE_COUNT] = {};
int32_t tweakDefaults[DB_TWEAK_LEVELS][DB_TWEAK_COUNT] = {};
uint8_t lastPlan[DB_PLAN_DAYS] = {};
dbDefaults* defaults = nullptr;

int runtimeRand() { return int(RAND_next() >> 17); }  // 15 bits, 0..32767
dbRandom randomSource = runtimeRand;

// Setting bit 0x20 folds ASCII upper and lower case while digits and the colon stay as they are,
// so "ANA:" matches "ana:". The final test is true just when both strings end together, so "la"
// does not match "la:".
bool sameKey(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if ((*a | 0x20) != (*b | 0x20)) return false;
  return *a == *b;
}

int keyIndex(const char* name, const char* const* keys, int count) {
  for (int i = 0; i < count; ++i)
    if (sameKey(name, keys[i])) return i;
  return -1;
}

// Reads the values of the current command in order; a missing one keeps its old value.
void readValues(Parser& parser, int32_t* values, int count) {
  // Counted once, before any value is read. With 20 numbers for a count of 22, the first 20 are
  // stored, the error reports 2 missing, and the last two entries stay as the caller set them.
  const int present = parser.ArgCount();
  for (int i = 0; i < count; ++i) {
    if (i >= present) {
      parser.Error("dbDefaults - %d of %d values missing %s", count - present, count, parser.Where());
      return;
    }
    values[i] = parser.NextShort();
  }
}

// Empties a table and gives it room for rows (the row figure stays).
void emptyWithRoom(const char* name, uint16_t rows) {
  const TdbCode code = TDB_StoredCode(std::string_view(name));
  TDB_ClearTable(dbManager::SlotId(), code);
  TDB_ReserveRows(dbManager::SlotId(), code, rows);
}

// RULE and LPRA: emptied to their registered capacity when they hold rows.
void emptyRegistered(const char* name) {
  dbTable* table = dbTable_FindStored(TDB_StoredCode(std::string_view(name)));
  if (table && table->GetRowCount() != 0) table->Reset();
}

// A failure is only logged; the loaders carry on with their next row.
void report(const char* what, int status) {
  if (status != TDB_OK) PRINT_print(PRINT_DATABASE, "dbDefaults - %s failed (status %d)\n", what, status);
}

// Values a text byte can hold: value + 1 in 1..255.
int32_t textValue(int32_t value) {
  // The limits keep a zero byte out of the text: 255 + 1 would wrap to 0, and -1 + 1 is 0, and
  // either would end the text early.
  if (value >= 0 && value <= 254) return value;
  PRINT_print(PRINT_DATABASE, "dbDefaults_EncodeValues - value %d does not fit a value text: 0 stored\n", value);
  return 0;
}

}  // namespace

void dbDefaults_Create() {
  // A second call keeps the existing object. If the allocation fails, Get returns null.
  if (!defaults) defaults = new (std::nothrow) dbDefaults;
}

void dbDefaults_Destroy() {
  // The destructor also drops roster rows that were saved but not restored. Clearing the pointer
  // lets dbDefaults_Create build a new object later.
  delete defaults;
  defaults = nullptr;
}

dbDefaults* dbDefaults::Get() { return defaults; }

dbDefaults::~dbDefaults() { delete[] saved; }

// Null brings back the runtime generator. The source is used through remainders by 5 and by 3 and
// as an index, so it must not return negative numbers.
void dbDefaults_SetRandom(dbRandom random) { randomSource = random ? random : runtimeRand; }
// Points at the shared buffer, which the next LoadPracticeDefaults clears and refills; copy it to
// keep a plan.
const uint8_t* dbDefaults_LastPlan() { return lastPlan; }

void dbDefaults_GetRuleDefaults(int32_t out[DB_RULE_COUNT]) { std::copy_n(ruleDefaults, DB_RULE_COUNT, out); }

void dbDefaults_GetTweakDefaults(int level, int32_t out[DB_TWEAK_COUNT]) {
  // A level out of range leaves the output as it was.
  if (level >= 0 && level < DB_TWEAK_LEVELS) std::copy_n(tweakDefaults[level], DB_TWEAK_COUNT, out);
}

const char* dbDefaults_TweakKey(int index) { return index >= 0 && index < DB_TWEAK_COUNT ? TWEAK_KEYS[index] : nullptr; }

// Writes one byte per value and a terminator, so text needs count + 1 bytes. Values 0, 3 and 254
// become bytes 1, 4 and 255. Kinds other than 0 and 2 write nothing, not even the terminator.
void dbDefaults_EncodeValues(int kind, const int32_t* values, char* text) {
  const int count = kind == 0 ? DB_RULE_COUNT : kind == 2 ? DB_TWEAK_COUNT : 0;
  if (!count) return;
  for (int i = 0; i < count; ++i) text[i] = char(uint8_t(textValue(values[i]) + 1));
  text[count] = 0;
}

void dbDefaults_DecodeValues(int kind, const char* text, int32_t* values) {
  const int count = kind == 0 ? DB_RULE_COUNT : kind == 2 ? DB_TWEAK_COUNT : 0;
  // The cast to uint8_t matters where char is signed: byte 200 must decode to 199, not to a
  // negative number. The terminator is not looked for, so text must hold the full count of bytes.
  for (int i = 0; i < count; ++i) values[i] = int32_t(uint8_t(text[i])) - 1;
}

// Turns the whole rule set into one text and stores it as a single row with level 0.
void dbDefaults::LoadRules() {
  emptyRegistered("RULE");
  {
    Parser parser(DB_TUNING_ARCHIVE, "rulesDefaults.txt", 1, 1);
    while (const char* name = parser.NextCommand()) {
      const int rule = keyIndex(name, RULE_KEYS, DB_RULE_COUNT);
      // Commands with an unknown name are skipped without a message.
      if (rule >= 0) readValues(parser, &ruleDefaults[rule], 1);
    }
  }
  char text[DB_RULE_COUNT + 1];
  dbDefaults_EncodeValues(0, ruleDefaults, text);
  dbManager::Acquire();
  TdbResult result{};
  report("LoadRules", TDB_Execute(&result, "insert into 'ELUR' set 'ELUR'.'EVEL' = %d4 and 'ELUR'.'ELUR' = %s\n", 0,
                                  static_cast<const char*>(text)));
  dbManager::Release();
}

// Stores one row per level, numbered from 0. The file has one line per tweak with a number for
// each level, and it is parsed again on each pass.
void dbDefaults::LoadTweaks() {
  dbTable* table = dbTable_FindStored(TDB_StoredCode("TWKS"));
  if (table && table->GetRowCount() != 0) emptyWithRoom("TWKS", 4);
  dbManager::Acquire();
  for (int level = 0; level < DB_TWEAK_LEVELS; ++level) {
    {
      Parser parser(DB_TUNING_ARCHIVE, "tweaksDefaults.txt", 1, 1);
      while (const char* name = parser.NextCommand()) {
        const int tweak = keyIndex(name, TWEAK_KEYS, DB_TWEAK_COUNT);
        if (tweak < 0) continue;
        int32_t levels[DB_TWEAK_LEVELS];
        // Filled with the current defaults first, because readValues leaves missing entries alone
        // and the line after it copies one of them back.
        for (int l = 0; l < DB_TWEAK_LEVELS; ++l) levels[l] = tweakDefaults[l][tweak];
        readValues(parser, levels, DB_TWEAK_LEVELS);
        // Each pass keeps one column: on pass 1 a line "gamespeedlevel: 10 20 ..." stores 20 in
        // tweakDefaults[1][0].
        tweakDefaults[level][tweak] = levels[level];
      }
    }
    char text[DB_TWEAK_COUNT + 1];
    dbDefaults_EncodeValues(2, tweakDefaults[level], text);
    TdbResult result{};
    report("LoadTweaks", TDB_Execute(&result, "insert into 'SKWT' set 'SKWT'.'EVEL' = %d4 and 'SKWT'.'ELUR' = %s\n",
                                     level, static_cast<const char*>(text)));
  }
  dbManager::Release();
}

void dbDefaults::LoadGMDefaults() {
  emptyWithRoom("GMDA", DB_GM_TEAMS);
  // Teams without a line get a row of zeros.
  int32_t values[DB_GM_TEAMS][GM_VALUES] = {};
  {
    Parser parser(DB_TUNING_ARCHIVE, "gmDefaults.txt", 1, 1);
    while (const char* name = parser.NextCommand()) {
      const int team = keyIndex(name, GM_KEYS, DB_GM_TEAMS);
      if (team >= 0) readValues(parser, values[team], GM_VALUES);
    }
  }
  dbManager::Acquire();
  for (int team = 0; team < DB_GM_TEAMS; ++team) {
    const int32_t* v = values[team];
    TdbResult result{};
    // The 22 file values do not fill the fields in one run: v[0] to v[20] go to 'STPE' through
    // 'PNOC', 'RNOC' gets 0, v[21] goes to 'NURP', and the last six fields start at 0. Arguments
    // must stay in placeholder order.
    report("LoadGMDefaults",
           TDB_Execute(&result,
                       "insert into 'ADMG' set 'ADMG'.'XDNI' = %d4 and 'ADMG'.'STPE' = %d4 and 'ADMG'.'STPU' = %d4 "
                       "and 'ADMG'.'STPP' = %d4 and 'ADMG'.'EVER' = %d4 and 'ADMG'.'EPXE' = %d4 and 'ADMG'.'GPUS' = "
                       "%d4 and 'ADMG'.'GPUM' = %d4 and 'ADMG'.'GPUC' = %d4 and 'ADMG'.'GPUK' = %d4 and "
                       "'ADMG'.'GPUL' = %d4 and 'ADMG'.'GPUE' = %d4 and 'ADMG'.'GPUT' = %d4 and 'ADMG'.'GPUW' = %d4 "
                       "and 'ADMG'.'GPUP' = %d4 and 'ADMG'.'GPUR' = %d4 and 'ADMG'.'ISVT' = %d4 and 'ADMG'.'ELVT' = "
                       "%d4 and 'ADMG'.'MAVT' = %d4 and 'ADMG'.'ESPT' = %d4 and 'ADMG'.'LPPT' = %d4 and "
                       "'ADMG'.'PNOC' = %d4 and 'ADMG'.'RNOC' = %d4 and 'ADMG'.'NURP' = %d4 and 'ADMG'.'AROM' = %d4 "
                       "and 'ADMG'.'UDNE' = %d4 and 'ADMG'.'RTTA' = %d4 and 'ADMG'.'ETTA' = %d4 and 'ADMG'.'_NIW' = "
                       "%d4 and 'ADMG'.'FORP' = %d4\n",
                       team, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10], v[11], v[12], v[13],
                       v[14], v[15], v[16], v[17], v[18], v[19], v[20], 0, v[21], 0, 0, 0, 0, 0, 0));
  }
  dbManager::Release();
}

// Stores ten rows, numbered 0 to 9 in HALL_KEYS order. An entry without a line in the file still
// gets a row, with empty texts and zeros.
void dbDefaults::LoadHallOfFame() {
  emptyWithRoom("GMHF", 10);
  struct Entry {
    char texts[3][HALL_TEXT_CHARS + 1];
    int32_t numbers[5];
  } entries[10] = {};
  {
    Parser parser(DB_TUNING_ARCHIVE, "gmHallOfFame.txt", 1, 1);
    while (const char* name = parser.NextCommand()) {
      const int entry = keyIndex(name, HALL_KEYS, 10);
      if (entry < 0) continue;
      // The parser hands out arguments in order, so the three texts must be read before the
      // numbers. The first text ends up in 'MANL' and the second in 'MANF'.
      for (auto& text : entries[entry].texts) {
        const char* word = parser.TryNextString();
        if (!word) {
          parser.Error("dbDefaults::LoadHallOfFame - a text is missing %s", parser.Where());
          break;
        }
        // The texts hold 29 characters; longer ones are cut.
        std::strncpy(text, word, HALL_TEXT_CHARS);
        // strncpy adds no terminator when the word has 29 characters or more.
        text[HALL_TEXT_CHARS] = 0;
      }
      // The three texts are part of the count. A line of 6 arguments has 3 numbers, so the last
      // two stay 0; if a text is missing, the result is zero or less and no number is read.
      const int present = parser.ArgCount() - 3;
      for (int i = 0; i < 5 && i < present; ++i) entries[entry].numbers[i] = parser.NextShort();
      if (present < 5) parser.Error("dbDefaults::LoadHallOfFame - numbers missing %s", parser.Where());
    }
  }
  dbManager::Acquire();
  for (int i = 0; i < 10; ++i) {
    const Entry& e = entries[i];
    TdbResult result{};
    report("LoadHallOfFame",
           TDB_Execute(&result,
                       "insert into 'FHMG' set 'FHMG'.'XDNI' = %d4 and 'FHMG'.'MANF' = %s and 'FHMG'.'MANL' = %s and "
                       "'FHMG'.'MAET' = %s and 'FHMG'.'EPXE' = %d4 and 'FHMG'.'LIKS' = %d4 and 'FHMG'.'SPUC' = %d4 "
                       "and 'FHMG'.'ROCS' = %d4 and 'FHMG'.'_TRA' = %d4\n",
                       i, static_cast<const char*>(e.texts[1]), static_cast<const char*>(e.texts[0]),
                       static_cast<const char*>(e.texts[2]), e.numbers[0], e.numbers[1], e.numbers[2], e.numbers[3],
                       e.numbers[4]));
  }
  dbManager::Release();
}

// Builds a plan of one byte per day: 0 for no practice, 1 small, 2 medium, 3 long. It reads how
// many of each to place, marks the team's game days, deals the practices out at random over the
// free days between the first and last game, and stores the result as one row.
void dbDefaults::LoadPracticeDefaults(int team, bool firstYearLeap, bool secondYearLeap) {
  emptyRegistered("LPRA");
  int32_t counts[3] = {DEFAULT_PRACTICES, DEFAULT_PRACTICES, DEFAULT_PRACTICES};
  {
    static constexpr const char* KEYS[3] = {"small:", "medium:", "long:"};
    Parser parser(DB_TUNING_ARCHIVE, "tunePracticeDefaults.txt", 1, 1);
    while (const char* name = parser.NextCommand()) {
      const int kind = keyIndex(name, KEYS, 3);
      if (kind >= 0) readValues(parser, &counts[kind], 1);
    }
  }
  static constexpr int MONTH_DAYS[2][12] = {{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31},
                                            {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31}};
  uint8_t* plan = lastPlan;
  std::memset(plan, 0, DB_PLAN_DAYS);
  int first = 0, end = 0, games = 0;
  dbManager::Acquire();
  TdbCursorHandle cursor;
  TdbResult result{};
  // The ascending order matters: the first usable row sets first and the last one sets end, which
  // bound the walk below.
  TDB_Execute(&result,
              "declare %c cursor for select * from 'HCSL' where 'HCSL'.'EMOH' = %d4 or 'HCSL'.'YAWA' = %d4 order by "
              "'HCSL'.'XDNI' asc\n",
              &cursor, team, team);
  // Kept apart because the fetches reuse result. A failed query counts as no games.
  const int rows = result.status == TDB_OK ? result.rows : 0;
  for (int i = 0; i < rows; ++i) {
    int32_t month = 0, day = 0;
    if (TDB_Execute(&result, "fetch from %c 'HCSL'.'_NOM' into %d4 and 'HCSL'.'_YAD' into %d4\n", &cursor, &month,
                    &day) != TDB_OK)
      break;
    if (month < 0 || month > 11 || day < 0 || day > 31) {
      PRINT_print(PRINT_DATABASE, "dbDefaults::LoadPracticeDefaults - game %d has no date (%d/%d)\n", i, month, day);
      continue;
    }
    // A season spans two calendar years: months 7 to 11 take the first year's leap flag, months 0
    // to 6 the second's.
    const bool leap = (month > 6 && firstYearLeap) || (month <= 6 && secondYearLeap);
    // Month counts from 0, and day is added as it stands. Month 9, day 5 gives 273 + 5 = 278, or
    // 279 in a leap year.
    int index = day;
    for (int m = 0; m < month; ++m) index += MONTH_DAYS[leap][m];
    // Month 11 with day 31 reaches 366 in a leap year; the limit keeps the write inside the plan.
    index = std::min(index, DB_PLAN_DAYS - 1);
    // 255 marks a taken day while the plan is built; it cannot clash with the practice values 1 to
    // 3.
    plan[index] = 255;
    if (games == 0) first = index;
    end = index;
    ++games;
  }
  // Without games, first and end are both 0 and the walk visits nothing. With a single game the
  // walk runs from that day to the end of the year.
  if (games < 2) end = 0;
  TDB_CloseCursor(&cursor);
  // These days are taken whatever the schedule says. They must be marked before the free days are
  // counted, or spare would come out too high.
  plan[357] = plan[358] = plan[38] = 255;

  // The walk wraps at the end of the first year; it is bounded so that an end
  // day it never meets cannot keep it going.
  const int yearLength = firstYearLeap ? 366 : 365;
  // Visits first but not end. With first 278, end 100 and a 365-day year it goes through 278 to
  // 364, then 0 to 99, which is 187 days.
  auto walk = [&](auto visit) {
    for (int d = first, steps = 0; d != end && steps < DB_PLAN_DAYS; d = (d + 1) % yearLength, ++steps) visit(d);
  };
  int freeDays = 0;
  // This count must come before the second walk, which overwrites the 255 marks.
  walk([&](int d) { freeDays += plan[d] != 255; });
  // Spare is the number of free days that may stay without practice: 130 free days and 40
  // practices of each kind leave 10. With fewer free days than practices it is 0, and the
  // practices left over are dropped.
  int spare = std::max(0, freeDays - (counts[0] + counts[1] + counts[2]));
  walk([&](int d) {
    if (plan[d] == 255) {
      plan[d] = 0;
      return;
    }
    // Drawn before spare is tested, so each free day uses this draw even when no rest day is left.
    // Moving it would change the plan a given random source produces.
    const int r = randomSource();
    // While spare days remain, about one free day in five becomes a rest day; once they run out,
    // each free day takes a practice as long as any are left.
    if (spare <= 0 || r % 5 != 0) {
      if (counts[0] == 0 && counts[1] == 0 && counts[2] == 0) {
        --spare;
        plan[d] = 0;
        return;
      }
      // Starts at a random kind and moves on to the next one with practices left: with counts 0,
      // 0, 5 and a draw of 0 it ends at 2, stored as 3. The test above makes sure some count is
      // not zero, so the search ends.
      int m = randomSource() % 3;
      while (counts[m] == 0) m = (m + 1) % 3;
      plan[d] = uint8_t(m + 1);
      --counts[m];
    } else {
      --spare;
      plan[d] = 0;
    }
  });
  // Byte-counted: rest and game days are 0, which would end a text.
  report("LoadPracticeDefaults",
         TDB_Execute(&result, "insert into 'ARPL' set 'ARPL'.'CARP' = %b\n", TdbBytes{plan, DB_PLAN_DAYS}));
  dbManager::Release();
}

// Brings in just the LSCH table of an image file: the file is loaded into the side slot, the table
// copied out as bytes and put into the main slot. Each step runs only if the ones before
// succeeded, and the side slot is closed either way.
bool dbDefaults::LoadSchedule(const char* fileName) {
  TDB_CloseSlot(DB_SIDE_SLOT);
  TDB_OpenSlot(DB_SIDE_SLOT, 0);
  bool ok = dbFileOps_LoadImage(DB_SIDE_SLOT, fileName) == TDB_OK;
  const TdbCode lsch = TDB_StoredCode("LSCH");
  uint32_t size = 0;
  // The call without a buffer only obtains the size; the second call below copies the bytes.
  ok = ok && TDB_CopyTableImage(DB_SIDE_SLOT, lsch, nullptr, 0, &size) == TDB_OK;
  uint8_t* image = ok ? new (std::nothrow) uint8_t[size] : nullptr;
  ok = image && TDB_CopyTableImage(DB_SIDE_SLOT, lsch, image, size, &size) == TDB_OK &&
       TDB_PutTableImage(dbManager::SlotId(), lsch, image, size, true) == TDB_OK;
  if (!ok) PRINT_print(PRINT_DATABASE, "dbDefaults::LoadSchedule - LSCH of %s not loaded\n", fileName);
  delete[] image;
  TDB_CloseSlot(DB_SIDE_SLOT);
  return ok;
}

// Writes 30 teams times 5 rounds, which is the 150 rows reserved. The row number is 5 * team +
// round, so team 3, round 2 is row 17, and the team goes into both 'MAET' and '_NWO'.
void dbDefaults::ResetDraftPicks() {
  emptyWithRoom("LDP_", 150);
  dbManager::Acquire();
  for (int team = 0; team < 30; ++team)
    for (int round = 0; round < 5; ++round) {
      TdbResult result{};
      report("ResetDraftPicks",
             TDB_Execute(&result,
                         "insert into '_PDL' set '_PDL'.'XDNI' = %d4 and '_PDL'.'MAET' = %d4 and '_PDL'.'_NWO' = %d4 "
                         "and '_PDL'.'NUOR' = %d4 and '_PDL'.'YALP' = %d4\n",
                         5 * team + round, team, team, round, 255));
    }
  dbManager::Release();
}

namespace {

// The roster statement's line-slot part for a fetch ("into") or an insert ("=").
std::string lineSlots(const char* verb) {
  std::string out;
  // Each part ends in " and ", so the caller must put another field after the result.
  for (const char* slot : DB_ROSTER_LINE_SLOTS) out += "'TSOR'.'" + dbTable_Written(slot) + "' " + verb + " %d1 and ";
  return out;
}

// Counts rows by declaring a cursor and closing it unread; a failed query gives 0. Both callers
// have already acquired the manager.
int shippedTeamCount() {
  TdbCursorHandle cursor;
  TdbResult result{};
  TDB_Execute(&result, "declare %c cursor for select * from 'AETS' order by 'AETS'.'XDNI'\n", &cursor);
  const int count = result.status == TDB_OK ? result.rows : 0;
  TDB_CloseCursor(&cursor);
  return count;
}

}  // namespace

// Copies the roster rows whose team number is at or above the count of shipped teams: with 30
// teams, numbers from 30 up. An earlier copy is thrown away first.
void dbDefaults::SaveCreatedRosters() {
  delete[] saved;
  saved = nullptr;
  savedCount = 0;
  dbManager::Acquire();
  const int teams = shippedTeamCount();
  TdbCursorHandle cursor;
  TdbResult result{};
  TDB_Execute(&result, "declare %c cursor for select * from 'TSOR' where 'TSOR'.'MAET' >= %d4\n", &cursor, teams);
  const int rows = result.status == TDB_OK ? result.rows : 0;
  // Stays null when there are no rows or memory runs out, and the loop condition then skips the
  // fetches.
  if (rows > 0) saved = new (std::nothrow) dbSavedRosterRow[size_t(rows)]();
  const std::string text = "fetch from %c 'TSOR'.'MAET' into %d4 and 'TSOR'.'XDNI' into %d4 and 'TSOR'.'SREJ' into "
                           "%d4 and 'TSOR'.'SERD' into %d4 and " +
                           lineSlots("into") + "'TSOR'.'TPAC' into %d4\n";
  for (int i = 0; saved && i < rows; ++i) {
    dbSavedRosterRow& row = saved[i];
    // Arguments must match the placeholders in text one for one: the cursor, four numbers, the
    // line slots, then the captaincy.
    std::vector<TdbArg> arguments = {TdbArg(&cursor), TdbArg(&row.team), TdbArg(&row.index), TdbArg(&row.jersey),
                                     TdbArg(&row.dressed)};
    for (int8_t& slot : row.lines) arguments.push_back(TdbArg(&slot));
    arguments.push_back(TdbArg(&row.captaincy));
    if (TDB_ExecuteArgs(&result, text, arguments) != TDB_OK) break;
    // Counts only rows fetched in full, so a fetch that fails midway keeps the rows before it and
    // restores nothing half filled.
    ++savedCount;
  }
  TDB_CloseCursor(&cursor);
  dbManager::Release();
}

// Inserts the saved rows without clearing the table, then frees them, so a second call adds
// nothing.
void dbDefaults::RestoreCreatedRosters() {
  const std::string text = "insert into 'TSOR' set 'TSOR'.'MAET' = %d4 and 'TSOR'.'XDNI' = %d4 and 'TSOR'.'SREJ' = "
                           "%d4 and 'TSOR'.'SERD' = %d4 and " +
                           lineSlots("=") + "'TSOR'.'TPAC' = %d4\n";
  dbManager::Acquire();
  for (int i = 0; i < savedCount; ++i) {
    const dbSavedRosterRow& row = saved[i];
    std::vector<TdbArg> arguments = {TdbArg(row.team), TdbArg(row.index), TdbArg(row.jersey), TdbArg(row.dressed)};
    for (int8_t slot : row.lines) arguments.push_back(TdbArg(int32_t(slot)));
    arguments.push_back(TdbArg(row.captaincy));
    TdbResult result{};
    report("RestoreCreatedRosters", TDB_ExecuteArgs(&result, text, arguments));
  }
  dbManager::Release();
  delete[] saved;
  saved = nullptr;
  savedCount = 0;
}

// Adds to 'EERF' each player whose 'ELBT' is 1 and who is not on a shipped team's roster. Rows
// already in that table are left in place.
void dbDefaults::RebuildFreeAgents() {
  dbManager::Acquire();
  const int teams = shippedTeamCount();
  int32_t player = 0;
  TdbCursorHandle cursor;
  TdbResult result{};
  // The fast cursor is bound to player when declared, so the plain fetch in the loop fills it;
  // player must live as long as the cursor.
  TDB_Execute(&result, "declare %c fastcursor for select 'YALP'.'XDNI' into %d4 from 'YALP' where 'YALP'.'ELBT' = %d4\n",
              &cursor, &player, 1);
  // Saved before the loop, because the roster query inside it overwrites result.
  const int rows = result.status == TDB_OK ? result.rows : 0;
  for (int i = 0; i < rows; ++i) {
    if (TDB_Execute(&result, "fetch from %c\n", &cursor) != TDB_OK) break;
    int32_t team = -1;
    const int found =
        TDB_Execute(&result, "select 'TSOR'.'MAET' into %d4 from 'TSOR' where 'TSOR'.'XDNI' = %d4\n", &team, player);
    // No roster row, a failed query or a team number past the shipped teams all count as free, so
    // players held only by an added team are listed too.
    if (found != TDB_OK || result.rows == 0 || team >= teams)
      TDB_Execute(&result, "insert into 'EERF' set 'EERF'.'XDNI' = %d4\n", player);
  }
  TDB_CloseCursor(&cursor);
  dbManager::Release();
}
