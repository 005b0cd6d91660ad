// The process entry: the command line is rebuilt from the arguments joined by
// blanks, as the game's entry expects it.
#include <string>
#include <vector>

#include "platform/app/game_main.h"

int main(int argc, char** argv) {
  std::string line;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) line += ' ';
    line += argv[i];
  }
  std::vector<char> commandLine(line.begin(), line.end());
  commandLine.push_back(0);
  return WinMain(nullptr, nullptr, commandLine.data(), 0);
}
