/*
 * Builds the ready-made panels and screens of the in-game menus out of items and graphics: framed
 * boxes, comparison tables, hints, chat, titles, list screens and message boxes. Panel functions
 * fill items the caller supplies, taking positions from one shared layout and data from
 * replaceable providers. Lists and message boxes are built in steps: begin allocates, add fills
 * slots, and end links the items and opens the result. Each has a single static builder, so only
 * one of each kind can be under construction. When a list opens, its state moves to a second
 * record that the close callback frees.
 */
#include "gamemenu/menu_panels.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmn/ai/director/hint_lines.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/shootout_board.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_text.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_widgets.h"
#include "gamemenu/pause_background.h"
#include "net/play/chat_window.h"
#include "net/play/comm.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint32_t kPanelBody = 0xFF000000u;
constexpr uint32_t kTitleBar = 0xFF004EFFu;
constexpr uint32_t kDividerLight = 0xFF848CD2u;
constexpr uint32_t kDividerDark = 0xFF0818A5u;
constexpr uint32_t kMessageTitle = 0xFFF0F000u;
// Holds a single full-range integer with its terminator; a longer pair is cut short by snprintf.
constexpr int kNumberBytes = 16;
// Slots left between the background and the frame of a popup box, for the caller to fill.
constexpr int kPopupFreeGraphics = 4;
constexpr int kTeamLogoEntry = 28;
constexpr int kOtherLogoEntry = 26;
constexpr int kMostMessageButtons = 16;

// Read while panels are being built, so a change reaches only panels built afterwards.
GMLayout layout;
// The hint panel's graphics point straight into these buffers, so they have to keep their address.
char hintLines[GMUTIL_HINT_LINES][GMUTIL_HINT_CHARS + 1];

// The default provider. It leaves over and playback false, so GMUTILTitle takes those branches
// only with another provider installed.
GMUTILMatchView clockView() {
  GMUTILMatchView view{};
  view.shootout = GAME_IsShootout();
  view.period = CLOCK_GetPeriod();
  view.secondsLeft = CLOCK_GetSeconds();
  view.periodSeconds = CLOCK_GetPeriodLength();
  return view;
}
int32_t noTeamStats(int, int) { return 0; }

// These four hooks are never null: each setter puts the default back when given null, so callers
// need no check.
GMUTILMatchView (*matchView)() = clockView;
int32_t (*teamStat)(int team, int index) = noTeamStats;
int (*shootoutMark)(int team, int round) = SHOOTOUT_GetAttemptMark;
const char* (*wordSource)(int n) = OVERLAY_Word;

// Missing art measures 0, which lets the frame arithmetic carry on without it.
int width(const char* name) {
  const CTexture* t = GMMenuArt(name);
  return t ? t->GetWidth() : 0;
}
int height(const char* name) {
  const CTexture* t = GMMenuArt(name);
  return t ? t->GetHeight() : 0;
}

// A framed item: its graphics are a background, free slots, then the frame.
void framedItem(GMItem* item, int x, int y, int w, int h, uint32_t colour, int freeSlots) {
  // Slot 0 is the background, the free slots follow, and the frame takes the rest, so the frame
  // starts at 1 + freeSlots.
  GMInitTextItem(item, x, y, 1 + freeSlots + GMUTIL_FRAME_GRAPHICS, nullptr);
  if (!item->graphics) return;
  item->flags &= ~GM_SELECTABLE;
  // Inset by 5 on every side: a box 100 wide gets a background 90 wide, its edges covered by the
  // frame's area.
  GMInitRectItem(&item->graphics[0], 5, 5, 0, GMG_MASK_ALWAYS, 0, w - 10, h - 10, colour);
  GMUTILFrame(&item->graphics[1 + freeSlots], w, h);
}

// The out buffer must have room for kNumberBytes. A format with one %d simply ignores b.
void number(char* out, const char* format, int a, int b = 0) { std::snprintf(out, kNumberBytes, format, a, b); }

// Per-row texts of a comparison; owned by the row's graphics.
void compareRows(GMItem* item, int rows) {
  GMInitTextItem(item, 0, 0, 0, nullptr);
  item->flags &= ~GM_SELECTABLE;
  item->children = GMAllocItems(rows, 0, 0);
  // The count stays 0 when the allocation fails, and callers test children before filling any row.
  item->childCount = static_cast<int16_t>(item->children ? rows : 0);
}

