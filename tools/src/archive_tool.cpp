#include "archive_tool.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <fstream>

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

bool readFile(const std::filesystem::path& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), {});
  return !in.bad();
}

bool writeFile(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::error_code error;
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), error);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

std::vector<uint8_t> pack(const std::vector<uint8_t>& source, bool lz) {
  if (source.size() > 0x7FFFFFFF) return {};
  std::vector<uint8_t> out(PACK_bound(source.size()));
  int32_t length = static_cast<int32_t>(source.size());
  int32_t size = lz ? LZPACK_writeheader(source.data(), length, out.data())
                    : PACK_pack(source.data(), length, out.data(), true);
  out.resize(static_cast<size_t>(std::max(size, 0)));
  return out;
}

bool membersOf(const std::filesystem::path& folder, bool packMembers, std::vector<BigfMember>* out) {
  std::error_code error;
  std::vector<std::filesystem::path> files;
  for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file()) files.push_back(it->path());
  if (error) return false;
  std::sort(files.begin(), files.end());
  out->clear();
  for (const std::filesystem::path& file : files) {
    BigfMember member;
    member.name = file.lexically_relative(folder).generic_string();
    if (!readFile(file, &member.data)) return false;
    if (packMembers) {
      member.data = pack(member.data, false);
      if (member.data.empty()) return false;
    }
    out->push_back(std::move(member));
  }
  return true;
}

std::optional<std::filesystem::path> memberPath(const std::filesystem::path& folder, const std::string& name) {
  std::string text = name;
  std::replace(text.begin(), text.end(), '\\', '/');
  if (text.empty() || text[0] == '/' || text.find(':') != std::string::npos) return std::nullopt;
  std::filesystem::path relative = std::filesystem::path(text).lexically_normal();
  for (const auto& part : relative)
    if (part == ".." || part.empty()) return std::nullopt;
  if (relative.empty() || relative == ".") return std::nullopt;
  return folder / relative;
}

}  // namespace tools
