/*
 * Passes everything as byte vectors: text or packed data becomes archive members, BIGF_build joins
 * them into an image in memory, and writeFile puts it on disk. memberOf looks into such an image,
 * not into a file.
 */
#pragma once
// Writes files and .viv archives for the tests of the file locations and
// the archive loaders.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/files/bigfile.h"
#include "platform/files/pack.h"

using Bytes = std::vector<uint8_t>;

inline Bytes textOf(const std::string& s) { return Bytes(s.begin(), s.end()); }

inline Bytes packedOf(const Bytes& source) {
  // The buffer starts at the packer's upper bound and is then cut to the length PACK_pack returns.
  Bytes out(PACK_bound(source.size()));
  out.resize(static_cast<size_t>(PACK_pack(source.data(), static_cast<int32_t>(source.size()), out.data(), true)));
  return out;
}

inline void writeFile(const std::filesystem::path& path, const Bytes& bytes) {
  // An output stream creates no folders, so missing parents are made first.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void writeText(const std::filesystem::path& path, const std::string& text) { writeFile(path, textOf(text)); }

// A member of an archive image by its name; empty when it has none.
inline Bytes memberOf(const Bytes& archive, const std::string& name) {
  uint32_t size = 0;
  const uint8_t* data = BIGF_databyname(archive.data(), archive.size(), name.c_str(), &size);
  return data ? Bytes(data, data + size) : Bytes();
}

inline void writeArchive(const std::filesystem::path& path, const std::vector<BigfMember>& members,
                         BigfLayout layout = {}) {
  Bytes image;
  // A failed build fails the test and returns before any file is written.
  ASSERT_TRUE(BIGF_build(layout, members, &image));
  writeFile(path, image);
}

inline Bytes bytesAt(const void* data, size_t size) {
  const uint8_t* bytes = static_cast<const uint8_t*>(data);
  // A copy, so later changes to the source don't show in it.
  return Bytes(bytes, bytes + size);
}
