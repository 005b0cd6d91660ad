#pragma once
// Loading a saved highlight file by name for the front end: its header, the
// game set-up block and the recorded frames (ReplayManager::LoadHighlight).

// True when the file was loaded into the shared set-up block and the replay.
bool Highlight_LoadFile(const char* name);
