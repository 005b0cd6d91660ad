#pragma once
// The match's player query (player, kind): kind 4 answers 2 for a player who
// gets a spot light in spotlight mode.
int PlayerQueryHook(int player, int kind);
