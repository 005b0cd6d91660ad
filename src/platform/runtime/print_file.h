#pragma once
// The "file log" print device: a log file in the user folder, opened only on
// request. Until one is open the device writes nothing.

// Opens (appending) the log file of that name in the user folder; a plain file
// name, no folders. False when the name is refused or the file cannot be opened.
bool PRINTFILE_open(const char* name);
// Closes the log file, if one is open.
void PRINTFILE_close();
// The device's output: writes the text to the log file when one is open.
void PRINTFILE_print(int channel, const char* text);
