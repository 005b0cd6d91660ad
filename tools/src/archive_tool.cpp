/*
 * Moves data between folders on disk, archive members and packed byte streams for the command-line
 * tools. membersOf walks a folder, reads its files and passes them through pack when asked;
 * unpackIfPacked goes the other way for one block of bytes. memberPath puts a folder in front of
 * the relative path that memberName accepts. Failures come back as an empty result or false,
 * except in start, which ends the process if the heap cannot be set up.
 */
#include "archive_tool.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <cstdio>

#include "platform/memory/memory.h"
#include "platform/files/pack.h"
#include "platform/runtime/print.h"

namespace tools {
namespace {

void reportError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  std::vfprintf(stderr, format, arguments);
  va_end(arguments);
}

}  // namespace

void start() {
  PRINT_seterroroutput(reportError);
  if (!NSMEM_ensureinit()) {
    std::fprintf(stderr, "unable to start the game heap\n");
    std::exit(1);
  }
}

void passOverLink(const std::filesystem::path& link) {
  std::fprintf(stderr, "%s: %s is a symbolic link: passed over\n", program_invocation_short_name, link.c_str());
}

std::vector<uint8_t> pack(const std::vector<uint8_t>& source, bool lz) {
  // The packers take a signed 32-bit length, so a larger source counts as a failure.
  if (source.size() > 0x7FFFFFFF) return {};
  std::vector<uint8_t> out(PACK_bound(source.size()));
  int32_t length = static_cast<int32_t>(source.size());
  int32_t size = lz ? LZPACK_writeheader(source.data(), length, out.data())
                    : PACK_packsmall(source.data(), length, out.data(), true);
  out.resize(static_cast<size_t>(std::max(size, 0)));
  return out;
}

bool unpackIfPacked(const std::vector<uint8_t>& data, std::vector<uint8_t>* out, std::string* error) {
  static_assert(kMaxExpansion == PACK_MAX_COPY / 4);
  const uint32_t size = PACK_unpacksize(data.data(), data.size());
  if (!size) {
    *out = data;
    return true;
  }
  // The test comes before the allocation: with the limit of 257, a 10-byte stream may declare at
  // most 2570 bytes.
  if (size > data.size() * kMaxExpansion) {
    *error = "declares " + std::to_string(size) + " unpacked bytes, more than " + std::to_string(data.size()) +
             " packed bytes can hold";
    return false;
  }
  out->assign(size, 0);
  if (PACK_unpack(data.data(), data.size(), out->data(), out->size()) != size) {
    *error = "the packed stream is refused";
    return false;
  }
  return true;
}

bool membersOf(const std::filesystem::path& folder, bool packMembers, std::vector<BigfMember>* out,
               std::string* error) {
  std::error_code walkError;
  std::vector<std::filesystem::path> files;
  if (!std::filesystem::is_directory(folder, walkError)) {
    if (error) *error = folder.string() + (walkError ? ": " + walkError.message() : ": not a folder");
    return false;
  }
  for (auto it = std::filesystem::recursive_directory_iterator(folder, walkError);
       !walkError && it != std::filesystem::recursive_directory_iterator(); it.increment(walkError)) {
    // The link test must come first, because is_regular_file follows a link and would accept one
    // that points to a file.
    if (it->is_symlink())
      passOverLink(it->path());
    else if (it->is_regular_file())
      files.push_back(it->path());
  }
  if (walkError) {
    if (error) *error = folder.string() + ": " + walkError.message();
    return false;
  }
  // Directory iteration has no specified order; sorting gives the same member order for the same
  // set of files.
  std::sort(files.begin(), files.end());
  out->clear();
  for (const std::filesystem::path& file : files) {
    BigfMember member;
    member.name = file.lexically_relative(folder).generic_string();
    if (!readFile(file, &member.data, error)) return false;
    if (packMembers) {
      member.data = pack(member.data, false);
      if (member.data.empty()) {
        if (error) *error = file.string() + ": cannot be packed";
        return false;
      }
    }
    out->push_back(std::move(member));
  }
  return true;
}

std::optional<std::filesystem::path> memberPath(const std::filesystem::path& folder, const std::string& name) {
  auto relative = memberName(name);
  if (!relative) return std::nullopt;
  return folder / *relative;
}

std::optional<std::filesystem::path> memberName(const std::string& name) {
  std::string text = name;
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.empty() || text[0] == '/' || text.find(':') != std::string::npos) return std::nullopt;
  // Normalising settles inner ".." parts before the test: "a/../b" becomes "b" and is accepted,
  // while "a/../../b" becomes "../b" and is refused. A trailing slash leaves an empty last part,
  // which is refused too, and "a/.." becomes ".", which the last test catches.
  std::filesystem::path relative = std::filesystem::path(text).lexically_normal();
  for (const auto& part : relative)
    if (part == ".." || part.empty()) return std::nullopt;
  if (relative.empty() || relative == ".") return std::nullopt;
  return relative;
}

}  // namespace tools
