#pragma once
// Fights between players.

// True while a fight is in progress.
bool FIGHT_IsActive();
