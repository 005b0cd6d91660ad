#include "platform/window/system_helpers.h"

// The desktop's screen saver is held off by the window layer's display
// connection while the game window exists; there is no setting of our own to switch.
void SYS_screensaver(int) {}

void SYS_restorescreensaver() {}

// The lock toggles belong to the desktop session: the game reads keys and never
// changes the user's keyboard state.
void KEY_settoggle(int, int) {}

void KEY_numlockoff() {}

// A moved or repainted main window needs nothing when no other callback is installed.
void WINDOW_changeddefault() {}
