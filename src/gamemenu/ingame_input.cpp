/*
 * Carries keys, pad events, menu commands and mouse clicks to the in-game menus and the match.
 * GMInputTask polls the platform keys, fills the key ring and calls the function-key handlers,
 * whose pad events share one ring with those of the sampler. GMProcessPadEvents drains that ring
 * into pauses, replays, quick actions and line changes. Menu modes give each side's user count and
 * the menu owner, which gate the arrow commands, mouse requests and replays. GMInitInput prepares
 * this state before it registers the task, and GMShutdownInput removes the task before it puts the
 * mouse handlers back.
 */
#include "gamemenu/ingame_input.h"

#include <atomic>

#include "cmn/ai/director/director.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/key_table.h"
#include "gamemenu/controller_slots.h"
#include "gamemenu/menu_toolkit.h"
#include "gamemenu/replay_panel.h"
#include "gamemenu/screenshot_request.h"
#include "gamemenu/side_menus.h"
#include "platform/app/game.h"
#include "platform/input/input.h"
#include "platform/runtime/critical_section.h"
#include "platform/runtime/lock_hold.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/timer.h"
#include "platform/window/window.h"

namespace {

// Bounds the keys taken in one run of GMInputTask; further keys wait for the next run.
constexpr int kKeysPerTask = 4;
// Either bit in a side's team settings lets its line-change events through.
constexpr uint32_t kTeamLineChangeBits = 0x300;
constexpr int kSides = 2;

// Platform key codes.
constexpr uint32_t kKeyUp = 0x4800;
constexpr uint32_t kKeyDown = 0x5000;
constexpr uint32_t kKeyLeft = 0x4B00;
constexpr uint32_t kKeyRight = 0x4D00;
constexpr uint32_t kKeyF1 = 0x3B00;
constexpr uint32_t kKeyF10 = 0x4400;
constexpr uint32_t kKeyF11 = 0x8700;
constexpr uint32_t kKeyF12 = 0x8800;
constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeySpace = 32;
constexpr uint32_t kKeyEnter = 13;
constexpr int kGameTypeWithoutKeys = 9;

// Keyboard state indexes of the modifiers.
constexpr int kLeftShift = 0x2A, kRightShift = 0x36, kLeftControl = 0x1D, kRightControl = 0x9D;
constexpr int kLeftAlt = 0x38, kRightAlt = 0xB8;

// A ring of N entries holding at most N - 1.
template <typename T, int N>
struct Ring {
  T entries[N] = {};
  int read = 0;
  int write = 0;

  bool push(const T& value) {
    // Equal indexes mean empty, so one entry is given up to tell full from empty. With N = 4, read
    // 0 and write 3, next is (3 + 1) % 4 = 0, which meets read, and the value is refused with the
    // ring unchanged.
    const int next = (write + 1) % N;
    if (next == read) return false;
    entries[write] = value;
    write = next;
    return true;
  }
  bool pop(T* value) {
    if (read == write) return false;
    *value = entries[read];
    read = (read + 1) % N;
    return true;
  }
  void clear() { read = write = 0; }
};

// The command and request rings' critical section (shared with the network threads).
PlatformCS* requestLock() {
  static MadeCS made;
  return &made.cs;
}

// The pad event ring is filled by the sampler on the input thread as well.
PlatformCS* padEventLock() {
  static MadeCS made;
  return &made.cs;
}

// The one ring here that takes no lock, so its pushes, pops and clears have to stay on one thread.
Ring<uint32_t, GM_KEY_RING> keyEvents;
Ring<uint16_t, GM_PAD_RING> padEvents;
Ring<int32_t, GM_COMMAND_RING> commands;
Ring<GMRequest, GM_REQUEST_RING> requests;

// The keyboard's mode is kept for each side apart from the position records, because it counts as
// a menu user of its own.
int keyboardMenuModes[kSides] = {0, 0};
int menuUsers[kSides] = {0, 0};
int menuOwner = 0;
// The tick from which the side's next line change is accepted. It means something only while
// cooldownSet is true, so an old tick from an earlier match is not compared.
uint32_t cooldownTick[kSides] = {0, 0};
bool cooldownSet[kSides] = {false, false};
// Nonzero until GMClearLineChangeRequest or GMInitInput resets it; meanwhile a further event
// cannot queue a second side-menu callback.
int lineChangeRequests[kSides] = {0, 0};
bool cursorShown = false;

// The saved handlers of the six mouse-button messages.
constexpr uint32_t kMouseMessages[6] = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_LBUTTONDBLCLK,
                                        WM_RBUTTONDOWN, WM_RBUTTONUP, WM_RBUTTONDBLCLK};
