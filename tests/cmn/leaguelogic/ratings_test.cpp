/*
 * Checks how RosterBrain turns a player's stored values into ratings at each level, and how
 * TeamRatings folds the dressed players into team figures. Level 0 serves as the baseline of
 * stored values in a league; the higher levels add modifiers, morale, status or franchise effects,
 * so many checks compare a level with level 0. Tests write a team first and build the brain
 * afterwards, since it reads the roster when made. The tuning tables are shared and are filled by
 * the tests that need them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>

#include "active_league.h"
#include "cmn/league/league_holder.h"
#include "cmn/leaguelogic/player_morale.h"
#include "cmn/leaguelogic/team_ratings.h"
#include "roster_fixture.h"

namespace {

// A roster whose players are all stars.
class StarRoster : public RosterBrain {
 public:
  using RosterBrain::RosterBrain;
  // Takes the star decision out of the test, so the bonus applies whatever the player's ratings
  // are.
  bool IsStarPlayer(int32_t) const override { return true; }
};

class PlayerRatings : public RosterFixtureTest {
 protected:
  // The block of the fixture team, for setting values no writer stores.
  RosterBlock* Block(const RosterBrain& brain) { return const_cast<RosterBlock*>(brain.Block()); }
  void SetModifiers(RosterBrain& brain, int32_t pos, std::array<int32_t, 4> values) {
    // A failed ASSERT leaves only this helper; the calling test goes on.
    for (int32_t k = 0; k < 4; ++k) ASSERT_TRUE(brain.SetModifierValue(pos, k, values[size_t(k)]));
  }
};

// 3 is the neutral step of the first three modifiers, 0 that of the fourth.
constexpr std::array<int32_t, 4> NEUTRAL = {3, 3, 3, 0};

}  // namespace

TEST_F(PlayerRatings, A45WithNineMoreClampsTo49WhileAStarCompositeReaches50) {
  WriteTeam({{1, 0, 45}});
  StarRoster brain(FIXTURE_TEAM);
  SetModifiers(brain, 0, {5, 5, 5, 0});  // +9 to every kind of the first three modifiers
  // The attribute is the raw sum, 45 + 9 = 54; GetRating is the one that clamps it to 49.
  EXPECT_EQ(brain.GetSkaterAttribute(0, RATING_SPEE, 1, 1), 54);
  EXPECT_EQ(brain.GetRating(0, RATING_SPEE, 1, 1), 49);
  EXPECT_EQ(brain.GetOffenseRating(0, 1), 49);
  EXPECT_EQ(brain.GetOffenseRating(0, 0), 50) << "the star bonus passes 49 and stops at 50";
  EXPECT_EQ(brain.GetDefenseRating(0, 0), 50);
  EXPECT_EQ(brain.GetPlaymakingRating(0, 0), 50);
}

TEST_F(PlayerRatings, InAnExhibitionEveryLevelGivesTheStoredBytes) {
  LeaveLeague();
  // Outside a league the shipped team is read: its players' stored elements.
  RosterBrain brain(FIXTURE_TEAM);
  ASSERT_EQ(brain.LeagueType(), 1);
  // Status, modifiers and morale are all set away from neutral, so any effect that got through
  // outside a league would change a rating. Threshold 0 makes the morale entry apply to any morale
  // from 0 up.
  brain.SetStatus(0, 1, 0);
  SetModifiers(brain, 0, {7, 0, 7, 7});
  LeagueTuning_MoraleModel().moralThresholds[0] = 0;
  LeagueTuning_MoraleModel().moralModifiers[0] = 5;
  // One skater and one goalie, as the two map kinds to different elements; goalies[0] holds a
  // position in the roster, not a player number.
  for (int32_t pos : {0, brain.Block()->goalies[0]})
    for (int32_t level = 0; level <= 5; ++level)
      for (int32_t kind = 0; kind <= 19; ++kind) {
        const int32_t element = RatingKind_Element(brain.GetPosition(pos) == 4, kind);
        EXPECT_EQ(brain.GetRating(pos, kind, level, 1), brain.Block()->players[pos].RatingElement(element))
            << pos << " " << level << " " << kind;
      }
}

TEST_F(PlayerRatings, StatusAdjustmentsSkipTheirExceptedKinds) {
  struct Case {
    int32_t status, change;
    std::vector<int32_t> excepted;
  };
  // Each status has one change and the kinds it leaves alone. With status 1 and a stored 20, kind
  // 0 drops to 10 at level 2 while kind 8 stays 20.
  const Case cases[] = {{1, -10, {8, 10, 16, 18}}, {5, -10, {8, 10, 16, 18}}, {2, 5, {4, 7, 16, 18}},
                        {3, -5, {4, 7, 16, 18}},   {4, 0, {}},                 {0, 0, {}}};
  for (const Case& c : cases) {
    // The team is rewritten for each status and a fresh brain made, so it reads the new row.
    WriteTeam({{2, c.status, 20}});
    RosterBrain brain(FIXTURE_TEAM);
    for (int32_t kind = 0; kind <= 18; ++kind) {
      const bool excepted = std::find(c.excepted.begin(), c.excepted.end(), kind) != c.excepted.end();
      const int32_t stored = brain.GetRating(0, kind, 0, 1);
      EXPECT_EQ(brain.GetRating(0, kind, 2, 1), stored + (excepted ? 0 : c.change)) << c.status << " " << kind;
      EXPECT_EQ(brain.GetRating(0, kind, 1, 1), stored) << "level 1 has no status effect";
    }
  }
}

TEST_F(PlayerRatings, GoaliesGainAtLevelFourLoseAtFiveAndWhenTired) {
  // Two equal goalies, the second with status 4, which is the tired one.
  WriteTeam({{4, 0, 20}, {4, 4, 20}});
  RosterBrain brain(FIXTURE_TEAM);
  for (int32_t kind = 0; kind <= 18; ++kind) {
    // From a stored 20 the goalie has 30 at level 4 and 10 at level 5; kind 4 is left alone by
    // both.
    const int32_t change = kind == RATING_HERO ? 0 : 10;  // kind 4 is the goalie's INTE
    const int32_t stored = brain.GetRating(0, kind, 0, 1);
    EXPECT_EQ(brain.GetRating(0, kind, 4, 1), stored + change) << kind;
    EXPECT_EQ(brain.GetRating(0, kind, 5, 1), stored - change) << kind;
    EXPECT_EQ(brain.GetRating(1, kind, 2, 1), stored - change) << "status 4, kind " << kind;
    // The gain of 10 at level 4 and the loss of 10 for status 4 cancel out.
    EXPECT_EQ(brain.GetRating(1, kind, 4, 1), stored) << "tired at level 4, kind " << kind;
  }
}

TEST_F(PlayerRatings, NeutralModifiersAddNothing) {
  WriteTeam({{0, 0, 20}, {4, 0, 20}});
  RosterBrain brain(FIXTURE_TEAM);
  for (int32_t pos : {0, 1}) {
    SetModifiers(brain, pos, NEUTRAL);
    for (int32_t kind = 0; kind <= 18; ++kind)
      EXPECT_EQ(brain.GetRating(pos, kind, 1, 1), brain.GetRating(pos, kind, 0, 1)) << pos << " " << kind;
  }
  SetModifiers(brain, 0, {4, 3, 3, 0});
  // One step above neutral in the first modifier is worth 4 here: 20 becomes 24.
  EXPECT_EQ(brain.GetRating(0, RATING_SPEE, 1, 1), 24);
}

TEST_F(PlayerRatings, TheMoraleEffectComesFromTheFirstThresholdReached) {
  LeagueMoraleModel& model = LeagueTuning_MoraleModel();
  EXPECT_EQ(PlayerMorale::Modifier(100), 0) << "all-zero defaults";
  // Thresholds run downwards and the first one not above the morale decides. 59 misses 60 and
  // takes the entry for 50, which is -4; 49 reaches none and gives 0.
  const int32_t thresholds[6] = {95, 90, 80, 70, 60, 50};
  const int32_t modifiers[6] = {3, 2, 1, 0, -2, -4};
  std::copy(std::begin(thresholds), std::end(thresholds), model.moralThresholds);
  std::copy(std::begin(modifiers), std::end(modifiers), model.moralModifiers);
  EXPECT_EQ(PlayerMorale::Modifier(100), 3);
  EXPECT_EQ(PlayerMorale::Modifier(90), 2);
  EXPECT_EQ(PlayerMorale::Modifier(59), -4);
  EXPECT_EQ(PlayerMorale::Modifier(49), 0);
  WriteTeam({{0, 0, 20}});
  RosterBrain brain(FIXTURE_TEAM);
  // Morale is stored as a distance from 100. 85 misses 95 and 90 and reaches 80, whose modifier is
  // 1, so 20 becomes 21 at level 1.
  Block(brain)->players[0].morale = -15;  // 85
  EXPECT_EQ(brain.GetModifier(0, 4), 1);
  EXPECT_EQ(brain.GetRating(0, RATING_SPEE, 1, 1), 21);
  EXPECT_EQ(brain.GetRating(0, RATING_SPEE, 0, 1), 20);
}

TEST_F(PlayerRatings, TheFranchiseEffectFollowsTheUpgradesAndTheManagersPenalties) {
  WriteTeam({{1, 0, 20}, {4, 0, 20}});
  FranchiseLeague franchise;
  // Points the current league at a local object; it has to be set back before the test ends, or
  // the pointer would dangle.
  League_GetCurrent()->league = &franchise;
  LeagueUpgradeEffects& tables = LeagueTuning_UpgradeEffects();
  // Each level gets its own value where the level matters: equipment 6 gives 2 x 6 + 2 = 14,
  // workout 3 gives 4. Practice and travel are the same at all levels.
  for (int32_t level = 0; level < LEAGUE_UPGRADE_LEVELS; ++level) {
    tables.effect[UPGRADE_EQUIPMENT][level] = 2 * level + 2;
    tables.effect[UPGRADE_WORKOUT][level] = level + 1;
    tables.effect[UPGRADE_PRACTICE][level] = 3;
    tables.effect[UPGRADE_TRAVEL][level] = -4;
  }
  {
    RosterBrain brain(FIXTURE_TEAM);
    ASSERT_EQ(brain.LeagueType(), LEAGUE_TYPE_FRANCHISE);
    RosterBlock* block = Block(brain);
    block->gm.upgrades[UPGRADE_EQUIPMENT] = 6;  // TA 14
    block->gm.upgrades[UPGRADE_WORKOUT] = 3;    // TC 4
    block->gm.upgrades[UPGRADE_PRACTICE] = 1;   // TD 3
    block->gm.upgrades[UPGRADE_TRAVEL] = 2;     // TB -4
    struct Case {
      int32_t endu, attr, playsToday, home;
      int32_t skater[5];  // kinds 0, 2, 3, 6, 1
      int32_t goalie[5];  // kinds 0, 8, 3, 6, 1
    };
    // Skater kind 2 shows the parts: equipment 14 with the penalty -5 makes 9, practice adds 3 at
    // home for 12, and travel takes 4 away for 5. Kind 6 stays at 0 throughout.
    const Case cases[] = {
        {-3, -5, 0, 0, {6, 9, 1, 0, -5}, {5, 9, -3, 0, -5}},
        {-3, -5, 1, 1, {9, 12, 4, 0, -2}, {8, 12, 0, 0, -2}},    // at home: + practice
        {-3, -5, 1, 0, {2, 5, -3, 0, -9}, {1, 5, -7, 0, -9}},    // away: + travel
        {4, 6, 0, 0, {8, 14, 4, 0, 0}, {7, 14, 0, 0, 0}},        // positive values are no penalty
    };
    for (const Case& c : cases) {
      block->gm.endu = c.endu;
      block->gm.attr = c.attr;
      // Practice and travel count only on a day with a game; the first row has playsToday 0 and
      // gets neither, although todaysGame is filled in.
      block->playsToday = uint8_t(c.playsToday);
      block->todaysGame.home = c.home ? FIXTURE_TEAM : 7;
      block->todaysGame.away = c.home ? 7 : FIXTURE_TEAM;
      const int32_t skaterKinds[5] = {0, 2, 3, 6, 1}, goalieKinds[5] = {0, 8, 3, 6, 1};
      for (int i = 0; i < 5; ++i) {
        // Neutral modifiers and morale: level 1 adds only the franchise effect.
        EXPECT_EQ(brain.GetSkaterAttribute(0, skaterKinds[i], 1, 1) - brain.GetSkaterAttribute(0, skaterKinds[i], 0, 1),
                  c.skater[i])
            << "skater kind " << skaterKinds[i] << " endu " << c.endu << " today " << c.playsToday;
        EXPECT_EQ(brain.GetGoalieAttribute(1, goalieKinds[i], 1, 1) - brain.GetGoalieAttribute(1, goalieKinds[i], 0, 1),
                  c.goalie[i])
            << "goalie kind " << goalieKinds[i] << " endu " << c.endu << " today " << c.playsToday;
      }
    }
  }
  // Restores the fixture's league before the local one is destroyed.
  League_GetCurrent()->league = league.get();
}

class TeamRatingsTest : public RosterFixtureTest {};

TEST_F(TeamRatingsTest, MeansMapToTheHundredScale) {
  struct Case {
    int32_t sum, count, expected;
  };
  // The mean is cut towards zero and 55 is added: 7 / 2 = 3 gives 58 and -7 / 2 = -3 gives 52.
  // Means of -55 and 45 are the ends, 0 and 100, and a count of 0 gives 55 without dividing.
  const Case cases[] = {{0, 0, 55}, {-110, 2, 0}, {-54, 1, 1}, {-55, 1, 0}, {135, 3, 100}, {45, 1, 100},
                        {44, 1, 99}, {7, 2, 58}, {-7, 2, 52}};
  for (const Case& c : cases) EXPECT_EQ(TeamRatings_MapMean(c.sum, c.count), c.expected) << c.sum << "/" << c.count;
}

TEST_F(TeamRatingsTest, ARosterWithNobodyDressedRatesFiftyFive) {
  // Players exist but fill no line slots, so each group has a count of 0. Goaltending has its own
  // base of 50.
  WriteTeam({{0, 0, 30}, {3, 0, 30}, {4, 0, 30}});
  TeamRatings ratings;
  ratings.Init(FIXTURE_TEAM);
  ratings.Compute();
  EXPECT_EQ(ratings.offense, 55);
  EXPECT_EQ(ratings.defense, 55);
  EXPECT_EQ(ratings.defencePairs, 55);
  EXPECT_EQ(ratings.powerPlay, 55);
  EXPECT_EQ(ratings.penaltyKill, 55);
  EXPECT_EQ(ratings.goaltending, 50);
  ratings.Release();
}

TEST_F(TeamRatingsTest, TheSevenRatingsOfACompleteTeamMatchTheHandWorkedValues) {
  WriteTeam(ValidTeam());
  TeamRatings ratings;
  ratings.Init(FIXTURE_TEAM);
  EXPECT_EQ(ratings.level, 0);
  ratings.Compute();
  // Every attribute of a player holds his one value (see the fixture); the
  // overall of a skater of value v is round(19.5 v x 10 / 187) (38: 40, 35: 36,
  // 32: 33), of a goalie round(14 v x 2 / 27) (40: 41, 30: 31).
  EXPECT_EQ(ratings.offense, 89);       // (408 forwards + 210 defence + 70 goalies) / 20 = 34
  EXPECT_EQ(ratings.defense, 89);
  EXPECT_EQ(ratings.defencePairs, 91);  // (40 + 40 + 36 + 36 + 33 + 33) / 6 = 36
  EXPECT_EQ(ratings.powerPlay, 92);     // 672 / 18 = 37
  EXPECT_EQ(ratings.penaltyKill, 92);   // 520 / 14 = 37
  // Goaltending adds 50 instead of 55: 39 + 50 = 89.
  EXPECT_EQ(ratings.goaltending, 89);   // 0.2 x 31 + 0.8 x 41 = 39
  EXPECT_EQ(ratings.overall, 90);       // (89 + 89 + 92 + 89 + 91) / 5
  // Empty slots count for nothing; a kind group with none filled rates 55.
  for (int32_t kind : {LINE_4PK1, LINE_4PK2, LINE_3PK1, LINE_3PK2})
    for (int32_t& entry : ratings.lines[kind]) entry = -1;
  // Compute works from the lines held in the object, so the edits take effect without another
  // Init.
  ratings.lines[LINE_D1][0] = -1;
  ratings.Compute();
  EXPECT_EQ(ratings.penaltyKill, 55);
  // Without one player of overall 40 the sum falls from 218 to 178; 178 / 5 = 35.6 is cut to 35,
  // and 35 + 55 = 90.
  EXPECT_EQ(ratings.defencePairs, 90);  // 178 / 5 = 35
  ratings.Release();
}
