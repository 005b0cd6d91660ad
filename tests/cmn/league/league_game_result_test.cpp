/*
 * Feeds scripted games to RecordGameResult and reads back what each one changed: the standings,
 * the players' season and per-game rows, the stored game statistics and the news. The fixture
 * empties the tables, adds one schedule row and gives both sides a goalie and 19 skaters; a test
 * then sets the score and the few statistics it is about before recording. The season's year, day,
 * playoff round and playoff flags steer where the results go. Further tests count the table
 * engine's work and post condition news directly.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "cmn/league/league_condition.h"
#include "cmn/league/league_news.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_player_stats_reader.h"
#include "cmn/league/records/league_roster_writer.h"
#include "cmn/league/records/league_team_stats_reader.h"
#include "cmn/league/records/records_fixture.h"
#include "platform/math/rand.h"
#include "platform/text/date.h"
#include "scripted_game.h"
#include "tdb/engine.h"

namespace {

// GAME ties the scripted game to its schedule row; the two must match for the result to be
// credited to the teams.
constexpr int32_t GAME = 5, HOME = 1, AWAY = 2;
// A player's index is his side's base plus his slot, so 205 is the away player in slot 5.
constexpr int32_t HOME_PLAYERS = 100, AWAY_PLAYERS = 200;

class RecordCountingSeason : public FakeLeague {
 public:
  RecordCountingSeason() : FakeLeague(true) {}
  // Counts how often recording reaches this hook. It is still reached for a repeated game and for
  // one without a schedule row, but not for invalid statistics.
  void AfterGameRecorded(IGameExecutor*) override { ++afterRecorded; }
  int afterRecorded = 0;
};

class Recording : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    owned = std::make_unique<RecordCountingSeason>();
    for (const char* table : {"'HCSL'", "'TSGL'", "'SSTL'", "'SPTL'", "'SSPL'", "'SPPL'", "'SPGL'", "'SORL'"})
    {
      SCOPED_TRACE(table);
      Empty(table);
    }
    // The schedule row that gives the game its two teams. Its last value is the game index that
    // recording looks for.
    Run("insert into 'HCSL' set 'HCSL'.'_NOM' = %d4 and 'HCSL'.'_YAD' = %d4 and 'HCSL'.'EMOH' = %d4 and "
        "'HCSL'.'YAWA' = %d4 and 'HCSL'.'TATS' = %d4 and 'HCSL'.'NUOR' = %d4 and 'HCSL'.'XDNI' = %d4\n",
        9, 10, HOME, AWAY, 0, 0, GAME);
    // Round 0 sends results to the season tables and a round above 0 to the playoff tables. Below
    // 0, no standings are written.
    season().playoffRound = 0;
    season().seasonYear = 2003;
    season().currentDay = DATE_fromymd(nullptr, 2003, 9, 10);
    // A fixed seed makes the random draws, such as those behind injuries, the same on each run.
    random.Seed(7);
    RAND_setgenerator(&random);
    for (int side = 0; side < 2; ++side)
      for (int slot = 0; slot < 20; ++slot) {
        ScriptedPlayer& p = game.players[side][slot];
        p.index = (side ? AWAY_PLAYERS : HOME_PLAYERS) + slot;
        p.position = slot == 0 ? LEAGUE_GAME_GOALIE_POSITION : 1;
      }
    game.SetGameIndex(GAME);
    // Each starting goalie gets a full hour in net, 3600 seconds. Time in net is what makes a
    // goalie count as having played.
    game.stats.goalie[0][0][0] = 3600;
    game.stats.goalie[1][0][0] = 3600;
  }
  void TearDown() override {
    // The generator is a member of the fixture, so the global pointer to it is cleared before the
    // fixture goes away.
    RAND_setgenerator(nullptr);
    // The season refers to the database manager through its news, so it has to go before the base
    // fixture is taken down.
    owned.reset();
    RecordsTest::TearDown();
  }
  // Sets the team totals only; the players' goals are separate entries and need not add up to the
  // score.
  void Score(int32_t home, int32_t away) {
    game.stats.team[0][0] = home;
    game.stats.team[1][0] = away;
  }
  // Kind 0 reads the season standings and kind 1 the playoff ones. A team without a row is
  // expected to read as all zeros.
  LeagueTeamStatsRecord Standings(int32_t team, int32_t kind = 0) {
    LeagueTeamStatsRecord r{};
    LeagueTeamStatsReader().Read(team, 2003, kind, &r);
    return r;
  }
  // Position picks the skater or goalie figures and kind the season or playoffs. The optional flag
  // tells a missing row from one full of zeros.
  LeaguePlayerStats Player(int32_t player, int position, int kind = 0, bool* found = nullptr) {
    LeaguePlayerStats r{};
    r.Reset();
    const bool read = LeaguePlayerStatsReader().Read(player, 2003, &r, position, kind);
    if (found) *found = read;
    return r;
  }
  // Here kind means skater or goalie, unlike in Player, where it chooses between season and
  // playoffs.
  LeaguePlayerGameStats PerGame(int32_t player, int kind) {
    LeaguePlayerGameStats r{};
    LeaguePlayerGameStatsReader().Read(player, GAME, &r, kind);
    return r;
  }

  // Made once the database is open: the league holds the manager through its news.
  std::unique_ptr<RecordCountingSeason> owned;
  RecordCountingSeason& season() { return *owned; }
  ScriptedGame game;
  PlatformRandom random;
};

TEST_F(Recording, AGameChangesStandingsStatisticsRowsAndNewsOnce) {
  Score(3, 1);
  game.stats.team[0][5] = 4;  // power plays
  game.stats.team[0][6] = 1;  // power-play goals
  game.stats.team[0][7] = 1;  // short-handed goals
  game.stats.team[1][5] = 2;
  game.stats.team[1][6] = 1;
  game.stats.game[0] = 1;   // home slot 1
  // Stars number the players across both sides as side x 20 + slot, so 25 is 20 + 5, and 0 is a
  // real player and not an empty entry.
  game.stats.game[1] = 25;  // away slot 5
  game.stats.game[2] = 0;   // the home goalie
  int32_t* scorer = game.stats.skater[0][1];
  scorer[0] = 900;  // seconds on ice
  // Entries 1 and 2 come back as goals and assists, 5 and 6 as plus-minus and shots.
  scorer[1] = 2;
  scorer[2] = 1;
  scorer[5] = 2;
  scorer[6] = 5;
  scorer[11] = 3;  // F002
  int32_t* goalie = game.stats.goalie[0][0];
  goalie[1] = 0;
  goalie[4] = 1;   // goals against
  goalie[5] = 20;  // shots against
  goalie[6] = 1;   // decision

  // The second pass records the same game again: only the hook counter may grow, while standings,
  // player totals and news must stay at one game's worth.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first recording" : "same game again");
    season().RecordGameResult(&game);
    EXPECT_EQ(season().afterRecorded, pass + 1);

    const LeagueTeamStatsRecord home = Standings(HOME);
    EXPECT_EQ(home.wins, 1);
    EXPECT_EQ(home.losses, 0);
    EXPECT_EQ(home.goalsFor, 3);
    EXPECT_EQ(home.goalsAgainst, 1);
    EXPECT_EQ(home.powerPlays, 4);
    EXPECT_EQ(home.powerPlayGoalsFor, 1);
    EXPECT_EQ(home.shortHandedGoalsFor, 1);
    // Figures against a team come from the opponent's entries: the away side's 2 power plays are
    // the times home was short-handed, and its 1 power-play goal counts against home.
    EXPECT_EQ(home.timesShortHanded, 2);
    EXPECT_EQ(home.powerPlayGoalsAgainst, 1);
    EXPECT_EQ(home.homeWins, 1);
    EXPECT_EQ(home.lastTen[0], uint32_t(LEAGUE_RESULT_WIN));
    const LeagueTeamStatsRecord away = Standings(AWAY);
    EXPECT_EQ(away.losses, 1);
    EXPECT_EQ(away.awayLosses, 1);
    EXPECT_EQ(away.goalsFor, 1);
    EXPECT_EQ(away.lastTen[0], uint32_t(LEAGUE_RESULT_LOSS));

    const LeaguePlayerStats s = Player(HOME_PLAYERS + 1, LEAGUE_STATS_SKATER);
    EXPECT_EQ(s.gamesPlayed, 1);
    EXPECT_EQ(s.goals, 2);
    EXPECT_EQ(s.assists, 1);
    EXPECT_EQ(s.plusMinus, 2);
    EXPECT_EQ(s.shots, 5);
    EXPECT_EQ(s.timeOnIce, 900);
    EXPECT_EQ(s.counterF002, 3);
    EXPECT_EQ(s.starSelections, 1);
    EXPECT_EQ(Player(AWAY_PLAYERS + 5, LEAGUE_STATS_SKATER).starSelections, 1) << "star 25 is away slot 5";
    // The neighbouring slot must not get the star, which would show an error of one in splitting
    // 25.
    EXPECT_EQ(Player(AWAY_PLAYERS + 4, LEAGUE_STATS_SKATER).starSelections, 0);
    EXPECT_EQ(Player(AWAY_PLAYERS + 4, LEAGUE_STATS_SKATER).gamesPlayed, 1);

    const LeaguePlayerStats g = Player(HOME_PLAYERS, LEAGUE_STATS_GOALIE);
    EXPECT_EQ(g.gamesPlayed, 1);
    EXPECT_EQ(g.wins, 1);
    EXPECT_EQ(g.goalieSeconds, 3600);
    EXPECT_EQ(g.goalsAgainst, 1);
    EXPECT_EQ(g.shotsAgainst, 20);
    EXPECT_EQ(g.shutouts, 0);
    EXPECT_EQ(g.starSelections, 1);

    const LeaguePlayerGameStats row = PerGame(HOME_PLAYERS + 1, LEAGUE_STATS_SKATER);
    EXPECT_EQ(std::vector<int32_t>(row.skater, row.skater + 4), (std::vector<int32_t>{2, 1, 2, 5}));
    const LeaguePlayerGameStats net = PerGame(HOME_PLAYERS, LEAGUE_STATS_GOALIE);
    // Goals against, shots against, the decision code, where 1 is a win, and the time in minutes:
    // 3600 / 60 = 60.
    EXPECT_EQ(std::vector<int32_t>(net.goalie, net.goalie + 4), (std::vector<int32_t>{1, 20, 1, 60}));

    LeagueGameStats stats{};
    ASSERT_TRUE(LeagueGameStatsReader().ReadGameStats(GAME, &stats));
    EXPECT_EQ(stats.home.values[0], 3);
    EXPECT_EQ(stats.away.values[0], 1);
    // The stored values keep the numbering of the game's team entries, so index 5 is again the
    // power plays.
    EXPECT_EQ(stats.home.values[5], 4);

    // Still one item after the second pass, since recording a game again must not report it twice.
    ASSERT_EQ(season().News()->Count(), 1);
    const LeagueNewsItem* item = season().News()->GetItem(0);
    EXPECT_EQ(item->type, LEAGUE_NEWS_GAME_RESULT);
    EXPECT_EQ(item->date, season().currentDay);
    EXPECT_EQ(std::vector<int16_t>(item->values, item->values + 6), (std::vector<int16_t>{HOME, AWAY, GAME, 3, 1, 0}));
  }
}

// What recording one game costs the table engine once its 40 players' season
// rows exist (a second game of the same teams): every row the game changes
// (2 standings, 40 season and 40 per-game player rows, the game's row) in one
// write, no season row read for a skater, and no cursor beyond the two rosters
// read; the conditions a game sets (here each goalie's rest) go into the same
// write, without a cursor over the contracts, and a player without a league row
// takes none.
TEST_F(Recording, AGameIsOneWriteOfEveryRowItChanges) {
  Score(2, 1);
  // This first game creates the players' season rows, so that the games measured below only update
  // existing ones.
  season().RecordGameResult(&game);
  // Adds a schedule row with the two teams swapped, plays it, and returns how far the engine's
  // counters moved. The insert runs before the first snapshot, so it is not counted. Only the
  // schedule swaps the teams; the scripted players stay on their sides.
  const auto recordAnother = [&](int32_t index, int32_t goalieSeconds) {
    Run("insert into 'HCSL' set 'HCSL'.'_NOM' = %d4 and 'HCSL'.'_YAD' = %d4 and 'HCSL'.'EMOH' = %d4 and "
        "'HCSL'.'YAWA' = %d4 and 'HCSL'.'TATS' = %d4 and 'HCSL'.'NUOR' = %d4 and 'HCSL'.'XDNI' = %d4\n",
        9, 12, AWAY, HOME, 0, 0, index);
    game.SetGameIndex(index);
    game.stats.goalie[0][0][0] = game.stats.goalie[1][0][0] = goalieSeconds;
    const TdbStatistics before = TDB_Statistics();
    season().RecordGameResult(&game);
    const TdbStatistics after = TDB_Statistics();
    // The differences are filled in by position, so they have to follow the order in which
    // TdbStatistics declares its fields.
    return TdbStatistics{after.statements - before.statements, after.writeStatements - before.writeStatements,
                         after.rowsWritten - before.rowsWritten, after.cursorsOpened - before.cursorsOpened};
  };
  // 1.5 hours in net: no rest (a goalie rests every second hour here).
  const TdbStatistics plain = recordAnother(GAME + 1, 1800);
  EXPECT_EQ(plain.writeStatements, 1u);
  // 2 standings rows, 40 season rows, 40 per-game rows and 1 game row make 83.
  EXPECT_EQ(plain.rowsWritten, 83u);
  EXPECT_EQ(plain.cursorsOpened, 2u);
  EXPECT_LT(plain.statements, 15u) << "before: 133 statements, 85 of them writes";
  // Two hours each: both goalies rest; only the home goalie has a league row.
  Run("insert into 'ALPL' set 'ALPL'.'XDNI' = %d4 and 'ALPL'.'PYTI' = %d4\n", HOME_PLAYERS, 0);
  const TdbStatistics resting = recordAnother(GAME + 2, 1800);
  EXPECT_EQ(resting.writeStatements, 1u);
  // The 83 rows of a plain game plus the home goalie's league row, which takes his rest. His time
  // in net is now 3600 + 1800 + 1800 = 7200 seconds.
  EXPECT_EQ(resting.rowsWritten, 84u);
  EXPECT_EQ(resting.cursorsOpened, 2u);
  EXPECT_EQ(LeaguePlayerLinks_ReadLeague(HOME_PLAYERS).conditionKind, LEAGUE_CONDITION_RESTING);
  EXPECT_EQ(LeaguePlayerLinks_ReadLeague(AWAY_PLAYERS).conditionKind, 0) << "no row: none made";
  // Three games added up correctly, so saving on reads has not cost the season rows their earlier
  // totals.
  EXPECT_EQ(Player(HOME_PLAYERS, LEAGUE_STATS_GOALIE).gamesPlayed, 3);
  EXPECT_EQ(Player(HOME_PLAYERS + 1, LEAGUE_STATS_SKATER).gamesPlayed, 3);
}

TEST_F(Recording, ResultsCountByScoreAndRegulation) {
  struct Case {
    const char* what;
    int32_t home, away, overtime, shootout;
    uint32_t homeResult, awayResult;
  };
  const Case cases[] = {
      {"home win", 3, 1, 0, 0, LEAGUE_RESULT_WIN, LEAGUE_RESULT_LOSS},
      {"away win in overtime", 1, 2, 1, 0, LEAGUE_RESULT_OVERTIME_LOSS, LEAGUE_RESULT_WIN},
      {"home win in a shootout", 2, 1, 0, 1, LEAGUE_RESULT_WIN, LEAGUE_RESULT_OVERTIME_LOSS},
      {"tie", 2, 2, 0, 0, LEAGUE_RESULT_TIE, LEAGUE_RESULT_TIE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases reuse one game index, and a game already recorded is not credited again, so its
    // stored result and the standings are removed first.
    for (const char* table : {"'TSGL'", "'SSTL'"}) Empty(table);
    Score(c.home, c.away);
    game.stats.game[3] = c.overtime;
    game.stats.game[4] = c.shootout;
    season().RecordGameResult(&game);
    // Decided after regulation, which moves a win from wins to overtimeWins. The two counters
    // never both grow for one game.
    const bool decided = c.overtime || c.shootout;
    const LeagueTeamStatsRecord records[2] = {Standings(HOME), Standings(AWAY)};
    const uint32_t results[2] = {c.homeResult, c.awayResult};
    for (int side = 0; side < 2; ++side) {
      const LeagueTeamStatsRecord& r = records[side];
      EXPECT_EQ(r.lastTen[0], results[side]) << side;
      const bool won = results[side] == LEAGUE_RESULT_WIN;
      EXPECT_EQ(r.wins, won && !decided ? 1 : 0) << side;
      EXPECT_EQ(r.overtimeWins, won && decided ? 1 : 0) << side;
      EXPECT_EQ(r.overtimeLosses, results[side] == LEAGUE_RESULT_OVERTIME_LOSS ? 1 : 0) << side;
      EXPECT_EQ(r.losses, results[side] == LEAGUE_RESULT_LOSS ? 1 : 0) << side;
      EXPECT_EQ(r.ties, results[side] == LEAGUE_RESULT_TIE ? 1 : 0) << side;
      // The home and away splits do not separate overtime: a win of either sort counts as a win
      // and an overtime loss as a loss.
      const int32_t split[3] = {side ? r.awayWins : r.homeWins, side ? r.awayTies : r.homeTies,
                                side ? r.awayLosses : r.homeLosses};
      // Order is won, tied, lost. For the away win in overtime the home side expects 0, 0, 1 here,
      // although its losses counter stays 0 and overtimeLosses is 1.
      const int32_t expected[3] = {won, results[side] == LEAGUE_RESULT_TIE, !won && results[side] != LEAGUE_RESULT_TIE};
      EXPECT_EQ(std::vector<int32_t>(split, split + 3), std::vector<int32_t>(expected, expected + 3)) << side;
    }
    LeagueGameStats stats{};
    ASSERT_TRUE(LeagueGameStatsReader().ReadGameStats(GAME, &stats));
    EXPECT_EQ(stats.overtime, c.overtime);
    EXPECT_EQ(stats.shootout, c.shootout);
  }
}

TEST_F(Recording, AScorelessTieGivesEachDecidingGoalieATieAndAShutout) {
  Score(0, 0);
  // Entry 6 only says that the goalie has the decision. Which decision it is follows from the
  // score, so the same 1 that meant a win in the 3 to 1 game becomes a tie at 0 to 0.
  game.stats.goalie[0][0][6] = 1;
  game.stats.goalie[1][0][6] = 1;
  season().RecordGameResult(&game);
  for (int32_t goalie : {HOME_PLAYERS, AWAY_PLAYERS}) {
    SCOPED_TRACE(goalie);
    const LeaguePlayerStats g = Player(goalie, LEAGUE_STATS_GOALIE);
    EXPECT_EQ(g.ties, 1);
    EXPECT_EQ(g.shutouts, 1);
    // A tie must not slip into either of the other two counters.
    EXPECT_EQ(g.wins + g.losses, 0);
    EXPECT_EQ(PerGame(goalie, LEAGUE_STATS_GOALIE).goalie[2], 3) << "decision code of a tie";
  }
  EXPECT_EQ(Standings(HOME).ties, 1);
  EXPECT_EQ(Standings(AWAY).ties, 1);
}

TEST_F(Recording, AGoalieWhoDidNotPlayGetsOnlyHisPerGameRow) {
  Score(2, 0);
  game.players[0][1].position = LEAGUE_GAME_GOALIE_POSITION;  // the backup, never on the ice
  game.stats.goalie[0][1][4] = 0;
  // Slot 1 was given no seconds in net, so he must get no season row, not even one of zeros.
  season().RecordGameResult(&game);
  bool found = true;
  const LeaguePlayerStats backup = Player(HOME_PLAYERS + 1, LEAGUE_STATS_GOALIE, 0, &found);
  EXPECT_FALSE(found);
  EXPECT_EQ(backup.gamesPlayed, 0);
  TdbResult result{};
  // Starts at -1 so that the 0 checked below has to come from a stored row and not from the
  // variable's first value.
  int32_t minutes = -1;
  ASSERT_EQ(TDB_Execute(&result, "select 'SPGL'.'__4S' into %d4 from 'SPGL' where 'SPGL'.'DI_P' = %d4 and 'SPGL'.'DI_G' = %d4\n",
                        &minutes, HOME_PLAYERS + 1, GAME),
            TDB_OK);
  EXPECT_EQ(minutes, 0);
}

TEST_F(Recording, PlayoffGamesGoToThePlayoffTablesAndOtherRoundsWriteNoRecords) {
  Score(4, 2);
  season().playoffRound = 2;
  season().RecordGameResult(&game);
  EXPECT_EQ(Standings(HOME, 1).wins, 1);
  EXPECT_EQ(Standings(HOME, 0).wins, 0);
  EXPECT_EQ(Player(HOME_PLAYERS + 3, LEAGUE_STATS_SKATER, 1).gamesPlayed, 1);
  EXPECT_EQ(Player(HOME_PLAYERS + 3, LEAGUE_STATS_SKATER, 0).gamesPlayed, 0);

  // Clears the stored game and the playoff standings, so that a win found after the next recording
  // could only have come from it.
  Empty("'TSGL'");
  Empty("'SPTL'");
  season().playoffRound = -1;
  season().RecordGameResult(&game);
  EXPECT_EQ(Standings(HOME, 1).wins, 0) << "a league that never loaded its state writes no standings";
  LeagueGameStats stats{};
  EXPECT_TRUE(LeagueGameStatsReader().ReadGameStats(GAME, &stats)) << "the game is still marked recorded";
}

// A mode whose games always count as playoff games, as the tournament's pool
// games do: the statistics it reads are the playoff tables.
class PlayoffTablesSeason : public RecordCountingSeason {
 public:
  // Both flags are on whatever the round is, so the flags and the round can disagree in the test
  // below.
  void GetPlayoffFlags(int32_t* a, int32_t* b) const override { *a = *b = 1; }
};

TEST_F(Recording, TheModesPlayoffFlagsChooseTheTablesAGameGoesTo) {
  Score(4, 2);
  PlayoffTablesSeason pools;
  // The fixture prepares only its own season, so this one needs its year, day and round set before
  // it records.
  pools.seasonYear = 2003;
  pools.currentDay = season().currentDay;
  // Round 0 would send the game to the season tables; only the flags can bring it to the playoff
  // ones.
  pools.playoffRound = 0;
  pools.RecordGameResult(&game);
  EXPECT_EQ(Standings(HOME, 1).wins, 1);
  EXPECT_EQ(Standings(HOME, 0).wins, 0);
  EXPECT_EQ(Player(HOME_PLAYERS + 3, LEAGUE_STATS_SKATER, 1).gamesPlayed, 1);
}

TEST_F(Recording, InvalidStatisticsRecordNothing) {
  Score(5, 0);
  // Recording has to stop before its first write: no game row, no standings, no news, and no call
  // of the hook.
  game.stats.invalid = 1;
  season().RecordGameResult(&game);
  EXPECT_EQ(season().afterRecorded, 0);
  LeagueGameStats stats{};
  EXPECT_FALSE(LeagueGameStatsReader().ReadGameStats(GAME, &stats));
  EXPECT_EQ(Standings(HOME).wins, 0);
  EXPECT_EQ(season().News()->Count(), 0);
}

TEST_F(Recording, AGameWithoutAScheduleRowCreditsNobody) {
  Score(5, 0);
  // No schedule row has index 77, so there are no teams to credit. Recording still runs to its end
  // and calls the hook.
  game.SetGameIndex(77);
  season().RecordGameResult(&game);
  EXPECT_EQ(season().afterRecorded, 1);
  LeagueGameStats stats{};
  EXPECT_FALSE(LeagueGameStatsReader().ReadGameStats(77, &stats));
  // Team 0 is checked as well, in case a failed lookup left the team ids at zero and credited that
  // team.
  EXPECT_EQ(Standings(0).wins + Standings(HOME).wins, 0);
}

TEST_F(Recording, AGameInjuryOnALargeRosterIsNewsAndLeavesASkaterFewer) {
  // 22 roster rows: more than 20 available skaters, so injuries count in full.
  LeagueTeamRoster roster{};
  roster.playerCount = 22;
  for (int i = 0; i < 22; ++i) roster.playerIndex[i] = int16_t(HOME_PLAYERS + i);
  // The roster table, not the scripted game's slots, tells how many skaters the team has
  // available, so it is filled before recording.
  ASSERT_TRUE(LeagueRosterWriter().WriteRoster(HOME, roster));
  Score(1, 0);
  for (int slot : {3, 4, 5}) {
    game.stats.skater[0][slot][15] = 2;  // injury kind
    game.stats.skater[0][slot][16] = 3;  // severity
  }
  season().RecordGameResult(&game);
  std::vector<const LeagueNewsItem*> injuries;
  // The game's own result is in the same list, so the injuries are picked out by type.
  for (int i = 0; i < season().News()->Count(); ++i)
    if (season().News()->GetItem(i)->type == LEAGUE_NEWS_PLAYER_CONDITION) injuries.push_back(season().News()->GetItem(i));
  // The first injury leaves 21 skaters, still a large roster; the second 20, so
  // the third counts as a light one (kind 5, no news).
  ASSERT_EQ(injuries.size(), 2u);
  for (const LeagueNewsItem* item : injuries) {
    EXPECT_EQ(item->values[0], HOME);
    EXPECT_EQ(item->values[3], 8) << "kind 6 + injury kind 2";
    // The check takes a range and not one number, so it does not depend on which value the seeded
    // generator happens to draw.
    EXPECT_GE(item->values[4], 14);
    EXPECT_LE(item->values[4], 53);
  }
  // The slots are handled in order: slot 3 comes first, while the roster is still at its largest.
  EXPECT_EQ(injuries[0]->values[2], HOME_PLAYERS + 3);
}

TEST_F(Recording, ConditionNewsIsAddedForLongConditionsAndRemovedWhenOneEnds) {
  const uint16_t today = season().currentDay;
  // The arguments after the day reappear in the item: the team as value 0, the player as value 2,
  // then the kind and the length as values 3 and 4.
  season().PostConditionNews(today, HOME, 42, 8, 12);
  season().PostConditionNews(today, HOME, 43, 9, 20);
  ASSERT_EQ(season().News()->Count(), 2);
  const LeagueNewsItem* first = season().News()->GetItem(0);
  EXPECT_EQ(first->type, LEAGUE_NEWS_PLAYER_CONDITION);
  EXPECT_EQ(first->values[0], HOME);
  EXPECT_EQ(first->values[2], 42);
  EXPECT_EQ(first->values[3], 8);
  EXPECT_EQ(first->values[4], 12);
  // The later call for player 42, with kind 3 and length 4, takes his item away and adds none, so
  // player 43's item moves up to index 0.
  season().PostConditionNews(today, HOME, 42, 3, 4);
  ASSERT_EQ(season().News()->Count(), 1);
  EXPECT_EQ(season().News()->GetItem(0)->values[2], 43);
  season().PostConditionNews(today, HOME, 99, 0, 0);
  EXPECT_EQ(season().News()->Count(), 1) << "no item of that player: nothing removed";
  season().PostConditionNews(today, HOME, 44, -1, 0);
  EXPECT_EQ(season().News()->Count(), 2) << "a kind below 0 is news too";
}

}  // namespace
