/*
 * Writes small header files to a folder of its own and checks what SAVEGAME_read makes of them.
 * Tests that need a file build its bytes with Header, put them on disk with Write and read them
 * back by path. The result is the file's tag, or zero for a refusal, and the caller's buffer
 * receives the header.
 */
#include "cmn/ai/savegame.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class SavedFileHeader : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test runs going on side by side out of each other's folders.
    folder = std::filesystem::temp_directory_path() / ("savegame_test_" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
  }
  void TearDown() override { std::filesystem::remove_all(folder); }

  std::string Write(const std::vector<uint8_t>& bytes) {
    const std::string path = (folder / "ZYVSG101.GAM").string();
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
    return path;
  }
  static std::vector<uint8_t> Header(const char* kind, uint16_t version, const char* description, size_t bytes = 48) {
    // The description may reach offset 12 + 32, so bytes must be at least 44 whatever length a
    // test wants in the end.
    std::vector<uint8_t> header(bytes, 0xCC);
    std::memcpy(header.data(), kind, 4);
    header[4] = static_cast<uint8_t>(version);
    header[5] = static_cast<uint8_t>(version >> 8);
    header[6] = header[7] = 0;
    std::memcpy(header.data() + 12, description, std::min<size_t>(32, std::strlen(description) + 1));
    return header;
  }

  std::filesystem::path folder;
};

TEST_F(SavedFileHeader, KindsVersionsAndLengths) {
  struct Row {
    const char* kind;
    uint16_t version;
    size_t bytes;
    uint32_t result;
  };
  // Version 0x101 has 1 in its low byte and so catches a check of that byte alone; 47 is one byte
  // short. An unknown kind is not refused: ABCD comes back as its four bytes read low byte first.
  const Row rows[] = {
      {"EMAG", 1, 48, SAVEGAME_TAG_GAME}, {"TILH", 1, 48, SAVEGAME_TAG_HLIT}, {"EMAG", 1, 4000, SAVEGAME_TAG_GAME},
      {"EMAG", 0, 48, 0},                 {"EMAG", 2, 48, 0},                 {"EMAG", 0x101, 48, 0},
      {"EMAG", 1, 47, 0},                 {"EMAG", 1, 0, 0},                  {"ABCD", 1, 48, 0x44434241u},
  };
  for (const Row& row : rows) {
    std::vector<uint8_t> bytes = Header(row.kind, row.version, "", 48);
    bytes.resize(row.bytes, 0);
    const std::string path = Write(bytes);
    uint8_t header[SAVEGAME_HEADER] = {};
    EXPECT_EQ(SAVEGAME_read(path.c_str(), header), row.result) << row.kind << " v" << row.version << " " << row.bytes;
  }
}

TEST_F(SavedFileHeader, StoresTheModificationTimeAndKeepsTheDescription) {
  const char full[] = "A description of thirty-two ch..";  // 32 bytes, no terminator in the header
  const std::string path = Write(Header("EMAG", 1, full));
  struct stat status;
  ASSERT_EQ(stat(path.c_str(), &status), 0);
  uint8_t header[SAVEGAME_HEADER];
  ASSERT_EQ(SAVEGAME_read(path.c_str(), header), SAVEGAME_TAG_GAME);
  // Header left 0xCC in these four bytes, so a match means the read itself put the time there, low
  // byte first.
  const uint32_t stored = header[44] | header[45] << 8 | header[46] << 16 | static_cast<uint32_t>(header[47]) << 24;
  EXPECT_EQ(stored, static_cast<uint32_t>(status.st_mtime));
  EXPECT_EQ(std::memcmp(header + 12, full, 32), 0);
}

TEST_F(SavedFileHeader, AMissingFileGivesZero) {
  uint8_t header[SAVEGAME_HEADER] = {};
  EXPECT_EQ(SAVEGAME_read((folder / "absent.GAM").c_str(), header), 0u);
  EXPECT_EQ(SAVEGAME_read(folder.c_str(), header), 0u) << "a folder is no saved file";
}

}  // namespace
