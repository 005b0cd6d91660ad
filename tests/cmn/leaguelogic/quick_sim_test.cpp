/*
 * Plays whole games with QuickSim_PlayGame and checks the box score it leaves in
 * g_GameSetup.stats, along with the line rating profiles that LineRatings_Build derives from
 * ratings and line slots. The fixture creates the executor; a test then fills both sides with
 * team(), sets the options with rules() and calls play() with a seed, in that order. The stats
 * block is global and play() clears it, so results have to be read or copied before the next game.
 * Formulas are recomputed here independently, while the draw order is followed through a log.
 */
#include "cmn/leaguelogic/quick_sim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"

namespace {

constexpr int NO_PLAYER = 255;  // an empty place in a line
constexpr int RULE_SKILL = 0, RULE_CLOCK = 1, RULE_PENALTIES = 2, RULE_INJURIES = 7, RULE_TIE_BREAK = 10;

// Attribute numbers the profiles read.
constexpr int A6 = 6, A7 = 7, A8 = 8, A11 = 11, A13 = 13, A14 = 14, A15 = 15, A16 = 16, A17 = 17, A18 = 18,
              A20 = 20, A25 = 25, A26 = 26;

// Holds player numbers, not ratings. A number may stand in several slots, which is how one skater
// gets more usage and another is left out.
struct Lines {
  int forwards[4][3];
  int pairs[3][2];
  int goalies[2];
};

// Every skater in one slot: forwards 0..11, defence 12..17, goalies 18 and 19.
constexpr Lines FULL = {{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}}, {{12, 13}, {14, 15}, {16, 17}}, {18, 19}};
// Skater 17 in no slot: the third pair repeats 16 and 12.
constexpr Lines SEVENTEEN_OUT = {{{0, 1, 2}, {3, 4, 5}, {6, 7, 8}, {9, 10, 11}}, {{12, 13}, {14, 15}, {16, 12}},
                                 {18, 19}};

