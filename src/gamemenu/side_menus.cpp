/*
 * Runs the two line-change menus from request to posted action. GMOpenSideMenuCallback checks a
 * request, then openSideMenu builds a box and one item per row on the side's page. Input reaches
 * rowUserHandler, which has the row stored in the root item's id bits and applyChoice queued; that
 * posts the action and shuts the menu. The idle timer and GMConfirmSideMenu push a confirm command
 * instead of choosing a row directly. The shared state is the menus table, indexed by side, and
 * handlers that may run late check its open flag before they touch the items.
 */
#include "gamemenu/side_menus.h"

#include "cmn/ai/director/director.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "gamemenu/ingame_input.h"
#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_panels.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/menu_widgets.h"
#include "gamemenu/pause_menu.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kSides = 2;
constexpr int kMostRows = 5;
constexpr int kExtraAttackerRow = 4;
// Rows start 22 below the box's top and the box is 29 higher than its rows, which leaves 7 below
// the last one.
constexpr int kRowX = 58, kRowY = 22, kBoxExtraHeight = 29;
constexpr int kBarWidth = 170;
constexpr uint32_t kBarColour = 0xFF848899u;
constexpr uint32_t kNameColour = 0xFF5EAFF2u, kNameHighlighted = 0xFFFFD400u;
constexpr int kEnergyX = 96, kEnergyY = 2, kEnergyWidth = 68;
constexpr int kFullEnergy = 4096;
// Side 0's box spans x 364 to 600 and side 1's 40 to 276.
constexpr int kSlotY = 40, kSlotX[kSides] = {364, 40};
constexpr int kMovedX = 40, kMovedY = 100;
constexpr uint32_t kGoalieRequestBit = 0x800;
// Number-key events: rows 0-4 of side 0, then of side 1.
constexpr int kSide0FirstKey = 35, kSide1FirstKey = 45;

// One side's menu. The root item's id bits hold the row to apply: the default row at first, then
// the chosen one. The default row is also what back chooses, and slot is -1 without a 2D slot.
struct SideMenu {
  bool open;
  GMItem* root;
  int rows;
  int defaultRow;
  int slot;
  int32_t lastInputStep;
};
SideMenu menus[kSides] = {{false, nullptr, 0, 0, -1, 0}, {false, nullptr, 0, 0, -1, 0}};
int (*stepSource)() = DIR_StepCount;

bool validSide(int side) { return side == 0 || side == 1; }

// The page flag in the item tells the side; a null item counts as side 0.
int sideOf(const GMItem* item) { return item && (item->flags & GM_PAGE1) ? 1 : 0; }

bool sideHasController(int side) {
  int counts[kSides];
  GMGetSideCounts(&counts[0], &counts[1]);
  return counts[side] > 0;
}

// An empty net or a goalie pull the team asked for lets a sixth skater on.
bool extraAttackerAllowed(int side) {
  return !LINECHG_GoalieInNet(side) || (g_GameSetup.data.teamSettings[side] & kGoalieRequestBit) != 0;
}

// Side 0's menu takes channel 1 and side 1's takes channels 0 and 2, and enableChannels must give
// back the same sets. Channel 4 is only hidden, for either side.
void disableChannels(int side) {
  COverlayManager* overlays = COverlayManager::Instance();
  if (!overlays) return;
  overlays->HideChannel(4);
  if (side == 0) {
    overlays->DisableChannel(1);
  } else {
    overlays->DisableChannel(0);
    overlays->DisableChannel(2);
  }
}

void enableChannels(int side) {
  COverlayManager* overlays = COverlayManager::Instance();
  if (!overlays) return;
  if (side == 0) {
    overlays->EnableChannel(1);
  } else {
    overlays->EnableChannel(0);
    overlays->EnableChannel(2);
  }
}

void autoConfirm(int32_t* block);
void applyChoice(int32_t* block);

// The side's screen goes with its items; the pads go back to the game.
void shut(int side) {
  SideMenu& menu = menus[side];
  menu.open = false;
  menu.root = nullptr;
  menu.rows = 0;
  // Remembered before the slot is cleared: a menu that never got a slot needs its screen released
  // separately below.
  const bool withSlot = menu.slot >= 0;
  menu.slot = -1;
  GMCloseScreen(side);
  if (!withSlot) GMReleaseScreen(side);
  enableChannels(side);
  GMSetMenuMode(side, 0);
  GMRemovePageCallbackKey(side, autoConfirm, side);
}

