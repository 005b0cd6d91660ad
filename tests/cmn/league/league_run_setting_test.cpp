#include "cmn/league/league_run_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "captured_prints.h"
#include "cmn/db_/db_manager.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/league/league_season_play.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/league/records/league_state_values.h"
#include "automation/level_sets.h"
#include "cmn/league/records/league_awards_writer.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_player_contracts.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/stats_query.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/print.h"

namespace {

class RunSetting : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    FILELOC_initfolders();
    ASSERT_TRUE(CGameExecutorManager::CreateInstance());
  }
  void TearDown() override {
    CGameExecutorManager::DestroyInstance();
    RecordsTest::TearDown();
  }
  int RecordedGames() {
    TdbResult result{};
    TdbCursorHandle cursor{};
    TDB_Execute(&result, "declare %c cursor for select * from 'TSGL'\n", &cursor);
    const int rows = result.rows;
    TDB_CloseCursor(&cursor);
    return rows;
  }
  struct PerGameRow {
    int32_t player, game, first;
  };
  static std::vector<PerGameRow> PerGameRows() {
    std::vector<PerGameRow> rows;
    TdbResult result{};
    TdbCursorHandle cursor{};
    TDB_Execute(&result, "declare %c cursor for select * from 'SPGL'\n", &cursor);
    for (int32_t i = 0; i < result.rows; ++i) {
      PerGameRow row{};
      TdbResult fetched{};
      if (TDB_Execute(&fetched, "fetch from %c 'SPGL'.'DI_P' into %d4 and 'SPGL'.'DI_G' into %d4 and 'SPGL'.'__1S' into %d4\n",
                      &cursor, &row.player, &row.game, &row.first) != TDB_OK)
        break;
      rows.push_back(row);
    }
    TDB_CloseCursor(&cursor);
    return rows;
  }
  // Makes a franchise of the shipped teams through the run setting (it plays
  // its first game) and loads it.
  static League* MakeFranchise(const char* name) {
    setenv(LEAGUE_TYPE_SETTING, "4", 1);
    const bool made = League_PlayRunSetting(name);
    unsetenv(LEAGUE_TYPE_SETTING);
    EXPECT_TRUE(made);
    EXPECT_TRUE(League_CreateAndLoad(League_GetCurrent(), LEAGUE_TYPE_FRANCHISE, name));
    return League_GetCurrent()->league;
  }
};

TEST_F(RunSetting, TheFirstRunMakesTheLeagueAndEachRunPlaysOneMoreGame) {
  const std::string file = FILELOC_makepath(FILELOC_DB, false) + "Weekly.sea";
  ASSERT_TRUE(League_PlayRunSetting("Weekly"));
  ASSERT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(League_GetCurrent()->league, nullptr) << "the league is closed again";
  const int afterFirst = RecordedGames();
  EXPECT_GE(afterFirst, 1);

  ASSERT_TRUE(League_PlayRunSetting("Weekly"));
  EXPECT_EQ(RecordedGames(), afterFirst + 1) << "the saved league was loaded and played its next game";
  ASSERT_TRUE(League_CreateAndLoad(League_GetCurrent(), LEAGUE_TYPE_SEASON, "Weekly"));
  EXPECT_EQ(League_GetCurrent()->league->teamCount, 30);
  EXPECT_EQ(RecordedGames(), afterFirst + 1) << "the file holds the game played last";
  League_DestroyCurrent(League_GetCurrent());
}

TEST_F(RunSetting, NoNameOrABadNameDoesNothing) {
  EXPECT_FALSE(League_PlayRunSetting(""));
  EXPECT_FALSE(League_PlayRunSetting("../escape"));
  EXPECT_EQ(League_GetCurrent()->league, nullptr);
}