// Carries a message box from begin to end. The items belong to this record until
// GMUTILMessageBoxEnd takes them over.
struct MessageBoxState {
  int x, y, width, height;
  int boxWidth;
  int buttons;
  int added;
  GMHandler handler;
  GMItem* focus;
  GMItem* items;
};
MessageBoxState messageBox;

int messageButtonHandler(GMItem*, int event) {
  // Back closes the popup; other events are left alone here.
  if (event == GM_EV_BACK) GMPopPopup(nullptr);
  return 0;
}

void depthItem(GMItem* item, float depth) {
  GMInitTextItem(item, 0, 0, 1, nullptr);
  item->flags &= ~GM_SELECTABLE;
  // Flag 1 makes the marker's next depth one whole unit further on: -50 is followed by -49.
  if (item->graphics) GMInitDepthMarker(item->graphics, depth, 1);
}

// Used for both the list being built and the list that is open. Copying it moves ownership of the
// title strings, so the source has to be reset straight afterwards, as GMUTILListEnd does.
struct ListScreenState {
  GMItem* items;
  int entries;
  int added;
  bool done;
  GMHandler handler;
  char* title;
  char* subtitle;
  GMPageCallback extraClose;
  int32_t extraBlock[4];
};
ListScreenState listBuilder;
// The open list screen's owned texts and extra close callback.
ListScreenState listOpen;
GMDeferredFn pauseMenuOpener = nullptr;

constexpr int kDoneWord = 341;
constexpr int kListScreenX = 30, kListScreenY = 35, kListScreenW = 550, kListScreenH = 400;

// Allocated with new[] and freed with delete[] by listClosed or by the next GMUTILListBegin; null
// stays null.
char* ownedCopy(const char* text) {
  if (!text) return nullptr;
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

void closeAndReopenPause() {
  if (!pauseMenuOpener) PRINT_print(PRINT_GRAPHICS, "GMUTILList - no pause menu to return to\n");
  // The action is registered before the close is requested, so it is already in place when
  // listSlotNotify asks for it to run.
  GMSetDeferredAction(pauseMenuOpener, 2, 0, 0, 0);
  GMRequestDeferredAction(0);
  GMRequestClose(0);
}

int listEntryKind(GMItem*, int event) {
  // Back leaves the list only when it was opened with a Done button and no message is pending.
  if (event == GM_EV_BACK && listOpen.done && !GMHasPendingMessage()) closeAndReopenPause();
  return 0;
}

int listDoneHandler(GMItem*, int event) {
  if (event == GM_EV_ACTIVATE || event == GM_EV_BACK) closeAndReopenPause();
  return 0;
}

void listClosed(int32_t*) {
  GMCloseScreen(0);
  if (GMPageCallback extra = listOpen.extraClose) {
    // Cleared before the call, so a close reached from inside the callback cannot run it a second
    // time. The block it receives lies in listOpen and is wiped below, so the callback must copy
    // what it wants to keep.
    listOpen.extraClose = nullptr;
    extra(listOpen.extraBlock);
  }
  // These are null unless GMUTILListBegin was asked to own the strings, and deleting null does
  // nothing.
  delete[] listOpen.title;
  delete[] listOpen.subtitle;
  listOpen = ListScreenState{};
}

// The slot's close notification: page 0 goes, and the screen change waiting for it runs.
void listSlotNotify(Screen2DItem* slot, int removed) {
  // Other notifications leave the page and the waiting action untouched.
  if (removed != 1) return;
  GMPageSlotNotify(slot, removed);
  GMRequestDeferredAction(0);
}

}  // namespace

GMLayout& GMUTILLayout() { return layout; }

void GMUTILSetMatchView(GMUTILMatchView (*provider)()) { matchView = provider ? provider : clockView; }
void GMUTILSetTeamStats(int32_t (*provider)(int, int)) { teamStat = provider ? provider : noTeamStats; }
void GMUTILSetShootoutMarks(int (*provider)(int, int)) { shootoutMark = provider ? provider : SHOOTOUT_GetAttemptMark; }
void GMUTILSetWordSource(const char* (*source)(int)) { wordSource = source ? source : OVERLAY_Word; }

// Never returns null, so the result can go directly into a %s format or a text graphic.
const char* GMUTILWord(int n) {
  const char* word = wordSource(n);
  return word ? word : "";
}

void GMUTILInit() {
  std::memset(hintLines, 0, sizeof(hintLines));
  DirHintLines picked{};
  HINTS_PickRandom(&picked);
  // The hint goes through %s, so a percent sign in it stays plain text, and a long line is cut to
  // GMUTIL_HINT_CHARS.
  for (int line = 0; line < GMUTIL_HINT_LINES; ++line)
    std::snprintf(hintLines[line], sizeof(hintLines[line]), "%s", picked.lines[line]);
}

