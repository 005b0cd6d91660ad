// The message port's message format: lengths of encoded messages and the
// checks a received block passes before any message is handed on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/play/message_port.h"

namespace {

// Handler that NETMSG_Decode calls for a message, with the test's vector as its context. It
// flattens the message to text, the kind, then the values, then the strings in quotes, so one
// vector comparison checks content and order, and an empty vector proves that nothing was handed
// on.
void collect(void* context, const NetMessage& message) {
  auto* seen = static_cast<std::vector<std::string>*>(context);
  std::string entry = std::to_string(message.kind);
  for (int i = 0; i < message.count; ++i) entry += " " + std::to_string(message.values[i]);
  for (int i = 0; i < message.stringCount; ++i) entry += std::string(" '") + message.strings[i] + "'";
  seen->push_back(entry);
}

TEST(MessagePort, ThreeValuesAndAStringTakeTheirFixedLength) {
  NetMessage message;
  message.kind = 6;
  message.count = 3;
  message.values[0] = 1;
  message.values[1] = 200;
  message.values[2] = -70000;
  message.stringCount = 1;
  message.strings[0] = "Erik";
  uint8_t bytes[NETMSG_MAX_BYTES];
  const int length = NETMSG_Encode(message, bytes);
  // Kind and value count take a byte each, the first two values a byte each, the third four bytes,
  // the string count one, and "Erik" five with its terminator: 14 in all.
  EXPECT_EQ(length, 1 + 1 + 2 + 4 + 1 + 5);
  std::vector<std::string> seen;
  ASSERT_TRUE(NETMSG_Decode(bytes, length, collect, &seen));
  EXPECT_EQ(seen, std::vector<std::string>{"6 1 200 -70000 'Erik'"});
}

TEST(MessagePort, EncodingRefusesWhatTheFormatCannotCarry) {
  uint8_t bytes[NETMSG_MAX_BYTES];
  NetMessage bigSmall;
  bigSmall.count = 2;
  // The second value travels in a single byte, and 256 is the first number that does not fit.
  bigSmall.values[1] = 256;
  EXPECT_EQ(NETMSG_Encode(bigSmall, bytes), -1);
  NetMessage longText;
  const std::string text(47, 't');  // 1 + 1 + 1 + 48 bytes
  longText.stringCount = 1;
  longText.strings[0] = text.c_str();
  EXPECT_EQ(NETMSG_Encode(longText, bytes), -1);
  // One character fewer leaves 46 and a terminator: 3 + 47 fills NETMSG_MAX_BYTES exactly.
  longText.strings[0] = text.c_str() + 1;
  EXPECT_EQ(NETMSG_Encode(longText, bytes), NETMSG_MAX_BYTES);
}

TEST(MessagePort, HostileBlocksAreDroppedWhole) {
  // The ten strings are complete, each an empty text with its terminator, which leaves only their
  // count to refuse.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> blocks = {
      {"empty", {}},
      {"kind only", {3}},
      {"ten values", {3, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"large value cut", {3, 3, 1, 2, 9, 9, 0}},
      {"no string count", {3, 1, 7}},
      {"ten strings", {3, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"string runs past the end", {3, 0, 1, 'a', 'b'}},
      {"second message cut", {3, 0, 0, 4}},
      {"byte left over", {3, 1, 5, 0, 9}}};
  for (const auto& [name, block] : blocks) {
    SCOPED_TRACE(name);
    std::vector<std::string> seen;
    EXPECT_FALSE(NETMSG_Decode(block.data(), static_cast<int>(block.size()), collect, &seen));
    // In "second message cut" the first message, 3 0 0, is whole, yet it must not arrive: the
    // block is checked to its end before the first call.
    EXPECT_TRUE(seen.empty());
  }
  // Bytes 3 1 5 0 are kind 3 with the value 5 and no string; 4 0 2 'a' 0 0 is kind 4 with no value
  // and the strings "a" and "".
  const std::vector<uint8_t> two = {3, 1, 5, 0, 4, 0, 2, 'a', 0, 0};
  std::vector<std::string> seen;
  EXPECT_TRUE(NETMSG_Decode(two.data(), static_cast<int>(two.size()), collect, &seen));
  EXPECT_EQ(seen, (std::vector<std::string>{"3 5", "4 'a' ''"}));
}

}  // namespace