// Owns the one executor instance for the length of a test. The match pointer belongs to the
// manager and must not be used after TearDown.
class QuickSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CGameExecutorManager::CreateInstance());
    CGameExecutorManager::Get()->CreateExecutor(GAMEEXEC_QUICK_SIMULATION);
    match = CGameExecutorManager::Get()->GetExecutor();
    ASSERT_NE(match, nullptr);
    // Starts every test from a clean setup, so lines and ratings of an earlier test can't leak in.
    match->ResetSetup();
  }
  void TearDown() override {
    CGameExecutorManager::DestroyInstance();
    // The setup is global and outlives the executor, so it is reset separately.
    GAMESETUP_Reset(&g_GameSetup);
  }

  void team(int side, const Lines& lines, int rating) {
    IGameTeams* t = match->GetTeams();
    for (int p = 0; p < GAMESETUP_TEAM_PLAYERS; ++p) {
      // Spreads the ratings by 0 to 10 above the base, so that players and kinds differ but stay
      // repeatable: player 0, kind 4 gets rating + 12 % 11 = rating + 1.
      for (int k = 4; k < GAMETEAMS_RATING_KINDS; ++k) t->SetPlayerRating(side, k, p, rating + (p * 7 + k * 3) % 11);
      // Comes after the general spread, so A26 ends as 0 to 3. The profile multiplies it by 50,
      // and a value near 20 would swamp the penalty figures.
      t->SetPlayerRating(side, A26, p, p % 4);
    }
    for (int l = 0; l < 4; ++l)
      for (int k = 0; k < 3; ++k) t->SetLineSlot(LINESLOT_FORWARDS, side, l, k, lines.forwards[l][k]);
    for (int d = 0; d < 3; ++d)
      for (int k = 0; k < 2; ++k) t->SetLineSlot(LINESLOT_DEFENCE, side, d, k, lines.pairs[d][k]);
    // Power play: line 1 and pair 1; penalty kill: two forwards of line 2 and pair 2.
    const int pp[2][5] = {{0, 1, 2, 12, 13}, {3, 4, 5, 14, 15}};
    // The second unit ends with 16 and 12 instead of 17, so SEVENTEEN_OUT leaves skater 17 without
    // a place here too. These units are the same whatever lines are passed in.
    const int pk[2][4] = {{3, 4, 14, 15}, {6, 7, 16, 12}};
    for (int u = 0; u < 2; ++u) {
      for (int k = 0; k < 5; ++k) t->SetLineSlot(LINESLOT_UNITS_OF_5, side, u, k, pp[u][k]);
      for (int k = 0; k < 4; ++k) t->SetLineSlot(LINESLOT_UNITS_OF_4B, side, u, k, pk[u][k]);
    }
    for (int k = 0; k < 2; ++k) t->SetLineSlot(LINESLOT_GOALIES, side, 0, k, lines.goalies[k]);
    for (int k = 0; k < 5; ++k) t->SetLineSlot(LINESLOT_LIST_OF_5, side, 0, k, k);
  }

  void rules(int skill, int clock, int penalties, int tieBreak, bool injuries = false) {
    IGameSettings* s = match->GetSettings();
    s->SetRuleOption(RULE_SKILL, skill);
    s->SetRuleOption(RULE_CLOCK, clock);
    s->SetRuleOption(RULE_PENALTIES, penalties);
    s->SetRuleOption(RULE_TIE_BREAK, tieBreak);
    s->SetRuleOption(RULE_INJURIES, injuries ? 1 : 0);
  }

  void play(uint32_t seed, QuickSimDrawLog* log = nullptr) {
    // Statistics of the game before must not remain, since the checks below add up whole columns.
    std::memset(&g_GameSetup.stats, 0, sizeof g_GameSetup.stats);
    match->SetModeOption(0, 0);
    // The seed travels as a signed mode option; large values keep their bit pattern through the
    // cast.
    match->SetModeOption(1, int32_t(seed));
    QuickSim_PlayGame(match, log);
  }

  IGameStats* stats() { return match->GetStats(); }
  int goals(int side) { return stats()->GetTeamStat(side, 0); }
  bool overtime() { return stats()->GetSmallResult(3) == 1; }
  bool shootout() { return stats()->GetSmallResult(4) == 1; }
  int gameLength(int side) {
    // Both goalies' ice time in seconds. One of them is in net at any time, so the sum is the game
    // length: 3600 for three periods, 3900 with a full five-minute overtime.
    return stats()->GetGoalieStat(side, 18, 0) + stats()->GetGoalieStat(side, 19, 0);
  }

  // The box score's consistency, as any played game must hold it.
  void checkConsistency(const Lines& lines0, const Lines& lines1) {
    const GameDynamicStats& box = g_GameSetup.stats;
    int regulationGoals[2] = {goals(0), goals(1)};
    // A shootout gives its winner one goal in the team total that no player scores. A 3-2 shootout
    // win is therefore compared as 2-2 with the goal events and the scorers.
    if (shootout()) --regulationGoals[goals(0) > goals(1) ? 0 : 1];
    int eventGoals[2] = {};
    for (int i = 0; i < box.eventLogCount; ++i) {
      const uint8_t* e = box.eventLog[i];
      // The log mixes goals with other events; shootout entries are left out to agree with the
      // goal taken off above.
      if (!(e[3] & QUICKSIM_EVENT_GOAL) || e[0] == QUICKSIM_EVENT_SHOOTOUT) continue;
      ++eventGoals[e[4]];
      // Byte 4 of an event is the scoring side, byte 5 the scorer, bytes 6 and 7 the assists.
      EXPECT_NE(e[5], e[6]) << "no assist to the scorer";
      EXPECT_NE(e[5], e[7]);
      // Two missing assists hold the same marker and would compare equal, so the pair is checked
      // only when both are present.
      if (e[6] != QUICKSIM_NO_ASSIST && e[7] != QUICKSIM_NO_ASSIST) { EXPECT_NE(e[6], e[7]); }
    }
    for (int side = 0; side < 2; ++side) {
      const Lines& lines = side == 0 ? lines0 : lines1;
      // A set, because a player in two slots must count once as slotted.
      std::set<int> slotted;
      for (const auto& line : lines.forwards) slotted.insert(std::begin(line), std::end(line));
      for (const auto& pair : lines.pairs) slotted.insert(std::begin(pair), std::end(pair));
      EXPECT_EQ(eventGoals[side], regulationGoals[side]);
      int scorerGoals = 0, assists = 0, taken = 0, won = 0, forwardTime = 0, decisions = 0, minutes = 0;
      for (int p = 0; p < 18; ++p) {
        const int g = stats()->GetSkaterStat(side, p, 1), a = stats()->GetSkaterStat(side, p, 2);
        minutes += stats()->GetSkaterStat(side, p, 3);
        scorerGoals += g;
        assists += a;
        taken += stats()->GetSkaterStat(side, p, 11);
        won += stats()->GetSkaterStat(side, p, 12);
        if (!slotted.count(p)) {
          // One sum over goals, assists, penalty minutes and ice time: a skater without a slot
          // must have none of them.
          EXPECT_EQ(g + a + stats()->GetSkaterStat(side, p, 3) + stats()->GetSkaterStat(side, p, 0), 0)
              << "skater " << p << " plays in no slot";
        }
      }
      for (const auto& line : lines.forwards)
        for (int p : line) forwardTime += stats()->GetSkaterStat(side, p, 0);
      // A goalie's penalty minutes belong to the side's total as well, and exactly one of the two
      // goalies gets the decision.
      for (int g : {18, 19}) {
        decisions += stats()->GetGoalieStat(side, g, 6);
        minutes += stats()->GetGoalieStat(side, g, 3);
      }
      EXPECT_EQ(stats()->GetTeamStat(side, 19), minutes) << "the side's penalty minutes are its players'";
      EXPECT_EQ(scorerGoals, regulationGoals[side]);
      // At most two assists a goal; unassisted goals make the sum smaller, so this is an upper
      // bound only.
      EXPECT_LE(assists, 2 * regulationGoals[side]);
      EXPECT_GE(stats()->GetTeamStat(side, 9), regulationGoals[side]) << "shots at least goals";
      EXPECT_EQ(won, stats()->GetTeamStat(side, 21));
      EXPECT_EQ(decisions, 1);
      // Side 0's skaters have the least penalty profile: no penalty time comes off.
      if (side == 0 && stats()->GetTeamStat(side, 19) == 0) {
        // Three forwards are on the ice at a time: a game of 3600 seconds shares out 10800 among
        // the twelve. The sum is exact, so rounding in the split must not lose seconds.
        EXPECT_EQ(forwardTime, 3 * gameLength(side)) << "the four lines share the game length";
      }
      // Each faceoff has one taker per side, so both sides must show the same number taken, and
      // the wins of both together must equal it.
      int takenOther = 0, wonOther = 0;
      for (int p = 0; p < 18; ++p) {
        takenOther += stats()->GetSkaterStat(1 - side, p, 11);
        wonOther += stats()->GetSkaterStat(1 - side, p, 12);
      }
      EXPECT_EQ(taken, takenOther);
      EXPECT_EQ(won + wonOther, taken) << "every faceoff has one winner";
    }
  }

  IGameExecutor* match = nullptr;
};

