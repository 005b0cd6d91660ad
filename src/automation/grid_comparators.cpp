/*
 * Orders pairs of cell texts by rules such as leading number, last word, position rank or height,
 * so that a grid can sort its columns. Compare is the way in: it turns null texts into empty ones
 * unless the rule keeps them apart, then hands the pair to the rule's Order. The rules share small
 * helpers that read integers without overflow and compare bytes as unsigned. An object counts its
 * references and deletes itself when the last one is released, so it has to be created with new.
 */
#include "automation/grid_comparators.h"

#include <cstring>
#include <limits>

#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

int lowerByte(unsigned char c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }

// Difference of the first unequal bytes, letters A-Z taken as lower case.
int32_t compareNoCase(const char* a, const char* b) {
  for (;; ++a, ++b) {
    int x = lowerByte(static_cast<unsigned char>(*a));
    int y = lowerByte(static_cast<unsigned char>(*b));
    // The end byte is 0 and so below every other byte: a text that is the start of a longer one
    // sorts first. "Ab" against "aC" gives 'b' - 'c' = -1.
    if (x != y || x == 0) return x - y;
  }
}

int32_t sign(int64_t value) { return value < 0 ? -1 : value > 0 ? 1 : 0; }

int32_t clampToInt(int64_t value) {
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(value);
}

