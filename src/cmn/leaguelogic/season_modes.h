#pragma once
// The season modes of league types 2 to 8 over the league object: what each
// type writes for a new league, its point values, its match descriptors, its
// playoff series and what it adds to a recorded match.

#include <cstdint>
#include <memory>

#include "cmn/league/league.h"
#include "cmn/league/records/league_team_structure.h"

class LeagueSeasonStructures;
class RuntimeRandom;
class LeaguePlayoffStructures;

// The behaviour the seven modes share, chosen by league type; each mode below
// is this with its type.
class LeagueSeasonMode : public League {
 public:
  // Builds the type's structure trees and sets its point values (type 7 has
  // none until its state is read).
  explicit LeagueSeasonMode(int32_t type);
  ~LeagueSeasonMode() override;
  int32_t GetLeagueType() const override { return type; }
  // "MODE", then "SCHEDULE LENGTH" (types 3 and 4) and "USER TEAM" (type 4).
  void WriteSettings(NamedValueList* list) const override;
  void GetGameDescriptor(int32_t row, LeagueGameDescriptor* out) override;
  void GetTeamDescriptor(IGameExecutor* game, LeagueTeamDescriptor* out) override;
  // Games left (types 3, 4, 6, 7, 8 outside the playoffs) or the round check
  // (type 2, types 3 and 4 in the playoffs over round 1's tree, the
  // tournament's knock-out games over the running round's tree).
  void FinishGame(IGameExecutor* game) override;
  int32_t GetSeriesLength(int32_t round) const override;
  const LeagueTeamStructure* GetStructure(int32_t index) override;
  void GetPlayoffFlags(int32_t* a, int32_t* b) const override;
  bool HasFinances() const override { return IsFranchise(); }
  int32_t GetSeasonCount() const override;
  void SetGameSeriesInfo(IGameExecutor* game) override;
  bool IsFranchise() const override;
  League* AsFranchise() override { return IsFranchise() ? this : nullptr; }
  // The database's league mode and the schedule length of the type: the main
  // season plays its settings' length, the franchise 82 games, the
  // single-table types their own schedules.
  int32_t DatabaseMode() const override;
  int32_t ScheduleLengthFor(const LeagueSettings& settings) const override;
  bool LoadLeagueFile() override;
  bool SaveLeagueFile() override;
  // Period 14 (the regular season's days) ends the conditions whose day has
  // come; period 8 (the day after the last regular game) writes the first
  // playoff round, period 9 advances the phase, period 10 examines the
  // running round, period 11 posts event 42 and period 21 runs computer
  // trades (the playoffs-only league and the tournament: 8, 10 and 14).
  void OnCalendarEvent(int32_t periodType) override;
  // The main season's calendar steps.
  // The first playoff round's field and series; round 1 (the single-table
  // types: round 2 and the playoffs' phase).
  void WriteRoundRows();
  // Phase 1 to 2 (period 9 moved to period 8's day), 2 to 3, 3 to 7.
  void AdvancePeriod();
  // The running round examined; after the final event 46 with the
  // champion, the awards, period 21 to the span's end and phase 7.
  void AdvancePlayoffRound();
  void OnAllStars() const;
  void OnTradeDeadline() const;
  // Prints only in the playoffs.
  void OnScheduleNextRound() const;
  void OnDayStart(uint16_t date, CWorkQueue* list) override { QueueDayTasks(date, list); }
  void GenerateSchedule() override {}
  // The season's calendar from its first game day (the current day).
  void GenerateScheduleAndCalendar(int32_t year, CWorkQueue* list) override;
  int32_t GetCalendarKind() override { return 1; }
  // The playoff round trees are kept in state values while the playoffs run.
  bool FinishLoad() override;
  bool PrepareSave() override;

  // The league's team layout.
  const LeagueTeamStructure* Layout() const { return &layout; }
  // The playoff family of the type (single-table types 6 to 8, or the main one).
  LeagueSeasonStructures* MainPlayoffs() { return mainPlayoffs.get(); }
  LeaguePlayoffStructures* TablePlayoffs() { return tablePlayoffs.get(); }

 protected:
  LeagueTeamStructure* MutableLayout() { return &layout; }
  // The point values from league state value 30 (the overtime-loss points).
  void SetPointValuesFromState() const;
  // A playoff round 1 to 4 before the season is over.
  bool InPlayoffs() const;

 private:
  bool SingleTable() const { return type >= 6; }
  void SetGamesLeft(IGameExecutor* game, int32_t length) const;
  // Type 7 with its creation rule: on each side that is in the playoffs or has
  // played more than two games, the first of the 18 skaters the match's
  // results mark in period 3 gets player value 17.
  void MarkType7Skater(IGameExecutor* game) const;
  // Team statistic 12 of both sides: 1 when the side's team is in the tree,
  // 2 when it is not or there is no tree.
  void CheckRound(IGameExecutor* game, const LeagueTeamStructure* tree);
  // The first group of round 1's tree.
  const LeagueTeamStructure* FirstRoundGroup();
  // Types 3 and 4.
  bool MainSeason() const;

  int32_t type;
  LeagueTeamStructure layout;
  std::unique_ptr<LeagueSeasonStructures> mainPlayoffs;
  std::unique_ptr<LeaguePlayoffStructures> tablePlayoffs;
};

