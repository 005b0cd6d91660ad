#pragma once
// A running file system over a scratch game folder: the game heap, the file
// system with its default pools, error reports collected from any thread,
// and helpers that make files and small archives.

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "host/files/file_path.h"
#include "platform/files/file.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "archive_files.h"
#include "captured_errors.h"
#include "temp_home.h"

inline std::vector<uint8_t> patternBytes(size_t size, uint8_t seed = 1) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + seed + (i >> 8));
  return bytes;
}

// A "BIGF" archive holding the members in order.
inline std::vector<uint8_t> makeArchive(const std::vector<BigfMember>& members) {
  std::vector<uint8_t> image;
  EXPECT_TRUE(BIGF_build({}, members, &image));
  return image;
}

class FileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    host::setPathRoots("", "", "");  // drives C and D are the scratch game folder, whatever an earlier test set
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
  }
  void TearDown() override { FILE_shutdown(); }

  // A file under the scratch game folder (the current directory).
  std::string file(const std::string& name, const std::vector<uint8_t>& bytes) {
    writeFile(home.root / "game" / name, bytes);
    return name;
  }

  TempHome home;
  ErrorCapture errors;
};
