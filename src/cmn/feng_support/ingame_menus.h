#pragma once
// The in-game menus' input side: the command queue through which the menus
// post command chains, the controller sampler that the input thread runs to
// fill each input frame, the hooks the controller commands call, and the
// side menus and controller counts the commands change.
//
// Input frame (208 bytes): a 104-byte head chunk (length 104, flags bit 7
// when command chains follow, the controllers' part) and, from offset 104,
// the command chains taken from the queue, linked into one chain.

#include <cstdint>

#include "platform/app/ctrl.h"
#include "platform/runtime/critical_section.h"

constexpr int GM_FRAME_HEAD_BYTES = 104;
constexpr int GM_MESSAGE_BYTES = INPUT_FRAME_BYTES - GM_FRAME_HEAD_BYTES;
constexpr int GM_COMMAND_QUEUE_BYTES = 832;

// Makes the command queue (once), installs the controller sampler and the
// four hooks into the input pacing, and the scripted command source when the
// setting asks for one.
void GMInitMENU();
// Removes the sampler, the hooks and the scripted source and frees the queue.
void GMShutdownMENU();
// The one command queue of the menus.
CtrlQueue* GMCommandQueue();
// Posts a one-chunk chain (4-byte head: length, 2 for side 1 else 1, code, 0;
// then the payload); 1 when queued, 0 when refused.
int GMPostMenuAction(int side, int code, const void* payload, int length);
// Posts the head (8, 1, 14, 0) and mode as a 32-bit little-endian value.
void GMPostMenuMode(int mode);
// True while the queue holds a chain.
bool GMHasPendingMessage();

// The controller sampler: clears the frame, reads the pads and the keyboard
// into the input words of every position with a side, turns the released
// print-screen, Escape and Enter keys into their requests, and copies queued
// chains into the frame's message area (taking them when take is set and
// the pacing keeps frames, else copying the first only).
void GMSampleInputFrame(uint8_t* frame, int take);
// The sampler's critical section (the controller assignment takes it too).
PlatformCS* GMInputLock();
// The sampler forgets which keys it saw held.
void GMForgetHeldKeys();
// The camera heading in 256ths of a turn, published by the main thread.
void GMSetCameraHeading(int heading);
// What resuming and restarting call to set the mix's volume variables from
// the sound settings (AUDIO_UpdateVolumeVariables under the sound lock
// unless replaced; null restores it).
void GMSetVolumeUpdate(void (*update)());

// The line-change side menus of side 0 and 1 (gamemenu/side_menus.h):
// opened by the game flow when the side has a controller and play runs;
// closed at once, without a choice.
void GMOpenSideMenu(int side);
void GMCloseSideMenu0(int flag);
void GMCloseSideMenu1(int flag);
void GMCloseSideMenus();
bool GMIsSideMenuOpen(int side);
// Moves side 1's open menu down out of the music tab's way.
void GMMoveSideMenu1();

// Applies the set-up's controller assignment to the menus: the count of
// controllers on each side.
void GMApplyControllerSetup(int flag);
void GMGetSideCounts(int* side0, int* side1);

// The menu state the hooks keep: the last requested mode (0 after a resume
// or a restart), the player whose waiting ended last and the number of restarts.
// A menu is active while the pause menu is open or holds play, or while a
// screen other than a side menu is open.
bool GMIsMenuActive();
// The pause menu holds play (gamemenu/pause_menu.h): no simulation step runs.
bool GMIsPlayPaused();
bool GMIsPauseMenuOpen();
// The game's random generator as a float in [0, 1): RAND_next x 2^-32.
float GMRandomUnit();
// Pushes a value of a game render state, applied only when it differs from
// the value on top; the pop re-applies the value below only when it differs.
void GMPushRenderState(int state, int value);
void GMPopRenderState(int state);
int GMGetMenuMode();
int GMGetReadyPlayer();
int GMGetRestartCount();
