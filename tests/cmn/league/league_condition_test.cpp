/*
 * Tests the rules that give a player a condition after a game, rest a goalie, and end conditions
 * when their day comes. The first fixture feeds a scripted game and a seeded random generator to
 * the rules and reads the kind and end day from the LeagueContract they fill. Many trials then
 * show the range of days or how often a kind comes up. The second fixture adds player rows to the
 * ALPL table and checks what the rules store there. Both work inside an entered league.
 */
#include "cmn/league/league_condition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "cmn/league/records/league_player_stats.h"
#include "cmn/league/records/records_fixture.h"
#include "platform/math/rand.h"
#include "scripted_game.h"
#include "tdb/engine.h"

namespace {

// Above 32767 on purpose: as a signed 16-bit value it is 38000 - 65536 = -27536, so a signed
// comparison of days would go wrong.
constexpr uint16_t TODAY = 38000;

class Condition : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    EnterLeague();
    // One seeded sequence for the whole test: the rules draw from it in turn.
    random.Seed(20031008);
    // The generator is installed globally but belongs to this fixture, so TearDown has to detach
    // it before the member is destroyed.
    RAND_setgenerator(&random);
    // The index under which the player's row is stored; the stored-row test below inserts row 7 to
    // match.
    game.players[0][0].index = 7;
  }
  void TearDown() override {
    RAND_setgenerator(nullptr);
    RecordsTest::TearDown();
  }
  ScriptedPlayer& player() { return game.players[0][0]; }
  int32_t* skater() { return game.stats.skater[0][0]; }
  // Applies the rules once; the record and whether it stored.
  bool Apply(LeagueContract* condition, bool injuryFlag = true, int32_t index = 0) {
    *condition = LeagueContract{};
    // The two zeros address the same player that player() and skater() edit. The rules fill the
    // record even when they return false; it then holds the condition the player already had.
    return LeagueCondition_ApplyAfterGame(&game, 0, 0, TODAY, condition, injuryFlag, index);
  }
  // Counts from TODAY, so a condition that ends tomorrow gives 1.
  int32_t Days(LeagueContract& condition) { return LeagueCondition_EndDay(condition) - TODAY; }
  // How often, over many games, the rules give each kind to the scripted player.
  std::map<int32_t, int> KindsOver(int trials) {
    // Kinds that did not occur are missing from the map: operator[] reads them as 0, while at()
    // throws.
    std::map<int32_t, int> kinds;
    for (int trial = 0; trial < trials; ++trial) {
      LeagueContract condition;
      Apply(&condition);
      ++kinds[LeagueCondition_Kind(condition)];
    }
    return kinds;
  }

  ScriptedGame game;
  PlatformRandom random;
};

TEST_F(Condition, LengthsScaleByTheCallersIndex) {
  // Five percent less for each index up to 8, then a last step of ten. An index outside 0 to 9 is
  // clamped, so -3 counts as 0 and 40 as 9.
  const int32_t percent[10] = {100, 95, 90, 85, 80, 75, 70, 65, 60, 50};
  for (int32_t i = 0; i < 10; ++i) EXPECT_EQ(LeagueCondition_Scale(100, i), percent[i]) << i;
  // 53 x 50 / 100 is 26.5, and the fraction is dropped.
  EXPECT_EQ(LeagueCondition_Scale(53, 9), 26) << "truncated";
  EXPECT_EQ(LeagueCondition_Scale(10, -3), 10);
  EXPECT_EQ(LeagueCondition_Scale(10, 40), 5);
}

