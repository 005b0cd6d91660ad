/*
 * Reads the pause screens' layout text into two records: the panels' GMLayout and a
 * GMPauseLayoutKept for the other known keys. Both public readers build a Parser and hand it to
 * readLayout, which clears the records and then offers each command to the panel table first and
 * the kept table second. A table row ties a key's name to its number type and its place, a byte
 * offset in GMLayout or an index in the kept values. GMReadPauseLayout fills the shared records,
 * GMReadPauseLayoutText the caller's.
 */
#include "gamemenu/pause_layout.h"

#include <strings.h>

#include <cstddef>
#include <cstring>

#include "platform/files/file.h"
#include "platform/runtime/print.h"
#include "platform/text/parser.h"

namespace {

enum class KeyKind { kShort, kColour, kFloat };

struct LayoutKey {
  const char* name;
  KeyKind kind;
  size_t offset;  // in GMLayout
};

// Derives the key's text and its place from one field name, so the two cannot drift apart:
// HintFrameX with kShort becomes the text HintFrameX: with the offset of GMLayout::HintFrameX.
// Renaming a field therefore also changes the key the file must use.
#define GM_LAYOUT_KEY(field, kind) {#field ":", KeyKind::kind, offsetof(GMLayout, field)}
const LayoutKey kPanelKeys[] = {
    GM_LAYOUT_KEY(MainComparisonGroupX, kShort),   GM_LAYOUT_KEY(MainComparisonGroupY, kShort),
    GM_LAYOUT_KEY(MainComparisonGroupW, kShort),   GM_LAYOUT_KEY(MainComparisonGroupH, kShort),
    GM_LAYOUT_KEY(MainComparisonTextYINC, kShort), GM_LAYOUT_KEY(MainComparisonSideColor, kColour),
    GM_LAYOUT_KEY(MainComparisonMiddleColor, kColour), GM_LAYOUT_KEY(MainComparisonTextCenterLine, kShort),
    GM_LAYOUT_KEY(MainComparisonTextSpread, kShort), GM_LAYOUT_KEY(MainNavListX, kShort),
    GM_LAYOUT_KEY(MainNavListY, kShort),           GM_LAYOUT_KEY(DoneButtonHintX, kShort),
    GM_LAYOUT_KEY(DoneButtonHintY, kShort),        GM_LAYOUT_KEY(HintFrameX, kShort),
    GM_LAYOUT_KEY(HintFrameY, kShort),             GM_LAYOUT_KEY(HintTitleTextX, kShort),
    GM_LAYOUT_KEY(HintTitleTextY, kShort),         GM_LAYOUT_KEY(HintTitleTextColor, kColour),
    GM_LAYOUT_KEY(HintTextX, kShort),              GM_LAYOUT_KEY(HintTextY, kShort),
    GM_LAYOUT_KEY(HintTextColor, kColour),         GM_LAYOUT_KEY(HintTextScale, kFloat),
    GM_LAYOUT_KEY(HintTextLineYINC, kShort),
};
#undef GM_LAYOUT_KEY

// Kept keys: integers unless marked; colours are kept as their 32 bits.
struct KeptKey {
  const char* name;
  KeyKind kind;
};
// A row's position is its index in GMPauseLayoutKept::values: CameraMenuListX: lands in values[0],
// CameraMenuListY: in values[1]. Lookups by name go through this same table, so rows may be
// reordered, but a float key does not fit here because the values are integers.
const KeptKey kKeptKeys[] = {
    {"CameraMenuListX:", KeyKind::kShort}, {"CameraMenuListY:", KeyKind::kShort},
    {"CameraListYINC:", KeyKind::kShort}, {"CameraListDistanceToOption:", KeyKind::kShort},
    {"GoalieSecondTeamNameX:", KeyKind::kShort}, {"GoalieSecondTeamNameY:", KeyKind::kShort},
    {"GoalieStatVisableRows:", KeyKind::kShort}, {"GoalieStatVisableCols:", KeyKind::kShort},
    {"GoalieStatNameColWidth:", KeyKind::kShort}, {"GoalieStatColWidth:", KeyKind::kShort},
    {"GoalieStatRowHeight:", KeyKind::kShort}, {"GoalieStatX:", KeyKind::kShort},
    {"GoalieStatY:", KeyKind::kShort}, {"SummaryYINC:", KeyKind::kShort},
    {"SummaryArrowX:", KeyKind::kShort}, {"SummaryNumberLinesVisable:", KeyKind::kShort},
    {"SummaryGroupX:", KeyKind::kShort}, {"SummaryGroupY:", KeyKind::kShort},
    {"TeamStatVisableRows:", KeyKind::kShort}, {"TeamStatVisableCols:", KeyKind::kShort},
    {"TeamStatNameColWidth:", KeyKind::kShort}, {"TeamStatColWidth:", KeyKind::kShort},
    {"TeamStatRowHeight:", KeyKind::kShort}, {"TeamStatX:", KeyKind::kShort},
    {"TeamStatY:", KeyKind::kShort}, {"TeamCompareXSpread:", KeyKind::kShort},
    {"TeamCompareTitleLineX:", KeyKind::kShort}, {"TeamCompareTitleLineY:", KeyKind::kShort},
    {"TeamCompareGroupX:", KeyKind::kShort}, {"TeamCompareGroupY:", KeyKind::kShort},
    {"TeamCompareNumberLinesVisable:", KeyKind::kShort}, {"TeamCompareArrowX:", KeyKind::kShort},
    {"TeamCompareArrowUpY:", KeyKind::kShort}, {"TeamCompareArrowDownY:", KeyKind::kShort},
    {"TeamSelectGroupX:", KeyKind::kShort}, {"TeamSelectGroupY:", KeyKind::kShort},
    {"TeamSelectGroupLeft:", KeyKind::kShort}, {"TeamSelectGroupRight:", KeyKind::kShort},
    {"TeamSelectGroupCenter:", KeyKind::kShort}, {"TeamSelectNavButtonX:", KeyKind::kShort},
    {"TeamSelectNavButtonY:", KeyKind::kShort}, {"TeamCompareMiddleColor:", KeyKind::kColour},
    {"TeamCompareSideColor:", KeyKind::kColour}, {"TeamCompareYINC:", KeyKind::kShort},
    {"StatButtonX:", KeyKind::kShort}, {"StatButtonY:", KeyKind::kShort},
    {"StatCenterListX:", KeyKind::kShort}, {"StatCenterListY:", KeyKind::kShort},
    {"StatCenterListYINC:", KeyKind::kShort}, {"SoundMenuListX:", KeyKind::kShort},
    {"SoundMenuListY:", KeyKind::kShort}, {"SoundListYINC:", KeyKind::kShort},
    {"SoundListDistanceToOption:", KeyKind::kShort}, {"OptionsMenuListX:", KeyKind::kShort},
    {"OptionsMenuListY:", KeyKind::kShort}, {"OptionsListYINC:", KeyKind::kShort},
    {"OptionsListDistanceToOption:", KeyKind::kShort}, {"RulesAndOptionsListX:", KeyKind::kShort},
    {"RulesAndOptionsListY:", KeyKind::kShort}, {"RulesAndOptionsYINC:", KeyKind::kShort},
    {"RulesMenuListX:", KeyKind::kShort}, {"RulesMenuListY:", KeyKind::kShort},
    {"RulesListYINC:", KeyKind::kShort}, {"RulesListDistanceToOption:", KeyKind::kShort},
    {"MainButtonX:", KeyKind::kShort}, {"MainButtonY:", KeyKind::kShort},
    {"MainButtonTextColor:", KeyKind::kColour}, {"MainNaveListTextColor:", KeyKind::kColour},
    {"MainNaveListTextYINC:", KeyKind::kShort}, {"MainNavListW:", KeyKind::kShort},
    {"MainNavListH:", KeyKind::kShort}, {"MainTitleTextX:", KeyKind::kShort},
    {"MainTitleTextY:", KeyKind::kShort}, {"MainTitleColor:", KeyKind::kColour},
    {"MainModeTitleTextX:", KeyKind::kShort}, {"MainModeTitleTextY:", KeyKind::kShort},
    {"MainModeTitleColor:", KeyKind::kColour}, {"StatFrameX:", KeyKind::kShort},
    {"StatFrameY:", KeyKind::kShort}, {"MainFrameX:", KeyKind::kShort},
    {"MainFrameY:", KeyKind::kShort}, {"OverlayFrameX:", KeyKind::kShort},
    {"OverlayFrameY:", KeyKind::kShort},
};
constexpr int kKeptCount = static_cast<int>(sizeof kKeptKeys / sizeof kKeptKeys[0]);
static_assert(kKeptCount <= GM_PAUSE_LAYOUT_KEPT_KEYS, "room for every kept key");
// Handled apart from the table because its value is a float with its own member.
constexpr const char* kBackButtonTextScale = "BackButtonTextScale:";

GMPauseLayoutKept keptKeys;

// Takes the short and colour kinds; callers deal with floats first. A short is widened to 32 bits
// with its sign, so -5 stays -5 in the record.
int32_t readInteger(Parser& parser, KeyKind kind) {
  return kind == KeyKind::kColour ? parser.NextInt() : static_cast<int32_t>(parser.NextShort());
}

// Returns true once the name matches a panel key, even with no record to fill, so that the caller
// does not go on to search the kept keys.
bool readPanelKey(Parser& parser, const char* name, GMLayout* layout) {
  for (const LayoutKey& key : kPanelKeys) {
    if (strcasecmp(name, key.name) != 0) continue;
    if (!layout) return true;
    // The value is copied as four raw bytes to the row's offset, so a listed field must be four
    // bytes wide and of the row's type: an integer for kShort and kColour, a float for kFloat. A
    // narrower field would have its neighbour overwritten.
    auto* field = reinterpret_cast<unsigned char*>(layout) + key.offset;
    if (key.kind == KeyKind::kFloat) {
      const float value = parser.NextFloat();
      std::memcpy(field, &value, sizeof value);
    } else {
      const int32_t value = readInteger(parser, key.kind);
      std::memcpy(field, &value, sizeof value);
    }
    return true;
  }
  return false;
}

// Reads the value even when kept is null, and then drops it. A name in neither table falls out of
// the loop without a message, which is how unknown keys are skipped.
void readKeptKey(Parser& parser, const char* name, GMPauseLayoutKept* kept) {
  if (strcasecmp(name, kBackButtonTextScale) == 0) {
    const float value = parser.NextFloat();
    if (kept) kept->BackButtonTextScale = value;
    return;
  }
  for (int i = 0; i < kKeptCount; ++i) {
    if (strcasecmp(name, kKeptKeys[i].name) != 0) continue;
    const int32_t value = readInteger(parser, kKeptKeys[i].kind);
    if (kept) kept->values[i] = value;
    return;
  }
}

void readLayout(Parser& parser, GMLayout* layout, GMPauseLayoutKept* kept) {
  // Clearing first makes a key absent from the text read as 0 instead of keeping the value of an
  // earlier read.
  if (layout) *layout = GMLayout{};
  if (kept) *kept = GMPauseLayoutKept{};
  while (const char* name = parser.NextCommand()) {
    // A key without a value keeps the 0, or whatever an earlier line gave it.
    if (parser.ArgCount() < 1) {
      PRINT_print(PRINT_GENERAL, "GMReadPauseLayout - %s without a value %s", name, parser.Where());
      continue;
    }
    if (!readPanelKey(parser, name, layout)) readKeptKey(parser, name, kept);
  }
}

}  // namespace

