/*
 * Checks how tactics are unpacked from a 32-bit strategy word and how commands then change them.
 * Word packs the fields, and the result goes straight to TACTICS_Decode, through
 * Coach::CopyTacticBytes, or into the game setup that Coach::Reset reads. The Coach tests then
 * read the outcome from Tactics and ActiveTactics, which are expected to stay in step.
 */
#include "cmn/ai/coach.h"

#include <gtest/gtest.h>

#include <cstring>

#include "cmn/ai/strategy_word.h"

namespace {

// Offence takes bits 27-29, defence 24-26, power play 15-17, and the four line fields three bits
// each from bit 0. Nothing is masked, so a value above 7 would spill into the next field.
uint32_t Word(uint32_t offence, uint32_t defence, uint32_t powerPlay, uint32_t lineFields) {
  return offence << 27 | defence << 24 | powerPlay << 15 | lineFields;
}

TEST(Tactics, DecodeRows) {
  struct Case {
    const char* what;
    uint32_t word;
    uint8_t offence, defence;
    int32_t lines[COACH_LINES];
    int32_t powerPlay;
  };
  // A line field reads as its value plus one, except that 6 gives -1, and the fifth line repeats
  // the first. In these rows power play 0 and 1 read as 4 and 5, 3 as -1, and 6 and 7 as 0. The
  // mask 0xC0FC7000 sets bits 12-14, 18-23 and 30-31, which must change nothing.
  const Case cases[] = {
      {"word 0", 0, 0, 0, {1, 1, 1, 1, 1}, 4},
      {"line 0 field 5", 5, 0, 0, {6, 1, 1, 1, 6}, 4},
      {"every line field", Word(0, 0, 0, 7 | 6 << 3 | 2 << 6 | 1 << 9), 0, 0, {8, -1, 3, 2, 8}, 4},
      {"power-play field 3", Word(0, 0, 3, 0), 0, 0, {1, 1, 1, 1, 1}, -1},
      {"power-play field 6", Word(0, 0, 6, 0), 0, 0, {1, 1, 1, 1, 1}, 0},
      {"power-play field 7", Word(0, 0, 7, 0), 0, 0, {1, 1, 1, 1, 1}, 0},
      {"levels and unread bits", Word(4, 3, 1, 0) | 0xC0FC7000u, 4, 3, {1, 1, 1, 1, 1}, 5},
      {"offence 5 reads as 4", Word(5, 0, 0, 0), 4, 0, {1, 1, 1, 1, 1}, 4},
      {"defence 6 reads as 4", Word(0, 6, 0, 0), 0, 4, {1, 1, 1, 1, 1}, 4},
      {"both 7 read as 4", Word(7, 7, 0, 0), 4, 4, {1, 1, 1, 1, 1}, 4},
  };
  for (const Case& c : cases) {
    TacticsRecord record = {};
    TACTICS_Decode(c.word, &record);
    EXPECT_EQ(record.offenceLevel, c.offence) << c.what;
    EXPECT_EQ(record.defenceLevel, c.defence) << c.what;
    for (int line = 0; line < COACH_LINES; ++line) EXPECT_EQ(record.lineStrategy[line], c.lines[line]) << c.what << " line " << line;
    EXPECT_EQ(record.powerPlayStrategy, c.powerPlay) << c.what;
  }
}

TEST(Coach, CopyTacticBytesPutsTheDecodedRecordInForce) {
  Coach coach;
  coach.CopyTacticBytes(Word(2, 1, 4, 3));
  EXPECT_EQ(coach.Tactics().offenceLevel, 2);
  EXPECT_EQ(coach.Tactics().lineStrategy[0], 4);
  EXPECT_EQ(coach.Tactics().powerPlayStrategy, 8);
  EXPECT_EQ(0, std::memcmp(&coach.Tactics(), &coach.ActiveTactics(), sizeof(TacticsRecord)));
}

// The levels come from the strategy word (line word A), not from the team
// record's first word, which holds the jersey set and team options.
TEST(Coach, ResetTakesTheTacticsFromTheStrategyWord) {
  g_GameSetup = {};
  // All three words carry different levels, so reading the wrong one cannot pass.
  g_GameSetup.data.teams[1].flags = Word(1, 4, 0, 0) | 0xF;
  GAMESETUP_StrategyWord(1) = Word(3, 1, 0, 0);
  GAMESETUP_BaseStrategyWord(1) = Word(0, 0, 0, 0);
  Coach coach;
  coach.Reset(1);
  EXPECT_EQ(coach.Tactics().offenceLevel, 3);
  EXPECT_EQ(coach.Tactics().defenceLevel, 1);
  EXPECT_EQ(coach.ActiveTactics().offenceLevel, 3);
  g_GameSetup = {};
}

TEST(Coach, StrategyCommandsStepTheLevelsWithinZeroToFour) {
  Coach coach;
  coach.CopyTacticBytes(Word(4, 0, 0, 0));
  // Already at the top: the command still counts as handled and returns true, but the level stays
  // at 4.
  EXPECT_TRUE(coach.AdjustTacticLevel(COACH_OFFENCE_UP));
  EXPECT_EQ(coach.ActiveTactics().offenceLevel, 4);
  EXPECT_TRUE(coach.AdjustTacticLevel(COACH_OFFENCE_DOWN));
  EXPECT_EQ(coach.ActiveTactics().offenceLevel, 3);
  EXPECT_TRUE(coach.AdjustTacticLevel(COACH_DEFENCE_DOWN));
  EXPECT_EQ(coach.ActiveTactics().defenceLevel, 0);
  EXPECT_TRUE(coach.AdjustTacticLevel(COACH_DEFENCE_UP));
  EXPECT_EQ(coach.ActiveTactics().defenceLevel, 1);
  EXPECT_EQ(coach.Tactics().defenceLevel, 1);
  EXPECT_EQ(coach.Tactics().offenceLevel, 3);

  // Numbers that are not commands return false and must leave both levels as they were.
  for (int command : {-1, 4, 11}) EXPECT_FALSE(coach.AdjustTacticLevel(command)) << command;
  EXPECT_EQ(coach.ActiveTactics().offenceLevel, 3);
  EXPECT_EQ(coach.ActiveTactics().defenceLevel, 1);

  coach.CopyTacticBytes(Word(7, 7, 0, 0));  // out-of-range levels come back into 0-4
  EXPECT_TRUE(coach.AdjustTacticLevel(COACH_OFFENCE_UP));
  EXPECT_EQ(coach.ActiveTactics().offenceLevel, 4);
}

}  // namespace
