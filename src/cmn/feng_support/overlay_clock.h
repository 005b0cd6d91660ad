#pragma once
// The match clock overlay: the period and the time left in it ("P1 20:00"),
// printed at the top left of the virtual screen by a 2D item.

// Adds the clock's 2D item (again after a render shutdown freed it); its slot or -1.
int OVERLAY_ShowClock();
// Removes it; nothing when it is not shown.
void OVERLAY_HideClock();
// The text the clock prints now: "P<period from 1> <minutes>:<seconds>".
void OVERLAY_FormatClock(char* text, int size);
