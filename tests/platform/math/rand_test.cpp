/*
 * Pins the random generator to known numbers, so that a change to its arithmetic or seeding shows
 * up as a changed sequence. The tests go through the RAND functions for seeding and drawing, and
 * set the state words directly to reach carries that a seed would rarely produce. The last test
 * swaps in another generator and puts the platform's own back.
 */
#include "platform/math/rand.h"

#include <gtest/gtest.h>

namespace {

TEST(Rand, SeedZeroGivesTheKnownStateAndSequence) {
  RAND_seed(0);
  const uint32_t expected[PlatformRandom::kWords] = {4063039062u, 2284922601u, 3324304687u,
                                                     117621916u,  2654289789u, 1876900708u};
  for (int i = 0; i < PlatformRandom::kWords; ++i) EXPECT_EQ(RAND_generator().Word(i), expected[i]) << "s" << i;
  EXPECT_EQ(RAND_getseed(), 0u);
  EXPECT_EQ(RAND_next(), 1436176877u);
  EXPECT_EQ(RAND_next(), 659466229u);
}

TEST(Rand, SeedIsKeptAndRestartsTheSequence) {
  RAND_seed(123456789u);
  const uint32_t first = RAND_next();
  RAND_next();
  RAND_seed(123456789u);
  EXPECT_EQ(RAND_getseed(), 123456789u);
  EXPECT_EQ(RAND_next(), first);
}

// A carry runs up from each word that came out below its old value; the
// counter's wrap increments the words above it until one does not wrap.
TEST(Rand, CarriesAndCounterWrap) {
  struct Case {
    const char* what;
    uint32_t before[PlatformRandom::kWords];
    uint32_t after[PlatformRandom::kWords];
  };
  constexpr uint32_t F = 0xFFFFFFFF;
  const Case cases[] = {
      {"no carry", {0, 0, 0, 0, 1, 2}, {3, 3, 3, 3, 3, 3}},
      {"s4 carries into s3", {0, 0, 0, 0, F, 2}, {2, 2, 2, 2, 1, 3}},
      {"s3 carries into s2, counter wrap stops at s4", {0, 0, 0, 5, F, F}, {5, 5, 5, 4, F, 0}},
      {"counter wrap ripples up to s0", {0, 0, 0, 0, 0, F}, {0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    PlatformRandom generator;
    generator.SetWords(c.before);
    // The draw is s0 after the counter step. In the last row the additions leave F in every word,
    // then the wrap turns them all to 0, so 0 is returned.
    EXPECT_EQ(generator.Next(), c.after[0]) << c.what;
    for (int i = 0; i < PlatformRandom::kWords; ++i) EXPECT_EQ(generator.Word(i), c.after[i]) << c.what << " s" << i;
  }
}

TEST(Rand, InjectedGeneratorServesTheRandFunctions) {
  // Both generators start from the same seed, so the same first number can be expected from each.
  RAND_seed(0);
  PlatformRandom injected;
  injected.Seed(0);
  RAND_setgenerator(&injected);
  EXPECT_EQ(&RAND_generator(), &injected);
  EXPECT_EQ(RAND_next(), 1436176877u);
  // Must run before the local generator goes out of scope, as the RAND functions would otherwise
  // keep a pointer to it.
  RAND_setgenerator(nullptr);
  // The platform's own generator has not moved.
  EXPECT_EQ(RAND_next(), 1436176877u);
}

}  // namespace
