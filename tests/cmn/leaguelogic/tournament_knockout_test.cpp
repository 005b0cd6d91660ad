/*
 * Runs a tournament's knock-out stage against the test database, from the pools to the champion.
 * Calendar period 8 builds the first knock-out round; each period 10 then examines the current
 * round and either waits a day or moves on. The tests drive this by hand: they store game results,
 * advance the day, raise the period and read back the games, trees and events. A replacement
 * ScheduleBrain ranks teams by listing order, so every pairing is known in advance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cmn/league/league_playoffs.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_period_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/league_team_info_writer.h"
#include "cmn/league/records/records_fixture.h"
#include "cmn/leaguelogic/schedule_brain.h"
#include "cmn/leaguelogic/season_modes.h"
#include "platform/events/event_manager.h"
#include "platform/memory/memory.h"
#include "platform/text/date.h"

namespace {

// A null node gives an empty list, so a missing tree shows up as a failed comparison instead of a
// crash.
std::vector<int32_t> teamsOf(const LeagueTeamStructure* node) {
  std::vector<int32_t> teams;
  for (int i = 0; node && i < node->CountTeams(); ++i) teams.push_back(node->GetTeamByIndex(i));
  return teams;
}

// Ranks each pool in the order its teams are listed, so the places are known.
class ListedOrderBrain : public ScheduleBrain {
 public:
  // Rebuilds the pools with at most teamsPerGroup teams each, taken from the front of the list.
  // The query is ignored, so results have no influence on the ranking.
  void RankTeamsInStructure(StatsQuery*, const LeagueTeamStructure& source, LeagueTeamStructure* destination,
                            int32_t teamsPerGroup) override {
    std::vector<LeagueTeamStructure> pools(size_t(source.ChildCount()));
    for (int c = 0; c < source.ChildCount(); ++c) {
      const std::vector<int32_t> teams = teamsOf(source.Child(c));
      pools[size_t(c)].SetName(source.Child(c)->Name());
      pools[size_t(c)].SetTeams(std::min(teamsPerGroup, int32_t(teams.size())), teams.data());
    }
    destination->Clear();
    destination->SetName(source.Name());
    destination->SetChildren(int32_t(pools.size()), pools.data());
  }
};

// The handler is a plain function without an object, so what it records lives at file level and
// must be cleared for each test.
std::vector<int> knockoutEvents;
std::vector<int32_t> knockoutArguments;
// The knock-out's own events: its start (49) and its champion (46).
void recordKnockoutEvent(EventNode* event) {
  if (event->type != 46 && event->type != 49) return;
  knockoutEvents.push_back(event->type);
  // -1 marks an event too short to carry an argument. The bytes are copied out, so the data needs
  // no particular alignment.
  int32_t argument = -1;
  if (event->length >= sizeof argument) std::memcpy(&argument, event->Data(), sizeof argument);
  knockoutArguments.push_back(argument);
}

class TournamentKnockOut : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    for (const char* table : {"'HCSL'", "'TSGL'", "'ATSL'", "'AETL'", "'KSTL'"}) Empty(table);
    // Sixteen team rows cover the largest tournament used here, with the same number in both of
    // the first two fields.
    for (int32_t team = 0; team < 16; ++team)
      Run("insert into 'AETL' set 'AETL'.'XDNI' = %d4 and 'AETL'.'__DI' = %d4 and 'AETL'.'ELBT' = %d4\n", team, team,
          0);
    // The global pointer refers to a member of the fixture, so TearDown has to reset it before the
    // fixture is destroyed.
    ScheduleBrain_Set(&brain);
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    EVMGR_create();
    // Events are queued, and this handler sees them only when a test calls EVMGR_processall.
    EVMGR_get()->AddHandler(recordKnockoutEvent, 0);
    knockoutEvents.clear();
    knockoutArguments.clear();
  }
  void TearDown() override {
    EVMGR_destroy();
    ScheduleBrain_Set(nullptr);
    RecordsTest::TearDown();
  }

  // A tournament of that many teams, as a load of a stored one builds it.
  static void Prepare(LeagueSeasonType5* tournament, int32_t teams) {
    // The team count and the fields below have to be in place before FinishLoad, which builds the
    // tournament from them.
    LeagueStateValueWriter().Write(LEAGUE_STATE_TEAM_COUNT, teams);
    tournament->seasonYear = 2003;
    tournament->phase = LEAGUE_PHASE_REGULAR_SEASON;
    tournament->playoffRound = 0;
    // Months and days count from 0, so this is 21 April 2004.
    tournament->currentDay = DATE_fromymd(nullptr, 2004, 3, 20);
    tournament->FinishLoad();
  }
  static std::vector<LeagueGameRecord> Games() {
    LeagueGameReader reader;
    reader.ReadAllGames();
    // The records are copied because the reader, and its array with it, is gone after the return.
    return std::vector<LeagueGameRecord>(reader.Games(), reader.Games() + reader.Count());
  }
  // The games not yet played end in a home win.
  void PlayHomeWins() {
    const std::vector<LeagueGameRecord> rows = Games();
    // played continues from the previous call, so each game gets one result. It doubles as the
    // game number, which relies on games being numbered in row order from 0.
    for (; played < int32_t(rows.size()); ++played) {
      LeagueGameStats stats{};
      stats.game = played;
      stats.home.values[LeagueStatBlock::SCORE] = 3;
      stats.away.values[LeagueStatBlock::SCORE] = 1;
      ASSERT_EQ(LeagueGameStatsWriter().Insert(stats), TDB_OK);
    }
  }
  // The next day's period 10 after the games so far.
  static void Step(LeagueSeasonType5* tournament) {
    // The day moves first, because the tournament schedules the next examination for the day after
    // the current one.
    tournament->currentDay = uint16_t(tournament->currentDay + 1);
    tournament->OnCalendarEvent(LEAGUE_PLAYOFF_PERIOD);
  }
  static uint16_t Period10Day() {
    uint16_t start = 0, end = 0;
    EXPECT_TRUE(LeaguePeriodReader().ReadPeriod(LEAGUE_PLAYOFF_PERIOD, &start, &end));
    return start;
  }

  ListedOrderBrain brain;
  // Games that already have a result, and so the index of the next one to play.
  int32_t played = 0;
};

}  // namespace

TEST(TournamentRounds, TheKnockOutStartsByTheTeamCount) {
  // Rounds run up to the final in round 4. Four teams begin with the semi-finals in round 3; 8 and
  // 16 both begin in round 2, and other counts have no knock-out.
  const struct {
    int32_t teams, round;
  } cases[] = {{4, 3}, {8, 2}, {16, 2}, {6, 0}, {2, 0}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(LeagueSeasonType5::FirstKnockOutRound(c.teams), c.round) << c.teams;
}

TEST_F(TournamentKnockOut, TheFirstRoundCrossesThePoolsAndPutsTheBetterSeedAtHome) {
  // Pools as the tournament builder lays them out for 4, 8 and 16 teams;
  // listed order is rank order.
  const struct {
    int32_t teams, round;
    std::vector<int32_t> first, second;
  } cases[] = {
      {4, 3, {0, 3}, {1, 2}},              // A [0, 2], B [1, 3]: A1 meets B2, B1 meets A2
      {8, 2, {0, 6, 1, 5}, {7, 2, 4, 3}},  // A [0, 6, 4, 3], B [7, 2, 1, 5]
      {16, 2, {2, 12, 3, 11}, {15, 4, 10, 6}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.teams);
    // The game counts below are for one tournament, so rows of the case before must go.
    Empty("'HCSL'");
    knockoutEvents.clear();
    LeagueSeasonType5 tournament;
    Prepare(&tournament, c.teams);
    tournament.OnCalendarEvent(8);
    EXPECT_EQ(tournament.phase, LEAGUE_PHASE_PLAYOFFS);
    EXPECT_EQ(tournament.playoffRound, c.round);
    EXPECT_EQ(tournament.GetStructure(c.round - 1), nullptr);
    const LeagueTeamStructure* tree = tournament.GetStructure(c.round);
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->ChildCount(), 2);
    EXPECT_EQ(teamsOf(tree->Child(0)), c.first);
    EXPECT_EQ(teamsOf(tree->Child(1)), c.second);
    // One game per pair from the next day, the better seed at home.
    const std::vector<LeagueGameRecord> rows = Games();
    // Eight teams play the first round even when 16 entered, which makes 4 games; a field of four
    // makes 2.
    ASSERT_EQ(rows.size(), size_t(c.teams == 4 ? 2 : 4));
    for (const LeagueGameRecord& game : rows) {
      EXPECT_EQ(game.round, c.round);
      // The group holding the home team is chosen, and the away team must then be found in the
      // same list.
      const std::vector<int32_t>& group =
          std::find(c.first.begin(), c.first.end(), game.home) != c.first.end() ? c.first : c.second;
      const auto home = std::find(group.begin(), group.end(), game.home);
      const auto away = std::find(group.begin(), group.end(), game.away);
      ASSERT_NE(away, group.end()) << "a pair stays within its group";
      // A place in the group list is the seed, so the home team has to stand earlier.
      EXPECT_LT(home, away);
    }
    EXPECT_EQ(Period10Day(), uint16_t(tournament.currentDay + 1));
    EVMGR_processall();
    // Exactly one start event is expected, with no champion yet.
    EXPECT_EQ(knockoutEvents, std::vector<int>{49});
    // Period 8 again changes nothing.
    tournament.OnCalendarEvent(8);
    EXPECT_EQ(Games().size(), rows.size());
  }
}

TEST_F(TournamentKnockOut, TheSemiFinalLosersPlayBesideTheFinalAndASavedTournamentResumes) {
  LeagueSeasonType5 tournament;
  Prepare(&tournament, 8);
  tournament.OnCalendarEvent(8);
  // Nothing played: the round goes on and is examined the next day.
  Step(&tournament);
  EXPECT_EQ(tournament.playoffRound, 2);
  // The examination has moved on by a day, which is what lets the next Step find the round again.
  EXPECT_EQ(Period10Day(), uint16_t(tournament.currentDay + 1));
  PlayHomeWins();
  Step(&tournament);
  ASSERT_EQ(tournament.playoffRound, 3);
  // Home wins carry the better seeds through: 0 and 6 from the first group, 7 and 2 from the
  // second.
  EXPECT_EQ(teamsOf(tournament.GetStructure(3)), (std::vector<int32_t>{0, 6, 7, 2}));

  // Saved in the semi-finals and loaded into a fresh tournament.
  ASSERT_TRUE(tournament.PrepareSave());
  // The new object gets only the stored count and the plain fields; its trees must come from what
  // PrepareSave and the games left in the database.
  LeagueSeasonType5 resumed;
  LeagueStateValueWriter().Write(LEAGUE_STATE_TEAM_COUNT, 8);
  resumed.seasonYear = 2003;
  resumed.phase = tournament.phase;
  resumed.playoffRound = tournament.playoffRound;
  resumed.currentDay = tournament.currentDay;
  ASSERT_TRUE(resumed.FinishLoad());
  for (int32_t round : {2, 3}) {
    SCOPED_TRACE(round);
    ASSERT_NE(resumed.GetStructure(round), nullptr);
    EXPECT_EQ(teamsOf(resumed.GetStructure(round)), teamsOf(tournament.GetStructure(round)));
    EXPECT_EQ(resumed.GetStructure(round)->ChildCount(), 2);
  }
  // The pools have to survive as well as the knock-out rounds.
  EXPECT_EQ(teamsOf(resumed.GetStructure(0)), teamsOf(tournament.GetStructure(0)));

  PlayHomeWins();
  // Storing results adds no games, so this counts the quarter-finals and semi-finals, and rows
  // from this index on are new.
  const size_t before = Games().size();
  Step(&resumed);
  ASSERT_EQ(resumed.playoffRound, 4);
  const std::vector<LeagueGameRecord> rows = Games();
  ASSERT_EQ(rows.size(), before + 2);
  // The losers 6 and 2 first, then the final of 0 and 7 a day later.
  EXPECT_EQ(rows[before].round, 4);
  EXPECT_EQ(rows[before].home, 6);
  EXPECT_EQ(rows[before].away, 2);
  EXPECT_EQ(rows[before + 1].home, 0);
  EXPECT_EQ(rows[before + 1].away, 7);
  EXPECT_EQ(teamsOf(resumed.GetStructure(4)), (std::vector<int32_t>{0, 7}));

  // The start event is delivered and dropped here, so that only the champion's event can follow.
  EVMGR_processall();
  knockoutEvents.clear();
  knockoutArguments.clear();
  PlayHomeWins();
  Step(&resumed);
  EXPECT_EQ(resumed.phase, LEAGUE_PHASE_SEASON_OVER);
  EVMGR_processall();
  ASSERT_EQ(knockoutEvents, std::vector<int>{46});
  // The final is 0 at home to 7, and every home team wins.
  EXPECT_EQ(knockoutArguments[0], 0) << "the final's winner is the champion";
  // Over: a further period 10 does nothing.
  Step(&resumed);
  // A finished tournament must not schedule another round.
  EXPECT_EQ(Games().size(), rows.size());
}
