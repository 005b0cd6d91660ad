// The league server's saved-league grids, loads and deletes over save files
// made in the test's save folder, and the league object's states.
#include <gtest/gtest.h>

#include <strings.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "automation/zyv_executor.h"
#include "automation/zyv_league.h"
#include "automation/zyv_league_server.h"
#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/leaguelogic/league_file_manager.h"
#include "host/components/grid_control.h"
#include "net/play/con_client.h"
#include "net/play/setup_record.h"
#include "platform/files/fileloc.h"
#include "platform/text/wordapi.h"
#include "captured_prints.h"
#include "page_object.h"
#include "settings_fixture.h"
#include "word_table.h"

namespace {

using namespace host::com;

// Seconds since 1970 of local noon on a date (month 1-12).
int64_t localNoon(int year, int month, int day) {
  std::tm when{};
  when.tm_year = year - 1900;
  when.tm_mon = month - 1;
  when.tm_mday = day;
  when.tm_hour = 12;
  when.tm_isdst = -1;
  return static_cast<int64_t>(std::mktime(&when));
}

class LeagueServerTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    ASSERT_TRUE(loadNumberedWords());
    FILELOC_initfolders();
    folder = FILELOC_makepath(FILELOC_DB, false);
    std::filesystem::create_directories(folder);
    events.Open();
    server = CZYVLeagueServer::Create();
    ASSERT_NE(server, nullptr);
    grid = host::GridControl::Create();
  }
  void TearDown() override {
    grid->Release();
    server->Release();
    events.Close();
    WORDAPI_freetables();
    RecordsTest::TearDown();
  }
  // A saved league of a file league type, its last change set to a date.
  std::string Save(int32_t fileType, const char* name, const char* extension, int64_t changed) {
    EXPECT_EQ(LeagueFileManager().SaveLeague(fileType, name, 0), 0) << name;
    const std::string path = folder + name + extension;
    const auto since = std::chrono::sys_seconds(std::chrono::seconds(changed));
    std::filesystem::last_write_time(path, std::chrono::file_clock::from_sys(since));
    return path;
  }
  std::vector<std::string> Column(int32_t column, bool hidden) {
    std::vector<std::string> cells;
    for (const auto& row : grid->Snapshot().rows) cells.push_back(hidden ? row[column].hidden : row[column].text);
    return cells;
  }

  PageEvents events;
  std::string folder;
  CZYVLeagueServer* server = nullptr;
  host::GridControl* grid = nullptr;
};

// The page league types 0..10 and one past each end, typed from the maps.
TEST(LeagueServerTypes, PageTypesMapToSeasonAndFileTypes) {
  const struct {
    int32_t page, season, file;
  } rows[] = {{-1, 0, 9}, {0, 1, 9}, {1, 1, 9}, {2, 1, 9}, {3, 3, 2}, {4, 2, 1}, {5, 5, 4},
              {6, 2, 9},  {7, 4, 3}, {8, 6, 5}, {9, 7, 6}, {10, 8, 7}, {11, 0, 9}};
  for (const auto& row : rows) {
    EXPECT_EQ(CZYVLeagueServer_SeasonTypeOfPage(row.page), row.season) << row.page;
    EXPECT_EQ(CZYVLeagueServer_FileTypeOfPage(row.page), row.file) << row.page;
  }
}

TEST_F(LeagueServerTest, GridLabelsByPageType) {
  const struct {
    int32_t page, online;
    HRESULT status;
    const char* label;
  } rows[] = {{3, 0, S_OK, "w2939"},  {3, 1, S_OK, "w2940"},  {4, 0, S_OK, "w2087"},   {4, 1, S_OK, "w2941"},
              {5, 0, S_OK, "w2942"},  {8, 1, S_OK, "w2943"},  {9, 0, S_OK, "w2942"},   {10, 1, S_OK, "w2943"},
              {6, 0, S_FALSE, "(null)"}, {0, 0, S_FALSE, "(null)"}, {7, 1, S_FALSE, "(null)"}, {11, 0, S_FALSE, "(null)"}};
  for (const auto& row : rows) {
    BSTR label = nullptr;
    EXPECT_EQ(server->GetLeagueGridLabel(row.page, row.online, &label), row.status) << row.page;
    EXPECT_EQ(takeAnsi(label), row.label) << row.page << " " << row.online;
  }
}