void applyChoice(int32_t* block) {
  const int side = block[0] & 1;
  // The handler removes itself first, so one choice is applied once even if the menu has been
  // closed since.
  GMRemovePageCallbackKey(side, applyChoice, side);
  SideMenu& menu = menus[side];
  if (!menu.open) return;
  if (GMItem* root = menu.root) {
    const int row = static_cast<int>(root->flags & GM_ID_MASK);
    if (row <= kExtraAttackerRow) {
      // Rows map straight onto consecutive commands, row 0 to CTRL_CMD_LINE1 and row 4 to the
      // fourth command after it. The action is posted before shut forgets the root item that held
      // the row.
      GMPostMenuAction(side, CTRL_CMD_LINE1 + row, nullptr, 0);
      GMSetSideMenuBit(side, false);
    }
    PRINT_print(PRINT_INPUT, "GMSideMenu - side %d chose row %d\n", side, row);
  }
  shut(side);
}

void autoConfirm(int32_t* block) {
  const int side = block[0] & 1;
  const SideMenu& menu = menus[side];
  if (!menu.open) {
    GMRemovePageCallbackKey(side, autoConfirm, side);
    return;
  }
  // With the last input at step 100, step 134 still waits and step 135 confirms. A stoppage of
  // play confirms at once, whatever the count.
  if (stepSource() - menu.lastInputStep < GM_SIDE_MENU_IDLE_STEPS && !AI_IsPlayStopped()) return;
  GMPushCommand(side == 0 ? GM_CMD_CONFIRM_RELEASE0 : GM_CMD_CONFIRM_RELEASE1);
  // Removed after one push, so the command is not repeated on each frame until the menu closes.
  GMRemovePageCallbackKey(side, autoConfirm, side);
}

void choose(int side, int row) {
  SideMenu& menu = menus[side];
  // The row is parked in the root's id bits and applied by a handler on the next frame, so the
  // items are not closed while the row's own handler is still using them. A second choice before
  // then overwrites the first.
  menu.root->flags = (menu.root->flags & ~GM_ID_MASK) | static_cast<uint32_t>(row);
  GMRegisterHandler(applyChoice, side, 0, 0, side);
}

int rowKindHandler(GMItem*, int event) {
  if (event == GM_EV_HIGHLIGHT) GMMenuAudioEvent(72);
  if (event == GM_EV_ACTIVATE) GMMenuAudioEvent(71);
  return 0;
}

int rowUserHandler(GMItem* item, int event) {
  const int side = sideOf(item);
  SideMenu& menu = menus[side];
  if (!menu.open || !menu.root) return 0;
  int row;
  if (event == GM_EV_HIGHLIGHT) {
    // Moving the highlight restarts the idle count that autoConfirm measures.
    menu.lastInputStep = stepSource();
    return 0;
  } else if (event == GM_EV_ACTIVATE) {
    row = static_cast<int>(item->flags & GM_ID_MASK);
  } else if (event == GM_EV_BACK) {
    row = menu.defaultRow;
  } else if (event >= kSide0FirstKey && event < kSide0FirstKey + kMostRows) {
    // Events 35 to 39 give rows 0 to 4, and 45 to 49 give the same rows below. The key range
    // decides only the row; the side comes from the item.
    row = event - kSide0FirstKey;
  } else if (event >= kSide1FirstKey && event < kSide1FirstKey + kMostRows) {
    row = event - kSide1FirstKey;
  } else {
    return 0;
  }
  // A number key past the menu's rows chooses nothing.
  if (row >= menu.rows) return 1;
  choose(side, row);
  return 1;
}

