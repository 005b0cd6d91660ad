// Word lists build into little-endian 32-bit word files, as the match AI's
// numbered data files hold them.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "data_source.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a scratch folder of its own, and sources and built files share it, so build() can
// find its output next to the source.
class AiInt32Source : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at the same time out of each other's folder.
    folder = fs::temp_directory_path() / ("gelvaro-int32-" + std::to_string(::getpid()));
    fs::create_directories(folder);
  }
  void TearDown() override { fs::remove_all(folder); }

  std::vector<int32_t> build(const fs::path& source) {
    EXPECT_TRUE(tools::buildSource(source, folder)) << source;
    // Two stem() calls drop ".txt" and then ".int32", so good.bin.int32.txt is read back as
    // good.bin.
    std::ifstream in(folder / source.stem().stem(), std::ios::binary);
    std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(bytes.size() % 4, 0u);
    std::vector<int32_t> words(bytes.size() / 4);
    // The words take the host's byte order here, so the expected values hold on a little-endian
    // machine. An empty file skips the copy, as data() may then be null.
    if (!bytes.empty()) std::memcpy(words.data(), bytes.data(), bytes.size());
    return words;
  }

  fs::path folder;
};

TEST_F(AiInt32Source, AWordListWritesLittleEndianWordsAndRefusesWhatIsNotAWord) {
  const fs::path good = folder / "good.bin.int32.txt";
  // The '#' ends a word even without a space before it, so 0x10# reads as 16. 4294967295 is stored
  // as 0xFFFFFFFF and comes back as -1. The temporary stream closes at the end of the statement,
  // so the text is on disk before build() reads it.
  std::ofstream(good) << "# comment\n1 -2 0x10# tail\n4294967295\n";
  fs::create_directories(folder / "out");
  EXPECT_EQ(build(good), (std::vector<int32_t>{1, -2, 16, -1}));
  // The two big numbers lie one step outside what 32 bits hold: 4294967296 is 2^32, and
  // -2147483649 is one below the smallest signed word.
  for (const char* text : {"12abc", "4294967296", "-2147483649", "1.5"}) {
    const fs::path bad = folder / "bad.bin.int32.txt";
    std::ofstream(bad) << text;
    EXPECT_FALSE(tools::buildSource(bad, folder / "out")) << text;
  }
}

}  // namespace