WindowHandler savedMouseHandlers[6] = {};
bool mouseHooksInstalled = false;

bool validSide(int side) { return side == 0 || side == 1; }

// Adds a request when a menu is up and a side has menu users, and in either case passes the
// message on to the handler it replaced. The result is 0 for a message outside the six, and 1 when
// there was no earlier handler.
int32_t mouseHook(WindowState* state, host::Window* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                  intptr_t* result) {
  int index = 0;
  while (index < 6 && kMouseMessages[index] != message) ++index;
  if (index == 6) return 0;
  if ((GMSideUsesMenus(0) || GMSideUsesMenus(1)) && GMIsMenuActive()) {
    // A double click counts as a button down, as only the two up messages are singled out.
    const int code = (message == WM_LBUTTONUP || message == WM_RBUTTONUP) ? GM_REQUEST_BUTTON_UP : GM_REQUEST_BUTTON_DOWN;
    const int button = index < 3 ? 1 : 2;
    // The low half holds x and the high half y: 0x00C80140 gives x 320 and y 200.
    const auto position = static_cast<uint32_t>(lParam);
    GMPushRequest(code, button, static_cast<int>(position & 0xFFFF), static_cast<int>(position >> 16));
  }
  if (WindowHandler saved = savedMouseHandlers[index]) return saved(state, window, message, wParam, lParam, result);
  return 1;
}

// Function keys: a pad event of side 0 or 1 at the function-key position.
template <int Side, int Code>
void functionKey(int) {
  // Side and code are template arguments, so each table row gets its own plain function and the
  // handler's argument goes unused.
  GMPushPadEvent(Side, GM_FUNCTION_KEY_POSITION, Code);
}

struct FunctionKey {
  uint32_t code;
  GMKeyHandler handler;
};
// These are the codes without modifiers. Shift with F1 looks up 0x3B00 + 0x1900 = 0x5400, which
// has no row here, so it pushes no pad event through this table.
constexpr FunctionKey kFunctionKeys[] = {
    {0x3B00, functionKey<0, 9>},  {0x3C00, functionKey<0, 11>}, {0x3D00, functionKey<0, 10>},
    {0x3E00, functionKey<0, 12>}, {0x3F00, functionKey<0, 3>},  {0x4200, functionKey<1, 3>},
    {0x4300, functionKey<1, 9>},  {0x4400, functionKey<1, 11>}, {0x8700, functionKey<1, 10>},
    {0x8800, functionKey<1, 12>}};

// F1-F10 gain 0x1900, 0x2300 or 0x2D00 with shift, control or alt; F11 and
// F12 0x200, 0x400 or 0x600.
uint32_t withModifiers(uint32_t code) {
  const bool f1ToF10 = code >= kKeyF1 && code <= kKeyF10 && (code & 0xFF) == 0;
  const bool f11OrF12 = code == kKeyF11 || code == kKeyF12;
  if (!f1ToF10 && !f11OrF12) return code;
  const auto* keys = static_cast<const uint8_t*>(KEYBOARD_getstate(INPUT_STATE_READ));
  if (!keys) return code;
  // With several modifiers held, shift wins over control and control over alt, so one offset at
  // most is added.
  if (keys[kLeftShift] || keys[kRightShift]) return code + (f1ToF10 ? 0x1900 : 0x200);
  if (keys[kLeftControl] || keys[kRightControl]) return code + (f1ToF10 ? 0x2300 : 0x400);
  if (keys[kLeftAlt] || keys[kRightAlt]) return code + (f1ToF10 ? 0x2D00 : 0x600);
  return code;
}

// Only the side that owns the menu gets the command, and only while it has menu users. Down is
// direction 2, so it becomes command 2 for side 0 and 26 + 2 = 28 for side 1.
void arrowCommand(uint32_t code) {
  int direction;
  switch (code) {
    case kKeyUp: direction = 0; break;
    case kKeyRight: direction = 1; break;
    case kKeyDown: direction = 2; break;
    case kKeyLeft: direction = 3; break;
    default: return;
  }
  if (GMSideUsesMenus(0) && menuOwner == 1) GMPushCommand(direction);
  if (GMSideUsesMenus(1) && menuOwner == 2) GMPushCommand(26 + direction);
}

