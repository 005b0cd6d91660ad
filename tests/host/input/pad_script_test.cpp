/*
 * Feeds small pad scripts to the parser and checks the two input words that come back for a step
 * and slot. A good script is parsed once and then queried, each query answered by the latest line
 * for that slot at or before the step. A bad one must leave the object empty, whatever it held
 * before, with a message naming the offending line.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/input/scripted_input.h"

namespace {

using host::PadScript;

// A line replaces its slot's words as a whole: the switch bit set at step 0 is gone at step 10
// because the new line doesn't repeat it.
TEST(PadScript, LinesBecomeTheInputWordsOfTheirSlotsAndHoldUntilTheNext) {
  PadScript script;
  std::string error;
  ASSERT_TRUE(script.parse("# a comment\n"
                           "0 0 - switch\n"
                           "\n"
                           "10 0 pass+shoot aim=64/2 second=240  # trailing comment\n"
                           "10 3 0x2000 stick=100/250 fixed\n"
                           "20 0 modifier aim=7\n",
                           &error))
      << error;
  // One bit per slot that has a line: slots 0 and 3 give 1 | 8 = 9.
  EXPECT_EQ(script.mask(), 0x9);
  EXPECT_EQ(script.lastStep(), 20);
  struct Row {
    int step;
    int slot;
    uint32_t word0;
    uint32_t word1;
  };
  // In word0 the aim direction takes bits 0-7, the second value bits 8-15, the aim mode bits 16-17
  // and the buttons bits 18-31. An aim without a mode gets mode 1, as at step 20. In word1 bit 0
  // is the switch, bit 1 is fixed, and the stick values start at bits 2 and 18. Before its first
  // line a slot reads as zeros.
  const Row rows[] = {
      {0, 0, 0, 0x1},
      {9, 0, 0, 0x1},
      {10, 0, 64u | 240u << 8 | 2u << 16 | 0xAu << 18, 0},
      {19, 0, 64u | 240u << 8 | 2u << 16 | 0xAu << 18, 0},
      {20, 0, 7u | 1u << 16 | 0x800u << 18, 0},
      {500, 0, 7u | 1u << 16 | 0x800u << 18, 0},
      {9, 3, 0, 0},
      {10, 3, 0x2000u << 18, 100u << 2 | 250u << 18 | 0x2},
      {10, 5, 0, 0},
  };
  for (const Row& row : rows) {
    const PadScript::Words words = script.words(row.step, row.slot);
    EXPECT_EQ(words.word0, row.word0) << row.step << " " << row.slot;
    EXPECT_EQ(words.word1, row.word1) << row.step << " " << row.slot;
  }
}

TEST(PadScript, AMalformedLineRefusesTheWholeScript) {
  const char* const bad[] = {
      "5 0\n",                   // no buttons
      "x 0 -\n",                 // step not a number
      "-1 0 -\n",                // negative step
      "5 12 -\n",                // slot outside 0-11
      "5 0 jump\n",              // unknown button
      "5 0 0x4000\n",            // beyond the 14 button bits
      "5 0 - aim=256\n",         // direction beyond a byte
      "5 0 - aim=10/4\n",        // aim mode beyond 3
      "5 0 - stick=10\n",        // deflection missing
      "5 0 - colour=red\n",      // unknown key
      "2 0 -\n",                 // a step before the line above
      "5 0 - aim=12abc\n",       // trailing text
  };

  for (const char* text : bad) {
    PadScript script;
    // Loads a valid script first, without an error string, so the checks below also show that a
    // failed parse discards earlier content.
    ASSERT_TRUE(script.parse("0 1 shoot\n", nullptr));
    std::string error;
    EXPECT_FALSE(script.parse(std::string("3 0 pass\n") + text, &error)) << text;
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    EXPECT_TRUE(script.empty()) << text;
    EXPECT_EQ(script.mask(), 0) << text;
    EXPECT_EQ(script.words(0, 0).word0, 0u) << text;
  }
}

TEST(PadScript, AMissingFileIsRefused) {
  PadScript script;
  std::string error;
  EXPECT_FALSE(script.load("/nonexistent/pads.pad", &error));
  EXPECT_NE(error.find("cannot open"), std::string::npos);
  EXPECT_TRUE(script.empty());
}

}  // namespace
