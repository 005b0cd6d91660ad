// gelvaro-viv: builds, lists and extracts .viv archives, and packs or
// unpacks single files.
//
//   gelvaro-viv build [--kind 1|2|3] [--digit D] [--trailer LNNN] [--pack] ARCHIVE FOLDER
//   gelvaro-viv list ARCHIVE
//   gelvaro-viv extract [--unpack] ARCHIVE FOLDER
//   gelvaro-viv pack|lzpack|unpack INPUT OUTPUT
//
// Exit codes: 0 done, 1 a file or member failed (said on stderr), 2 usage.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "archive_tool.h"
#include "platform/files/bigfile.h"
#include "platform/files/pack.h"

namespace {

// Returns exit code 2 so that a caller can print the help and leave in one return statement.
int usage() {
  std::fprintf(stderr,
               "usage: gelvaro-viv build [--kind 1|2|3] [--digit D] [--trailer LNNN] [--pack] ARCHIVE FOLDER\n"
               "       gelvaro-viv list ARCHIVE\n"
               "       gelvaro-viv extract [--unpack] ARCHIVE FOLDER\n"
               "       gelvaro-viv pack|lzpack|unpack INPUT OUTPUT\n");
  return 2;
}

// Returns 1, which serves both as an exit code and as the running status of a loop that goes on
// after a bad member.
int fail(const std::string& message) {
  std::fprintf(stderr, "gelvaro-viv: %s\n", message.c_str());
  return 1;
}

// For a wrong option or value: names the problem first, then prints the help and returns its code
// 2.
int refuse(const std::string& message) {
  std::fprintf(stderr, "gelvaro-viv: %s\n", message.c_str());
  return usage();
}

// Empty text does not count as digits. The cast matters because isdigit is undefined for a
// negative char.
bool allDigits(const std::string& text) {
  return !text.empty() &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// Reads an archive whose whole directory can be read; false (said) otherwise.
bool readArchive(const std::string& path, std::vector<uint8_t>* image, int64_t* entries) {
  // The order matters: the type is tested before the directory is counted, and a negative count
  // means failure. The count is set only once the file has proved to be an archive, so a caller
  // may use it only after true.
  std::string error;
  if (!tools::readFile(path, image, &error)) {
    fail(error);
  } else if (!BIGF_type(image->data(), image->size())) {
    fail(path + ": not an archive");
  } else if ((*entries = BIGF_entries(image->data(), image->size())) < 0) {
    fail(path + ": the directory cannot be read (header of " +
         std::to_string(BIGF_headersize(image->data(), image->size())) + " bytes in a file of " +
         std::to_string(image->size()) + " bytes, or an entry without its end)");
  } else {
    return true;
  }
  return false;
}

// Options are taken off the front of the copied argument list until the first word without "--";
// what remains must be the archive and the folder.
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
    if (arguments.empty()) return refuse(option + " needs a value");
    std::string value = arguments[0];
    arguments.erase(arguments.begin());
    if (option == "--kind") {
      if (value != "1" && value != "2" && value != "3") return refuse("--kind is 1, 2 or 3, not " + value);
      layout.kind = value[0] - '0';
    } else if (option == "--digit") {
      if (value.size() != 1 || value[0] < '1' || value[0] > '8') return refuse("--digit is 1 to 8, not " + value);
      layout.digit = value[0];
    } else if (option == "--trailer") {
      if (value.size() != 4 || !std::isalpha(static_cast<unsigned char>(value[0])) || !allDigits(value.substr(1)))
        return refuse("--trailer is a letter and three digits (V001), not " + value);
      layout.trailerLetter = value[0];
      // The size and digit checks leave exactly three digits here, so stoi cannot throw: V012
      // gives letter V and version 12.
      layout.version = std::stoi(value.substr(1));
    } else {
      return refuse("unknown option " + option);
    }
  }
  if (arguments.size() != 2) return usage();
  std::vector<BigfMember> members;
  std::string error;
  if (!tools::membersOf(arguments[1], packMembers, &members, &error)) return fail(error);
  std::vector<uint8_t> image;
  if (!BIGF_build(layout, members, &image)) return fail(arguments[0] + ": the members do not fit this kind");
  return tools::writeFile(arguments[0], image, &error) ? 0 : fail(error);
}

