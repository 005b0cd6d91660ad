#pragma once
// Directory searches: the entries of a folder whose names match a pattern.

#include <cstdint>
#include <string>
#include <vector>

namespace host {

struct DirectoryEntry {
  std::string name;
  uint64_t size;
  bool directory;
  bool readOnly;
};

// True when name matches pattern: '*' any run of characters, '?' any one
// character, letters compared without regard to case.
bool matchesPattern(const char* pattern, const char* name);

// The entries of the folder that pattern's folder part names (through the one
// path translation), whose names match its last component, sorted by name.
// False when the path is refused or the folder cannot be read.
bool findMatching(const char* pattern, std::vector<DirectoryEntry>* entries);

}  // namespace host