// Picks new hints into the same buffers, so graphics already pointing there see the new text.
void GMUTILRefresh() { GMUTILInit(); }

const char* GMUTILHintLine(int line) { return line >= 0 && line < GMUTIL_HINT_LINES ? hintLines[line] : ""; }

// Fills eight graphics, so g must have that many slots: four corners at their own size and four
// edges stretched from one shared picture.
void GMUTILFrame(GMGraphic* g, int w, int h) {
  if (!g) return;
  CTexture* fr0 = GMMenuArt("FR00");
  CTexture* fr1 = GMMenuArt("FR01");
  CTexture* fr2 = GMMenuArt("FR02");
  CTexture* fr3 = GMMenuArt("FR03");
  CTexture* fr4 = GMMenuArt("FR04");
  const int edge = height("FR04");
  // The side edges fill what the corners leave: with h 200 and corners 16 high, 168 remain. The
  // top and bottom edges work alike but also give up one pixel.
  const int side = h - height("FR00") - height("FR02");
  GMInitPicture(&g[0], 0, 1, 0, GMG_MASK_ALWAYS, 0, fr0, 0);
  GMInitPicture(&g[1], w - 1, 1, 2, GMG_MASK_ALWAYS, 0, fr1, 0);
  GMInitPictureSized(&g[2], width("FR00"), 1, 0, GMG_MASK_ALWAYS, 0, fr4, w - 1 - width("FR01") - width("FR00"), edge,
                     0);
  GMInitPictureSized(&g[3], 0, height("FR00"), 0, GMG_MASK_ALWAYS, 0, fr4, edge, side, 3);
  // Right-aligned at w + 6, so this edge ends 6 past the nominal width. The bottom edge does the
  // same below with h + 6.
  GMInitPictureSized(&g[4], w + 6, height("FR00"), 2, GMG_MASK_ALWAYS, 0, fr4, edge, side, 3);
  GMInitPicture(&g[5], 0, h - 1, 0x20, GMG_MASK_ALWAYS, 0, fr2, 0);
  GMInitPicture(&g[6], w - 1, h - 1, 0x22, GMG_MASK_ALWAYS, 0, fr3, 0);
  GMInitPictureSized(&g[7], width("FR02"), h + 6, 0x20, GMG_MASK_ALWAYS, 0, fr4, w - 1 - width("FR03") - width("FR02"),
                     edge, 0);
}

void GMUTILBox(GMItem* item, int x, int y, int w, int h, uint32_t colour) {
  if (item) framedItem(item, x, y, w, h, colour, 0);
}

// Leaves graphics 1 to 4 unfilled for the caller, behind the frame and above the background.
void GMUTILPopupBox(GMItem* item, int x, int y, int w, int h) {
  if (item) framedItem(item, x, y, w, h, GMUTIL_BOX_BACKGROUND, kPopupFreeGraphics);
}

void GMUTILSideBox(GMItem* item, int x, int y, int w, int h, const char* title, bool ownsTitle, bool team) {
  if (!item) return;
  // Two free slots: the title goes into graphic 1 and the logo into graphic 2, with the frame from
  // 3 on.
  framedItem(item, x, y, w, h, GMUTIL_BOX_BACKGROUND, 2);
  if (!item->graphics) return;
  GMInitGraphicItem(&item->graphics[1], 62, 6, 0, GMG_MASK_ALWAYS, 0, title, GMMenuFont(), GM_TEXT_WHITE, ownsTitle,
                    1.0f);
  // Alignment 0x11 centres the logo on the point. With h 100 the centre is (31, 35), so it covers
  // 11 to 50 across and 15 to 54 down, clear of the title at 62.
  GMInitPictureSized(&item->graphics[2], 31, h / 2 - 15, 0x11, GMG_MASK_ALWAYS, 0,
                     GMMenuArtEntry(team ? kTeamLogoEntry : kOtherLogoEntry), 40, 40, 0);
}