// Seeds x tie-break modes x skill levels x clock values x penalty levels.
TEST_F(QuickSimTest, TieBreakModesAndTheBoxScoreHoldOverSeededRuns) {
  // Side 1 has the lines without skater 17, which gives checkConsistency an unslotted player to
  // test in every game.
  team(0, FULL, 20);
  team(1, SEVENTEEN_OUT, 24);
  // With both ratings at 0 the season penalty figure is 50 x 0 + 2 x 0 + 10 = 10. team() has set
  // other values, so this has to follow it.
  for (int p = 0; p < 18; ++p) {
    match->GetTeams()->SetPlayerRating(0, A13, p, 0);
    match->GetTeams()->SetPlayerRating(0, A26, p, 0);
  }
  bool tiedAfterShortOvertime[6] = {};
  int games = 0;
  // 6 modes x 2 skills x 3 clocks x 3 penalty levels x 12 seeds make 1296 games.
  for (int tieBreak = 0; tieBreak <= 5; ++tieBreak)
    for (int skill : {0, 3})
      for (int clock : {0, 7, 15})
        for (int penalties : {0, 3, 7})
          for (uint32_t seed = 1; seed <= 12; ++seed) {
            SCOPED_TRACE(testing::Message() << "tie-break " << tieBreak << " skill " << skill << " clock " << clock
                                            << " penalties " << penalties << " seed " << seed);
            rules(skill, clock, penalties, tieBreak);
            play(seed * 7919);
            ++games;
            // Mode 0 must always produce a winner, and mode 1 must end level games without
            // overtime.
            if (tieBreak == 0) { ASSERT_NE(goals(0), goals(1)); }
            if (tieBreak == 1) { ASSERT_FALSE(overtime()); }
            // 3900 seconds is regulation plus five minutes: a game still level then shows that the
            // mode lets an overtime end in a tie.
            if (goals(0) == goals(1) && gameLength(0) == 3900) tiedAfterShortOvertime[tieBreak] = true;
            checkConsistency(FULL, SEVENTEEN_OUT);
            // The ASSERTs inside checkConsistency's kind of checks are not enough to stop the
            // loops, so the first bad combination ends the test instead of repeating its report
            // over the rest.
            if (HasFailure()) return;
          }
  // Ties can't be demanded of a single game, only that some seed reaches one in modes 3 and 4.
  EXPECT_TRUE(tiedAfterShortOvertime[3]);
  EXPECT_TRUE(tiedAfterShortOvertime[4]);
  EXPECT_FALSE(tiedAfterShortOvertime[0]);
  EXPECT_GT(games, 0);
}

