/*
 * Opens, runs and closes the pause menu on menu page 0 and carries out the player's choice.
 * GMPauseRequest prepares audio, overlays and clock, then openMenu builds the items; the
 * dispatcher is set only once the background's entrance ends and onBackgroundShown runs. Closing
 * takes two steps: GMClosePauseMenu stores a result and requests the close, and menuClosed, run
 * when the screen's 2D slot goes, releases the screen and acts on that result. The item pointers,
 * button count and slot are shared by these steps and reset together by forgetItems.
 */
#include "gamemenu/pause_menu.h"

#include <cstdio>

#include "audio/game_audio.h"
#include "camera/camera_manager.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/milestone/savestate.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_clock.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/overlay_text.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "gamemenu/controller_slots.h"
#include "gamemenu/ingame_input.h"
#include "gamemenu/menu_panels.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/menu_widgets.h"
#include "gamemenu/pause_background.h"
#include "gamemenu/pause_save.h"
#include "platform/app/game.h"
#include "platform/input/input_pace.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kScreenX = 30, kScreenY = 35, kScreenW = 550, kScreenH = 400;
constexpr int kButtonSpacing = 22, kButtonHeight = 20;
constexpr int kColumnWidth = 403, kTextLimit = 295;
constexpr int kMostButtons = 6;
constexpr int kTeamTextBytes = 64;
constexpr int kQuitBoxX = 0, kQuitBoxY = 39, kQuitBoxW = 363, kQuitBoxH = 270;
constexpr int kMenuClosedSound = 21;
constexpr int kMenuOpenAudioEvent = 71;
constexpr int kOpenerKey = 1;
constexpr uint32_t kTeamLineChangeBits = 0x300;
constexpr uint32_t kTeamManualLineChanges = 0x100;

// GMResetPauseState writes this same list back, so a change here must be made there as well.
GMPauseState state{0, 1, 0, 0, 0, GM_PAUSE_PENDING, 0, 0, -1};
// Page 0's two items: the screen's (its eight children) and the button column.
GMItem* menuItems = nullptr;
GMItem* buttons = nullptr;
int buttonCount = 0;
GMItem* resumeButton = nullptr;

bool highlightPlays() { return APP_ishighlightmode() != 0; }

bool networkGame() { return g_GameSetup.data.networkSessionKind != 0; }

// The match is decided: no period would follow the end of this one.
bool matchOver() { return GAMEFLOW_GetPeriodEndOutcome(0) == GAMEFLOW_MATCH_OVER; }

// The clock still at the whole first period: the match has not started.
bool notStarted() { return CLOCK_GetPeriod() == 0 && CLOCK_GetSeconds() >= CLOCK_GetPeriodLength(); }

void setClockHold(bool hold) {
  CLOCK_OverlayState().menuHold = hold;
  if (hold)
    if (CClockPackage* clock = CClockPackage::Instance()) clock->HideAll();
}

int buttonId(const GMItem* item) { return static_cast<int>(item->flags & GM_ID_MASK); }

// The resume button is left out because it carries the waiting text while the others are disabled.
void setButtonsEnabled(bool enabled) {
  for (int i = 0; i < buttonCount; ++i) {
    GMItem* button = &buttons[i];
    if (button == resumeButton) continue;
    if (enabled)
      GMEnableButton(button);
    else
      GMDisableButton(button);
  }
}

int quitBoxHandler(GMItem* item, int event) {
  if (event != GM_EV_ACTIVATE) return 0;
  const bool yes = buttonId(item) == 0;
  GMPopPopup(nullptr);
  if (!yes) return 1;
  // Only a local match of the player's own is saved when he quits it.
  if (!networkGame() && !highlightPlays()) state.saveOnQuit = 1;
  GMClosePauseMenu(GM_PAUSE_QUIT);
  return 1;
}

