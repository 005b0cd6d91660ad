/*
 * Tests what a franchise team earns and how its people feel: accomplishment points, crowds, gate
 * and television money, prestige, the effects of practice days and player morale. A typical test
 * sets the shared tuning tables, writes a general manager's row, runs one calculation and compares
 * the result or the stored row with a sum worked out by hand. Tuning and manager rows outlive a
 * single case, so loops rewrite the fields that an earlier case could have changed. The last test
 * instead checks the money texts of the data set for sensible values.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "cmn/league/records/league_arena.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_team_info_writer.h"
#include "cmn/leaguelogic/franchise_brains.h"
#include "cmn/leaguelogic/gm_finances.h"
#include "cmn/leaguelogic/player_morale.h"
#include "franchise_fixture.h"
#include "tuning_data.h"

namespace {

constexpr int32_t HOME = 3, VISITORS = 4;

class FinancesTest : public FranchiseTest {};
class AttendanceTest : public FranchiseTest {};
class AccomplishmentsTest : public FranchiseTest {};
class MoraleTest : public FranchiseTest {
 protected:
  // Today's schedule row for the team, and the practice plan's byte for today.
  void PlanToday(bool game, uint8_t practice) {
    if (game) ScheduleGame(franchise->currentDay, HOME, VISITORS);
    uint8_t plan[366] = {};
    plan[DATE_dayofyear(franchise->currentDay)] = practice;
    // A single plan row must remain, since the cases of one test call this repeatedly.
    Empty("'ARPL'");
    Run("insert into 'ARPL' set 'ARPL'.'CARP' = %b\n", TdbBytes{plan, sizeof plan});
    // Loading comes last, so that the schedule row and the plan are both in place when they are
    // read.
    GMBrain::LoadTodaysGames();
  }
};

}  // namespace

// An award is worth 10 points, held to 100 in total, then multiplied and rounded up. With 9,990
// points already earned the multiplier is about 70 %: three awards give 30, then about 21.1, so
// 22. The new total of 10,012 crosses 10,000 and brings one upgrade point; 10,000 + 70 crosses no
// hundred and brings none.
TEST_F(AccomplishmentsTest, TheMultiplierTakesThreeTenthsOfAPercentPerHundredPoints) {
  LeagueTuning_Accomplishments().awardPoints = 10;
  LeagueTuning_Accomplishments().awardCap = 100;
  struct Case {
    int32_t points, awards, gained, upgradePoints;
  };
  // 10,000 points earn 70 %, none 100 %; every hundred crossed is an upgrade point.
  for (const Case& c : {Case{10000, 10, 70, 0}, Case{0, 10, 100, 1}, Case{0, 30, 100, 1}, Case{995, 1, 10, 1},
                        Case{9990, 3, 22, 1}}) {
    LeagueGMRecord gm = ReadGM(HOME);
    gm.points[GM_EPTS] = c.points;
    gm.points[GM_YPTS] = 0;
    gm.points[GM_UPTS] = 0;
    WriteGM(gm);
    GMAccomplishmentFacts facts;
    facts.playerAwards = c.awards;
    EXPECT_EQ(GMAccomplishments(HOME).Score(2, facts), c.gained) << c.points;
    gm = ReadGM(HOME);
    EXPECT_EQ(gm.points[GM_EPTS], c.points + c.gained);
    EXPECT_EQ(gm.points[GM_YPTS], c.gained);
    EXPECT_EQ(gm.points[GM_UPTS], c.upgradePoints) << c.points;
  }
}

// The cap covers everything scored so far, not one call: GM_TPTS carries the running total. At 45
// points two moves are worth 20, but only 5 fit below 50; nine moves from 0 are worth 90 and give
// 50.
TEST_F(AccomplishmentsTest, TradeMovesStopAtTheirCap) {
  GMBrain::LoadAccomplishmentsText("trade_moves: 10 50\n");
  struct Case {
    int32_t tradePoints, moves, gained;
  };
  for (const Case& c : {Case{45, 2, 5}, Case{0, 2, 20}, Case{50, 3, 0}, Case{0, 9, 50}}) {
    LeagueGMRecord gm = ReadGM(HOME);
    gm.points[GM_TPTS] = c.tradePoints;
    // No earlier points keep the multiplier at 100 %, so the gain is the plain bracket or move
    // value.
    gm.points[GM_EPTS] = 0;
    WriteGM(gm);
    GMAccomplishmentFacts facts;
    facts.tradeMoves = c.moves;
    EXPECT_EQ(GMAccomplishments(HOME).Score(0, facts), c.gained) << c.tradePoints;
    EXPECT_EQ(ReadGM(HOME).points[GM_TPTS], c.tradePoints + c.gained);
  }
}

// The upper bound itself is excluded: draft position 1 falls out of 0-1 and scores 40 from 2-5,
// and position 10 is past the last bracket and scores 0. Playoff rounds are matched by their own
// number instead.
TEST_F(AccomplishmentsTest, BracketsScoreTheFirstWhoseUpperBoundIsAboveTheRank) {
  // The built-in lists: draft 0-1: 75, 2-5: 40, 6-10: 25; attendance 0-1: 75,
  // 2-5: 50, ...; profit 0-1: 125 ...; playoffs round 0: 20 .. 4: 100; GM
  // rankings 0-1: 125 .. 30-31: 20.
  struct Case {
    int32_t group;
    GMAccomplishmentFacts facts;
    int32_t gained;
  };
  // Starts from default facts and sets only the ones a case names. A fact left at its default
  // scores nothing: draft position 0 gives 75, with no further 75 for an attendance rank.
  const auto facts = [](auto set) {
    GMAccomplishmentFacts f;
    set(f);
    return f;
  };
  const Case cases[] = {
      {1, facts([](auto& f) { f.draftPosition = 0; }), 75},
      {1, facts([](auto& f) { f.draftPosition = 1; }), 40},
      {1, facts([](auto& f) { f.draftPosition = 10; }), 0},
      {1, facts([](auto& f) { f.draftPosition = 2, f.attendanceRank = 25; }), 40 + 10},
      {2, facts([](auto& f) { f.profitRank = 0, f.playoffRound = 4; }), 125 + 100},
      {3, facts([](auto& f) { f.gmRank = 29; }), 20},
      {0, facts([](auto& f) { f.win = true, f.sellOut = true; }), 2 + 2},
      {0, facts([](auto&) {}), 0},
  };
  for (const Case& c : cases) {
    LeagueGMRecord gm = ReadGM(HOME);
    // Points left by the case before would lower the multiplier and spoil the sums.
    gm.points[GM_EPTS] = 0;
    WriteGM(gm);
    EXPECT_EQ(GMAccomplishments(HOME).Score(c.group, c.facts), c.gained) << c.group;
  }
}

// The scored key is one below the stored run: run 5 takes key 4 for 100 points, run 4 key 3 for
// 60, run 2 key 1 for 30 and run 1 key 0 for 20. A run of 0 scores nothing, not the 20 of key 0.
TEST_F(AccomplishmentsTest, ThePlayoffsScoreTheRoundEachTeamReachedAndKeepItsRun) {
  // Profit and ranking places score nothing here, so only the playoffs count.
  GMBrain::LoadAccomplishmentsText(
      "profit_1: 0 99 0\ngm_rankings_1: 0 99 0\nplayoffs_none: 0 20\nplayoffs_first: 1 30\n"
      "playoffs_second: 2 40\nplayoffs_third: 3 60\nplayoffs_final: 4 100\n");
  // The series result each team's league row keeps after the final.
  const struct {
    int32_t team, result, points, run, cups;
  } cases[] = {
      {0, 10, 100, 5, 1},  // champion
      {1, 14, 60, 4, 0},   // lost the final
      {2, 8, 30, 2, 0},    // won its round-2 series, lost in round 3
      {3, 11, 20, 1, 0},   // lost in round 1
      {4, 0, 0, 0, 0},     // missed the playoffs
  };
  Empty("'AETL'");
  for (const auto& c : cases) {
    Run("insert into 'AETL' set 'AETL'.'XDNI' = %d4 and 'AETL'.'__DI' = %d4\n", c.team, c.team);
    // The team's row has to exist before its result can be set; reading it back makes sure the
    // scoring starts from the intended value.
    ASSERT_TRUE(LeagueTeamInfoWriter().SetContField(c.team, c.result));
    ASSERT_EQ(LeagueTeamInfoReader().ReadTeamCont(c.team), c.result);
    LeagueGMRecord gm = ReadGM(c.team);
    gm.points[GM_EPTS] = 0;
    gm.points[GM_CUPS] = 2;
    // A run of 3 fits none of the cases, so each expected run, 0 included, proves that the old one
    // was overwritten.
    gm.prun = 3;
    WriteGM(gm);
  }
  // One call scores all the teams, which is why the rows are prepared and checked in separate
  // loops.
  FranchiseBrains(franchise.get()).RecordPlayoffAccomplishments();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.team);
    const LeagueGMRecord gm = ReadGM(c.team);
    EXPECT_EQ(gm.points[GM_EPTS], c.points);
    EXPECT_EQ(gm.prun, c.run);
    EXPECT_EQ(gm.points[GM_CUPS], 2 + c.cups);
  }
}

// The percentage is 70 less the ticket price plus one entry from each table, held between 0 and
// 100.
TEST_F(AttendanceTest, TheCrowdStaysWithinTheArena) {
  LeagueAttendanceTuning& t = LeagueTuning_Attendance();
  AttendanceInputs in;
  in.ticketPrice = 50;
  EXPECT_EQ(Attendance(in).Percent(), 20) << "70 less the ticket price";
  // Whole tables are filled, so the result does not depend on which entry the inputs select.
  for (int32_t& v : t.lastSeason) v = 100;
  for (int32_t& v : t.homeWin) v = 100;
  EXPECT_EQ(Attendance(in).Percent(), 100);
  for (int32_t& v : t.lastSeason) v = -500;
  EXPECT_EQ(Attendance(in).Percent(), 0);
  // Clears the extreme values, leaving only the entries set below to count.
  t = LeagueAttendanceTuning{};
  // Each table by its own index: classes of 95 % and 20 %, the weekend, round 2 (with 7 more).
  t.homeWin[0] = 3;
  t.visitWin[7] = 4;
  t.nightOfWeek[1] = 5;
  t.playoff[2] = 6;
  t.prestige[6] = 8;
  t.marketingLevel[9] = 9;
  t.lastSeason[0] = 10;
  t.franchiseYear = 2;
  in = AttendanceInputs{};
  in.homePercent = 95;
  in.visitorPercent = 20;
  in.weekend = 1;
  in.playoffRound = 2;
  in.prestige = 80;
  in.marketing = 9;
  in.lastSeason = 0;
  in.seasonYear = 2005;
  in.ticketPrice = 100;
  // The 4 is two seasons after 2003 at 2 each. The sum comes to 26, inside 0 to 100, so the limits
  // cannot hide a wrong entry.
  EXPECT_EQ(Attendance(in).Percent(), 3 + 4 + 5 + 6 + 8 + 9 + 10 + 4 - 100 + 70 + 7);
}

TEST_F(AttendanceTest, ATeamWithFewerThanFiveGamesCountsAsFiftyPercent) {
  // Three wins in three games would be 100 %, but are too few to count; five games are just
  // enough.
  WriteSeasonStats(HOME, 3, 0);
  WriteSeasonStats(VISITORS, 5, 0);
  EXPECT_EQ(Attendance_TeamPercent(HOME, 2003, false), 50);
  EXPECT_EQ(Attendance_TeamPercent(VISITORS, 2003, false), 100);
  LeagueGMRecord gm = ReadGM(HOME);
  gm.points[GM_PPTS] = 75;  // 40 above the base of a team out in round 2
  gm.prun = 2;
  gm.tpse = 40;
  // The two prices differ so that picking the playoff price by mistake would show.
  gm.tppl = 90;
  WriteGM(gm);
  const Attendance crowd(HOME, VISITORS);
  EXPECT_EQ(crowd.Inputs().homePercent, 50);
  EXPECT_EQ(crowd.Inputs().visitorPercent, 100);
  EXPECT_EQ(crowd.Inputs().prestige, 40);
  EXPECT_EQ(crowd.Inputs().lastSeason, 3);
  EXPECT_EQ(crowd.Inputs().ticketPrice, 40) << "the regular-season price";
  // 70 less the price of 40; the built-in tables add nothing on balance for these inputs.
  EXPECT_EQ(crowd.Percent(), 30);
}

TEST_F(FinancesTest, AHomeGameAddsGateConcessionsAndTheAverageCrowd) {
  LeagueArenaRecord arena{};
  std::strncpy(arena.name, "Hall", sizeof arena.name - 1);
  // The crowd is a share of this capacity: 0.75 of 18,000 is 13,500.
  arena.MAXA = 18000;
  arena.source = 1;
  ASSERT_TRUE(LeagueArenaWriter().WriteTeamArena(HOME, arena));
  WriteSeasonStats(HOME, 3, 2, 1, 1);  // this game is the second at home
  LeagueGMRecord gm = ReadGM(HOME);
  gm.atte = 10000;
  gm.tpse = 50;
  gm.tppl = 80;
  gm.conp = 7;
  gm.reve = 1000;
  gm.conr = 5;
  WriteGM(gm);
  {
    GMBrain brain(HOME);
    brain.AddHomeGateRevenue(0.75f);
  }
  // 13,500 spectators: (13,500 + 1 x 10,000) / 2; 13,500 x 50 at the gate, 13,500 x 7 at the stands.
  gm = ReadGM(HOME);
  EXPECT_EQ(gm.atte, 11750);
  EXPECT_EQ(gm.reve, 1000 + 675000 + 94500);
  EXPECT_EQ(gm.conr, 5 + 94500);
  // In the playoffs the playoff price, and the average stays.
  franchise->phase = LEAGUE_PHASE_PLAYOFFS;
  // Half the arena is 9,000 spectators: 720,000 at the playoff price of 80 and 63,000 at the
  // stands, on top of the earlier revenue.
  GMBrain(HOME).AddHomeGateRevenue(0.5f);
  gm = ReadGM(HOME);
  EXPECT_EQ(gm.atte, 11750);
  EXPECT_EQ(gm.reve, 1000 + 675000 + 94500 + 9000 * 80 + 9000 * 7);
}

// The first threshold that the prestige reaches decides, the threshold itself included: 90 gets
// 60, while 75 misses 90 and 80 and gets 40 at 70.
TEST_F(FinancesTest, TheTVContractFollowsThePrestigeBrackets) {
  GMBrain::LoadTVContractText("ContractDollars: 60 50 40 30 20 10\nPrestige: 90 80 70 60 50 40\n");
  struct Case {
    int32_t prestige, expected;
  };
  // A prestige below every threshold gets the lowest bracket.
  for (const Case& c : {Case{95, 60}, Case{90, 60}, Case{75, 40}, Case{40, 10}, Case{10, 10}}) {
    LeagueGMRecord gm = ReadGM(HOME);
    gm.points[GM_PPTS] = c.prestige;
    WriteGM(gm);
    EXPECT_EQ(TVContract(HOME, false).Negotiate(), c.expected) << c.prestige;
  }
  LeagueTuning_TVContract().franchiseYear = 3;
  LeagueStateValueWriter().Write(LEAGUE_STATE_SEASON_YEAR, 2005);
  // The row still holds the last case's prestige of 10, worth 10. Two seasons after 2003 at 3 a
  // season add 6.
  EXPECT_EQ(TVContract(HOME, false).Negotiate(), 16);
}

// The last playoff run sets a base, and each star adds to it. Runs outside the known range are
// held to its ends: -1 counts like 0, and 9 like 5.
TEST_F(FinancesTest, PrestigeCountsStarsAndTheLastPlayoffRun) {
  WriteTeam({{0, 0, 46}, {0, 0, 40}, {0, 0, 45}, {0, 0, 30}, {4, 0, 42}}, HOME);
  struct Case {
    int32_t run, prestige;
  };
  for (const Case& c : {Case{0, 15}, Case{-1, 15}, Case{2, 35}, Case{3, 50}, Case{5, 60}, Case{9, 60}}) {
    LeagueGMRecord gm = ReadGM(HOME);
    gm.prun = c.run;
    WriteGM(gm);
    GMBrain brain(HOME);
    brain.UpdatePrestige();
    // Ratings + 50 of 96 (20), 90, 95 and 92 (10 each).
    RosterBrain roster(HOME);
    int32_t expected = c.prestige;
    for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) {
      // The expected sum uses the adjusted rating, which can differ from the rating written to the
      // row. Plus 50, a value of 96 or more adds 20, 90 to 95 adds 10, and 89 nothing.
      const int32_t r = LeaguePlayer_ComputeAdjustedRating(roster.Block()->players[pos]) + 50;
      expected += r > 95 ? 20 : r >= 90 ? 10 : 0;
    }
    EXPECT_EQ(ReadGM(HOME).points[GM_PPTS], expected) << c.run;
  }
}

TEST_F(MoraleTest, LongPracticesKeepTheDayEffectsWithinTheirBounds) {
  // The rows are a game day, practices 1 to 3 and a day off; the third column is the change in
  // morale. Practice 3 adds 9 a day, so the seventh day would reach 63 and is held to 60.
  LeagueTuning_DayEffects() = LeagueDayEffects{{{-1, -1, 2}, {0, 0, 1}, {-1, 0, 0}, {-3, -4, 9}, {2, 3, -7}}};
  uint8_t plan[366];
  // The same byte for the whole year makes the result independent of today's place in it.
  std::memset(plan, 3, sizeof plan);
  Empty("'ARPL'");
  Run("insert into 'ARPL' set 'ARPL'.'CARP' = %b\n", TdbBytes{plan, sizeof plan});
  GMBrain::LoadTodaysGames();
  GMBrain brain(HOME);
  for (int32_t day = 0; day < 200; ++day) {
    brain.UpdateDay(true);
    const LeagueGMRecord gm = ReadGM(HOME);
    ASSERT_GE(gm.mora, -60);
    ASSERT_LE(gm.mora, 60);
    ASSERT_GE(gm.endu, -10);
    ASSERT_LE(gm.endu, 0);
    ASSERT_GE(gm.attr, -10);
    ASSERT_LE(gm.attr, 0);
  }
  EXPECT_EQ(ReadGM(HOME).mora, 60);
  EXPECT_EQ(ReadGM(HOME).endu, -10);
  // Days off push the other way: their changes are held too.
  std::memset(plan, 0, sizeof plan);
  Empty("'ARPL'");
  Run("insert into 'ARPL' set 'ARPL'.'CARP' = %b\n", TdbBytes{plan, sizeof plan});
  // The changed plan has to be loaded again before the same brain can act on it. At -7 a day,
  // morale falls from 60 to its lower bound within 18 of the 30 days.
  GMBrain::LoadTodaysGames();
  for (int32_t day = 0; day < 30; ++day) brain.UpdateDay(true);
  EXPECT_EQ(ReadGM(HOME).mora, -60);
  EXPECT_EQ(ReadGM(HOME).attr, 0);
  // Without the plan the values are cleared; outside the season too.
  brain.UpdateDay(false);
  EXPECT_EQ(ReadGM(HOME).mora, 0);
}

// A practice replaces the game's effect: practice 2 on a game day gives its own 4, not the game's
// 2, and no expense. A game without practice costs one of 82 shares of the salaries, 100,000 here.
// A day with neither takes the last row, -1.
TEST_F(MoraleTest, APlannedPracticeOnAGameDayCountsAsThePracticeAndChargesNoSalary) {
  LeagueTuning_DayEffects() = LeagueDayEffects{{{-1, -1, 2}, {0, 0, 1}, {-2, -1, 4}, {-3, -4, 9}, {0, 0, -1}}};
  struct Case {
    bool game;
    uint8_t practice;
    int32_t expenses, mora;
  };
  for (const Case& c : {Case{true, 2, 0, 4}, Case{true, 0, 8200000 / 82, 2}, Case{false, 0, 0, -1}, Case{false, 3, 0, 9}}) {
    // Without this a game scheduled by an earlier case would turn a day off into a game day.
    Empty("'HCSL'");
    PlanToday(c.game, c.practice);
    LeagueGMRecord gm = ReadGM(HOME);
    gm.sala = 8200000;
    gm.expe = gm.mora = gm.endu = gm.attr = 0;
    WriteGM(gm);
    GMBrain brain(HOME);
    brain.UpdateDay(true);
    gm = ReadGM(HOME);
    EXPECT_EQ(gm.expe, c.expenses) << int(c.practice);
    EXPECT_EQ(gm.mora, c.mora) << int(c.practice);
  }
}

TEST_F(MoraleTest, IceTimeChangesFollowTheShareOfTheExpectedMinutes) {
  LeagueMoraleModel& m = LeagueTuning_MoraleModel();
  m = LeagueMoraleModel{};
  // The values are assigned by position, so their order must match the order of the model's
  // members.
  const LeagueMoraleModel model = {{8, 6, 4, 2, 0}, {10, 5, 0, -5, -10}, {90, 80, 70, 60}, {20, 16, 12, 8},
                                   {90, 70, 50, 30, 0}, {-1, -3, -5, -7, -9}, {-4, -2, 0, 2, 4, 6, 8, 10, 12, 14},
                                   {100, 90, 80, 70, 60, 50}, {5, 3, 0, -3, -6, -9}, {0, 0}};
  m = model;
  struct Case {
    int32_t rating, minutes, expected;
  };
  // The rating picks the expected minutes, and the share actually played picks the change. A
  // rating of 85 expects 16 minutes; 8 of them are 50 %, which gives -5. Only a full share gives
  // 0.
  const Case cases[] = {
      {95, 25, 0},   // more than the expected 20 minutes
      {95, 20, 0},   // exactly the expected minutes
      {95, 18, -1},  // 90 %
      {85, 8, -5},   // 8 of 16: 50 %
      {60, 1, -9},   // 1 of 8: 12 %
      {50, 30, -9},  // below every rating threshold: p = 0
  };
  for (const Case& c : cases) EXPECT_EQ(PlayerMorale::IceTimeModifier(c.rating, c.minutes), c.expected) << c.rating;
  EXPECT_EQ(PlayerMorale::Modifier(95), 3);
  // A rating below the whole list changes nothing here, unlike the ice time, where it ends in the
  // worst step.
  EXPECT_EQ(PlayerMorale::Modifier(40), 0);
}

TEST_F(MoraleTest, EarlyGamesGiveOnlyTheLockerRoomChange) {
  LeagueTuning_MoraleModel() = LeagueMoraleModel{{8, 6, 4, 2, 0}, {10, 5, 0, -5, -10}, {90, 80, 70, 60},
                                                 {20, 16, 12, 8}, {90, 70, 50, 30, 0}, {-1, -3, -5, -7, -9},
                                                 {-4, -2, 0, 2, 4, 6, 8, 10, 12, 14}, {}, {}, {0, 0}};
  PlayerMorale early(9, 5, 3);
  early.AddPlayer(77, 5, 0);
  // The 2 is entry 3 of the locker room list. Neither the missing ice time nor the good form
  // counts after five games.
  EXPECT_EQ(early.Compute(77, 45), 100 + 2);
  // From the sixth game the ice time counts, from the eleventh the form.
  PlayerMorale later(9, 6, 3);
  later.AddPlayer(77, 6, 0);
  EXPECT_EQ(later.Compute(77, 45), 100 - 9 + 2);
  PlayerMorale season(9, 11, 3);
  // The time is in seconds over all games: 20 minutes in each of 11 games. A rating of 45 is
  // judged as 95, which expects just that, so ice time changes nothing and the form adds 10.
  season.AddPlayer(77, 11, 11 * 20 * 60);
  EXPECT_EQ(season.Compute(77, 45), 100 + 10 + 2);
  EXPECT_EQ(season.Compute(78, 45), 100 - 9 + 10 + 2) << "a player without games has 0 minutes";
}

TEST_F(MoraleTest, TheRosterStoresTheModelsMoraleWithTheDayEffect) {
  WriteTeam({{0, 0, 20, true}, {4, 0, 20, true}}, HOME);
  LeagueTuning_MoraleModel().lockerModifiers[0] = -20;
  LeagueGMRecord gm = ReadGM(HOME);
  gm.mora = -40;
  WriteGM(gm);
  RosterBrain roster(HOME);
  // Morale is stored as its distance from 100. The sum of 40 is raised to the minimum of 50, which
  // is stored as -50.
  EXPECT_EQ(roster.ComputeMorale(0), -50) << "100 - 20 - 40 is below 50";
  ASSERT_TRUE(roster.UpdateMorale());
  EXPECT_EQ(roster.Block()->players[0].morale, -50);
}

// The data set's TV money is in millions a season (it becomes REVE times a
// million), falling with the prestige brackets, and every team's defaults
// carry ticket prices and concessions a crowd can pay and no more unspent
// upgrade points than its accomplishment points have earned.
TEST_F(FinancesTest, TheShippedMoneyTextsHoldSensibleValues) {
  GMBrain::LoadTVContractText(TuningDataText("tuneTVContract.txt"));
  const LeagueTVContractTuning& tv = LeagueTuning_TVContract();
  for (int i = 0; i < 6; ++i) {
    EXPECT_GE(tv.contractDollars[i], 1) << i;
    // 2,000 million is 2,000,000,000, still below the largest signed 32-bit value of
    // 2,147,483,647.
    EXPECT_LE(tv.contractDollars[i] + 20 * tv.franchiseYear, 2000) << "fits REVE for twenty seasons";
    if (i) {
      EXPECT_LT(tv.contractDollars[i], tv.contractDollars[i - 1]);
      // Thresholds must fall strictly, because the first one reached wins and a repeated one could
      // never be chosen.
      EXPECT_LT(tv.prestige[i], tv.prestige[i - 1]);
    }
  }
  std::istringstream lines(TuningDataText("gmDefaults.txt"));
  std::string line;
  int teams = 0;
  while (std::getline(lines, line)) {
    if (line.empty() || line.rfind("//", 0) == 0) continue;
    // Drops the label before the colon. On a line without a colon, find returns npos, which wraps
    // to 0 when 1 is added, so the whole line is read.
    std::istringstream values(line.substr(line.find(':') + 1));
    // Reading stops at the first text that is not a number, so a damaged line comes up short in
    // the size check.
    std::vector<int32_t> v{std::istream_iterator<int32_t>(values), {}};
    ASSERT_EQ(v.size(), 22u) << line;
    const int32_t epts = v[0], upts = v[1], tvam = v[17], tpse = v[18], tppl = v[19], conp = v[20];
    // Unspent upgrade points are the whole hundreds of the accomplishment
    // points: a computer team cannot buy its upgrades up on its first day.
    EXPECT_EQ(upts, epts / 100) << line;
    // The upper bound of 100 means at most 100 million a season.
    EXPECT_TRUE(tvam >= 1 && tvam <= 100) << line;
    EXPECT_TRUE(tpse >= 10 && tpse <= 70) << line;
    EXPECT_TRUE(tppl >= tpse && tppl <= 150) << line;
    EXPECT_TRUE(conp >= 1 && conp <= 50) << line;
    ++teams;
  }
  // Catches a missing or doubled team line, which the checks on single lines cannot see.
  EXPECT_EQ(teams, GM_TEAMS);
}
