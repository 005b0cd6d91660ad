/*
 * Stores rule and tweak levels and checks that they read back, both in a league and outside one.
 * Each set of levels is one row holding the values as encoded text. In a league a write creates
 * the row or replaces its values, while outside a league it can only update a row that exists.
 * Default levels come from tuning texts instead of the tables.
 */
#include "cmn/league/records/league_rules.h"

#include <gtest/gtest.h>

#include "automation/level_sets.h"
#include "records_fixture.h"

namespace {

class RulesAndTweaks : public RecordsTest {
 protected:
  int32_t Rows(const char* table) {
    int32_t count = 0;
    TdbResult result{};
    TDB_Execute(&result, std::string("select count(*) into %d4 from '") + table + "'\n", &count);
    return count;
  }
  // Fills values with base, base + 1 up to base + 4 and starts over, so neighbours differ and two
  // holders with bases one apart differ at every place.
  template <typename Set>
  static Set Holder(int count, int32_t base) {
    Set holder;
    for (int i = 0; i < count; ++i) holder.Set(i, base + i % 5);
    return holder;
  }
  template <typename Set>
  static void ExpectValues(const Set& holder, int count, int32_t base) {
    for (int i = 0; i < count; ++i) EXPECT_EQ(holder.Get(i), base + i % 5) << "value " << i;
  }
};

TEST_F(RulesAndTweaks, RulesWrittenTwiceInALeagueLeaveOneRowWithTheSecondValues) {
  EnterLeague();
  Empty("'LURL'");
  const RuleLevelSet first = Holder<RuleLevelSet>(13, 1), second = Holder<RuleLevelSet>(13, 2);
  EXPECT_TRUE(LeagueRulesWriter().WriteLevels(&first));
  EXPECT_TRUE(LeagueRulesWriter().WriteLevels(&second));
  EXPECT_EQ(Rows("LURL"), 1);
  RuleLevelSet read;
  LeagueRulesReader().ReadLevels(&read);
  ExpectValues(read, 13, 2);
}

TEST_F(RulesAndTweaks, TweakSetsRoundTripInALeagueAndAMissingSetDecodesEmpty) {
  EnterLeague();
  Empty("'KWTL'");
  for (int set = 0; set < 3; ++set) {
    const TweakLevelSet values = Holder<TweakLevelSet>(31, set);
    EXPECT_TRUE(LeagueTweaksWriter().WriteLevels(set, &values));
  }
  EXPECT_EQ(Rows("KWTL"), 3);
  for (int set = 0; set < 3; ++set) {
    TweakLevelSet read;
    LeagueTweaksReader().ReadLevels(set, &read);
    ExpectValues(read, 31, set);
  }
  // An empty text: every byte is the zero byte, which decodes as -1.
  TweakLevelSet missing = Holder<TweakLevelSet>(31, 7);
  // Set 3 was not written, and the holder starts out filled, so each -1 must come from the read.
  LeagueTweaksReader().ReadLevels(3, &missing);
  for (int i = 0; i < 31; ++i) EXPECT_EQ(missing.Get(i), -1) << i;
}

TEST_F(RulesAndTweaks, OutsideALeagueTheShippedRowsAreUpdatedButNeverCreated) {
  LeaveLeague();
  const RuleLevelSet rules = Holder<RuleLevelSet>(13, 4);
  EXPECT_TRUE(LeagueRulesWriter().WriteLevels(&rules));
  RuleLevelSet read;
  LeagueRulesReader().ReadLevels(&read);
  ExpectValues(read, 13, 4);

  // With the row gone the write still returns true, so the row count below is what shows that
  // nothing was created.
  RunOnAny("delete from 'SKWT' where 'SKWT'.'EVEL' = %d4\n", 2);
  const TweakLevelSet tweaks = Holder<TweakLevelSet>(31, 3);
  EXPECT_TRUE(LeagueTweaksWriter().WriteLevels(2, &tweaks));
  int32_t found = 0;
  TdbResult result{};
  TDB_Execute(&result, "select count(*) into %d4 from 'SKWT' where 'SKWT'.'EVEL' = %d4\n", &found, 2);
  EXPECT_EQ(found, 0);
}

TEST_F(RulesAndTweaks, DefaultsComeFromTheTuningTexts) {
  // The fixture's tuning: "skill: 3"; "gamespeedlevel: 1 2 3 4",
  // "hookeffectlevel: 5 6 7 8" (tweaks 0 and 30 of each level set).
  RuleLevelSet rules;
  LeagueRulesReader().ReadDefaultLevels(&rules);
  EXPECT_EQ(rules.Get(0), 3);
  for (int set = 0; set < 4; ++set) {
    TweakLevelSet tweaks;
    LeagueTweaksReader().ReadDefaultLevels(set, &tweaks);
    // The set number picks the place in each tuning line: set 2 gets 3 for tweak 0 and 7 for tweak
    // 30.
    EXPECT_EQ(tweaks.Get(0), 1 + set) << set;
    EXPECT_EQ(tweaks.Get(30), 5 + set) << set;
  }
}

}  // namespace
