/*
 * Holds the fixed table of 2D panel layouts and the small calculations their drawing uses: bar
 * fill, word numbers, shot speed, shootout columns, leading side and a shortened path. The
 * functions are independent of one another and keep no state. The path shortener measures text
 * through a function the caller passes.
 */
#include "cmn/feng_support/hud_panels.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

using R = HudPanelRoutine;

// Each row carries its kind number because the table has gaps: kinds 1 to 8 and 25 have no row, so
// a position in the array is not a kind.
struct KindRow {
  int kind;
  HudPanelKind row;
};

// Typed from the panel-kind table: the rows that events open.
constexpr KindRow kKinds[] = {
    {0, {10, 10, 140, 70, 144, 69, R::kNone, -1, 0, 0}},
    {9, {0, 0, 390, 45, -1, -1, R::kFatigue, 3, 0, 0}},
    {10, {0, 0, 70, 45, -1, -1, R::kFatigue, 3, 0, 1}},
    {11, {0, 0, 390, 45, -1, -1, R::kNone, 3, 0, 0}},
    {12, {0, 0, 70, 45, -1, -1, R::kNone, 3, 0, 1}},
    {13, {0, 0, 390, 387, -1, -1, R::kNotice, 3, 0, 0}},
    {14, {0, 0, 70, 387, -1, -1, R::kNotice, 3, 0, 1}},
    {15, {0, 0, 390, 45, -1, -1, R::kNotice, 3, 0, 0}},
    {16, {0, 0, 70, 45, -1, -1, R::kNotice, 3, 0, 1}},
    {17, {0, 0, 85, 350, -1, -1, R::kNone, 3, 0, 2}},
    {18, {0, 0, 85, 270, -1, -1, R::kNone, 3, 1, 2}},
    {19, {0, 0, 115, 270, -1, -1, R::kNone, 3, 1, 2}},
    {20, {0, 0, 115, 255, -1, -1, R::kShootoutLines, 3, 1, 2}},
    {21, {0, 0, 70, 45, -1, -1, R::kNone, 3, 0, 0}},
    {22, {0, 0, 380, 45, -1, -1, R::kNone, 3, 0, 1}},
    {23, {0, 0, 70, 200, -1, -1, R::kPeriodSummary, 3, 1, 2}},
    {24, {30, 35, 100, 100, 550, 400, R::kNone, 3, 1, 2}},
    {26, {0, 0, 70, 305, -1, -1, R::kShootoutScore, 3, 1, 2}},
    {27, {0, 0, 70, 387, -1, -1, R::kNotice, 3, 0, 2}},
    {28, {0, 0, 390, 45, -1, -1, R::kNotice, 3, 0, 0}},
    {29, {0, 0, 70, 45, -1, -1, R::kNotice, 3, 0, 1}},
    {30, {0, 0, 390, 45, -1, -1, R::kNotice, 3, 0, 0}},
    {31, {0, 0, 70, 45, -1, -1, R::kNotice, 3, 0, 1}},
    {32, {0, 0, 70, 387, -1, -1, R::kNotice, 3, 0, 2}},
    {33, {0, 0, 70, 326, -1, -1, R::kNone, 3, 1, 2}},
    {34, {150, 300, 100, 100, 340, 62, R::kMessageBox, -1, 0, 0}},
};

constexpr size_t kPathCharacters = 125;
constexpr char kEllipsis[] = "...";

}  // namespace

const HudPanelKind* HUDPANEL_Kind(int kind) {
  for (const KindRow& row : kKinds)
    if (row.kind == kind) return &row.row;
  return nullptr;
}

HudBarFill HUDPANEL_BarFill(int32_t innerWidth, int32_t value, const uint32_t* colour) {
  // With inner width 102 the span is 100 and the tick 25: value 75 fills 75 pixels and is still
  // yellow, 76 turns green. Widths of 2 or less give no fill, which ends up red unless a colour is
  // passed.
  const int32_t span = innerWidth > 2 ? innerWidth - 2 : 0;
  const int32_t clamped = value < 0 ? 0 : value > 100 ? 100 : value;
  HudBarFill fill{clamped * span / 100, span / 4, 0};
  // The fill's pixels against the ticks' pixels (not the percentage, which
  // kept wide full bars from ever turning green).
  if (colour) fill.colour = *colour;
  else if (fill.fillWidth > 3 * fill.tick) fill.colour = HUDPANEL_BAR_GREEN;
  else if (fill.fillWidth > 2 * fill.tick) fill.colour = HUDPANEL_BAR_YELLOW;
  else if (fill.fillWidth > fill.tick) fill.colour = HUDPANEL_BAR_ORANGE;
  else fill.colour = HUDPANEL_BAR_RED;
  return fill;
}

int HUDPANEL_FatigueLineWord(int line) { return line >= 0 && line <= 3 ? 114 + line : 985; }

HudShotSpeed HUDPANEL_ShotSpeed(int speed, int language) {
  if (language == 0) return {958, speed};
  // The product is cut, not rounded: 93 becomes 148, from 148.8.
  return {959, static_cast<int>(static_cast<float>(speed) * 1.6f)};
}

HudShootoutColumns HUDPANEL_ShootoutColumns(bool awayFifthMarked, bool homeFifthMarked) {
  // The last column starts at 294 + 5 * 38 = 484 with six and at 328 + 4 * 38 = 480 with five, so
  // the right end hardly moves.
  if (awayFifthMarked || homeFifthMarked) return {6, 294, 38};
  return {5, 328, 38};
}

int HUDPANEL_ShootoutHeadingWord(int column) { return column < 5 ? 153 + column : 137; }

int HUDPANEL_LeadingSide(int homeScore, int awayScore) { return homeScore > awayScore ? 0 : 1; }

void HUDPANEL_ShortenPath(const char* path, float (*width)(const char* text), char* out, size_t capacity) {
  if (!out || capacity == 0) return;
  std::string text(path ? path : "");
  if (text.size() > kPathCharacters) text.resize(kPathCharacters);
  // Each round drops the leading part up to the next backslash after the marker.
  while (width && width(text.c_str()) > static_cast<float>(HUDPANEL_NOTICE_LIMIT)) {
    // Skipping the marker and the backslash behind it makes each later round remove something, so
    // the loop ends. C:\games\shots\a.bmp becomes ...\games\shots\a.bmp, then ...\shots\a.bmp,
    // then ...\a.bmp, where no further backslash is found.
    const size_t from = text.rfind(kEllipsis, 0) == 0 ? std::strlen(kEllipsis) : 0;
    const size_t slash = text.find('\\', from + 1);
    if (slash == std::string::npos) break;
    text = kEllipsis + text.substr(slash);
  }
  std::snprintf(out, capacity, "%s", text.c_str());
}