void initRow(GMItem* item, int row, int side) {
  GMInitTextItem(item, kRowX, kRowY + GM_SIDE_MENU_ROW_HEIGHT * row, 4, rowUserHandler);
  if (!item->graphics) return;
  item->kindHandler = rowKindHandler;
  // The row number goes into the id bits, where rowUserHandler and GMSideMenuFocusRow read it
  // back. It is added with OR, so those bits must still be zero here.
  item->flags |= static_cast<uint32_t>(row);
  GMGraphic* g = item->graphics;
  // Rows 0 to 3 use words 114 to 117; row 4 has its own word, 985.
  const char* name = GMUTILWord(row < kExtraAttackerRow ? GM_SIDE_WORD_FIRST_ROW + row : GM_SIDE_WORD_EXTRA_ATTACKER);
  GMInitRectItem(&g[0], 0, 0, 0, GMG_MASK_ALWAYS, 1, kBarWidth, GM_SIDE_MENU_ROW_HEIGHT, 0);
  GMInitRectItem(&g[1], 0, 0, 0, GM_STATE_HIGHLIGHTED | GM_STATE_PRESSED, 0, kBarWidth, GM_SIDE_MENU_ROW_HEIGHT,
                 kBarColour);
  GMInitGraphicItem(&g[2], 4, -1, 0, GM_STATE_NORMAL, 0, name, GMMenuFont(), kNameColour, false, 1.0f);
  GMInitGraphicItem(&g[3], 4, -1, 0, GM_STATE_HIGHLIGHTED | GM_STATE_PRESSED, 0, name, GMMenuFont(), kNameHighlighted,
                    false, 1.0f);
  item->children = GMAllocItems(1, 0, side);
  // Without room for the child item the row still works and only lacks its energy bar.
  if (!item->children) return;
  item->childCount = 1;
  const int energy = LINECHG_LineEnergy(side, row);
  // Energy becomes a percentage, truncated: 2048 of 4096 gives 50 and 4095 gives 99.
  GMInitLevelBar(item->children, kEnergyX, kEnergyY, 0, kEnergyWidth, energy * 100 / kFullEnergy, nullptr);
}

void openSideMenu(int position, int startTimer) {
  const int side = position & 1;
  SideMenu& menu = menus[side];
  // During a stoppage the menu starts from the line LINECHG_SelectLine gives, otherwise from the
  // current one.
  int row = AI_IsPlayStopped() ? LINECHG_SelectLine(side) : LINECHG_CurrentLine(side);
  menu.open = true;
  disableChannels(side);
  const int own = TEAM_GetSkaters(side), other = TEAM_GetSkaters(1 - side);
  // Uneven skater counts leave two rows, one per unit. Even strength gives four lines, or five
  // rows when the extra attacker is allowed.
  int rows = 2, title = GM_SIDE_WORD_LINES;
  if (own > other) {
    title = GM_SIDE_WORD_POWER_PLAY;
  } else if (own < other) {
    title = GM_SIDE_WORD_PENALTY_KILL;
  } else {
    rows = extraAttackerAllowed(side) ? kMostRows : kMostRows - 1;
  }
  if (row < 0 || row >= rows) row = 0;
  // Five rows make a box 5 x 17 + 29 = 114 high, two rows one of 63.
  const int height = rows * GM_SIDE_MENU_ROW_HEIGHT + kBoxExtraHeight;
  // One item for the box and one per row, so row r is items[1 + r].
  GMItem* items = GMAllocItems(rows + 1, 0, side);
  if (!items) {
    PRINT_print(PRINT_INPUT, "GMOpenSideMenu - no room for side %d's menu\n", side);
    // Undoes the open flag and the disabled channels, so that a later request can try again.
    menu.open = false;
    enableChannels(side);
    return;
  }
  GMUTILSideBox(&items[0], 0, 0, GM_SIDE_MENU_WIDTH, height, GMUTILWord(title), false, side == 1);
  items[0].flags = (items[0].flags & ~GM_ID_MASK) | static_cast<uint32_t>(row);
  for (int r = 0; r < rows; ++r) initRow(&items[1 + r], r, side);
  GMLinkVertical(&items[1], rows, true);
  GMSetParents(items, rows + 1, nullptr);
  menu.root = &items[0];
  menu.rows = rows;
  menu.defaultRow = row;
  GMOpenScreen(items, rows + 1, side);
  GMSetPageFocus(&items[1 + row], side);
  menu.slot = GMAddScreenSlot(side, kSlotX[side], kSlotY, GM_SIDE_MENU_WIDTH, height);
  menu.lastInputStep = stepSource();
  // Only positions 2 and 3 set the side's menu bit and switch its menu mode; shut puts the mode
  // back to 0 in either case.
  if (position >= 2) {
    GMSetSideMenuBit(side, true);
    GMSetMenuMode(side, side + 1);
  }
  if (startTimer) GMRegisterHandler(autoConfirm, side, 0, 0, side);
  PRINT_print(PRINT_INPUT, "GMOpenSideMenuCallback - side %d's menu open with %d rows at row %d\n", side, rows, row);
}