void showQuitBox() {
  GMUTILMessageBoxBegin(kQuitBoxX, kQuitBoxY, kQuitBoxW, kQuitBoxH, GMUTILWord(GM_PAUSE_WORD_QUIT_QUESTION), false, 2,
                        quitBoxHandler);
  GMUTILMessageBoxAddButton(0, GMUTILWord(GM_PAUSE_WORD_YES), false, false);
  GMUTILMessageBoxAddButton(1, GMUTILWord(GM_PAUSE_WORD_NO), false, false);
  GMUTILMessageBoxEnd();
}

// Back on any button counts as Resume. While a message is pending, both events are swallowed.
int buttonHandler(GMItem* item, int event) {
  if (event != GM_EV_ACTIVATE && event != GM_EV_BACK) return 0;
  if (GMHasPendingMessage()) return 1;
  const int id = buttonId(item);
  if (event == GM_EV_BACK || id == GM_PAUSE_BUTTON_RESUME) {
    GMPauseRequestAnswer(GM_PAUSE_RESUME);
    return 1;
  }
  switch (id) {
    case GM_PAUSE_BUTTON_QUIT:
      if (!state.waiting) showQuitBox();
      break;
    default:
      PRINT_print(PRINT_INPUT, "GMOpenPauseMenu - button %d has no screen of its own yet\n", id);
      break;
  }
  return 1;
}

// Places the button by the count so far: the third, at count 2, sits at y 2 * 22 = 44. With
// columnX 20 it is 403 - 40 = 363 wide and its text limit is 295 - 20 = 275. A button past the
// sixth is dropped silently, because the array holds kMostButtons items.
void addButton(int id, const char* text, bool ownsText, int columnX) {
  if (buttonCount >= kMostButtons) return;
  GMItem* button = &buttons[buttonCount];
  GMInitTextButton(button, 0, buttonCount * kButtonSpacing, 0, kColumnWidth - 2 * columnX, kButtonHeight, text,
                   ownsText, buttonHandler, kTextLimit - columnX);
  button->flags |= static_cast<uint32_t>(id) & GM_ID_MASK;
  if (id == GM_PAUSE_BUTTON_RESUME) resumeButton = button;
  ++buttonCount;
}

void addTeamButton(int side, int columnX) {
  const GameSetupTeam& team = g_GameSetup.data.teams[side];
  // The precision bounds the read, so a name that fills its array without a terminating zero is
  // still copied whole.
  char name[sizeof team.name + 1];
  std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof team.name), team.name);
  char text[kTeamTextBytes];
  OVERLAY_Format(text, sizeof text, GMUTILWord(GM_PAUSE_WORD_TEAM_OPTIONS), {name});
  // The text lives in this stack frame, hence ownsText is true here, where the fixed words pass
  // false.
  addButton(side == 1 ? GM_PAUSE_BUTTON_AWAY_TEAM : GM_PAUSE_BUTTON_HOME_TEAM, text, true, columnX);
}

// The column's buttons by the match's state; false without room for them.
bool buildColumn(GMItem* column) {
  const GMLayout& layout = GMUTILLayout();
  GMInitTextItem(column, layout.MainNavListX, layout.MainNavListY, 0, nullptr);
  column->flags &= ~GM_SELECTABLE;
  buttons = GMAllocItems(kMostButtons, 0, 0);
  if (!buttons) return false;
  column->children = buttons;
  const int x = layout.MainNavListX;
  // An undecided match outside dialog mode gives all six buttons. Dialog mode leaves out Resume
  // and Camera, a decided match the two team buttons, and highlight play leaves only Quit.
  const bool highlight = highlightPlays();
  if (!highlight && !state.dialogMode) addButton(GM_PAUSE_BUTTON_RESUME, GMUTILWord(GM_PAUSE_WORD_RESUME), false, x);
  if (!highlight) addButton(GM_PAUSE_BUTTON_OPTIONS, GMUTILWord(GM_PAUSE_WORD_OPTIONS), false, x);
  if (!highlight && !state.dialogMode) addButton(GM_PAUSE_BUTTON_CAMERA, GMUTILWord(GM_PAUSE_WORD_CAMERA), false, x);
  if (!highlight && !matchOver()) {
    addTeamButton(1, x);
    addTeamButton(0, x);
  }
  addButton(GM_PAUSE_BUTTON_QUIT, GMUTILWord(GM_PAUSE_WORD_QUIT), false, x);
  // All six items are children of the column, so the unused ones must be hidden; only the built
  // ones are linked.
  for (int i = buttonCount; i < kMostButtons; ++i) GMHideItem(&buttons[i]);
  column->childCount = static_cast<int16_t>(kMostButtons);
  GMLinkVertical(buttons, buttonCount, true);
  GMHideItem(column);
  return true;
}

