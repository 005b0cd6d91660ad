#pragma once
// The in-game menus as the match start and the controller commands see them.

// Installs the input pacing's controller sampler and the menus' four hooks.
void GMInitMENU();
// Applies the set-up's controller assignment to the menus.
void GMApplyControllerSetup(int flag);
// Posts an in-game menu mode (1 opens the menu: the match starts paused).
void GMPostMenuMode(int mode);
// Close team 0's or team 1's side menu.
void GMCloseSideMenu0(int flag);
void GMCloseSideMenu1(int flag);
