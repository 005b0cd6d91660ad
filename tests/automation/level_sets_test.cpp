/*
 * Checks that both level sets start at zero, keep a value at each index below their count, and
 * outside it drop writes and answer 0.
 */
#include "automation/level_sets.h"

#include <gtest/gtest.h>

namespace {

template <typename Set>
void expectBounded(int count) {
  Set levels;
  // For a count of 13 this writes 98 to 114 at indexes -2 to 14, before anything is read.
  for (int k = -2; k < count + 2; ++k) levels.Set(k, 100 + k);
  for (int k = 0; k < count; ++k) EXPECT_EQ(levels.Get(k), 100 + k) << k;
  for (int k : {-2, -1, count, count + 1}) EXPECT_EQ(levels.Get(k), 0) << k;
}

TEST(RuleLevels, ThirteenRuleAndThirtyOneTweakLevelsOutsideIndexesIgnored) {
  EXPECT_EQ(RuleLevelSet::kCount, 13);
  EXPECT_EQ(TweakLevelSet::kCount, 31);
  expectBounded<RuleLevelSet>(13);
  expectBounded<TweakLevelSet>(31);
}

TEST(RuleLevels, ANewSetHoldsZeros) {
  RuleLevelSet rules;
  TweakLevelSet tweaks;
  for (int k = 0; k < 13; ++k) EXPECT_EQ(rules.Get(k), 0);
  for (int k = 0; k < 31; ++k) EXPECT_EQ(tweaks.Get(k), 0);
}

}  // namespace
