/*
 * Checks the conversions between address text and stored socket addresses, and the comparisons of
 * addresses and of text. Several outputs are filled with other values before the call, so that a
 * part the function fails to write shows up as a leftover.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "net/socket/address.h"

using namespace sootwire;

TEST(ParseAddressText, AnswersWhatTheTextHolds) {
  struct Case {
    const char* text;
    bool askSecond;
    int result;
    uint32_t address;
    uint32_t port;
    uint32_t second;
  } cases[] = {
      {"10.0.0.1:3658", false, 3, 0x0A000001, 3658, 0},
      {":3658", false, 2, 0, 3658, 0},
      {"10.0.0.1", false, 1, 0x0A000001, 0, 0},
      {"10.0.0.1:3658:3659", true, 7, 0x0A000001, 3658, 3659},
      {"10.0.0.1:3658:3659", false, 3, 0x0A000001, 3658, 0},
      {" \t192.168.1.20:80", false, 3, 0xC0A80114, 80, 0},
      {"", false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    // No expected value is 99, so a part missing from the text must be written as 0, not left
    // alone.
    uint32_t address = 99, port = 99, second = 99;
    EXPECT_EQ(ParseAddressText(&address, &port, c.askSecond ? &second : nullptr, c.text), c.result) << c.text;
    EXPECT_EQ(address, c.address) << c.text;
    EXPECT_EQ(port, c.port) << c.text;
    if (c.askSecond) {
      EXPECT_EQ(second, c.second) << c.text;
    }
  }
}

TEST(ParseSocketAddress, StoresAddressAndPortBigEndian) {
  SockAddr address{};
  EXPECT_EQ(ParseSocketAddress(&address, "127.0.0.1:3658"), 3);
  EXPECT_EQ(address.family, 2);
  const uint8_t expected[8] = {0x0E, 0x4A, 127, 0, 0, 1};
  // 3658 is 0x0E4A, high byte first. The six bytes run from the port into the address, so the
  // address must follow the port directly.
  EXPECT_EQ(std::memcmp(address.port, expected, 6), 0);
}

TEST(FormatDotted, RefusesBuffersShorterThanSixteenBytes) {
  const uint8_t address[4] = {192, 168, 100, 200};
  char text[16];
  std::strcpy(text, "junk");
  // The longest dotted text has 15 characters plus the terminator. A buffer of 15 is refused, yet
  // its old text is cleared.
  EXPECT_EQ(FormatDotted(address, text, 15), nullptr);
  EXPECT_STREQ(text, "");
  EXPECT_EQ(FormatDotted(address, text, 0), nullptr);
  EXPECT_EQ(FormatDotted(address, text, 16), text);
  EXPECT_STREQ(text, "192.168.100.200");
}

TEST(ParseDotted, TakesEachNumberModulo256AndZeroesMalformedText) {
  uint8_t address[4] = {9, 9, 9, 9};
  EXPECT_EQ(ParseDotted(address, "1.2.3.300"), 0);
  const uint8_t wrapped[4] = {1, 2, 3, 44};
  EXPECT_EQ(std::memcmp(address, wrapped, 4), 0);
  for (const char* bad : {"1.2.3", "1.2.3.4.5", "a.b.c.d", "1..2.3", "1.2.3.4x"}) {
    // Refilled for each text, since the zeros left by the previous one would hide a missing write.
    std::memset(address, 9, 4);
    EXPECT_EQ(ParseDotted(address, bad), -1) << bad;
    const uint8_t zero[4] = {};
    EXPECT_EQ(std::memcmp(address, zero, 4), 0) << bad;
  }
}

TEST(CompareSocketAddress, ComparesFamilyPortAndAddressButNotThePadding) {
  SockAddr a{}, b{};
  ParseSocketAddress(&a, "10.1.2.3:500");
  ParseSocketAddress(&b, "10.1.2.3:500");
  b.zero[0] = 0x55;  // a receive stamp
  EXPECT_EQ(CompareSocketAddress(&a, &b), 0);
  ParseSocketAddress(&b, "10.1.2.3:501");
  EXPECT_NE(CompareSocketAddress(&a, &b), 0);
  b = a;
  b.family = 23;
  EXPECT_NE(CompareSocketAddress(&a, &b), 0);
}

TEST(TextCompare, FoldsOnlyAsciiCapitals) {
  EXPECT_EQ(TextCompareNoCase("LocalHost", "localhost"), 0);
  // In Latin-1 these are a capital and its small letter, 0x20 apart like the ASCII pairs, yet they
  // must stay different.
  EXPECT_NE(TextCompareNoCase("\xC9", "\xE9"), 0);
  EXPECT_LT(TextCompareNoCase("abc", "abd"), 0);
  EXPECT_EQ(TextCompare("abcX", "abcY", 3), 0);
  EXPECT_NE(TextCompare("abcX", "abcY", 4), 0);
  EXPECT_EQ(TextCompare("same", "same", -1), 0);
}