// The screen's children that wait for the background's entrance.
constexpr int kOptionalChildren[] = {3, 5, 6};

// Unhooks itself first, so it runs once per opening, and does nothing more if the menu closed
// during the entrance. openMenu cleared the dispatcher that is set here, which keeps commands from
// the items until then.
void onBackgroundShown(int) {
  CPauseBackgroundPackage::SetAppearCallback(nullptr);
  if (!menuItems) return;
  GMShowItem(&menuItems[1]);
  menuItems[1].flags &= ~GM_SELECTABLE;
  GMItem* screen = menuItems[0].children;
  for (int child : kOptionalChildren)
    if (screen && (screen[child].graphicCount > 0 || screen[child].childCount > 0)) screen[child].flags |= GM_VISIBLE;
  GMMarkItemsRecursive(menuItems, 2);
  GMSetDispatcher(GMDispatchCommand);
  GMResetRequestRings();
  GMCentreCursor();
}

// The screen's subtitle, which the pause background shows while the menu is up.
char* subtitle = nullptr;
int screenSlot = -1;
bool closingAll = false;

void freeSubtitle() {
  if (subtitle) MEM_free(subtitle);
  subtitle = nullptr;
}

// Serves the sides whose side menu is open. Only 0x100 in the two tested bits reopens it: 0x140 &
// 0x300 is 0x100 and does, 0x240 gives 0x200 and posts CTRL_CMD_LINE1 instead.
void giveLineChangesBack() {
  for (int side = 0; side < 2; ++side) {
    if (!GAMEFLOW_IsSideMenuOpen(side)) continue;
    if ((g_GameSetup.data.teamSettings[side] & kTeamLineChangeBits) == kTeamManualLineChanges)
      GMOpenSideMenu(side);
    else
      GMPostMenuAction(side, CTRL_CMD_LINE1, nullptr, 0);
  }
}

// A decided match ends as GM_END_DECIDED and is not saved. Otherwise saving needs the quit box's
// saveOnQuit, a kind other than highlight and a started match, and counts as saved only when
// GMSaveMatch returns 0. playRunning is left alone, as play does not go on.
void quitMatch() {
  const GameData& setup = g_GameSetup.data;
  int end = matchOver() ? GM_END_DECIDED : GM_END_UNSAVED;
  if (!matchOver() && state.saveOnQuit && setup.saveKind != GAMESETUP_HIGHLIGHT && !notStarted()) {
    char name[sizeof setup.description + 1];
    std::snprintf(name, sizeof name, "%.*s", static_cast<int>(sizeof setup.description), setup.description);
    end = GMSaveMatch(setup.saveKind, name, setup.saveSlot) == 0 ? GM_END_SAVED : GM_END_UNSAVED;
  }
  state.endState = end;
  g_MatchOver = 2;
  state.dialogMode = 0;
  state.menuOpen = 0;
  PRINT_print(PRINT_INPUT, "GMClosePauseMenu - the match is quit, end state %d\n", end);
}

void forgetItems() {
  menuItems = buttons = resumeButton = nullptr;
  buttonCount = 0;
  screenSlot = -1;
}