// Three season files: their names, their change dates shown in the
// language's form with keys that sort in date order, and the selection.
TEST_F(LeagueServerTest, TheGridListsSavedLeaguesWithDateKeysInDateOrder) {
  Save(2, "Beta", ".sea", localNoon(2001, 3, 5));
  Save(2, "Alpha", ".sea", localNoon(1999, 12, 31));
  Save(2, "Gamma", ".sea", localNoon(2010, 7, 1));
  Save(0, "Exhibit", ".exh", localNoon(2005, 1, 1));  // another kind: not listed
  ASSERT_EQ(callMethod(server, "InitLocalLeagueGrid", {variantObject(grid), variantInt(3)}), S_OK);
  const host::GridSnapshot shot = grid->Snapshot();
  ASSERT_EQ(shot.columns.size(), 3u);
  EXPECT_EQ(shot.columns[0].caption, "w35");
  EXPECT_EQ(shot.columns[0].display, 0);
  EXPECT_EQ(shot.columns[1].caption, "w60");
  EXPECT_EQ(shot.columns[1].display, 1);
  EXPECT_EQ(shot.columns[2].caption, "w59");
  EXPECT_EQ(shot.columns[2].display, 1);
  ASSERT_EQ(shot.rows.size(), 3u);
  for (const auto& row : shot.rows) {
    EXPECT_EQ(row[0].text, row[0].hidden);
    EXPECT_FALSE(row[1].hidden.empty()) << "the creation date is shown";
  }
  ASSERT_EQ(grid->Sort(0, false), S_OK);
  EXPECT_EQ(Column(0, false), (std::vector<std::string>{"Alpha", "Beta", "Gamma"}));
  // (years since 1900) * 10000 + month 0-11 * 100 + day: as numbers, in date order.
  EXPECT_EQ(Column(2, true), (std::vector<std::string>{"991131", "1010205", "1100601"}));
  // Month words 61..72, language 0: "<month> <day>, <year>".
  EXPECT_EQ(Column(2, false), (std::vector<std::string>{"w72 31, 1999", "w63 5, 2001", "w67 1, 2010"}));
  ASSERT_EQ(grid->Sort(0, true), S_OK);
  EXPECT_EQ(Column(0, false), (std::vector<std::string>{"Gamma", "Beta", "Alpha"}));

  Variant selected;
  EXPECT_EQ(callMethod(server, "GetLocalSelectedLeagueID", {}, &selected), S_OK);
  EXPECT_EQ(selected.vt == VT_BSTR ? selected.bstrVal : nullptr, nullptr) << "nothing selected";
  VariantClear(&selected);
  grid->SelectCell(1, 2);
  EXPECT_EQ(callMethod(server, "GetLocalSelectedLeagueID", {}, &selected), S_OK);
  EXPECT_EQ(takeAnsi(selected.bstrVal), "Beta");
  selected = Variant{};
  // The online grid is its own.
  EXPECT_EQ(callMethod(server, "GetOnlineSelectedLeagueID", {}, &selected), S_FALSE);
  EXPECT_EQ(callMethod(server, "ShutdownLocalLeagueGrid", {}), S_OK);
  EXPECT_EQ(callMethod(server, "GetLocalSelectedLeagueID", {}, &selected), S_FALSE);
  PageHolder page;
  EXPECT_EQ(callMethod(server, "InitOnlineLeagueGrid", {variantObject(page.page), variantInt(3)}), S_FALSE);
}

// Deleting removes the exhibition file of that name, never a season's, and
// fills the grids again.
TEST_F(LeagueServerTest, DeleteRemovesExhibitionFilesAndRefillsBothGrids) {
  const std::string gonePath = Save(0, "Gone", ".exh", localNoon(2003, 4, 4));
  const std::string kept = Save(0, "Kept", ".exh", localNoon(2003, 4, 5));
  const std::string weekly = Save(2, "Weekly", ".sea", localNoon(2003, 4, 6));
  host::GridControl* online = host::GridControl::Create();
  ASSERT_EQ(server->InitLocalLeagueGrid(grid, 0), S_OK);
  ASSERT_EQ(server->InitOnlineLeagueGrid(online, 0), S_OK);
  EXPECT_EQ(grid->Snapshot().rows.size(), 2u);
  BSTR gone = AnsiToWide("Gone");
  EXPECT_EQ(callMethod(server, "DeleteLeagueInternal", {variantInt(0), variantText(gone)}), S_OK);
  SysFreeString(gone);
  EXPECT_FALSE(std::filesystem::exists(gonePath));
  EXPECT_TRUE(std::filesystem::exists(kept));
  EXPECT_EQ(Column(0, false), std::vector<std::string>{"Kept"});
  ASSERT_EQ(online->Snapshot().rows.size(), 1u);
  EXPECT_EQ(online->Snapshot().rows[0][0].text, "Kept");
  // A season page deletes exhibition files only: "Weekly.sea" stays.
  BSTR name = AnsiToWide("Weekly");
  EXPECT_EQ(server->DeleteLeagueInternal(3, name), S_OK);
  SysFreeString(name);
  EXPECT_TRUE(std::filesystem::exists(weekly));
  online->Release();
}