void GMUTILPanel(GMItem* item, int x, int y, int w, int h, bool titleBar) {
  if (!item) return;
  GMInitTextItem(item, x, y, 4 + GMUTIL_FRAME_GRAPHICS, nullptr);
  if (!item->graphics) return;
  item->flags &= ~GM_SELECTABLE;
  GMGraphic* g = item->graphics;
  GMInitRectItem(&g[0], 0, 0, 0, GMG_MASK_ALWAYS, 0, w, h, kPanelBody);
  // Without a title bar the mask is 0, so the bar is never drawn but the later slots keep their
  // places.
  GMInitRectItem(&g[1], 0, 0, 0, titleBar ? GMG_MASK_ALWAYS : 0, 0, w, 17, kTitleBar);
  // With a title bar the two divider lines sit at 21 and 22, under the bar. Without one they move
  // near the bottom: h 88 puts them at 65 and 66.
  const int divider = titleBar ? 21 : h - 23;
  GMInitRectItem(&g[2], 0, divider, 0, GMG_MASK_ALWAYS, 0, w, 1, kDividerLight);
  GMInitRectItem(&g[3], 0, divider + 1, 0, GMG_MASK_ALWAYS, 0, w, 1, kDividerDark);
  GMUTILFrame(&g[4], w, h);
}

void GMUTILCompareRow(int y, GMItem* item, int x, const char* label, const char* left, const char* right) {
  if (!item) return;
  GMInitTextItem(item, x, y, 3, nullptr);
  if (!item->graphics) return;
  item->flags &= ~GM_SELECTABLE;
  const int centre = layout.MainComparisonTextCenterLine, spread = layout.MainComparisonTextSpread;
  GMGraphic* g = item->graphics;
  // The side texts are copied because the callers format them in local arrays that are gone once
  // the row is built.
  GMInitGraphicItem(&g[0], centre - spread, 0, 1, GMG_MASK_ALWAYS, 0, left, GMMenuFont(),
                    layout.MainComparisonSideColor, true, 1.0f);
  // The label is not copied, so it must outlive the row.
  GMInitGraphicItem(&g[1], centre, 0, 1, GMG_MASK_ALWAYS, 0, label, GMMenuFont(), layout.MainComparisonMiddleColor,
                    false, 1.0f);
  // Keeps the label clear of the side columns: a spread of 120 allows 180 pixels. A spread of 30
  // or less sets no limit.
  if (2 * spread - 60 > 0) GMSetTextMaxWidth(&g[1], 2 * spread - 60);
  GMInitGraphicItem(&g[2], centre + spread, 0, 1, GMG_MASK_ALWAYS, 0, right, GMMenuFont(),
                    layout.MainComparisonSideColor, true, 1.0f);
}

void GMUTILStatsPanel(GMItem* item) {
  if (!item) return;
  constexpr int kRows = 7;
  compareRows(item, kRows);
  if (!item->children) return;
  const int words[kRows] = {272, 74, 525, 305, 1069, 274, 142};
  for (int row = 0; row < kRows; ++row) {
    char sides[2][kNumberBytes];
    for (int side = 0; side < 2; ++side) {
      // The left column shows team 1 and the right column team 0; the shootout panel uses the same
      // order.
      const int team = side == 0 ? 1 : 0;
      char* out = sides[side];
      switch (row) {
        case 0: number(out, "%d", teamStat(team, 1)); break;
        case 1: number(out, "%d", teamStat(team, 0)); break;
        case 2: number(out, "%d", teamStat(team, 24)); break;
        case 3: number(out, "%d", teamStat(team, 8)); break;
        case 4: {
          const int32_t divisor = teamStat(team, 25);
          // A whole-number percentage, rounded down: 3 of 7 shows 42. The long long factor keeps
          // the product from overflowing, and a zero divisor shows 0.
          number(out, "%d", divisor ? static_cast<int>(teamStat(team, 26) * 100LL / divisor) : 0);
          break;
        }
        // Whole units of 60, the remainder dropped: 150 shows as 2.
        case 5: number(out, "%d", teamStat(team, 15) / 60); break;
        default:
          // A value of -1 means there is no second number, so only statistic 11 is shown;
          // otherwise the pair reads like 3/5.
          if (teamStat(team, 10) == -1)
            number(out, "%d", teamStat(team, 11));
          else
            number(out, "%d/%d", teamStat(team, 11), teamStat(team, 10));
      }
    }
    GMUTILCompareRow(row * layout.MainComparisonTextYINC, &item->children[row], 0, GMUTILWord(words[row]), sides[0],
                     sides[1]);
  }
}