void closeSide(int side) {
  // Done even when the menu is closed, so that an open request still waiting on the page cannot
  // bring it up afterwards.
  GMRemovePageCallback(side, GMOpenSideMenuCallback);
  if (!menus[side].open) return;
  // A choice not yet applied is dropped with the menu, and no action is posted.
  GMRemovePageCallbackKey(side, applyChoice, side);
  shut(side);
}

}  // namespace

void GMOpenSideMenuCallback(int32_t* block) {
  if (!block) return;
  const int position = block[0];
  if (position < 0 || position > 3) return;
  // Returns before the removal below, so a registered request for position 2 or 3 stays in the
  // list and is tried again while the pause menu is open.
  if (position >= 2 && GMIsPauseMenuOpen()) return;
  const int side = position & 1;
  // From here the request is used up: if a check below refuses it, it is dropped and not retried.
  // The position is the key, so the side's other kind of request stays.
  GMRemovePageCallbackKey(side, GMOpenSideMenuCallback, position);
  if (CLOCK_IsStopped() || GAME_IsShootout() || GMIsMenuActive() || menus[side].open) return;
  openSideMenu(position, block[1]);
}

void GMOpenSideMenu(int side) {
  if (!validSide(side) || GMIsPlayPaused() || menus[side].open || !sideHasController(side)) return;
  // Builds the block a page callback would get, with position side + 2 and no idle timer, and runs
  // the callback at once.
  int32_t block[4] = {side + 2, 0, 0, side};
  GMOpenSideMenuCallback(block);
}

void GMConfirmSideMenu(int side) {
  if (!validSide(side) || !menus[side].open || GAMEFLOW_IsSideMenuOpen(side)) return;
  GMPushCommand(side == 0 ? GM_CMD_CONFIRM_RELEASE0 : GM_CMD_CONFIRM_RELEASE1);
}

void GMCloseSideMenu0(int) { closeSide(0); }

void GMCloseSideMenu1(int) { closeSide(1); }

void GMCloseSideMenus() {
  closeSide(0);
  closeSide(1);
}

bool GMIsSideMenuOpen(int side) { return validSide(side) && menus[side].open; }

void GMMoveSideMenu1() {
  const SideMenu& menu = menus[1];
  if (!menu.open || menu.slot < 0) return;
  int x = 0, y = 0;
  RENDER_Get2DItemPosition(menu.slot, &x, &y);
  // Moves only from the opening height, so repeated calls leave a menu already at y 100 alone.
  if (y == kSlotY) RENDER_Set2DItemPosition(menu.slot, kMovedX, kMovedY);
}

void GMResetSideMenus() {
  // Only the table is reset. Unlike closeSide, this leaves items, handlers, overlay channels and
  // the menu mode as they are.
  for (SideMenu& menu : menus) menu = SideMenu{false, nullptr, 0, 0, -1, 0};
}

void GMSetSideMenuStepSource(int (*source)()) { stepSource = source ? source : DIR_StepCount; }

int GMSideMenuRows(int side) { return GMIsSideMenuOpen(side) ? menus[side].rows : 0; }

int GMSideMenuFocusRow(int side) {
  if (!GMIsSideMenuOpen(side)) return -1;
  // Read from the page's focus, since the root's id bits do not follow the highlight.
  const GMItem* focus = GMPageFocus(side);
  return focus ? static_cast<int>(focus->flags & GM_ID_MASK) : -1;
}

int GMSideMenuDefaultRow(int side) { return GMIsSideMenuOpen(side) ? menus[side].defaultRow : -1; }

int GMSideMenuSlot(int side) { return GMIsSideMenuOpen(side) ? menus[side].slot : -1; }
