#include "cmn/league/league_run_setting.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/league/league_season_play.h"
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

std::string printed;
void capturePrint(int, const char* text) { printed += text; }

// The general channel's lines of a whole-season run of a new league.
std::string SeasonRun(const char* name) {
  printed.clear();
  PRINT_setchannel(PRINT_GENERAL, true);
  PRINT_installdevice(4, "capture", capturePrint);
  PRINT_setdevice(4, true);
  const bool played = League_PlayRunSetting(name);
  PRINT_setdevice(4, false);
  EXPECT_TRUE(played) << name;
  std::string lines;
  for (size_t at = 0, end; (end = printed.find('\n', at)) != std::string::npos; at = end + 1) {
    const std::string line = printed.substr(at, end - at);
    if (line.find("League_PlaySeason") != std::string::npos) lines += line + "\n";
  }
  return lines;
}

TEST_F(RunSetting, AWholeSeasonPlaysToItsChampionAndRepeatsWithItsSeed) {
  setenv(LEAGUE_PLAY_SETTING, "season", 1);
  setenv(LEAGUE_SEED_SETTING, "5", 1);
  const std::string first = SeasonRun("SeasonA");
  const std::string second = SeasonRun("SeasonB");
  unsetenv(LEAGUE_PLAY_SETTING);
  unsetenv(LEAGUE_SEED_SETTING);
  EXPECT_NE(first.find("champion: "), std::string::npos) << first;
  EXPECT_NE(first.find("round 4: "), std::string::npos);
  EXPECT_NE(first.find("conference "), std::string::npos);
  EXPECT_NE(first.find("award "), std::string::npos);
  EXPECT_EQ(first, second);
}

TEST_F(RunSetting, TheTournamentAndTheNationalLeaguesAreMadeOfTheirOwnTeams) {
  const struct {
    int32_t type, teams;
  } cases[] = {{5, 16}, {6, 12}, {7, 13}, {8, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    const std::string name = "Own" + std::to_string(c.type);
    setenv(LEAGUE_TYPE_SETTING, std::to_string(c.type).c_str(), 1);
    const bool played = League_PlayRunSetting(name.c_str());
    unsetenv(LEAGUE_TYPE_SETTING);
    ASSERT_TRUE(played);
    ASSERT_TRUE(League_CreateAndLoad(League_GetCurrent(), c.type, name.c_str()));
    EXPECT_EQ(League_GetCurrent()->league->teamCount, c.teams);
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
