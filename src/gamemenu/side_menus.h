#pragma once
// The line-change side menus: a small box in a corner of the screen on the
// side's own page (home on page 0, away on page 1) listing the lines, or
// the power-play or penalty-kill units, with their energy. A row chosen by
// the focus, a number key or back is posted as menu action 2 + row at the
// next frame; the menu confirms its highlighted row by itself when play
// stops or after 35 simulation steps without input. Main thread only.
// GMOpenSideMenu, GMCloseSideMenu0/1, GMIsSideMenuOpen and GMMoveSideMenu1
// are declared with the menus' input side (cmn/feng_support/ingame_menus.h).

#include <cstdint>

constexpr int GM_SIDE_MENU_WIDTH = 236;
constexpr int GM_SIDE_MENU_ROW_HEIGHT = 17;
constexpr int GM_SIDE_MENU_IDLE_STEPS = 35;
// Words of table 0: the titles (more skaters, fewer, even) and the first row.
constexpr int GM_SIDE_WORD_POWER_PLAY = 538;
constexpr int GM_SIDE_WORD_PENALTY_KILL = 539;
constexpr int GM_SIDE_WORD_LINES = 540;
constexpr int GM_SIDE_WORD_FIRST_ROW = 114;
constexpr int GM_SIDE_WORD_EXTRA_ATTACKER = 985;

// Page callback {position, start timer, unused, page}: position 0 or 1 a
// controller's request of that side, 2 or 3 the game flow's for side
// position - 2.
void GMOpenSideMenuCallback(int32_t* block);
// The side's focus released by command (13 or 31), which chooses its row.
void GMConfirmSideMenu(int side);

// Both menus closed and forgotten (the toolkit's pages are reset apart).
void GMResetSideMenus();

// The simulation step counter the idle confirm measures (DIR_StepCount
// unless replaced; null restores it).
void GMSetSideMenuStepSource(int (*source)());

// The open menu's rows (0 when closed), its highlighted row and the row
// current when it opened.
int GMSideMenuRows(int side);
int GMSideMenuFocusRow(int side);
int GMSideMenuDefaultRow(int side);
// The open menu's 2D slot, -1 without one.
int GMSideMenuSlot(int side);
