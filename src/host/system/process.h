#pragma once
// Outside programs run directly: found on the PATH, started with an argument
// vector (never through a shell), standard input from /dev/null, standard
// output collected, standard error passed on; the caller waits for the end.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct ProgramRun {
  bool started = false;  // false: the program was not found or could not start
  int exitStatus = -1;   // the exit code, -1 when it ended by a signal
  std::vector<uint8_t> output;
  bool outputCut = false;  // the output passed the limit (or memory) and the program was stopped
};

// True when an executable of that name is on the PATH.
bool programOnPath(const char* name);

// Runs arguments[0] (looked up on the PATH) with the arguments in folder
// (empty: the current one) and waits for it. Output beyond outputLimit bytes,
// or more than memory can hold, stops the program (SIGKILL) and marks the run.
ProgramRun runProgram(const std::vector<std::string>& arguments, const std::string& folder, size_t outputLimit);

}  // namespace host
