// storygen: the story file from its text form, or the text form of a story file.
//   storygen SOURCE OUTPUT      writes OUTPUT ("stories.st2") from SOURCE
//   storygen --dump FILE        prints the text form of FILE
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "checked_file.h"
#include "storygen/story_writer.h"

int main(int argc, char** argv) {
  std::string error;
  if (argc == 3 && std::strcmp(argv[1], "--dump") == 0) {
    std::vector<uint8_t> bytes;
    std::string text;
    if (!tools::readFile(argv[2], &bytes, &error)) {
      std::fprintf(stderr, "storygen: %s: %s\n", argv[2], error.c_str());
      return 1;
    }
    const bool whole = STORYGEN_Dump(bytes, &text);
    std::fputs(text.c_str(), stdout);
    if (!whole) std::fprintf(stderr, "storygen: %s is cut short\n", argv[2]);
    return whole ? 0 : 1;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: storygen SOURCE OUTPUT | storygen --dump FILE\n");
    return 2;
  }
  std::string source;
  std::vector<uint8_t> file;
  if (!tools::readFile(argv[1], &source, &error) || !STORYGEN_Build(source, &file, &error) ||
      !tools::writeFile(argv[2], file, &error)) {
    std::fprintf(stderr, "storygen: %s: %s\n", argv[1], error.c_str());
    return 1;
  }
  std::printf("storygen: %s (%zu bytes)\n", argv[2], file.size());
  return 0;
}
