#pragma once
// Messages of the message port, packed back to back in one block:
//
//   kind          1 byte
//   count         1 byte: number of values
//   small values  min(count, 2) bytes: the first two values, one byte each
//   large values  4 x (count - 2) bytes: the others, 32-bit little-endian
//   string count  1 byte
//   strings       zero-terminated texts
//
// A message is at most 50 bytes. A receiver accepts at most 9 values and 9
// strings a message, and a block whose last message ends exactly at its end.

#include <cstdint>

constexpr int NETMSG_MAX_BYTES = 50;
constexpr int NETMSG_MAX_VALUES = 9;
constexpr int NETMSG_MAX_STRINGS = 9;

struct NetMessage {
  uint8_t kind = 0;
  int count = 0;
  int32_t values[NETMSG_MAX_VALUES] = {};
  int stringCount = 0;
  const char* strings[NETMSG_MAX_STRINGS] = {};  // into the block it was read from
};

// Writes the message into out (NETMSG_MAX_BYTES); its length, or -1 (reported)
// when a small value is outside 0-255, a count is too large or the message
// does not fit.
int NETMSG_Encode(const NetMessage& message, uint8_t* out);

using NetMessageHandler = void (*)(void* context, const NetMessage& message);
// Checks the whole block first, then hands each message to handler; false
// (reported) and no message handed on when the block breaks the format.
bool NETMSG_Decode(const uint8_t* block, int size, NetMessageHandler handler, void* context);
