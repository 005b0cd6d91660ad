#include "platform/runtime/crc32.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(Crc32, KnownValues) {
  struct Case {
    const char* text;
    int32_t length;
    uint32_t crc;
  };
  const Case cases[] = {
      {"123456789", 9, 0x74527081},
      {"abcd", 4, 0x61626364},
      {"abc", 3, 0},
      {"", 0, 0},
      {"abcd", -1, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(CRC32_compute(c.text, c.length), c.crc) << c.text;
}

// The other form of the check value: CRC-32/BZIP2 of all but the last four
// bytes (bit by bit, no table), XORed with the last four read big-endian.
uint32_t bzip2OfHeadXorTail(const uint8_t* bytes, int length) {
  uint32_t crc = 0xFFFFFFFF;
  for (int i = 0; i < length - 4; ++i) {
    crc ^= static_cast<uint32_t>(bytes[i]) << 24;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
  }
  const uint8_t* last = bytes + length - 4;
  uint32_t tail = static_cast<uint32_t>(last[0]) << 24 | last[1] << 16 | last[2] << 8 | last[3];
  return ~crc ^ tail;
}

TEST(Crc32, EqualsTheBzip2FormOverEveryLength) {
  uint8_t bytes[300];
  for (int i = 0; i < 300; ++i) bytes[i] = static_cast<uint8_t>(i * 37 + 11);
  for (int length = 4; length <= 300; ++length)
    ASSERT_EQ(CRC32_compute(bytes, length), bzip2OfHeadXorTail(bytes, length)) << length;
}

}  // namespace