TEST_F(Condition, GameInjuriesLastBySeverity) {
  struct Case {
    int32_t severity, index;
    bool injuryFlag;
    int32_t kind, shortest, longest;
  };
  // Index 9 halves the lengths: severity 3 goes from 14 to 53 days down to 7 to 26. The short kind
  // 5 of 1 to 4 days becomes 0 to 3 at index 5, since 1 x 75 / 100 truncates to 0. Severity below
  // 2 or a false flag leads to kind 5.
  const Case cases[] = {
      {2, 0, true, 8, 7, 13},   {3, 0, true, 8, 14, 53}, {4, 0, true, 8, 28, 97},
      {3, 9, true, 8, 7, 26},   {4, 9, true, 8, 14, 48}, {1, 0, true, 5, 1, 4},
      {0, 0, true, 5, 1, 4},    {3, 0, false, 5, 1, 4},  {4, 5, false, 5, 0, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "severity " << c.severity << " index " << c.index << " flag " << c.injuryFlag);
    skater()[15] = 2;
    skater()[16] = c.severity;
    // Both start outside the possible range, so the first trial replaces them.
    int32_t shortest = 1000, longest = -1;
    // Both ends of the range must actually turn up. The seed makes that repeatable, but a rule
    // that draws more or fewer numbers shifts the sequence for the trials after it.
    for (int trial = 0; trial < 600; ++trial) {
      LeagueContract condition;
      ASSERT_TRUE(Apply(&condition, c.injuryFlag, c.index));
      ASSERT_EQ(LeagueCondition_Kind(condition), c.kind);
      shortest = std::min(shortest, Days(condition));
      longest = std::max(longest, Days(condition));
    }
    EXPECT_EQ(shortest, c.shortest);
    EXPECT_EQ(longest, c.longest);
  }
}

// With the flag set and severity 2 or more, item 15 picks the kind: 1, 2 and 3 give 7, 8 and 9 in
// these tests. The ten goals would often bring good form, yet 9 comes out each time.
TEST_F(Condition, AnInjuryStopsTheFormRuleAndOnlyKinds01235Change) {
  skater()[1] = 10;  // a form worth the cap
  skater()[15] = 3;
  skater()[16] = 2;
  player().condition = LEAGUE_CONDITION_GOOD_FORM;
  for (int trial = 0; trial < 50; ++trial) {
    LeagueContract condition;
    ASSERT_TRUE(Apply(&condition));
    EXPECT_EQ(LeagueCondition_Kind(condition), 9);
  }
  // The injury values are still set, so only the player's present kind holds the rules back.
  for (int32_t kind : {4, 6, 8, 12}) {
    SCOPED_TRACE(kind);
    player().condition = kind;
    LeagueContract condition;
    EXPECT_FALSE(Apply(&condition));
    EXPECT_EQ(LeagueCondition_Kind(condition), kind);
  }
}

TEST_F(Condition, FormTestsFollowThePlayersGame) {
  // No goal, no assist, plus/minus 0 at level 0: 5 in 250 for bad form once item 2 is 25.
  player().item2 = 24;
  EXPECT_EQ(KindsOver(2500)[LEAGUE_CONDITION_BAD_FORM], 0);
  player().item2 = 25;
  // 5 in 250 over 2500 games is about 50, and the bounds leave room for chance on either side.
  const int bad = KindsOver(2500)[LEAGUE_CONDITION_BAD_FORM];
  EXPECT_GT(bad, 30);
  EXPECT_LT(bad, 75);

  // Ten goals are capped at 80 in 250 for good form; a bad form ends instead.
  player().item2 = 0;
  skater()[1] = 10;
  // 80 in 250 over 2500 games is about 800.
  const int good = KindsOver(2500)[LEAGUE_CONDITION_GOOD_FORM];
  EXPECT_GT(good, 700);
  EXPECT_LT(good, 900);
  player().condition = LEAGUE_CONDITION_BAD_FORM;
  // The same chance now takes the player from bad form to none instead of giving good form, so the
  // two counts should be close.
  const std::map<int32_t, int> ended = KindsOver(2500);
  EXPECT_EQ(ended.count(LEAGUE_CONDITION_GOOD_FORM), 0u);
  EXPECT_NEAR(ended.at(LEAGUE_CONDITION_NONE), good, 100);
}