// A period's first instant: the clock shows the whole period in the first period.
bool atFirstPeriodStart() { return CLOCK_GetPeriod() == 0 && CLOCK_GetSeconds() == CLOCK_GetPeriodLength(); }

bool sideHasController(int side) {
  int counts[kSides];
  GMGetSideCounts(&counts[0], &counts[1]);
  return counts[side] > 0;
}

void lineChangeEvent(int side, int position) {
  const uint32_t now = TIMER_getticks();
  if (FIGHT_IsInProgress() || !sideHasController(side)) return;
  if (!(g_GameSetup.data.teamSettings[side] & kTeamLineChangeBits)) return;
  if (GAME_IsShootout()) return;
  // The signed difference still works when the tick counter wraps: with a limit of 0x0000000E and
  // now at 0xFFFFFFFA it is -20, so the side keeps waiting.
  if (cooldownSet[side] && static_cast<int32_t>(now - cooldownTick[side]) < 0) return;
  if (atFirstPeriodStart()) return;
  // The cooldown starts before the menu, replay and live-play tests below, so an event they turn
  // away also holds the side back for 30 ticks.
  cooldownTick[side] = now + GM_LINE_CHANGE_COOLDOWN;
  cooldownSet[side] = true;
  if (GAME_modeis4() || GAMEFLOW_IsAutoReplayShowing() || GMIsMenuActive() || FIGHT_IsActive()) return;
  // With play stopped or a request pending, the event only becomes a command for the side's menu
  // if that is open; otherwise it has no effect.
  if (!AI_IsPlayLive() || lineChangeRequests[side]) {
    if (GMIsSideMenuOpen(side)) GMPushCommand(side == 0 ? GM_CMD_LINE_CHANGE0 : GM_CMD_LINE_CHANGE1);
    return;
  }
  lineChangeRequests[side] = 1;
  if (menuOwner == 0 && GMGetKeyboardSide() == 0) menuOwner = side + 1;
  // A function key carries position 7, outside this range, so its request stays at 1; a controller
  // slot, 0-5, raises it to 2.
  if (position >= 0 && position < GM_POSITIONS) {
    lineChangeRequests[side] = 2;
    if (GMSlotPlayedWithKeyboard(side, position) && menuOwner == 0) menuOwner = side + 1;
  }
  PRINT_print(PRINT_INPUT, "GMProcessPadEvents - line change of side %d requested\n", side);
  GMAddPageCallback(side, GMOpenSideMenuCallback, side, 1, 0, 0);
}

void recountMenuUsers() {
  for (int side = 0; side < kSides; ++side) {
    menuUsers[side] = keyboardMenuModes[side] ? 1 : 0;
    // Starts at 1 because position 0 is the keyboard, already counted through keyboardMenuModes.
    for (int position = 1; position < GM_POSITIONS; ++position) {
      const GMPosition& record = *GMGetPosition(position);
      if (record.side == side && record.menuMode) ++menuUsers[side];
    }
  }
  // An owner whose side has lost its last user is dropped first, then side 0 is preferred. With
  // owner 2 and counts 1 and 0, the owner becomes 0 and then 1.
  if (menuOwner && !menuUsers[menuOwner - 1]) menuOwner = 0;
  if (!menuOwner) menuOwner = menuUsers[0] ? 1 : menuUsers[1] ? 2 : 0;
}

void endMatchWithoutKeys() {
  PRINT_print(PRINT_INPUT, "GMInputTask - a key ends the match of game type %d\n", kGameTypeWithoutKeys);
  g_MatchOver = 2;
}

bool leftButtonDown() {
  int buttons = 0;
  WINDOW_getmouse(&buttons, nullptr, nullptr);
  return (buttons & WINDOW_MOUSE_LEFT) != 0;
}

}  // namespace

void GMClearEventRing() { keyEvents.clear(); }

bool GMQueueKeyEvent(uint32_t code) { return keyEvents.push(code); }

uint32_t GMNextQueuedEvent() {
  uint32_t code = 0;
  // Zero can stand for an empty ring because GMInputTask stops polling at a zero code and so never
  // queues one.
  return keyEvents.pop(&code) ? code : 0;
}

bool GMPushPadEvent(int side, int position, int code) {
  // The ranges keep the packed fields from overlapping. They also turn away events from a position
  // whose side is GM_SIDE_NONE or GM_SIDE_AVAILABLE.
  if (!validSide(side) || position < 0 || position > 0x7F || code < 0 || code > 0xFF) {
    PRINT_print(PRINT_INPUT, "GMPushPadEvent - event (%d, %d, %d) refused\n", side, position, code);
    return false;
  }
  // Side 1, position 7 and code 11 pack to 0x8000 + 0x0700 + 0x000B = 0x870B.
  const auto event = static_cast<uint16_t>(side << 15 | position << 8 | code);
  CSHold hold(padEventLock());
  return padEvents.push(event);
}

