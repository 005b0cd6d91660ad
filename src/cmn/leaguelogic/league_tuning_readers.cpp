/*
 * Parses the league's tuning texts key by key into the process-wide tables behind the
 * LeagueTuning_ accessors. Each public loader pairs a file name with a reader and hands both to
 * loadFile or loadText, which build a Parser over the archive's file or over a text in memory. The
 * reader then loops on NextCommand until it answers null and writes the values straight into its
 * table. Nothing is reset first, so a load lays its values over what the table already holds, and
 * a later duplicate usually overwrites an earlier one. Keys are compared without regard to ASCII
 * case.
 */
#include "cmn/leaguelogic/league_tuning_readers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "cmn/db_/db_defaults.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "platform/text/parser.h"

namespace {

constexpr const char* TRADING_FILE = "tuneTrading.txt";
constexpr const char* UPGRADE_FILE = "tuneUpgradeEffects.txt";
constexpr const char* MORALE_FILE = "tunePlayerMoralModel.txt";
constexpr const char* GM_FILE = "gm_contract_logic.txt";
constexpr const char* DAY_FILE = "tuneDayEffect.txt";
constexpr const char* ATTENDANCE_FILE = "tuneAttendance.txt";
constexpr const char* ACCOMPLISHMENTS_FILE = "tuneGMAccomplishments.txt";
constexpr const char* TV_FILE = "tuneTVContract.txt";
constexpr const char* ROOKIES_FILE = "tuneRookies.txt";
constexpr int32_t CHANCE_LOWEST = 1, CHANCE_HIGHEST = 100;

// Compares two whole keys, colon included. Setting bit 0x20 maps ASCII capitals onto small letters
// and leaves digits and the colon unchanged, so "ROUND1:" equals "Round1:".
bool sameKey(const char* a, const char* b) {
  for (; *a && *b; ++a, ++b)
    if ((*a | 0x20) != (*b | 0x20)) return false;
  // The loop ends when either text does; they are equal only if both ended together, so
  // "scouting1" does not match "scouting10".
  return *a == *b;
}

// One integer into value; a key without a value keeps it.
void readOne(Parser& parser, int32_t* value) {
  // The count is checked before anything is read, so the caller's field still holds its default or
  // earlier value after the return.
  if (parser.ArgCount() < 1) {
    parser.Error("LeagueTuning - a value is missing %s", parser.Where());
    return;
  }
  *value = parser.NextInt();
}

// The key's values from the first slot on; values past the table are dropped.
void readArray(Parser& parser, int32_t* values, int size) {
  // A short list is accepted without a message: with 3 values for 5 slots, slots 0 to 2 are
  // overwritten and slots 3 and 4 keep what they had. With 7 values, 5 are stored and 2 are
  // reported as dropped.
  const int count = parser.ArgCount();
  for (int i = 0; i < std::min(count, size); ++i) values[i] = parser.NextInt();
  if (count > size) parser.Error("LeagueTuning - %d values past the table's %d dropped %s", count - size, size, parser.Where());
}

// The key without its trailing colon compared with name.
bool sameKeyWithoutColon(const char* key, const char* name) {
  // The colon is required on the key but must not be part of name: "Prestige:" matches "Prestige",
  // while "Prestige" alone does not.
  const size_t length = std::strlen(key);
  if (length == 0 || key[length - 1] != ':') return false;
  const size_t nameLength = std::strlen(name);
  // Equal lengths are settled first, so the loop below can index both texts without looking for
  // their ends.
  if (nameLength != length - 1) return false;
  for (size_t i = 0; i < nameLength; ++i)
    if ((key[i] | 0x20) != (name[i] | 0x20)) return false;
  return true;
}

// Whether key begins with prefix, without regard to case.
bool beginsWith(const char* key, const char* prefix) {
  // A key shorter than the prefix fails at its terminator, before anything past its end is read.
  for (; *prefix; ++key, ++prefix)
    if (!*key || (*key | 0x20) != (*prefix | 0x20)) return false;
  return true;
}

// Takes the slot count from the array's type, so resizing a table's array in its declaration moves
// the limit here with it. The three-argument overload does the work.
template <size_t N>
void readArray(Parser& parser, int32_t (&values)[N]) {
  readArray(parser, values, int(N));
}

// The float twin of readArray, with the same handling of short and long lists.
template <size_t N>
void readFloats(Parser& parser, float (&values)[N]) {
  const int count = parser.ArgCount();
  for (int i = 0; i < std::min(count, int(N)); ++i) values[i] = parser.NextFloat();
  if (count > int(N)) parser.Error("LeagueTuning - %d values past the table's %d dropped %s", count - int(N), int(N), parser.Where());
}

// Fills the trading settings. A "RoundN:" key replaces the leading picks of one round's row; a key
// that matches nothing falls through the round loop without effect.
void readTrading(Parser& parser) {
  LeagueTradingTuning& t = LeagueTuning_Trading();
  // A writable array rather than a pointer to a literal, because the digit at index 5 is replaced
  // for each round tried. One character is enough only while there are at most nine rounds.
  char roundKey[] = "Round1:";
  while (const char* key = parser.NextCommand()) {
    if (sameKey(key, "DraftPickChances:")) {
      readOne(parser, &t.draftPickChances);
      // The chance divides 100 and the result is a modulus: it must stay in 1..100.
      const int32_t kept = std::clamp(t.draftPickChances, CHANCE_LOWEST, CHANCE_HIGHEST);
      // Reported only when the clamp changed something: 0 becomes 1 and 250 becomes 100, while 10
      // passes without a message.
      if (kept != t.draftPickChances)
        parser.Error("LeagueTuning_LoadTrading - DraftPickChances %d kept to %d %s", int(t.draftPickChances),
                     int(kept), parser.Where());
      // Runs after a missing value too, so whatever the field kept is also brought into the range.
      t.draftPickChances = kept;
    } else if (sameKey(key, "OfferInfluence:")) {
      readOne(parser, &t.offerInfluence);
    } else if (sameKey(key, "minimumGames:")) {
      readOne(parser, &t.minimumGames);
    } else if (sameKey(key, "BestValue:")) {
      readOne(parser, &t.bestValue);
    } else {
      for (int round = 0; round < LEAGUE_PICK_ROUNDS; ++round) {
        roundKey[5] = char('1' + round);
        if (sameKey(key, roundKey)) readArray(parser, t.roundTable[round], LEAGUE_PICK_POSITIONS);
      }
    }
  }
}

// The position of a name is its row in the effect table, so the order must follow the table and
// not the file. No name here is the beginning of another, which lets the prefix search stop at its
// first hit.
constexpr const char* UPGRADE_AREAS[LEAGUE_UPGRADE_AREAS] = {"scouting", "medical", "coaching", "marketing", "legal",
                                                             "equipment", "travel", "workout", "practice", "lockerRoom"};

// Splits a key into area and level, then stores one value. "coaching3:" finds area 2 and level
// index 2 and sets effect[2][2]. Keys that begin with no area name are skipped without a message.
void readUpgradeEffects(Parser& parser) {
  LeagueUpgradeEffects& table = LeagueTuning_UpgradeEffects();
  while (const char* key = parser.NextCommand()) {
    int area = -1;
    for (int a = 0; a < LEAGUE_UPGRADE_AREAS && area < 0; ++a)
      if (beginsWith(key, UPGRADE_AREAS[a])) area = a;
    if (area < 0) continue;
    int level = -1;
    // Each candidate is built in full and compared as a whole key. A prefix test would let
    // "scouting1" also accept "scouting10:"; this way that key gives level 9 and "scouting11:"
    // gives none.
    for (int k = 1; k <= LEAGUE_UPGRADE_LEVELS && level < 0; ++k) {
      char name[32];
      std::snprintf(name, sizeof name, "%s%d:", UPGRADE_AREAS[area], k);
      if (sameKey(key, name)) level = k - 1;
    }
    if (level < 0) {
      parser.Error("LeagueTuning_LoadUpgradeEffects - %s names no level 1 to 10 %s", key, parser.Where());
      continue;
    }
    readOne(parser, &table.effect[area][level]);
  }
}

// Routes each list to its own array. Whole names are compared, so "IceTimeThresholds" and
// "IceTimeOverallThresholds" cannot be confused and the order of the tests does not matter. The
// last list is the only one read as floats.
void readMoraleModel(Parser& parser) {
  LeagueMoraleModel& m = LeagueTuning_MoraleModel();
  while (const char* key = parser.NextCommand()) {
    if (sameKeyWithoutColon(key, "TeamPointsThresholds")) readArray(parser, m.teamPointsThresholds);
    else if (sameKeyWithoutColon(key, "TeamPointsModifiers")) readArray(parser, m.teamPointsModifiers);
    else if (sameKeyWithoutColon(key, "IceTimeOverallThresholds")) readArray(parser, m.iceTimeOverallThresholds);
    else if (sameKeyWithoutColon(key, "IceTimeOverallTargets")) readArray(parser, m.iceTimeOverallTargets);
    else if (sameKeyWithoutColon(key, "IceTimeThresholds")) readArray(parser, m.iceTimeThresholds);
    else if (sameKeyWithoutColon(key, "IceTimeModifiers")) readArray(parser, m.iceTimeModifiers);
    else if (sameKeyWithoutColon(key, "LockerModifiers")) readArray(parser, m.lockerModifiers);
    else if (sameKeyWithoutColon(key, "MoralThresholds")) readArray(parser, m.moralThresholds);
    else if (sameKeyWithoutColon(key, "MoralModifiers")) readArray(parser, m.moralModifiers);
    else if (sameKeyWithoutColon(key, "VarrowModifier")) readFloats(parser, m.varrowModifier);
  }
}


// The position of a key is its row in the day table, so reordering these would move the values to
// other rows.
constexpr const char* DAY_KEYS[LEAGUE_DAY_KINDS] = {"game:", "shortPractice:", "mediumPractice:", "longPractice:",
                                                    "dayoff:"};
constexpr int DAY_VALUES = 3;

// Fills one row per key, all or nothing: unlike readArray, a row with fewer than three values is
// refused whole, so old and new numbers do not mix within it.
void readDayEffect(Parser& parser) {
  LeagueDayEffects& t = LeagueTuning_DayEffects();
  while (const char* key = parser.NextCommand()) {
    for (int row = 0; row < LEAGUE_DAY_KINDS; ++row) {
      if (!sameKey(key, DAY_KEYS[row])) continue;
      if (parser.ArgCount() < DAY_VALUES) {
        parser.Error("LeagueTuning_LoadDayEffect - %s needs %d values %s", key, DAY_VALUES, parser.Where());
        // Continues the row loop, not the key loop; the remaining names do not match this key, so
        // the walk then moves on to the next one.
        continue;
      }
      for (int i = 0; i < DAY_VALUES; ++i) t.rows[row][i] = parser.NextInt();
    }
  }
}

// Fills the attendance modifiers. Each key names a list except the franchise year, which is a
// single number and goes through readOne.
void readAttendance(Parser& parser) {
  LeagueAttendanceTuning& t = LeagueTuning_Attendance();
  while (const char* key = parser.NextCommand()) {
    if (sameKeyWithoutColon(key, "LastSeasonModifier")) readArray(parser, t.lastSeason);
    else if (sameKeyWithoutColon(key, "PrestigeModifier")) readArray(parser, t.prestige);
    else if (sameKeyWithoutColon(key, "MarketingLevelModifier")) readArray(parser, t.marketingLevel);
    else if (sameKeyWithoutColon(key, "HomeWinModifier")) readArray(parser, t.homeWin);
    else if (sameKeyWithoutColon(key, "VisitWinModifier")) readArray(parser, t.visitWin);
    else if (sameKeyWithoutColon(key, "NightOfWeekModifier")) readArray(parser, t.nightOfWeek);
    else if (sameKeyWithoutColon(key, "PlayoffModifier")) readArray(parser, t.playoff);
    else if (sameKeyWithoutColon(key, "FranchiseYearModifier")) readOne(parser, &t.franchiseYear);
  }
}

// Fills the TV contract table. Its "Prestige" and "FranchiseYearModifier" keys are separate from
// the similar attendance ones: each reader writes only its own table.
void readTVContract(Parser& parser) {
  LeagueTVContractTuning& t = LeagueTuning_TVContract();
  while (const char* key = parser.NextCommand()) {
    if (sameKeyWithoutColon(key, "ContractDollars")) readArray(parser, t.contractDollars);
    else if (sameKeyWithoutColon(key, "Prestige")) readArray(parser, t.prestige);
    else if (sameKeyWithoutColon(key, "FranchiseYearModifier")) readOne(parser, &t.franchiseYear);
  }
}

// Up to count 16-bit values into the fields; the missing ones keep theirs.
void readShorts(Parser& parser, int32_t* const* fields, int count) {
  // The fields come as pointers so that members which do not lie side by side can be filled in the
  // order of the text. With 2 values for 3 fields, the first two are set, the third is kept and 1
  // is reported missing. Extra values are ignored without a message.
  const int present = std::min(parser.ArgCount(), count);
  if (present < count) parser.Error("LeagueTuning - %d of %d values missing %s", count - present, count, parser.Where());
  for (int i = 0; i < present; ++i) *fields[i] = parser.NextShort();
}

// One bracket list of the accomplishments file: each occurrence of its key
// replaces the next entry.
struct BracketList {
  const char* prefix;
  LeagueAccomplishmentBracket* entries;
  // Must not exceed the length of the array behind entries, as it is the only bound checked before
  // writing.
  int size;
  bool roundAndPoints;  // the playoffs' two values
  // Index of the entry the next matching key fills; it grows with each accepted key and is never
  // set back during a read.
  int next;
};

// Handles the three point-and-cap style keys by exact match first, then tries the bracket lists by
// prefix. Within a list the order of the keys in the text picks the entry; whatever follows the
// prefix in the key is not looked at.
void readAccomplishments(Parser& parser) {
  LeagueAccomplishments& t = LeagueTuning_Accomplishments();
  // Built anew for each read, so every load starts filling at entry 0 again. A text with 2 draft
  // brackets replaces entries 0 and 1 and leaves entry 2 as it was.
  BracketList lists[] = {{"draft_position", t.draftPosition, 3, false, 0},
                         {"attendance", t.attendance, 5, false, 0},
                         {"profit", t.profit, 5, false, 0},
                         {"playoffs", t.playoffs, 5, true, 0},
                         {"gm_rankings", t.gmRankings, 6, false, 0}};
  while (const char* key = parser.NextCommand()) {
    if (sameKey(key, "trade_moves:")) {
      int32_t* fields[] = {&t.tradePoints, &t.tradeCap};
      readShorts(parser, fields, 2);
      continue;
    }
    if (sameKey(key, "player_awards:")) {
      int32_t* fields[] = {&t.awardPoints, &t.awardCap};
      readShorts(parser, fields, 2);
      continue;
    }
    if (sameKey(key, "sell_out:")) {
      int32_t* fields[] = {&t.sellOutPoints, &t.sellOutSecond};
      readShorts(parser, fields, 2);
      continue;
    }
    for (BracketList& list : lists) {
      if (!beginsWith(key, list.prefix)) continue;
      // Tested before next is used as an index; a fourth "draft_position" key is reported and
      // dropped instead of writing past the three entries.
      if (list.next >= list.size) {
        parser.Error("GMBrain::LoadAccomplishments - %s past the list's %d entries dropped %s", key, list.size,
                     parser.Where());
        break;
      }
      // The entry is used up even if readShorts then finds values missing, so a short bracket
      // still keeps its place and the following ones do not shift.
      LeagueAccomplishmentBracket& entry = list.entries[list.next++];
      // The playoffs carry no upper bound in the text, so upper is left untouched and the second
      // value goes to points.
      if (list.roundAndPoints) {
        int32_t* fields[] = {&entry.lower, &entry.points};
        readShorts(parser, fields, 2);
      } else {
        int32_t* fields[] = {&entry.lower, &entry.upper, &entry.points};
        readShorts(parser, fields, 3);
      }
      break;
    }
  }
}

// The position of a kind is its first index in freeAgentInterest; the names are pasted into the
// keys that categoryFloat builds.
constexpr const char* FREE_AGENT_KINDS[LEAGUE_FREE_AGENT_KINDS] = {"HIGH_PRICED_OLDER", "HIGH_PRESTIGE",
                                                                   "YOUNGER_BETTER", "CHEAP", "YOUNG"};
// Situations as the keys name them, with the slot each is held in.
struct Situation {
  const char* name;
  int slot;
};
// The slot is stored with the name because the order here differs from the table's: "TEAM_SUCKS"
// stands third but is held in slot 0.
constexpr Situation SITUATIONS[LEAGUE_FREE_AGENT_SITUATIONS] = {
    {"COSTS_HIGH", 2}, {"REVENUES_LOW", 1}, {"TEAM_SUCKS", 0}, {"TEAM_NEEDS_TO_BE_TOUGHER", 3}};
// These keys are section headings: each selects the category that the following keys write to.
// Their position is the index into the categories.
constexpr const char* CATEGORY_KEYS[LEAGUE_GM_CATEGORIES] = {"GMCATEGORY_LOTS_MONEY:", "GMCATEGORY_AVERAGE_MONEY:",
                                                             "GMCATEGORY_CHEAP:"};
// A position group name followed by a count, as in "DEFENSE 2".
constexpr int WANTED_VALUES = 2;

// "FORWARDS" 0, "DEFENSE" 1, "GOALIES" 2, else -1.
int positionGroup(const char* name) {
  const char* groups[] = {"FORWARDS", "DEFENSE", "GOALIES"};
  for (int i = 0; i < 3; ++i)
    if (sameKey(name, groups[i])) return i;
  return -1;
}

// The float field of a one-value key of a category, and its scale.
float* categoryFloat(LeagueGMCategory& g, const char* key, float* scale) {
  struct FloatKey {
    const char* key;
    float LeagueGMCategory::* field;
    float scale;
  };
  // Pointers to members let one table serve whichever category is passed in. The two percentage
  // keys scale by 0.01, so 50 in the text is held as 0.5; the others are stored as written.
  static constexpr FloatKey keys[] = {
      {"PRESTIGE_POSITION_FILLING_INTEREST:", &LeagueGMCategory::prestigePositionFillingInterest, 1.0f},
      {"DRAFT_PICK_POSITION_FILLING_INTEREST:", &LeagueGMCategory::draftPickPositionFillingInterest, 1.0f},
      {"INTEREST_IN_HIGH_PRICED_PLAYERS_WHEN_TEAM_SALARY_IS_LOW:", &LeagueGMCategory::highPricedWhenSalaryLow, 1.0f},
      {"INTEREST_IN_HIGH_PRICED_PLAYERS_WHEN_TEAM_SALARY_IS_HIGH:", &LeagueGMCategory::highPricedWhenSalaryHigh, 1.0f},
      {"INTEREST_IN_SIGNING_DRAFT_PICKS_WHEN_TEAM_SALARY_IS_HIGH:", &LeagueGMCategory::signingDraftPicksWhenSalaryHigh,
       1.0f},
      {"INTEREST_IN_MORE_EXPERIENCED_FREE_AGENTS:", &LeagueGMCategory::moreExperiencedFreeAgents, 1.0f},
      {"INTEREST_IN_RENEWING_NUMBER_ONE_PLAYER_PER_POSITION:", &LeagueGMCategory::renewingNumberOnePlayer, 1.0f},
      {"PERCENTAGE_OF_AVERAGE_TEAM_EXPENSES_IS_TOO_MUCH_WHEN_OVER:", &LeagueGMCategory::expensesTooMuch, 0.01f},
      {"PERCENTAGE_OF_AVERAGE_TEAM_REVENUES_IS_TOO_LOW_WHEN_UNDER:", &LeagueGMCategory::revenuesTooLow, 0.01f},
  };
  for (const FloatKey& k : keys)
    if (sameKey(key, k.key)) {
      *scale = k.scale;
      return &(g.*k.field);
    }
  // The remaining keys combine a kind with a situation, so each pair's name is built and compared.
  // "INTEREST_IN_CHEAP_FREE_AGENTS_WHEN_TEAM_SUCKS:" matches kind 3 and slot 0.
  for (int kind = 0; kind < LEAGUE_FREE_AGENT_KINDS; ++kind)
    for (const Situation& situation : SITUATIONS) {
      // The longest combination, HIGH_PRICED_OLDER with TEAM_NEEDS_TO_BE_TOUGHER, takes 72
      // characters and the terminator. Longer names must still fit, as a cut-off one would never
      // match.
      char name[96];
      std::snprintf(name, sizeof name, "INTEREST_IN_%s_FREE_AGENTS_WHEN_%s:", FREE_AGENT_KINDS[kind], situation.name);
      if (sameKey(key, name)) {
        *scale = 1.0f;
        return &g.freeAgentInterest[kind][situation.slot];
      }
    }
  // Null tells the caller that the key is unknown; scale is then left as the caller set it.
  return nullptr;
}

// Walks the categories as sections: a heading key sets the current category, and the keys after it
// write there until the next heading.
void readGMContractLogic(Parser& parser) {
  LeagueGMContractLogic& t = LeagueTuning_GMContractLogic();
  // Keys that come before any heading go to the first category.
  int category = 0;
  while (const char* key = parser.NextCommand()) {
    bool isCategory = false;
    for (int c = 0; c < LEAGUE_GM_CATEGORIES; ++c)
      if (sameKey(key, CATEGORY_KEYS[c])) category = c, isCategory = true;
    // Headings leave before the value count is checked, since they need no values of their own.
    if (isCategory) continue;
    LeagueGMCategory& g = t.categories[category];
    const bool wanted = sameKey(key, "PRESTIGE_POSITIONS_WANTED:");
    // Checked ahead of the reads below, so a key lacking values changes nothing. This also reports
    // an unknown key that has no values.
    if (parser.ArgCount() < (wanted ? WANTED_VALUES : 1)) {
      parser.Error("LeagueTuning_LoadGMContractLogic - %s lacks values %s", key, parser.Where());
      continue;
    }
    if (wanted) {
      // The name must be read before the count, as the parser hands out values in order. An
      // unknown name gives -1 and its count is read but not stored.
      const int group = positionGroup(parser.NextString());
      const int16_t count = parser.NextShort();
      if (group >= 0) g.prestigePositionsWanted[group] = count;
    } else if (sameKey(key, "NUMBER_OF_LAST_TEN_GAMES_LOST_TO_GET_US_WORRIED:")) {
      // Turns games out of ten into a fraction: 5 lost games give 5 * 10 * 0.01 = 0.5, the same
      // form as the default.
      g.lastTenLostWorry = float(parser.NextShort()) * 10.0f * 0.01f;
    } else if (sameKey(key, "EVALUATE_FREE_AGENTS_AND_ROSTER_EVERY_X_TIMES_OUT_OF_100:")) {
      g.evaluateEveryXOf100 = parser.NextShort();
    } else {
      float scale = 1.0f;
      if (float* field = categoryFloat(g, key, &scale)) *field = parser.NextFloat() * scale;
    }
  }
}

// The position of a name is its row in the rookie table. The skaters must come before the goalies,
// because readRookies tells them apart by comparing the index with LEAGUE_SKATER_ARCHETYPES.
constexpr const char* ARCHETYPES[LEAGUE_ARCHETYPES] = {
    "2way_forward",         "power_forward", "bruiser",        "goal_scorer",       "play_maker",
    "speedster",            "grinder",       "offensive_defenseman", "defenseman", "standup_goalie",
    "butterfly_goalie",     "positional_goalie", "reflex_goalie", "flopper_goalie"};
// What follows the archetype name in a key. The position plus 1 is the attribute number that
// indexes the two entry tables below, so an insertion here has to be matched in both.
constexpr const char* ATTRIBUTES[25] = {
    "_speed:",     "_acceleration:", "_agility:",   "_balance:",     "_shotpower:", "_accuracy:",  "_passing:",
    "_dekin:",     "_faceoffs:",     "_penalty:",   "_aggress:",     "_checking:",  "_endurance:", "_toughness:",
    "_puckcontrol:", "_recover:",    "_glovehigh:", "_glovelow:",    "_stickhigh:", "_sticklow:",  "_fivehole:",
    "_reboundcontrol:", "_pokecheck:", "_intensity:", "_breakaway:"};
// Row entry of attribute 1..25 (index 0 unused), -1 where it does not apply.
constexpr int8_t SKATER_ENTRY[26] = {-1, 0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 13, 14, 15, 16, 17,
                                     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
// Goalie rows use the same entry numbers for other attributes: entry 2 is "_agility:" in a
// skater's row but "_recover:" in a goalie's. Entry 18 is the highest used, so a row needs at
// least 19.
constexpr int8_t GOALIE_ENTRY[26] = {-1, 0,  -1, 1,  -1, -1, -1, 10, -1, -1, -1, -1, -1, 13, -1, -1,
                                     2,  3,  4,  6,  7,  8,  9,  12, 14, 18};

// Ties a key to one field of the rookie table. Exactly one of the two member pointers is set, and
// which one decides the width the value is stored in.
struct RookieKey {
  const char* key;
  uint8_t LeagueRookieTuning::* byte;
  int32_t LeagueRookieTuning::* integer;
};
constexpr RookieKey ROOKIE_KEYS[] = {
    {"potential_high_min:", &LeagueRookieTuning::potentialHighMin, nullptr},
    {"potential_high_range:", &LeagueRookieTuning::potentialHighRange, nullptr},
    {"potential_medium_min:", &LeagueRookieTuning::potentialMediumMin, nullptr},
    {"potential_medium_range:", &LeagueRookieTuning::potentialMediumRange, nullptr},
    {"potential_low_min:", &LeagueRookieTuning::potentialLowMin, nullptr},
    {"potential_low_range:", &LeagueRookieTuning::potentialLowRange, nullptr},
    {"potential_high_percentage:", nullptr, &LeagueRookieTuning::potentialHighPercentage},
    {"potential_medium_percentage:", nullptr, &LeagueRookieTuning::potentialMediumPercentage},
    {"potential_low_percentage:", nullptr, &LeagueRookieTuning::potentialLowPercentage},
};

// Tries the fixed potential keys first, then reads the key as an archetype name plus an attribute
// suffix. "butterfly_goalie_glovehigh:" gives archetype 10 and attribute 17, whose goalie entry is
// 3.
void readRookies(Parser& parser) {
  LeagueRookieTuning& t = LeagueTuning_Rookies();
  while (const char* key = parser.NextCommand()) {
    bool done = false;
    for (const RookieKey& k : ROOKIE_KEYS) {
      if (!sameKey(key, k.key)) continue;
      // Set before the value check, so a potential key without a value is reported once and not
      // tried as an archetype.
      done = true;
      int32_t value = 0;
      if (parser.ArgCount() < 1) {
        parser.Error("LeagueTuning_LoadRookies - %s has no value %s", key, parser.Where());
        break;
      }
      value = parser.NextInt();
      // The byte fields keep only the low eight bits, so their values need to be 0 to 255.
      if (k.byte) t.*k.byte = uint8_t(value);
      else t.*k.integer = value;
      break;
    }
    if (done) continue;
    int archetype = -1;
    // Runs through all names without stopping; that is harmless as long as no archetype name
    // begins with another, which holds for this list.
    for (int a = 0; a < LEAGUE_ARCHETYPES; ++a)
      if (beginsWith(key, ARCHETYPES[a])) archetype = a;
    if (archetype < 0) continue;
    const char* rest = key + std::strlen(ARCHETYPES[archetype]);
    int attribute = 0;
    for (int i = 0; i < 25 && attribute == 0; ++i)
      if (sameKey(rest, ATTRIBUTES[i])) attribute = i + 1;
    // A suffix can be known and still not apply: "_faceoffs:" on a goalie gives -1 and the key is
    // skipped below without a message.
    const int entry = attribute == 0 ? -1
                      : archetype < LEAGUE_SKATER_ARCHETYPES ? SKATER_ENTRY[attribute]
                                                             : GOALIE_ENTRY[attribute];
    if (entry < 0 || parser.ArgCount() < 1) continue;
    t.archetypes[archetype][entry] = parser.NextShort();
  }
}

// The parser lives only for this call, so readers must not keep pointers to its texts in the
// tables.
void loadFile(const char* file, void (*read)(Parser&)) {
  Parser parser(DB_TUNING_ARCHIVE, file, 1, 1);
  read(parser);
}

// Here file is only the name given to the parser; the content comes from text, which has to stay
// valid until the call returns.
void loadText(const char* file, std::string_view text, void (*read)(Parser&)) {
  Parser parser(file, text);
  read(parser);
}

}  // namespace

// The loaders below come in pairs that share one reader, so a text given in memory is handled by
// the same rules as the archive's file. To start from defaults instead of the current values, call
// the matching reset function first.
void LeagueTuning_LoadTrading() { loadFile(TRADING_FILE, readTrading); }
void LeagueTuning_LoadTradingText(std::string_view text) { loadText(TRADING_FILE, text, readTrading); }
void LeagueTuning_LoadUpgradeEffects() { loadFile(UPGRADE_FILE, readUpgradeEffects); }
void LeagueTuning_LoadUpgradeEffectsText(std::string_view text) { loadText(UPGRADE_FILE, text, readUpgradeEffects); }
void LeagueTuning_LoadMoraleModel() { loadFile(MORALE_FILE, readMoraleModel); }
void LeagueTuning_LoadMoraleModelText(std::string_view text) { loadText(MORALE_FILE, text, readMoraleModel); }
void LeagueTuning_LoadGMContractLogic() { loadFile(GM_FILE, readGMContractLogic); }
void LeagueTuning_LoadGMContractLogicText(std::string_view text) { loadText(GM_FILE, text, readGMContractLogic); }
void LeagueTuning_LoadDayEffect() { loadFile(DAY_FILE, readDayEffect); }
void LeagueTuning_LoadDayEffectText(std::string_view text) { loadText(DAY_FILE, text, readDayEffect); }
void LeagueTuning_LoadAttendance() { loadFile(ATTENDANCE_FILE, readAttendance); }
void LeagueTuning_LoadAttendanceText(std::string_view text) { loadText(ATTENDANCE_FILE, text, readAttendance); }
void LeagueTuning_LoadRookies() { loadFile(ROOKIES_FILE, readRookies); }
void LeagueTuning_LoadRookiesText(std::string_view text) { loadText(ROOKIES_FILE, text, readRookies); }

// Although they belong to GMBrain, these loaders write to the shared LeagueTuning tables and use
// no state of the class.
void GMBrain::LoadAccomplishments() { loadFile(ACCOMPLISHMENTS_FILE, readAccomplishments); }
void GMBrain::LoadAccomplishmentsText(std::string_view text) {
  loadText(ACCOMPLISHMENTS_FILE, text, readAccomplishments);
}
void GMBrain::LoadTVContract() { loadFile(TV_FILE, readTVContract); }
void GMBrain::LoadTVContractText(std::string_view text) { loadText(TV_FILE, text, readTVContract); }
