/*
 * Checks the grid's column comparators in two ways: single pairs against fixed results, and whole
 * sorts against an independent model. The fixture loads the words that some rules look for and
 * selects language 0, since heights follow another rule in language 2. A comparator starts with a
 * reference count of 0, so the tests hold it through a handle that takes one reference and gives
 * it back. In the random test modelKey turns each text into a key, a stable sort by those keys
 * gives the expected order, and the grid sorts the same texts through the comparator.
 */
#include "automation/grid_comparators.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "host/components/grid_control.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "platform/text/wordapi.h"
#include "word_table.h"

namespace {

using namespace host::com;

const char* const kNone = "None";
const char* const kCentre = "Centre";
const char* const kLeftWing = "Left wing";
const char* const kRightWing = "Right wing";
const char* const kDefence = "Defence";
const char* const kGoalie = "Goalie";

enum Kind { kNumber, kLastWord, kShortName, kPosition, kHeight, kNoneLast, kLeadingNumber, kText };

GridComparator* make(Kind kind) {
  switch (kind) {
    case kNumber: return new NumberComparator;
    case kLastWord: return new LastWordComparator;
    case kShortName: return new ShortNameComparator;
    case kPosition: return new PositionComparator;
    case kHeight: return new HeightComparator;
    case kNoneLast: return new NoneLastComparator;
    case kLeadingNumber: return new LeadingNumberComparator;
    case kText: return new TextComparator;
  }
  return nullptr;
}

struct Release {
  void operator()(IUnknown* object) const { object->Release(); }
};
using Held = std::unique_ptr<GridComparator, Release>;

// Without this reference the count would still be 0 when the comparator goes to a grid, and the
// grid's own AddRef and Release would bring it back to 0 and delete it while the test still holds
// it.
Held hold(Kind kind) {
  GridComparator* comparator = make(kind);
  comparator->AddRef();  // the owner's reference
  return Held(comparator);
}

class GridComparators : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    saved = g_Settings;
    WORDAPI_selectlanguage(0);
    std::vector<tools::Word> words;
    for (int n = 0; n < 200; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
    words[22].text = kNone;
    words[143].text = kCentre;
    words[144].text = kLeftWing;
    words[145].text = kRightWing;
    words[148].text = kDefence;
    words[149].text = kGoalie;
    std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
    ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
  }
  void TearDown() override {
    WORDAPI_selectlanguage(0);
    WORDAPI_freetables();
    g_Settings = saved;
  }
  static int32_t compare(Kind kind, const char* a, const char* b) {
    Held comparator = hold(kind);
    // No row expects 12345, so a Compare that returns S_OK without writing its result is noticed.
    int32_t result = 12345;
    EXPECT_EQ(comparator->Compare(a, b, &result), S_OK);
    return result;
  }

  SettingsRecord saved{};
};

TEST_F(GridComparators, AnswerTheirInterfacesAndLiveByTheirCount) {
  GridComparator* comparator = new TextComparator;
  EXPECT_EQ(comparator->AddRef(), 1u);  // created at 0, the owner takes the first reference
  for (InterfaceId id : {IID_IUnknown, IID_IDispatch, host::IID_IGridComparator}) {
    void* answer = nullptr;
    ASSERT_EQ(comparator->QueryInterface(id, &answer), S_OK);
    EXPECT_EQ(answer, static_cast<void*>(comparator));
    EXPECT_EQ(comparator->Release(), 1u);
  }
  // Starts out non-null, so the null found after the refusal must have been written by
  // QueryInterface.
  void* answer = &answer;
  EXPECT_EQ(comparator->QueryInterface(host::IID_IGridControl, &answer), E_NOINTERFACE);
  EXPECT_EQ(answer, nullptr);
  EXPECT_EQ(comparator->Compare("a", "b", nullptr), S_OK);
  EXPECT_EQ(comparator->Release(), 0u);  // deleted: LeakSanitizer finds it otherwise
}

