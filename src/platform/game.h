#pragma once
// The match around the main loop: start, one frame, end.

// Everything up to the first frame.
void GAME_start();
// One pass of the main loop.
void GAME_frame();
void GAME_end();
