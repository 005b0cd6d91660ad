// The director script bank: written and read back, and refused whole when
// a count, a size or a name runs past what the file holds.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz_seed.h"
#include "scripts/script_bank.h"

namespace {

std::vector<ScriptBankCategorySpec> Categories() {
  return {{"GOAL", 12, {{3, "SCORER", {"near", "far"}}, {0, "CROWD", {}}}, {"GOAL_A", "GOAL_B", "GOAL_C"}},
          {"EMPTY", 0, {}, {}},
          {"REPLAY_CAT", 271, {{5, "REPLAY", {"one"}}}, {"REPLAY_ONE"}}};
}

TEST(ScriptBank, WrittenBankReadsBack) {
  const std::vector<uint8_t> bytes = SCRIPTBANK_Write(Categories());
  DirScriptBank bank;
  ASSERT_TRUE(bank.Parse(bytes.data(), bytes.size()));
  ASSERT_EQ(bank.CategoryCount(), 3);
  const std::vector<ScriptBankCategorySpec> specs = Categories();
  for (int c = 0; c < 3; ++c) {
    const ScriptBankCategory* category = bank.Category(c);
    ASSERT_NE(category, nullptr);
    EXPECT_STREQ(category->name, specs[c].name.c_str());
    EXPECT_EQ(bank.CastCount(c), specs[c].castCount);
    ASSERT_EQ(category->entries.size(), specs[c].entries.size());
    for (size_t e = 0; e < category->entries.size(); ++e) {
      EXPECT_STREQ(category->entries[e].name, specs[c].entries[e].name.c_str());
      EXPECT_STREQ(reinterpret_cast<const char*>(category->entries[e].record) + 12, specs[c].entries[e].name.c_str()) << "name at byte 12";
      ASSERT_EQ(category->entries[e].variantNames.size(), specs[c].entries[e].variants.size());
      for (size_t v = 0; v < specs[c].entries[e].variants.size(); ++v)
        EXPECT_STREQ(category->entries[e].variantNames[v], specs[c].entries[e].variants[v].c_str());
    }
    ASSERT_EQ(category->scripts.size(), specs[c].scripts.size());
    for (size_t i = 0; i < specs[c].scripts.size(); ++i)
      EXPECT_STREQ(bank.Find(c, static_cast<int>(i))->name, specs[c].scripts[i].c_str());
  }
  EXPECT_EQ(bank.Value(0), 3u);
  EXPECT_EQ(bank.Value(1), 0u);
  EXPECT_EQ(bank.Find(0, 3), nullptr);
  EXPECT_EQ(bank.Find(3, 0), nullptr);
  EXPECT_EQ(bank.Find(-1, 0), nullptr);
}

TEST(ScriptBank, EveryTruncationIsRefusedWhole) {
  const std::vector<uint8_t> bytes = SCRIPTBANK_Write(Categories());
  for (size_t size = 0; size < bytes.size(); ++size) {
    const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<long>(size));
    DirScriptBank bank;
    EXPECT_FALSE(bank.Parse(cut.data(), cut.size())) << size;
    EXPECT_EQ(bank.CategoryCount(), 0) << size;
  }
}

TEST(ScriptBank, HostileCountsSizesAndNamesAreRefused) {
  const std::vector<uint8_t> good = SCRIPTBANK_Write(Categories());
  constexpr size_t kCategoryCount = 20, kFirstCategory = 24;
  const size_t firstRecord = kFirstCategory + 4;
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> patch;
  };
  const Case cases[] = {
      {"category count", kCategoryCount, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"script count", kFirstCategory, {0x00, 0x00, 0x01, 0x00}},
      {"record size below its header", firstRecord, {0x10, 0x00}},
      {"entry count", firstRecord + 4, {0xFF, 0x00}},
      {"unterminated category name", firstRecord + 8, std::vector<uint8_t>(32, 'A')},
      {"entry variant count", firstRecord + 40 + 8, {0x40, 0x00}},
      {"big-endian flag", 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes = good;
    std::copy(c.patch.begin(), c.patch.end(), bytes.begin() + static_cast<long>(c.offset));
    DirScriptBank bank;
    EXPECT_FALSE(bank.Parse(bytes.data(), bytes.size())) << c.what;
    EXPECT_EQ(bank.CategoryCount(), 0) << c.what;
  }
  // Another version is an empty bank, not an error.
  std::vector<uint8_t> other = good;
  other[4] = 111;
  DirScriptBank bank;
  EXPECT_TRUE(bank.Parse(other.data(), other.size()));
  EXPECT_EQ(bank.CategoryCount(), 0);
}

// The written bank with inline animation storage: one animation category of
// two scripts of 80 and 72 bytes before the director categories.
std::vector<uint8_t> InlineBank() {
  const std::vector<uint8_t> written = SCRIPTBANK_Write(Categories());
  std::vector<uint8_t> bytes(written.begin(), written.begin() + 8);
  auto put32 = [&](uint32_t v) {
    for (int k = 0; k < 4; ++k) bytes.push_back(uint8_t(v >> (8 * k)));
  };
  put32(0);
  put32(1);
  put32(2);
  for (uint32_t size : {80u, 72u}) {
    put32(size);
    bytes.insert(bytes.end(), size - 4, 0xEE);
  }
  bytes.insert(bytes.end(), written.begin() + 16, written.end());
  return bytes;
}

TEST(ScriptBank, InlineAnimationScriptsAreSkippedByTheirSizes) {
  std::vector<uint8_t> bytes = InlineBank();
  DirScriptBank bank;
  ASSERT_TRUE(bank.Parse(bytes.data(), bytes.size()));
  EXPECT_EQ(bank.CategoryCount(), 3);
  // A script size running past the end is refused.
  bytes[20] = 0xFF;
  bytes[21] = 0xFF;
  EXPECT_FALSE(bank.Parse(bytes.data(), bytes.size()));
}

TEST(ScriptBank, FuzzSeedsAreTheWritersBanks) {
  ExpectFuzzSeed("script_bank", "three_categories.sbk", SCRIPTBANK_Write(Categories()));
  ExpectFuzzSeed("script_bank", "inline_animations.sbk", InlineBank());
}

}  // namespace
