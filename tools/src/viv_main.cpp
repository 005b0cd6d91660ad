// gelvaro-viv: builds, lists and extracts .viv archives, and packs or
// unpacks single files.
//
//   gelvaro-viv build [--kind 1|2|3] [--digit D] [--trailer LNNN] [--pack] ARCHIVE FOLDER
//   gelvaro-viv list ARCHIVE
//   gelvaro-viv extract [--unpack] ARCHIVE FOLDER
//   gelvaro-viv pack|lzpack|unpack INPUT OUTPUT
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "platform/files/bigfile.h"
#include "platform/files/pack.h"

namespace {

int usage() {
  std::fprintf(stderr,
               "usage: gelvaro-viv build [--kind 1|2|3] [--digit D] [--trailer LNNN] [--pack] ARCHIVE FOLDER\n"
               "       gelvaro-viv list ARCHIVE\n"
               "       gelvaro-viv extract [--unpack] ARCHIVE FOLDER\n"
               "       gelvaro-viv pack|lzpack|unpack INPUT OUTPUT\n");
  return 2;
}

int fail(const char* what, const std::string& name) {
  std::fprintf(stderr, "gelvaro-viv: %s %s\n", what, name.c_str());
  return 1;
}

std::vector<uint8_t> unpacked(const std::vector<uint8_t>& data, bool* ok) {
  *ok = true;
  uint32_t size = PACK_unpacksize(data.data(), data.size());
  if (!size) return data;
  std::vector<uint8_t> out(size);
  *ok = PACK_unpack(data.data(), data.size(), out.data(), out.size()) == size;
  return out;
}

int build(std::vector<std::string> arguments) {
  BigfLayout layout;
  bool packMembers = false;
  while (!arguments.empty() && arguments[0].rfind("--", 0) == 0) {
    std::string option = arguments[0];
    arguments.erase(arguments.begin());
    if (option == "--pack") {
      packMembers = true;
      continue;
    }
    if (arguments.empty()) return usage();
    std::string value = arguments[0];
    arguments.erase(arguments.begin());
    if (option == "--kind") {
      layout.kind = std::atoi(value.c_str());
    } else if (option == "--digit" && value.size() == 1) {
      layout.digit = value[0];
    } else if (option == "--trailer" && value.size() == 4) {
      layout.trailerLetter = value[0];
      layout.version = std::atoi(value.c_str() + 1);
    } else {
      return usage();
    }
  }
  if (arguments.size() != 2) return usage();
  std::vector<BigfMember> members;
  if (!tools::membersOf(arguments[1], packMembers, &members)) return fail("unable to read the folder", arguments[1]);
  std::vector<uint8_t> image;
  if (!BIGF_build(layout, members, &image)) return fail("unable to build", arguments[0]);
  return tools::writeFile(arguments[0], image) ? 0 : fail("unable to write", arguments[0]);
}

int list(const std::string& path) {
  std::vector<uint8_t> image;
  if (!tools::readFile(path, &image)) return fail("unable to read", path);
  int kind = BIGF_type(image.data(), image.size());
  if (!kind) return fail("not an archive:", path);
  std::printf("kind %d, %u entries, header %u bytes, version %d\n", kind, BIGF_count(image.data(), image.size()),
              BIGF_headersize(image.data(), image.size()), BIGF_version(image.data(), image.size()));
  uint32_t offset;
  uint32_t size;
  for (int n = 0; const char* name = BIGF_find(image.data(), image.size(), nullptr, n, &offset, &size); ++n) {
    const uint8_t* data = BIGF_databyindex(image.data(), image.size(), n, nullptr);
    uint32_t unpackedSize = data ? PACK_unpacksize(data, size) : 0;
    std::printf("%10u %10u %s%s", offset, size, name, data ? "" : "  (outside the archive)");
    if (unpackedSize) std::printf("  (packed, %u unpacked)", unpackedSize);
    std::printf("\n");
  }
  return 0;
}

int extract(std::vector<std::string> arguments) {
  bool unpack = !arguments.empty() && arguments[0] == "--unpack";
  if (unpack) arguments.erase(arguments.begin());
  if (arguments.size() != 2) return usage();
  std::vector<uint8_t> image;
  if (!tools::readFile(arguments[0], &image)) return fail("unable to read", arguments[0]);
  if (!BIGF_type(image.data(), image.size())) return fail("not an archive:", arguments[0]);
  int status = 0;
  for (int n = 0;; ++n) {
    uint32_t offset;
    uint32_t size;
    const char* name = BIGF_find(image.data(), image.size(), nullptr, n, &offset, &size);
    if (!name) break;
    auto target = tools::memberPath(arguments[1], name);
    const uint8_t* data = BIGF_databyindex(image.data(), image.size(), n, nullptr);
    if (!target || !data) {
      status = fail(target ? "member outside the archive:" : "member name refused:", name);
      continue;
    }
    std::vector<uint8_t> bytes(data, data + size);
    bool ok = true;
    if (unpack) bytes = unpacked(bytes, &ok);
    if (!ok || !tools::writeFile(*target, bytes)) status = fail("unable to extract", name);
  }
  return status;
}

int convert(const std::string& command, const std::string& input, const std::string& output) {
  std::vector<uint8_t> bytes;
  if (!tools::readFile(input, &bytes)) return fail("unable to read", input);
  bool ok = true;
  if (command == "unpack") {
    bytes = unpacked(bytes, &ok);
  } else {
    bytes = tools::pack(bytes, command == "lzpack");
    ok = !bytes.empty();
  }
  if (!ok) return fail("unable to convert", input);
  return tools::writeFile(output, bytes) ? 0 : fail("unable to write", output);
}

}  // namespace

int main(int argc, char** argv) {
  tools::start();
  if (argc < 2) return usage();
  std::string command = argv[1];
  std::vector<std::string> arguments(argv + 2, argv + argc);
  if (command == "build") return build(arguments);
  if (command == "list" && arguments.size() == 1) return list(arguments[0]);
  if (command == "extract") return extract(arguments);
  if ((command == "pack" || command == "lzpack" || command == "unpack") && arguments.size() == 2)
    return convert(command, arguments[0], arguments[1]);
  return usage();
}
