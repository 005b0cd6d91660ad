// Model texts inside an archive folder become the two blocks of a split
// model module: the header and tables, then the data sections.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "data_source.h"

namespace {

namespace fs = std::filesystem;

// Gives each test a scratch folder named after the process id, so test programs running side by
// side do not share one. Tests within one process reuse the name, which works because the folder
// is removed after each.
class ModelMembers : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("gelvaro-model-members-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  static std::vector<uint8_t> Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Reads a number of 2 or 4 bytes; the bytes not copied stay zero, which gives the right value on
  // a little-endian machine. It checks no bounds, so callers must first make sure the data is long
  // enough and keep size within 4.
  static uint32_t Word(const std::vector<uint8_t>& bytes, size_t at, size_t size) {
    uint32_t value = 0;
    std::memcpy(&value, bytes.data() + at, size);
    return value;
  }

  fs::path folder;
};

TEST_F(ModelMembers, TheSkaterModelSplitsAfterItsHeaderTableAndJoinsBackIntoTheWholeModule) {
  const fs::path archive = fs::path(GELVARO_DATA_DIR) / "gamedata" / "players.viv";
  std::vector<BigfMember> members = {{"player2.model.txt", {}}, {"notes.bin", {1, 2, 3}}};
  std::string error;
  ASSERT_TRUE(tools::buildModelMembers(archive, members, error)) << error;
  // The text entry is replaced by two members in its place, which moves the untouched one from
  // index 1 to index 2.
  ASSERT_EQ(members.size(), 3u);
  EXPECT_EQ(members[0].name, "player2.ord");
  EXPECT_EQ(members[1].name, "player2.orl");
  EXPECT_EQ(members[2].name, "notes.bin");
  EXPECT_EQ(members[2].data, (std::vector<uint8_t>{1, 2, 3})) << "other members stay as they are";
  const std::vector<uint8_t>& first = members[0].data;
  // 52 bytes is the size of a 32-bit ELF header, and the reads at 32 and 48 below depend on it.
  ASSERT_GE(first.size(), 52u);
  EXPECT_EQ(std::memcmp(first.data(), "\x7F" "ELF", 4), 0);
  // In that header, offset 32 holds where the section table starts and offset 48 its number of
  // entries, 40 bytes each. The end is rounded up to 16: a table ending at 1000 gives a block of
  // 1008 bytes.
  const uint32_t tableEnd = Word(first, 32, 4) + 40 * Word(first, 48, 2);
  EXPECT_EQ(first.size(), (tableEnd + 15) & ~15u) << "the block ends with the header table, the data 16-aligned";
  EXPECT_FALSE(members[1].data.empty());

  // Builds the same text as one whole module, to compare with the two blocks laid end to end.
  ASSERT_TRUE(tools::buildSource(archive / "player2.model.txt", folder));
  std::vector<uint8_t> joined = first;
  joined.insert(joined.end(), members[1].data.begin(), members[1].data.end());
  EXPECT_EQ(joined, Read(folder / "player2.o"));
}

TEST_F(ModelMembers, ThePlayersArchiveHoldsTheSkaterAndTheGoalie) {
  const fs::path archive = fs::path(GELVARO_DATA_DIR) / "gamedata" / "players.viv";
  std::vector<BigfMember> members = {{"goalie2.model.txt", {}}, {"player2.model.txt", {}}};
  std::string error;
  ASSERT_TRUE(tools::buildModelMembers(archive, members, error)) << error;
  std::vector<std::string> names;
  for (const BigfMember& member : members) {
    names.push_back(member.name);
    EXPECT_FALSE(member.data.empty()) << member.name;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"goalie2.ord", "goalie2.orl", "player2.ord", "player2.orl"}));
}

TEST_F(ModelMembers, ABadModelTextFailsNamingItsSource) {
  {
    // The inner scope closes the stream, so the text is on disk before the build reads it.
    std::ofstream out(folder / "broken.model.txt");
    out << "model broken\npart body\ngeoprim\n";
  }
  std::vector<BigfMember> members = {{"broken.model.txt", {}}};
  std::string error;
  EXPECT_FALSE(tools::buildModelMembers(folder, members, error));
  EXPECT_NE(error.find("broken.model.txt"), std::string::npos) << error;
}

// A model set outside an archive becomes one module of its one row's
// variations; a set of two rows, or one whose figure text is missing, builds
// nothing.
TEST_F(ModelMembers, AModelSetOfOneRowBecomesAModuleOfItsVariations) {
  const fs::path skater = fs::path(GELVARO_DATA_DIR) / "gamedata" / "players.viv" / "player2.model.txt";
  fs::copy_file(skater, folder / "figure.figure.txt");
  // The last number asks for three variations, numbered from 0, so names 0 to 2 must appear and 3
  // must not.
  std::ofstream(folder / "three.modelset.txt") << "three figure.figure.txt 24 3\n";
  std::ofstream(folder / "two.modelset.txt") << "a figure.figure.txt 12\nb figure.figure.txt 12\n";
  std::ofstream(folder / "lost.modelset.txt") << "lost nowhere.figure.txt 12\n";
  const fs::path out = folder / "out";
  fs::create_directories(out);
  ASSERT_TRUE(tools::buildSource(folder / "three.modelset.txt", out));
  const std::vector<uint8_t> module = Read(out / "three.o");
  // A string built from a range keeps zero bytes, so the search covers the whole binary.
  const std::string text(module.begin(), module.end());
  for (const char* name : {"three.variation0", "three.variation1", "three.variation2"})
    EXPECT_NE(text.find(name), std::string::npos) << name;
  EXPECT_EQ(text.find("three.variation3"), std::string::npos);
  EXPECT_FALSE(tools::buildSource(folder / "two.modelset.txt", out));
  EXPECT_FALSE(fs::exists(out / "two.o"));
  EXPECT_FALSE(tools::buildSource(folder / "lost.modelset.txt", out));
  EXPECT_FALSE(fs::exists(out / "lost.o"));
}

}  // namespace
