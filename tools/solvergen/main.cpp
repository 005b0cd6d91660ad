// solvergen: writes one of the animation solver's files from a text description.
//   solvergen DESCRIPTION OUTPUT
#include <cstdio>
#include <string>
#include <vector>

#include "checked_file.h"
#include "solvergen/solver_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: solvergen DESCRIPTION OUTPUT\n");
    return 2;
  }
  std::string description, error;
  std::vector<uint8_t> file;
  if (!tools::readFile(argv[1], &description, &error) || !solvergen::BuildSolverFile(description, &file, &error) ||
      !tools::writeFile(argv[2], file, &error)) {
    std::fprintf(stderr, "solvergen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("solvergen: %s (%zu bytes)\n", argv[2], file.size());
  return 0;
}
