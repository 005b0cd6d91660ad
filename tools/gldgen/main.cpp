// gldgen: writes a geometry image (".gld") from its text description
// (gld_writer.h describes the text).
//
//   gldgen DESCRIPTION.txt IMAGE.gld
#include <cstdio>
#include <string>
#include <vector>

#include "checked_file.h"
#include "gldgen/gld_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: gldgen DESCRIPTION.txt IMAGE.gld\n");
    return 2;
  }
  std::string text, error;
  std::vector<uint8_t> image;
  if (!tools::readFile(argv[1], &text, &error) || !gldgen::Compile(text, &image, &error) ||
      !tools::writeFile(argv[2], image, &error)) {
    std::fprintf(stderr, "gldgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
