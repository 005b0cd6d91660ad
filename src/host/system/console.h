#pragma once
// The process's console keyboard: the keys typed on the terminal the game was
// started from.

namespace host {

// The next byte typed on the terminal when one waits, else 0. Never waits;
// reads nothing when standard input is not a terminal.
int consoleKey();

}  // namespace host
