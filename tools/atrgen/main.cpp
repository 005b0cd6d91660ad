// atrgen: writes the deke tree file from a text description.
//   atrgen DESCRIPTION OUTPUT
#include <cstdio>
#include <string>
#include <vector>

#include "atrgen/atr_writer.h"
#include "checked_file.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: atrgen DESCRIPTION OUTPUT\n");
    return 2;
  }
  std::string description, error;
  std::vector<uint8_t> file;
  if (!tools::readFile(argv[1], &description, &error) || !atrgen::BuildDekeTree(description, &file, &error) ||
      !tools::writeFile(argv[2], file, &error)) {
    std::fprintf(stderr, "atrgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("atrgen: %s (%zu bytes)\n", argv[2], file.size());
  return 0;
}