int list(const std::string& path) {
  std::vector<uint8_t> image;
  int64_t entries = 0;
  if (!readArchive(path, &image, &entries)) return 1;
  std::printf("kind %d, %lld entries, header %u bytes, version %d\n", BIGF_type(image.data(), image.size()),
              static_cast<long long>(entries), BIGF_headersize(image.data(), image.size()),
              BIGF_version(image.data(), image.size()));
  int status = 0;
  for (int n = 0; n < entries; ++n) {
    uint32_t offset;
    uint32_t size;
    const char* name = BIGF_find(image.data(), image.size(), nullptr, n, &offset, &size);
    // A null pointer marks an entry whose bytes lie outside the file; it is still listed, but the
    // exit status becomes 1.
    const uint8_t* data = BIGF_databyindex(image.data(), image.size(), n, nullptr);
    // Zero stands for data that is not packed, or could not be looked at, and leaves out the
    // packed note.
    uint32_t unpackedSize = data ? PACK_unpacksize(data, size) : 0;
    std::printf("%10u %10u %s%s", offset, size, name, data ? "" : "  (outside the archive)");
    if (unpackedSize) std::printf("  (packed, %u unpacked)", unpackedSize);
    std::printf("\n");
    if (!data) status = 1;
  }
  return status;
}

// A bad member sets the status to 1 and the loop goes on, so the remaining members are still
// extracted.
int extract(std::vector<std::string> arguments) {
  bool unpack = !arguments.empty() && arguments[0] == "--unpack";
  if (unpack) arguments.erase(arguments.begin());
  if (arguments.size() != 2) return usage();
  std::vector<uint8_t> image;
  int64_t entries = 0;
  if (!readArchive(arguments[0], &image, &entries)) return 1;
  int status = 0;
  for (int n = 0; n < entries; ++n) {
    uint32_t offset;
    uint32_t size;
    const std::string name = BIGF_find(image.data(), image.size(), nullptr, n, &offset, &size);
    // memberName may yield no path; such a member is skipped before anything is written for it.
    auto relative = tools::memberName(name);
    const uint8_t* data = BIGF_databyindex(image.data(), image.size(), n, nullptr);
    if (!relative || !data) {
      status = fail(name + (relative ? ": lies outside the archive" : ": member name refused"));
      continue;
    }
    std::vector<uint8_t> bytes(data, data + size);
    std::string error;
    // The input is a temporary copy because bytes is also the output.
    if (unpack && !tools::unpackIfPacked(std::vector<uint8_t>(bytes), &bytes, &error)) {
      status = fail(name + ": " + error);
      continue;
    }
    if (!tools::writeFileBelow(arguments[1], *relative, bytes, &error)) status = fail(error);
  }
  return status;
}

int convert(const std::string& command, const std::string& input, const std::string& output) {
  std::vector<uint8_t> bytes;
  std::string error;
  if (!tools::readFile(input, &bytes, &error)) return fail(error);
  if (command == "unpack") {
    if (!tools::unpackIfPacked(std::vector<uint8_t>(bytes), &bytes, &error)) return fail(input + ": " + error);
  } else {
    // Whatever is not unpack arrives here: main lets just pack and lzpack through, and lzpack sets
    // the flag.
    bytes = tools::pack(bytes, command == "lzpack");
    // An empty result means failure, so it is reported before the output file is touched.
    if (bytes.empty()) return fail(input + ": cannot be packed");
  }
  return tools::writeFile(output, bytes, &error) ? 0 : fail(error);
}

}  // namespace

int main(int argc, char** argv) {
  tools::start();
  if (argc < 2) return usage();
  std::string command = argv[1];
  // Skips the program name and the command; the argc test above keeps argv + 2 within bounds.
  std::vector<std::string> arguments(argv + 2, argv + argc);
  // build and extract count their own arguments, since options change the number; for the others
  // the count is tested here, and a mismatch falls through to the help.
  if (command == "build") return build(arguments);
  if (command == "list" && arguments.size() == 1) return list(arguments[0]);
  if (command == "extract") return extract(arguments);
  if ((command == "pack" || command == "lzpack" || command == "unpack") && arguments.size() == 2)
    return convert(command, arguments[0], arguments[1]);
  return usage();
}
