/*
 * Lists the entries of a folder by wildcard. findMatching splits its argument at the last
 * separator, has resolvePath turn the folder half into a path of this machine, and tests each
 * entry's name against the other half with matchesPattern. Wildcards therefore work in the last
 * component alone.
 */
#include "host/files/directory_search.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/files/file_path.h"

namespace host {

bool matchesPattern(const char* pattern, const char* name) {
  // Iterative wildcard match with one backtrack point for the last '*'.
  const char* star = nullptr;
  const char* resume = nullptr;
  while (*name) {
    if (*pattern == '*') {
      star = pattern++;
      resume = name;
    } else if (*pattern == '?' ||
               (*pattern && std::tolower(static_cast<unsigned char>(*pattern)) ==
                                std::tolower(static_cast<unsigned char>(*name)))) {
      ++pattern;
      ++name;
    } else if (star) {
      // Lets the last '*' take one more character and tries again. For "*ab" and "aab", 'b' fails
      // against the second 'a', so the match restarts at "ab" with the name's second character and
      // succeeds.
      pattern = star + 1;
      name = ++resume;
    } else {
      return false;
    }
  }
  while (*pattern == '*') ++pattern;
  // Trailing stars may match nothing, so "save*" accepts "save"; any other leftover pattern is a
  // mismatch.
  return *pattern == 0;
}

bool findMatching(const char* pattern, std::vector<DirectoryEntry>* entries) {
  entries->clear();
  if (!pattern || !*pattern) return false;
  std::string text(pattern);
  std::replace(text.begin(), text.end(), '\\', '/');
  size_t slash = text.find_last_of('/');
  // The slash stays with the folder: "C:\saves\*.dat" gives "C:/saves/" and "*.dat".
  std::string folderPart = slash == std::string::npos ? "." : text.substr(0, slash + 1);
  std::string namePattern = slash == std::string::npos ? text : text.substr(slash + 1);
  if (folderPart.size() == 2 && folderPart[1] == ':') folderPart += '.';
  std::string folder;
  if (!resolvePath(folderPart.c_str(), &folder)) return false;
  std::error_code error;
  std::filesystem::directory_iterator listing(folder, error);
  if (error) return false;
  for (const auto& entry : listing) {
    std::string name = entry.path().filename().string();
    if (!matchesPattern(namePattern.c_str(), name.c_str())) continue;
    std::error_code statusError;
    bool directory = entry.is_directory(statusError);
    uint64_t size = directory ? 0 : entry.file_size(statusError);
    if (statusError) size = 0;
    auto permissions = entry.status(statusError).permissions();
    bool readOnly = !statusError && (permissions & std::filesystem::perms::owner_write) == std::filesystem::perms::none;
    entries->push_back({name, size, directory, readOnly});
  }
  // The directory iterator promises no order. This comparison goes by bytes, so "Z" comes before
  // "a".
  std::sort(entries->begin(), entries->end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.name < b.name; });
  return true;
}

}  // namespace host
