/*
 * Checks RosterBrain, the editing view of one team's roster, against rows that the fixture writes
 * to the league tables. Most tests write a team, build a brain on it, edit or question it and
 * compare the answers with the block it works on. Brains of the same team share one counted block,
 * so a test that wants to see stored data must first let the earlier brain go out of scope. The
 * fixture fails a test that ends with a block still held.
 */
#include <gtest/gtest.h>

#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/league_season_play.h"
#include "roster_fixture.h"
#include "cmn/league/records/league_state_values.h"
#include "tdb/engine.h"

namespace {

// Undressed skaters of every position, then goalies.
std::vector<FixtureRow> Skaters(int32_t skaters, int32_t goalies) {
  // Positions run 0, 1, 2, 3 in turn and 4 is a goalie, so the first goalie stands at roster
  // position `skaters`. Tests use that to aim at a goalie or to injure one.
  std::vector<FixtureRow> rows;
  for (int32_t i = 0; i < skaters; ++i) rows.push_back({i % 4, 0, 20});
  for (int32_t i = 0; i < goalies; ++i) rows.push_back({4, 0, 20});
  return rows;
}

}  // namespace

// Suite names carry "RosterBrain" for the test runner's selection.
class RosterBrainBlocks : public RosterFixtureTest {};

TEST_F(RosterBrainBlocks, TwoBrainsOfATeamShareOneBlockUntilTheLastIsDestroyed) {
  WriteTeam(ValidTeam());
  // The pointer lets the test choose when the first brain dies, after the second has already left
  // its scope.
  auto first = std::make_unique<RosterBrain>(FIXTURE_TEAM);
  {
    RosterBrain second(FIXTURE_TEAM);
    EXPECT_EQ(second.Block(), first->Block());
    EXPECT_EQ(RosterBrain_Blocks().count, 1);
    EXPECT_EQ(first->Block()->referenceCount, 2);
    second.SetJersey(0, 77);
    EXPECT_EQ(first->GetJersey(0), 77) << "an edit through one brain is seen by the other";
  }
  EXPECT_EQ(RosterBrain_Blocks().count, 1);
  EXPECT_EQ(first->Block()->referenceCount, 1);
  // The last reference frees the block, after which the cache has nothing for the team.
  first.reset();
  EXPECT_EQ(RosterBrain_Blocks().count, 0);
  EXPECT_EQ(RosterBrain_FindCachedRoster(FIXTURE_TEAM), nullptr);
}

TEST_F(RosterBrainBlocks, EveryRowIsReadBackWithItsRecord) {
  WriteTeam(ValidTeam());
  RosterBrain brain(FIXTURE_TEAM);
  // The valid team holds forwards at 0 to 11, defencemen at 12 to 17, dressed goalies at 18 and
  // 19, and the undressed spares at 20 to 22.
  ASSERT_EQ(brain.GetPlayerCount(), 23);
  EXPECT_EQ(brain.CountGoalies(), 3);
  EXPECT_EQ(brain.CountSkaters(), 20);
  EXPECT_EQ(brain.Block()->goalieCount, 3);
  EXPECT_EQ(brain.Block()->goalies[0], 18);
  EXPECT_EQ(brain.GetPlayerId(18), FIXTURE_FIRST_INDEX + 18);
  EXPECT_EQ(brain.FindPositionById(FIXTURE_FIRST_INDEX + 21), 21);
  EXPECT_EQ(brain.FindPositionById(1), -1);
  // Six dressed defencemen and the spare at 21 make seven.
  EXPECT_EQ(brain.CountAtPosition(3), 7);
  EXPECT_EQ(brain.CountDressedAtPosition(3), 6);
  EXPECT_TRUE(brain.IsCreatedPlayer(0));
  char name[8] = {};
  brain.GetLastName(3, name, sizeof name);
  EXPECT_STREQ(name, "Last3");
  EXPECT_EQ(brain.GetLineEntry(LINE_SC1, 1), 1);
  EXPECT_EQ(brain.GetLineEntry(LINE_GOAL, 1), 19);
  // An unknown line kind answers -1, as an empty slot does.
  EXPECT_EQ(brain.GetLineEntry(19, 0), -1);
  // The second pair is made of positions 14 and 15; 12 belongs to the first pair, and 40 lies past
  // the end of the roster arrays.
  EXPECT_TRUE(brain.IsOnLine(LINE_D2, 14));
  EXPECT_FALSE(brain.IsOnLine(LINE_D2, 12));
  EXPECT_FALSE(brain.IsOnLine(LINE_D2, 40));
}