void GMUTILShootoutPanel(GMItem* item) {
  if (!item) return;
  // The sixth row appears once either team has a non-zero mark at index 5.
  const bool sixth = shootoutMark(0, 5) != 0 || shootoutMark(1, 5) != 0;
  const int attempts = sixth ? 6 : 5;
  // One row more than the attempts, for the totals at the end.
  compareRows(item, attempts + 1);
  if (!item->children) return;
  for (int row = 0; row < attempts; ++row) {
    char sides[2][kNumberBytes];
    for (int side = 0; side < 2; ++side) {
      const int mark = shootoutMark(side == 0 ? 1 : 0, row);
      // A mark of 0 is shown as a dash, 1 as 1, and anything else as 0.
      std::snprintf(sides[side], kNumberBytes, "%s", mark == 0 ? "-" : mark == 1 ? "1" : "0");
    }
    // The first five rows take words 153 to 157 and the sixth takes word 137.
    GMUTILCompareRow(row * layout.MainComparisonTextYINC, &item->children[row], 0,
                     GMUTILWord(row < 5 ? 153 + row : 137), sides[0], sides[1]);
  }
  char totals[2][kNumberBytes];
  // SHOOTOUT_GOALS goes in place of a round, and the same provider returns the total.
  number(totals[0], "%d", shootoutMark(1, SHOOTOUT_GOALS));
  number(totals[1], "%d", shootoutMark(0, SHOOTOUT_GOALS));
  GMUTILCompareRow(attempts * layout.MainComparisonTextYINC, &item->children[attempts], 0, GMUTILWord(138), totals[0],
                   totals[1]);
}

void GMUTILComparisonGroup(GMItem* item) {
  if (!item) return;
  GMInitTextItem(item, layout.MainComparisonGroupX, layout.MainComparisonGroupY, 0, nullptr);
  item->flags &= ~GM_SELECTABLE;
  item->children = GMAllocItems(3, 0, 0);
  if (!item->children) return;
  // Set only after the allocation has succeeded, so a failed group stays empty with no children to
  // visit.
  item->childCount = 3;
  GMUTILPanel(&item->children[0], 0, 0, layout.MainComparisonGroupW, layout.MainComparisonGroupH, true);
  if (matchView().shootout)
    GMUTILShootoutPanel(&item->children[1]);
  else
    GMUTILStatsPanel(&item->children[1]);
  // Both table builders initialise their item at (0, 0), so the move below the panel's dividers
  // has to come after them.
  item->children[1].y = 28;
  GMInitTextItem(&item->children[2], 0, 0, 0, nullptr);
  item->children[2].flags &= ~GM_SELECTABLE;
  GMSetParents(item->children, 3, item);
}

void GMUTILHintPanel(GMItem* item) {
  if (!item) return;
  GMInitTextItem(item, 0, 0, 1 + GMUTIL_HINT_LINES, nullptr);
  if (!item->graphics) return;
  item->flags &= ~GM_SELECTABLE;
  GMInitGraphicItem(&item->graphics[0], layout.HintTitleTextX, layout.HintTitleTextY, 0, GMG_MASK_ALWAYS, 0,
                    GMUTILWord(1070), GMMenuFont(), layout.HintTitleTextColor, false, 1.0f);
  // An unset or negative scale in the layout falls back to full size.
  const float scale = layout.HintTextScale > 0.0f ? layout.HintTextScale : 1.0f;
  for (int line = 0; line < GMUTIL_HINT_LINES; ++line)
    GMInitGraphicItem(&item->graphics[1 + line], layout.HintTextX, layout.HintTextY + line * layout.HintTextLineYINC,
                      0, GMG_MASK_ALWAYS, 0, hintLines[line], GMMenuFont(), layout.HintTextColor, false, scale);
}

// Returns a block the caller owns. It comes from GMMenuAlloc, so it is released with MEM_free, not
// delete[]. With no text given, the line is composed from the match state.
char* GMUTILTitle(const char* text) {
  const size_t bytes = text ? std::strlen(text) + 1 : GMUTIL_TITLE_BYTES;
  auto* block = static_cast<char*>(GMMenuAlloc("GMUTIL_title", bytes, 0));
  if (!block) {
    PRINT_print(PRINT_GRAPHICS, "GMUTILTitle - no room for the title\n");
    return nullptr;
  }
  if (text) {
    std::memcpy(block, text, bytes);
    return block;
  }
  const GMUTILMatchView v = matchView();
  int word = -1;
  // The order sets the priority: playback hides everything else, a shootout comes before the
  // finished match, and the clock is consulted last.
  if (v.playback) {
    word = 973;
  } else if (v.shootout) {
    word = v.over ? 44 : 479;
  } else if (v.over) {
    word = 44;
  } else if (v.secondsLeft >= v.periodSeconds) {
    // The period has not started yet: period 0 gives word 494, 1 and 2 give 850 and 851, and later
    // ones 853.
    word = v.period == 0 ? 494 : v.period <= 2 ? 849 + v.period : 853;
  } else if (v.secondsLeft > 0) {
    // The period's word comes from the data: the block bounds the line.
    const int periodWord = v.period >= 3 ? 131 : 144 + v.period;
    // Minutes and two-digit seconds: 125 seconds left reads 2:05, followed by the period's word.
    std::snprintf(block, GMUTIL_TITLE_BYTES, "%d:%02d %s", v.secondsLeft / 60, v.secondsLeft % 60,
                  GMUTILWord(periodWord));
    return block;
  } else {
    // The clock has run out, and the word matches the one for the following period before it
    // starts: period 0 gives 850, period 1 gives 851, later ones 853.
    word = v.period <= 1 ? 850 + v.period : 853;
  }
  std::snprintf(block, GMUTIL_TITLE_BYTES, "%s", GMUTILWord(word));
  return block;
}

