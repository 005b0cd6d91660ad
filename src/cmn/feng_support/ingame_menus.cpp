// Least in-game menus: no menu is shown; the calls only keep what they were given.
#include "cmn/feng_support/ingame_menus.h"

namespace {
int postedMenuMode = 0;
}

void GMInitMENU() {}

void GMApplyControllerSetup(int) {}

void GMPostMenuMode(int mode) { postedMenuMode = mode; }

void GMCloseSideMenu0(int) {}

void GMCloseSideMenu1(int) {}
