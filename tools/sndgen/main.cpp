// sndgen: writes a sound-interface module (".TVI") from its text list
// (tvi_writer.h describes the text).
//
//   sndgen tvi LIST.txt MODULE.TVI
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checked_file.h"
#include "sndgen/tvi_writer.h"

int main(int argc, char** argv) {
  if (argc != 4 || std::strcmp(argv[1], "tvi") != 0) {
    std::fprintf(stderr, "usage: sndgen tvi LIST.txt MODULE.TVI\n");
    return 2;
  }
  std::string text, error;
  std::vector<uint8_t> image;
  if (!tools::readFile(argv[2], &text, &error) || !sndgen::CompileTvi(text, &image, &error) ||
      !tools::writeFile(argv[3], image, &error)) {
    std::fprintf(stderr, "sndgen: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  return 0;
}