TEST_F(RosterBrainBlocks, AFullRosterRefusesAddPlayer) {
  // Forty players fill every position of the roster.
  WriteTeam(Skaters(40, 0));
  LeaguePlayerRecord extra{};
  extra.position = 1;
  // The player has to exist as a league record before a roster can take him; index 6000 is clear
  // of those the fixture hands out from 5000 on.
  ASSERT_TRUE(LeaguePlayerContractWriter().InsertLeaguePlayer(&extra, 6000, 6000, true));
  RosterBrain brain(FIXTURE_TEAM);
  EXPECT_FALSE(brain.AddPlayer(6000));
  EXPECT_EQ(brain.GetPlayerCount(), 40);
  // Removal closes the gap, so the free place is the last one, 39, and the added player lands
  // there undressed.
  EXPECT_TRUE(brain.RemovePlayer(0));
  ASSERT_TRUE(brain.AddPlayer(6000));
  EXPECT_EQ(brain.GetPlayerCount(), 40);
  EXPECT_EQ(brain.GetPlayerId(39), 6000);
  EXPECT_FALSE(brain.IsDressed(39));
  EXPECT_EQ(brain.Block()->skaterCount, 40);
}

TEST_F(RosterBrainBlocks, CanRemovePlayerKeepsNineteenSkatersAndThreeGoalies) {
  struct Case {
    int32_t skaters, goalies, injuredSkaters, pos;
    bool allowed;
    int32_t error;
  };
  // The error tells which group is short: 1 for skaters, 2 for goalies, 0 when the removal is
  // allowed. Only players fit to play count, and the check asks for one more than the 18 and 2 a
  // valid roster needs, so the removal still leaves enough.
  const Case cases[] = {
      {19, 3, 0, 0, true, 0},    // 19 available skaters: one may go
      {18, 3, 0, 0, false, 1},   // 18: refused
      {20, 3, 2, 5, false, 1},   // 20 listed, 18 available
      {19, 3, 0, 19, true, 0},   // 3 available goalies: one may go
      {19, 2, 0, 19, false, 2},  // 2: refused
  };
  for (const Case& c : cases) {
    std::vector<FixtureRow> rows = Skaters(c.skaters, c.goalies);
    // Status 7 makes a player unavailable while he keeps his place on the roster.
    for (int32_t i = 0; i < c.injuredSkaters; ++i) rows[size_t(i)].status = 7;
    WriteTeam(rows);
    RosterBrain brain(FIXTURE_TEAM);
    const int32_t available = c.skaters - c.injuredSkaters;
    EXPECT_EQ(brain.CountAvailableSkaters(), available);
    EXPECT_EQ(brain.CanRemovePlayer(c.pos), c.allowed) << c.skaters << " " << c.goalies;
    EXPECT_EQ(brain.LastError(), c.error) << c.skaters << " " << c.goalies;
  }
}

// The league plays a roster with 18 skaters and 2 goalies who may play: an
// injured goalie leaves one, and the roster is not valid.
TEST_F(RosterBrainBlocks, ARosterIsValidWithEighteenSkatersAndTwoGoaliesWhoMayPlay) {
  const struct {
    int32_t skaters, goalies, injuredSkaters, injuredGoalies;
    bool valid;
  } cases[] = {{18, 2, 0, 0, true}, {18, 3, 0, 1, true}, {18, 2, 0, 1, false},
               {19, 2, 1, 0, true}, {18, 2, 1, 0, false}, {38, 2, 0, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.skaters << "/" << c.goalies << " " << c.injuredSkaters << "/"
                                    << c.injuredGoalies);
    std::vector<FixtureRow> rows = Skaters(c.skaters, c.goalies);
    for (int32_t i = 0; i < c.injuredSkaters; ++i) rows[size_t(i)].status = 7;
    // Goalies follow the skaters in the rows, so their injuries start at index c.skaters.
    for (int32_t i = 0; i < c.injuredGoalies; ++i) rows[size_t(c.skaters + i)].status = 7;
    WriteTeam(rows);
    const RosterBrain brain(FIXTURE_TEAM);
    EXPECT_EQ(brain.CountAvailableGoalies(), c.goalies - c.injuredGoalies);
    EXPECT_EQ(League_RosterIsValid(brain), c.valid);
  }
}

