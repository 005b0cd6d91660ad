// sbkgen: writes a script bank and its separately stored animation scripts
// from a text description (sbk_source.h).
//   sbkgen DESCRIPTION OUTPUT_FOLDER
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "checked_file.h"
#include "sbkgen/sbk_source.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: sbkgen DESCRIPTION OUTPUT_FOLDER\n");
    return 2;
  }
  std::string description, error;
  std::vector<uint8_t> bank;
  std::vector<sbkgen::Member> members;
  const std::filesystem::path folder = argv[2];
  // The chain stops at the first step that fails, with its message in error, so a description that
  // cannot be read or built writes no file.
  bool ok = tools::readFile(argv[1], &description, &error) &&
            sbkgen::BuildScriptBank(description, &bank, &members, &error) &&
            tools::writeFile((folder / "scdata.sbk").string(), bank, &error);
  // Testing ok before each member ends the loop at the first failed write and keeps its message;
  // files written before it stay in the folder.
  for (size_t m = 0; ok && m < members.size(); ++m)
    ok = tools::writeFile((folder / members[m].name).string(), members[m].bytes, &error);
  if (!ok) {
    std::fprintf(stderr, "sbkgen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("sbkgen: %s/scdata.sbk (%zu bytes, %zu members)\n", argv[2], bank.size(), members.size());
  return 0;
}
