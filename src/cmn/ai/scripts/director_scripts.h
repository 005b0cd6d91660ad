#pragma once
// The director scripts: loaded with the match, stepped with the overlays,
// shut down at the match end.

// Loads the scripts and creates the script buffer manager.
void SCRIPTS_Load();
bool SCRIPTS_IsLoaded();
// The scripts' per-frame display step.
void SCRIPTS_UpdateDisplay();
void SCRIPTS_Shutdown();