// The rows the Part names, and the corners of each rule.
TEST_F(GridComparators, EachRuleOnItsEdgeCases) {
  // Many results are differences, not just signs. "Lee" against "Ann Lee" compares 'l' with the
  // blank before the second name, 108 - 32 = 76. Leading numbers are subtracted and clamped:
  // 2147483647 minus -2147483648 stays at 2147483647. In "00000000000001234" the first 15 bytes
  // end in 12, which gives 12 against 0. A null counts as the none word in kNoneLast, and against
  // the word itself the texts decide: 'n' minus the terminator.
  struct Row {
    Kind kind;
    const char* a;
    const char* b;
    int32_t expected;
  } rows[] = {
      {kNumber, "7", "12", -1},
      {kNumber, "abc", "0", 0},
      {kNumber, "12", "7", 1},
      {kNumber, "2147483647", "-2147483648", 1},
      {kNumber, "99999999999", "2147483647", 0},  // beyond the int range: clamped
      {kLastWord, "Lee", "Ann Lee", 'l' - ' '},  // "Lee" against " Lee"
      {kLastWord, "ann lee", "Ann Lee", 'a' - 'A'},
      {kLastWord, "Ann Lee", "Ann Lee", 0},
      {kShortName, "B. Smith", "A. Smith", 'B' - 'A'},
      {kShortName, "x (3)", "y (1)", 2},
      {kShortName, "A. Smith", "x (9)", 1},
      {kShortName, "x (9)", "A. Smith", -1},
      {kShortName, "plain", "x (9)", -1},
      {kShortName, "x (9)", "plain", 1},
      {kShortName, "plain", "other", 0},
      {kShortName, ")", "a)", 0},  // a parenthesis that opens the text reads 0
      {kPosition, kCentre, kRightWing, 1},
      {kPosition, kLeftWing, kRightWing, -1},
      {kPosition, kDefence, kLeftWing, -1},
      {kPosition, kGoalie, kDefence, -1},
      {kPosition, kGoalie, "other", 0},
      {kPosition, nullptr, kDefence, -1},
      {kHeight, "6'1\"", "5'11\"", 1},
      {kHeight, "6'1\"", "6'3\"", -2},
      {kHeight, "6'1\"", "tall", 1},
      {kHeight, "tall", "6'1\"", -1},
      {kHeight, "tall", "short", 0},
      {kHeight, "1234567'8", "1'0\"", -1},  // only 7 bytes count: no apostrophe in a
      {kNoneLast, kNone, "Zed", 1},
      {kNoneLast, "Zed", kNone, -1},
      {kNoneLast, nullptr, "Zed", 1},
      {kNoneLast, kNone, nullptr, 'n'},  // both sort last: then as texts
      {kNoneLast, "abc", "ABD", 'c' - 'd'},
      {kLeadingNumber, "15 Mar", "3 Apr", 12},
      {kLeadingNumber, "2147483647", "-2147483648", 2147483647},
      {kLeadingNumber, "-2147483648", "1", -2147483647 - 1},
      {kLeadingNumber, "00000000000001234", "0", 12},  // only 15 bytes count
      {kText, "a", "b", -1},
      {kText, "\xe9", "z", 1},  // unsigned bytes
      {kText, "same", "same", 0},
      {kText, nullptr, "", 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(compare(row.kind, row.a, row.b), row.expected)
        << row.kind << " '" << (row.a ? row.a : "(null)") << "' '" << (row.b ? row.b : "(null)") << "'";
}

TEST_F(GridComparators, HeightsOutsideTheFirstLanguageCompareAsBytes) {
  WORDAPI_selectlanguage(2);
  // If the selection did not take hold, the checks below would run the feet-and-inches rule, under
  // which "180 cm" and "190 cm" are equal for want of an apostrophe. As bytes, '8' against '9'
  // gives -1.
  ASSERT_NE(LanguageIndex(), 0);
  EXPECT_EQ(compare(kHeight, "6'1\"", "5'11\""), 1);
  EXPECT_EQ(compare(kHeight, "180 cm", "190 cm"), -1);
  EXPECT_EQ(compare(kHeight, "180 cm", "180 cm"), 0);
  EXPECT_EQ(compare(kHeight, nullptr, "180 cm"), -1);
  EXPECT_EQ(compare(kHeight, "180 cm", nullptr), 1);
  EXPECT_EQ(compare(kHeight, nullptr, nullptr), 0);
}

TEST_F(GridComparators, WordsAreLookedUpAtEachCall) {
  // One comparator lives through both halves, so a word remembered from its creation would fail
  // the second. At first "Nada" is an ordinary text and sorts before "Zed"; once word 22 reads
  // "Nada", it sorts last.
  Held comparator = hold(kNoneLast);
  int32_t result = 0;
  comparator->Compare("Nada", "Zed", &result);
  EXPECT_LT(result, 0);
  std::vector<tools::Word> words;
  for (int n = 0; n < 30; ++n) words.push_back({"WORD_" + std::to_string(n), n == 22 ? "Nada" : "x"});
  std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
  ASSERT_TRUE(WORDAPI_readmember(0, 0, packed.data(), packed.size()));
  comparator->Compare("Nada", "Zed", &result);
  EXPECT_EQ(result, 1);
}

// ---- The grid's order against a model written from the rules ----

std::string lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// atoi over a prefix, as a 64-bit number clamped to the int range.
long long atoiModel(const std::string& text) {
  size_t at = text.find_first_not_of(" \t\n\v\f\r");
  if (at == std::string::npos) return 0;
  bool negative = false;
  if (text[at] == '+' || text[at] == '-') negative = text[at++] == '-';
  // A random text can string together more digits than 64 bits hold, so the value is built in
  // floating point and clamped at the end. The sign comes before the clamp, or -2147483648 would
  // end up as -2147483647.
  long double value = 0;
  while (at < text.size() && text[at] >= '0' && text[at] <= '9') value = value * 10 + (text[at++] - '0');
  if (negative) value = -value;
  return static_cast<long long>(std::clamp<long double>(value, -2147483648.0L, 2147483647.0L));
}

// A key per text (as unsigned bytes where texts are compared) whose order is
// the rule's order.
using Key = std::tuple<int, long long, long long, std::basic_string<unsigned char>, int>;

std::basic_string<unsigned char> bytes(const std::string& text) { return {text.begin(), text.end()}; }

// Keys compare member by member. The first puts texts into groups that outrank all else, the next
// two hold numbers, then comes a text, and the last breaks ties by the first byte. Members that a
// rule does not use are equal for all texts and so have no say.
Key modelKey(Kind kind, const std::string& text) {
  switch (kind) {
    case kNumber: return {0, atoiModel(text), 0, {}, 0};
    case kLastWord: {
      // The blank stays part of the last word, so "Ann Lee" gives " lee" and sorts before a lone
      // "Lee", which gives "lee".
      size_t blank = text.rfind(' ');
      std::string last = blank == std::string::npos ? text : text.substr(blank);
      return {0, 0, 0, bytes(lower(last)), static_cast<unsigned char>(text.c_str()[0])};
    }
    case kShortName: {
      // Texts with a point rank above those with a closing parenthesis, and texts with neither
      // come lowest. Only the one character before the parenthesis counts: "x (12)" gives 2, and a
      // letter there gives 0.
      size_t point = text.rfind('.');
      if (point != std::string::npos)
        return {2, 0, 0, bytes(lower(text.substr(point))), static_cast<unsigned char>(text.c_str()[0])};
      size_t close = text.rfind(')');
      if (close == std::string::npos) return {0, 0, 0, {}, 0};
      char before = close > 0 ? text[close - 1] : '\0';
      return {1, before >= '0' && before <= '9' ? before - '0' : 0, 0, {}, 0};
    }
    case kPosition: {
      int rank = text == kCentre ? 4 : text == kRightWing ? 3 : text == kLeftWing ? 2 : text == kDefence ? 1 : 0;
      return {rank, 0, 0, {}, 0};
    }
    case kHeight: {
      // The apostrophe must be among the first seven bytes. "6'11\"" gives 6 and 11, since the
      // number stops at the quote; a text without the mark ranks below all heights.
      std::string seven = text.substr(0, 7);
      size_t mark = seven.find('\'');
      if (mark == std::string::npos) return {0, 0, 0, {}, 0};
      return {1, atoiModel(seven.substr(0, mark)), atoiModel(seven.substr(mark + 1)), {}, 0};
    }
    case kNoneLast: return {text == kNone ? 1 : 0, 0, 0, bytes(lower(text)), 0};
    case kLeadingNumber: {
      std::string head = text.substr(0, 15);
      return {0, atoiModel(head.substr(0, head.find(' '))), 0, {}, 0};
    }
    case kText: return {0, 0, 0, bytes(text), 0};
  }
  return {};
}

std::string randomText(std::mt19937& random) {
  static const std::vector<std::string> pieces = {
      "0", "1", "7", "12", "-3", "+4", " ", "  ", "A", "b", "Z", "z", "Lee", "ann", ".", ". ", ")", "(2)", "(9)",
      "'", "\"", "6'1\"", "5'11\"", "6'3\"", "Mar", "2147483647", "-2147483648", "99999999999", "\xe9", "x"};
  static const std::vector<std::string> whole = {kNone, kCentre, kLeftWing, kRightWing, kDefence, kGoalie, ""};
  if (random() % 6 == 0) return whole[random() % whole.size()];
  std::string text;
  // The loop runs once more than the number drawn, so a text has one to five pieces. The small
  // stock of pieces makes equal keys common, which puts the order of ties to the test.
  for (int n = static_cast<int>(random() % 5); n >= 0; --n) text += pieces[random() % pieces.size()];
  return text;
}

TEST_F(GridComparators, GridOrderMatchesTheModelOnRandomTexts) {
  std::mt19937 random(2026);
  for (Kind kind : {kNumber, kLastWord, kShortName, kPosition, kHeight, kNoneLast, kLeadingNumber, kText}) {
    for (int round = 0; round < 40; ++round) {
      std::vector<std::string> texts(1 + random() % 60);
      for (std::string& text : texts) text = randomText(random);
      Held comparator = hold(kind);
      for (bool descending : {false, true}) {
        host::GridControl* grid = host::GridControl::Create();
        ASSERT_NE(grid, nullptr);
        grid->SetColumn(0, "text", 1);
        grid->SetColumn(1, "index", 1);
        for (size_t row = 0; row < texts.size(); ++row) {
          grid->SetCell(static_cast<int32_t>(row), 0, texts[row].c_str(), host::GRID_SHOWN_TEXT);
          grid->SetCell(static_cast<int32_t>(row), 1, std::to_string(row).c_str(), host::GRID_HIDDEN_VALUE);
        }
        grid->SetComparator(0, comparator.get());
        std::vector<size_t> expected(texts.size());
        for (size_t n = 0; n < expected.size(); ++n) expected[n] = n;
        // Descending order swaps the two keys instead of reversing the finished list, so ties keep
        // their first order both ways. Under kShortName "plain" and "other" have equal keys and
        // stay at indexes 0 and 1 in either direction. The grid must therefore sort stably as
        // well.
        std::stable_sort(expected.begin(), expected.end(), [&](size_t x, size_t y) {
          Key kx = modelKey(kind, texts[x]);
          Key ky = modelKey(kind, texts[y]);
          return descending ? ky < kx : kx < ky;
        });
        ASSERT_EQ(grid->Sort(0, descending), S_OK);
        host::GridSnapshot snapshot = grid->Snapshot();
        grid->Release();
        ASSERT_EQ(snapshot.rows.size(), texts.size());
        // Rows stay whole (each text with its own index), every index once, in the model's order.
        std::vector<bool> seen(texts.size(), false);
        for (size_t n = 0; n < expected.size(); ++n) {
          // The hidden index travels with its row and tells which input text ended up here, even
          // where several texts are the same. It is checked against the size before it is used as
          // an index.
          size_t index = std::stoul(snapshot.rows[n][1].hidden);
          ASSERT_LT(index, texts.size());
          EXPECT_FALSE(seen[index]);
          seen[index] = true;
          EXPECT_EQ(snapshot.rows[n][0].text, texts[index]);
          EXPECT_EQ(index, expected[n]) << "kind " << kind << " row " << n << " '" << texts[index]
                                        << "' expected '" << texts[expected[n]] << "'";
        }
      }
    }
  }
}

}  // namespace
