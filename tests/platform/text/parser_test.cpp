/*
 * Splits texts into commands, which are words ending in a colon and come back in upper case, and
 * the arguments that follow them. NextCommand moves on to a command, and the other Next calls then
 * take its arguments one by one, as text or as numbers. The tests also fix the line reported by
 * Where, the lengths at which words are cut, and what a missing file gives.
 */
#include "platform/text/parser.h"

#include "platform/files/file.h"
#include "platform/memory/memory.h"
#include "temp_home.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One command with its arguments, held as copies so that they outlive the parser.
struct Read {
  std::string name;
  std::vector<std::string> arguments;
};

// The inner loop ends when TryNextString returns null, which it does at the next command without
// consuming it: "b: c:" gives B with no arguments and then C.
std::vector<Read> readAll(std::string_view text) {
  Parser parser("test.txt", text);
  std::vector<Read> out;
  while (const char* name = parser.NextCommand()) {
    Read read{name, {}};
    while (const char* argument = parser.TryNextString()) read.arguments.push_back(argument);
    out.push_back(read);
  }
  return out;
}

TEST(Parser, SplitsCommandsAndArguments) {
  struct Case {
    const char* text;
    std::vector<Read> expected;
  };
  // Commas and equals signs separate like blanks, a doubled quote inside quotes stands for one,
  // and a single slash belongs to its word. An empty quoted text is an argument of its own, unlike
  // the null at the end.
  const Case cases[] = {
      {"skill: 3", {{"SKILL:", {"3"}}}},
      {"SKILL:3", {{"SKILL:", {"3"}}}},
      {"name: \"New  Town\", 5 = 6", {{"NAME:", {"New  Town", "5", "6"}}}},
      {"q: \"say \"\"hi\"\"\"", {{"Q:", {"say \"hi\""}}}},
      {"a: 1 // two 3\nb: x/y", {{"A:", {"1"}}, {"B:", {"x/y"}}}},
      {"a: \"\" 2", {{"A:", {"", "2"}}}},
      {"a:\r\n1\r\nb: c:", {{"A:", {"1"}}, {"B:", {}}, {"C:", {}}}},
      {"", {}},
      {"first 1\nskill: 3", {}},      // first word is no command
      {"skill: \"open", {}},          // unclosed quote
  };
  for (const Case& c : cases) {
    const std::vector<Read> got = readAll(c.text);
    // Stops here on a difference, since the loop below indexes both lists by the size of one.
    ASSERT_EQ(got.size(), c.expected.size()) << c.text;
    for (size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i].name, c.expected[i].name) << c.text;
      EXPECT_EQ(got[i].arguments, c.expected[i].arguments) << c.text;
    }
  }
}

TEST(Parser, FindsCommandsByNameWithoutRegardToCase) {
  Parser parser("t", "icing: 1\nskill: 3\nskill: 4\n");
  // The search passes over "icing:" and starts behind the last command found, so the second call
  // reaches the second "skill:".
  ASSERT_STREQ(parser.NextCommand("Skill:"), "SKILL:");
  EXPECT_EQ(parser.NextInt(), 3);
  ASSERT_STREQ(parser.NextCommand("skill:"), "SKILL:");
  EXPECT_EQ(parser.NextInt(), 4);
  EXPECT_EQ(parser.NextCommand(), nullptr);
  EXPECT_EQ(parser.NextCommand(), nullptr);  // and stays at the end
}

TEST(Parser, ReadsNumbers) {
  Parser parser("t", "n: 0x1F -12 12abc abc 70000 -5 2.5 x");
  ASSERT_NE(parser.NextCommand(), nullptr);
  // The 0x prefix selects hexadecimal; "12abc" below is read up to its first letter.
  EXPECT_EQ(parser.NextInt(), 31);
  EXPECT_EQ(parser.NextInt(), -12);
  EXPECT_EQ(parser.NextInt(), 12);
  EXPECT_EQ(parser.NextInt(), 0);
  EXPECT_EQ(parser.NextShort(), 4464);  // 70000 modulo 65536
  EXPECT_EQ(parser.NextShort(), -5);
  EXPECT_FLOAT_EQ(parser.NextFloat(), 2.5f);
  EXPECT_FLOAT_EQ(parser.NextFloat(), 0.0f);
  // Past the last argument: a report and an empty text, never a crash.
  EXPECT_STREQ(parser.NextString(), "");
  EXPECT_EQ(parser.TryNextString(), nullptr);
}

TEST(Parser, RecordsTheLineWhereTheCommandWordEnded) {
  Parser parser("lines.txt", "a: 1\nb:\n2\n");
  ASSERT_NE(parser.NextCommand(), nullptr);
  EXPECT_STREQ(parser.Where(), "at line 1 in lines.txt\n");
  ASSERT_NE(parser.NextCommand(), nullptr);
  EXPECT_STREQ(parser.Where(), "at line 3 in lines.txt\n");  // the word ended the line
  EXPECT_EQ(parser.NextCommand(), nullptr);
  EXPECT_STREQ(parser.Where(), "in lines.txt\n");
}

TEST(Parser, CutsLongWordsToTheirRecords) {
  // A 300-character command keeps its first 255 characters.
  Parser parser("t", std::string(300, 'k') + ": 7");
  const char* name = parser.NextCommand();
  ASSERT_NE(name, nullptr);
  EXPECT_EQ(std::string(name), std::string(Parser::kTextChars, 'K'));
  EXPECT_EQ(parser.NextInt(), 7);
  // A word beyond the splitter's 1,023 characters loses its colon with its
  // tail: the first word is then no command and the text yields none.
  Parser cut("t", std::string(2000, 'k') + ": 7");
  EXPECT_EQ(cut.NextCommand(), nullptr);
}

TEST(Parser, CutsLongArgumentsToTheirRecords) {
  const std::string longArgument(1500, 'v');
  Parser parser("t", "a: " + longArgument + " 7");
  ASSERT_STREQ(parser.NextCommand(), "A:");
  EXPECT_EQ(std::string(parser.NextString()), std::string(Parser::kTextChars, 'v'));
  // The tail of the long argument is dropped with it and does not come back as a further argument.
  EXPECT_EQ(parser.NextInt(), 7);
}

TEST(Parser, MissingFileGivesNoCommands) {
  TempHome home;
  ASSERT_TRUE(NSMEM_ensureinit());
  ASSERT_TRUE(FILESYS_init(0, 0, 0));
  {
    // The inner block destroys the parser before the file system shuts down.
    Parser parser("db/none.viv", "none.txt", 1, 1);
    EXPECT_EQ(parser.NextCommand(), nullptr);
  }
  FILE_shutdown();
}

}  // namespace