// The screen's 2D slot went: the menu is closed and its result taken.
void menuClosed() {
  // The background keeps a pointer to the title it shows, so it must let go before freeSubtitle
  // releases the text.
  CPauseBackgroundPackage::Reset();
  GMReleaseScreen(0);
  forgetItems();
  freeSubtitle();
  if (closingAll) return;
  // A close with no result only requests a deferred action, and a quit ends the match; both skip
  // the steps below that put play back. Resume and restart share those.
  switch (state.result) {
    case GM_PAUSE_PENDING: GMRequestDeferredAction(0); return;
    case GM_PAUSE_QUIT: quitMatch(); return;
    default: break;
  }
  setClockHold(false);
  giveLineChangesBack();
  if (FIGHT_IsInProgress())
    if (COverlayManager* overlays = COverlayManager::Instance()) overlays->StartFightPanels();
  state.result = GM_PAUSE_PENDING;
  state.playRunning = 1;
  GMPlayMenuSound(kMenuClosedSound);
}

void slotNotify(Screen2DItem* slot, int removed) {
  if (removed != 1 || !slot) return;
  menuClosed();
}

// With a slot, slotNotify runs menuClosed when the slot is removed; without one nothing would, so
// it is called here. The slot is read before the close because menuClosed resets screenSlot to -1.
void closeScreen(int32_t*) {
  const bool withSlot = screenSlot >= 0;
  GMCloseScreen(0);
  if (!withSlot && menuItems) menuClosed();
}

// The menu's own screen goes without taking its result.
void dropOwnScreen() {
  if (!menuItems) return;
  // Makes menuClosed release the items but stop before it looks at state.result. The flag is up
  // only during this call.
  closingAll = true;
  closeScreen(nullptr);
  closingAll = false;
}

// The first argument selects the guards: 2 opens even while play is stopped, other values need it
// running, and 0 also refuses when the menu is already open. The state is set before the items are
// built, so the failure path has to undo menuOpen, playRunning and the camera's menu state.
void openMenu(int first, int mode) {
  if (GAME_modeis4() || GAMEFLOW_IsAutoReplayShowing()) return;
  if (first != 2 && !state.playRunning) return;
  if (first == 0 && state.menuOpen) return;
  state.mode = mode;
  state.waiting = 0;
  state.menuOpen = 1;
  CM_EnterMenuState();
  state.playRunning = 0;
  state.result = GM_PAUSE_PENDING;
  // Stays set for later openings until a quit, a restart or GMResetPauseState clears it.
  if (mode == GM_PAUSE_MATCH_END) state.dialogMode = 1;
  // Must precede the allocation: closing the old screen ends in forgetItems, which would lose the
  // new pointers.
  dropOwnScreen();
  if (GMPageHasScreen(0)) {
    GMCloseScreen(0);
    GMReleaseScreen(0);
  }
  menuItems = GMAllocItems(2, 0, 0);
  GMItem* screen = GMAllocItems(GMUTIL_SCREEN_ITEMS, 0, 0);
  if (!menuItems || !screen || !buildColumn(&menuItems[1])) {
    PRINT_print(PRINT_INPUT, "GMOpenPauseMenu - no room for the menu: play goes on\n");
    GMReleaseItems(screen, screen ? GMUTIL_SCREEN_ITEMS : 0);
    GMReleaseItems(menuItems, menuItems ? 2 : 0);
    forgetItems();
    state.menuOpen = 0;
    state.playRunning = 1;
    CM_LeaveMenuState();
    return;
  }
  GMInitTextItem(&menuItems[0], 0, 0, 0, nullptr);
  menuItems[0].flags &= ~GM_SELECTABLE;
  menuItems[0].children = screen;
  menuItems[0].childCount = GMUTIL_SCREEN_ITEMS;
  freeSubtitle();
  subtitle = GMUTILTitle(nullptr);
  GMUTILScreen(screen, GMUTILWord(highlightPlays() ? GM_PAUSE_WORD_HIGHLIGHT_TITLE : GM_PAUSE_WORD_TITLE),
               subtitle ? subtitle : "", false, false);
  for (int child : kOptionalChildren) screen[child].flags &= ~GM_VISIBLE;
  GMSetParents(menuItems, 2, nullptr);
  GMOpenScreen(menuItems, 2, 0);
  GMClearDispatcher(GMDispatchCommand);
  // Dialog mode and highlight play have no Resume button, so there the first button built gets the
  // focus.
  GMItem* focus = resumeButton ? resumeButton : (buttonCount ? &buttons[0] : nullptr);
  if (focus) GMSetPageFocus(focus, 0);
  const int32_t block[4] = {kOpenerKey, first, mode, 0};
  GMSetCloseCallback(closeScreen, block);
  screenSlot = RENDER_Add2DItem(kScreenX, kScreenY, kScreenW, kScreenH, GMDrawPageItem, slotNotify, -1, nullptr,
                                SCREEN2D_CLASS_GENERAL, 0);
  if (screenSlot >= 0) GMSetScreenSlot(0, screenSlot);
  PRINT_print(PRINT_INPUT, "GMOpenPauseMenu - open in mode %d with %d buttons\n", mode, buttonCount);
  CPauseBackgroundPackage::SetAppearCallback(onBackgroundShown);
  // Without the background package nothing plays an entrance.
  if (!CPauseBackgroundPackage::Instance()) onBackgroundShown(1);
}

}  // namespace

