// The grid data source over the default data's database: display values,
// team details into page objects, the player-list and profile grids on the
// grid control, the option lists and the roster limits.
#include "automation/grid_data_source.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "active_league.h"
#include "automation/test_manager.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_player_stats_reader.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/league_rookie_info_reader.h"
#include "cmn/league/records/league_rookie_writer.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/season_modes.h"
#include "automation/fe_text.h"
#include "cmn/league/records/records_fixture.h"
#include "host/components/grid_control.h"
#include "page_object.h"
#include "platform/settings/settings.h"
#include "platform/text/wordapi.h"
#include "word_table.h"

namespace {

using namespace host::com;

TEST(GridDataSourceValues, DisplayValuesClampToTheShownRange) {
  // An attribute is shown as stored + 50 and morale as stored + 100, both held within 50 to 99. So
  // 25 shows as 75 for an attribute but 99 for morale, and -49 shows as 50 for an attribute but 51
  // for morale.
  const struct {
    int32_t stored, attribute, morale;
  } rows[] = {{49, 99, 99}, {0, 50, 99}, {-60, 50, 50}, {10, 60, 99}, {-50, 50, 50}, {-49, 50, 51}, {25, 75, 99}};
  for (const auto& row : rows) {
    EXPECT_EQ(AttributeDisplayValue(row.stored), row.attribute) << row.stored;
    EXPECT_EQ(MoraleDisplayValue(row.stored), row.morale) << row.stored;
  }
  EXPECT_EQ(MoraleDisplayValue(-1), 99);
  EXPECT_EQ(MoraleDisplayValue(-51), 50);
}

class GridDataSourceTest : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    saved = g_Settings;
    std::vector<tools::Word> words;
    // Each word's text carries its own number, so an expected "w2521" in a caption or list means
    // that word 2521 was looked up.
    for (int n = 0; n < 3000; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
    grid = host::GridControl::Create();
  }
  void TearDown() override {
    grid->Release();
    WORDAPI_freetables();
    g_Settings = saved;
    RecordsTest::TearDown();
  }
  SettingsRecord saved{};
  GridDataSource source;
  host::GridControl* grid = nullptr;
};

using GridDataSourceObject = GridDataSourceTest;

TEST_F(GridDataSourceObject, AMissingTeamGetsItsIdAndNothingElse) {
  // Neither id has a team. The id is still put on the page before the call gives up with S_FALSE,
  // and nothing follows it.
  for (int32_t team : {-1, 250}) {
    PageHolder page;
    EXPECT_EQ(source.GetTeamInfoEx(team, 0, page.page), S_FALSE);
    EXPECT_EQ(page->order, std::vector<std::string>{"nTeamID"});
    EXPECT_EQ(page->values["nTeamID"], std::to_string(team));
  }
}

TEST_F(GridDataSourceObject, AShippedTeamHasNoArtIdButItsArtFiles) {
  LeagueTeamRecord record{};
  LeagueTeamInfoReader().ReadTeam(2, &record);
  ASSERT_EQ(record.teamIndex, 2);
  char art[8];
  // The file names use the art number with at least two digits, so art 3 gives logo03.gif. It is
  // read from the database here to keep the test free of fixed art numbers.
  std::snprintf(art, sizeof art, "%02d", record.art);
  PageHolder page;
  EXPECT_EQ(source.GetTeamInfoEx(2, 0, page.page), S_OK);
  EXPECT_EQ(page->order, (std::vector<std::string>{"nTeamID", "sCityName", "sArenaName", "nArenaCapacity",
                                                   "sShortTeamName", "sAbbrTeamName", "sFullTeamName", "ArtID",
                                                   "sLogoFile", "sPOGFile", "sMiniFile", "sArenaFile"}));
  EXPECT_EQ(page->values["ArtID"], "-1");
  EXPECT_EQ(page->values["sLogoFile"], std::string("logo") + art + ".gif");
  EXPECT_EQ(page->values["sMiniFile"], std::string("mini") + art + ".gif");
  EXPECT_EQ(page->values["sArenaFile"], std::string("city") + art + ".jpg");
  EXPECT_EQ(page->values["sFullTeamName"], record.fullName);
  PageHolder base;
  EXPECT_EQ(source.GetTeamInfoEx(2, 1, base.page), S_OK);  // the history view has no arena
  EXPECT_EQ(base->values.count("sArenaName"), 0u);
  EXPECT_EQ(base->values["sShortTeamName"], page->values["sShortTeamName"]);
}

