// mkdata: builds the default data set from its text sources into a game
// folder. Every source folder whose name ends in ".viv" becomes an archive
// of its files (kind 2, members as they are, except word sources, which
// become packed word tables: word_source.h; database sources become the
// database images: db_source.h); text pictures and font
// descriptions become shape files and fonts (data_source.h); every other
// file is copied;
// the machine's settings (the installer's "Language") are written beside
// them.
//
//   mkdata SOURCE_FOLDER GAME_FOLDER
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "data_source.h"
#include "db_source.h"
#include "word_source.h"
#include "host/files/registry.h"
#include "platform/files/bigfile.h"
#include "platform/settings/registry.h"

namespace {

namespace fs = std::filesystem;

bool isArchiveFolder(const fs::path& path) {
  std::string extension = path.extension().string();
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension == ".viv";
}

bool buildArchive(const fs::path& source, const fs::path& target) {
  std::vector<BigfMember> members;
  std::vector<uint8_t> image;
  std::string error;
  if (!tools::membersOf(source, false, &members) || !tools::buildWordMembers(source, members, error) ||
      !tools::buildDatabaseMembers(source, members, error) ||
      !BIGF_build({}, members, &image) || !tools::writeFile(target, image)) {
    std::fprintf(stderr, "mkdata: unable to build %s%s%s\n", target.c_str(), error.empty() ? "" : ": ", error.c_str());
    return false;
  }
  std::printf("mkdata: %s (%zu members)\n", target.c_str(), members.size());
  return true;
}

bool copyTree(const fs::path& source, const fs::path& target) {
  std::error_code error;
  fs::create_directories(target, error);
  for (const fs::directory_entry& entry : fs::directory_iterator(source, error)) {
    fs::path destination = target / entry.path().filename();
    bool ok = true;
    if (entry.is_directory())
      ok = isArchiveFolder(entry.path()) ? buildArchive(entry.path(), destination) : copyTree(entry.path(), destination);
    else if (tools::isBuiltSource(entry.path()))
      ok = tools::buildSource(entry.path(), target);
    else if (entry.is_regular_file())
      ok = fs::copy_file(entry.path(), destination, fs::copy_options::update_existing, error) || !error;
    if (!ok) return false;
  }
  return !error;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: mkdata SOURCE_FOLDER GAME_FOLDER\n");
    return 2;
  }
  tools::start();
  fs::path source = argv[1];
  fs::path target = argv[2];
  if (!copyTree(source, target)) return 1;
  host::RegistryStore machine;
  host::RegistryValue language;
  language.text = "English";
  machine.set(REG_PRODUCT_KEY, "Language", language);
  if (!host::saveRegistryFile((target / host::REGISTRY_MACHINE_FILE).string(), machine)) {
    std::fprintf(stderr, "mkdata: unable to write %s\n", (target / host::REGISTRY_MACHINE_FILE).c_str());
    return 1;
  }
  return 0;
}