// Uses two consecutive items, the given one for the background panels and the next for the chat
// window, so the caller must have both.
void GMUTILChatPanel(GMItem* item) {
  if (!item) return;
  GMInitTextItem(item, 0, 0, 0, nullptr);
  item->flags &= ~GM_SELECTABLE;
  // The panels are only a backdrop; if they cannot be allocated, the chat window is still made.
  if (GMItem* panels = GMAllocItems(2, 0, 0)) {
    GMUTILPanel(&panels[0], 30, 300, 313, 88, false);
    GMUTILPanel(&panels[1], 346, 300, 184, 88, true);
    item->children = panels;
    item->childCount = 2;
    GMSetParents(panels, 2, item);
  }
  GMItem* holder = item + 1;
  GMInitTextItem(holder, 0, 0, 0, nullptr);
  holder->flags &= ~GM_SELECTABLE;
  auto* chat = new CChatWindow(holder, true, 1, 51);
  if (!chat) return;
  // The window is kept only if it became the current one. Otherwise it is deleted before the
  // holder refers to it.
  if (CChatWindow::Current() != chat) {
    delete chat;
    return;
  }
  // From here the holder has charge of the window, and its release handler is the way it gets
  // cleaned up.
  holder->data.owned = chat;
  GMSetReleaseHandler(holder, CHAT_ReleaseItemWindow);
  // These rectangles lie inside the two panels above: the first pair within 30 to 343 across, the
  // second within 346 to 530.
  chat->LayoutPart01(36, 369, 263, 16);
  chat->LayoutPart02(36, 307, 283, 57);
  chat->LayoutPart10(352, 307, 164, 16);
  chat->LayoutPart20(352, 323, 164, 57);
  chat->Activate(0);
}

// Fills fixed places in the array: item 3 for the comparison, item 5 for hints, items 5 and 6 for
// chat. The array must reach that far unless the matching flags turn those parts off.
void GMUTILScreen(GMItem* items, const char* title, const char* subtitle, bool noComparison, bool noBottomPanel) {
  if (!items) return;
  CPauseBackgroundPackage::SetMode(noComparison ? 3 : 2);
  if (!noComparison) GMUTILComparisonGroup(&items[3]);
  CPauseBackgroundPackage::SetHomeLogo(GMMenuArtEntry(kOtherLogoEntry));
  CPauseBackgroundPackage::SetAwayLogo(GMMenuArtEntry(kTeamLogoEntry));
  CPauseBackgroundPackage::SetFooter(noBottomPanel ? 0 : 1);
  CZYVComm* comm = CZYVComm::Instance();
  // The bottom panel holds the chat while a connection is up and the hints otherwise.
  if (!noBottomPanel && comm && comm->IsConnected()) {
    GMUTILChatPanel(&items[5]);
  } else if (!noBottomPanel) {
    GMUTILHintPanel(&items[5]);
    // GMUTILHintPanel starts its item at (0, 0), so the position is set afterwards.
    items[5].x = static_cast<int16_t>(layout.HintFrameX);
    items[5].y = static_cast<int16_t>(layout.HintFrameY);
  }
  CPauseBackgroundPackage::SetModeTitle(subtitle);
  CPauseBackgroundPackage::SetScreenTitle(title);
}

void GMUTILSetPauseMenuOpener(GMDeferredFn opener) { pauseMenuOpener = opener; }