TEST_F(QuickSimTest, TheSameSeedsGiveTheSameBoxScore) {
  team(0, FULL, 20);
  team(1, FULL, 22);
  rules(2, 10, 4, 2, true);
  play(4242);
  // Copied out because the second play() clears and refills the same block.
  std::vector<uint8_t> first(reinterpret_cast<uint8_t*>(&g_GameSetup.stats),
                             reinterpret_cast<uint8_t*>(&g_GameSetup.stats) + sizeof g_GameSetup.stats);
  play(4242);
  const uint8_t* again = reinterpret_cast<uint8_t*>(&g_GameSetup.stats);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), again));
  // FNV-1a of the box score: the draw order and every formula are pinned
  // (a side's penalty minutes count its misconducts and its goalie's minors).
  uint32_t hash = 2166136261u;
  for (uint8_t b : first) hash = (hash ^ b) * 16777619u;
  // The hash runs over the raw bytes of the structure, so a change to its layout moves this value
  // just as a changed formula or an extra draw does.
  EXPECT_EQ(hash, 3217179701u) << goals(0) << "-" << goals(1);
}

// The profile computed in double precision from the formulas, for one skater.
struct Expected {
  // Doubles hold the truncated intermediate values exactly, so they can be compared with the
  // integer profile.
  double sh, gl, as, ppg, shg, pim, b1, b2, b3;
};
Expected forwardProfile(IGameTeams* t, int side, int p) {
  const auto a = [&](int k) { return double(t->GetPlayerRating(side, k, p)); };
  // Low ratings add a bonus: A14 of 5 gives m = 2 and so 58 more on sh, while 7 and above give
  // nothing. A15 of 5 gives k = 14; from 8 up k stays at 11.
  const double m = a(A14) < 8 ? 7 - a(A14) : 0, k = a(A15) < 8 ? 19 - a(A15) : 11;
  Expected e{};
  e.sh = a(A7) + 29 * m + a(A18) + 50;
  // The truncated gl feeds as, ppg and shg below, so each truncation has to happen at its own step
  // and not once at the end.
  e.gl = std::trunc((a(A7) + 2 * a(A8)) * e.sh * 0.0011333333);
  e.as = std::trunc(e.gl * (a(A14) + a(A25) + k) * 0.05);
  e.ppg = std::trunc(e.gl * 0.35);
  e.shg = std::trunc(e.gl * 0.1);
  e.pim = 50 * a(A26) + 2 * a(A13) + 10;
  e.b1 = 3 * (a(A17) + a(A16) + a(A13));
  e.b2 = 2 * (100 - a(A20) - a(A11));
  e.b3 = a(A6) + a(A17) + 20;
  return e;
}

