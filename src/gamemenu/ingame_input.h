#pragma once
// The in-game input requests: the key event ring, the pad event ring (side,
// position, code), the command ring and the mouse request ring that the
// in-game menus drain, the menu modes of the positions and sides with the
// menu owner, the function keys, the mouse-button hooks, the periodic
// keyboard task and the per-frame processing of pad events into pause
// requests, the instant-replay request, quick actions and line changes.
//
// Threads: the command and request rings are shared with the network
// threads under one critical section; the key and pad event rings are
// filled and drained on the main thread (the sampler's pad events reach
// them through their own lock).

#include <cstdint>

// Ring sizes: one entry of each stays free.
constexpr int GM_KEY_RING = 16;
constexpr int GM_PAD_RING = 8;
constexpr int GM_COMMAND_RING = 4;
constexpr int GM_REQUEST_RING = 4;

// The position a function key's pad event carries.
constexpr int GM_FUNCTION_KEY_POSITION = 7;

// Pad event codes.
constexpr int GM_PAD_PAUSE = 1;
constexpr int GM_PAD_INSTANT_REPLAY = 2;
constexpr int GM_PAD_LINE_CHANGE = 3;
constexpr int GM_PAD_QUICK_FIRST = 9;
constexpr int GM_PAD_QUICK_LAST = 12;

// Commands.
constexpr int GM_CMD_CONFIRM_RELEASE0 = 13;
constexpr int GM_CMD_BACK0 = 18;
constexpr int GM_CMD_CONFIRM_RELEASE1 = 31;
constexpr int GM_CMD_BACK1 = 32;
constexpr int GM_CMD_LINE_CHANGE0 = 33;
constexpr int GM_CMD_LINE_CHANGE1 = 34;

// Mouse requests.
constexpr int GM_REQUEST_BUTTON_DOWN = 57;
constexpr int GM_REQUEST_BUTTON_UP = 58;

// Ticks between a side's accepted line-change requests.
constexpr uint32_t GM_LINE_CHANGE_COOLDOWN = 30;
// The input task's period and first delay, in ticks.
constexpr int GM_INPUT_TASK_TICKS = 6;

struct GMRequest {
  int32_t code;
  int32_t button;
  int32_t x;
  int32_t y;
};

// Match start and end.
void GMInitInput();
void GMShutdownInput();

// Key event ring.
void GMClearEventRing();
// Appends a key code; false when the ring is full (the code is dropped).
bool GMQueueKeyEvent(uint32_t code);
// The next key code, 0 when the ring is empty.
uint32_t GMNextQueuedEvent();

// Pad event ring: bit 15 the side, bits 8-14 the position, bits 0-7 the code.
bool GMPushPadEvent(int side, int position, int code);
// 1 and the next event, 0 when the ring is empty.
int GMPopPadEvent(int* side, int* position, int* code);

// Command ring.
void GMPushCommand(int code);
int GMPopCommand(int* code);
// Request ring: 1 when appended, 0 when full.
int GMPushRequest(int code, int button, int x, int y);
int GMPopRequest(GMRequest* request);
// Empties the command and request rings.
void GMResetRequestRings();
// Flushes the platform's key buffer, forgets the sampler's held keys, empties
// the key and pad event rings, clears the menu-user counts, then the
// command and request rings.
void GMResetInputRings();

// Pause: command 18 in game mode 4; with a menu up 18 when side 0 has menu
// users, else 32 when side 1 has; else the menu-mode message with mode 1.
void GMRequestPause();

// Menu modes: a selector 0 or 1 names a side, above 1 every position.
void GMSetMenuMode(int selector, int mode);
// 0 none, 1 side 0, 2 side 1.
int GMGetMenuOwner();
// Positions and keyboards of the side in menu mode 1 or 2.
int GMGetMenuUsers(int side);
bool GMSideUsesMenus(int side);
int GMGetKeyboardMenuMode(int side);

// The six mouse-button messages go through the hook while installed.
void GMInstallMouseHooks();
void GMRestoreMouseHooks();
// F1-F5 and F8-F12 as pad events; their slots are then locked.
void GMInstallFunctionKeys();
// The periodic keyboard task (a sync task: returns 0 to stay registered).
int GMInputTask(int argument, int ticksLate);
// Once a frame: every waiting pad event to its effect.
void GMProcessPadEvents();

// A side's line-change request: 0 none, 1 requested, 2 from a controller slot.
int GMGetLineChangeRequest(int side);
void GMClearLineChangeRequest(int side);
// The system cursor marked shown (hidden), its display count brought to exactly 0 (-1).
void GMShowSystemCursor();
void GMHideSystemCursor();
bool GMSystemCursorShown();
