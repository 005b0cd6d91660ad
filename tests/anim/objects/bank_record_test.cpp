/*
 * Builds small bank modules in memory, loads them through DynamicLoader and reads the prepared
 * record back with the AnimBank_ and PropertyNames_ lookups. The fixture registers the bank type,
 * then Load fills the image, the loader over it and the bank pointer that the lookups and the
 * check use. Damage is written by byte offset and so depends on the record's layout: count at 4,
 * property names at 8, blocks at 12, names at 16. Two further tests need no module and lay out
 * their words by hand.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "anim/anim_fixture.h"
#include "anim/objects/animation_bank.h"
#include "modgen/anim_encoder.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/loader/dynamic_loader.h"

namespace {

namespace enc = modgen::anim;

// A bank module as the game loads one; the record checked and prepared by the
// library's run-time type.
class BankRecordTest : public testing::Test {
 public:
  void SetUp() override { ASSERT_TRUE(AnimationBank_RegisterType(200000)); }
  void TearDown() override { AnimationBank_UnregisterType(); }

  // Names may come in any order, as the written bank is sorted. Each gets the same one-frame
  // block, since the tests compare addresses and do not play it. An ASSERT failing here leaves
  // only this helper, not the calling test.
  void Load(const std::vector<std::string>& names, const std::vector<enc::PropertyName>& properties = {}) {
    std::vector<std::pair<std::string, enc::Block>> animations;
    for (const std::string& name : names) animations.emplace_back(name, enc::KeyFrameAnim({{2}}, {{1, 2, 3}}));
    modgen::Module module;
    enc::AddBankModule(&module, ".anim", "bank", animations, properties);
    modgen::Written written;
    std::string error;
    ASSERT_TRUE(modgen::writeModule(module, &written, &error)) << error;
    image = written.bytes;
    loader = std::make_unique<DynamicLoader>(image.data(), static_cast<uint32_t>(image.size()), nullptr);
    ASSERT_TRUE(loader->GetAddr("AnimationBank", "bank", &bank));
  }
  uint8_t* Record() { return static_cast<uint8_t*>(bank); }
  bool Check() { return QXGLAnim::AnimationBank_Check(bank, QXGLAnim::ModuleBounds(loader.get()), "bank"); }

  // Declared before loader so that it is destroyed after it: the loader is built over a pointer
  // into these bytes.
  std::vector<uint8_t> image;
  std::unique_ptr<DynamicLoader> loader;
  void* bank = nullptr;
};

// An index is the position in byte order, not in the order given to Load. As a signed char 0xE9 is
// negative and would sort before 'Z', so a signed comparison would miss the last name. The absent
// names fall before, between and after the entries.
TEST_F(BankRecordTest, NamesAreFoundByBinarySearchOverUnsignedBytes) {
  Load({"skate_r", "glide_r", "Zed", "\xE9t\xE9", "a", "shot_e"});
  // Sorted byte-wise: "Zed" < "a" < "glide_r" < "shot_e" < "skate_r" < "\xE9t\xE9".
  const struct {
    const char* name;
    int32_t index;
  } cases[] = {{"Zed", 0}, {"a", 1}, {"glide_r", 2}, {"shot_e", 3}, {"skate_r", 4}, {"\xE9t\xE9", 5},
               {"", -1},   {"skate", -1}, {"skate_rr", -1}, {"zed", -1}, {"\xFF", -1}};
  for (const auto& c : cases) {
    EXPECT_EQ(AnimBank_FindIndex(bank, c.name), c.index) << c.name;
    if (c.index >= 0) {
      EXPECT_STREQ(AnimBank_GetName(bank, c.index), c.name);
      EXPECT_EQ(AnimBank_FindData(bank, c.name), AnimBank_GetData(bank, c.index));
      EXPECT_NE(AnimBank_GetData(bank, c.index), nullptr);
    } else {
      EXPECT_EQ(AnimBank_FindData(bank, c.name), nullptr);
    }
  }
  EXPECT_EQ(AnimBank_GetData(bank, 6), nullptr);
  EXPECT_EQ(AnimBank_GetName(bank, -1), nullptr);
}

// The loader keeps other typed objects off the record's five header words.
TEST_F(BankRecordTest, TheTypeRegistersItsRecordSizeForTheOverlapCheck) {
  EXPECT_EQ(QXGL::FindRuntimeRecordBytes(QXGL::ModuleObjectTypeTable(), "AnimationBank"), 20u);
}

TEST_F(BankRecordTest, AnEmptyBankAnswersMinusOne) {
  Load({});
  EXPECT_EQ(AnimBank_GetCount(bank), 0);
  EXPECT_EQ(AnimBank_FindIndex(bank, "skate"), -1);
  EXPECT_EQ(AnimBank_FindIndex(bank, ""), -1);
}

// The bank gives "FPS" the id 9, yet the answer is 1, as the built-in names are tried first.
// Matching is case-sensitive, and a failed lookup leaves the id untouched.
TEST_F(BankRecordTest, PropertyNamesSearchTheBuiltInFpsFirst) {
  Load({"a"}, {{"zyvflags", 2}, {"speed", 7}, {"FPS", 9}});
  const void* names = AnimBank_GetPropertyNames(bank);
  ASSERT_NE(names, nullptr);
  uint16_t id = 0xAAAA;
  EXPECT_TRUE(PropertyNames_GetId(names, "zyvflags", &id));
  EXPECT_EQ(id, 2);
  EXPECT_TRUE(PropertyNames_GetId(names, "speed", &id));
  EXPECT_EQ(id, 7);
  // The built-in entry wins over the bank's own "FPS".
  EXPECT_TRUE(PropertyNames_GetId(names, "FPS", &id));
  EXPECT_EQ(id, 1);
  id = 0xAAAA;
  EXPECT_FALSE(PropertyNames_GetId(names, "fps", &id));
  EXPECT_EQ(id, 0xAAAA);
  EXPECT_NE(PropertyNames_FindBuiltin("FPS"), nullptr);
  EXPECT_EQ(PropertyNames_FindBuiltin("zyvflags"), nullptr);
}

TEST_F(BankRecordTest, FpsIsFoundWithoutAPropertyTable) {
  Load({"a"});
  EXPECT_EQ(AnimBank_GetPropertyNames(bank), nullptr);
  uint16_t id = 0;
  EXPECT_TRUE(PropertyNames_GetId(nullptr, "FPS", &id));
  EXPECT_EQ(id, 1);
  EXPECT_FALSE(PropertyNames_GetId(nullptr, "zyvflags", &id));
}

// The id is the low 16 bits of an entry's first word, so the 0xBEEF above the 2 must not disturb
// the match. Values are signed: 0x80000001 comes back as INT32_MIN + 1. Ids 0, 3 and 10 fall
// before, between and after the entries.
TEST(PropertyTableTest, ValuesAreFoundByIdAndAbsentIdsLeaveTheValue) {
  // count 4, entries (id, unread, value) ascending by id.
  const uint32_t table[] = {4, 1, 30, 2 | 0xBEEF0000u, 0x80000001u, 5, 7, 9, 0xFFFFFFFFu};
  int32_t value = 0;
  const struct {
    uint16_t id;
    bool found;
    int32_t value;
  } cases[] = {{1, true, 30}, {2, true, INT32_MIN + 1}, {5, true, 7}, {9, true, -1}, {0, false, 0}, {3, false, 0},
               {10, false, 0}};
  for (const auto& c : cases) {
    value = 1234;
    EXPECT_EQ(PropertyTable_Get(table, c.id, &value), c.found) << c.id;
    EXPECT_EQ(value, c.found ? c.value : 1234) << c.id;
  }
  EXPECT_EQ(PropertyTable_Find(nullptr, 1), nullptr);
}

// Hostile records: each damage is refused by the check, and the constructed
// record is left empty so that every lookup answers "absent".
TEST_F(BankRecordTest, HostileRecordsAreRefusedAndLeftEmpty) {
  struct Damage {
    const char* what;
    void (*apply)(BankRecordTest& test);
  };
  const Damage damages[] = {
      {"count beyond the tables",
       [](BankRecordTest& t) {
         uint32_t n = 1000000;
         std::memcpy(t.Record() + 4, &n, 4);
       }},
      {"name table outside", [](BankRecordTest& t) { uint32_t at = 16; std::memcpy(t.Record() + 16, &at, 4); }},
      {"names out of order",
       [](BankRecordTest& t) {
         // Swaps the first two 4-byte name addresses, putting "b" before "a". Both strings stay
         // readable; only the order that the binary search needs is broken.
         uint8_t* names = const_cast<uint8_t*>(QXGLAnim::ReadPointer(t.Record() + 16));
         uint8_t first[4];
         std::memcpy(first, names, 4);
         std::memcpy(names, names + 4, 4);
         std::memcpy(names + 4, first, 4);
       }},
      {"property names beyond their table",
       [](BankRecordTest& t) {
         auto* table = const_cast<uint8_t*>(QXGLAnim::ReadPointer(t.Record() + 8));
         uint32_t n = 0x10000000;
         std::memcpy(table, &n, 4);
       }},
  };
  for (const Damage& damage : damages) {
    // A fresh module each round keeps one damage from adding to the next, and the check passing
    // first shows that the later refusal comes from the damage.
    Load({"a", "b"}, {{"zyvflags", 2}});
    EXPECT_TRUE(Check()) << damage.what;
    damage.apply(*this);
    EXPECT_FALSE(Check()) << damage.what;
    AnimationBank_Construct(bank, loader.get(), "bank");
    EXPECT_EQ(AnimBank_GetCount(bank), 0) << damage.what;
    EXPECT_EQ(AnimBank_FindIndex(bank, "a"), -1) << damage.what;
    EXPECT_EQ(AnimBank_GetPropertyNames(bank), nullptr) << damage.what;
  }
}

// A record written by hand whose one name runs to the end of the bytes.
TEST(BankRecordCheckTest, ANameWithoutItsTerminatorIsRefused) {
  std::vector<uint32_t> words(10, 0);
  auto address = [&](size_t word) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&words[word])); };
  words[1] = 1;            // one animation
  words[3] = address(5);   // its block address
  words[4] = address(6);   // its name address
  words[5] = address(7);   // the block
  words[6] = address(8);   // the name
  std::memcpy(&words[8], "abcd", 4);
  const auto* bytes = reinterpret_cast<const uint8_t*>(words.data());
  // The name starts at word 8, byte 32, and "abcd" fills bytes 32 to 35, so its terminator is byte
  // 36, the first of word 9. A span of 36 stops just before it and 37 includes it. At 19 bytes
  // even the five-word record, 20 bytes, does not fit.
  EXPECT_FALSE(QXGLAnim::AnimationBank_Check(words.data(), QXGLAnim::SpanBounds(bytes, 36), "hand"));
  EXPECT_TRUE(QXGLAnim::AnimationBank_Check(words.data(), QXGLAnim::SpanBounds(bytes, 37), "hand"));
  EXPECT_FALSE(QXGLAnim::AnimationBank_Check(words.data(), QXGLAnim::SpanBounds(bytes, 19), "hand"));
}

}  // namespace