TEST_F(QuickSimTest, ProfilesScaleByTheTablesAndCapUsageAt175) {
  // Skater 0 takes two positions of line 1: F = 2.0. Skater 3 plays line 2 only (0.85).
  Lines lines = FULL;
  // Skater 0 takes the place of skater 1, whose usage drops to nothing while his own doubles.
  lines.forwards[0][1] = 0;
  team(0, lines, 18);
  struct Row {
    int skill, clock;
    double a, b;
    int box;
  };
  // Typed from the scale tables: index skill + 4 x (clock / 5).
  const Row rows[] = {{0, 0, 1.3, 2.0, 1}, {3, 4, 0.9, 1.0, 1}, {1, 5, 2.2, 2.2, 1},
                      {2, 10, 3.0, 3.0, 2}, {3, 14, 2.7, 2.1, 2}, {0, 15, 5.2, 3.5, 2}};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "skill " << row.skill << " clock " << row.clock);
    rules(row.skill, row.clock, 0, 0);
    LineRatingProfile out[QUICKSIM_SKATERS];
    LineRatings_Build(match, 0, out);
    for (auto [player, usage] : {std::pair{0, 1.75}, std::pair{3, 0.85}}) {
      const double u = usage;
      const Expected e = forwardProfile(match->GetTeams(), 0, player);
      // Truncates after the table and again after the usage, with 1 as the least result. For 63 at
      // 1.3 and 0.85: 81.9 becomes 81, then 68.85 becomes 68; a single truncation would give 69.
      const auto scaled = [&](double v, double table) { return std::max(1.0, std::trunc(std::trunc(v * table) * u)); };
      EXPECT_EQ(out[player].sh, scaled(e.sh, row.a));
      EXPECT_EQ(out[player].gl, scaled(e.gl, row.b));
      EXPECT_EQ(out[player].as, scaled(e.as, row.b));
      // The special-team goals take the table factor only: no usage and no least value of 1. The
      // penalty figure takes neither factor.
      EXPECT_EQ(out[player].ppg, std::trunc(e.ppg * row.b));
      EXPECT_EQ(out[player].shg, std::trunc(e.shg * row.b));
      EXPECT_EQ(out[player].pim, e.pim);
      EXPECT_EQ(out[player].b1, std::max(1.0, std::trunc(e.b1 * row.box * u)));
      EXPECT_EQ(out[player].b3, std::max(1.0, std::trunc(e.b3 * row.box * u)));
    }
    // He still stands in the first unit of five, so this also shows that special-team units give
    // no usage.
    EXPECT_EQ(out[1].sh, 0) << "skater 1 is in no slot now";
  }
}

TEST_F(QuickSimTest, DefenceVariantWhenDefenceUsageIsLarger) {
  team(0, FULL, 25);
  rules(2, 10, 0, 0);
  LineRatingVariants v;
  // Profile gives the unscaled variants; Build picks one by usage and scales it. Skater 12 plays
  // only in a pair, so the defence variant must be the one chosen.
  LineRatings_Profile(match, 0, 12, &v);
  IGameTeams* t = match->GetTeams();
  const auto a = [&](int k) { return t->GetPlayerRating(0, k, 12); };
  const int m = a(A14) < 8 ? 7 - a(A14) : 0;
  // The defence form weighs a low A14 by 20 instead of 29 and adds 20 instead of 50.
  EXPECT_EQ(v.defence.sh, a(A7) + 20 * m + a(A18) + 20);
  EXPECT_EQ(v.defence.gl, int((a(A7) + 2 * a(A8)) * v.defence.sh * 0.00066666666));
  LineRatingProfile out[QUICKSIM_SKATERS];
  LineRatings_Build(match, 0, out);
  // 3.0 is the table value for skill 2 and clock 10, index 2 + 4 x 2 = 10.
  EXPECT_EQ(out[12].sh, int(v.defence.sh * 3.0)) << "pair 1 weighs 1.0";
  LineRatings_Profile(match, 0, 16, &v);
  EXPECT_EQ(out[16].sh, int(int(v.defence.sh * 3.0) * 0.5)) << "pair 3 weighs 0.5";
}