// Belongs between GMUTILListBegin, which resets the record, and GMUTILListEnd, which takes it. A
// null block leaves the stored values as they are.
void GMUTILListSetCloseCallback(GMPageCallback function, const int32_t* block) {
  listBuilder.extraClose = function;
  if (block) std::memcpy(listBuilder.extraBlock, block, sizeof(listBuilder.extraBlock));
}

void GMUTILListBegin(const char* title, bool ownsTitle, const char* subtitle, bool ownsSubtitle, int subtitleFlag,
                     int entries, bool doneButton, GMHandler handler) {
  // Frees a list that was begun but never ended, using the same entries + 2 it was allocated with.
  if (listBuilder.items) GMReleaseItems(listBuilder.items, listBuilder.entries + 2);
  delete[] listBuilder.title;
  delete[] listBuilder.subtitle;
  listBuilder = ListScreenState{};
  // After a refusal items stays null, so the add and end calls that follow do nothing.
  if (entries < 1 || entries > 0xFF) {
    PRINT_print(PRINT_GRAPHICS, "GMUTILListBegin - %d entries refused\n", entries);
    return;
  }
  listBuilder.items = GMAllocItems(entries + 2, 0, 0);
  if (!listBuilder.items) return;
  listBuilder.entries = entries;
  listBuilder.done = doneButton;
  listBuilder.handler = handler;
  // Title is redirected to the copy, so the screen set up below uses the string that lives until
  // the list closes.
  if (ownsTitle) title = listBuilder.title = ownedCopy(title);
  if (ownsSubtitle) subtitle = listBuilder.subtitle = ownedCopy(subtitle);
  // Both parts are switched off: a list of one entry has only three items, too few for the fixed
  // places GMUTILScreen would fill.
  GMUTILScreen(listBuilder.items, title, subtitleFlag ? subtitle : nullptr, true, true);
}

void GMUTILListAddEntry(int id, const char* text, bool ownsText, int maxWidth) {
  // Entries beyond the number announced at the start are dropped silently.
  if (!listBuilder.items || listBuilder.added >= listBuilder.entries) return;
  const int n = listBuilder.added++;
  GMItem* entry = &listBuilder.items[n];
  // Rows are 22 apart with buttons 20 high, which leaves a gap of 2.
  GMInitTextButton(entry, layout.MainNavListX, layout.MainNavListY + n * 22, 0, 300, 20, text, ownsText,
                   listBuilder.handler, maxWidth);
  entry->kindHandler = listEntryKind;
  // The id shares the flags word, so it is cut to its own bits to spare the others.
  entry->flags |= static_cast<uint32_t>(id) & GM_ID_MASK;
}

GMItem* GMUTILListEnd() {
  ListScreenState state = listBuilder;
  // The builder is emptied at once, so nothing later in this function can release the items
  // through it.
  listBuilder = ListScreenState{};
  if (!state.items) return nullptr;
  GMItem* items = state.items;
  const int count = state.entries + 2;
  // Announced but unused entries and the two extra slots are initialised and hidden, since the
  // whole array is handed to the screen.
  for (int i = state.added; i < count; ++i) {
    GMInitTextItem(&items[i], 0, 0, 0, nullptr);
    GMHideItem(&items[i]);
  }
  const int entries = state.added;
  GMLinkVertical(items, entries, true);
  if (state.done && entries > 0) {
    // Done takes the slot after the announced entries, not after the added ones, so its index is
    // fixed however many were added.
    GMItem* done = &items[state.entries];
    GMInitTextButton(done, layout.DoneButtonHintX, layout.DoneButtonHintY, 0x10, 300, 20, GMUTILWord(kDoneWord), false,
                     listDoneHandler, 0);
    // Places Done between the last and first entries in both directions, so moving down from the
    // last entry reaches it and moving on returns to the top.
    items[entries - 1].links[GM_EV_DOWN] = done;
    done->links[GM_EV_UP] = &items[entries - 1];
    done->links[GM_EV_DOWN] = &items[0];
    items[0].links[GM_EV_UP] = done;
  }
  GMSetParents(items, count, nullptr);
  // The old page 0 is closed and released before the new items take its place.
  GMCloseScreen(0);
  GMReleaseScreen(0);
  GMOpenScreen(items, count, 0);
  if (entries > 0) GMSetPageFocus(&items[0], 0);
  // listClosed ignores its block and reads listOpen instead, so zeros are enough.
  const int32_t block[4] = {0, 0, 0, 0};
  GMSetCloseCallback(listClosed, block);
  const int slot = RENDER_Add2DItem(kListScreenX, kListScreenY, kListScreenW, kListScreenH, GMDrawPageItem,
                                    listSlotNotify, -1, nullptr, SCREEN2D_CLASS_GENERAL, 0);
  // A negative result means no slot was obtained, and the page is then left without one.
  if (slot >= 0) GMSetScreenSlot(0, slot);
  // Filled only after the previous screen has been closed, because listClosed clears this record.
  listOpen = state;
  listOpen.items = items;
  return items;
}

