// twopgen: the two-player animation rows of the game from the pairs text and
// the animation set they are measured on (see pair_geometry.h).
//   twopgen PAIRS ANIMSET OUTPUT
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "checked_file.h"
#include "twopgen/pair_geometry.h"

// Returns 2 for a wrong argument count, 1 for a step that failed with its message on stderr, and 0
// once the output is written.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: twopgen PAIRS ANIMSET OUTPUT\n");
    return 2;
  }
  const std::filesystem::path setFolder = std::filesystem::path(argv[2]).parent_path();
  const auto readBeside = [&](const std::string& file, std::string* text, std::string* error) {
    // Names with a separator, and "..", are refused before the join, which could otherwise lead
    // out of the set's folder.
    if (file.find_first_of("/\\") != std::string::npos || file == "..") {
      *error = "a file of the set's own folder is named without a folder";
      return false;
    }
    return tools::readFile(setFolder / file, text, error);
  };
  std::string pairsText, setText, error;
  twopgen::PairTable table;
  // Each step needs the results of those before it; the first failure skips the rest and leaves
  // its message in error.
  if (!tools::readFile(argv[1], &pairsText, &error) || !tools::readFile(argv[2], &setText, &error) ||
      !twopgen::ParsePairs(pairsText, argv[1], &table, &error) ||
      !twopgen::MeasurePairs(&table, setText, argv[2], readBeside, &error)) {
    std::fprintf(stderr, "twopgen: %s\n", error.c_str());
    return 1;
  }
  // Only the file name goes into the heading, so the output does not vary with the folder given.
  const std::string text = twopgen::WriteRowsInclude(table, std::filesystem::path(argv[1]).filename().string());
  if (!tools::writeFile(argv[3], std::vector<uint8_t>(text.begin(), text.end()), &error)) {
    std::fprintf(stderr, "twopgen: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
