// The default data set's word lists build into the check tables the match AI
// reads, and each reads back whole through its reader.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "cmn/ai/actions/ai_data_files.h"
#include "cmn/ai/checks/checks.h"
#include "data_source.h"

namespace {

namespace fs = std::filesystem;

class AiInt32Source : public ::testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("gelvaro-int32-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::vector<int32_t> build(const fs::path& source) {
    EXPECT_TRUE(tools::buildSource(source, folder)) << source;
    std::ifstream in(folder / source.stem().stem(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size() % 4, 0u);
    std::vector<int32_t> words(bytes.size() / 4);
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
  }

  fs::path folder;
};

TEST_F(AiInt32Source, TheDefaultFilesReadBackThroughTheirReaders) {
  const fs::path data = fs::path(GELVARO_DATA_DIR) / "gamedata";
  std::vector<int32_t> checks;
  EXPECT_TRUE(AIDATA_ParseTable(build(data / "chkiddat.bin.int32.txt"), "chkiddat.bin",
                                {CHECK_ID_WORDS, CHECK_MAX_IDS}, &checks));
  EXPECT_TRUE(AIDATA_ParseTable(build(data / "chkreact.bin.int32.txt"), "chkreact.bin",
                                {CHECK_REACTION_WORDS, CHECK_REACTION_GROUPS * CHECK_GROUP_RECORDS}, &checks));
}

TEST_F(AiInt32Source, AWordListWritesLittleEndianWordsAndRefusesWhatIsNotAWord) {
  const fs::path good = folder / "good.bin.int32.txt";
  std::ofstream(good) << "# comment\n1 -2 0x10# tail\n4294967295\n";
  fs::create_directories(folder / "out");
  EXPECT_EQ(build(good), (std::vector<int32_t>{1, -2, 16, -1}));
  for (const char* text : {"12abc", "4294967296", "-2147483649", "1.5"}) {
    const fs::path bad = folder / "bad.bin.int32.txt";
    std::ofstream(bad) << text;
    EXPECT_FALSE(tools::buildSource(bad, folder / "out")) << text;
  }
}

}  // namespace
