/*
 * Makes leagues from a LeagueSettings and checks that the tables, the save file and the loaded
 * league agree with what was asked for. The fixture fills in settings for 30 teams, and the tests
 * vary the roster source, the schedule length or the league type. For the round trips a league is
 * created in the current holder, destroyed, and loaded again after its table data has been
 * overwritten, so that the result must come from the file. Custom rosters pass through a shared,
 * reference-counted team table that the tests fill before creation and release afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "cmn/league/league_holder.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/leaguelogic/league_team_table.h"
#include "cmn/leaguelogic/season_modes.h"
#include "posted_events.h"
#include "platform/events/event_manager.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/text/named_value_list.h"

namespace {

constexpr int TEAMS = 30;
constexpr int USER_TEAM = 3;
// Placed in custom rosters to show that an id without a player is passed over.
constexpr int32_t UNKNOWN_ID = 99999;


// What a test compares between the league made and the league loaded back.
struct LeagueView {
  int32_t teamCount;
  std::vector<int32_t> flags;
  std::vector<std::string> names;
  std::vector<std::vector<int32_t>> rosters;  // shipped ids of each team's league players
  int32_t states[3];
  int32_t rules[13];

  // Compares member by member, arrays included, so a field added above joins the round-trip check
  // by itself.
  bool operator==(const LeagueView&) const = default;
};

class Creation : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    FILELOC_initfolders();
    // The league files are written here, so the folder has to exist before a test creates a
    // league.
    std::filesystem::create_directories(FILELOC_makepath(FILELOC_DB, false));
    settings.selection.count = TEAMS;
    for (int i = 0; i < TEAMS; ++i) {
      // League team i is shipped team i, which lets the tests compare names and rosters at the
      // same index.
      settings.selection.teams[i] = i;
      settings.selection.computerFlags[i] = i == USER_TEAM ? 0 : 1;
    }
    // The levels run 0, 1, 2, 3, 0 and so on, so neighbouring rules differ and a shift by one
    // place would show.
    for (int k = 0; k < 13; ++k) settings.ruleLevels.Set(k, k % 4);
    // Three different values, read back through the state types 26, 27 and 30, so that mixing them
    // up is noticed.
    settings.state26 = 4;
    settings.state27 = 5;
    settings.state30 = 6;
  }
  void TearDown() override {
    // Removes a league that a test left in the holder, while the base fixture is still up.
    League_DestroyCurrent(League_GetCurrent());
    RecordsTest::TearDown();
  }

  // The shipped ids of a shipped team's players whose dressed value is 0 or 1.
  std::vector<int32_t> ShippedRoster(int32_t team) {
    LeagueTeamRoster roster{};
    roster.selection = 2;
    LeagueRosterInfoReader().ReadShippedRoster(team, &roster);
    std::vector<int32_t> ids;
    // Roster rows hold player indexes, resolved through the shipped links here and through the
    // league links in View. Comparing the ids behind them makes the two rosters comparable.
    for (int i = 0; i < roster.playerCount; ++i) ids.push_back(LeaguePlayerLinks_ReadShipped(roster.playerIndex[i]).id);
    return ids;
  }

  // Takes the count, team numbers and flags from the League object but names, rosters, states and
  // rules from the tables, so a view covers both places a league's data lives in.
  LeagueView View(League* league) {
    LeagueView view{};
    view.teamCount = league->teamCount;
    LeagueTeamInfoReader teams;
    for (int i = 0; i < league->teamCount; ++i) {
      EXPECT_EQ(league->teams[i], i);
      view.flags.push_back(league->computerFlags[i]);
      LeagueTeamRecord team{};
      teams.ReadTeam(i, &team);
      view.names.push_back(team.fullName);
      LeagueTeamRoster roster{};
      // The same selection as in ShippedRoster; a different one could leave players out of only
      // one of the two lists.
      roster.selection = 2;
      LeagueRosterInfoReader().ReadRoster(i, &roster);
      std::vector<int32_t> ids;
      for (int j = 0; j < roster.playerCount; ++j) ids.push_back(LeaguePlayerLinks_ReadLeague(roster.playerIndex[j]).id);
      view.rosters.push_back(ids);
    }
    LeagueStateValueReader state;
    const int types[3] = {26, 27, 30};
    for (int i = 0; i < 3; ++i) state.Read(types[i], &view.states[i]);
    RuleLevelSet rules;
    LeagueRulesReader().ReadLevels(&rules);
    for (int k = 0; k < 13; ++k) view.rules[k] = rules.Get(k);
    return view;
  }

  LeagueSettings settings;
};

TEST_F(Creation, ASeasonOfTheDefaultTeamsIsMadeSavedAndLoadedBackTheSame) {
  std::vector<std::string> shippedNames;
  std::vector<std::vector<int32_t>> shippedRosters;
  {
    LeagueTeamInfoReader teams;
    for (int i = 0; i < TEAMS; ++i) {
      LeagueTeamRecord team{};
      teams.ReadTeamBase(i, &team);
      shippedNames.push_back(team.fullName);
      shippedRosters.push_back(ShippedRoster(i));
      // Guards the comparison below, where two empty rosters would otherwise count as equal.
      ASSERT_GE(shippedRosters.back().size(), 20u) << i;
    }
  }

  struct Case {
    int32_t source;
    std::vector<int> events;
  };
  // Only the roster database source is expected to post roster events, and in the order 6, 8, 7.
  for (const Case& c : {Case{LEAGUE_ROSTERS_SHIPPED, {}}, Case{LEAGUE_ROSTERS_ROSTER_DB, {6, 8, 7}},
                        Case{LEAGUE_ROSTERS_CUSTOM, {}}}) {
    SCOPED_TRACE(c.source);
    settings.rosterSource = c.source;
    if (c.source == LEAGUE_ROSTERS_CUSTOM) {
      // The league logic's table: each team's players, then an id no player has.
      LeagueTeamTable* table = LeagueTeamTable_Get();
      table->Clear();
      for (int i = 0; i < TEAMS; ++i) {
        std::vector<int32_t> ids = shippedRosters[size_t(i)];
        ids.push_back(UNKNOWN_ID);
        table->AddTeam(ids);
      }
    }
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    EVMGR_create();
    EVMGR_get()->AddHandler(recordPostedEvent, 0);
    postedEvents().clear();

    LeagueHolder* holder = League_GetCurrent();
    League* league = League_Create(holder, LEAGUE_TYPE_SEASON);
    ASSERT_NE(league, nullptr);
    ASSERT_TRUE(league->CreateFromSettings("Created", settings));
    std::vector<int> rosterEvents;
    // Creation may post events of other types; only the three roster types are compared, in their
    // original order.
    for (int type : postedEvents())
      if (type == 6 || type == 7 || type == 8) rosterEvents.push_back(type);
    EXPECT_EQ(rosterEvents, c.events);
    EVMGR_destroy();
    if (c.source == LEAGUE_ROSTERS_CUSTOM) LeagueTeamTable_Release();

    const LeagueView made = View(league);
    ASSERT_EQ(made.teamCount, TEAMS);
    EXPECT_EQ(made.names, shippedNames);
    // One expectation serves all three sources, because the custom table repeats the shipped
    // rosters and its extra unknown id must leave no trace.
    EXPECT_EQ(made.rosters, shippedRosters);
    for (int i = 0; i < TEAMS; ++i) EXPECT_EQ(made.flags[size_t(i)], i == USER_TEAM ? 0 : 1) << i;
    EXPECT_EQ(std::vector<int32_t>(made.states, made.states + 3), (std::vector<int32_t>{4, 5, 6}));
    for (int k = 0; k < 13; ++k) EXPECT_EQ(made.rules[k], k % 4) << k;
    EXPECT_TRUE(std::filesystem::exists(FILELOC_makepath(FILELOC_DB, false) + "Created.sea"));

    ASSERT_TRUE(League_DestroyCurrent(holder));
    // Spoils the stored team count, so the 30 teams in the loaded league have to come from the
    // file.
    LeagueStateValueWriter().Write(LEAGUE_STATE_TEAM_COUNT, 0);
    ASSERT_TRUE(League_CreateAndLoad(holder, LEAGUE_TYPE_SEASON, "Created"));
    EXPECT_TRUE(View(holder->league) == made);
    ASSERT_TRUE(League_DestroyCurrent(holder));
  }
}

TEST_F(Creation, TheSettingsNameTheModeAndWhereTheTypeHasThemScheduleLengthAndUserTeam) {
  // Only the main season names its schedule length; the franchise plays 82
  // games and names its user team too.
  const struct {
    int32_t type;
    // Indexes 0, 1 and 2 give a season 29, 58 and 82 games. The 7 shows that an index beyond them
    // ends up at 82.
    int32_t lengthIndex;
    int mode, length;  // length -1: not written
    bool user;
  } cases[] = {
      {LEAGUE_TYPE_SEASON, 0, 1, 29, false},      {LEAGUE_TYPE_SEASON, 1, 1, 58, false},
      {LEAGUE_TYPE_SEASON, 2, 1, 82, false},      {LEAGUE_TYPE_SEASON, 7, 1, 82, false},
      {LEAGUE_TYPE_FRANCHISE, 0, 2, 82, true},    {LEAGUE_TYPE_TWO_CONFERENCES, 1, 6, -1, false},
      {LEAGUE_TYPE_TOURNAMENT, 2, 7, -1, false},  {LEAGUE_TYPE_6, 0, 4, -1, false},
      {LEAGUE_TYPE_7, 0, 3, -1, false},           {LEAGUE_TYPE_8, 0, 5, -1, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.lengthIndex);
    settings.scheduleLengthIndex = c.lengthIndex;
    // These leagues never enter the current holder, so the test owns them and deletes them itself.
    std::unique_ptr<League> league(LeagueSeason_Create(c.type));
    ASSERT_NE(league, nullptr);
    NamedValueList list;
    league->CollectNewLeagueTables(&list, settings);
    // The -1 doubles as the expected length where the name is absent, so a failed GetInt must
    // leave its output alone.
    int mode = 0, length = -1, user = -1;
    EXPECT_TRUE(list.GetInt("MODE", &mode));
    EXPECT_EQ(list.GetInt("SCHEDULE LENGTH", &length), c.length >= 0);
    EXPECT_EQ(list.GetInt("USER TEAM", &user), c.user);
    EXPECT_EQ(mode, c.mode);
    EXPECT_EQ(length, c.length);
    if (c.user) {
      EXPECT_EQ(user, USER_TEAM);
    }
    // Read back into a league of defaults.
    std::unique_ptr<League> other(LeagueSeason_Create(c.type));
    ASSERT_NE(other, nullptr);
    other->ReadSettings(list);
    if (c.length >= 0) {
      EXPECT_EQ(other->scheduleLength, c.length);
    }
    if (c.user) {
      EXPECT_EQ(other->userTeam, USER_TEAM);
    }
    list.Free();
  }
}

TEST_F(Creation, ShortAndMediumLeaguesAreMadeSavedAndLoadedWithTheirOwnSchedules) {
  const struct {
    int32_t index;
    int32_t length;
    const char* name;
  } cases[] = {{0, 29, "Short"}, {1, 58, "Medium"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    settings.scheduleLengthIndex = c.index;
    LeagueHolder* holder = League_GetCurrent();
    League* league = League_Create(holder, LEAGUE_TYPE_SEASON);
    ASSERT_NE(league, nullptr);
    ASSERT_TRUE(league->CreateFromSettings(c.name, settings));
    // A game serves two teams, so the short schedule has 30 x 29 / 2 = 435 rows and the medium one
    // 30 x 58 / 2 = 870.
    EXPECT_EQ(CountRows("HCSL"), TEAMS * c.length / 2);
    EXPECT_EQ(league->scheduleLength, c.length);
    ASSERT_TRUE(League_DestroyCurrent(holder));

    // Another league's schedule in the tables; the load brings back its own.
    NamedValueList other;
    other.SetInt("MODE", 1);
    other.SetInt("SCHEDULE LENGTH", 82);
    dbManager::Get()->CreateLeagueTables(other);
    other.Free();
    // Makes sure the foreign schedule of 1230 games really is in place, or the check after loading
    // would prove nothing.
    ASSERT_EQ(CountRows("HCSL"), TEAMS * 82 / 2);
    ASSERT_TRUE(League_CreateAndLoad(holder, LEAGUE_TYPE_SEASON, c.name));
    EXPECT_EQ(CountRows("HCSL"), TEAMS * c.length / 2);
    EXPECT_EQ(holder->league->scheduleLength, c.length);
    ASSERT_TRUE(League_DestroyCurrent(holder));
  }
}

TEST_F(Creation, CustomRostersEnterTheTables) {
  LeagueTeamTable* table = LeagueTeamTable_Get();
  const std::vector<int32_t> first = ShippedRoster(0);
  // The unknown id comes first, so skipping it must neither end the list nor leave a gap: the two
  // real players are expected at positions 0 and 1.
  table->AddTeam({UNKNOWN_ID, first[0], first[1]});
  table->AddTeam({first[2]});
  // Only the first two entries of the 30-team selection count now, matching the two teams in the
  // table.
  settings.selection.count = 2;
  settings.rosterSource = LEAGUE_ROSTERS_CUSTOM;
  League* league = League_Create(League_GetCurrent(), LEAGUE_TYPE_SEASON);
  ASSERT_TRUE(league->CreateFromSettings("Small", settings));
  ASSERT_EQ(league->teamCount, 2);
  // The rows enter undressed; the line builder then dresses whom it can.
  LeagueTeamRoster roster{};
  roster.selection = 2;
  LeagueRosterInfoReader().ReadRoster(0, &roster);
  ASSERT_EQ(roster.playerCount, 2) << "the unknown id is passed over";
  EXPECT_EQ(LeaguePlayerLinks_ReadLeague(roster.playerIndex[0]).id, first[0]);
  EXPECT_EQ(LeaguePlayerLinks_ReadLeague(roster.playerIndex[1]).id, first[1]);
  // Creation took and released a reference of its own: the test's is the last.
  LeagueTeamTable_Release();
  // With the last reference gone, this call gets a fresh, empty table. It takes a reference again,
  // hence the release that follows.
  EXPECT_EQ(LeagueTeamTable_Get()->TeamCount(), 0);
  LeagueTeamTable_Release();
}

}  // namespace
