#pragma once
// Small system helpers of the platform: the screen saver, the keyboard's lock
// toggles and the window layer's default change callback.

// Switches the screen saver and the monitor power-off on (1) or off (0).
void SYS_screensaver(int on);
// Puts back the screen-saver settings of before the first SYS_screensaver.
void SYS_restorescreensaver();
// Sets a lock toggle: 0 Caps Lock, 1 Num Lock, 2 Scroll Lock; other values do nothing.
void KEY_settoggle(int which, int on);
// Switches Num Lock off.
void KEY_numlockoff();
// The window layer's default callback for a moved or repainted main window.
void WINDOW_changeddefault();