int GMPopPadEvent(int* side, int* position, int* code) {
  uint16_t event;
  {
    CSHold hold(padEventLock());
    if (!padEvents.pop(&event)) return 0;
  }
  *side = event >> 15;
  *position = (event >> 8) & 0x7F;
  *code = event & 0xFF;
  return 1;
}

void GMPushCommand(int code) {
  CSHold hold(requestLock());
  // With three commands already waiting, the new one is dropped and the caller is not told.
  commands.push(code);
}

int GMPopCommand(int* code) {
  CSHold hold(requestLock());
  int32_t value;
  if (!commands.pop(&value)) return 0;
  *code = value;
  return 1;
}

int GMPushRequest(int code, int button, int x, int y) {
  CSHold hold(requestLock());
  return requests.push({code, button, x, y}) ? 1 : 0;
}

int GMPopRequest(GMRequest* request) {
  CSHold hold(requestLock());
  return requests.pop(request) ? 1 : 0;
}

void GMResetRequestRings() {
  CSHold hold(requestLock());
  commands.clear();
  requests.clear();
}

void GMResetInputRings() {
  KEY_flush();
  GMForgetHeldKeys();
  keyEvents.clear();
  {
    CSHold hold(padEventLock());
    padEvents.clear();
  }
  // Only the counts are cleared. The modes and the owner stay, and the counts remain zero until
  // GMSetMenuMode recounts them.
  menuUsers[0] = menuUsers[1] = 0;
  GMResetRequestRings();
}

void GMRequestPause() {
  if (GAME_modeis4()) {
    GMPushCommand(GM_CMD_BACK0);
  } else if (GMIsMenuActive()) {
    // With a menu up but no users on either side, no command is sent.
    if (menuUsers[0])
      GMPushCommand(GM_CMD_BACK0);
    else if (menuUsers[1])
      GMPushCommand(GM_CMD_BACK1);
  } else {
    GMPostMenuMode(1);
  }
}

void GMSetMenuMode(int selector, int mode) {
  for (int position = 0; position < GM_POSITIONS; ++position) {
    GMPosition& record = *GMGetPosition(position);
    // A position that plays for neither side loses its mode whatever the selector, so it cannot
    // keep an old one.
    if (!validSide(record.side))
      record.menuMode = 0;
    else if (selector == record.side || selector > 1)
      record.menuMode = mode;
  }
  for (int side = 0; side < kSides; ++side)
    if (selector == side || selector > 1) keyboardMenuModes[side] = mode;
  recountMenuUsers();
  // When a single side leaves its menus the rings are kept, since the other side's commands may
  // still wait in them.
  if (mode || selector > 1) GMResetRequestRings();
  KEY_flush();
}

int GMGetMenuOwner() { return menuOwner; }

int GMGetMenuUsers(int side) { return validSide(side) ? menuUsers[side] : 0; }

bool GMSideUsesMenus(int side) { return GMGetMenuUsers(side) > 0; }

int GMGetKeyboardMenuMode(int side) { return validSide(side) ? keyboardMenuModes[side] : 0; }

void GMInstallMouseHooks() {
  // A second install would save mouseHook as its own predecessor, and the hook would then call
  // itself without end.
  if (mouseHooksInstalled) return;
  for (int index = 0; index < 6; ++index) {
    savedMouseHandlers[index] = WINDOW_gethandler(kMouseMessages[index]);
    WINDOW_sethandler(kMouseMessages[index], mouseHook);
  }
  mouseHooksInstalled = true;
}

void GMRestoreMouseHooks() {
  // Without an install the saved handlers are null, and writing them would wipe the handlers in
  // place.
  if (!mouseHooksInstalled) return;
  for (int index = 0; index < 6; ++index) WINDOW_sethandler(kMouseMessages[index], savedMouseHandlers[index]);
  mouseHooksInstalled = false;
}

void GMInstallFunctionKeys() {
  for (const FunctionKey& key : kFunctionKeys) GMSetKeyHandler(static_cast<int>(key.code), key.handler, 0);
}

