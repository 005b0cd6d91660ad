/*
 * Reduces a name to a 32-bit hash that ignores ASCII case, and can turn that hash into four
 * printable characters.
 */
#include "platform/text/name_hash.h"

#include <cstring>

namespace {

constexpr char kAlphabet[] = " abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789_";
// 64 characters and the terminator, so byte & 63 is a valid index.
static_assert(sizeof(kAlphabet) == 65);

}  // namespace

uint32_t NameHash(const char* name) {
  uint32_t hash = 0xFFFFFFFF;
  if (!name) return hash;
  for (const unsigned char* byte = reinterpret_cast<const unsigned char*>(name); *byte; ++byte) {
    uint32_t value = (*byte >= 'a' && *byte <= 'z') ? *byte - ('a' - 'A') : *byte;
    // Wraps modulo 2^32: "a" and "A" both give -33 + 65 = 32.
    hash = hash * 33 + value;
  }
  return hash;
}

uint32_t NameHashToText(const char* name) {
  uint32_t hash = NameHash(name);
  uint32_t text = 0;
  for (int i = 0; i < 4; ++i) {
    uint8_t byte = static_cast<uint8_t>(hash >> (8 * i));
    if (byte == 0 || !std::memchr(kAlphabet, byte, sizeof(kAlphabet) - 1)) byte = kAlphabet[byte & 63];
    text |= uint32_t{byte} << (8 * i);
  }
  return text;
}
