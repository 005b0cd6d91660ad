// Least quick simulation: plays nothing; the statistics stay as the block holds them.
#include "cmn/leaguelogic/quick_sim.h"

void QuickSim_PlayGame(GameSetupBlock*) {}
