/*
 * Cuts a statement's text into tokens and keeps two of them, the current one and the one after it,
 * so a parser can look one ahead. Start must come first; Advance then shifts lookAhead into
 * current and reads the next. Read skips blanks and picks a reader by the first character, and
 * each reader moves position past what it consumed. Words and names point into the statement text,
 * which must outlive them, while bracketed text is copied into the caller's literal space.
 */
#include "tdb/lexer.h"

#include <cstring>

#include "tdb/compare.h"

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

int hexDigit(char c) {
  if (isDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

struct Keyword {
  const char* word;
  int kind;
};

// Keywords by length, as the recogniser looks at the length first.
constexpr Keyword KEYWORDS[] = {
    {"or", TDB_TOKEN_OR},         {"on", TDB_TOKEN_ON},           {"by", TDB_TOKEN_BY},
    {"asc", TDB_TOKEN_ASC},       {"and", TDB_TOKEN_AND},         {"for", TDB_TOKEN_FOR},
    {"min", TDB_TOKEN_MIN},       {"max", TDB_TOKEN_MAX},         {"set", TDB_TOKEN_SET},
    {"sum", TDB_TOKEN_SUM},       {"use", TDB_TOKEN_USE},         {"desc", TDB_TOKEN_DESC},
    {"from", TDB_TOKEN_FROM},     {"into", TDB_TOKEN_INTO},       {"join", TDB_TOKEN_JOIN},
    {"left", TDB_TOKEN_LEFT},     {"count", TDB_TOKEN_COUNT},     {"fetch", TDB_TOKEN_FETCH},
    {"index", TDB_TOKEN_INDEX},   {"inner", TDB_TOKEN_INNER},     {"order", TDB_TOKEN_ORDER},
    {"outer", TDB_TOKEN_OUTER},   {"where", TDB_TOKEN_WHERE},     {"cursor", TDB_TOKEN_CURSOR},
    {"create", TDB_TOKEN_CREATE}, {"delete", TDB_TOKEN_DELETE},   {"insert", TDB_TOKEN_INSERT},
    {"select", TDB_TOKEN_SELECT}, {"update", TDB_TOKEN_UPDATE},   {"unique", TDB_TOKEN_UNIQUE},
    {"declare", TDB_TOKEN_DECLARE}, {"fastcursor", TDB_TOKEN_FASTCURSOR},
};

}  // namespace

// The match is exact, case included: "select" is a keyword, "SELECT" and "selects" are plain
// words.
int TDB_KeywordKind(std::string_view word) {
  for (const Keyword& keyword : KEYWORDS)
    if (std::strlen(keyword.word) == word.size() && word == keyword.word) return keyword.kind;
  return TDB_TOKEN_WORD;
}

// The count behind used is not reset, so new literals go after those already counted there.
void TdbLexer::Start(std::string_view statementText, char* literalSpace, uint8_t* used) {
  text = statementText;
  position = 0;
  literals = literalSpace;
  literalsUsed = used;
  overflowed = false;
  current = Read();
  lookAhead = Read();
}

void TdbLexer::Advance() {
  current = lookAhead;
  lookAhead = Read();
}

TdbToken TdbLexer::Read() {
  for (;;) {
    while (isBlank(At(0))) ++position;
    TdbToken token;
    token.position = uint32_t(position);
    const char c = At(0);
    // The end token is returned without moving position, so each further call returns it again.
    if (c == 0) return token;
    if (isLetter(c)) return ReadWord(token);
    // A minus directly before a digit belongs to the number: "a-1" gives a word and -1, "a - 1"
    // gives three tokens.
    if (isDigit(c) || (c == '-' && isDigit(At(1)))) return ReadNumber(token);
    if (c == '\'') return ReadName(token);
    if (c == '[') return ReadText(token);
    if (c == '%') {
      bool produced = false;
      token = ReadPlaceholder(token, &produced);
      if (produced) return token;
      continue;
    }
    return ReadOperator(token);
  }
}

TdbToken TdbLexer::ReadWord(TdbToken token) {
  const size_t start = position;
  while (isLetter(At(0)) || isDigit(At(0))) ++position;
  const std::string_view word = text.substr(start, position - start);
  token.kind = TDB_KeywordKind(word);
  token.value = uint32_t(word.size());
  token.text = text.data() + start;
  return token;
}

TdbToken TdbLexer::ReadNumber(TdbToken token) {
  const bool negative = At(0) == '-';
  if (negative) ++position;
  // Needs a hex digit after the x: "0xg" falls through and gives integer 0, then the word "xg".
  if (At(0) == '0' && (At(1) == 'x' || At(1) == 'X') && hexDigit(At(2)) >= 0) {
    position += 2;
    uint32_t value = 0;
    for (int digit; (digit = hexDigit(At(0))) >= 0; ++position) value = value * 16 + uint32_t(digit);
    token.kind = TDB_TOKEN_INTEGER;
    token.value = negative ? 0u - value : value;
    return token;
  }
  // Both forms are built side by side, as only the character after the digits decides between
  // them. The integer wraps at 32 bits: 4294967296 becomes 0.
  uint32_t integer = 0;
  double real = 0;
  for (; isDigit(At(0)); ++position) {
    integer = integer * 10 + uint32_t(At(0) - '0');
    real = real * 10 + (At(0) - '0');
  }
  if (At(0) != '.') {
    token.kind = TDB_TOKEN_INTEGER;
    token.value = negative ? 0u - integer : integer;
    return token;
  }
  ++position;
  double divisor = 10;
  // "2.75" adds 7/10 and 5/100 to 2; "2." is a float too.
  for (; isDigit(At(0)); ++position, divisor *= 10) real += (At(0) - '0') / divisor;
  // The suffix counts only after a dot: "1f" is integer 1 and the word "f".
  if (At(0) == 'f') ++position;
  token.kind = TDB_TOKEN_FLOAT;
  token.value = TDB_FloatToWord(float(negative ? -real : real));
  return token;
}

// A name is exactly four characters, packed with the first one highest: 'abcd' gives 0x61626364. A
// quote among the four counts as a character, and text that ends early gives TDB_TOKEN_OTHER.
TdbToken TdbLexer::ReadName(TdbToken token) {
  uint32_t code = 0;
  for (size_t i = 1; i <= 4; ++i) {
    if (At(i) == 0) {
      position += i;
      token.kind = TDB_TOKEN_OTHER;
      return token;
    }
    code = (code << 8) | uint8_t(At(i));
  }
  token.text = text.data() + position + 1;
  position += 5;
  if (At(0) != 0) ++position;  // the closing quote, whatever stands there
  token.kind = TDB_TOKEN_NAME;
  token.value = code;
  return token;
}

TdbToken TdbLexer::ReadText(TdbToken token) {
  const size_t start = position + 1;
  size_t end = start;
  // A backslash takes the next character along, so "\]" does not end the text. Both characters
  // stay in the copy: "[a\]b]" has length 4.
  for (char c; (c = CharAt(end)) != ']'; end += c == '\\' ? 2 : 1) {
    if (c == 0 || (c == '\\' && CharAt(end + 1) == 0)) {
      position = c == 0 ? end : end + 1;
      token.kind = TDB_TOKEN_OTHER;
      return token;
    }
  }
  const size_t length = end - start;
  // Room for at least one zero, rounded up to four bytes: lengths 3, 4 and 5 take 4, 8 and 8.
  const size_t padded = (length + 1 + 3) & ~size_t(3);
  token.kind = TDB_TOKEN_TEXT;
  token.value = uint32_t(length);
  // The count lives in a byte, so TDB_LITERAL_SPACE must stay at 255 or below for the sum to fit.
  if (*literalsUsed + padded > size_t(TDB_LITERAL_SPACE)) {
    // Tells this empty text from a real "[]"; Start clears it.
    overflowed = true;
    token.text = "";
    token.value = 0;
  } else {
    char* stored = literals + *literalsUsed;
    std::memcpy(stored, text.data() + start, length);
    std::memset(stored + length, 0, padded - length);
    *literalsUsed = uint8_t(*literalsUsed + padded);
    token.text = stored;
  }
  position = end + 1;
  return token;
}

TdbToken TdbLexer::ReadPlaceholder(TdbToken token, bool* produced) {
  *produced = true;
  const char letter = At(1);
  const char digit = At(2);
  auto sized = [&](int kind) {
    token.kind = kind;
    position += 3;
    return token;
  };
  switch (letter) {
    case 'd':
    case 'u': {
      // The kinds for sizes 1, 2 and 4 must be consecutive, as "%d4" is taken as TDB_TOKEN_D1 + 2.
      const int base = letter == 'd' ? TDB_TOKEN_D1 : TDB_TOKEN_U1;
      if (digit == '1') return sized(base);
      if (digit == '2') return sized(base + 1);
      if (digit == '4') return sized(base + 2);
      break;
    }
    case 'f':
      if (digit == '4') return sized(TDB_TOKEN_F4);
      if (digit == '8') return sized(TDB_TOKEN_F8);
      break;
    case 'r':
      if (digit == '4') return sized(TDB_TOKEN_R4);
      break;
    case 0:
      token.kind = TDB_TOKEN_UNKNOWN_PLACEHOLDER;
      // Steps over the percent sign alone, as the text ends right after it.
      position += 1;
      return token;
    default: {
      token.kind = letter == 's'   ? TDB_TOKEN_S
                   : letter == 'b' ? TDB_TOKEN_B
                   : letter == 'i' ? TDB_TOKEN_I
                   : letter == 'c' ? TDB_TOKEN_C
                   : letter == 'S' ? TDB_TOKEN_SORT
                   : letter == 'E' ? TDB_TOKEN_CONDITION
                                   : TDB_TOKEN_UNKNOWN_PLACEHOLDER;
      position += 2;
      return token;
    }
  }
  // %d, %u, %f or %r without a listed digit: no token, the scan goes on after the letter.
  position += 2;
  *produced = false;
  return token;
}

TdbToken TdbLexer::ReadOperator(TdbToken token) {
  const char c = At(0);
  const char next = At(1);
  // Each call takes at least one character, so Read cannot stall on an unknown one.
  auto take = [&](int kind, size_t length) {
    token.kind = kind;
    position += length;
    return token;
  };
  switch (c) {
    case '<': return next == '=' ? take(TDB_TOKEN_LESS_EQUAL, 2) : take(TDB_TOKEN_LESS, 1);
    case '>': return next == '=' ? take(TDB_TOKEN_GREATER_EQUAL, 2) : take(TDB_TOKEN_GREATER, 1);
    case '=': return take(TDB_TOKEN_EQUAL, next == '=' ? 2 : 1);
    case '!': return next == '=' ? take(TDB_TOKEN_NOT_EQUAL, 2) : take(TDB_TOKEN_BANG, 1);
    case '&': return next == '&' ? take(TDB_TOKEN_AND, 2) : take(TDB_TOKEN_AMPERSAND, 1);
    case '|': return next == '|' ? take(TDB_TOKEN_OR, 2) : take(TDB_TOKEN_BAR, 1);
    case '(': return take(TDB_TOKEN_OPEN, 1);
    case ')': return take(TDB_TOKEN_CLOSE, 1);
    case '.': return take(TDB_TOKEN_DOT, 1);
    // Reached only when no digit follows, else Read has taken the minus as part of a number.
    case '-': return take(TDB_TOKEN_MINUS, 1);
    case '*': return take(TDB_TOKEN_STAR, 1);
    case '+': return take(TDB_TOKEN_PLUS, 1);
    case '^': return take(TDB_TOKEN_CARET, 1);
    case '~': return take(TDB_TOKEN_TILDE, 1);
    default: return take(TDB_TOKEN_OTHER, 1);
  }
}
