// chkgen: writes one of the body-check tables from a text description.
//   chkgen DESCRIPTION OUTPUT
#include <cstdio>
#include <string>
#include <vector>

#include "checked_file.h"
#include "chkgen/check_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: chkgen DESCRIPTION OUTPUT\n");
    return 2;
  }
  std::string description, error;
  std::vector<uint8_t> file;
  if (!tools::readFile(argv[1], &description, &error) || !chkgen::BuildCheckFile(description, &file, &error) ||
      !tools::writeFile(argv[2], file, &error)) {
    std::fprintf(stderr, "chkgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("chkgen: %s (%zu bytes)\n", argv[2], file.size());
  return 0;
}
