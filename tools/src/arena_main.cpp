// gelvaro-arena gls|pbb|cwd|cam TEXT OUT: writes one arena file from its text.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "arena_writer.h"

// Exits with 2 for a wrong number of arguments and with 1 when reading, building or writing fails;
// the messages go to stderr.
int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gelvaro-arena gls|pbb|cwd|cam TEXT OUT\n");
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "gelvaro-arena: cannot read %s\n", argv[2]);
    return 1;
  }
  std::ostringstream text;
  text << in.rdbuf();
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tools::buildArenaFile(argv[1], text.str(), &bytes, &error)) {
    std::fprintf(stderr, "gelvaro-arena: %s: %s\n", argv[2], error.c_str());
    return 1;
  }
  // Opened only after the build has succeeded, because trunc empties the file: a text with an
  // error leaves an earlier output as it was.
  std::ofstream out(argv[3], std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.good()) {
    std::fprintf(stderr, "gelvaro-arena: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}
