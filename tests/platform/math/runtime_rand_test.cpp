/*
 * Checks the 15-bit runtime generator through its global functions: a fixed sequence, repetition
 * after reseeding, and redirection to an injected generator.
 */
#include "platform/math/runtime_rand.h"

#include <gtest/gtest.h>

namespace {

class RuntimeRandTest : public ::testing::Test {
 protected:
  // Runs even after a failed assertion, so no pointer to a test's local generator survives. The
  // generator is put back first, so the seed of 1 reaches the default one.
  void TearDown() override {
    RUNTIME_setrandgenerator(nullptr);
    RUNTIME_srand(1);
  }
};

TEST_F(RuntimeRandTest, SeedOneGivesTheClassicSequence) {
  RUNTIME_srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358};
  for (int value : expected) EXPECT_EQ(RUNTIME_rand(), value);
}

TEST_F(RuntimeRandTest, TheSameSeedRepeatsAndValuesStayIn15Bits) {
  RUNTIME_srand(0xDEADBEEF);
  int first[64];
  for (int& value : first) value = RUNTIME_rand();
  RUNTIME_srand(0xDEADBEEF);
  for (int value : first) {
    int again = RUNTIME_rand();
    EXPECT_EQ(again, value);
    EXPECT_GE(again, 0);
    EXPECT_LE(again, RuntimeRandom::kMax);
  }
}

TEST_F(RuntimeRandTest, AnInjectedGeneratorTakesTheDraws) {
  RuntimeRandom own;
  RUNTIME_setrandgenerator(&own);
  RUNTIME_srand(7);
  // The seed becomes the state unchanged, with no draw made while seeding.
  EXPECT_EQ(own.State(), 7u);
  RUNTIME_rand();
  EXPECT_NE(own.State(), 7u);
  RUNTIME_setrandgenerator(nullptr);
  EXPECT_NE(&RUNTIME_randgenerator(), &own);
}

}  // namespace
