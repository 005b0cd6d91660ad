#pragma once
// The desync text of a check pass: every record of a match-state snapshot
// (the set-up and statistics blocks, the game state, the skater records, the
// team objects, the puck) and then every object of the match world, each
// field shown as compared against itself. With GELVARO_DESYNC_TEXT naming a
// file, the first snapshot of a match writes it there (in the user folder).

#include <string>

// Runs the check pass and writes its text to the named file of the user
// folder, or with no name to the string; the desync log is closed afterwards.
// False when the file could not be opened or a pass was refused.
bool AI_WriteDesyncText(const char* fileName, std::string* text);
// After a snapshot: the first one of the match, with the run setting set,
// writes the text to that file.
void AI_AfterSnapshot(int snapshotCount);