// The general channel's lines of a whole-season run of a new league.
std::string SeasonRun(const char* name) {
  capturePrints(PRINT_GENERAL);
  const bool played = League_PlayRunSetting(name);
  PRINT_setdevice(5, false);
  const std::string& printed = capturedPrints();
  EXPECT_TRUE(played) << name;
  std::string lines;
  for (size_t at = 0, end; (end = printed.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = printed.substr(at, end - at);
    if (line.find("League_PlaySeason") != std::string::npos) lines += line + "\n";
  }
  return lines;
}

// A whole season of a small league (the playoffs-only type's 16 teams in
// series of three) plays to its champion and repeats with its seed. Its
// playoff games end with a winner although its rules' tie-break lets games
// end tied, and its games' penalty minutes are its players'.
TEST_F(RunSetting, AWholeSeasonPlaysToItsChampionAndRepeatsWithItsSeed) {
  setenv(LEAGUE_PLAY_SETTING, "season", 1);
  setenv(LEAGUE_SEED_SETTING, "5", 1);
  setenv(LEAGUE_TYPE_SETTING, "2", 1);
  setenv(LEAGUE_PLAYOFFS_SETTING, "1", 1);
  const std::string first = SeasonRun("SeasonA");
  ASSERT_TRUE(League_CreateAndLoad(League_GetCurrent(), LEAGUE_TYPE_TWO_CONFERENCES, "SeasonA"));
  const int32_t year = League_GetCurrent()->league->seasonYear;
  LeagueGameReader games;
  games.ReadAllGames();
  int32_t played = 0, gameMinutes = 0;
  for (int32_t i = 0; i < games.Count(); ++i) {
    LeagueGameStats stats{};
    if (!games.ReadGameStats(games.Games()[i].index, &stats)) continue;
    ++played;
    EXPECT_NE(stats.home.values[LeagueStatBlock::SCORE], stats.away.values[LeagueStatBlock::SCORE]) << "game " << i;
    gameMinutes += stats.home.values[LeagueStatBlock::PENALTY_MINUTES] + stats.away.values[LeagueStatBlock::PENALTY_MINUTES];
  }
  // The box score's minutes are its skaters' and goalies' minutes (the
  // query's default filter keeps skaters only).
  int32_t playerMinutes = 0;
  for (int32_t playoffs = 0; playoffs <= 1; ++playoffs) {
    StatsQuery players(STATS_QUERY_PLAYERS, year, playoffs);
    players.ClearFilter(STATS_FILTER_POSITION);
    for (int32_t row = 0; row < players.GetRowCount(); ++row) playerMinutes += players.Value(row, 50);
  }
  EXPECT_GE(played, 15);
  EXPECT_GT(gameMinutes, 0);
  EXPECT_EQ(gameMinutes, playerMinutes);
  // A player award's key and label name one player (the league's own
  // numbering differs from the shipped one here).
  int labelled = 0;
  for (const LeagueAwardRow& award : LeagueAwards_ReadSeason(year)) {
    if (award.label.empty()) continue;
    SCOPED_TRACE(award.awardId);
    ++labelled;
    const int32_t key = std::atoi(award.key.c_str());
    EXPECT_EQ(std::atoi(award.label.substr(0, 4).c_str()), key) << award.label;
    LeaguePlayerRecord player{};
    LeaguePlayerInfoReader().ReadPlayer(key, &player);
    EXPECT_EQ(award.label.substr(4), std::string(player.firstName) + " " + player.lastName);
  }
  EXPECT_GE(labelled, 1);
  League_DestroyCurrent(League_GetCurrent());
  const std::string second = SeasonRun("SeasonB");
  for (const char* setting : {LEAGUE_PLAY_SETTING, LEAGUE_SEED_SETTING, LEAGUE_TYPE_SETTING, LEAGUE_PLAYOFFS_SETTING})
    unsetenv(setting);
  EXPECT_NE(first.find("champion: "), std::string::npos) << first;
  EXPECT_NE(first.find("round 4: "), std::string::npos);
  EXPECT_NE(first.find("division "), std::string::npos);
  EXPECT_NE(first.find("award "), std::string::npos);
  EXPECT_EQ(first, second);
}

// Every type is made of its own teams with its own rules, its overtime-loss
// points and the best-of-seven playoffs the run setting chooses.
TEST_F(RunSetting, EveryTypeIsMadeOfItsOwnTeamsWithItsOwnRules) {
  const struct {
    int32_t type, teams;
  } cases[] = {{2, 16}, {3, 30}, {4, 30}, {5, 16}, {6, 12}, {7, 13}, {8, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string name = "Own" + std::to_string(c.type);
    setenv(LEAGUE_TYPE_SETTING, std::to_string(c.type).c_str(), 1);
    const bool played = League_PlayRunSetting(name.c_str());
    unsetenv(LEAGUE_TYPE_SETTING);
    ASSERT_TRUE(played);
    ASSERT_TRUE(League_CreateAndLoad(League_GetCurrent(), c.type, name.c_str()));
    EXPECT_EQ(League_GetCurrent()->league->teamCount, c.teams);
    RuleLevelSet expected, kept;
    League_DefaultRules(c.type, &expected);
    LeagueRulesReader().ReadLevels(&kept);
    for (int level = 0; level < 13; ++level) EXPECT_EQ(kept.Get(level), expected.Get(level)) << "rule level " << level;
    int32_t overtimeLoss = -1, format = -1;
    LeagueStateValueReader state;
    EXPECT_TRUE(state.Read(LEAGUE_STATE_SETTING_30, &overtimeLoss));
    EXPECT_EQ(overtimeLoss, c.type == 5 ? 0 : 1);
    if (c.type <= 4) {
      EXPECT_TRUE(state.Read(LEAGUE_STATE_SERIES_LENGTH, &format));
      EXPECT_EQ(format, 3) << "best of seven";
      EXPECT_EQ(League_GetCurrent()->league->GetSeriesLength(1), 7);
    }
    // The franchise's contracts pay at least its salary floor.
    for (int32_t team = 0; c.type == 4 && team < c.teams; ++team) {
      const RosterBrain roster(team);
      for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos)
        EXPECT_GE(roster.Block()->players[pos].money, 300000) << "team " << team << " player " << pos;
    }
    League_DestroyCurrent(League_GetCurrent());
  }
}

TEST(RunSettingValues, TheLeagueTypeAndTheFranchiseSeasonCount) {
  const std::pair<const char*, int32_t> types[] = {{nullptr, 3}, {"", 3}, {"2", 2}, {"4", 4}, {"8", 8},
                                                    {"1", 3},     {"9", 3}, {"4x", 3}, {"-5", 3}};
  for (const auto& [text, type] : types) {
    if (text) setenv(LEAGUE_TYPE_SETTING, text, 1);
    else unsetenv(LEAGUE_TYPE_SETTING);
    EXPECT_EQ(League_RunSettingType(), type) << (text ? text : "unset");
  }
  unsetenv(LEAGUE_TYPE_SETTING);
  const std::pair<const char*, int32_t> formats[] = {{nullptr, 3}, {"0", 0}, {"1", 1}, {"3", 3}, {"4", 3}, {"-1", 3},
                                                      {"2x", 3}};
  for (const auto& [text, format] : formats) {
    if (text) setenv(LEAGUE_PLAYOFFS_SETTING, text, 1);
    else unsetenv(LEAGUE_PLAYOFFS_SETTING);
    EXPECT_EQ(League_RunSettingPlayoffFormat(), format) << (text ? text : "unset");
  }
  unsetenv(LEAGUE_PLAYOFFS_SETTING);
  const std::pair<const char*, int32_t> plays[] = {{"franchise:2", 2}, {"franchise:1", 1}, {"franchise:20", 20},
                                                    {"franchise:21", 0}, {"franchise:0", 0}, {"franchise:", 0},
                                                    {"franchise:2x", 0}, {"season", 0},     {"franchise", 0}};
  for (const auto& [text, seasons] : plays) {
    setenv(LEAGUE_PLAY_SETTING, text, 1);
    EXPECT_EQ(League_FranchiseSeasonsToPlay(), seasons) << text;
    EXPECT_EQ(League_PlaysWholeSeason(), seasons > 0 || std::string(text) == "season") << text;
  }
  unsetenv(LEAGUE_PLAY_SETTING);
}

}  // namespace

