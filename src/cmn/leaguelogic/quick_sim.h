#pragma once
// The league's quick simulation of one game from the set-up block.

struct GameSetupBlock;

// Simulates the whole game described by block and fills its statistics.
void QuickSim_PlayGame(GameSetupBlock* block);
