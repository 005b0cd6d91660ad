// tdbgen: writes a database image from tables given as text, one file per table,
// laid out by the table catalogue, and checks images against the catalogue.
//   tdbgen OUTPUT.tdb TABLE.txt...
//   tdbgen --check IMAGE.tdb
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "checked_file.h"
#include "tdb/engine.h"
#include "tdb/image.h"
#include "tdb/status.h"
#include "tdbgen/image_writer.h"
#include "tdbgen/table_text.h"

namespace {

constexpr int32_t BUILD_SLOT = 1;
constexpr int32_t CHECK_SLOT = 2;

// Reads a whole input through the tools' checked reader; false, said on stderr, otherwise.
bool readInput(const std::string& path, std::string* bytes) {
  std::string error;
  if (tools::readFile(path, bytes, &error)) return true;
  std::fprintf(stderr, "tdbgen: %s\n", error.c_str());
  return false;
}

// Loads an image into the check slot and checks it against the catalogue.
bool checkImage(const std::string& name, const std::string& bytes) {
  const TdbMemoryImage image{bytes.data(), bytes.size()};
  const TdbFileOps ops = TDB_MemoryFileOps(&image);
  const int status = TDB_LoadImage(CHECK_SLOT, name.c_str(), TDB_LOAD_REPLACE, &ops);
  if (status != TDB_OK) {
    std::fprintf(stderr, "tdbgen: %s does not load (status %d)\n", name.c_str(), status);
    return false;
  }
  std::vector<std::string> problems;
  const bool sound = tdbgen::CheckSlot(CHECK_SLOT, &problems);
  for (const std::string& problem : problems) std::fprintf(stderr, "tdbgen: %s: %s\n", name.c_str(), problem.c_str());
  return sound;
}

int generate(const std::string& output, const std::vector<std::string>& inputs) {
  for (const std::string& input : inputs) {
    std::string text, error;
    tdbgen::TableText table;
    if (!readInput(input, &text)) return 1;
    if (!tdbgen::ParseTableText(text, input, &table, &error) || !tdbgen::BuildTable(BUILD_SLOT, table, &error)) {
      std::fprintf(stderr, "tdbgen: %s\n", error.c_str());
      return 1;
    }
  }
  const std::vector<uint8_t> image = tdbgen::WriteImage(BUILD_SLOT);
  const std::string bytes(image.begin(), image.end());
  if (!checkImage(output, bytes)) return 1;
  std::ofstream out(output, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "tdbgen: cannot write %s\n", output.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() < 2 || (args[0] == "--check" && args.size() != 2)) {
    std::fprintf(stderr, "usage: tdbgen OUTPUT.tdb TABLE.txt...\n       tdbgen --check IMAGE.tdb\n");
    return 2;
  }
  if (TDB_Init(nullptr) != TDB_OK || TDB_OpenSlot(BUILD_SLOT, 0) != TDB_OK || TDB_OpenSlot(CHECK_SLOT, 0) != TDB_OK) {
    std::fprintf(stderr, "tdbgen: the table database did not start\n");
    return 1;
  }
  int result;
  if (args[0] == "--check") {
    std::string bytes;
    result = readInput(args[1], &bytes) && checkImage(args[1], bytes) ? 0 : 1;
  } else {
    result = generate(args[0], std::vector<std::string>(args.begin() + 1, args.end()));
  }
  TDB_Shutdown();
  return result;
}
