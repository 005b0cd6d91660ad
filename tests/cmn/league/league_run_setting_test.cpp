#include "cmn/league/league_run_setting.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/records_fixture.h"
#include "platform/files/fileloc.h"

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

}  // namespace