// A franchise's next season starts from none of last season's games, however
// it is opened (the run setting, or the league's own season start): its
// per-game rows (a table run full), box scores and playoff games are gone and
// the table is back at its first size; the new season's first day, played as
// it opens, writes rows of its own games only.
TEST_F(RunSetting, AFranchisesNextSeasonStartsFromNoneOfLastSeasonsGames) {
  const struct {
    const char* path;
    bool (*start)(League*);
  } starts[] = {{"run setting", League_StartNextSeason}, {"season start", [](League* league) {
                                                            ++league->seasonYear;
                                                            return league->Initialise();
                                                          }}};
  const TdbCode perGame = TDB_StoredCode("LGPS");
  constexpr int32_t LAST_SEASON = -7;
  for (const auto& c : starts) {
    SCOPED_TRACE(c.path);
    League* franchise = MakeFranchise("NextSeason");
    ASSERT_NE(franchise, nullptr);
    const int32_t games = CountRows("HCSL");
    const uint16_t firstSize = dbManager::GetTableCapacity(perGame);
    ASSERT_GE(RecordedGames(), 1);
    ScheduleGame(franchise->currentDay, 0, 1, 1);
    LeaguePlayerGameStatsWriter writer;
    LeaguePlayerGameStats row{0, 0, {LAST_SEASON, 0, 0, 0}, {}};
    for (int32_t i = 0; writer.Insert(row, LEAGUE_STATS_SKATER) == TDB_OK; ++i) row.gameIndex = i % games;
    ASSERT_EQ(CountRows("SPGL"), UINT16_MAX) << "last season ran the table full";

    ASSERT_TRUE(c.start(franchise));
    EXPECT_EQ(CountRows("HCSL"), games) << "last season's playoff game is gone";
    const std::vector<PerGameRow> rows = PerGameRows();
    ASSERT_FALSE(rows.empty()) << "the first day's games wrote their rows";
    EXPECT_EQ(dbManager::GetTableCapacity(perGame), firstSize);
    std::set<int32_t> played;
    for (const PerGameRow& r : rows) {
      EXPECT_NE(r.first, LAST_SEASON) << "game " << r.game;
      played.insert(r.game);
    }
    EXPECT_EQ(RecordedGames(), int(played.size())) << "box scores of this season's games only";
    EXPECT_EQ(CountRows("ARPL"), 1) << "the user team's practice plan is made again";
    League_DestroyCurrent(League_GetCurrent());
  }
}