TEST_F(GridDataSourceObject, PlayerListGridHasItsColumnsComparatorsAndIcons) {
  EXPECT_EQ(source.InitPlayerListGrid(0, 0, grid), S_OK);
  host::GridSnapshot snapshot = grid->Snapshot();
  ASSERT_EQ(snapshot.columns.size(), 4u);
  EXPECT_EQ(snapshot.columns[0].caption, "w104");
  EXPECT_EQ(snapshot.columns[0].display, 0);
  EXPECT_EQ(snapshot.columns[2].caption, "w2521");
  EXPECT_EQ(snapshot.columns[3].display, 1);
  ASSERT_EQ(snapshot.icons.size(), 4u);
  EXPECT_EQ(snapshot.icons[0].second, "HERO.gif");
  EXPECT_EQ(snapshot.icons[3].second, "BIGH.gif");
  // The same grid is set up again each time, so the first icon must be replaced and not added
  // behind the old one.
  for (const auto& [code, picture] : {std::pair{3, "HERO_FI.gif"}, std::pair{4, "HERO_FR.gif"}}) {
    g_Settings.language = code;
    EXPECT_EQ(source.InitPlayerListGrid(0, 0, grid), S_OK);
    EXPECT_EQ(grid->Snapshot().icons[0].second, picture);
  }
  g_Settings.language = saved.language;
  // Column 2 sorts names by last name.
  const char* names[] = {"Ann Young", "Bob Adams", "Cy Moss"};
  for (int32_t row = 0; row < 3; ++row) grid->SetCell(row, 2, names[row], host::GRID_SHOWN_TEXT);
  ASSERT_EQ(grid->Sort(2, false), S_OK);
  snapshot = grid->Snapshot();
  EXPECT_EQ(snapshot.rows[0][2].text, "Bob Adams");
  EXPECT_EQ(snapshot.rows[2][2].text, "Ann Young");
  EXPECT_EQ(source.RefreshGrid(0, 0, 0, grid), S_OK);
  EXPECT_TRUE(grid->Snapshot().rows.empty());
  PageHolder notAGrid;
  EXPECT_EQ(source.InitPlayerListGrid(0, 0, notAGrid.page), S_FALSE);
  EXPECT_EQ(source.RefreshGrid(0, 0, 0, nullptr), S_FALSE);
}

TEST_F(GridDataSourceObject, ProfileGridColumnsByPosition) {
  // The 3 here selects the goalie columns, although a player record marks a goalie with 4; the two
  // numberings must not be mixed. Setting up the same grid for 0 afterwards leaves 13 columns, so
  // the 15 goalie columns are gone and not extended.
  EXPECT_EQ(source.InitPlayerProfileStatsGrid(3, grid), S_OK);
  EXPECT_EQ(grid->Snapshot().columns.size(), 15u);
  EXPECT_EQ(grid->Snapshot().columns[14].caption, "w321");
  EXPECT_EQ(source.InitPlayerProfileStatsGrid(0, grid), S_OK);
  ASSERT_EQ(grid->Snapshot().columns.size(), 13u);
  EXPECT_EQ(grid->Snapshot().columns[12].caption, "w433");
}

