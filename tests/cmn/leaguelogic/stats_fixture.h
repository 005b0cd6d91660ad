#pragma once
// A league of the 30 default teams made from its settings, with season and
// playoff rows written through the league's statistics writers: team t's
// results follow t, and the first league players get goals, assists, shots
// and goalie figures that follow their list position.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "cmn/league/league_holder.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/records_fixture.h"
#include "platform/files/fileloc.h"

class StatsFixture : public RecordsTest {
 protected:
  static constexpr int TEAMS = 30;
  static constexpr int32_t YEAR = 2003;
  static constexpr int PLAYERS_WITH_STATISTICS = 60;

  void SetUp() override {
    RecordsTest::SetUp();
    FILELOC_initfolders();
    std::filesystem::create_directories(FILELOC_makepath(FILELOC_DB, false));
    LeagueSettings settings;
    settings.selection.count = TEAMS;
    for (int i = 0; i < TEAMS; ++i) {
      settings.selection.teams[i] = i;
      settings.selection.computerFlags[i] = 1;
    }
    settings.state30 = 1;
    season = League_Create(League_GetCurrent(), LEAGUE_TYPE_SEASON);
    ASSERT_NE(season, nullptr);
    ASSERT_TRUE(season->CreateFromSettings("Statistics", settings));
    LeagueStandingsWriter standings;
    for (int32_t t = 0; t < TEAMS; ++t)
      for (int32_t kind : {0, 1}) ASSERT_EQ(standings.Write(TeamRecord(t, kind)), TDB_OK);
    LeaguePlayerInfoReader list;
    list.ListPlayers(0);
    LeaguePlayerStatsWriter writer;
    for (int32_t i = 0; i < list.ListedCount() && i < PLAYERS_WITH_STATISTICS; ++i) {
      const int32_t index = list.GetListedIndex(i);
      LeaguePlayerRecord record{};
      list.ReadPlayer(index, &record);
      const bool goalie = record.position == LEAGUE_POSITION_GOALIE;
      for (int32_t kind : {0, 1})
        ASSERT_EQ(writer.Write(PlayerRecord(index, i, kind), goalie ? LEAGUE_STATS_GOALIE : LEAGUE_STATS_SKATER),
                  TDB_OK);
    }
  }
  void TearDown() override {
    League_DestroyCurrent(League_GetCurrent());
    RecordsTest::TearDown();
  }

  // Team t's row: playoff rows hold a tenth of the season's goals for.
  static LeagueTeamStatsRecord TeamRecord(int32_t t, int32_t kind) {
    LeagueTeamStatsRecord r{};
    r.teamIndex = t;
    r.year = YEAR;
    r.kind = kind;
    r.wins = 5 + t % 7;
    r.overtimeWins = t % 3;
    r.losses = 10 - t % 5;
    r.ties = t % 2;
    r.overtimeLosses = t % 4;
    r.goalsFor = kind == 0 ? 50 + t : 5 + t / 10;
    r.goalsAgainst = 40 + (2 * t) % 9;
    r.powerPlays = t;  // team 0: no power plays
    r.powerPlayGoalsFor = t / 3;
    r.timesShortHanded = t % 5;  // teams 0, 5, ...: never short-handed
    r.powerPlayGoalsAgainst = r.timesShortHanded / 2;
    r.shortHandedGoalsFor = t % 3;
    r.working[0] = t == 1 ? 0 : 100 + t;  // team 1: no shots
    return r;
  }

  // The i-th listed player's row.
  static LeaguePlayerStats PlayerRecord(int32_t index, int32_t i, int32_t kind) {
    LeaguePlayerStats s{};
    s.kind = kind;
    s.playerIndex = index;
    s.year = YEAR;
    s.gamesPlayed = i % 6 == 5 ? 0 : 10 + i % 5;
    s.goals = (i * 5) % 11;
    s.assists = (i * 7) % 13;
    s.shots = i % 4 == 0 ? 0 : 20 + i;
    s.timeOnIce = 60 * (i % 6 == 5 ? 0 : 100 + i);
    s.goalsAgainst = i % 3;
    s.shotsAgainst = i % 2 ? 0 : 30 + i;
    s.goalieSeconds = 60 * (i % 6 == 5 ? 0 : 600 + i);
    s.penaltyMinutes = i % 9;
    return s;
  }

  League* season = nullptr;
};
