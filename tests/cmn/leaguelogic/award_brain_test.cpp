#include "cmn/leaguelogic/award_brain.h"

#include <cstring>
#include <memory>
#include <string>

#include "cmn/leaguelogic/stats_fixture.h"
#include "cmn/leaguelogic/stats_query.h"

namespace {

// Every slot starts with a marker the picks must replace or keep.
class MarkedBrain : public AwardBrain {
 public:
  MarkedBrain() {
    for (AwardCandidate& slot : slots) {
      slot.playerKey = -7;
      std::strcpy(slot.name, "unchanged");
    }
  }
};

class Awards : public StatsFixture {
 protected:
  // The highest value of a column over the players of a group.
  static int32_t Highest(int32_t group, int column) {
    std::unique_ptr<StatsQuery> players(StatsQuery_Create(STATS_QUERY_PLAYERS, YEAR, 0));
    players->SetFilter(STATS_FILTER_POSITION, group);
    int32_t high = INT32_MIN;
    for (int32_t r = 0; r < players->GetRowCount(); ++r) high = std::max(high, players->Value(r, column));
    return high;
  }
  // The column's value of the player with that id in the season's query.
  static int32_t ValueOf(int32_t playerId, int column) {
    std::unique_ptr<StatsQuery> players(StatsQuery_Create(STATS_QUERY_PLAYERS, YEAR, 0));
    for (int32_t group : {0, 3}) {
      players->SetFilter(STATS_FILTER_POSITION, group);
      for (int32_t r = 0; r < players->GetRowCount(); ++r)
        if (players->Value(r, 43) == playerId) return players->Value(r, column);
    }
    return INT32_MIN;
  }
};

TEST_F(Awards, ASeasonsPicksGoToItsLeaders) {
  MarkedBrain brain;
  brain.PickRegularSeasonAwards(YEAR);
  for (int slot : {4, 5, 6, 12, 15, 16}) {
    SCOPED_TRACE(slot);
    EXPECT_STREQ(brain.Candidate(slot).teamName, "NoTeam");
    EXPECT_NE(brain.Candidate(slot).playerKey, -7);
    EXPECT_STRNE(brain.Candidate(slot).name, "unchanged");
  }
  // The most goals, winners and plus-minus among the skaters.
  EXPECT_EQ(ValueOf(brain.Candidate(4).secondValue, 49), Highest(0, 49));
  EXPECT_EQ(ValueOf(brain.Candidate(15).secondValue, 51), Highest(0, 51));
  EXPECT_EQ(ValueOf(brain.Candidate(16).secondValue, 47), Highest(0, 47));
  // Team slots: no player, the team's own name.
  for (int slot : {1, 17}) {
    EXPECT_EQ(brain.Candidate(slot).playerKey, -1) << slot;
    EXPECT_GE(brain.Candidate(slot).team, 0) << slot;
    EXPECT_STRNE(brain.Candidate(slot).teamName, "NoTeam") << slot;
  }
}

// A player slot's key, its second value and its name are one player's: the
// award row stores the key as the player's id beside the label of id and name.
TEST_F(Awards, APlayerSlotsKeyAndNameAreOnePlayers) {
  MarkedBrain brain;
  brain.PickRegularSeasonAwards(YEAR);
  brain.PickPlayoffAwards(YEAR);
  std::unique_ptr<StatsQuery> players(StatsQuery_Create(STATS_QUERY_PLAYERS, YEAR, 0));
  int checked = 0;
  for (int slot = 0; slot < AWARD_SLOTS; ++slot) {
    const AwardCandidate& c = brain.Candidate(slot);
    if (c.playerKey < 0) continue;
    SCOPED_TRACE(slot);
    EXPECT_EQ(c.playerKey, c.secondValue);
    bool found = false;
    for (int32_t group : {0, 3})
      for (int32_t r = 0, n = (players->SetFilter(STATS_FILTER_POSITION, group), players->GetRowCount()); r < n; ++r) {
        if (players->Value(r, 43) != c.playerKey) continue;
        StatsCell first, last;
        players->GetRow(r, 1, &first);
        players->GetRow(r, 0, &last);
        EXPECT_EQ(std::string(c.name), std::string(first.text) + " " + last.text);
        found = true;
      }
    EXPECT_TRUE(found) << c.playerKey;
    ++checked;
  }
  EXPECT_GE(checked, 8);
}

TEST_F(Awards, SlotsWhoseConditionNobodyMeetsStayAsTheyWere) {
  // A season without statistics: nobody's assists or goals fall below a
  // share of no games, and no goalie value beats the skaters' 0.
  MarkedBrain brain;
  brain.PickRegularSeasonAwards(YEAR + 5);
  for (int slot : {7, 13, 14}) {
    EXPECT_EQ(brain.Candidate(slot).playerKey, -7) << slot;
    EXPECT_STREQ(brain.Candidate(slot).name, "unchanged") << slot;
  }
}

TEST_F(Awards, PlayoffLeadersAndTheirBestPlayer) {
  MarkedBrain brain;
  brain.PickPlayoffAwards(YEAR);
  std::unique_ptr<StatsQuery> standings(StatsQuery_Create(STATS_QUERY_STANDINGS, YEAR, 1));
  standings->Sort(88, 1, 2);
  ASSERT_GT(standings->GetRowCount(), 0);
  EXPECT_EQ(brain.Candidate(0).team, standings->Value(0, 9));
  EXPECT_EQ(brain.Candidate(0).playerKey, -1);
  for (int slot : {2, 3}) EXPECT_GE(brain.Candidate(slot).team, 0) << slot;
  // Slot 9: a player of the champion's team.
  EXPECT_EQ(brain.Candidate(9).team, brain.Candidate(0).team);
  EXPECT_STREQ(brain.Candidate(9).teamName, "NoTeam");
}

TEST(AwardSlots, FillingFromRowsOutOfRangeChangesNothing) {
  StatsQuery empty;
  MarkedBrain brain;
  brain.FillPlayerSlot(4, empty, 0);
  brain.FillTeamSlot(1, empty, -1);
  brain.FillPlayerSlot(AWARD_SLOTS, empty, 0);
  EXPECT_STREQ(brain.Candidate(4).name, "unchanged");
  EXPECT_EQ(brain.Candidate(1).playerKey, -7);
}

}  // namespace