TEST_F(GridDataSourceObject, ListsAndRosterLimits) {
  BSTR list = nullptr;
  source.GetPlayerPositionList(&list);
  EXPECT_EQ(ansiOf(list), "0,w460,1,w401,2,w400,3,w157");
  SysFreeString(list);
  // Set back to null because the text was just freed, and the next list must not start from a dead
  // pointer.
  list = nullptr;
  source.GetGoalieAttributeList(&list);
  EXPECT_EQ(ansiOf(list), "0,w90,1,w123,2,w125,3,w132,4,w129,5,w1708,6,w137,7,w138,8,w1718,9,w1719,10,w1720,11,w1721,"
                        "12,w1722,13,w139,14,w2932,15,w2086");
  SysFreeString(list);
  list = nullptr;
  source.GetSkaterAttributeList(&list);
  EXPECT_EQ(ansiOf(list).substr(0, 24), "0,w90,1,w123,2,w125,3,w1");
  EXPECT_NE(ansiOf(list).find("18,w2068,19,w2086"), std::string::npos);
  SysFreeString(list);
  PageHolder page;
  EXPECT_EQ(source.GetRosterLimits(0, 0, page.page), S_OK);
  EXPECT_EQ(page->values["nNumSkaters"], "(empty)");
  EXPECT_EQ(page->values["nNumSkatersNeeded"], "18");
  EXPECT_EQ(page->values["nMaxNumSkatersOnRoster"], "37");
  EXPECT_EQ(page->values["nNumGoalies"], "(empty)");
  EXPECT_EQ(page->values["nNumGoaliesNeeded"], "2");
  EXPECT_EQ(page->values["nMaxNumGoaliesOnRoster"], "3");
}

TEST_F(GridDataSourceObject, PlayerNamesOfAnExistingPlayerOnly) {
  BSTR name = nullptr;
  // No player at all (-1) counts as success without a name, while an id that has no record gives
  // S_FALSE. In both cases the caller's pointer stays null.
  EXPECT_EQ(source.GetPlayerFullName(-1, &name), S_OK);
  EXPECT_EQ(name, nullptr);
  EXPECT_EQ(source.GetPlayerShortName(999999, &name), S_FALSE);
  EXPECT_EQ(name, nullptr);
  ASSERT_EQ(source.GetPlayerFullName(0, &name), S_OK);
  const std::string full = ansiOf(name);
  SysFreeString(name);
  ASSERT_EQ(source.GetPlayerShortName(0, &name), S_OK);
  const std::string shortName = ansiOf(name);
  SysFreeString(name);
  ASSERT_FALSE(full.empty());
  // The short name is the initial, a point, a blank and the last name: "Ann Lee" becomes "A. Lee".
  // Both end in the same text from their last blank on.
  EXPECT_EQ(shortName.substr(0, 3), full.substr(0, 1) + ". ");
  EXPECT_EQ(full.substr(full.rfind(' ')), shortName.substr(shortName.rfind(' ')));
}

}  // namespace

