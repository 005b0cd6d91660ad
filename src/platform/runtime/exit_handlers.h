#pragma once
// The platform's exit handlers: shut-down functions run last-registered first
// at the end of the game main or when the program is ended, and the guard that
// allows one running copy.

using ExitHandler = void (*)();

constexpr int EXIT_HANDLER_SLOTS = 64;

// Registers a function once; a full table refuses it silently.
void addexithandler(ExitHandler function);
// Empties the slot holding the function.
void removeexithandler(ExitHandler function);
// Calls every registered function from the highest slot to the lowest, emptying each.
void runexithandlers();
// Runs the exit handlers, then ends the process: code 0 for an ordinary end,
// non-zero for a fatal failure.
[[noreturn]] void exitprogram(int code = 0);
// True when another copy of the program runs. With exitWhenFound that copy's
// presence ends this process instead (exit code 0).
bool singleinstance(const char* name, bool exitWhenFound);
