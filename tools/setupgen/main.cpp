// setupgen: writes a match set-up file from a text description.
//   setupgen DESCRIPTION NAMES_SOURCE OUTPUT
#include <cstdio>
#include <string>
#include <vector>

#include "checked_file.h"
#include "setupgen/setup_writer.h"

// Returns 2 for a wrong argument count and 1 when a step fails.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: setupgen DESCRIPTION NAMES_SOURCE OUTPUT\n");
    return 2;
  }
  std::vector<uint8_t> description, names, image;
  std::string error;
  // The chain stops at the first failure, so error holds that step's message and the output is
  // written only after the block was built. No tweak defaults are passed here, so that step of
  // BuildSetup is skipped.
  if (!tools::readFile(argv[1], &description, &error) || !tools::readFile(argv[2], &names, &error) ||
      !setupgen::BuildSetup(std::string(description.begin(), description.end()), std::string(names.begin(), names.end()),
                            &image, &error) ||
      !tools::writeFile(argv[3], image, &error)) {
    std::fprintf(stderr, "setupgen: %s\n", error.c_str());
    return 1;
  }
  std::printf("setupgen: %s (%zu bytes)\n", argv[3], image.size());
  return 0;
}
