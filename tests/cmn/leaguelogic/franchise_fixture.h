#pragma once
// A franchise league made by the test: the fake franchise current, 30
// computer-run teams, one general-manager row per team (all zero), no draft
// picks, the salary floor and cap as a new franchise writes them, the
// franchise tuning tables at their defaults and the transaction log empty.

#include <memory>

#include "cmn/league/league_holder.h"
#include "cmn/league/league_transactions.h"
#include "cmn/league/records/league_gm_info_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_stats.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/leaguelogic/gm_brain.h"
#include "platform/math/runtime_rand.h"
#include "platform/text/date.h"
#include "roster_fixture.h"

class FixtureFranchiseLeague : public LeagueSeasonMode {
 public:
  FixtureFranchiseLeague() : LeagueSeasonMode(LEAGUE_TYPE_FRANCHISE) {
    teamCount = GM_TEAMS;
    for (int32_t i = 0; i < GM_TEAMS; ++i) {
      teams[i] = i;
      computerFlags[i] = 1;
    }
    seasonYear = 2003;
    phase = LEAGUE_PHASE_REGULAR_SEASON;
    playoffRound = 0;
  }
  bool IsActiveLeague() const override { return true; }
};

class FranchiseTest : public RosterFixtureTest {
 protected:
  void SetUp() override {
    RosterFixtureTest::SetUp();
    LeagueTuning_ResetFranchiseTables();
    LeagueTransactions_Clear();
    GMBrain::FreeTodaysGames();
    Empty("'ADMG'");
    for (int32_t team = 0; team < GM_TEAMS; ++team) Run("insert into 'ADMG' set 'ADMG'.'XDNI' = %d4\n", team);
    Empty("'_PDL'");
    Empty("'ERFL'");
    LeagueStateValueWriter().Write(21, 300000);
    LeagueStateValueWriter().Write(22, 12000000);
    LeagueStateValueWriter().Write(LEAGUE_STATE_SEASON_YEAR, 2003);
    franchise = std::make_unique<FixtureFranchiseLeague>();
    DATE_fromymd(&franchise->currentDay, 2003, 9, 20);
    League_GetCurrent()->league = franchise.get();
    RUNTIME_srand(1);
  }
  void TearDown() override {
    GMBrain::FreeTodaysGames();
    LeagueTransactions_Clear();
    LeagueTuning_ResetFranchiseTables();
    League_GetCurrent()->league = league.get();
    franchise.reset();
    RUNTIME_srand(1);
    RosterFixtureTest::TearDown();
  }

  static LeagueGMRecord ReadGM(int32_t team) {
    LeagueGMRecord gm{};
    LeagueGMInfoReader().ReadGM(team, &gm);
    return gm;
  }
  static void WriteGM(const LeagueGMRecord& gm) { ASSERT_TRUE(LeagueGMWriter().WriteGM(gm)); }

  // The team's season row with the results and the home split.
  static void WriteSeasonStats(int32_t team, int32_t wins, int32_t losses, int32_t homeWins = 0,
                               int32_t homeLosses = 0) {
    LeagueTeamStatsRecord stats{};
    stats.teamIndex = team;
    stats.year = 2003;
    stats.kind = 0;
    stats.wins = wins;
    stats.losses = losses;
    stats.homeWins = homeWins;
    stats.homeLosses = homeLosses;
    ASSERT_NE(LeagueStandingsWriter().WriteSeasonRow(stats), -1);
  }

  // A player's league money and years as the tables hold them.
  static LeagueContract Contract(int32_t player) {
    LeagueContract contract;
    LeaguePlayerContractWriter().ReadMoneyAndYears(player, &contract);
    return contract;
  }

  // Seeds whose draws satisfy a test on a probe of the runtime's generator.
  template <typename Test>
  static uint32_t FindSeed(Test test, uint32_t from = 1) {
    for (uint32_t seed = from; seed < from + 100000; ++seed) {
      RuntimeRandom probe;
      probe.Seed(seed);
      if (test(probe)) return seed;
    }
    ADD_FAILURE() << "no seed found";
    return from;
  }

  std::unique_ptr<FixtureFranchiseLeague> franchise;
};