void GMUTILMessageBoxBegin(int x, int y, int w, int h, const char* text, bool ownsText, int buttons,
                           GMHandler handler) {
  // Frees a box that was begun but never ended.
  if (messageBox.items) GMReleaseItems(messageBox.items, messageBox.buttons + 4);
  messageBox = MessageBoxState{};
  if (buttons < 1 || buttons > kMostMessageButtons) {
    PRINT_print(PRINT_GRAPHICS, "GMUTILMessageBoxBegin - %d buttons refused\n", buttons);
    return;
  }
  // The order is a depth marker, the box, the text, the buttons, and a closing depth marker, hence
  // four more than the buttons.
  messageBox.items = GMAllocItems(buttons + 4, 0, 0);
  if (!messageBox.items) return;
  messageBox.x = x;
  messageBox.y = y;
  messageBox.width = w;
  messageBox.height = h;
  messageBox.buttons = buttons;
  messageBox.handler = handler;
  // Wide enough for the text with 20 to spare, but never narrower than the minimum. The buttons
  // take their width from this as well.
  messageBox.boxWidth = std::max(GMUTIL_MESSAGE_MIN_WIDTH, GMTextWidth(GMMenuFont(), text) + 20);
  depthItem(&messageBox.items[0], -50.0f);
  GMInitLabel(&messageBox.items[2], messageBox.boxWidth / 2, 12, 1, text, GMMenuFont(), kMessageTitle, ownsText);
}

void GMUTILMessageBoxAddButton(int id, const char* text, bool ownsText, bool focus) {
  if (!messageBox.items || messageBox.added >= messageBox.buttons) return;
  const int n = messageBox.added++;
  GMItem* button = &messageBox.items[3 + n];
  // Rows are 22 apart from 36 down: 36, 58, 80. The width leaves 30 in total at the sides.
  GMInitTextButton(button, messageBox.boxWidth / 2, n * 22 + 36, 0x11, messageBox.boxWidth - 30, 20, text, ownsText,
                   messageBox.handler, 0);
  button->kindHandler = messageButtonHandler;
  button->flags |= static_cast<uint32_t>(id) & GM_ID_MASK;
  // When several buttons ask for the focus, the last one added gets it.
  if (focus) messageBox.focus = button;
}

GMItem* GMUTILMessageBoxEnd() {
  MessageBoxState state = messageBox;
  messageBox = MessageBoxState{};
  if (!state.items) return nullptr;
  const int count = state.buttons + 4;
  GMItem* buttons = &state.items[3];
  GMLinkVertical(buttons, state.added, true);
  // Counts the announced buttons, not the added ones: two give a height of 87 even if only one was
  // added.
  const int boxHeight = state.buttons * 22 + 43;
  GMItem* container = GMAllocItems(1, 0, 0);
  if (!container) {
    // The items are not attached to anything yet, so they are released directly.
    GMReleaseItems(state.items, count);
    return nullptr;
  }
  // Centres the box in the rectangle given at the start: width 640 and a box of 240 leave 200 on
  // the left. A box wider than the rectangle sticks out on both sides.
  GMInitTextItem(container, state.x + (state.width - state.boxWidth) / 2, state.y + (state.height - boxHeight) / 2, 0,
                 nullptr);
  container->flags &= ~GM_SELECTABLE;
  // From here the items hang from the container, so the failure path below releases the container
  // alone.
  container->children = state.items;
  container->childCount = static_cast<int16_t>(count);
  GMUTILPopupBox(&state.items[1], 0, 0, state.boxWidth, boxHeight);
  depthItem(&state.items[3 + state.buttons], -100.0f);
  for (int i = state.added; i < state.buttons; ++i) GMHideItem(&buttons[i]);
  GMSetParents(container, 1, nullptr);
  // Falls back to the first button when none asked for the focus, and to null when none was added.
  GMItem* focus = state.focus ? state.focus : (state.added ? &buttons[0] : nullptr);
  if (!GMPushPopup(container, 1, focus, 0, nullptr)) {
    GMReleaseItems(container, 1);
    return nullptr;
  }
  return container;
}
