/*
 * Runs short query texts through TdbLexer and compares the resulting tokens with expected kinds,
 * values and literal text. Each case goes through lex, which starts a lexer on a new literal
 * buffer and gathers tokens until the end token; kinds reduces that result to the kind numbers.
 * Many expectations are bare numbers, so renumbering the token kinds breaks these tests even when
 * scanning is unchanged.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tdb/code.h"
#include "tdb/compare.h"
#include "tdb/lexer.h"

namespace {

// Text tokens point into literals of the same object, so their text is usable only while that
// array stays alive and in place.
struct Lexed {
  std::vector<TdbToken> tokens;  // up to and without the end
  bool overflowed = false;
  char literals[TDB_LITERAL_SPACE] = {};
};

Lexed lex(std::string_view text) {
  Lexed out;
  uint8_t used = 0;
  TdbLexer lexer;
  lexer.Start(text, out.literals, &used);
  // The guard caps a run at 200 tokens, so a lexer that stops advancing gives a failed comparison
  // instead of an endless loop.
  for (int guard = 0; lexer.Current().kind != TDB_TOKEN_END && guard < 200; ++guard) {
    out.tokens.push_back(lexer.Current());
    lexer.Advance();
  }
  out.overflowed = lexer.LiteralsOverflowed();
  return out;
}

std::vector<int> kinds(std::string_view text) {
  std::vector<int> out;
  for (const TdbToken& token : lex(text).tokens) out.push_back(token.kind);
  return out;
}

TEST(TdbLexer, EachPlaceholderIsItsOwnToken) {
  const struct {
    const char* text;
    std::vector<int> kinds;
  } cases[] = {
      {"%d1", {35}}, {"%d2", {36}}, {"%d4", {37}}, {"%u1", {38}}, {"%u2", {39}},
      {"%u4", {40}}, {"%f4", {41}}, {"%f8", {42}}, {"%s", {43}},  {"%b", {44}},
      {"%i", {45}},  {"%c", {46}},  {"%r4", {47}}, {"%S", {49}},  {"%E", {50}},
      {"%q", {66}},  {"%", {66}},
      {"%d3", {31}},        // no token for %d: the scan goes on after the letter
      {"%f2x", {31, 30}},
      {"%d4%u2", {37, 39}},
  };
  // In "%f2x" the scan resumes at the 2, giving an integer (31) and then the word x (30).
  for (const auto& c : cases) EXPECT_EQ(kinds(c.text), c.kinds) << c.text;
}

TEST(TdbLexer, KeywordsAreLowerCaseWholeWords) {
  const char* keywords[] = {"select", "insert", "fetch", "where", "delete", "from", "into", "inner",
                            "join", "left", "outer", "update", "on", "set", "use", "order", "by", "asc",
                            "desc", "declare", "create", "index", "cursor", "fastcursor", "for", "unique",
                            "count", "min", "max", "sum"};
  // The position in the list is the expected kind, so the words must stay in token number order.
  for (int kind = 0; kind < 30; ++kind) EXPECT_EQ(kinds(keywords[kind]), std::vector<int>{kind}) << keywords[kind];
  EXPECT_EQ(kinds("and or"), (std::vector<int>{TDB_TOKEN_AND, TDB_TOKEN_OR}));
  for (const char* word : {"SELECT", "Select", "selects", "_from", "from2", "x"})
    EXPECT_EQ(kinds(word), std::vector<int>{TDB_TOKEN_WORD}) << word;
  EXPECT_EQ(lex("fastcursor").tokens[0].value, 10u);
}

TEST(TdbLexer, QuotedNamesAreBigEndianCodes) {
  const Lexed out = lex("'SPUC'desc 'TSOR'.'MAET'");
  ASSERT_EQ(out.tokens.size(), 5u);
  EXPECT_EQ(out.tokens[0].kind, TDB_TOKEN_NAME);
  EXPECT_EQ(out.tokens[0].value, TDB_Code("SPUC"));
  EXPECT_EQ(out.tokens[1].kind, TDB_TOKEN_DESC);
  // The first letter lands in the top byte: T is 0x54, S 0x53, O 0x4F and R 0x52.
  EXPECT_EQ(out.tokens[2].value, 0x54534F52u);
  EXPECT_EQ(out.tokens[3].kind, TDB_TOKEN_DOT);
  EXPECT_EQ(out.tokens[4].value, TDB_Code("MAET"));
  // The closing quote is passed over unseen; a name cut short by the end is no name.
  EXPECT_EQ(lex("'ABCDx").tokens[0].value, TDB_Code("ABCD"));
  EXPECT_EQ(kinds("'ABCD"), std::vector<int>{TDB_TOKEN_NAME});
  EXPECT_EQ(kinds("'AB"), std::vector<int>{TDB_TOKEN_OTHER});
}

TEST(TdbLexer, NumbersTakeTheirSignOnlyWhenItTouchesTheDigits) {
  const struct {
    const char* text;
    int kind;
    uint32_t value;
  } cases[] = {
      {"-5", TDB_TOKEN_INTEGER, uint32_t(-5)},
      {"42", TDB_TOKEN_INTEGER, 42},
      {"0x1F", TDB_TOKEN_INTEGER, 0x1F},
      {"0XfF", TDB_TOKEN_INTEGER, 0xFF},
      {"-0x10", TDB_TOKEN_INTEGER, uint32_t(-16)},
      {"2.5", TDB_TOKEN_FLOAT, TDB_FloatToWord(2.5f)},
      {"2.5f", TDB_TOKEN_FLOAT, TDB_FloatToWord(2.5f)},
      {"-0.75", TDB_TOKEN_FLOAT, TDB_FloatToWord(-0.75f)},
      {"7.", TDB_TOKEN_FLOAT, TDB_FloatToWord(7.0f)},
  };
  for (const auto& c : cases) {
    const Lexed out = lex(c.text);
    // Stops the test here on a wrong count, because the next checks index the first token.
    ASSERT_EQ(out.tokens.size(), 1u) << c.text;
    EXPECT_EQ(out.tokens[0].kind, c.kind) << c.text;
    EXPECT_EQ(out.tokens[0].value, c.value) << c.text;
  }
  EXPECT_EQ(kinds("- 5"), (std::vector<int>{TDB_TOKEN_MINUS, TDB_TOKEN_INTEGER}));
  EXPECT_EQ(kinds("1.5f)"), (std::vector<int>{TDB_TOKEN_FLOAT, TDB_TOKEN_CLOSE}));
  EXPECT_EQ(kinds("0x"), (std::vector<int>{TDB_TOKEN_INTEGER, TDB_TOKEN_WORD}));
}

TEST(TdbLexer, OperatorsAndStrayCharacters) {
  // Two-character operators win over their first character, so "<=" is 51 and not 57 then 53. Both
  // "=" and "==" give 53. The comma and slash yield -1 yet do not end the scan.
  EXPECT_EQ(kinds("<= >= = == != && || < > ( ) . ! - * + ^ & | ~ , /"),
            (std::vector<int>{51, 52, 53, 53, 54, 55, 56, 57, 58, 59, 60, 61, 62, 63, 64, 67, 68, 69, 70, 71, -1, -1}));
  EXPECT_EQ(kinds(" \t\r\n\f"), std::vector<int>{});
  // A zero byte ends the text even inside the given length.
  EXPECT_EQ(kinds(std::string_view("x\0y", 3)), std::vector<int>{TDB_TOKEN_WORD});
}

TEST(TdbLexer, TextLiteralsGoIntoTheLiteralSpace) {
  const Lexed out = lex("[abc\\]d] [x]");
  ASSERT_EQ(out.tokens.size(), 2u);
  EXPECT_EQ(out.tokens[0].kind, TDB_TOKEN_TEXT);
  EXPECT_STREQ(out.tokens[0].text, "abc\\]d");  // the backslash stays
  EXPECT_EQ(out.tokens[0].value, 6u);
  // Six characters and a zero byte take 7 bytes, so the next literal starts at 8.
  EXPECT_EQ(out.tokens[1].text, out.literals + 8);  // padded to a multiple of 4
  EXPECT_STREQ(out.tokens[1].text, "x");
  EXPECT_FALSE(out.overflowed);
  EXPECT_EQ(kinds("[abc"), std::vector<int>{TDB_TOKEN_OTHER});
  EXPECT_EQ(kinds("[abc\\"), std::vector<int>{TDB_TOKEN_OTHER});
  // The limit is pinned from both sides: 99 letters and their zero byte fit, one letter more does
  // not.
  EXPECT_TRUE(lex("[" + std::string(100, 'a') + "]").overflowed);
  EXPECT_FALSE(lex("[" + std::string(99, 'a') + "]").overflowed);
}

}  // namespace
