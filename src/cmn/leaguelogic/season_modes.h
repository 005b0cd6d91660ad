#pragma once
// The season modes of league types 2 to 8 over the league object.

#include <cstdint>
#include <memory>

#include "cmn/league/league.h"
#include "cmn/league/records/league_team_structure.h"

class LeagueSeasonStructures;
class LeaguePlayoffStructures;

class LeagueSeasonMode : public League {
 public:
  explicit LeagueSeasonMode(int32_t type);
  ~LeagueSeasonMode() override;
  int32_t GetLeagueType() const override { return type; }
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
  // come; period 8 (the day after the last regular game) starts the playoffs,
  // period 10 examines the current round; the final's end writes the awards.
  void OnCalendarEvent(int32_t periodType) override;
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

 private:
  bool SingleTable() const { return type >= 6; }
  bool InPlayoffs() const;
  void StartPlayoffs();
  void AdvancePlayoffs();

  int32_t type;
  LeagueTeamStructure layout;
  std::unique_ptr<LeagueSeasonStructures> mainPlayoffs;
  std::unique_ptr<LeaguePlayoffStructures> tablePlayoffs;
};

// The season mode of a type 2 to 8; null for another type or without memory.
League* LeagueSeason_Create(int32_t type);