namespace {

// Statistics rows of a player: three seasons of forty give three rows,
// newest first; a goalie season without shots saves everything.
TEST_F(GridDataSourceObject, ProfileStatisticsRowsNewestFirst) {
  int32_t skater = -1, goalie = -1;
  for (int32_t id = 0; id < 400 && (skater < 0 || goalie < 0); ++id) {
    LeaguePlayerRecord record{};
    LeaguePlayerInfoReader().ReadPlayer(id, &record);
    if (record.position == 4 && goalie < 0) goalie = id;
    if (record.position != 4 && record.position >= 0 && skater < 0) skater = id;
  }
  ASSERT_GE(skater, 0);
  ASSERT_GE(goalie, 0);
  // The two shipped players in the league, as league players 500 and 501.
  const int32_t shippedIds[] = {LeaguePlayerLinks_ReadShipped(skater).id, LeaguePlayerLinks_ReadShipped(goalie).id};
  // The shipped ids had to be read before this point, because skater and goalie are now
  // overwritten with the league ids 500 and 501, and only shippedIds still leads to the original
  // players.
  EnterLeague();
  league->seasonYear = 2010;
  skater = 500;
  goalie = 501;
  for (int32_t n = 0; n < 2; ++n)
    Run("insert into 'ALPL' set 'ALPL'.'XDNI' = %d4 and 'ALPL'.'ELBT' = %d4 and 'ALPL'.'__DI' = %d4\n", 500 + n, 0,
        shippedIds[n]);
  // Makes sure that league player 501 really resolves to the shipped goalie; otherwise the goalie
  // statistics further down would be checked on the wrong kind of player.
  LeaguePlayerRecord check{};
  LeaguePlayerInfoReader().ReadPlayer(goalie, &check);
  ASSERT_EQ(check.position, 4);
  // Written oldest first, so the newest-first order in the grid has to come from the fill. The
  // goals are 4, 7 and 10, different in each row. 2010 has 10 goals from 40 shots, which is 25.0
  // percent, and 2007 has 7 goals from none, which shows as 100.0.
  for (int32_t year : {2004, 2007, 2010}) {
    LeaguePlayerStats stats{};
    stats.Reset();
    stats.kind = 0;
    stats.playerIndex = skater;
    stats.year = year;
    stats.gamesPlayed = 10;
    stats.goals = year - 2000;
    stats.assists = 1;
    stats.shots = year == 2007 ? 0 : 40;
    ASSERT_EQ(LeaguePlayerStatsWriter().Write(stats, LEAGUE_STATS_SKATER), TDB_OK);
  }
  // Only the games played are set after the reset, so minutes, shots and goals against stay at
  // nothing and both the average and the save rate have a zero divisor to deal with.
  LeaguePlayerStats saves{};
  saves.Reset();
  saves.kind = 0;
  saves.playerIndex = goalie;
  saves.year = 2009;
  saves.gamesPlayed = 1;
  ASSERT_EQ(LeaguePlayerStatsWriter().Write(saves, LEAGUE_STATS_GOALIE), TDB_OK);

  LeaguePlayerStats back{};
  back.Reset();
  ASSERT_TRUE(LeaguePlayerStatsReader().Read(skater, 2010, &back, LEAGUE_STATS_SKATER, 0));
  source.InitPlayerProfileStatsGrid(0, grid);
  // The columns must be set up before the fill, for the same kind of player. The 1 asks for the
  // season rows, which were stored above with kind 0.
  EXPECT_EQ(source.FillPlayerProfileStatsGrid(skater, 1, grid), S_OK);
  host::GridSnapshot snapshot = grid->Snapshot();
  ASSERT_EQ(snapshot.rows.size(), 3u);
  EXPECT_EQ(snapshot.rows[0][0].text, "2010");
  EXPECT_EQ(snapshot.rows[1][0].text, "2007");
  EXPECT_EQ(snapshot.rows[2][0].text, "2004");
  EXPECT_EQ(snapshot.rows[0][2].text, "10");  // goals
  EXPECT_EQ(snapshot.rows[0][4].text, "11");  // points
  EXPECT_EQ(snapshot.rows[1][12].text.substr(0, 5), "100.0");  // goals without shots
  EXPECT_EQ(snapshot.rows[0][12].text.substr(0, 4), "25.0");

  source.InitPlayerProfileStatsGrid(3, grid);
  EXPECT_EQ(source.FillPlayerProfileStatsGrid(goalie, 1, grid), S_OK);
  snapshot = grid->Snapshot();
  ASSERT_EQ(snapshot.rows.size(), 1u);
  EXPECT_EQ(snapshot.rows[0][0].text, "2009");
  EXPECT_EQ(snapshot.rows[0][7].text, "0.00");   // no minutes: no average
  EXPECT_EQ(snapshot.rows[0][8].text, "1.000");  // no shots, no goals
  // Having no rows is still a success, and the fill must also clear away the season row left by
  // the call before.
  EXPECT_EQ(source.FillPlayerProfileStatsGrid(goalie, 2, grid), S_OK);  // playoffs: none
  EXPECT_TRUE(grid->Snapshot().rows.empty());
  LeaveLeague();
}

}  // namespace