TEST_F(RosterBrainBlocks, AFailedRosterWriteLeavesErrorFourAndTheBlockUnchanged) {
  WriteTeam(ValidTeam());
  RosterBrain brain(FIXTURE_TEAM);
  // This is a copy by value; the block itself is shared and would change along with the brain.
  const RosterBlock before = *brain.Block();
  // The row is gone from the table behind the brain's back: the delete fails.
  Run("delete from 'SORL' where 'SORL'.'XDNI' = %d4\n", FIXTURE_FIRST_INDEX + 5);
  // The delete must succeed before the block is touched, otherwise the brain and the table would
  // disagree about the roster.
  EXPECT_FALSE(brain.RemovePlayer(5));
  EXPECT_EQ(brain.LastError(), ROSTER_ERROR_WRITE_REFUSED);
  EXPECT_EQ(std::memcmp(&before.roster, &brain.Block()->roster, sizeof before.roster), 0);
  EXPECT_EQ(brain.GetPlayerCount(), 23);
  // The refusal does not block later edits: position 6 still has its row and can go.
  EXPECT_TRUE(brain.RemovePlayer(6));
  EXPECT_EQ(brain.GetPlayerCount(), 22);
  EXPECT_EQ(brain.GetPlayerId(6), FIXTURE_FIRST_INDEX + 7) << "later positions move down";
}

TEST_F(RosterBrainBlocks, NextFreeJerseyStepsByTwoAndWraps) {
  struct Case {
    std::vector<int32_t> used;
    int32_t wish, expected;
  };
  // A free wish is returned as it is. A taken one moves in steps of two, keeping odd or even: 49
  // goes up past 51 to 53, while 97 goes down past 95 and 93 to 91.
  const Case cases[] = {
      {{97, 95, 93}, 97, 91}, {{98}, 98, 96},     {{2}, 2, 4},         {{10}, 11, 11},
      {{49, 51, 97}, 49, 53}, {{97, 99, 1}, 97, 95}, {{47, 49}, 47, 51},
      {{45, 47, 49, 51, 53, 55, 57, 59, 61, 63, 65, 67, 69, 71, 73, 75, 77, 79, 81, 83, 85, 87, 89, 91, 93, 95, 97},
       45, 1},  // upward past 98 wraps to 1
      {{6, 4, 2}, 6, 8},
  };
  for (const Case& c : cases) {
    std::vector<FixtureRow> rows;
    for (int32_t jersey : c.used) rows.push_back({1, 0, 20, false, {}, NONE, jersey});
    WriteTeam(rows);
    RosterBrain brain(FIXTURE_TEAM);
    EXPECT_EQ(brain.NextFreeJersey(c.wish), c.expected) << c.wish;
  }
  // Downward past 0 wraps to 97 or 98.
  {
    std::vector<FixtureRow> rows;
    // All even numbers from 52 down to 2 are taken, so the search from 52 runs off the lower end
    // and goes on at 98.
    for (int32_t jersey = 52; jersey >= 2; jersey -= 2) rows.push_back({1, 0, 20, false, {}, NONE, jersey});
    WriteTeam(rows);
    RosterBrain brain(FIXTURE_TEAM);
    EXPECT_EQ(brain.NextFreeJersey(52), 98);
  }
}

TEST_F(RosterBrainBlocks, FixDuplicateJerseysRenumbersTheLowerOverallOrTheEarlierOnATie) {
  WriteTeam({{1, 0, 30, false, {}, NONE, 12}, {2, 0, 20, false, {}, NONE, 12},   // the second is lower
             {1, 0, 25, false, {}, NONE, 70}, {2, 0, 25, false, {}, NONE, 70}}); // a tie: the first moves
  RosterBrain brain(FIXTURE_TEAM);
  brain.FixDuplicateJerseys();
  // The player rated 30 keeps 12 and the one rated 20 steps up to 14. Of the two rated 25, the
  // earlier gives up 70 and steps down to 68.
  EXPECT_EQ(brain.GetJersey(0), 12);
  EXPECT_EQ(brain.GetJersey(1), 14);
  EXPECT_EQ(brain.GetJersey(2), 68);
  EXPECT_EQ(brain.GetJersey(3), 70);
}