void GMReadPauseLayout() {
  if (!FILESYS_isrunning()) {
    PRINT_print(PRINT_GENERAL, "GMReadPauseLayout - no file system: every position is 0\n");
    GMUTILLayout() = GMLayout{};
    keptKeys = GMPauseLayoutKept{};
    return;
  }
  Parser parser(GM_PAUSE_LAYOUT_ARCHIVE, GM_PAUSE_LAYOUT_FILE, 0, 0);
  // Logs but does not return: readLayout still has to run, as it clears both records.
  if (parser.CommandCount() == 0)
    PRINT_print(PRINT_GENERAL, "GMReadPauseLayout - no keys in %s of %s: every position is 0\n",
                GM_PAUSE_LAYOUT_FILE, GM_PAUSE_LAYOUT_ARCHIVE);
  readLayout(parser, &GMUTILLayout(), &keptKeys);
}

void GMReadPauseLayoutText(std::string_view text, GMLayout* layout, GMPauseLayoutKept* kept) {
  Parser parser(GM_PAUSE_LAYOUT_FILE, text);
  readLayout(parser, layout, kept);
}

// Finds the row by name and reads kept at its index. BackButtonTextScale: is not in the table, so
// it gives 0 here and has to be read from its member. A null key also gives 0.
int32_t GMPauseLayoutKeptValue(const GMPauseLayoutKept& kept, const char* key) {
  for (int i = 0; key && i < kKeptCount; ++i)
    if (strcasecmp(key, kKeptKeys[i].name) == 0) return kept.values[i];
  return 0;
}

const GMPauseLayoutKept& GMPauseLayoutKeptKeys() { return keptKeys; }