// Names that would reach outside the save folder are refused: no delete.
TEST_F(LeagueServerTest, PageNamesOutsideTheSaveFolderAreRefused) {
  const std::filesystem::path outside = std::filesystem::path(folder).parent_path().parent_path() / "Outside.exh";
  std::ofstream(outside) << "not a league";
  const std::string inside = Save(0, "Inside", ".exh", localNoon(2004, 2, 2));
  const char16_t control[] = {u'I', u'n', 1, u's', 0};
  const std::vector<std::u16string> names = {u"../Outside", u"..\\Outside", u"sub/Inside", u"C:Inside",
                                             u"..", std::u16string(control)};
  for (const auto& text : names) {
    BSTR name = SysAllocString(text.c_str());
    EXPECT_EQ(server->DeleteLeagueInternal(0, name), S_OK);
    EXPECT_EQ(server->LoadLeagueInternal(3, name), S_OK);
    SysFreeString(name);
  }
  EXPECT_TRUE(std::filesystem::exists(outside));
  EXPECT_TRUE(std::filesystem::exists(inside));
  std::filesystem::remove(outside);
}

// A season page type loads the save file but holds no league object.
TEST_F(LeagueServerTest, ASeasonPageTypeLeavesNoLeagueDispatch) {
  Save(2, "Weekly", ".sea", localNoon(2003, 4, 6));
  BSTR name = AnsiToWide("Weekly");
  EXPECT_EQ(server->LoadLeagueInternal(3, name), S_OK);
  SysFreeString(name);
  EXPECT_EQ(getInt(server, "leagueType"), 3);
  Variant league;
  EXPECT_EQ(getProperty(server, "LeagueDispatch", &league), S_OK);
  EXPECT_EQ(league.vt == VT_DISPATCH ? league.pdispVal : nullptr, nullptr);
}

class ZyvLeague : public LeagueServerTest {};

// The league object's states: Create and Join only from state 0, Restore
// and Delete back to 0, the manager and provider only in state 3.
TEST_F(ZyvLeague, StatesAndTheObjectsHandedOut) {
  CZYVLeague* league = CZYVLeague::Create();
  ASSERT_NE(league, nullptr);
  EXPECT_EQ(callMethod(league, "Join", {}), S_OK);
  EXPECT_EQ(getInt(league, "State"), 2);
  EXPECT_EQ(callMethod(league, "Create", {}), S_FALSE);
  EXPECT_EQ(getInt(league, "State"), 2);
  EXPECT_EQ(callMethod(league, "Restore", {}), S_OK);
  EXPECT_EQ(getInt(league, "State"), 0);
  for (const char* object : {"ManagerInterface", "ProviderInterface", "CreateInterface", "UpdateInterface"}) {
    Variant value;
    EXPECT_EQ(getProperty(league, object, &value), S_FALSE) << object;
    EXPECT_EQ(value.vt == VT_DISPATCH ? value.pdispVal : nullptr, nullptr) << object;
  }
  EXPECT_EQ(putProperty(league, "State", variantInt(3)), S_OK);
  for (const char* object : {"ManagerInterface", "ProviderInterface"}) {
    Variant value;
    EXPECT_EQ(getProperty(league, object, &value), S_OK) << object;
    EXPECT_EQ(value.vt, VT_DISPATCH) << object;
    VariantClear(&value);
  }
  EXPECT_EQ(callMethod(league, "Delete", {variantText(nullptr)}), S_OK);
  EXPECT_EQ(getInt(league, "State"), 0);
  league->Release();
}

