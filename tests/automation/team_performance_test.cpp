// One team's standing line, three stars and top scorers over a season whose
// standings and statistics rows are written through the league writers.
#include "automation/team_performance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/leaguelogic/stats_fixture.h"
#include "page_object.h"

namespace {

using automation_test::PageObject;

// League types 3 and 4 take the kind from the phase, and type 5 answers 0 whatever the phase. The
// tests below use kind 0 for regular-season rows and kind 1 for playoff rows.
TEST(TeamPerformance, StatsKindByLeagueTypeAndPhase) {
  // Phases 0..7: before the season, regular season, its end, playoffs, then after.
  const int32_t season[] = {2, 0, 0, 1, 2, 2, 2, 2};
  for (int32_t phase = 0; phase < 8; ++phase) {
    EXPECT_EQ(TeamPerformance_StatsKind(3, phase), season[phase]) << phase;
    EXPECT_EQ(TeamPerformance_StatsKind(4, phase), season[phase]) << phase;
    EXPECT_EQ(TeamPerformance_StatsKind(5, phase), 0) << phase;
  }
  // A negative phase gives the same 2 as phase 0 and phases 4 to 7.
  EXPECT_EQ(TeamPerformance_StatsKind(3, -1), 2);
}

// A page object with the two containers and four row objects in each.
struct PerformancePage {
  PerformancePage() {
    // Stars come first, so rows[n] is star row n and rows[4 + n] is scorer row n; the season test
    // finds its rows by this order.
    for (auto* container : {stars, scorers})
      for (int n = 0; n < 4; ++n) {
        rows.push_back(PageObject::Make());
        container->objects[std::to_string(n)] = rows.back();
      }
    page->objects["Stars"] = stars;
    page->objects["TopScorers"] = scorers;
  }
  // Releases once each object that Make handed to this struct: the eight rows, the two containers
  // and the page. A copy of the struct would hold the same pointers and release them again.
  ~PerformancePage() {
    for (PageObject* row : rows) row->Release();
    stars->Release();
    scorers->Release();
    page->Release();
  }
  PageObject* page = PageObject::Make();
  PageObject* stars = PageObject::Make();
  PageObject* scorers = PageObject::Make();
  std::vector<PageObject*> rows;  // stars' rows 0-3, then the scorers'
};

class TeamPerformanceSeason : public StatsFixture {
 protected:
  static constexpr int32_t TEAM = 6;

