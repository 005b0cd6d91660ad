#pragma once
// The season modes of league types 2 to 8 over the league object.

#include <cstdint>

#include "cmn/league/league.h"

// The league file type each season mode saves to.
int32_t LeagueSeason_FileType(int32_t leagueType);

class LeagueSeasonMode : public League {
 public:
  explicit LeagueSeasonMode(int32_t type) : type(type) {}
  int32_t GetLeagueType() const override { return type; }
  bool IsFranchise() const override;
  League* AsFranchise() override { return IsFranchise() ? this : nullptr; }
  bool LoadLeagueFile() override;
  bool SaveLeagueFile() override;
  // Period 14 (the regular season's days) ends the conditions whose day has come.
  void OnCalendarEvent(int32_t periodType) override;
  void OnDayStart(uint16_t date, CWorkQueue* list) override { QueueDayTasks(date, list); }
  void GenerateSchedule() override {}
  void GenerateScheduleAndCalendar(int32_t, CWorkQueue*) override {}
  int32_t GetCalendarKind() override { return 1; }

 private:
  int32_t type;
};

// The season mode of a type 2 to 8; null for another type or without memory.
League* LeagueSeason_Create(int32_t type);
