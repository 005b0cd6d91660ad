// The default 30-team season walked day by day as the league's day tasks walk
// it: every game of the shipped schedules is found on its day and played.

#include <array>

#include "cmn/league/league_tasks.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/records_fixture.h"
#include "platform/text/named_value_list.h"

namespace {

// A season that records every game its day tasks hand it.
class CountingSeason : public LeagueSeasonMode {
 public:
  CountingSeason() : LeagueSeasonMode(LEAGUE_TYPE_SEASON) {}
  bool SimulateGame(int32_t game) override {
    LeagueGameRecord row;
    if (!LeagueGameReader().ReadGame(game, &row)) return false;
    ++played[size_t(row.home)];
    ++played[size_t(row.away)];
    ++games;
    LeagueGameStats stats{};
    stats.game = game;
    return LeagueGameStatsWriter().Insert(stats) == TDB_OK;
  }
  std::array<int32_t, LEAGUE_MAX_TEAMS> played{};
  int32_t games = 0;
};

class DefaultSeasonWalk : public RecordsTest {};

TEST_F(DefaultSeasonWalk, EveryDayTaskFindsItsGamesAndEveryTeamPlaysTheWholeSchedule) {
  const struct {
    int length;
    int32_t games;
  } cases[] = {{82, 1230}, {58, 870}, {29, 435}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    NamedValueList settings;
    settings.SetInt("MODE", 1);
    settings.SetInt("SCHEDULE LENGTH", c.length);
    dbManager::Get()->CreateLeagueTables(settings);
    settings.Free();
    ASSERT_EQ(CountRows("HCSL"), c.games);

    CountingSeason season;
    League_GetCurrent()->league = &season;
    season.Reset();
    EXPECT_EQ(season.currentDay, DATE_fromymd(nullptr, 2003, 9, 7));  // 8 October 2003
    for (uint16_t day = season.currentDay; day <= season.lastDay; ++day) {
      LeagueSimGamesTask task(&season, day);
      while (task.Progress() < 1.0f) task.Step();
    }
    League_GetCurrent()->league = nullptr;
    EXPECT_EQ(season.games, c.games);
    for (int32_t team = 0; team < LEAGUE_MAX_TEAMS; ++team) EXPECT_EQ(season.played[size_t(team)], c.length) << team;
  }
}

}  // namespace