namespace {

// The first shipped skater and goalie of the default data.
void firstSkaterAndGoalie(int32_t* skater, int32_t* goalie) {
  *skater = *goalie = -1;
  for (int32_t id = 0; id < 400 && (*skater < 0 || *goalie < 0); ++id) {
    LeaguePlayerRecord record{};
    LeaguePlayerInfoReader().ReadPlayer(id, &record);
    // A zeroed record has position 0, which would pass for a skater, so a record counts only if it
    // names the id that was asked for.
    if (record.playerIndex != id) continue;
    if (record.position == 4 && *goalie < 0) *goalie = id;
    if (record.position >= 0 && record.position < 4 && *skater < 0) *skater = id;
  }
}

// Player details: the record's own rating bytes under the names each layout
// gives them, a team context that counts only in the franchise, rookies.
TEST_F(GridDataSourceObject, PlayerDetailsOutsideTheFranchiseIgnoreTheTeam) {
  int32_t skater = -1, goalie = -1;
  firstSkaterAndGoalie(&skater, &goalie);
  ASSERT_GE(skater, 0);
  ASSERT_GE(goalie, 0);
  // The same property comes from a different rating byte in each layout: nAgility is byte 3 for a
  // skater and byte 2 for a goalie, and byte 20 is nPotential for the one but nBreakaway for the
  // other.
  const struct {
    int32_t player;
    std::vector<std::pair<const char*, int>> bytes;  // property, rating byte
  } cases[] = {
      {skater, {{"nSpeed", 1}, {"nAgility", 3}, {"nEndurance", 16}, {"nPotential", 20}, {"nChecking", 15}, {"nFighting", 23}}},
      {goalie, {{"nSpeed", 1}, {"nAgility", 2}, {"nEndurance", 15}, {"nPotential", 3}, {"nBreakaway", 20}, {"nStyle", 19}}},
  };
  for (const auto& c : cases) {
    LeaguePlayerRecord record{};
    LeaguePlayerInfoReader().ReadPlayer(c.player, &record);
    // No team, a team, the free agents and the rookies: with no franchise running, all four must
    // give the same details and no jersey.
    for (int32_t context : {-1, 7, FREE_AGENT_TEAM, ROOKIE_CONTEXT}) {
      PageHolder page;
      ASSERT_EQ(source.GetPlayerInfoEx(context, c.player, page.page), S_OK) << context;
      ASSERT_GE(page->order.size(), 3u);
      // The order list notes each put, and the id is put twice for a player who exists. For the
      // missing player further down there is a single put, with -1, so a page can tell that nobody
      // was found.
      EXPECT_EQ(page->order[0], "nPlayerID");
      EXPECT_EQ(page->order[1], "nPlayerID");
      EXPECT_EQ(page->values["nPlayerID"], std::to_string(c.player));
      EXPECT_EQ(page->values.count("nJersey"), 0u);
      EXPECT_EQ(page->values["bIsGoalie"], c.player == goalie ? "true" : "false");
      EXPECT_EQ(page->values["sName"], std::string(1, record.firstName[0]) + ". " + record.lastName);
      EXPECT_EQ(page->values["sPosition"], "w" + std::to_string(PositionWordId(record.position)));
      EXPECT_EQ(page->values["nYears"], std::to_string(record.contractYears));
      // Ratings are shown as stored + 50 with a ceiling of 99: 30 shows as 80, and 49 or more
      // shows as 99.
      EXPECT_EQ(page->values["nOverall"], std::to_string(std::min(99, record.overall + 50)));
      for (const auto& [name, byte] : c.bytes)
        EXPECT_EQ(page->values[name], std::to_string(std::min(99, record.Rating(byte) + 50))) << name;
    }
  }
  PageHolder missing;
  EXPECT_EQ(source.GetPlayerInfoEx(-1, 999999, missing.page), S_FALSE);
  EXPECT_EQ(missing->order, std::vector<std::string>{"nPlayerID"});
  EXPECT_EQ(missing->values["nPlayerID"], "-1");
}

TEST_F(GridDataSourceObject, FranchiseRookiesAndRosterPlayers) {
  FranchiseLeague franchise;
  franchise.seasonYear = 2011;
  // The current league now points at a local object, so the pointer has to be cleared before the
  // test returns, as its last line does.
  League_GetCurrent()->league = &franchise;
  LeaguePlayerRecord made{};
  std::snprintf(made.firstName, sizeof made.firstName, "Rookie");
  std::snprintf(made.lastName, sizeof made.lastName, "Tester");
  made.position = 1;
  made.draftYear = 2009;
  made.birthYear = 1990;
  made.birthMonth = 3;
  made.birthDay = 4;
  ASSERT_TRUE(LeagueRookieWriter().InsertRookie(&made));
  LeagueRookieInfoReader rookies;
  rookies.ReadRookiesByPosition(1);
  int32_t rookie = -1;
  // The id is found by the last name among the rookies of position 1, the position given to the
  // new one above.
  for (int32_t n = 0; n < rookies.Count(); ++n)
    if (std::string(rookies.Records()[n].lastName) == "Tester") rookie = rookies.Records()[n].playerIndex;
  ASSERT_GE(rookie, 0);
  PageHolder page;
  EXPECT_EQ(source.GetPlayerInfoEx(ROOKIE_CONTEXT, rookie, page.page), S_OK);
  EXPECT_EQ(page->values["sFullName"], "Rookie Tester");
  EXPECT_EQ(page->values["nSalary"], "");
  EXPECT_EQ(page->values["nYears"], "");
  // The record says 2009, but the page shows the season year of the franchise. Salary and contract
  // years are put as empty texts, not as 0.
  EXPECT_EQ(page->values["sDraftYear"], "2011");
  EXPECT_EQ(page->values.count("nJersey"), 0u);
  PageHolder none;
  EXPECT_EQ(source.GetPlayerInfoEx(ROOKIE_CONTEXT, 999999, none.page), S_FALSE);
  EXPECT_EQ(none->order, std::vector<std::string>{"nPlayerID"});

  // A player on the team's roster gets his jersey and the team's ratings by kind.
  franchise.active = false;
  int32_t player = -1, jersey = -1, goalie = 0;
  {
    // The roster lives only in this block. Its first player's id, jersey and kind are kept as the
    // expected values, and the roster is gone before the details are asked for.
    RosterBrain roster(3);
    ASSERT_GT(roster.GetPlayerCount(), 0);
    player = roster.GetPlayerId(0);
    jersey = roster.GetJersey(0);
    goalie = roster.GetPosition(0) == 4;
  }
  PageHolder onTeam;
  EXPECT_EQ(source.GetPlayerInfoEx(3, player, onTeam.page), S_OK);
  ASSERT_GE(onTeam->order.size(), 20u);
  // Sixteen properties come first, so the jersey stands at index 16. The size check above has to
  // precede this, since the range reaches up to index 19.
  const std::vector<std::string> tail(onTeam->order.begin() + 16, onTeam->order.begin() + 20);
  EXPECT_EQ(tail, (std::vector<std::string>{"nJersey", "nMorale", "nOverall", "nSpeed"}));
  EXPECT_EQ(onTeam->values["nJersey"], std::to_string(jersey));
  // The 18 are the sixteen shared properties, the jersey and the morale. From nOverall on a goalie
  // has 16 more and a skater 19, which makes 34 or 37 in all.
  EXPECT_EQ(onTeam->order.size(), 18u + (goalie ? 16u : 19u));
  League_GetCurrent()->league = nullptr;
}

}  // namespace