int GMInputTask(int, int) {
  if (!hasmainwindow()) return 0;
  bool stoppedForGameType = false;
  int handled = 0;
  for (; handled < kKeysPerTask; ++handled) {
    // Tested before each poll, so in this game type the waiting key stays in the platform's buffer
    // for KEY_peek below.
    if (g_GameSetup.data.gameType == kGameTypeWithoutKeys) {
      stoppedForGameType = true;
      break;
    }
    const auto code = static_cast<uint32_t>(INPUT_poll());
    if (!code) break;
    // An arrow key goes two ways: as a command for the menu owner and, like any other key, into
    // the key ring.
    arrowCommand(code);
    if (!GMQueueKeyEvent(code))
      PRINT_print(PRINT_INPUT, "GMInputTask - key %#x dropped: the event ring is full\n", code);
    if (GMInputFlagOn()) {
      const uint32_t slotCode = withModifiers(code);
      const bool handled = GMCallKeyHandler(static_cast<int>(slotCode));
      PRINT_print(PRINT_INPUT, "GMInputTask - key %#x to the handler of %#x%s\n", code, slotCode,
                  handled ? "" : " (none installed)");
    }
  }
  if (!stoppedForGameType && GMScreenshotRequested()) GMScheduleScreenshot();
  if (stoppedForGameType) {
    const uint32_t pending = KEY_peek() & 0xFFFF;
    if (pending == kKeyEscape || pending == kKeySpace || pending == kKeyEnter || leftButtonDown())
      endMatchWithoutKeys();
  }
  return 0;
}

void GMProcessPadEvents() {
  int side, position, code;
  while (GMPopPadEvent(&side, &position, &code)) {
    // Codes 4-8 pass this test but match no case below and end without effect.
    if (code < GM_PAD_PAUSE || code > GM_PAD_QUICK_LAST) continue;
    PRINT_print(PRINT_INPUT, "GMProcessPadEvents - pad event %d of side %d, position %d\n", code, side, position);
    switch (code) {
      case GM_PAD_PAUSE: GMRequestPause(); break;
      case GM_PAD_INSTANT_REPLAY:
        // The replay opens only outside network sessions and while neither side is in the menus.
        // The rings are emptied first, so the panel does not start on old commands.
        if (!g_GameSetup.data.networkSessionKind && !GMSideUsesMenus(0) && !GMSideUsesMenus(1)) {
          GMResetRequestRings();
          GMRegisterHandler(GMOpenReplayPanel, 0, 0, 0, 0);
        }
        break;
      case GM_PAD_LINE_CHANGE: lineChangeEvent(side, position); break;
      default:
        // Quick actions are posted one lower than their pad code: 9-12 become 8-11.
        if (code >= GM_PAD_QUICK_FIRST && !GMIsMenuActive() && AI_IsPlayLive() && sideHasController(side))
          GMPostMenuAction(side, code - 1, nullptr, 0);
        break;
    }
  }
}

int GMGetLineChangeRequest(int side) { return validSide(side) ? lineChangeRequests[side] : 0; }

void GMClearLineChangeRequest(int side) {
  if (validSide(side)) lineChangeRequests[side] = 0;
}

void GMShowSystemCursor() {
  cursorShown = true;
  WINDOW_showcursor();
}

void GMHideSystemCursor() {
  cursorShown = false;
  WINDOW_hidecursor();
}

bool GMSystemCursorShown() { return cursorShown; }

void GMInitInput() {
  GMFindScreenshotNumber();
  GMEnableAllKeys();
  GMSetInputFlag();
  // Modes, owner, cooldowns and line-change requests are reset here because GMResetInputRings
  // covers only the rings, held keys and user counts.
  keyboardMenuModes[0] = keyboardMenuModes[1] = 0;
  menuOwner = 0;
  for (int side = 0; side < kSides; ++side) {
    cooldownSet[side] = false;
    lineChangeRequests[side] = 0;
  }
  GMResetInputRings();
  GMResetControllers();
  GMAssignSides();
  CTRL_assignpads();
  GMInstallFunctionKeys();
  GMInstallMouseHooks();
  SYNCTASK_add(GMInputTask, GM_INPUT_TASK_TICKS, GM_INPUT_TASK_TICKS);
}

void GMShutdownInput() {
  GMEnableAllKeys();
  GMSetInputFlag();
  // The keyboard modes, the owner and the line-change requests keep their values until the next
  // GMInitInput.
  GMResetInputRings();
  SYNCTASK_remove(GMInputTask);
  GMRestoreMouseHooks();
  GMRemoveScreenshotNotice();
}
