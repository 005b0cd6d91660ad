// Word wrapping of overlay texts.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cmn/feng_support/overlay_text.h"

namespace {

// Checks the word wrapping that copies one line into a buffer and returns where the next line
// starts, so a caller feeds the result back in until the text ends. A line broken between words
// stays shorter than the width: "skate hard" has ten characters, so it fits 11 but not 10. A first
// word that is too long is kept whole.
TEST(SkipBlanksCopy, WrapsAtTheLastWordEndingBeforeTheWidth) {
  const struct {
    const char* text;
    int width;
    const char* line;
    const char* rest;
  } cases[] = {
      {"skate hard and shoot", 12, "skate hard", "and shoot"},
      {"skate hard and shoot", 11, "skate hard", "and shoot"},
      {"skate hard and shoot", 10, "skate", "hard and shoot"},
      {"skate hard", 40, "skate hard", ""},
      {"unbreakableword more", 4, "unbreakableword", "more"},
      {"", 10, "", ""},
  };
  for (const auto& c : cases) {
    char line[64];
    const char* rest = SkipBlanksCopy(line, sizeof line, c.text, c.width);
    EXPECT_STREQ(line, c.line) << c.text << " " << c.width;
    EXPECT_STREQ(rest, c.rest) << c.text << " " << c.width;
  }
}

TEST(SkipBlanksCopy, LinesRebuildTheTextAndKeepWithinTheWidth) {
  std::mt19937 gen(5);
  for (int round = 0; round < 500; ++round) {
    std::string text;
    const int words = 1 + int(gen() % 12);
    for (int w = 0; w < words; ++w) {
      if (w) text += ' ';
      text += std::string(1 + gen() % 9, char('a' + gen() % 26));
    }
    const int width = 2 + int(gen() % 20);
    std::string rebuilt;
    const char* rest = text.c_str();
    // The guard ends the loop should the rest ever stop advancing.
    for (int guard = 0; *rest && guard < 100; ++guard) {
      char line[64];
      rest = SkipBlanksCopy(line, sizeof line, rest, width);
      const std::string piece = line;
      ASSERT_FALSE(piece.empty());
      // A single word may exceed the width, so only lines holding a space are measured.
      if (piece.find(' ') != std::string::npos) {
        EXPECT_LT(int(piece.size()), width) << text;
      }
      rebuilt += (rebuilt.empty() ? "" : " ") + piece;
    }
    EXPECT_EQ(rebuilt, text) << width;
  }
}

TEST(SkipBlanksCopy, CopiesNoMoreThanTheDestinationHolds) {
  char line[6];
  // Six bytes hold five characters and the terminator; what does not fit is dropped, not carried
  // to the next line.
  const char* rest = SkipBlanksCopy(line, sizeof line, "abcdefghij klm", 40);
  EXPECT_STREQ(line, "abcde");
  EXPECT_STREQ(rest, "");
}

}  // namespace
