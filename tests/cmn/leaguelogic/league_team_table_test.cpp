/*
 * Fills small LeagueTeamTable objects in memory and checks what they answer. One table keeps
 * player entries read by entry and kind, values kept for a team's slot, and lists of player ids by
 * team. Each test builds its own table, fills it through the Add or Set calls and then queries it,
 * so nothing carries over from one test to the next.
 */
#include "cmn/leaguelogic/league_team_table.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

LeaguePlayerRecord skater() {
  LeaguePlayerRecord r{};
  std::strcpy(r.firstName, "Oskar");
  std::strcpy(r.lastName, "Brenn");
  r.playerIndex = 4711;
  r.position = 3;
  r.height = 74;
  r.weight = 205;
  r.hand = 1;
  r.jersey = 44;
  r.birthMonth = 6;
  r.skates = 9;
  r.morale = -12;
  r.source = 1;
  r.overall = 40;
  // Each rating holds its one-based place, so an expected rating of 5 means that ratings[4] was
  // read.
  for (int e = 1; e <= LEAGUE_PLAYER_RATING_COUNT; ++e) r.ratings[e - 1] = uint8_t(e);
  return r;
}

TEST(LeagueTeamTable, EntriesAnswerEveryKindTheyHold) {
  LeagueTeamTable table;
  table.AddEntry(2, skater(), 7);
  LeaguePlayerRecord goalie = skater();
  goalie.position = LEAGUE_POSITION_GOALIE;
  goalie.firstName[0] = '\0';
  // This is the second entry for team 2, so its place on the team, kind 17, is 1.
  table.AddEntry(2, goalie);
  const struct {
    int32_t entry;
    int kind;
    int32_t number;
    const char* text;  // null: a number
  } cases[] = {
      {0, 0, 0, "Brenn"},
      {0, 1, 0, "Oskar"},
      {0, 2, 0, "O. Brenn"},
      {0, 3, 74, nullptr},
      {0, 5, 3, nullptr},
      {0, 6, 205, nullptr},
      {0, 7, 1, nullptr},
      {0, 8, 44, nullptr},
      {0, 10, 40, nullptr},
      {0, 11, 1, nullptr},   // skater speed
      {0, 12, 5, nullptr},   // shot power
      {1, 12, 5, nullptr},   // goalie glove high
      {1, 14, 11, nullptr},  // rebound control
      {0, 16, 2, nullptr},   // the team slot
      {0, 17, 0, nullptr},   // the place on the team
      {1, 17, 1, nullptr},
      {0, 18, 7, nullptr},
      {0, 19, 6, nullptr},
      {0, 30, 9, nullptr},
      {0, 33, 6, nullptr},  // sub-ratings 6, 1, 2, 4, 5, 7
      {0, 34, 1, nullptr},
      {0, 38, 7, nullptr},
      {0, 39, -12, nullptr},
      {0, 43, 4711, nullptr},
      {0, 80, 1, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.entry << " kind " << c.kind);
    LeagueTeamValue value;
    // A refused kind ends the test here, because value would then hold no answer to compare.
    ASSERT_TRUE(table.GetTeamValue(c.entry, c.kind, &value));
    EXPECT_EQ(value.isText, c.text != nullptr);
    if (c.text) {
      EXPECT_EQ(value.text, c.text);
    } else {
      EXPECT_EQ(value.number, c.number);
    }
  }
  LeagueTeamValue initial;
  ASSERT_TRUE(table.GetTeamValue(1, 2, &initial));
  EXPECT_EQ(initial.text, "Brenn") << "no first name: no initial";
}

TEST(LeagueTeamTable, OutOfRangeLeavesTheAnswerAlone) {
  LeagueTeamTable table;
  table.AddEntry(0, skater());
  LeagueTeamValue value;
  // A number set beforehand shows that a refused query writes nothing into the result.
  value.number = 99;
  // The first two pairs join a valid kind to a bad entry, the last two a valid entry to an unknown
  // kind.
  for (const auto& [entry, kind] : {std::pair{-1, 43}, std::pair{1, 43}, std::pair{0, 4}, std::pair{0, 99}}) {
    EXPECT_FALSE(table.GetTeamValue(entry, kind, &value)) << entry << " " << kind;
    EXPECT_EQ(value.number, 99);
  }
  EXPECT_FALSE(table.GetTeamValue(0, 43, nullptr));
  EXPECT_EQ(table.PlayerId(0), 4711);
  EXPECT_EQ(table.PlayerId(1), -1);
}

TEST(LeagueTeamTable, SlotsFindTheirTeamsAndHoldFortyValues) {
  LeagueTeamTable table;
  table.SetSlotTeam(0, 12);
  table.SetSlotTeam(29, 40);
  EXPECT_EQ(table.SlotOf(12), 0);
  EXPECT_EQ(table.SlotOf(40), 29);
  EXPECT_EQ(table.SlotOf(13), -1);
  // Values are addressed by team id, not by slot. Index 39 is the last of the forty, so 40 is
  // refused.
  EXPECT_TRUE(table.SetSlotValue(40, 39, 5));
  EXPECT_FALSE(table.SetSlotValue(40, 40, 5));
  EXPECT_FALSE(table.SetSlotValue(13, 0, 5));
  EXPECT_EQ(table.SlotValue(40, 39), 5);
  // Team 12 has a slot but nothing stored, and team 13 has no slot. Both read 0, so SlotOf is what
  // tells them apart.
  EXPECT_EQ(table.SlotValue(12, 39), 0);
  EXPECT_EQ(table.SlotValue(13, 0), 0);
}

TEST(LeagueTeamTable, TeamsListTheirPlayersInOrder) {
  LeagueTeamTable table;
  table.AddTeam({5, 6, 7});
  table.AddTeam({});
  table.AddTeam({9});
  EXPECT_EQ(table.TeamCount(), 3);
  // PlayerValue is the index of the last player, not a count: three players give 2, an empty team
  // or a missing one gives -1.
  EXPECT_EQ(table.PlayerValue(0), 2);
  EXPECT_EQ(table.PlayerValue(1), -1);
  EXPECT_EQ(table.PlayerValue(3), -1);
  EXPECT_EQ(table.TeamPlayerId(0, 2), 7);
  EXPECT_EQ(table.TeamPlayerId(2, 0), 9);
  EXPECT_EQ(table.TeamPlayerId(0, 3), -1);
  table.Clear();
  EXPECT_EQ(table.TeamCount(), 0);
  EXPECT_EQ(table.EntryCount(), 0);
}

}  // namespace
