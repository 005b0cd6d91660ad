#pragma once
// The shooting set-up of the match and the players' shot state machines.

void SHOOT_CreateSetup();
void SHOOT_FreeSetup();
bool SHOOT_SetupExists();
// Runs the shot state machine of every skater of both teams' player chains.
void SHOT_RunMachines();