// The integer atoi reads from the first `limit` bytes of text (leading white
// space, a sign, digits), clamped to the int range instead of overflowing.
int32_t leadingInteger(const char* text, size_t limit = std::numeric_limits<size_t>::max()) {
  size_t at = 0;
  auto more = [&] { return at < limit && text[at] != '\0'; };
  while (more() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (more() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  int64_t value = 0;
  // Once the value reaches the ceiling further digits are skipped but not added. The last step
  // taken stays below 2^40 * 10 + 10, so neither it nor the negation can overflow, and the result
  // is clamped anyway.
  constexpr int64_t kCeiling = int64_t{1} << 40;  // far above the int range, far below overflow
  while (more() && text[at] >= '0' && text[at] <= '9') {
    if (value < kCeiling) value = value * 10 + (text[at] - '0');
    ++at;
  }
  return clampToInt(negative ? -value : value);
}

bool equalsWord(const char* text, int word) { return text && std::strcmp(text, WORDAPI_text(0, word)) == 0; }

// Breaks ties that compareNoCase leaves: "Smith" against "smith" gives 83 - 115 = -32, so the
// capital comes first. An empty text reads its end byte, 0.
int firstByteDifference(const char* a, const char* b) {
  return static_cast<unsigned char>(a[0]) - static_cast<unsigned char>(b[0]);
}

// strcmp promises no more than the sign of its result, so it is reduced to -1, 0 or 1 here.
int32_t compareBytes(const char* a, const char* b) { return sign(std::strcmp(a, b)); }

}  // namespace

HRESULT GridComparator::QueryInterface(InterfaceId id, void** object) {
  return answerInterface(this, id, {IID_IUnknown, IID_IDispatch, host::IID_IGridComparator}, object);
}

uint32_t GridComparator::Release() {
  uint32_t left = --refCount;
  if (left == 0) delete this;
  // The count is kept in a local because the member is gone once the object has deleted itself.
  return left;
}

HRESULT GridComparator::GetTypeInfoCount(uint32_t* count) {
  // No type information is offered, which agrees with GetTypeInfo and GetIDsOfNames answering
  // E_NOTIMPL.
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT GridComparator::GetTypeInfo(uint32_t, LCID, void** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT GridComparator::GetIDsOfNames(const char16_t* const*, uint32_t, LCID, DISPID*) { return E_NOTIMPL; }

HRESULT GridComparator::Invoke(DISPID, LCID, uint16_t, const DispParams*, Variant*) { return E_NOTIMPL; }

HRESULT GridComparator::Compare(const char* a, const char* b, int32_t* result) {
  // Rules that don't keep absent texts may hand a and b straight to string functions, which must
  // not get null. A new rule that overrides KeepsAbsentTexts has to test for null itself.
  if (!KeepsAbsentTexts()) {
    if (!a) a = "";
    if (!b) b = "";
  }
  int32_t order = Order(a, b);
  if (result) *result = order;
  return S_OK;
}

int32_t NumberComparator::Order(const char* a, const char* b) const {
  // Widened to 64 bits first, since the difference of two clamped integers may not fit in 32.
  return sign(int64_t{leadingInteger(a)} - leadingInteger(b));
}

int32_t LastWordComparator::Order(const char* a, const char* b) const {
  const char* lastA = std::strrchr(a, ' ');
  const char* lastB = std::strrchr(b, ' ');
  // The blank itself is part of what is compared: "Al Young" against "Bo Adams" compares " Young"
  // with " Adams" and is positive.
  int32_t order = compareNoCase(lastA ? lastA : a, lastB ? lastB : b);
  return order != 0 ? order : firstByteDifference(a, b);
}

int32_t ShortNameComparator::Order(const char* a, const char* b) const {
  const char* pointA = std::strrchr(a, '.');
  const char* pointB = std::strrchr(b, '.');
  // With a point in both, "B. Adams" sorts before "A. Young" because ". Adams" is compared with ".
  // Young". Texts with a point come after those without one.
  if (pointA && pointB) {
    int32_t order = compareNoCase(pointA, pointB);
    return order != 0 ? order : firstByteDifference(a, b);
  }
  if (pointA) return 1;
  if (pointB) return -1;
  const char* closeA = std::strrchr(a, ')');
  const char* closeB = std::strrchr(b, ')');
  if (!closeA) return closeB ? -1 : 0;
  if (!closeB) return 1;
  // The byte before each parenthesis read as a one-character number; a
  // parenthesis that opens the text has none and reads 0.
  auto digitBefore = [](const char* text, const char* close) {
    if (close == text) return 0;
    char c = close[-1];
    return c >= '0' && c <= '9' ? c - '0' : 0;
  };
  // "Line (2)" against "Line (1)" gives 2 - 1 = 1. One byte is read, so "(12)" counts as 2.
  return digitBefore(a, closeA) - digitBefore(b, closeB);
}

int32_t PositionComparator::Order(const char* a, const char* b) const {
  auto rank = [](const char* text) {
    if (equalsWord(text, GRID_WORD_CENTRE)) return 4;
    if (equalsWord(text, GRID_WORD_RIGHT_WING)) return 3;
    if (equalsWord(text, GRID_WORD_LEFT_WING)) return 2;
    if (equalsWord(text, GRID_WORD_DEFENCE)) return 1;
    return 0;
  };
  // A null text matches no word and ranks 0, level with goalies and unknown texts.
  return sign(rank(a) - rank(b));
}

int32_t HeightComparator::Order(const char* a, const char* b) const {
  if (LanguageIndex() != 0) {
    if (!a || !b) return a ? 1 : b ? -1 : 0;
    return compareBytes(a, b);
  }
  // Seven bytes at most are copied into eight zeroed ones, so the copy always ends in a zero byte
  // even where strncpy adds none.
  char heightA[8] = {};
  char heightB[8] = {};
  std::strncpy(heightA, a ? a : "", 7);
  std::strncpy(heightB, b ? b : "", 7);
  const char* feetMarkA = std::strchr(heightA, '\'');
  const char* feetMarkB = std::strchr(heightB, '\'');
  // A text without the feet mark sorts before one with it, and two such texts are equal.
  if (!feetMarkA) return feetMarkB ? -1 : 0;
  if (!feetMarkB) return 1;
  int32_t feet = leadingInteger(heightA) - leadingInteger(heightB);
  if (feet != 0) return feet;
  // With equal feet the inches after the mark decide as numbers: 5'11 against 5'9 gives 11 - 9 =
  // 2, where plain bytes would put 5'11 first.
  return leadingInteger(feetMarkA + 1) - leadingInteger(feetMarkB + 1);
}

int32_t NoneLastComparator::Order(const char* a, const char* b) const {
  bool noneA = !a || equalsWord(a, GRID_WORD_NONE);
  bool noneB = !b || equalsWord(b, GRID_WORD_NONE);
  // With one "none" among the two, it goes last. With two, the texts are still compared below, an
  // absent one reading as empty.
  if (noneA != noneB) return noneA ? 1 : -1;
  return compareNoCase(a ? a : "", b ? b : "");
}

int32_t LeadingNumberComparator::Order(const char* a, const char* b) const {
  // At most 15 bytes, cut at the first blank.
  auto number = [](const char* text) {
    size_t length = strnlen(text, 15);
    const void* blank = std::memchr(text, ' ', length);
    // A text that starts with a blank is cut to length 0 and reads as 0, whatever digits follow.
    if (blank) length = static_cast<size_t>(static_cast<const char*>(blank) - text);
    return leadingInteger(text, length);
  };
  return clampToInt(int64_t{number(a)} - number(b));
}

int32_t TextComparator::Order(const char* a, const char* b) const { return compareBytes(a, b); }
