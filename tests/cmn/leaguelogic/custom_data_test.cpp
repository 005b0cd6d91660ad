/*
 * Checks the lists offered for custom players and teams, and the brain that edits one player and
 * one team in buffers. A buffer is filled and saved, which assigns an id. EnterPlayer or EnterTeam
 * then reloads the created entries and returns their number, and an entry is edited or deleted by
 * its position among them. Saving while editing updates the same rows instead of adding new ones.
 * The tests of the whole cycle leave the league first and read back through another brain, a
 * cleared buffer or the roster and arena readers.
 */
#include "cmn/leaguelogic/custom_data_brain.h"

#include <cstring>
#include <string>

#include "cmn/league/records/league_arena.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/leaguelogic/custom_data_lists.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "platform/math/runtime_rand.h"

namespace {

// Sizes typed from the lists' table.
TEST(CustomDataLists, CountsTextsAndSounds) {
  EXPECT_EQ(CustomData_NickNameCount(), 50);
  EXPECT_EQ(CustomData_CountryCount(), 82);
  EXPECT_EQ(CustomData_CityCount(), 131);
  EXPECT_EQ(CustomData_ChantCount(), 9);
  EXPECT_EQ(CustomData_PeriodHornCount(), 21);
  EXPECT_EQ(CustomData_PrefabNameCount(), 211);
  // The getters share one signature, so a single loop can test the last valid index, the first one
  // past the end and a negative one for each list.
  struct Case {
    bool (*get)(int32_t, const char**);
    int32_t count;
  };
  for (const Case& c : {Case{CustomData_GetNickName, 50}, Case{CustomData_GetCountryName, 82},
                        Case{CustomData_GetCityName, 131}, Case{CustomData_GetChantName, 9},
                        Case{CustomData_GetGoalHornName, 32}, Case{CustomData_GetPeriodHornName, 21},
                        Case{CustomData_GetPrefabName, 211}}) {
    // Starts as null, so the empty string expected after a failed call must have been written by
    // the getter.
    const char* text = nullptr;
    EXPECT_TRUE(c.get(c.count - 1, &text));
    EXPECT_GT(std::strlen(text), 0u);
    EXPECT_FALSE(c.get(c.count, &text));
    EXPECT_STREQ(text, "");
    EXPECT_FALSE(c.get(-1, &text));
  }
  EXPECT_EQ(CustomData_GetPrefabNameSound(211), 211) << "past the list the index comes back";
  EXPECT_NE(CustomData_GetPrefabNameSound(210), 210);
  EXPECT_NE(CustomData_GetCitySound(0), CustomData_GetCitySound(1));
}

TEST(CustomDataLists, AHeadTypeKeyOutsideTheTableIsKeptAsTheCustomKey) {
  const int16_t known = CustomData_GetHeadTypeKey(3);
  EXPECT_EQ(CustomData_FindHeadType(known), 3);
  // A key that is not in the table gives -1, and index -1 gives 31000 in turn, so the custom head
  // type survives both directions.
  EXPECT_EQ(CustomData_FindHeadType(int16_t(31000)), -1);
  EXPECT_EQ(CustomData_GetHeadTypeKey(-1), 31000);
  EXPECT_EQ(CustomData_HeadTypeValue(int16_t(31000)), 31000) << "saved unchanged";
  EXPECT_NE(CustomData_HeadTypeValue(known), known);
  // An index past the table gives -1 as its key, unlike index -1, which stands for the custom key.
  EXPECT_EQ(CustomData_GetHeadTypeKey(51), -1);
}

class CustomDataTest : public RosterFixtureTest {};

TEST_F(CustomDataTest, NewPlayerDefaultsAndTheirValues) {
  // Seeded before the brain is built, so that random defaults repeat from run to run. The jersey
  // and head are checked by range and not by value.
  RUNTIME_srand(3);
  CustomDataBrain brain;
  CustomPlayerBuffer& p = brain.Player();
  EXPECT_STREQ(p.city, "Vancouver");
  EXPECT_EQ(p.nationality, 5);
  struct Case {
    int32_t kind, expected;
  };
  for (const Case& c : {Case{3, 0}, Case{6, 1}, Case{9, 1985}, Case{13, 72}, Case{14, 190}, Case{11, -1}}) {
    // The marker exposes a kind that reports success without writing a value.
    int32_t out = -7;
    EXPECT_EQ(brain.GetPlayerValue(c.kind, &out), CUSTOM_OK) << c.kind;
    EXPECT_EQ(out, c.expected) << c.kind;
  }
  int32_t jersey = 0;
  brain.GetPlayerValue(2, &jersey);
  EXPECT_GE(jersey, 2);
  EXPECT_LE(jersey, 41);
  int32_t head = 0;
  brain.GetPlayerValue(12, &head);
  // The default head is one from the table, not a custom key.
  EXPECT_GE(CustomData_FindHeadType(int16_t(head)), 0);
  int32_t out = 0;
  EXPECT_EQ(brain.GetPlayerValue(5, &out), CUSTOM_UNKNOWN_KIND);
  EXPECT_EQ(brain.GetPlayerValue(2, nullptr), CUSTOM_NO_OUTPUT);
  // Byte fields have their own numbering: kind 15 exists here and 14 does not.
  EXPECT_EQ(brain.GetPlayerByteField(15, &out), CUSTOM_OK);
  EXPECT_EQ(out, 1);
  EXPECT_EQ(brain.GetPlayerByteField(14, &out), CUSTOM_UNKNOWN_KIND);

  p.position = LEAGUE_POSITION_GOALIE;
  p.freeAgent = 0;
  // Resetting is not the same as building a new brain: position and free agent flag survive, and
  // the nationality becomes 0 instead of the initial 5.
  brain.ResetPlayer();
  EXPECT_EQ(p.position, LEAGUE_POSITION_GOALIE);
  EXPECT_EQ(p.freeAgent, 0);
  EXPECT_EQ(p.nationality, 0);
}

TEST_F(CustomDataTest, SalaryFollowsTheOverall) {
  CustomDataBrain brain;
  int32_t overall = -1, salary = -1;
  brain.ComputeSalaryAndOverall(&overall, &salary);
  EXPECT_EQ(overall, 0);
  // Ratings of zero still earn 300000; the salary does not start from nothing.
  EXPECT_EQ(salary, 300000);
  for (uint8_t& r : brain.Player().ratings) r = 49;
  // Penalty and injury are entered inverted: 0 stands for 49.
  brain.Player().ratings[SkaterRating::PENA - 1] = brain.Player().ratings[SkaterRating::INJU - 1] = 0;
  brain.ComputeSalaryAndOverall(&overall, &salary);
  EXPECT_EQ(overall, 49);
  EXPECT_EQ(salary, 12000000);
}

TEST_F(CustomDataTest, AClonedPlayerKeepsWhatFitsTerminated) {
  LeaguePlayerRecord shipped{};
  LeaguePlayerInfoReader().ReadPlayerShipped(0, &shipped);
  // With an empty last name the search by name below would prove nothing.
  ASSERT_GT(std::strlen(shipped.lastName), 0u);
  CustomDataBrain brain;
  CustomPlayerBuffer& p = brain.Player();
  // The buffer may be shorter than the shipped name, so the name is cut to what fits with its
  // terminator. The search must still find the player by the shortened name.
  std::snprintf(p.firstName, sizeof p.firstName, "%.*s", int(sizeof p.firstName - 1), shipped.firstName);
  std::snprintf(p.lastName, sizeof p.lastName, "%.*s", int(sizeof p.lastName - 1), shipped.lastName);
  EXPECT_EQ(brain.FindPlayerIdByName(), CUSTOM_NAME_TAKEN);
  // Fills the city without leaving a terminator, so the clone has to write one itself.
  std::memset(p.city, 'x', sizeof p.city);
  ASSERT_TRUE(brain.ClonePlayer());
  EXPECT_EQ(std::string(p.lastName), std::string(shipped.lastName).substr(0, CUSTOM_NAME_CHARS - 1));
  EXPECT_LT(std::strlen(p.city), size_t(CUSTOM_NAME_CHARS)) << "terminated inside the buffer";
  std::snprintf(p.lastName, sizeof p.lastName, "Nobodyatall");
  // CUSTOM_OK means that no player has this name, and then there is nothing to clone.
  EXPECT_EQ(brain.FindPlayerIdByName(), CUSTOM_OK);
  EXPECT_FALSE(brain.ClonePlayer());
}

// A new skater saved through the created-data writer, found again among the
// created players, read back whole into the buffer, and deleted.
TEST_F(CustomDataTest, ASavedPlayerReadsBackAndIsDeleted) {
  LeaveLeague();
  CustomDataBrain brain;
  // The number of created players before saving is also the position, counted from 0, at which the
  // new one is expected.
  const int32_t before = brain.EnterPlayer();
  CustomPlayerBuffer& p = brain.Player();
  std::snprintf(p.firstName, sizeof p.firstName, "Aurel");
  std::snprintf(p.lastName, sizeof p.lastName, "Quenby");
  std::snprintf(p.city, sizeof p.city, "Colvane");
  p.position = 2;
  p.height = 74;
  p.weight = 201;
  // Different values for each rating reveal any that are swapped on the way to the table and back.
  for (int e = 0; e < LEAGUE_PLAYER_RATING_COUNT; ++e) p.ratings[e] = uint8_t(10 + e);
  // The rating constants count from 1 and the array from 0. This entry is set to 0 and is compared
  // with the others after the read.
  p.ratings[SkaterRating::UNUSED7 - 1] = 0;
  // Entered inverted on the page's 0..16 scale.
  p.ratings[SkaterRating::PENA - 1] = 5;
  p.ratings[SkaterRating::INJU - 1] = 7;
  p.headKey = int16_t(30123);  // outside the table: saved as it is
  // A copy is needed because p refers to the brain's own buffer, which ClearPlayer and EditPlayer
  // overwrite.
  const CustomPlayerBuffer saved = p;
  ASSERT_EQ(brain.SavePlayer(), CUSTOM_OK);
  // Saving has put the new id into the buffer; it is kept here because the buffer is cleared next.
  const int32_t id = p.playerId;
  EXPECT_TRUE(FreeAgentPool().FindPlayer(id) >= 0) << "a player without a team is a free agent";

  // Whatever EditPlayer shows after this must come from the tables, not from the values typed
  // above.
  brain.ClearPlayer();
  // Entering again reloads the list, which the position used below depends on.
  ASSERT_EQ(brain.EnterPlayer(), before + 1);
  const int32_t n = before;
  const char* last = nullptr;
  ASSERT_TRUE(brain.GetCreatedPlayerField(n, 1, &last, nullptr));
  EXPECT_STREQ(last, "Quenby");
  ASSERT_TRUE(brain.EditPlayer(n));
  EXPECT_STREQ(p.firstName, saved.firstName);
  EXPECT_STREQ(p.city, saved.city);
  EXPECT_EQ(p.position, saved.position);
  EXPECT_EQ(p.height, saved.height);
  EXPECT_EQ(p.weight, saved.weight);
  EXPECT_EQ(p.headKey, 30123);
  EXPECT_EQ(p.freeAgent, 1);
  EXPECT_EQ(p.editing, 1);
  for (int e = 0; e < LEAGUE_PLAYER_RATING_COUNT; ++e) EXPECT_EQ(p.ratings[e], saved.ratings[e]) << "rating " << e + 1;

  // Edited and saved again: the rows change in place.
  p.weight = 188;
  EXPECT_EQ(brain.SavePlayerRows(), CUSTOM_OK);
  EXPECT_EQ(p.editing, 0);
  // The count is unchanged, so the second save did not add another player.
  ASSERT_EQ(brain.EnterPlayer(), before + 1);
  ASSERT_TRUE(brain.EditPlayer(n));
  EXPECT_EQ(p.weight, 188);

  // Takes the position in the entered list, not the player's id.
  EXPECT_EQ(brain.DeletePlayer(n), CUSTOM_OK);
  EXPECT_EQ(brain.EnterPlayer(), before);
  EXPECT_LT(FreeAgentPool().FindPlayer(id), 0);
}

TEST_F(CustomDataTest, APlayerSavedOntoATeamJoinsItAndCannotBeDeleted) {
  LeaveLeague();
  CustomDataBrain brain;
  const int32_t before = brain.EnterPlayer();
  // A new RosterBrain is built for each question, so the answer after the save is not taken from a
  // roster loaded before it.
  const int32_t players = RosterBrain(0).GetPlayerCount();
  CustomPlayerBuffer& p = brain.Player();
  std::snprintf(p.firstName, sizeof p.firstName, "Tamsin");
  std::snprintf(p.lastName, sizeof p.lastName, "Vorley");
  // Set before saving: the save itself puts the player on team 0 and keeps him out of the free
  // agents.
  p.teamId = 0;
  ASSERT_EQ(brain.SavePlayer(), CUSTOM_OK);
  EXPECT_EQ(RosterBrain(0).GetPlayerCount(), players + 1);
  EXPECT_GE(RosterBrain(0).FindPositionById(p.playerId), 0);
  EXPECT_LT(FreeAgentPool().FindPlayer(p.playerId), 0);
  ASSERT_EQ(brain.EnterPlayer(), before + 1);
  // The refusal leaves the player in place, so the next EnterPlayer still counts him.
  EXPECT_EQ(brain.DeletePlayer(before), CUSTOM_NOT_FREE_AGENT);
  EXPECT_EQ(brain.EnterPlayer(), before + 1);
}

class CustomTeamTest : public RosterFixtureTest {
 protected:
  // The fixture's valid team's first players: skaters of rows 0..17, goalies 18, 19, 22.
  void fill(CustomDataBrain& brain, int skaters, int goalies) {
    WriteTeam(ValidTeam(), 5);
    RosterBrain team(5);
    for (int32_t pos = 0; pos < team.GetPlayerCount(); ++pos) {
      const bool goalie = team.GetPosition(pos) == LEAGUE_POSITION_GOALIE;
      // Refers to the matching parameter, which thus counts down the players still wanted. It
      // drops after a successful add, and reaching 0 skips the remaining players of that kind.
      int& left = goalie ? goalies : skaters;
      if (left > 0 && brain.AddPlayerToCustomTeam(team.GetPlayerId(pos)) == CUSTOM_OK) --left;
    }
  }
  // The created team of that name among the entered ones, -1 when none.
  static int32_t findCreatedTeam(const CustomDataBrain& brain, int32_t teams, const char* wanted) {
    // The number of teams must come from EnterTeam on the same brain, since that call loads the
    // list searched here.
    for (int32_t i = 0; i < teams; ++i) {
      const char* name = nullptr;
      if (brain.GetCreatedTeamText(i, 0, &name) && std::string(name) == wanted) return i;
    }
    return -1;
  }
};

TEST_F(CustomTeamTest, SavingNeedsEighteenSkatersAndTwoGoalies) {
  struct Case {
    int skaters, goalies;
    int32_t expected;
  };
  // Both rosters have at least 20 players (17 + 3 and 20 + 1), so it is the split between skaters
  // and goalies that is refused, not the size.
  for (const Case& c : {Case{17, 3, CUSTOM_TOO_FEW_SKATERS}, Case{20, 1, CUSTOM_TOO_FEW_GOALIES}}) {
    // A new brain for each case starts with an empty roster.
    CustomDataBrain brain;
    fill(brain, c.skaters, c.goalies);
    EXPECT_EQ(brain.GetTeamRosterStatus(LEAGUE_POSITION_GOALIE), c.goalies);
    EXPECT_EQ(brain.SaveTeam(), c.expected);
    EXPECT_EQ(brain.Team().teamId, -1) << "nothing written";
  }
}

TEST_F(CustomTeamTest, AFortyFirstPlayerIsRefusedAndRemovalClosesTheGap) {
  CustomDataBrain brain;
  for (int32_t i = 0; i < CUSTOM_ROSTER_PLAYERS; ++i) ASSERT_EQ(brain.AddPlayerToCustomTeam(5000 + i), CUSTOM_OK);
  EXPECT_EQ(brain.AddPlayerToCustomTeam(6000), CUSTOM_ROSTER_FULL);
  EXPECT_EQ(brain.RosterSize(), 40);
  int32_t id = 0;
  // With 40 players the valid entries are 0 to 39.
  EXPECT_FALSE(brain.GetCustomRosterEntry(40, &id, nullptr));
  EXPECT_TRUE(brain.RemovePlayerFromCustomTeam(5003));
  // The id is already gone, so a second removal reports false and the size stays at 39.
  EXPECT_FALSE(brain.RemovePlayerFromCustomTeam(5003));
  EXPECT_EQ(brain.RosterSize(), 39);
  // Player 5003 was entry 3; the ones behind moved up, so 5004 went from entry 4 to 3.
  ASSERT_TRUE(brain.GetCustomRosterEntry(3, &id, nullptr));
  EXPECT_EQ(id, 5004);
}

TEST_F(CustomTeamTest, ASavedTeamReadsBackWithValidLines) {
  CustomDataBrain brain;
  fill(brain, 20, 3);
  std::snprintf(brain.Team().name, sizeof brain.Team().name, "Harbour Lynx");
  int32_t value = 0;
  EXPECT_EQ(brain.GetTeamValue(1, &value), CUSTOM_OK);
  EXPECT_EQ(value, 265);
  EXPECT_EQ(brain.GetTeamValue(26, &value), CUSTOM_UNKNOWN_KIND);
  EXPECT_EQ(brain.GetTeamValue(1, nullptr), CUSTOM_NO_OUTPUT);
  ASSERT_EQ(brain.SaveTeam(), CUSTOM_OK);
  const int32_t team = brain.Team().teamId;
  ASSERT_GE(team, 0);
  // Built after the save, so it loads the roster that was written.
  RosterBrain saved(team);
  ASSERT_EQ(saved.GetPlayerCount(), 23);
  for (int32_t n = 0; n < 23; ++n) {
    int32_t id = -1;
    ASSERT_TRUE(brain.GetCustomRosterEntry(n, &id, nullptr));
    // Looked up by id, so the test does not depend on the order in which the saved roster keeps
    // its players.
    EXPECT_GE(saved.FindPositionById(id), 0) << id;
  }
  // The test entered a plain list of players and no lines; the saved team must have valid ones all
  // the same.
  EXPECT_EQ(RosterLineBuilder(team).Validate(), ROSTER_CHECK_VALID);

}

// Outside a league, as the pages work: a team of a shipped team's players is
// saved, entered and edited again, then deleted with its roster.
TEST_F(CustomTeamTest, ACreatedTeamIsEnteredEditedAndDeleted) {
  LeaveLeague();
  CustomDataBrain brain;
  {
    const RosterBrain shipped(0);
    int skaters = 0, goalies = 0;
    for (int32_t pos = 0; pos < shipped.GetPlayerCount(); ++pos) {
      const bool goalie = shipped.GetPosition(pos) == LEAGUE_POSITION_GOALIE;
      // Skips a player whose kind is complete: two goalies or eighteen skaters, the smallest
      // roster that SaveTeam accepts.
      if ((goalie ? goalies : skaters) >= (goalie ? 2 : 18)) continue;
      ASSERT_EQ(brain.AddPlayerToCustomTeam(shipped.GetPlayerId(pos)), CUSTOM_OK);
      ++(goalie ? goalies : skaters);
    }
    // Shows a shipped team with too few players here, before it could look like a failure of
    // SaveTeam.
    ASSERT_EQ(skaters, 18);
    ASSERT_EQ(goalies, 2);
  }
  std::snprintf(brain.Team().name, sizeof brain.Team().name, "Harbour Lynx");
  ASSERT_EQ(brain.SaveTeam(), CUSTOM_OK);
  const int32_t team = brain.Team().teamId;

  // A second brain knows nothing of the first one's buffer, so what it shows has been read from
  // the tables.
  CustomDataBrain again;
  const int32_t teams = again.EnterTeam();
  const int32_t n = findCreatedTeam(again, teams, "Harbour Lynx");
  ASSERT_GE(n, 0);
  const char* text = nullptr;
  EXPECT_FALSE(again.GetCreatedTeamText(n, 4, &text));
  ASSERT_TRUE(again.EditTeam(n));
  EXPECT_EQ(again.Team().teamId, team);
  EXPECT_EQ(again.Team().editing, 1);
  EXPECT_EQ(again.RosterSize(), 20);
  EXPECT_EQ(again.GetTeamRosterStatus(LEAGUE_POSITION_GOALIE), 2);
  int32_t first = -1;
  // Noted before the deletion, so the player can be looked for among the free agents afterwards.
  ASSERT_TRUE(again.GetCustomRosterEntry(0, &first, nullptr));
  // Takes no position: it deletes the team that EditTeam loaded.
  EXPECT_EQ(again.DeleteTeam(), CUSTOM_OK);
  EXPECT_EQ(again.EnterTeam(), teams - 1);
  EXPECT_EQ(RosterBrain(team).GetPlayerCount(), 0);
  EXPECT_GE(FreeAgentPool().FindPlayer(first), 0) << "its players are free agents";
}

// A created team's arena row is written with the team, changed in place by
// the update of an edited team, and deleted with it.
TEST_F(CustomTeamTest, ACreatedTeamKeepsOneArenaRowFromSaveToDelete) {
  LeaveLeague();
  // The row counts below are exact, so arena rows already in the database must go first.
  for (const char* table : {"'NERA'", "'ERAC'"}) Empty(table);
  CustomDataBrain brain;
  {
    const RosterBrain shipped(0);
    // Eighteen skaters and two goalies of a shipped team.
    for (int32_t pos = 0; pos < shipped.GetPlayerCount() && brain.RosterSize() < 20; ++pos) {
      // The brain keeps the count itself: goalies are asked for by position, and skaters are the
      // rest of the roster.
      const int32_t goalies = brain.GetTeamRosterStatus(LEAGUE_POSITION_GOALIE);
      const bool room = shipped.GetPosition(pos) == LEAGUE_POSITION_GOALIE ? goalies < 2
                                                                           : brain.RosterSize() - goalies < 18;
      if (room) {
        ASSERT_EQ(brain.AddPlayerToCustomTeam(shipped.GetPlayerId(pos)), CUSTOM_OK);
      }
    }
  }
  std::snprintf(brain.Team().name, sizeof brain.Team().name, "Harbour Lynx");
  std::snprintf(brain.Team().city, sizeof brain.Team().city, "Portmere");
  ASSERT_EQ(brain.SaveTeam(), CUSTOM_OK);
  const int32_t team = brain.Team().teamId;
  LeagueArenaRecord arena{};
  LeagueArenaInfoReader().ReadTeamArena(team, &arena);
  // The arena takes the name and city typed for the team.
  EXPECT_STREQ(arena.name, "Harbour Lynx");
  EXPECT_STREQ(arena.city, "Portmere");
  EXPECT_GT(arena.MAXA, 0);
  EXPECT_EQ(CountRows("ERAC"), 1);

  CustomDataBrain again;
  const int32_t teams = again.EnterTeam();
  const int32_t n = findCreatedTeam(again, teams, "Harbour Lynx");
  // Editing the entry loads its id, which makes the SaveTeam below an update of that team.
  ASSERT_TRUE(again.EditTeam(n));
  EXPECT_STREQ(again.Team().city, "Portmere");
  std::snprintf(again.Team().city, sizeof again.Team().city, "Northwick");
  ASSERT_EQ(again.SaveTeam(), CUSTOM_OK) << "an update while editing";
  EXPECT_EQ(again.Team().teamId, team) << "the same team, not a new one";
  EXPECT_EQ(again.EnterTeam(), teams);
  LeagueArenaInfoReader().ReadTeamArena(team, &arena);
  EXPECT_STREQ(arena.city, "Northwick");
  EXPECT_EQ(CountRows("ERAC"), 1);
  // An update of too small a roster writes nothing.
  int32_t id = -1;
  for (int i = 0; i < 3; ++i) {
    // Entry 0 is read anew each time, because a removal moves the next player into it. Whoever the
    // three are, 17 players remain, too few for eighteen skaters.
    ASSERT_TRUE(again.GetCustomRosterEntry(0, &id, nullptr));
    ASSERT_TRUE(again.RemovePlayerFromCustomTeam(id));
  }
  EXPECT_EQ(again.UpdateTeam(), CUSTOM_TOO_FEW_SKATERS);
  // The refused update leaves the stored roster at 20, although the buffer is down to 17.
  EXPECT_EQ(RosterBrain(team).GetPlayerCount(), 20);

  EXPECT_EQ(again.DeleteTeam(), CUSTOM_OK);
  EXPECT_EQ(CountRows("ERAC"), 0);
  // A table kind of -1 means that the team has no arena link any more, so the link went together
  // with the row.
  EXPECT_EQ(LeagueArenaInfoReader::ReadArenaLink(team).tableKind, -1);
}

}  // namespace
