// feart: a front-end picture from a text picture (the shape tool's format)
// as a GIF file.
//
//   feart PICTURE.gif.txt OUTPUT.gif
#include <cstdio>
#include <string>
#include <vector>

#include "checked_file.h"
#include "feart/gif_writer.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: feart PICTURE.gif.txt OUTPUT.gif\n");
    return 2;
  }
  std::vector<uint8_t> gif;
  std::string error;
  if (!feart::BuildGif(argv[1], &gif, &error) || !tools::writeFile(argv[2], gif, &error)) {
    std::fprintf(stderr, "feart: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