// One in a hundred of 5000 games is about 50 illnesses.
TEST_F(Condition, TheIllnessRuleStrikesOneInAHundredForTwoToFiveDays) {
  int ill = 0;
  for (int trial = 0; trial < 5000; ++trial) {
    LeagueContract condition;
    Apply(&condition);
    if (LeagueCondition_Kind(condition) != LEAGUE_CONDITION_ILL) continue;
    ++ill;
    EXPECT_GE(Days(condition), 2);
    EXPECT_LE(Days(condition), 5);
  }
  EXPECT_GT(ill, 25);
  EXPECT_LT(ill, 80);
}

TEST_F(Condition, GoaliesRestAfterEveryFewFullHours) {
  struct Case {
    int32_t hours, setting3, current, item18;
    bool rests;
  };
  // With item 18 at 20 and setting 0 the rest falls on multiples of six hours: 6 and 12 rest, 5
  // does not, and 0 does not although it divides evenly. Setting 7 waits until 18. A current kind
  // of 4 rests him at 7 hours, off the multiple.
  const Case cases[] = {
      {6, 0, 0, 20, true},   {12, 0, 0, 20, true},  {5, 0, 0, 20, false}, {0, 0, 0, 20, false},
      {18, 7, 0, 20, true},  {6, 7, 0, 20, false},  {36, 9, 0, 20, true}, {7, 0, 4, 20, true},
      {4, 0, 0, 10, true},   {6, 0, 0, -40, false},
  };
  player().position = LEAGUE_GAME_GOALIE_POSITION;
  game.stats.goalie[0][0][0] = 1800;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.hours << " hours, setting " << c.setting3 << ", item 18 " << c.item18);
    game.setting3 = c.setting3;
    player().condition = c.current;
    player().item18 = c.item18;
    LeaguePlayerStats season{};
    // The extra 59 seconds must not count, as only full hours do: 5 hours is 18059 seconds and
    // still 5.
    season.goalieSeconds = c.hours * 3600 + 59;
    LeagueContract condition{};
    ASSERT_EQ(LeagueCondition_GoalieRest(&game, 0, 0, season, TODAY, &condition), c.rests);
    if (c.rests) {
      EXPECT_EQ(LeagueCondition_Kind(condition), LEAGUE_CONDITION_RESTING);
    }
  }
  game.stats.goalie[0][0][0] = 0;
  LeaguePlayerStats season{};
  season.goalieSeconds = 6 * 3600;
  LeagueContract condition{};
  EXPECT_FALSE(LeagueCondition_GoalieRest(&game, 0, 0, season, TODAY, &condition)) << "he did not play";
}

TEST_F(Condition, RestLastsTwoDaysOrTwoToFour) {
  player().position = LEAGUE_GAME_GOALIE_POSITION;
  player().item18 = 20;
  game.stats.goalie[0][0][0] = 3600;
  LeaguePlayerStats season{};
  // 18 full hours bring a rest under both settings, so only its length differs: two days at
  // setting 7, two to four at 0.
  season.goalieSeconds = 18 * 3600;
  for (int32_t setting3 : {0, 7}) {
    SCOPED_TRACE(setting3);
    game.setting3 = setting3;
    int32_t shortest = 100, longest = 0;
    for (int trial = 0; trial < 60; ++trial) {
      LeagueContract condition{};
      ASSERT_TRUE(LeagueCondition_GoalieRest(&game, 0, 0, season, TODAY, &condition));
      shortest = std::min(shortest, Days(condition));
      longest = std::max(longest, Days(condition));
    }
    EXPECT_EQ(shortest, 2);
    EXPECT_EQ(longest, setting3 == 7 ? 2 : 4);
  }
}

}  // namespace