  // Seven players of the team with statistics: player n has n goals, 7 - n
  // assists... points 3n + 1 and 10 - n star selections.
  std::vector<int32_t> WritePlayers(int32_t kind) {
    LeagueTeamRoster roster{};
    roster.selection = 2;
    LeagueRosterInfoReader().ReadRoster(TEAM, &roster);
    // The ASSERT macros need a function returning void, so a short roster is only recorded here,
    // and the loop's second bound keeps the reads within playerCount.
    EXPECT_GE(roster.playerCount, 7);
    std::vector<int32_t> ids;
    LeaguePlayerStatsWriter writer;
    for (int32_t n = 0; n < 7 && n < roster.playerCount; ++n) {
      const int32_t id = roster.playerIndex[n];
      LeaguePlayerRecord record{};
      LeaguePlayerInfoReader().ReadPlayer(id, &record);
      // A skipped goalie leaves a gap in n but none in ids. The season test works out a player's
      // numbers from his place in ids, so it needs the skaters among the first seven to come
      // before any goalie.
      if (record.position == LEAGUE_POSITION_GOALIE) continue;
      LeaguePlayerStats stats = PlayerRecord(id, 0, kind);
      stats.gamesPlayed = 20 + n;
      // Goals and assists add up to 3n + 1 points, so n = 6 has 12 + 7 = 19. Points rise with n
      // while star selections fall, which gives the two tables opposite orders and exposes one
      // sorted by the other's key.
      stats.goals = 2 * n;
      stats.assists = n + 1;
      stats.starSelections = 10 - n;
      EXPECT_EQ(writer.Write(stats, LEAGUE_STATS_SKATER), TDB_OK);
      ids.push_back(id);
    }
    return ids;
  }
  static std::string shortName(int32_t id) {
    LeaguePlayerRecord record{};
    LeaguePlayerInfoReader().ReadPlayer(id, &record);
    return std::string(1, record.firstName[0]) + ". " + record.lastName;
  }
};

TEST_F(TeamPerformanceSeason, StandingsAndFourRowsOfEachTable) {
  season->phase = LEAGUE_PHASE_REGULAR_SEASON;
  LeagueTeamStatsRecord standing = TeamRecord(TEAM, 0);
  standing.powerPlays = 5000;
  standing.powerPlayGoalsFor = 913;  // 18.26 %
  ASSERT_EQ(LeagueStandingsWriter().WriteSeasonRow(standing), TDB_OK);
  std::vector<int32_t> ids = WritePlayers(0);
  ASSERT_GE(ids.size(), 5u);
  PerformancePage page;
  TeamPerformance(TEAM, page.page).Fill();
  EXPECT_EQ(page.page->order, (std::vector<std::string>{"Games", "Wins", "Losses", "Ties", "OTLosses", "Points", "GF",
                                                        "GA", "PP", "PK"}));
  EXPECT_EQ(page.page->values["Wins"], std::to_string(standing.wins));
  EXPECT_EQ(page.page->values["GF"], std::to_string(standing.goalsFor));
  // 913 / 5000 shown as 18.3 needs rounding; cutting off after one decimal would give 18.2.
  EXPECT_EQ(page.page->values["PP"], "18.3%");
  // Most points first (the last players written), most stars first (the first).
  for (int n = 0; n < 4; ++n) {
    PageObject* star = page.rows[size_t(n)];
    PageObject* scorer = page.rows[size_t(4 + n)];
    EXPECT_EQ(star->values["PlayerID"], shortName(ids[size_t(n)])) << n;
    EXPECT_EQ(star->values["Stars"], std::to_string(10 - n));
    // With seven ids the scorers are n = 6, 5, 4 and 3 with 19, 16, 13 and 10 points, while the
    // star rows hold n = 0 to 3.
    const size_t top = ids.size() - 1 - size_t(n);
    EXPECT_EQ(scorer->values["PlayerID"], shortName(ids[top])) << n;
    EXPECT_EQ(scorer->values["Points"], std::to_string(3 * int(top) + 1));
    EXPECT_EQ(scorer->order, (std::vector<std::string>{"PlayerID", "Games", "Goals", "Assists", "Points"}));
  }
}

TEST_F(TeamPerformanceSeason, PlayoffsReadThePlayoffRowsAndNoSeasonWritesNothing) {
  season->phase = LEAGUE_PHASE_PLAYOFFS;
  PerformancePage page;
  TeamPerformance(TEAM, page.page).Fill();
  EXPECT_EQ(page.page->values["GF"], std::to_string(TeamRecord(TEAM, 1).goalsFor));

  League* held = League_GetCurrent()->league;
  League_GetCurrent()->league = nullptr;
  PerformancePage none;
  TeamPerformance(TEAM, none.page).Fill();
  // The pointer is put back right after Fill, before the checks and the fixture's teardown can
  // meet a null league.
  League_GetCurrent()->league = held;
  EXPECT_TRUE(none.page->order.empty());
  for (PageObject* row : none.rows) EXPECT_TRUE(row->order.empty());
}

TEST_F(TeamPerformanceSeason, APageWithoutContainersGetsTheStandingsOnly) {
  season->phase = LEAGUE_PHASE_REGULAR_SEASON;
  WritePlayers(0);
  automation_test::PageHolder bare;
  TeamPerformance(TEAM, bare.page).Fill();
  EXPECT_EQ(bare->order.size(), 10u);
  TeamPerformance(99, bare.page).Fill();  // no such team: nothing more
  EXPECT_EQ(bare->order.size(), 10u);
}

}  // namespace