TEST_F(QuickSimTest, ATeamWithoutPenaltyMinutesPerGamePenalisesItsPlayersUniformly) {
  // Five skaters with the least penalty profile (10 minutes a season each).
  const Lines five = {{{0, 1, 2}, {NO_PLAYER, NO_PLAYER, NO_PLAYER}, {NO_PLAYER, NO_PLAYER, NO_PLAYER}, {NO_PLAYER, NO_PLAYER, NO_PLAYER}},
                      {{12, 13}, {NO_PLAYER, NO_PLAYER}, {NO_PLAYER, NO_PLAYER}},
                      {18, 19}};
  team(0, five, 20);
  team(1, FULL, 20);
  IGameTeams* t = match->GetTeams();
  // Equal penalty profiles leave no player more likely than another by his ratings, so the choice
  // has to fall evenly on the five in the lines.
  for (int p = 0; p < 18; ++p) {
    t->SetPlayerRating(0, A26, p, 0);
    t->SetPlayerRating(0, A13, p, 0);
  }
  rules(1, 10, 7, 0);
  // Collected over 60 games: all five must turn up at least once and nobody else ever. The
  // special-team units still name others, such as 3 and 14, who must stay unpenalised.
  std::set<int> penalised;
  for (uint32_t seed = 1; seed <= 60; ++seed) {
    play(seed);
    for (int p = 0; p < 18; ++p)
      if (stats()->GetSkaterStat(0, p, 3) > 0) penalised.insert(p);
  }
  EXPECT_EQ(penalised, (std::set<int>{0, 1, 2, 12, 13}));
}

TEST_F(QuickSimTest, NoReliefGoalieWhenTheOtherSlotIsEmpty) {
  // The weak side concedes often enough to call for a change of goalie, but slot 1 is empty, so
  // goalie 18 has to play every game through and take the decision.
  Lines one = FULL;
  one.goalies[1] = NO_PLAYER;
  team(0, one, 10);
  team(1, one, 30);
  rules(3, 15, 3, 0);
  bool relievedWithTwo = false;
  for (uint32_t seed = 1; seed <= 150; ++seed) {
    play(seed);
    for (int side = 0; side < 2; ++side) {
      EXPECT_EQ(stats()->GetGoalieStat(side, 19, 0), 0);
      EXPECT_EQ(stats()->GetTeamStat(side, 24), 0);
      EXPECT_EQ(stats()->GetGoalieStat(side, 18, 6), 1);
    }
  }
  // The same strengths with both goalies present, as the counterpart: without it, the loop above
  // would pass even if no goalie were ever relieved.
  team(0, FULL, 10);
  team(1, FULL, 30);
  for (uint32_t seed = 1; seed <= 150 && !relievedWithTwo; ++seed) {
    play(seed);
    for (int side = 0; side < 2; ++side)
      if (stats()->GetTeamStat(side, 24) == 1) {
        relievedWithTwo = true;
        const int starter = std::max(stats()->GetGoalieStat(side, 18, 0), stats()->GetGoalieStat(side, 19, 0));
        // A change comes at the end of a period of 1200 seconds, so the goalie who left has a
        // multiple of it, as in 1200 and 2400. The test can't tell which of the two started, hence
        // the either-or.
        EXPECT_TRUE(stats()->GetGoalieStat(side, 18, 0) % 1200 == 0 || stats()->GetGoalieStat(side, 19, 0) % 1200 == 0);
        EXPECT_GT(starter, 0);
        EXPECT_GE(gameLength(side), 3600) << "the two goalies share the whole game";
      }
  }
  EXPECT_TRUE(relievedWithTwo) << "a weak goalie is relieved somewhere in 150 games";
}

