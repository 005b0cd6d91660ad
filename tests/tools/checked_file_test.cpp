/*
 * Checks the reading and writing helpers that refuse bad paths with a reason. Each test walks a
 * table in which a null reason means success, and otherwise compares the returned error text. The
 * rows use real files, folders and symbolic links made in a temporary home.
 */
#include "checked_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "temp_home.h"

namespace {

namespace fs = std::filesystem;

TEST(CheckedFile, ReadsRegularFilesOnlyAndSaysWhy) {
  TempHome home;
  fs::create_directories("folder");
  std::string error;
  ASSERT_TRUE(tools::writeFile("small", {1, 2, 3}, &error)) << error;
  ASSERT_TRUE(tools::writeFile("empty", {}, &error)) << error;
  // A sparse file past the limit costs no disk.
  ASSERT_TRUE(tools::writeFile("huge", {}, &error)) << error;
  // One byte over the limit, 2147483648, is the smallest size that must be refused.
  fs::resize_file("huge", tools::kFileMax + 1);
  struct Row {
    const char* path;
    size_t size;         // when read
    const char* reason;  // null: read
  };
  const Row rows[] = {
      {"small", 3, nullptr},
      {"empty", 0, nullptr},
      {"missing", 0, "missing: not found"},
      {"folder", 0, "folder: not a file (a folder)"},
      {"huge", 0, "huge: larger than 2147483647 bytes"},
  };
  for (const Row& row : rows) {
    // Starts with a stale byte, so the empty file's size of 0 proves that a read replaces the old
    // contents.
    std::vector<uint8_t> bytes{9};
    error.clear();
    const bool read = tools::readFile(row.path, &bytes, &error);
    EXPECT_EQ(read, row.reason == nullptr) << row.path;
    if (row.reason) {
      EXPECT_EQ(error, row.reason);
    } else {
      EXPECT_EQ(bytes.size(), row.size) << row.path;
    }
  }
}

TEST(CheckedFile, WritesStayBelowTheirFolder) {
  TempHome home;
  fs::create_directories("out");
  fs::create_directories("elsewhere");
  fs::create_directory_symlink("../elsewhere", "out/link");
  struct Row {
    const char* relative;
    const char* reason;  // null: written
  };
  // Order matters: "a" is refused as a folder because the first row created it. "a/../../e.bin"
  // goes down one level and up two, ending beside out.
  const Row rows[] = {
      {"a/b/c.bin", nullptr},
      {"./d.bin", nullptr},
      {"../e.bin", "refused: climbs out of out"},
      {"a/../../e.bin", "refused: climbs out of out"},
      {"/etc/e.bin", "refused: an absolute name"},
      {"link/f.bin", "out/link: a symbolic link: not followed"},
      {"link", "a symbolic link: not written through"},
      {"a", "a folder, not a file"},
  };
  for (const Row& row : rows) {
    std::string error;
    const bool written = tools::writeFileBelow("out", row.relative, {7}, &error);
    EXPECT_EQ(written, row.reason == nullptr) << row.relative << ": " << error;
    if (row.reason) {
      EXPECT_NE(error.find(row.reason), std::string::npos) << row.relative << ": " << error;
    }
  }
  // An error text alone would not prove that nothing was written, so the places outside out are
  // checked too.
  EXPECT_TRUE(fs::is_empty("elsewhere"));
  EXPECT_FALSE(fs::exists("e.bin"));
  EXPECT_EQ(fs::file_size("out/a/b/c.bin"), 1u);
}

}  // namespace