class LeagueSeasonType2 : public LeagueSeasonMode {
 public:
  LeagueSeasonType2() : LeagueSeasonMode(2) {}
  // Whatever the year, the playoffs start on 13 April 2004: round 1's games
  // from the next day, period 10 and event 49; phase 3, round 1.
  void SetUpSeason(const LeagueSettings& settings) override;
};
class LeagueZYVSeason : public LeagueSeasonMode {
 public:
  LeagueZYVSeason() : LeagueSeasonMode(3) {}
  void GenerateSchedule() override;
  // Keeps the playoff format chosen for the league (state value 25).
  void SetUpSeason(const LeagueSettings& settings) override;
};
class FranchiseWork;
class LeagueZYVFranchiseSeason : public LeagueSeasonMode {
 public:
  LeagueZYVFranchiseSeason() : LeagueSeasonMode(4) {}
  // Periods 1 to 22 through the franchise calendar and its work.
  void OnCalendarEvent(int32_t periodType) override;
  // The strength factor is the home crowd for this visitor, as a fraction.
  void GetTeamDescriptor(IGameExecutor* game, LeagueTeamDescriptor* out) override;
  // Games left or the round check first (they read the results), then each
  // user-controlled side's team statistics 0 to 9 become its general
  // manager's ten upgrade levels plus 1.
  void FinishGame(IGameExecutor* game) override;
  // The series bookkeeping, then gate money, morale and event 55.
  void SetGameSeriesInfo(IGameExecutor* game) override;
  void AfterGameRecorded(IGameExecutor* game) override { SetGameSeriesInfo(game); }
  // The general managers' season start.
  void GenerateSchedule() override;
  // The general managers' tuning, the free agents entered with contracts
  // (the created ones only for a custom league), the salary floor and cap,
  // the schedule length and state value 29 (the rule level the hall of fame
  // keeps).
  void SetUpSeason(const LeagueSettings& settings) override;
  bool ManagesContracts() const override { return true; }
  // Queues the season start: the rookie class of 150, then the new season.
  // A season after the first starts with last season's tables reset.
  void GenerateScheduleAndCalendar(int32_t year, CWorkQueue* list) override;
  // The point values and the franchise tuning files read again, then the
  // playoff trees.
  bool FinishLoad() override;
  // The playoff trees, then state value 4: the first user-controlled team.
  bool PrepareSave() override;
  // Other work than the general managers' brains over the database (tests);
  // null puts the brains back. Not owned.
  void SetWork(FranchiseWork* other) { work = other; }

 private:
  // Empties last season's games, rookies and picks, reads the schedule
  // afresh and gives the user team this season's practice plan.
  void StartAfterLastSeason(int32_t year);

  FranchiseWork* work = nullptr;
};
class LeagueSeasonType5 : public LeagueSeasonMode {
 public:
  LeagueSeasonType5() : LeagueSeasonMode(5) {}
  // The knock-out's first round for a tournament of that many teams: 3 (the
  // semi-finals) for 4, 2 (the quarter-finals) for 8 or 16, 0 otherwise.
  static int32_t FirstKnockOutRound(int32_t teams);
  // Writes one cycle of the pools' round robin and answers its last game day.
  uint16_t GenerateTournamentSchedule(int32_t cycles, RuntimeRandom* random = nullptr);
  // The round robin, with period 8 (the knock-out start) on its last day.
  void SetUpSeason(const LeagueSettings& settings) override;
  // Period 8 starts the knock-out, period 10 steps it; the rest as the
  // other modes.
  void OnCalendarEvent(int32_t periodType) override;
  // The pools for 0, the knock-out trees from the first knock-out round on,
  // null before it.
  const LeagueTeamStructure* GetStructure(int32_t index) override;
  // The pools rebuilt for the stored team count, then the knock-out trees
  // from state values 10, 14, 16 and 17.
  bool FinishLoad() override;
  bool PrepareSave() override;

 private:
  // Each pool ranked by the standings; the first knock-out round's single
  // games pair the pools crosswise ([A1, A2, B3, B4] and [B1, B2, A3, A4]).
  void StartKnockOut();
  // The running round judged: its winners go on (the semi-finals' losers to
  // a game of their own beside the final), or the champion is known.
  void StepKnockOut();
  void ScheduleKnockOutRound(int32_t round, const LeagueTeamStructure* losers);
};
class LeagueSeasonType6 : public LeagueSeasonMode {
 public:
  LeagueSeasonType6() : LeagueSeasonMode(6) {}
};
class LeagueSeasonType7 : public LeagueSeasonMode {
 public:
  LeagueSeasonType7() : LeagueSeasonMode(7) {}
};
class LeagueSeasonType8 : public LeagueSeasonMode {
 public:
  LeagueSeasonType8() : LeagueSeasonMode(8) {}
};

// The season mode of a type 2 to 8; null for another type or without memory.
League* LeagueSeason_Create(int32_t type);

// The points a type gives an overtime loss when it is made (types 2 to 8; the
// main season's for any other type): what a new league keeps as state value 30.
int32_t LeagueSeason_StartingOvertimeLossPoints(int32_t type);
