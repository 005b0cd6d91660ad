#pragma once
// Ready-made panels of the in-game screens: the dialog frame of five frame
// pictures, framed boxes, the team comparison and shootout panels, the hint
// panel, the title line, the standard screen and the modal message box.
// Positions come from the pause-menu layout record; texts are words of
// table 0.

#include <cstdint>

#include "gamemenu/menu_toolkit.h"

// The pause-menu layout values the panels read (filled from the layout
// file by the pause menu; keys not set stay 0).
struct GMLayout {
  int32_t MainComparisonGroupX, MainComparisonGroupY, MainComparisonGroupW, MainComparisonGroupH;
  int32_t MainComparisonTextYINC;
  uint32_t MainComparisonSideColor, MainComparisonMiddleColor;
  int32_t MainComparisonTextCenterLine, MainComparisonTextSpread;
  int32_t MainNavListX, MainNavListY, DoneButtonHintX, DoneButtonHintY;
  int32_t HintFrameX, HintFrameY, HintTitleTextX, HintTitleTextY;
  uint32_t HintTitleTextColor;
  int32_t HintTextX, HintTextY;
  uint32_t HintTextColor;
  float HintTextScale;
  int32_t HintTextLineYINC;
};
GMLayout& GMUTILLayout();

constexpr uint32_t GMUTIL_BOX_BACKGROUND = 0xC0101010u;
constexpr int GMUTIL_FRAME_GRAPHICS = 8;
constexpr int GMUTIL_TITLE_BYTES = 30;
constexpr int GMUTIL_MESSAGE_MIN_WIDTH = 280;
constexpr int GMUTIL_HINT_LINES = 4;
constexpr int GMUTIL_HINT_CHARS = 42;

// What the panels read of the match; the providers stand in for the match
// core's services where it has none yet.
struct GMUTILMatchView {
  bool playback;  // a loaded highlight recording plays
  bool shootout;
  bool over;      // the match is over
  int period;
  int secondsLeft;
  int periodSeconds;  // the clock at the start of a period
};
void GMUTILSetMatchView(GMUTILMatchView (*provider)());
// The running team statistics by index (0 for every index until the match core keeps them).
void GMUTILSetTeamStats(int32_t (*provider)(int team, int index));
// The shootout marks of a team's round 0-5 and its total (6).
void GMUTILSetShootoutMarks(int (*provider)(int team, int round));
// The in-game menus' words: the in-game word table the HUD reads
// (OVERLAY_Word unless replaced; null restores it).
void GMUTILSetWordSource(const char* (*source)(int n));
const char* GMUTILWord(int n);

void GMUTILInit();
void GMUTILRefresh();
// The hint's four lines.
const char* GMUTILHintLine(int line);

void GMUTILFrame(GMGraphic* graphics, int width, int height);
void GMUTILBox(GMItem* item, int x, int y, int width, int height, uint32_t colour);
void GMUTILPopupBox(GMItem* item, int x, int y, int width, int height);
void GMUTILSideBox(GMItem* item, int x, int y, int width, int height, const char* title, bool ownsTitle, bool team);
void GMUTILPanel(GMItem* item, int x, int y, int width, int height, bool titleBar);
void GMUTILCompareRow(int y, GMItem* item, int x, const char* label, const char* left, const char* right);
void GMUTILStatsPanel(GMItem* item);
void GMUTILShootoutPanel(GMItem* item);
void GMUTILComparisonGroup(GMItem* item);
void GMUTILHintPanel(GMItem* item);
// The bottom panel of a network game over the screen's item 5: two framed
// panels, and the chat window over the screen's next item (item 6), whose
// release deletes it.
void GMUTILChatPanel(GMItem* item);
// A new title block (freed with MEM_free): the text, else the match's state.
char* GMUTILTitle(const char* text);
// The standard screen of eight items.
constexpr int GMUTIL_SCREEN_ITEMS = 8;
void GMUTILScreen(GMItem* items, const char* title, const char* subtitle, bool noComparison, bool noBottomPanel);

// List screens: entries of text buttons on page 0 with an optional Done
// button; back (or Done) closes the screen and reopens the pause menu.
void GMUTILListBegin(const char* title, bool ownsTitle, const char* subtitle, bool ownsSubtitle, int subtitleFlag,
                     int entries, bool doneButton, GMHandler handler);
void GMUTILListAddEntry(int id, const char* text, bool ownsText, int maxWidth);
// Opens the screen; its items (entries, then the Done button), null when it could not open.
GMItem* GMUTILListEnd();
// Runs once when the list screen closes.
void GMUTILListSetCloseCallback(GMPageCallback function, const int32_t* block);
// The pause menu's opener the list screens return to (a deferred action, first argument 2).
void GMUTILSetPauseMenuOpener(GMDeferredFn opener);

void GMUTILMessageBoxBegin(int x, int y, int width, int height, const char* text, bool ownsText, int buttons,
                           GMHandler handler);
void GMUTILMessageBoxAddButton(int id, const char* text, bool ownsText, bool focus);
GMItem* GMUTILMessageBoxEnd();
