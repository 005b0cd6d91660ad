#pragma once
// The lexer of the statement language. It keeps the current token and one token
// of look-ahead. Keywords are recognised in lower case only; a quoted name is
// four characters between single quotes, taken as one big-endian code; text
// literals between brackets go into the statement's literal space.

#include <cstdint>
#include <string_view>

enum TdbTokenKind : int {
  TDB_TOKEN_SELECT = 0,
  TDB_TOKEN_INSERT = 1,
  TDB_TOKEN_FETCH = 2,
  TDB_TOKEN_WHERE = 3,
  TDB_TOKEN_DELETE = 4,
  TDB_TOKEN_FROM = 5,
  TDB_TOKEN_INTO = 6,
  TDB_TOKEN_INNER = 7,
  TDB_TOKEN_JOIN = 8,
  TDB_TOKEN_LEFT = 9,
  TDB_TOKEN_OUTER = 10,
  TDB_TOKEN_UPDATE = 11,
  TDB_TOKEN_ON = 12,
  TDB_TOKEN_SET = 13,
  TDB_TOKEN_USE = 14,
  TDB_TOKEN_ORDER = 15,
  TDB_TOKEN_BY = 16,
  TDB_TOKEN_ASC = 17,
  TDB_TOKEN_DESC = 18,
  TDB_TOKEN_DECLARE = 19,
  TDB_TOKEN_CREATE = 20,
  TDB_TOKEN_INDEX = 21,
  TDB_TOKEN_CURSOR = 22,
  TDB_TOKEN_FASTCURSOR = 23,
  TDB_TOKEN_FOR = 24,
  TDB_TOKEN_UNIQUE = 25,
  TDB_TOKEN_COUNT = 26,
  TDB_TOKEN_MIN = 27,
  TDB_TOKEN_MAX = 28,
  TDB_TOKEN_SUM = 29,
  TDB_TOKEN_WORD = 30,     // any other word; value: its length
  TDB_TOKEN_INTEGER = 31,
  TDB_TOKEN_FLOAT = 32,    // value: the float's bits
  TDB_TOKEN_TEXT = 33,     // text: the literal in the literal space; value: its length
  TDB_TOKEN_NAME = 34,     // value: the name's code
  TDB_TOKEN_D1 = 35,
  TDB_TOKEN_D2 = 36,
  TDB_TOKEN_D4 = 37,
  TDB_TOKEN_U1 = 38,
  TDB_TOKEN_U2 = 39,
  TDB_TOKEN_U4 = 40,
  TDB_TOKEN_F4 = 41,
  TDB_TOKEN_F8 = 42,
  TDB_TOKEN_S = 43,
  TDB_TOKEN_B = 44,
  TDB_TOKEN_I = 45,
  TDB_TOKEN_C = 46,
  TDB_TOKEN_R4 = 47,
  TDB_TOKEN_SORT = 49,       // %S
  TDB_TOKEN_CONDITION = 50,  // %E
  TDB_TOKEN_LESS_EQUAL = 51,
  TDB_TOKEN_GREATER_EQUAL = 52,
  TDB_TOKEN_EQUAL = 53,
  TDB_TOKEN_NOT_EQUAL = 54,
  TDB_TOKEN_AND = 55,
  TDB_TOKEN_OR = 56,
  TDB_TOKEN_LESS = 57,
  TDB_TOKEN_GREATER = 58,
  TDB_TOKEN_OPEN = 59,
  TDB_TOKEN_CLOSE = 60,
  TDB_TOKEN_DOT = 61,
  TDB_TOKEN_BANG = 62,
  TDB_TOKEN_MINUS = 63,
  TDB_TOKEN_STAR = 64,
  TDB_TOKEN_UNKNOWN_PLACEHOLDER = 66,
  TDB_TOKEN_PLUS = 67,
  TDB_TOKEN_CARET = 68,
  TDB_TOKEN_AMPERSAND = 69,
  TDB_TOKEN_BAR = 70,
  TDB_TOKEN_TILDE = 71,
  TDB_TOKEN_END = 72,
  TDB_TOKEN_OTHER = -1,
};

struct TdbToken {
  int kind = TDB_TOKEN_END;
  uint32_t value = 0;          // an integer, a float's bits, a length, or a name's code
  const char* text = nullptr;  // a word's first character, or a text literal
  uint32_t position = 0;       // of the token's first character in the statement text
};

constexpr int TDB_LITERAL_SPACE = 100;

class TdbLexer {
 public:
  // literals: the statement's literal space; *literalsUsed counts its bytes taken.
  void Start(std::string_view text, char* literals, uint8_t* literalsUsed);
  // Moves the look-ahead into the current token and reads a new look-ahead.
  void Advance();

  const TdbToken& Current() const { return current; }
  const TdbToken& LookAhead() const { return lookAhead; }
  // True once a text literal did not fit in the literal space.
  bool LiteralsOverflowed() const { return overflowed; }

 private:
  TdbToken Read();
  char CharAt(size_t index) const { return index < text.size() ? text[index] : 0; }
  char At(size_t offset) const { return CharAt(position + offset); }
  TdbToken ReadWord(TdbToken token);
  TdbToken ReadNumber(TdbToken token);
  TdbToken ReadName(TdbToken token);
  TdbToken ReadText(TdbToken token);
  TdbToken ReadPlaceholder(TdbToken token, bool* produced);
  TdbToken ReadOperator(TdbToken token);

  std::string_view text;
  size_t position = 0;
  char* literals = nullptr;
  uint8_t* literalsUsed = nullptr;
  bool overflowed = false;
  TdbToken current;
  TdbToken lookAhead;
};

// The keyword a word spells (lower case only), or TDB_TOKEN_WORD.
int TDB_KeywordKind(std::string_view word);
