/*
 * Gives byte-level access to the team and player records held in g_GameSetup.stats, and turns them
 * into a log dump and a text box score. The read and write helpers assemble 16-bit and 32-bit
 * values from single bytes, low byte first, and the counting code goes through them.
 * STATS_PrintRecords writes out both teams and every player, choosing the skater or goalie layout
 * by handle. STATS_BoxScore formats two lines gathered by STATS_BoxScoreLine, which mixes the
 * coaches' scores with the recorded counts.
 */
#include "cmn/ai/listeners/stats_records.h"

#include <cstdio>
#include <cstring>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "platform/runtime/print.h"

// The offsets are plain numbers into raw byte arrays, so these checks are what ties them to the
// storage. The scorer log is the last field and must end exactly at the record's end; a longer log
// would run into the next team's record.
static_assert(GAMESETUP_TEAM_STATS_BYTES == 92 && GAMESETUP_PLAYER_STATS_BYTES == 20);
static_assert(TEAMSTAT_LOG_SCORER + TEAMSTAT_LOG_ENTRIES == GAMESETUP_TEAM_STATS_BYTES);
static_assert(2 * GAMESETUP_TEAM_PLAYERS == STATS_PLAYERS);

namespace {

struct Named {
  int offset;
  const char* name;
};

// Every entry is printed through STATS_TeamWord, so an offset added here must be that of a 16-bit
// word. Byte tables are printed separately in printTeam.
const Named kTeamWords[] = {
    {TEAMSTAT_SHOTS_ON_GOAL, "shots on goal"},
    {TEAMSTAT_GOALS, "goals"},
    {TEAMSTAT_GOALS_AGAINST, "goals against"},
    {TEAMSTAT_POWER_PLAY_CHANCES, "power-play chances"},
    {TEAMSTAT_SHORT_HANDED_GOALS, "short-handed goals"},
    {TEAMSTAT_SHORT_HANDED_GOALS_AGAINST, "short-handed goals against"},
    {TEAMSTAT_EMPTY_NET_GOALS, "empty-net goals"},
    {TEAMSTAT_EMPTY_NET_GOALS_AGAINST, "empty-net goals against"},
    {TEAMSTAT_FACEOFFS_WON, "faceoffs won"},
    {TEAMSTAT_FACEOFFS_WON_ATTACKING, "faceoffs won in the attacking zone"},
    {TEAMSTAT_TIMES_SHORT_HANDED, "times short-handed"},
    {TEAMSTAT_POWER_PLAY_GOALS, "power-play goals"},
    {TEAMSTAT_POWER_PLAY_GOALS_AGAINST, "power-play goals against"},
    {TEAMSTAT_POWER_PLAY_SECONDS, "power-play seconds"},
    {TEAMSTAT_PENALTIES, "penalties"},
    {TEAMSTAT_PENALTY_SECONDS, "penalty seconds"},
    {TEAMSTAT_ATTACK_ZONE_SECONDS, "attacking-zone possession seconds"},
    {TEAMSTAT_SHOTS_RELEASED, "shots released"},
    {TEAMSTAT_ONE_TIMER_SHOTS_ON_GOAL, "one-timer shots on goal"},
    {TEAMSTAT_ONE_TIMER_GOALS, "one-timer goals"},
    {TEAMSTAT_ZONE_ENTRIES, "zone entries"},
    {TEAMSTAT_GOALS_PUCK_STATE_1, "goals with the puck state word at 1"},
    {TEAMSTAT_UNWRITTEN_44, "word 44"},
    {TEAMSTAT_GOALS_PERIOD_OVER, "goals with the period-over flag"},
    {TEAMSTAT_HITS, "hits delivered"},
    {TEAMSTAT_PASSES, "passes"},
    {TEAMSTAT_PASSES_COMPLETED, "passes completed"},
};

void printBytes(const char* name, const uint8_t* bytes, int count) {
  char text[64] = {};
  int used = 0;
  // One value needs at most a space, three digits and the terminator, five characters in all. The
  // loop therefore stops once fewer than six are left, and values that no longer fit are left out.
  for (int i = 0; i < count && used < static_cast<int>(sizeof text) - 5; ++i)
    used += std::snprintf(text + used, sizeof text - used, "%s%u", i ? " " : "", bytes[i]);
  PRINT_print(PRINT_GENERAL, "STATS_PrintRecords -   %s: %s\n", name, text);
}

void printTeam(int team) {
  const uint8_t* record = STATS_TeamRecord(team);
  PRINT_print(PRINT_GENERAL, "STATS_PrintRecords - team %d record\n", team);
  for (const Named& field : kTeamWords)
    PRINT_print(PRINT_GENERAL, "STATS_PrintRecords -   %s: %d\n", field.name, STATS_TeamWord(team, field.offset));
  printBytes("shots on goal by period", record + TEAMSTAT_SHOTS_BY_PERIOD, TEAMSTAT_PERIODS);
  printBytes("goals by period", record + TEAMSTAT_GOALS_BY_PERIOD, TEAMSTAT_PERIODS);
  printBytes("goal log, own goalie", record + TEAMSTAT_LOG_OWN_GOALIE, TEAMSTAT_LOG_ENTRIES);
  printBytes("goal log, other goalie", record + TEAMSTAT_LOG_OTHER_GOALIE, TEAMSTAT_LOG_ENTRIES);
  printBytes("goal log, scorer", record + TEAMSTAT_LOG_SCORER, TEAMSTAT_LOG_ENTRIES);
}

void printSkater(int handle, const uint8_t* r) {
  // Shots are the low byte of word 12 and hits the next: 0x0305 in the low half means 5 shots and
  // 3 hits. The whole word is printed too, for its mark bits.
  const uint32_t word12 = STATS_Read32(r, SKATERSTAT_WORD12);
  PRINT_print(PRINT_GENERAL,
              "STATS_PrintRecords - skater %d: seconds on the ice %u, goals %u, assists %u, penalty minutes %u, "
              "plus-minus %d, power-play goals %u, short-handed goals %u, marks word 0x%08X, shots on goal %u, "
              "hits %u, word 12 0x%08X, word 16 0x%08X\n",
              handle, STATS_Read16(r, SKATERSTAT_SECONDS), r[SKATERSTAT_GOALS], r[SKATERSTAT_ASSISTS],
              r[SKATERSTAT_PENALTY_MINUTES], static_cast<int8_t>(r[SKATERSTAT_PLUS_MINUS]),
              r[SKATERSTAT_POWER_PLAY_GOALS], r[SKATERSTAT_SHORT_HANDED_GOALS], STATS_Read32(r, SKATERSTAT_MARKS),
              word12 & 0xFF, (word12 >> 8) & 0xFF, word12, STATS_Read32(r, SKATERSTAT_WORD16));
}

// Reads the same 20 bytes as printSkater under a different layout, so it must be given only a
// goalie's record.
void printGoalie(int handle, const uint8_t* r) {
  PRINT_print(PRINT_GENERAL,
              "STATS_PrintRecords - goalie %d: seconds on the ice %u, shots faced %u, goals %u, assists %u, "
              "goals against %u, empty-net goals against %u, decision mark %u, penalty minutes %u, "
              "shots faced since the last goal against %u, shots faced since the last counted faceoff win %u\n",
              handle, STATS_Read16(r, GOALIESTAT_SECONDS), STATS_Read16(r, GOALIESTAT_SHOTS_FACED),
              r[GOALIESTAT_GOALS], r[GOALIESTAT_ASSISTS], r[GOALIESTAT_GOALS_AGAINST],
              r[GOALIESTAT_EMPTY_NET_AGAINST], r[GOALIESTAT_DECISION], r[GOALIESTAT_PENALTY_MINUTES],
              STATS_Read16(r, GOALIESTAT_SHOTS_SINCE_GOAL), STATS_Read16(r, GOALIESTAT_SHOTS_SINCE_FACEOFF));
}

}  // namespace