const GMPauseState& GMGetPauseState() { return state; }

void GMResetPauseState() {
  state = GMPauseState{0, 1, 0, 0, 0, GM_PAUSE_PENDING, 0, 0, -1};
  forgetItems();
  freeSubtitle();
  closingAll = false;
}

// Each side has one bit: side 0 is 1, side 1 is 2. With 3 stored, clearing side 0 leaves 2. Other
// sides are ignored.
void GMSetSideMenuBit(int side, bool set) {
  if (side != 0 && side != 1) return;
  const auto bit = static_cast<uint8_t>(1u << side);
  state.sideMenuBits = static_cast<uint8_t>(set ? state.sideMenuBits | bit : state.sideMenuBits & ~bit);
}

bool GMIsPlayPaused() { return !state.playRunning; }

bool GMIsPauseMenuOpen() { return state.menuOpen != 0; }

void GMPauseRequest(int mode) {
  if (state.menuOpen || !state.playRunning || GAMEFLOW_IsAutoReplayShowing()) {
    PRINT_print(PRINT_INPUT, "GMPauseRequest - mode %d ignored: the menu is up or play is not running\n", mode);
    return;
  }
  if (mode != GM_PAUSE_KEY) {
    // The intermission (2) and the end of the match (3) are answered by the
    // game flow at once: they have no page of their own, and their request
    // is done with, so that the pause key's next request is taken.
    PRINT_print(PRINT_INPUT, "GMPauseRequest - mode %d has no menu page: the game flow answers it\n", mode);
    CTRL_clearrequests();
    return;
  }
  GMPausePrepare(mode);
  openMenu(0, mode);
}

// The streams are muted for the pause key only; the resume and restart hooks apply their volumes
// again. The clock hold taken here is released in menuClosed.
void GMPausePrepare(int mode) {
  if (mode == GM_PAUSE_KEY) AUDIO_SaveAndMuteStreams();
  GMMenuAudioEvent(kMenuOpenAudioEvent);
  if (COverlayManager* overlays = COverlayManager::Instance()) overlays->Reset();
  setClockHold(true);
  GMCloseSideMenus();
  GMSetMenuMode(2, 1);
  GMResetRequestRings();
  GMStoreProfiles();
  GMUTILRefresh();
}

// Takes itself off page 0's callbacks before opening. A null block opens nothing, and block[0] is
// not read.
void GMOpenPauseMenu(int32_t* block) {
  if (COverlayManager* overlays = COverlayManager::Instance()) overlays->Flush();
  GMRemovePageCallback(0, GMOpenPauseMenu);
  if (block) openMenu(block[1], block[2]);
}

void GMOpenPauseMenuDeferred(int32_t first, int32_t mode, int32_t) {
  int32_t block[4] = {kOpenerKey, first, mode, 0};
  GMOpenPauseMenu(block);
}

