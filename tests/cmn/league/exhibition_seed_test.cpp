// The exhibition's match seed: fixed unless the run setting names one, so
// that two runs of the default exhibition play the same match.
#include <gtest/gtest.h>

#include <cstdlib>

#include "cmn/league/league.h"
#include "cmn/league/league_holder.h"
#include "platform/runtime/timer.h"

namespace {

class ExhibitionSeed : public ::testing::Test {
 protected:
  void TearDown() override { unsetenv(EXHIBITION_SEED_SETTING); }
};

TEST_F(ExhibitionSeed, TheSettingNamesTheSeedOrLeavesTheFixedOne) {
  const struct {
    const char* text;  // nullptr: unset
    int32_t seed;
  } cases[] = {
      {nullptr, EXHIBITION_DEFAULT_SEED}, {"", EXHIBITION_DEFAULT_SEED},     {"42", 42},
      {"-3", -3},                         {"4294967295", -1},                {"0", 0},
      {"12x", EXHIBITION_DEFAULT_SEED},   {"4294967296", EXHIBITION_DEFAULT_SEED},
      {"Clock", EXHIBITION_DEFAULT_SEED}, {" 7", 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text ? c.text : "(unset)");
    if (c.text) setenv(EXHIBITION_SEED_SETTING, c.text, 1);
    else unsetenv(EXHIBITION_SEED_SETTING);
    EXPECT_EQ(League_ExhibitionSeed(), c.seed);
  }
}

TEST_F(ExhibitionSeed, ClockTakesTheTickCount) {
  ASSERT_NE(TIMER_init(0), 0);
  TIMER_waitticks(3);
  setenv(EXHIBITION_SEED_SETTING, "clock", 1);
  const uint32_t before = TIMER_getticks();
  const uint32_t seed = static_cast<uint32_t>(League_ExhibitionSeed());
  const uint32_t after = TIMER_getticks();
  TIMER_stop();
  EXPECT_GE(before, 3u);
  EXPECT_LE(seed - before, after - before);
}

// Both kinds of match the exhibition seeds play the setting's seed, the
// fixed one when it is unset.
TEST_F(ExhibitionSeed, TheSeededKindsOfMatchTakeIt) {
  LeagueExhibition exhibition;
  for (const char* text : {static_cast<const char*>(nullptr), "77"}) {
    if (text) setenv(EXHIBITION_SEED_SETTING, text, 1);
    for (const int32_t kind : {0, 3}) {
      SCOPED_TRACE(kind);
      LeagueGameDescriptor descriptor;
      exhibition.GetGameDescriptor(kind, &descriptor);
      EXPECT_EQ(descriptor.seed, text ? 77 : EXHIBITION_DEFAULT_SEED);
    }
  }
}

}  // namespace
