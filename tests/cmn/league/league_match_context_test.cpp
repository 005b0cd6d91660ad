/*
 * Checks that filling a match context gives a rostered skater the year figures of the season or of
 * the playoffs, as the league's playoff round decides. The fixture stores one row of each kind for
 * the same player. The test then rosters that player, fills a fresh setup and sees that the hook
 * is called with that same setup.
 */
#include <gtest/gtest.h>

#include "cmn/gameinterface/league_match_setup.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/records_fixture.h"

namespace {

constexpr int32_t PLAYER = 40;

class ContextSeason : public FakeLeague {
 public:
  ContextSeason() : FakeLeague(true) {}
  void AfterMatchContext(ILeagueMatchSetUp* setUp) override { after = setUp; }
  ILeagueMatchSetUp* after = nullptr;
};

class MatchContext : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    Empty("'SSPL'");
    Empty("'SPPL'");
    // Seven goals in the season, three in the playoffs of 2003.
    for (int32_t kind : {0, 1}) {
      LeaguePlayerStats stats{};
      stats.Reset();
      stats.kind = kind;
      stats.playerIndex = PLAYER;
      stats.year = 2003;
      stats.gamesPlayed = 1;
      stats.goals = kind == 0 ? 7 : 3;
      ASSERT_EQ(LeaguePlayerStatsWriter().Write(stats, LEAGUE_STATS_SKATER), TDB_OK);
    }
  }
};

TEST_F(MatchContext, ThePhaseChoosesTheYearFiguresAndTheSeasonModeFollows) {
  struct Case {
    int32_t round, goals;
  };
  // Round 0 gives the 7 goals of the kind 0 row and round 3 the 3 goals of the kind 1 row. Round
  // -1 gives 0 although both rows exist.
  for (const Case& c : {Case{0, 7}, Case{3, 3}, Case{-1, 0}}) {
    SCOPED_TRACE(c.round);
    ContextSeason season;
    season.seasonYear = 2003;
    season.playoffRound = c.round;
    LeagueMatchSetUp fresh;
    fresh.SetRoster(0, 0, PLAYER, 1);
    season.FillMatchContext(&fresh);
    EXPECT_EQ(fresh.SkaterValue(0, 0, ILeagueMatchSetUp::kValueYear, 3), c.goals);
    EXPECT_EQ(season.after, &fresh);
  }
}

}  // namespace