TEST_F(QuickSimTest, InjuredPlayersOfTheLastSlotsGiveTimeOnlyInsideTheTeam) {
  team(0, FULL, 20);
  team(1, FULL, 20);
  IGameTeams* t = match->GetTeams();
  for (int side = 0; side < 2; ++side)
    for (int p = 0; p < 18; ++p) t->SetPlayerRating(side, 22, p, 63);
  rules(2, 10, 0, 0, true);
  int injuries = 0;
  for (uint32_t seed = 1; seed <= 100; ++seed) {
    play(seed);
    for (int side = 0; side < 2; ++side)
      for (int p = 0; p < 18; ++p) {
        const int type = stats()->GetSkaterStat(side, p, 15);
        // Type 0 means the skater was not hurt, and his length is not looked at.
        if (type == 0) continue;
        ++injuries;
        EXPECT_LE(type, 17);
        const int length = stats()->GetSkaterStat(side, p, 16);
        EXPECT_TRUE(length >= 2 && length <= 4);
        // Time lost to an injury is taken from the skater's share, which must not fall below zero.
        EXPECT_GE(stats()->GetSkaterStat(side, p, 0), 0);
      }
  }
  // Guards against an empty pass: with no injury in 100 games, none of the checks above would have
  // run.
  EXPECT_GT(injuries, 0);
}

// The first draws of a game, in order: goalie choices, the goals of each
// side, then the penalty bases; the shootout draws 200 a shot.
TEST_F(QuickSimTest, ALoggedGameDrawsInTheOrderOfItsSteps) {
  team(0, FULL, 20);
  team(1, FULL, 20);
  rules(2, 10, 3, 1);
  QuickSimDraw draws[4096];
  // The log writes into the caller's array and starts at count 0. The count is checked against the
  // capacity before the entries are walked.
  QuickSimDrawLog log{draws, 4096, 0};
  play(99, &log);
  ASSERT_GE(log.count, 8);
  ASSERT_LE(log.count, 4096);
  EXPECT_EQ(draws[0].site, QS_GOALIE_CHOICE);
  EXPECT_EQ(draws[0].modulus, 100);
  EXPECT_EQ(draws[1].site, QS_GOALIE_CHOICE);
  EXPECT_EQ(draws[2].site, QS_GOALS);
  // Each side's goals take two draws with the same modulus: entries 2 and 3 for one side, 4 and 5
  // for the other.
  EXPECT_EQ(draws[2].modulus, draws[3].modulus);
  EXPECT_EQ(draws[4].site, QS_GOALS);
  EXPECT_EQ(draws[4].modulus, draws[5].modulus);
  int at = 6;
  // The draws for a level score are optional, so the index moves on only when they occur; the
  // penalty bases then start at entry 6, 7 or 8.
  if (draws[at].site == QS_TIE_GOAL) {
    EXPECT_EQ(draws[at].modulus, 4);
    ++at;
    if (draws[at].site == QS_TIE_SIDE) { EXPECT_EQ(draws[at++].modulus, 5); }
  }
  EXPECT_EQ(draws[at].site, QS_PENALTY_BASE);
  EXPECT_EQ(draws[at].modulus, 20);
  EXPECT_EQ(draws[at + 1].site, QS_PENALTY_BASE);
  std::vector<uint8_t> sites;
  for (int i = 0; i < log.count; ++i) sites.push_back(draws[i].site);
  // Every step draws after the ones before it.
  const uint8_t order[] = {QS_PENALTY_BASE, QS_BOX_VALUE, QS_SCORER, QS_FACEOFFS, QS_LINE_TIME};
  size_t last = 0;
  for (uint8_t site : order) {
    // Compares first appearances only. Later draws of two steps may interleave without failing
    // this.
    const auto it = std::find(sites.begin(), sites.end(), site);
    ASSERT_NE(it, sites.end()) << int(site);
    EXPECT_GE(size_t(it - sites.begin()), last) << int(site);
    last = size_t(it - sites.begin());
  }
  for (int i = 0; i < log.count; ++i)
    if (draws[i].site == QS_SHOOTOUT) { EXPECT_EQ(draws[i].modulus, 200); }
}

}  // namespace
