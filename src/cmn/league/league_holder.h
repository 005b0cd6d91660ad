#pragma once
// The current league: the process-wide holder of at most one league object,
// and the creation of a league object by league type.

#include <cstdint>
#include <string>

#include "cmn/league/league.h"

// The process-wide cell of the current league; its content is the league or none.
struct LeagueHolder {
  League* league = nullptr;
};

// League types of League_Create.
enum LeagueType : int32_t {
  LEAGUE_TYPE_CREATED_DATA = 1,
  LEAGUE_TYPE_TWO_CONFERENCES = 2,
  LEAGUE_TYPE_SEASON = 3,
  LEAGUE_TYPE_FRANCHISE = 4,
  LEAGUE_TYPE_TOURNAMENT = 5,
  LEAGUE_TYPE_6 = 6,
  LEAGUE_TYPE_7 = 7,
  LEAGUE_TYPE_8 = 8,
};

// Creates the empty holder; false when one exists.
bool League_CreateHolder();
// Frees the holder (its league must already be destroyed).
void League_DestroyHolder();
// The holder cell, or null before it is created.
LeagueHolder* League_GetCurrent();

// Creates the league object of a type 1 to 8 into the holder and returns it
// (none, the holder empty, without memory). Any other type creates nothing and
// leaves the holder as it was. A league already held is overwritten, not
// destroyed: callers destroy the current league first.
League* League_Create(LeagueHolder* holder, int32_t type);
// League_Create, then LoadLeague of the held league; false when none is held.
bool League_CreateAndLoad(LeagueHolder* holder, int32_t type, const char* name);
// Shuts the held league down and deletes it; false when none is held.
bool League_DestroyCurrent(LeagueHolder* holder);
// The held league when it is a season mode, else none.
League* League_GetActiveSeason(LeagueHolder* holder);
// The held franchise season, else none.
League* League_GetFranchise(LeagueHolder* holder);

// GELVARO_MATCH_SEED: the seed of the exhibition's matches. Unset or empty,
// every exhibition plays EXHIBITION_DEFAULT_SEED, so that two runs play the
// same match; a decimal number is taken as the seed; "clock" takes the tick
// count, a new match each run. Anything else gives the default seed and a
// debug print.
constexpr const char* EXHIBITION_SEED_SETTING = "GELVARO_MATCH_SEED";
constexpr int32_t EXHIBITION_DEFAULT_SEED = 20261215;
int32_t League_ExhibitionSeed();

// The exhibition league of single matches: it holds only a file name and
// loads and saves the exhibition file.
class LeagueExhibition : public League {
 public:
  // Posts database event 22 (the general managers' defaults) at once.
  LeagueExhibition();
  // Home team 17 and away team 0, flag 1, competition 1; kind 0 gives game
  // kind 1 with the exhibition seed (below), 1 and 2 give 2 and 3 with seed 0,
  // 3 gives 10 with the exhibition seed, any other kind 0 and no seed.
  void GetGameDescriptor(int32_t kind, LeagueGameDescriptor* out) override;
  // Team value 3 is 2 in an arena of a kind other than 0.
  void SetUpGameTeam(IGameTeams* teams, int side, int32_t arenaKind) override;
  bool IsComputerTeam(int32_t) const override { return false; }
  int32_t GetLeagueType() const override { return LEAGUE_TYPE_CREATED_DATA; }
  bool IsActiveLeague() const override { return false; }
  League* AsSeason() override { return nullptr; }
  // Only the exhibition file (no date, state or news); the point values 2, 1, 2, 1.
  bool Load() override;
  bool Save() override { return SaveLeagueFile(); }
  // It never built the statistics indexes or a trade brain.
  void Close() override {}
  bool LoadLeagueFile() override;
  bool SaveLeagueFile() override;
  void OnCalendarEvent(int32_t) override {}
  void OnDayStart(uint16_t, CWorkQueue*) override {}
  void GenerateSchedule() override {}
  void GenerateScheduleAndCalendar(int32_t, CWorkQueue*) override {}
  int32_t GetCalendarKind() override { return 1; }
};