TEST_F(RosterBrainBlocks, GetLineEntrySkipsAFlaggedUndressedPlayer) {
  // Both players carry the flag for the same slot, but only the second is dressed, so the answer
  // is 1 and not the first match.
  WriteTeam({{0, 0, 20, false, {{LINE_SC1, 1}}}, {0, 0, 20, true, {{LINE_SC1, 1}}}});
  RosterBrain brain(FIXTURE_TEAM);
  EXPECT_EQ(brain.GetLineEntry(LINE_SC1, 1), 1);
  brain.SetDressed(1, 0);
  // With neither player dressed, the slot counts as empty although it had two flagged players.
  EXPECT_EQ(brain.GetLineEntry(LINE_SC1, 1), -1);
}

TEST_F(RosterBrainBlocks, ARecordReadOutsideALeagueHasItsLeagueValuesZero) {
  LeaveLeague();
  // The default data's team 0 read from the shipped tables.
  RosterBrain brain(FIXTURE_TEAM);
  ASSERT_GT(brain.GetPlayerCount(), 20);
  EXPECT_EQ(brain.LeagueType(), 1);
  for (int32_t pos = 0; pos < brain.GetPlayerCount(); ++pos) {
    const LeaguePlayerRecord& r = brain.Block()->players[pos];
    EXPECT_EQ(r.money, 0);
    EXPECT_EQ(r.contractYears, 0);
    EXPECT_EQ(r.morale, 0);
    EXPECT_EQ(r.conditionKind, 0);
    for (int8_t m : r.modifiers) EXPECT_EQ(m, 0);
  }
}

TEST_F(RosterBrainBlocks, CopyPlayerInfoFillsTheElementsInTheRecordsOrder) {
  // One skater and one goalie, since the copy arranges their rating elements differently.
  WriteTeam({{1, 0, 20}, {4, 0, 20}});
  RosterBrain brain(FIXTURE_TEAM);
  // Distinct stored values: element e holds e + 1 (the overall 0).
  RosterBlock* block = RosterBrain_FindCachedRoster(FIXTURE_TEAM);
  for (int pos = 0; pos < 2; ++pos)
    for (int e = 0; e < 24; ++e) block->players[pos].SetRatingElement(e, uint8_t(e + 1));
  block->roster.captaincy[1][1] = 1;
  // The element each copy element comes from, at level 0: -1 for zero.
  const int skater[24] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23};
  // For a goalie, elements 7, 17 and 18 come out as zero, and 13 and 19 repeat element 0. Element
  // 13 of the copy is thus 1, where a skater's is 14.
  const int goalie[24] = {0, 1, 2, 3, 4, 5, 6, -1, 8, 9, 10, 11, 12, 0, 14, 15, 16, -1, -1, 0, 20, 21, 22, 23};
  for (int pos = 0; pos < 2; ++pos) {
    LeaguePlayerRecord copy{};
    ASSERT_TRUE(brain.CopyPlayerInfo(pos, &copy, 0));
    const int* from = pos == 0 ? skater : goalie;
    for (int e = 0; e < 24; ++e) EXPECT_EQ(copy.RatingElement(e), from[e] < 0 ? 0 : from[e] + 1) << pos << " " << e;
    // The fixture numbers players from 1 when a row names no jersey.
    EXPECT_EQ(copy.jersey, pos + 1);
    EXPECT_EQ(copy.alternateCopy, pos == 1);
    EXPECT_EQ(copy.captainCopy, 0);
  }
  LeaguePlayerRecord untouched{};
  EXPECT_FALSE(brain.CopyPlayerInfo(2, &untouched, 0));
  // This pairs with the RosterBrain_FindCachedRoster call above; the fixture's TearDown fails if a
  // block is still held.
  RosterBrain_ReleaseBlock(FIXTURE_TEAM);
}

