#include "modgen/anim_encoder.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace enc = modgen::anim;

uint16_t Half(const enc::Block& block, size_t at) { return static_cast<uint16_t>(block.bytes[at] | block.bytes[at + 1] << 8); }
uint32_t Word(const uint8_t* at) {
  uint32_t value;
  std::memcpy(&value, at, 4);
  return value;
}
float Float(const enc::Block& block, size_t at) {
  float value;
  std::memcpy(&value, &block.bytes[at], 4);
  return value;
}

TEST(AnimEncoderTest, AScalarStreamKeepsItsRangeAsBaseAndSpanAndItsAddressesAsOffsets) {
  // Two keys 1 and 3 of one track into float 8, one block of 2 keys.
  const enc::Block block = enc::ScalarStream({1, {10}}, {8}, {{1.0f}, {3.0f}});
  EXPECT_EQ(Half(block, 0), 21);
  EXPECT_EQ(Half(block, 12), 2);  // keys
  EXPECT_EQ(Half(block, 14), 1);  // tracks
  EXPECT_EQ(block.bytes[16], 1);
  EXPECT_EQ(Float(block, 20), 1.0f);  // base: the lowest value
  EXPECT_EQ(Float(block, 24), 2.0f);  // range
  EXPECT_EQ(Half(block, 32), 0);      // key 0 is the base
  ASSERT_EQ(block.addressFields, (std::vector<uint32_t>{4, 8}));
  // After the blocks (2 + 1 bytes, rounded to 4), the float index, then the frame number.
  const uint32_t indexes = Word(&block.bytes[4]), frames = Word(&block.bytes[8]);
  EXPECT_EQ(indexes, 36u);
  EXPECT_EQ(Half(block, indexes), 8);
  EXPECT_EQ(Half(block, frames), 10);

  std::vector<uint8_t> placed(block.bytes.size() + 8);
  uint8_t* at = enc::Place(block, placed.data());
  EXPECT_EQ(Word(at + 4), static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at)) + 36u);
}

TEST(AnimEncoderTest, AnglesMapMinusToPlusOneEightyOntoBytesAfterAFixedHeader) {
  const enc::Block block = enc::AngleTrack(2, 1, true, {-180, 0, 180});
  ASSERT_EQ(block.bytes.size(), 15u);
  EXPECT_EQ(block.bytes[8], 0x0A);  // looping, step bit 3
  EXPECT_EQ(block.bytes[12], 0);
  EXPECT_EQ(block.bytes[13], 128);
  EXPECT_EQ(block.bytes[14], 255);
}

TEST(AnimEncoderTest, ABankSectionRelocatesEveryAddressAndNamesItsRecord) {
  modgen::Module module;
  enc::AddBankModule(&module, ".anim", "bank", {{"b", enc::ScalarStream({}, {0}, {{1}})},
                                                {"a", enc::KeyFrameAnim({{2}}, {{1, 2, 3}})}});
  ASSERT_EQ(module.sections.size(), 1u);
  ASSERT_EQ(module.symbols.size(), 1u);
  EXPECT_EQ(modgen::storedName(module.symbols[0]), "__AnimationBank:::bank");
  // One index address in the stream (no frames), two blocks, two names, the two tables.
  EXPECT_EQ(module.sections[0].relocations.size(), 1u + 2 + 2 + 2);
  const uint8_t* record = module.sections[0].data.data() + module.symbols[0].value;
  EXPECT_EQ(Word(record + 4), 2u);
  const uint8_t* blocks = module.sections[0].data.data() + Word(record + 12);
  EXPECT_EQ(module.sections[0].data[Word(blocks)], 0);       // "a", the key frames, first
  EXPECT_EQ(module.sections[0].data[Word(blocks + 4)], 21);  // then "b"
  modgen::Written written;
  std::string error;
  EXPECT_TRUE(modgen::writeModule(module, &written, &error)) << error;
}

}  // namespace