// The change types the set-up session printed, in order.
std::vector<int> printedChangeTypes() {
  std::vector<int> types;
  static const std::regex kChange("setup - change (\\d+) ");
  const std::string& text = capturedPrints();
  for (auto at = std::sregex_iterator(text.begin(), text.end(), kChange); at != std::sregex_iterator(); ++at)
    types.push_back(std::stoi((*at)[1]));
  return types;
}

// The pages' road of an exhibition match: the league server opens the
// exhibition league, the provider the set-up session; the teams chosen
// through the game data land in the set-up block with the names the manager
// gives; the level and the start reach the session as changes; the executor
// starts; leaving the set-up ends the session.
TEST_F(ZyvLeague, TheExhibitionRoadSetsUpTheChosenTeamsAndLeavesNoSession) {
  GAMESETUP_Reset(&g_GameSetup);
  capturePrints(PRINT_SETUP);
  ASSERT_TRUE(CGameExecutorManager::CreateInstance());
  ASSERT_EQ(callMethod(server, "LoadLeagueInternal", {variantInt(0), variantText(nullptr)}), S_OK);
  IDispatch* league = objectOf(server, "LeagueDispatch");
  ASSERT_NE(league, nullptr);
  IDispatch* manager = objectOf(league, "ManagerInterface");
  IDispatch* provider = objectOf(league, "ProviderInterface");
  ASSERT_NE(manager, nullptr);
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(ConClient::Instance(), nullptr);
  ASSERT_EQ(callMethod(provider, "EnterSetup", {}), S_OK);
  ASSERT_NE(ConClient::Instance(), nullptr);
  IDispatch* gameData = objectOf(provider, "GameDataInterface");
  ASSERT_NE(gameData, nullptr);
  const int32_t teams[2] = {3, 7};
  EXPECT_EQ(putProperty(gameData, "HomeTeam", variantInt(teams[0])), S_OK);
  EXPECT_EQ(putProperty(gameData, "AwayTeam", variantInt(teams[1])), S_OK);
  EXPECT_EQ(getInt(gameData, "HomeTeam"), teams[0]);
  EXPECT_EQ(getInt(gameData, "AwayTeam"), teams[1]);
  EXPECT_EQ(callMethod(manager, "AutoFillLines", {variantInt(teams[0])}), S_OK);
  for (int side = 0; side < 2; ++side) {
    Variant name;
    ASSERT_EQ(callMethod(manager, "GetTeamFullName", {variantInt(teams[side])}, &name), S_OK);
    const std::string full = takeAnsi(name.bstrVal);
    EXPECT_EQ(g_GameSetup.data.teams[side].teamId, teams[side]) << side;
    EXPECT_EQ(strncasecmp(g_GameSetup.data.teams[side].fullName, full.c_str(), full.size()), 0)
        << side << " " << g_GameSetup.data.teams[side].fullName << " / " << full;
  }
  EXPECT_EQ(putProperty(gameData, "Level", variantInt(2)), S_OK);
  EXPECT_EQ(getInt(gameData, "Level"), 2);
  EXPECT_EQ(callMethod(gameData, "ReadyGame", {}), S_OK);
  // Level 2 brings its usual penalties as a rule change.
  EXPECT_EQ(printedChangeTypes(), (std::vector<int>{SETUPCHANGE_HOME_TEAM, SETUPCHANGE_AWAY_TEAM, SETUPCHANGE_LEVEL,
                                                     SETUPCHANGE_RULE, SETUPCHANGE_START}));
  CZYVExecutorServer* executors = CZYVExecutorServer::Create();
  ASSERT_NE(executors, nullptr);
  ASSERT_EQ(executors->LoadExecutorInternal(0), S_OK);
  IDispatch* executor = executors->ExecutorDispatch();
  ASSERT_NE(executor, nullptr);
  EXPECT_EQ(callMethod(executor, "ExecuteGame", {variantObject(gameData), variantObject(nullptr)}), S_OK);
  EXPECT_EQ(callMethod(provider, "ExitSetup", {variantInt(0)}), S_OK);
  EXPECT_EQ(ConClient::Instance(), nullptr);
  for (IDispatch* object : {executor, gameData, provider, manager, league}) object->Release();
  executors->Release();
  CGameExecutorManager::DestroyInstance();
  GAMESETUP_Reset(&g_GameSetup);
}

}  // namespace
