#pragma once
// The match's statistics records inside GameDynamicStats: per team a 92-byte
// block of signed 16-bit counters, per-period byte counts and the goal logs;
// per dressed player (handle 0-39, team-major) a 20-byte block whose layout
// differs for skaters (index within the team below 18) and goalies (18, 19).
// All fields are little-endian.

#include <cstdint>
#include <string>

// Team record: 16-bit counters at these offsets.
enum TeamStatWord : int {
  TEAMSTAT_SHOTS_ON_GOAL = 0,
  TEAMSTAT_GOALS = 2,
  TEAMSTAT_GOALS_AGAINST = 4,
  TEAMSTAT_POWER_PLAY_CHANCES = 6,
  TEAMSTAT_SHORT_HANDED_GOALS = 8,
  TEAMSTAT_SHORT_HANDED_GOALS_AGAINST = 10,
  TEAMSTAT_EMPTY_NET_GOALS = 12,
  TEAMSTAT_EMPTY_NET_GOALS_AGAINST = 14,
  TEAMSTAT_FACEOFFS_WON = 16,
  TEAMSTAT_FACEOFFS_WON_ATTACKING = 18,
  TEAMSTAT_TIMES_SHORT_HANDED = 20,
  TEAMSTAT_POWER_PLAY_GOALS = 22,
  TEAMSTAT_POWER_PLAY_GOALS_AGAINST = 24,
  TEAMSTAT_POWER_PLAY_SECONDS = 26,
  TEAMSTAT_PENALTIES = 28,
  TEAMSTAT_PENALTY_SECONDS = 30,
  TEAMSTAT_ATTACK_ZONE_SECONDS = 32,
  TEAMSTAT_SHOTS_RELEASED = 34,
  TEAMSTAT_ONE_TIMER_SHOTS_ON_GOAL = 36,
  TEAMSTAT_ONE_TIMER_GOALS = 38,
  TEAMSTAT_ZONE_ENTRIES = 40,
  TEAMSTAT_GOALS_PUCK_STATE_1 = 42,
  TEAMSTAT_UNWRITTEN_44 = 44,
  TEAMSTAT_GOALS_PERIOD_OVER = 46,
  TEAMSTAT_HITS = 48,
  TEAMSTAT_PASSES = 50,
  TEAMSTAT_PASSES_COMPLETED = 52,
};
// Team record: byte arrays.
constexpr int TEAMSTAT_SHOTS_BY_PERIOD = 54;  // 4 bytes, periods 0-3
constexpr int TEAMSTAT_GOALS_BY_PERIOD = 58;  // 4 bytes
constexpr int TEAMSTAT_LOG_OWN_GOALIE = 62;   // 10 bytes each, by goal number
constexpr int TEAMSTAT_LOG_OTHER_GOALIE = 72;
constexpr int TEAMSTAT_LOG_SCORER = 82;
constexpr int TEAMSTAT_LOG_ENTRIES = 10;
constexpr int TEAMSTAT_PERIODS = 4;
constexpr uint8_t TEAMSTAT_LOG_GOALIE_SCORER = 255;

// Skater record.
constexpr int SKATERSTAT_SECONDS = 0;  // unsigned 16
constexpr int SKATERSTAT_GOALS = 2;
constexpr int SKATERSTAT_ASSISTS = 3;
constexpr int SKATERSTAT_PENALTY_MINUTES = 4;
constexpr int SKATERSTAT_PLUS_MINUS = 5;  // signed byte
constexpr int SKATERSTAT_POWER_PLAY_GOALS = 6;
constexpr int SKATERSTAT_SHORT_HANDED_GOALS = 7;
constexpr int SKATERSTAT_MARKS = 8;    // 32-bit word 8
constexpr int SKATERSTAT_WORD12 = 12;  // shots, hits and marks
constexpr int SKATERSTAT_WORD16 = 16;
constexpr int SKATERSTAT_FACEOFFS_TAKEN_SHIFT = 0;       // word 8, 7 bits
constexpr int SKATERSTAT_FACEOFFS_WON_SHIFT = 7;         // word 8, 7 bits
constexpr uint32_t SKATERSTAT_FACEOFF_COUNT_MASK = 0x7F;
constexpr uint32_t SKATERSTAT_FIRST_GOAL = 1u << 28;      // word 8
constexpr uint32_t SKATERSTAT_INSURANCE_GOAL = 1u << 29;  // word 8
constexpr uint32_t SKATERSTAT_WINNING_GOAL = 1u << 18;    // word 12
constexpr uint32_t SKATERSTAT_TYING_GOAL = 1u << 19;      // word 12
constexpr uint32_t SKATERSTAT_MAJOR_MARK = 1u << 30;      // word 12
constexpr uint32_t SKATERSTAT_KIND_39_MARK = 1u << 31;    // word 12
constexpr uint32_t SKATERSTAT_FACEOFF_BITS = 0x1F;        // word 16

// Goalie record.
constexpr int GOALIESTAT_SECONDS = 0;  // unsigned 16
constexpr int GOALIESTAT_SHOTS_FACED = 2;  // 16
constexpr int GOALIESTAT_GOALS = 4;
constexpr int GOALIESTAT_ASSISTS = 5;
constexpr int GOALIESTAT_GOALS_AGAINST = 6;
constexpr int GOALIESTAT_EMPTY_NET_AGAINST = 7;
constexpr int GOALIESTAT_DECISION = 8;
constexpr int GOALIESTAT_PENALTY_MINUTES = 10;
constexpr int GOALIESTAT_SHOTS_SINCE_GOAL = 12;     // 16
constexpr int GOALIESTAT_SHOTS_SINCE_FACEOFF = 14;  // 16

constexpr int STATS_FIRST_GOALIE_INDEX = 18;
constexpr int STATS_PLAYERS = 40;

// A team record (team 0 or 1; anything else is team 0).
uint8_t* STATS_TeamRecord(int team);
// A player's record by handle 0-39; null for any other handle.
uint8_t* STATS_PlayerRecord(int handle);

int16_t STATS_TeamWord(int team, int offset);
void STATS_AddTeamWord(int team, int offset, int amount);
void STATS_AddTeamByte(int team, int offset, int amount);

// Little-endian fields of a record.
uint16_t STATS_Read16(const uint8_t* record, int offset);
void STATS_Write16(uint8_t* record, int offset, uint16_t value);
void STATS_Add16(uint8_t* record, int offset, int amount);
uint32_t STATS_Read32(const uint8_t* record, int offset);
void STATS_Write32(uint8_t* record, int offset, uint32_t value);

// Prints the final score and every team and dressed player's record, field by
// field, on the general channel.
void STATS_PrintRecords();

// One team's line of the box score.
struct BoxScoreLine {
  int goals = 0;
  int shotsOnGoal = 0;
  int saves = 0;  // shots its goalies faced less the goals they let in
  int penalties = 0;
  int penaltyMinutes = 0;
  int powerPlays = 0;
  int powerPlayGoals = 0;
  int faceoffsWon = 0;
  int hits = 0;
};
BoxScoreLine STATS_BoxScoreLine(int team);
// The box score of the match, home then away, as a few lines of text.
std::string STATS_BoxScore();
