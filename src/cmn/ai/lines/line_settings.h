#pragma once
// What the line changes read of the match settings: a team word's LineChange
// (bits 8-9; 0 no line changes and no fatigue, 1 by hand when a user is on
// the side, 2 automatic) and StartingLine (bits 17-19), and the two switches.

int LINES_LineChangeSetting(int team);
int LINES_StartingLine(int team);
bool LINES_LineChoiceSwitch();
bool LINES_FatigueSwitch();
