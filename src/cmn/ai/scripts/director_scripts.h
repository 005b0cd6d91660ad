#pragma once
// The director scripts: loaded with the match, stepped with the overlays,
// shut down at the match end.

// Loads the scripts and creates the script buffer manager.
void SCRIPTS_Load();
bool SCRIPTS_IsLoaded();
// The scripts' per-frame display step.
void SCRIPTS_UpdateDisplay();
void SCRIPTS_Shutdown();

// The director's script selection: DIR_HasNoScript is true while none is
// selected. DIR_SelectScript selects the bank's script (id, index); without
// a script bank there is none, and the selection stays cleared.
void DIR_SelectScript(int id, int index);
bool DIR_HasNoScript();
