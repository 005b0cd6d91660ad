// fnggen: writes a front-end package (".fng") from its text source
// (fng_package.h describes the text), or prints a package image as that text.
//
//   fnggen SOURCE.fng.txt IMAGE.fng
//   fnggen --dump IMAGE.fng          (or ARCHIVE.viv:MEMBER.fng)
//   fnggen --open GAME_FOLDER ARCHIVE.viv:MEMBER.fng
//                                    (opened through the game's host, its
//                                    resource requests printed as resolved)
#include <cstdio>
#include <string>
#include <vector>

#include "checked_file.h"
#include "fnggen/fng_package.h"
#include "fnggen/open_package.h"
#include "platform/files/bigfile.h"

namespace {

// The image named by path, or by "archive.viv:member" inside an archive.
bool readImage(const std::string& path, std::vector<uint8_t>* image, std::string* error) {
  if (tools::readFile(path, image, error)) return true;
  const size_t colon = path.rfind(':');
  if (colon == std::string::npos) return false;
  std::vector<uint8_t> archive;
  if (!tools::readFile(path.substr(0, colon), &archive, error)) return false;
  uint32_t size = 0;
  const std::string member = path.substr(colon + 1);
  const uint8_t* data = BIGF_databyname(archive.data(), archive.size(), member.c_str(), &size);
  if (!data) {
    *error = "no member \"" + member + "\" in " + path.substr(0, colon);
    return false;
  }
  image->assign(data, data + size);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  if (argc == 3 && std::string(argv[1]) == "--dump") {
    std::vector<uint8_t> image;
    fnggen::FngPackage package;
    if (!readImage(argv[2], &image, &error) || !fnggen::FngRead(image, &package, &error)) {
      std::fprintf(stderr, "fnggen: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    std::fputs(fnggen::FngPrint(package).c_str(), stdout);
    return 0;
  }
  if (argc == 4 && std::string(argv[1]) == "--open") {
    const std::string path = argv[3];
    const size_t colon = path.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon + 1 == path.size()) {
      std::fprintf(stderr, "fnggen: %s: name ARCHIVE.viv:MEMBER\n", argv[3]);
      return 2;
    }
    const int code =
        fnggen::OpenWithHost(argv[2], path.substr(0, colon).c_str(), path.substr(colon + 1).c_str(), stdout);
    if (code == 2) std::fprintf(stderr, "fnggen: no render device\n");
    return code;
  }
  if (argc != 3) {
    std::fprintf(stderr,
                 "usage: fnggen SOURCE.fng.txt IMAGE.fng\n       fnggen --dump IMAGE.fng|ARCHIVE.viv:MEMBER\n"
                 "       fnggen --open GAME_FOLDER ARCHIVE.viv:MEMBER\n");
    return 2;
  }
  std::string text;
  std::vector<uint8_t> image;
  if (!tools::readFile(argv[1], &text, &error) || !fnggen::FngCompile(text, &image, &error) ||
      !tools::writeFile(argv[2], image, &error)) {
    std::fprintf(stderr, "fnggen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  return 0;
}
