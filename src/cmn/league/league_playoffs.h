#pragma once
// A league's playoffs: one team tree per round, kept in league state values
// 10 to 17 between sessions, started once a season and advanced round by
// round on calendar period 10. The schedule brain creates and judges the
// series. Two families: the main league types (rounds 1 to 4, two groups, the
// series length from state value 25) and the single-table types 6 to 8
// (rounds 2 to 4, one group, a series length per round).

#include <cstdint>

#include "cmn/league/records/league_team_structure.h"

// Calendar period on which a round is examined again; the event posted when
// the playoffs start.
constexpr int32_t LEAGUE_PLAYOFF_PERIOD = 10;
constexpr uint16_t LEAGUE_PLAYOFF_EVENT = 49;

// The series length of state value 25's index 0 to 3 (1, 3, 5 or 7 games).
int32_t LeaguePlayoff_SeriesLength(int32_t index);
// The home flags of a series' games (1: the first team at home); lengths
// other than 1, 3, 5 and 7 leave the flags as they are.
void LeaguePlayoff_SeriesPattern(int32_t length, int32_t flags[7]);

// a + b, c and d's low bytes in the bytes 1 to 3.
int32_t LeaguePlayoff_Pack4(int32_t a, int32_t b, int32_t c, int32_t d);
// out[first + i] = byte i of the value, low byte first (0 past byte 3).
void LeaguePlayoff_Unpack(int32_t value, int32_t* out, int32_t count, int32_t first);
// The target gets the source's name and per source child one child with its
// name and the first half of its teams.
void LeaguePlayoff_HalveStructure(const LeagueTeamStructure& source, LeagueTeamStructure* target);
// A two-group tree as state values from the first type on: one value for one
// to three teams per group, else one per run of four entries of each group.
void LeaguePlayoff_WriteStructure(const LeagueTeamStructure& tree, int32_t firstType);
// Reads them back into the tree: the template's name and its first two
// children's names, each group with the teams per group.
void LeaguePlayoff_ReadStructure(const LeagueTeamStructure& templ, LeagueTeamStructure* tree, int32_t firstType,
                                 int32_t teamsPerGroup);

class LeagueSeasonStructures {
 public:
  static constexpr int32_t ROUNDS = 4;

  // Round 1 is the two-group layout of league type 2; each later round half
  // of the one before.
  LeagueSeasonStructures();
  virtual ~LeagueSeasonStructures() = default;

  // Rounds 1 to 4; null otherwise.
  LeagueTeamStructure* GetStructure(int32_t round);
  // 1 to 6, 2 to 7, 3 to 8, 4 to 9; 0 otherwise.
  static int32_t RoundToPeriodType(int32_t round);
  void WriteStateValues() const;
  // A league reads its trees back only while its playoffs run: they run on.
  void ReadStateValues(const LeagueTeamStructure& templ);
  // Round 1 from a copy of the structure, its series from the day after.
  void StartPlayoffs(uint16_t day, const LeagueTeamStructure& structure);
  bool SeriesStatus(int32_t round, int32_t teamA, int32_t teamB);
  // True when the round finished (the next one scheduled, or the final
  // over); false when it goes on, to be examined again the next day.
  bool AdvanceRound(uint16_t day, int32_t round);
  bool PlayoffsRunning() const { return playoffs != 0; }

 private:
  LeagueTeamStructure trees[ROUNDS];
  int32_t playoffs = 0;
};

class LeaguePlayoffStructures {
 public:
  static constexpr int32_t ROUNDS = 3;
  static constexpr int32_t FIRST_ROUND = 2;

  // Rounds 2, 3 and 4 named name, with 8, 4 and 2 positions.
  explicit LeaguePlayoffStructures(const char* name);
  virtual ~LeaguePlayoffStructures() = default;

  LeagueTeamStructure* GetStructure(int32_t round);
  // Rounds 2 to 4; 0 otherwise.
  int32_t GetSeriesLength(int32_t round) const;
  // Index 0 to 2 for rounds 2 to 4.
  void SetSeriesLength(int32_t index, int32_t games);
  static int32_t RoundToPeriodType(int32_t round);
  void WriteStateValues() const;
  // As the main family's: the playoffs run on.
  void ReadStateValues();
  // The 8 best-placed teams of the structure in the year's standings.
  void StartPlayoffs(uint16_t day, int32_t year, const LeagueTeamStructure& structure);
  bool SeriesStatus(int32_t round, int32_t teamA, int32_t teamB);
  bool AdvanceRound(uint16_t day, int32_t round);
  bool PlayoffsRunning() const { return playoffs != 0; }

 private:
  // Round 3 and 4 are themselves; any other round stands for the first.
  static int32_t IndexOf(int32_t round) { return round == 3 ? 1 : round == 4 ? 2 : 0; }

  LeagueTeamStructure trees[ROUNDS];
  int32_t lengths[ROUNDS] = {7, 7, 7};
  int32_t playoffs = 0;
};
