// gelvaro-modemsim: modems on pseudo-terminal lines. Prints each line's
// device path and phone number, then serves AT commands until the end of
// input or "quit"; "drop" ends every call, "drop N" the call of line N.
//
//   gelvaro-modemsim [--lines N] [--first-number NUMBER] [--ring-ms MS] [--guard-ms MS]
//                    [--corrupt RATE] [--loss RATE] [--seed SEED]
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "modem_sim.h"

namespace {

// Returns the exit code for bad arguments; a failed Start gives 1 instead.
int usage() {
  std::fprintf(stderr,
               "usage: gelvaro-modemsim [--lines N] [--first-number NUMBER] [--ring-ms MS] [--guard-ms MS]\n"
               "                        [--corrupt RATE] [--loss RATE] [--seed SEED]\n");
  return 2;
}

// True when the whole text is a decimal number within low-high. *value is written even when the
// check fails, so it is usable after a true result only.
bool number(const char* text, long low, long high, long* value) {
  char* end = nullptr;
  *value = std::strtol(text, &end, 10);
  return *text && !*end && *value >= low && *value <= high;
}

bool rate(const char* text, double* value) {
  char* end = nullptr;
  *value = std::strtod(text, &end);
  // "nan" is read by strtod but fails the range comparisons, so it is refused.
  return *text && !*end && *value >= 0 && *value <= 1;
}

}  // namespace

int main(int argc, char** argv) {
  modemsim::Options options;
  // Arguments are taken in pairs, a flag and its value.
  for (int i = 1; i < argc; i += 2) {
    if (i + 1 >= argc) return usage();
    const char* flag = argv[i];
    const char* value = argv[i + 1];
    long parsed = 0;
    if (std::strcmp(flag, "--lines") == 0 && number(value, 1, 64, &parsed)) {
      options.lines = static_cast<int>(parsed);
    } else if (std::strcmp(flag, "--first-number") == 0 && number(value, 1, 999999999, &parsed)) {
      options.firstNumber = static_cast<uint32_t>(parsed);
    } else if (std::strcmp(flag, "--ring-ms") == 0 && number(value, 10, 60000, &parsed)) {
      options.ringIntervalMs = static_cast<int>(parsed);
    } else if (std::strcmp(flag, "--guard-ms") == 0 && number(value, 10, 10000, &parsed)) {
      options.guardMs = static_cast<int>(parsed);
    } else if (std::strcmp(flag, "--seed") == 0 && number(value, 0, 0x7FFFFFFF, &parsed)) {
      options.seed = static_cast<uint32_t>(parsed);
    } else if (std::strcmp(flag, "--corrupt") == 0 && rate(value, &options.corruptRate)) {
    } else if (std::strcmp(flag, "--loss") == 0 && rate(value, &options.lossRate)) {
    } else {
      return usage();
    }
  }
  modemsim::Simulator simulator;
  if (!simulator.Start(options)) return 1;
  for (int line = 0; line < simulator.Lines(); ++line)
    std::printf("line %d: %s number %s\n", line, simulator.Path(line).c_str(), simulator.Number(line).c_str());
  // Output to a pipe is buffered, so without the flush a controlling program would wait in vain
  // for the paths.
  std::fflush(stdout);
  std::string command;
  // The lines are served by the simulator's own thread while this one blocks on input.
  while (std::getline(std::cin, command)) {
    if (command == "quit") break;
    if (command.empty()) continue;
    if (simulator.Command(command)) {
      std::printf("ok\n");
    } else {
      std::printf("unknown command: %s\n", command.c_str());
    }
    std::fflush(stdout);
  }
  simulator.Stop();
  return 0;
}
