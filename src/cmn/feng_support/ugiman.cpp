/*
 * Holds the single overlay message and works out how wide its panel must be. A message starts with
 * UGIMAN_Begin, after which the setters fill the title, line and rows; UGIMAN_Get then exposes the
 * block itself, not a copy. The layout is not stored but derived from which rows hold text, so
 * columns and width follow the rows as they stand at the call.
 */
#include "cmn/feng_support/ugiman.h"

#include <algorithm>
#include <cstring>

#include "cmn/feng_support/overlay_services.h"
#include "cmn/feng_support/overlay_text.h"
#include "platform/memory/heap.h"

namespace {

constexpr int kNoHashLanguage = 3;
constexpr int kPanelMinimum[] = {346, 376, 406};
constexpr int kPanelMaximum = 620;

UgimanMessage block;
bool present = false;
bool initialised = false;
int playerKind = 0;

bool holdsText(int row) { return block.rows[row][0] != 0; }

// Clearing the pointer makes a second call harmless.
void freeAttachment() {
  if (block.attachment) MEM_free(block.attachment);
  block.attachment = nullptr;
}

}  // namespace

void UGIMAN_Init() {
  // Must precede the reset of the block, which would lose the pointer.
  freeAttachment();
  block = UgimanMessage{};
  present = false;
  playerKind = 0;
  initialised = true;
}

bool UGIMAN_IsInitialised() { return initialised; }

void UGIMAN_Begin(int kind, int team, int player, bool clearTexts) {
  block.kind = kind;
  block.team = team;
  block.player = player;
  if (clearTexts) {
    block.title[0] = 0;
    block.line[0] = 0;
    for (auto& row : block.rows) row[0] = 0;
  }
  freeAttachment();
  present = true;
  // The test for -1 comes first because -1 is also below 18.
  playerKind = player == -1 ? 2 : player < 18 ? 1 : 0;
}

void UGIMAN_SetTitle(int team, int player) {
  OverlayServices& match = OVERLAY_Services();
  if (player == -1) {
    // The name goes through "%s" rather than serving as the format, so a percent sign in it prints
    // as it is.
    OVERLAY_Format(block.title, sizeof block.title, "%s", {match.TeamName(team)});
    return;
  }
  const char* prefix = match.Language() == kNoHashLanguage ? "" : "#";
  OVERLAY_Format(block.title, sizeof block.title, "%s%d %s %s",
                 {prefix, match.Number(team, player), match.FirstName(team, player), match.LastName(team, player)});
}

void UGIMAN_SetLine(const char* text) { OVERLAY_Unescape(block.line, sizeof block.line, text); }

void UGIMAN_SetRow(const char* text, int row) {
  if (row < 0 || row >= UGIMAN_ROWS) return;
  OVERLAY_Unescape(block.rows[row], sizeof block.rows[row], text);
}

UgimanMessage* UGIMAN_Get() { return present ? &block : nullptr; }

// Changes only the flag: the texts stay, and setting it again shows the same message.
void UGIMAN_SetPresent(bool on) { present = on; }

int UGIMAN_PlayerKind() { return playerKind; }

// The order of the tests matters: row 2 outranks all others, then row 5, then row 4. Rows 0, 3 and
// 4 filled give layout 2; adding row 1 gives 4.
int UGIMAN_Layout() {
  if (holdsText(2)) return 6;
  if (holdsText(5)) return 5;
  if (holdsText(4)) return holdsText(1) ? 4 : 2;
  if (holdsText(1)) return 3;
  if (holdsText(3)) return 1;
  return 0;
}

int UGIMAN_Columns() {
  const int layout = UGIMAN_Layout();
  return layout <= 1 ? 1 : layout <= 4 ? 2 : 3;
}

// Takes the wider of the rows and the title or line, adds a margin by kind, then applies the
// limits. In layout 5 with widths 90, 80, 100 and 120 for rows 0, 3, 4 and 5, the rows need 100 +
// 2 * 120 + 20 = 360. Adding 16, and 109 for kind 2, gives 485 if title and line are narrower,
// which lies between 406 and 620 and stands.
int UGIMAN_PanelWidth(const UgimanMeasure& measure) {
  if (!present || !measure.textWidth) return 0;
  auto width = [&](const char* text) { return static_cast<int>(measure.textWidth(text)); };
  const int base = std::max(width(block.title) + measure.titleArtWidth, width(block.line) + 16);
  int w[UGIMAN_ROWS];
  for (int i = 0; i < UGIMAN_ROWS; ++i) w[i] = width(block.rows[i]);
  int rows = 0;
  switch (UGIMAN_Layout()) {
    case 1: rows = std::max(w[0], w[3]); break;
    case 2: rows = std::max(w[0], w[4] + w[3] + 10); break;
    case 3: rows = std::max(w[3], w[1] + w[0] + 4); break;
    case 4: rows = std::max(w[4], w[1]) + std::max(w[3], w[0]) + 10; break;
    case 5: rows = std::max(w[0], w[4] + 2 * std::max(w[3], w[5]) + 20); break;
    case 6: rows = std::max(w[4], w[1]) + 2 * std::max({w[0], w[3], w[2], w[5]}) + 20; break;
    default: rows = w[0]; break;
  }
  int result = std::max(rows + 16, base);
  result += block.kind >= 0 && block.kind <= 2 ? 109 : block.kind == 3 ? 67 : 5;
  const int minimum = kPanelMinimum[UGIMAN_Columns() - 1];
  return result >= minimum ? std::min(result, kPanelMaximum) : minimum;
}

void UGIMAN_GetHighlight(int* team, int* player) {
  if (team) *team = -1;
  if (player) *player = -1;
}