namespace {

// Empties the table after the parent's set-up, so it holds only the rows a test inserts through
// Player.
class ConditionEnd : public Condition {
 protected:
  void SetUp() override {
    Condition::SetUp();
    Empty("'ALPL'");
  }
  // The end day goes into a 16-bit column, so 38000 is stored as -27536. The index fills XDNI, the
  // column by which Stored finds the row.
  void Player(int32_t index, int32_t kind, int32_t endDay) {
    Run("insert into 'ALPL' set 'ALPL'.'__DI' = %d4 and 'ALPL'.'ELBT' = %d4 and 'ALPL'.'PYTI' = %d4 and "
        "'ALPL'.'NELI' = %d2 and 'ALPL'.'XDNI' = %d4\n",
        index, 0, kind, int16_t(endDay), index);
  }
  // The cast to uint16_t turns -27536 back into 38000. If no row matches, the kind stays at -1,
  // which is no valid kind.
  std::pair<int32_t, uint16_t> Stored(int32_t index) {
    int32_t kind = -1, endDay = -1;
    Run("select 'ALPL'.'PYTI' into %d4 and 'ALPL'.'NELI' into %d4 from 'ALPL' where 'ALPL'.'XDNI' = %d4\n", &kind,
        &endDay, index);
    return {kind, uint16_t(endDay)};
  }
};

TEST_F(ConditionEnd, ConditionsWhoseDayHasComeEndAndLongInjuriesLeaveThePlayerRecovering) {
  struct Case {
    int32_t index, kind, endOffset, kindAfter;
  };
  // Day numbers of 2004 lie above 32767: stored in 16 bits they must still compare as days.
  const Case cases[] = {{1, 1, 0, 0}, {2, 6, -3, 0}, {3, 8, 0, 5}, {4, 2, 1, 2}, {5, 0, 0, 0}, {6, 3, -1, 0}};
  for (const Case& c : cases) Player(c.index, c.kind, TODAY + c.endOffset);
  // Read after the inserts, so that only the writes of EndExpired are counted.
  const TdbStatistics before = TDB_Statistics();
  LeagueCondition_EndExpired(TODAY);
  EXPECT_EQ(TDB_Statistics().writeStatements - before.writeStatements, 1u) << "four changes, one write";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    const auto [kind, endDay] = Stored(c.index);
    EXPECT_EQ(kind, c.kindAfter);
    // A condition that ended has its end day cleared too. Row 5 had none to begin with, so its end
    // day is not checked.
    if (c.kindAfter == 0 && c.kind != 0) {
      EXPECT_EQ(endDay, 0);
    }
    if (c.kindAfter == LEAGUE_CONDITION_RECOVERING) {
      EXPECT_GE(endDay, TODAY + 1);
      EXPECT_LE(endDay, TODAY + 4);
    }
  }
  // A recovery lasts at most four days, so row 3 is free by now whatever length was drawn. Row 4
  // was due at TODAY + 1.
  LeagueCondition_EndExpired(TODAY + 4);
  EXPECT_EQ(Stored(3).first, 0) << "then free";
  EXPECT_EQ(Stored(4).first, 0);
}

// The row is due today and would end inside a league. The league is entered again before the row
// is read.
TEST_F(ConditionEnd, NothingEndsOutsideALeague) {
  Player(1, 1, TODAY);
  LeaveLeague();
  LeagueCondition_EndExpired(TODAY);
  EnterLeague();
  EXPECT_EQ(Stored(1).first, 1);
}

// The rules write the row as well as the caller's record, and both have to agree on the end day.
TEST_F(ConditionEnd, AChangedConditionIsStoredInThePlayersRow) {
  Player(7, 0, 0);
  skater()[15] = 1;
  skater()[16] = 4;
  LeagueContract condition;
  ASSERT_TRUE(Apply(&condition));
  EXPECT_EQ(Stored(7).first, 7);
  EXPECT_EQ(Stored(7).second, uint16_t(LeagueCondition_EndDay(condition)));
}

}  // namespace

namespace {

// The row is due from the start, so event 13 leaving it alone shows that event 14 is what ends
// conditions, using the league's current day.
TEST_F(ConditionEnd, TheRegularSeasonsDailyPeriodEndsConditions) {
  Player(1, LEAGUE_CONDITION_ILL, TODAY);
  league->currentDay = TODAY;
  league->OnCalendarEvent(13);
  EXPECT_EQ(Stored(1).first, LEAGUE_CONDITION_ILL);
  league->OnCalendarEvent(14);
  EXPECT_EQ(Stored(1).first, LEAGUE_CONDITION_NONE);
}

}  // namespace
