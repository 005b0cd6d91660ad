/*
 * Translates paths with backslashes, drive letters and loose letter case into paths of this
 * machine, and finds the drive letter for a translated path. resolvePath picks a base folder by
 * the path's form (drive, absolute or relative), reduces the rest to a list of components, and
 * then looks up each one on disk. The roots behind the drives are shared between threads under
 * rootsLock, and one that is not configured gets its default at each use. Refusals are left in the
 * thread's last file error.
 */
#include "host/files/file_path.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "host/files/file.h"
#include "host/system/folders.h"

namespace host {
namespace {

std::mutex rootsLock;
std::string configuredRoots[3];  // game, install source, user

// findComponent joins folder and name with no separator of its own, so a root has to end in '/'.
std::string withSlash(std::string folder) {
  if (folder.empty() || folder.back() != '/') folder += '/';
  return folder;
}

// Changes A to Z only, so the result does not depend on the locale, and bytes of UTF-8 sequences
// stay as they are.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(const char* a, const std::string& b) {
  size_t i = 0;
  for (; a[i] && i < b.size(); ++i)
    if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
  // Both must end together, or "save" would match "saves".
  return a[i] == 0 && i == b.size();
}

bool exists(const std::string& path) {
  struct stat info;
  return stat(path.c_str(), &info) == 0;
}

// The name of the entry of folder that matches name without regard to case:
// the exact name when it exists, else the first match in byte order, else the
// name as given.
std::string findComponent(const std::string& folder, const std::string& name) {
  if (exists(folder + name)) return name;
  DIR* directory = opendir(folder.c_str());
  if (!directory) return name;
  std::string best;
  while (dirent* entry = readdir(directory)) {
    if (!sameIgnoringCase(entry->d_name, name)) continue;
    // Taking the smallest name makes the choice independent of the order readdir gives: with
    // "Data" and "DATA" on disk, "data" finds "DATA".
    if (best.empty() || std::strcmp(entry->d_name, best.c_str()) < 0) best = entry->d_name;
  }
  closedir(directory);
  // A name not found is kept as given, so a path to a file still to be created also resolves.
  return best.empty() ? name : best;
}

// Applies "." and ".." to the components of text; false when a ".." would
// climb above the start.
bool splitComponents(const std::string& text, std::vector<std::string>* components) {
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find('/', start);
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    start = end + 1;
    // Doubled, leading and trailing slashes give empty parts, which vanish here:
    // "/saves//old/../new/" becomes "saves", "new".
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      if (components->empty()) return false;
      components->pop_back();
      continue;
    }
    components->push_back(part);
  }
  return true;
}

std::string rootFolder(int index) {
  std::string configured;
  {
    // The lock covers just the copy. It must be released before the fallback below, which calls
    // this function again and would otherwise wait on its own mutex.
    std::lock_guard<std::mutex> lock(rootsLock);
    configured = configuredRoots[index];
  }
  if (!configured.empty()) return withSlash(configured);
  // Without an install folder, drive D shows the same folder as drive C.
  if (index == 1) return rootFolder(0);
  return index == 0 ? currentFolder() : userDataFolder();
}

// The root folder (0 game, 1 install source, 2 user) that holds the absolute
// path, with the path's components below it; -1 when no root holds it.
int splitUnderRoot(const std::vector<std::string>& components, std::string* base,
                   std::vector<std::string>* below) {
  std::string path = "/";
  for (const std::string& part : components) path += part + "/";
  for (int index = 0; index < 3; ++index) {
    std::vector<std::string> rootParts;
    if (!splitComponents(rootFolder(index), &rootParts)) continue;
    std::string root = "/";
    for (const std::string& part : rootParts) root += part + "/";
    // Both strings end in '/', so a root "/opt/game/" does not claim "/opt/games/x", yet it does
    // hold the folder "/opt/game" itself.
    if (path.compare(0, root.size(), root) != 0) continue;
    *base = root;
    // Drops as many leading components as the root has: "/opt/game/data/a.bin" under "/opt/game/"
    // leaves "data", "a.bin". Roots are tried in index order, so when two are equal the lower
    // index wins.
    below->assign(components.begin() + static_cast<std::ptrdiff_t>(rootParts.size()), components.end());
    return index;
  }
  return -1;
}

bool refuse(int code) {
  setLastFileError(code);
  return false;
}

}  // namespace

void setPathRoots(const std::string& gameFolder, const std::string& installFolder,
                  const std::string& userFolder) {
  std::lock_guard<std::mutex> lock(rootsLock);
  configuredRoots[0] = gameFolder;
  configuredRoots[1] = installFolder;
  configuredRoots[2] = userFolder;
}

std::string driveRoot(char letter) {
  switch (lowerAscii(letter)) {
    case 'c': return rootFolder(0);
    case 'd': return rootFolder(1);
    case 'u': return rootFolder(2);
    default: return {};
  }
}

char driveLetterOf(const std::string& resolvedPath) {
  std::vector<std::string> components;
  if (resolvedPath.empty() || resolvedPath[0] != '/' || !splitComponents(resolvedPath, &components)) return 0;
  std::string base;
  std::vector<std::string> below;
  const char letters[] = {0, 'C', 'D', 'U'};
  // The index is shifted by one so that -1, no root, lands on the 0 entry and root 0 on 'C'.
  return letters[splitUnderRoot(components, &base, &below) + 1];
}

bool resolvePath(const char* path, std::string* out) {
  if (!path || !*path) return refuse(FILE_ERROR_NOT_FOUND);
  std::string text(path);
  for (char& c : text)
    if (c == '\\') c = '/';
  std::string base;
  std::vector<std::string> components;
  bool hasDrive = text.size() >= 2 && text[1] == ':' && lowerAscii(text[0]) >= 'a' && lowerAscii(text[0]) <= 'z';
  if (hasDrive) {
    base = driveRoot(text[0]);
    // Letters other than c, d and u have no root and are reported as not found.
    if (base.empty()) return refuse(FILE_ERROR_NOT_FOUND);
    // The drive's root is the ceiling: "C:\a\..\b" resolves, "C:\..\b" is refused. "C:b" gives the
    // same result as "C:\b", as no current folder is kept per drive.
    if (!splitComponents(text.substr(2), &components)) return refuse(FILE_ERROR_REFUSED);
  } else if (text[0] == '/') {
    std::vector<std::string> all;
    if (!splitComponents(text, &all)) return refuse(FILE_ERROR_REFUSED);
    // An absolute path must lie below one of the roots. The ".." parts are already applied, so
    // "/opt/game/../x" is judged as "/opt/x".
    if (splitUnderRoot(all, &base, &components) < 0) return refuse(FILE_ERROR_REFUSED);
  } else {
    base = currentFolder();
    // A relative path cannot climb above the current folder either.
    if (!splitComponents(text, &components)) return refuse(FILE_ERROR_REFUSED);
  }
  std::string resolved = base;
  for (size_t i = 0; i < components.size(); ++i) {
    // Goes from left to right, because each lookup needs the folder spelled as it is on disk:
    // "DATA/Map.bin" first becomes "data/", and "Map.bin" is then searched in there.
    resolved += findComponent(resolved, components[i]);
    if (i + 1 < components.size()) resolved += '/';
  }
  // A path that names a folder keeps its closing separator.
  if (!components.empty() && text.back() == '/' && resolved.back() != '/') resolved += '/';
  *out = resolved;
  return true;
}

}  // namespace host