// The run setting over the shipped tuning texts (the rookie class's names
// and ratings among them).
class RunSettingWithShippedTuning : public RunSetting {
 protected:
  std::map<std::string, std::string> Tuning() override {
    std::map<std::string, std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(GELVARO_DATA_DIR) + "/db/tuning.viv")) {
      std::ifstream file(entry.path());
      std::stringstream text;
      text << file.rdbuf();
      texts[entry.path().filename().string()] = text.str();
    }
    return texts;
  }
};

// After a short off-season (the draft and the signing of the picks) the
// signed rookies join their teams and play the next season's games.
TEST_F(RunSettingWithShippedTuning, AFranchisesSignedRookiesPlayTheNextSeason) {
  League* franchise = MakeFranchise("Rookies");
  ASSERT_NE(franchise, nullptr);
  franchise->OnCalendarEvent(19);  // the draft
  const int32_t firstRookie = LeaguePlayerContractWriter().NextIndex();
  franchise->OnCalendarEvent(18);  // the computer teams sign their picks
  std::set<int32_t> rookies;
  for (int32_t team = 0; team < franchise->teamCount; ++team) {
    const RosterBrain roster(team);
    for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos)
      if (roster.GetPlayerId(pos) >= firstRookie) rookies.insert(roster.GetPlayerId(pos));
  }
  ASSERT_GE(rookies.size(), 10u) << "the computer teams signed their picks";
  franchise->OnCalendarEvent(3);  // retirement and ageing
  franchise->OnCalendarEvent(2);  // the computer teams re-sign their players

  ASSERT_TRUE(League_StartNextSeason(franchise));
  int32_t rookieRows = 0;
  for (const PerGameRow& r : PerGameRows()) rookieRows += rookies.count(r.player) != 0;
  EXPECT_GE(rookieRows, 1) << "a rookie played on the season's first day";
  League_DestroyCurrent(League_GetCurrent());
}
