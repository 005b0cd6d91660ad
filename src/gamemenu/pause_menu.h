#pragma once
// The pause menu: the pause key's request (or a forced one) prepares a pause
// (streams muted, HUD channels closed, the side menus shut, every pad on the
// menus) and opens the screen with the match comparison and a column of
// buttons: resume, options, camera, the two teams' options and quit. Play
// stays paused until the menu closes with a result: resume and restart give
// the match back, quit ends it, saving a local match in progress first.
// The hooks of the menu actions 14 to 17 come here from the frame's command
// processing. Main thread only.

#include <cstdint>

struct GMItem;

// Why the menu closes.
constexpr int GM_PAUSE_PENDING = 0;
constexpr int GM_PAUSE_RESUME = 1;
constexpr int GM_PAUSE_RESTART = 2;
constexpr int GM_PAUSE_QUIT = 3;

// The pause modes a request carries: the pause key, the end of a period,
// the end of the match.
constexpr int GM_PAUSE_KEY = 1;
constexpr int GM_PAUSE_PERIOD_END = 2;
constexpr int GM_PAUSE_MATCH_END = 3;

// The pause menu's buttons, by id.
enum GMPauseButton : int {
  GM_PAUSE_BUTTON_HOME_TEAM = 0,
  GM_PAUSE_BUTTON_AWAY_TEAM = 1,
  GM_PAUSE_BUTTON_RESUME = 2,
  GM_PAUSE_BUTTON_OPTIONS = 3,
  GM_PAUSE_BUTTON_CAMERA = 4,
  GM_PAUSE_BUTTON_QUIT = 5,
};

// Words of table 0 the menu shows.
constexpr int GM_PAUSE_WORD_CONTINUE = 46;
constexpr int GM_PAUSE_WORD_TITLE = 369;
constexpr int GM_PAUSE_WORD_HIGHLIGHT_TITLE = 370;
constexpr int GM_PAUSE_WORD_RESUME = 377;
constexpr int GM_PAUSE_WORD_QUIT = 378;
constexpr int GM_PAUSE_WORD_QUIT_QUESTION = 379;
constexpr int GM_PAUSE_WORD_YES = 380;
constexpr int GM_PAUSE_WORD_NO = 381;
constexpr int GM_PAUSE_WORD_CAMERA = 419;
constexpr int GM_PAUSE_WORD_OPTIONS = 772;
constexpr int GM_PAUSE_WORD_TEAM_OPTIONS = 1074;

// The end of a quit match: 1 saved, 3 ended while it would go on (or a
// failed save), 0 ended when it was decided.
constexpr int GM_END_SAVED = 1;
constexpr int GM_END_UNSAVED = 3;
constexpr int GM_END_DECIDED = 0;

struct GMPauseState {
  uint8_t menuOpen;
  uint8_t playRunning;
  int32_t mode;
  uint8_t dialogMode;
  uint8_t waiting;
  int32_t result;
  // Set by the quit box's yes in a local match: quitting then saves.
  uint8_t saveOnQuit;
  // Bit 0 side 0, bit 1 side 1: the side menu the game flow opened.
  uint8_t sideMenuBits;
  // The end of the last quit match (GM_END_*), -1 before any.
  int32_t endState;
};
const GMPauseState& GMGetPauseState();
// Closed, play running, nothing pending: the start of a match.
void GMResetPauseState();
// The pause state's side-menu bit of a side.
void GMSetSideMenuBit(int side, bool set);

// Menu action 14: ignored while the menu is open, play is paused or an
// automatic replay plays; otherwise prepares the pause and opens the menu.
void GMPauseRequest(int mode);
void GMPausePrepare(int mode);
// Page 0 callback {key, first, mode, page} and deferred action (first,
// mode, unused) opening the menu: first 0 a new pause, 1 forced, 2 back
// from a sub-screen.
void GMOpenPauseMenu(int32_t* block);
void GMOpenPauseMenuDeferred(int32_t first, int32_t mode, int32_t unused);
// Only while open: pads back to the game, the result kept, page 0 closed.
void GMClosePauseMenu(int result);
void GMCloseAllMenus();
// 1 asks to resume; any other value closes the menu with that result.
void GMPauseRequestAnswer(int request);
// Menu actions 15 (resume), 16 (a player's waiting ends) and 17 (restart).
void GMResumeHook(int request);
void GMPeerRequestHook(int player);
void GMRestartHook(int request);
// The match frame's pause point while a menu is active: a network wait
// asks to resume again.
void GMShowPauseMenu();

// The button column while the menu is open (null otherwise) and its length.
GMItem* GMPauseButtons(int* count);
