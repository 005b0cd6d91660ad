/*
 * Checks that parseNumber takes decimal and 0x numbers with an optional minus sign, reads leading
 * zeros as decimal ("010" is 10), and refuses empty or partly numeric words.
 */
#include "text_source.h"

#include <gtest/gtest.h>

namespace {

TEST(TextSource, NumbersAreDecimalOrHexadecimal) {
  struct Row {
    const char* word;
    bool parsed;
    long value;
  };
  const Row rows[] = {
      {"42", true, 42},     {"010", true, 10},  {"08", true, 8},    {"-7", true, -7}, {"0x1F", true, 31},
      {"0XfF", true, 255},  {"-0x10", true, -16}, {"0", true, 0},   {"", false, 0},   {"12a", false, 0},
      {"0x", false, 0},     {"x10", false, 0},
  };
  for (const Row& row : rows) {
    long value = -999;
    EXPECT_EQ(tools::parseNumber(row.word, value), row.parsed) << row.word;
    // The value is compared only after a successful parse.
    if (row.parsed) {
      EXPECT_EQ(value, row.value) << row.word;
    }
  }
}

}  // namespace