// Never null: any team other than 1 yields team 0's record. Callers have to reject a bad team
// number first, or its counts land on team 0.
uint8_t* STATS_TeamRecord(int team) { return g_GameSetup.stats.teamStats[team == 1 ? 1 : 0]; }

uint8_t* STATS_PlayerRecord(int handle) {
  // Null is the sign of a handle that names no player, and callers taking unchecked handles must
  // test for it. Handles run through team 0 first, so a player is team * GAMESETUP_TEAM_PLAYERS +
  // index.
  if (handle < 0 || handle >= STATS_PLAYERS) return nullptr;
  return g_GameSetup.stats.playerStats[handle];
}

uint16_t STATS_Read16(const uint8_t* record, int offset) {
  // Built byte by byte, so neither the host's byte order nor an odd offset matters: bytes 0x34,
  // 0x12 give 0x1234.
  return static_cast<uint16_t>(record[offset] | record[offset + 1] << 8);
}

void STATS_Write16(uint8_t* record, int offset, uint16_t value) {
  record[offset] = static_cast<uint8_t>(value);
  record[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void STATS_Add16(uint8_t* record, int offset, int amount) {
  // The sum is cut to 16 bits, so 65535 + 1 stores 0 and the following field is never touched.
  STATS_Write16(record, offset, static_cast<uint16_t>(STATS_Read16(record, offset) + amount));
}

uint32_t STATS_Read32(const uint8_t* record, int offset) {
  // The high half is widened to unsigned before the shift; shifted as an int, a set top bit would
  // land in the sign.
  return static_cast<uint32_t>(STATS_Read16(record, offset)) |
         static_cast<uint32_t>(STATS_Read16(record, offset + 2)) << 16;
}

void STATS_Write32(uint8_t* record, int offset, uint32_t value) {
  STATS_Write16(record, offset, static_cast<uint16_t>(value));
  STATS_Write16(record, offset + 2, static_cast<uint16_t>(value >> 16));
}

int16_t STATS_TeamWord(int team, int offset) {
  // Read as signed, so a word is usable as a count up to 32767; one more reads as -32768.
  return static_cast<int16_t>(STATS_Read16(STATS_TeamRecord(team), offset));
}

void STATS_AddTeamWord(int team, int offset, int amount) { STATS_Add16(STATS_TeamRecord(team), offset, amount); }

void STATS_AddTeamByte(int team, int offset, int amount) {
  uint8_t& field = STATS_TeamRecord(team)[offset];
  // Wraps within its own byte, leaving the next period's entry alone.
  field = static_cast<uint8_t>(field + amount);
}

void STATS_PrintRecords() {
  PRINT_print(PRINT_GENERAL, "STATS_PrintRecords - final score %d - %d (shootout goals %d - %d)\n",
              MATCH_GetCoach(0).score, MATCH_GetCoach(1).score, MATCH_GetCoach(0).shootoutGoals,
              MATCH_GetCoach(1).shootoutGoals);
  for (int team = 0; team < 2; ++team) printTeam(team);
  for (int handle = 0; handle < STATS_PLAYERS; ++handle) {
    const uint8_t* record = STATS_PlayerRecord(handle);
    // The record does not say which layout it has; only the handle tells.
    if (SKATER_IsGoalie(handle))
      printGoalie(handle, record);
    else
      printSkater(handle, record);
  }
}

BoxScoreLine STATS_BoxScoreLine(int team) {
  BoxScoreLine line;
  // A bad team gets the line as constructed, before any record is read.
  if (team != 0 && team != 1) return line;
  line.goals = MATCH_GetCoach(team).score;
  line.shotsOnGoal = STATS_TeamWord(team, TEAMSTAT_SHOTS_ON_GOAL);
  for (int index = STATS_FIRST_GOALIE_INDEX; index < GAMESETUP_TEAM_PLAYERS; ++index) {
    const uint8_t* goalie = STATS_PlayerRecord(team * GAMESETUP_TEAM_PLAYERS + index);
    // Saves are shots faced less goals against, summed over all the team's goalies: 20 faced with
    // 2 against and 10 with 1 give 18 + 9 = 27.
    line.saves += STATS_Read16(goalie, GOALIESTAT_SHOTS_FACED) - goalie[GOALIESTAT_GOALS_AGAINST];
  }
  line.penalties = STATS_TeamWord(team, TEAMSTAT_PENALTIES);
  // Back from seconds to minutes: a two-minute and a five-minute penalty are 120 + 300 = 420
  // seconds, shown as 7.
  line.penaltyMinutes = STATS_TeamWord(team, TEAMSTAT_PENALTY_SECONDS) / 60;
  line.powerPlays = STATS_TeamWord(team, TEAMSTAT_POWER_PLAY_CHANCES);
  line.powerPlayGoals = STATS_TeamWord(team, TEAMSTAT_POWER_PLAY_GOALS);
  line.faceoffsWon = STATS_TeamWord(team, TEAMSTAT_FACEOFFS_WON);
  line.hits = STATS_TeamWord(team, TEAMSTAT_HITS);
  return line;
}

std::string STATS_BoxScore() {
  const BoxScoreLine lines[2] = {STATS_BoxScoreLine(0), STATS_BoxScoreLine(1)};
  std::string text;
  char row[96];
  // All rows go through one buffer. The widest fixed layout takes 45 characters with its newline,
  // and snprintf cuts anything longer than the buffer instead of overrunning it.
  const auto add = [&](const char* format, auto... values) {
    std::snprintf(row, sizeof row, format, values...);
    text += row;
  };
  const GameSetupTeam* teams = g_GameSetup.data.teams;
  // The precision limits how much of each abbreviation is read, so one that fills its array
  // without a terminator is still printed correctly.
  add("%-22s %10.*s %10.*s\n", "Box score", static_cast<int>(strnlen(teams[0].abbreviation, sizeof teams[0].abbreviation)),
      teams[0].abbreviation, static_cast<int>(strnlen(teams[1].abbreviation, sizeof teams[1].abbreviation)),
      teams[1].abbreviation);
  // Takes a pointer to member so that one row name picks the same field from both teams' lines.
  const auto both = [&](const char* name, int BoxScoreLine::*field) {
    add("%-22s %10d %10d\n", name, lines[0].*field, lines[1].*field);
  };
  // The two numbers are joined into one cell first so the column stays right-aligned: 4 penalties
  // for 10 minutes appear as "4 (10)".
  const auto pairs = [&](const char* name, int BoxScoreLine::*first, int BoxScoreLine::*second) {
    char cells[2][24];
    for (int team = 0; team < 2; ++team)
      std::snprintf(cells[team], sizeof cells[team], "%d (%d)", lines[team].*first, lines[team].*second);
    add("%-22s %10s %10s\n", name, cells[0], cells[1]);
  };
  both("Goals", &BoxScoreLine::goals);
  both("Shots on goal", &BoxScoreLine::shotsOnGoal);
  both("Saves", &BoxScoreLine::saves);
  pairs("Penalties (minutes)", &BoxScoreLine::penalties, &BoxScoreLine::penaltyMinutes);
  pairs("Power plays (goals)", &BoxScoreLine::powerPlays, &BoxScoreLine::powerPlayGoals);
  both("Faceoffs won", &BoxScoreLine::faceoffsWon);
  both("Hits", &BoxScoreLine::hits);
  return text;
}
