// hltgen: writes a small synthetic highlight file from a text list.
//   hltgen DESCRIPTION OUTPUT [SETUP]
#include <cstdio>
#include <string>
#include <vector>

#include "checked_file.h"
#include "hltgen/hlt_writer.h"
#include "platform/memory/memory.h"

// The steps are chained with ||, so the first failure skips the rest and OUTPUT is written only
// after a successful build. error starts out with the heap's message because NSMEM_ensureinit is
// not handed the string. Exit codes are 0 for success, 1 for failure and 2 for wrong usage.
int main(int argc, char** argv) {
  if (argc != 3 && argc != 4) {
    std::fprintf(stderr, "usage: hltgen DESCRIPTION OUTPUT [SETUP]\n");
    return 2;
  }
  std::vector<uint8_t> description, setup, file;
  std::string error = "no room for the game heap";
  if (!NSMEM_ensureinit() || !tools::readFile(argv[1], &description, &error) ||
      (argc == 4 && !tools::readFile(argv[3], &setup, &error)) ||
      !hltgen::BuildHighlight(std::string(description.begin(), description.end()), setup, &file, &error) ||
      !tools::writeFile(argv[2], file, &error)) {
    std::fprintf(stderr, "hltgen: %s\n", error.c_str());
    return 1;
  }
  std::printf("hltgen: %s (%zu bytes)\n", argv[2], file.size());
  return 0;
}