// Only asks for the close: menuOpen stays set here, and menuClosed acts on the result, which must
// therefore be stored before GMRequestClose.
void GMClosePauseMenu(int result) {
  if (!state.menuOpen) return;
  GMClearDispatcher(GMDispatchCommand);
  GMHideCursor();
  GMSetMenuMode(2, 0);
  state.result = result;
  GMRequestClose(0);
}

// Puts the state back to running play without acting on a stored result, so a quit is not carried
// out here.
void GMCloseAllMenus() {
  GMClearCloseCallback(0);
  // Page 0's screen is closed when it is the pause menu's: a side menu there keeps its own.
  dropOwnScreen();
  GMClearDispatcher(GMDispatchCommand);
  GMHideCursor();
  GMSetMenuMode(2, 0);
  state.menuOpen = 0;
  state.playRunning = 1;
}

// A resume does not close the menu here. A local game posts CTRL_CMD_RESUME and leaves the closing
// to GMResumeHook; a network game sets waiting, changes the Resume button's text and disables the
// others until GMPeerRequestHook. Highlight play and dialog mode only resume the overlays.
void GMPauseRequestAnswer(int request) {
  if (request != GM_PAUSE_RESUME) {
    GMClosePauseMenu(request);
    return;
  }
  if (COverlayManager* overlays = COverlayManager::Instance()) overlays->Resume();
  if (highlightPlays() || state.dialogMode) return;
  if (!networkGame()) {
    GMPostMenuAction(0, CTRL_CMD_RESUME, nullptr, 0);
    return;
  }
  if (state.waiting) {
    PRINT_print(PRINT_INPUT, "GMPauseRequestAnswer - still waiting for the other players to resume\n");
    return;
  }
  state.waiting = 1;
  PRINT_print(PRINT_INPUT, "GMPauseRequestAnswer - waiting for the other players to resume\n");
  if (resumeButton) GMSetButtonText(resumeButton, GMUTILWord(GM_PAUSE_WORD_TITLE));
  setButtonsEnabled(false);
}

// Undoes the wait set by GMPauseRequestAnswer: the button's text returns and the others are
// enabled. In a network game only the local player's id ends it.
void GMPeerRequestHook(int player) {
  if (!state.waiting) return;
  if (networkGame() && player != g_GameSetup.data.localPlayerId) return;
  state.waiting = 0;
  if (resumeButton) GMSetButtonText(resumeButton, GMUTILWord(state.dialogMode ? GM_PAUSE_WORD_CONTINUE : GM_PAUSE_WORD_RESUME));
  setButtonsEnabled(true);
}

void GMResumeHook(int) {
  g_InputPace.start();
  // The close must come before menuOpen is cleared below, since GMClosePauseMenu returns at once
  // when it is 0.
  if (state.menuOpen) GMClosePauseMenu(GM_PAUSE_RESUME);
  AUDIO_ApplyStreamVolumes();
  state.menuOpen = 0;
  CM_LeaveMenuState();
}

void GMRestartHook(int) {
  if (state.menuOpen) GMClosePauseMenu(GM_PAUSE_RESTART);
  AUDIO_ApplyStreamVolumes();
  SAVESTATE_Restore();
  // Without this the restarted match's pause menu would lack its Resume and Camera buttons.
  state.dialogMode = 0;
  g_InputPace.start();
  state.menuOpen = 0;
  CM_LeaveMenuState();
}

// Opens nothing: it repeats the resume request while one is waiting.
void GMShowPauseMenu() {
  if (state.waiting && !GMHasPendingMessage()) GMPauseRequestAnswer(GM_PAUSE_RESUME);
}

// The count leaves out the hidden spare items. While the menu is closed the result is null and the
// count 0.
GMItem* GMPauseButtons(int* count) {
  if (count) *count = state.menuOpen ? buttonCount : 0;
  return state.menuOpen ? buttons : nullptr;
}
