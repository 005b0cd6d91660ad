#pragma once
// The data tools' builds of the default data's sources, made once for all
// the test processes of a build: building the players' models, skeletons and
// animation set from their texts takes most of a picture test's or a match
// test's set-up, and the shards of a test program each run several. The
// first process that builds something keeps it in the build tree under a hash
// of what it was built from: the members given, the source folder's files
// (names, sizes and times) and the test program itself (its path, size and
// time), so that a changed source or a rebuilt builder builds anew. The
// others take the kept copy. Where a copy cannot be kept or read, the build
// is made as usual.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "checked_file.h"
#include "data_source.h"
#include "platform/files/bigfile.h"

namespace cached_builds {

// FNV-1a over the bytes, continued from hash.
inline uint64_t Mix(uint64_t hash, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  for (size_t i = 0; i < size; ++i) hash = (hash ^ bytes[i]) * 1099511628211ull;
  return hash;
}

inline uint64_t Mix(uint64_t hash, const std::string& text) { return Mix(hash, text.data(), text.size() + 1); }

inline uint64_t MixFile(uint64_t hash, const std::filesystem::path& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return Mix(hash, path.string());
  const int64_t stamp[3] = {static_cast<int64_t>(info.st_size), static_cast<int64_t>(info.st_mtim.tv_sec),
                            static_cast<int64_t>(info.st_mtim.tv_nsec)};
  return Mix(Mix(hash, path.string()), stamp, sizeof stamp);
}

// The hash of the test program and of every file under folder.
inline uint64_t SourcesHash(const std::filesystem::path& folder) {
  namespace fs = std::filesystem;
  uint64_t hash = 14695981039346656037ull;
  std::error_code error;
  hash = MixFile(hash, fs::read_symlink("/proc/self/exe", error));
  std::vector<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) hash = MixFile(hash, file);
  return hash;
}

// Kept beside the test programs, in the build tree.
inline std::filesystem::path KeptPath(const char* kind, uint64_t hash) {
  char name[48];
  std::snprintf(name, sizeof name, "%s-%016llx", kind, static_cast<unsigned long long>(hash));
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path() / "test-cache" / name;
}

inline std::filesystem::path ArchivePath(const std::filesystem::path& folder, const std::vector<BigfMember>& members) {
  uint64_t hash = SourcesHash(folder);
  for (const BigfMember& member : members) {
    hash = Mix(hash, member.name);
    hash = Mix(hash, member.data.data(), member.data.size());
  }
  return KeptPath("models", hash);
}

// The members of a kept archive; false when there is none or it cannot be read.
inline bool ReadArchive(const std::filesystem::path& path, std::vector<BigfMember>* members) {
  std::vector<uint8_t> image;
  std::string error;
  if (!tools::readFile(path, &image, &error)) return false;
  const int64_t count = BIGF_entries(image.data(), image.size());
  if (count <= 0) return false;
  std::vector<BigfMember> read;
  for (int n = 0; n < count; ++n) {
    char name[256];
    uint32_t size = 0;
    const uint8_t* data = BIGF_databyindex(image.data(), image.size(), n, &size);
    if (!data || !BIGF_namebyindex(image.data(), image.size(), n, name, sizeof name)) return false;
    read.push_back({name, std::vector<uint8_t>(data, data + size)});
  }
  *members = std::move(read);
  return true;
}

// Written under a name of this process's own, then renamed into place, so
// that a reader sees a whole archive or none.
inline void KeepArchive(const std::filesystem::path& path, const std::vector<BigfMember>& members) {
  namespace fs = std::filesystem;
  std::vector<uint8_t> image;
  std::error_code error;
  if (!BIGF_build({}, members, &image)) return;
  const fs::path partial = path.string() + "." + std::to_string(getpid());
  std::string message;
  if (!tools::writeFile(partial, image, &message)) {
    fs::remove(partial, error);
    return;
  }
  fs::rename(partial, path, error);
  if (error) fs::remove(partial, error);
}

}  // namespace cached_builds

// As tools::buildModelMembers, through the build's kept archives.
inline bool CachedBuildModelMembers(const std::filesystem::path& folder, std::vector<BigfMember>& members,
                                    std::string& error) {
  const std::filesystem::path kept = cached_builds::ArchivePath(folder, members);
  if (cached_builds::ReadArchive(kept, &members)) return true;
  if (!tools::buildModelMembers(folder, members, error)) return false;
  cached_builds::KeepArchive(kept, members);
  return true;
}

// As tools::buildSource, through the build's kept outputs: the files one
// source builds are kept in a folder of their own, made under a name of this
// process's own and renamed into place whole.
inline bool CachedBuildSource(const std::filesystem::path& path, const std::filesystem::path& targetFolder) {
  namespace fs = std::filesystem;
  const fs::path kept = cached_builds::KeptPath(
      "source", cached_builds::Mix(cached_builds::SourcesHash(path.parent_path()), path.string()));
  std::error_code error;
  if (!fs::is_directory(kept, error)) {
    const fs::path partial = kept.string() + "." + std::to_string(getpid());
    fs::create_directories(partial, error);
    if (error || !tools::buildSource(path, partial)) {
      fs::remove_all(partial, error);
      return tools::buildSource(path, targetFolder);
    }
    fs::rename(partial, kept, error);
    if (error) fs::remove_all(partial, error);  // another process kept the same build first
  }
  fs::create_directories(targetFolder, error);
  fs::copy(kept, targetFolder, fs::copy_options::overwrite_existing | fs::copy_options::recursive, error);
  return !error || tools::buildSource(path, targetFolder);
}