TEST_F(RosterBrainBlocks, CaptaincyIsSetMovedAndFound) {
  WriteTeam(Skaters(6, 0));
  int32_t a = 0, b = 0;
  {
    RosterBrain brain(FIXTURE_TEAM);
    // Zero is also a real position, so FindCaptain alone cannot tell "no captain" from a captain
    // at position 0; IsCaptain can. The alternates use -1 for none.
    EXPECT_EQ(brain.FindCaptain(), 0) << "none answers 0";
    brain.FindAlternateCaptains(&a, &b);
    EXPECT_EQ(a, -1);
    EXPECT_EQ(b, -1);
    brain.SetCaptain(3);
    brain.SetAlternateCaptains(1, 4);
    EXPECT_EQ(brain.FindCaptain(), 3);
    brain.SetCaptain(5);
    EXPECT_EQ(brain.FindCaptain(), 5);
    EXPECT_FALSE(brain.IsCaptain(3)) << "setting a captain clears the old one";
    // Both alternates are replaced at once: 1 and 4 lose the role, 2 gains it and -1 leaves the
    // second place empty.
    brain.SetAlternateCaptains(2, -1);
    ASSERT_TRUE(brain.SaveAndReload());
  }
  // The first brain is gone by now and its block with it, so these answers come from the saved
  // tables.
  RosterBrain brain(FIXTURE_TEAM);
  EXPECT_EQ(brain.FindCaptain(), 5);
  brain.FindAlternateCaptains(&a, &b);
  EXPECT_EQ(a, 2);
  EXPECT_EQ(b, -1);
}

TEST_F(RosterBrainBlocks, SettersRefusePositionsAndSlotsOutsideTheRoster) {
  WriteTeam(Skaters(3, 0));
  RosterBrain brain(FIXTURE_TEAM);
  // Three players occupy positions 0 to 2, so 3 is the first position refused.
  EXPECT_FALSE(brain.SetDressed(3, 1));
  EXPECT_FALSE(brain.SetDressed(-1, 1));
  EXPECT_FALSE(brain.SetLineEntry(LINE_SC1, 3, 0)) << "a slot past the kind's count";
  EXPECT_FALSE(brain.SetLineEntry(19, 0, 0));
  EXPECT_FALSE(brain.SetLineEntry(LINE_SC1, 0, 40));
  // The goalie line has slots 0 and 1 only.
  EXPECT_FALSE(brain.MoveLineSlot(LINE_GOAL, 2, 0, 1));
  EXPECT_FALSE(brain.MoveLineSlot(LINE_GOAL, 0, 0, 39));
  EXPECT_FALSE(brain.ClearLineSlot(LINE_HERO, 5));
  EXPECT_FALSE(brain.SetCaptainFlag(40, 1));
  // Slot 4 is the last one this kind has, and the edit must set exactly that slot's flag in the
  // row of position 2.
  EXPECT_TRUE(brain.SetLineEntry(LINE_HERO, 4, 2));
  EXPECT_EQ(brain.Block()->roster.lines[2][54], 1);
}

TEST_F(RosterBrainBlocks, LeagueValuesAreSavedAndReadBack) {
  WriteTeam(Skaters(2, 0));
  {
    RosterBrain brain(FIXTURE_TEAM);
    brain.SetStatus(1, 6, 300);
    brain.SetModifierValue(1, 2, 5);
    brain.SetMoneyAndYears(1, 3, 1234560);
    // Modifier 4 is out of range and is refused without spoiling the values already set.
    EXPECT_FALSE(brain.SetModifierValue(1, 4, 5));
    // The count is taken right before the save, so that only the save's own statements are
    // measured.
    const TdbStatistics before = TDB_Statistics();
    ASSERT_TRUE(brain.SavePlayersAndReload());
    // One write for the rows, two replacing the top salary's state row.
    EXPECT_EQ(TDB_Statistics().writeStatements - before.writeStatements, 3u);
  }
  int32_t top = 0;
  // Saving also raises the league's stored highest salary, here to the 1234560 just given.
  ASSERT_TRUE(LeagueStateValueReader().Read(LEAGUE_STATE_HIGHEST_MONEY, &top));
  EXPECT_EQ(top, 1234560);
  RosterBrain brain(FIXTURE_TEAM);
  EXPECT_EQ(brain.GetStatus(1), 6);
  // Status 6 keeps a player out just as status 7 does.
  EXPECT_FALSE(brain.IsAvailable(1));
  EXPECT_EQ(brain.GetModifier(1, 2), 5);
  EXPECT_EQ(brain.Block()->players[1].money, 1234560);
  EXPECT_EQ(brain.Block()->players[1].contractYears, 3);
}
