/*
 * Turns typed IPv4 text into address bytes and ports, writes addresses back as text, and compares
 * addresses and strings. ParseDotted is strict and accepts four numbers with nothing after them,
 * while ParseAddressText takes what it finds and reports which parts were present.
 * ParseSocketAddress builds on the second one and spreads its 32-bit value over the bytes of a
 * socket address. Nothing is kept between calls.
 */
#include "net/socket/address.h"

#include <cstdio>
#include <cstring>

namespace sootwire {
namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Reads the digits at text into a port (kept to 32 bits); the position after them.
const char* readPort(const char* text, uint32_t* port) {
  uint32_t value = 0;
  for (; isDigit(*text); ++text) value = value * 10 + static_cast<uint32_t>(*text - '0');
  if (port) *port = value;
  return text;
}

}  // namespace

int ParseDotted(uint8_t address[4], const char* text) {
  uint8_t bytes[4] = {};
  const char* at = text;
  bool ok = at != nullptr;
  for (int i = 0; ok && i < 4; ++i) {
    if (i > 0 && *at++ != '.') ok = false;
    if (ok && !isDigit(*at)) ok = false;
    unsigned value = 0;
    for (int digits = 0; ok && isDigit(*at); ++at, ++digits) {
      // A tenth digit fails the text. Nine digits reach at most 999999999, which fits in 32 bits,
      // so the modulo below sees the number as typed.
      if (digits == 9) ok = false;
      value = value * 10 + static_cast<unsigned>(*at - '0');
    }
    bytes[i] = static_cast<uint8_t>(value % 256);
  }
  if (ok && *at != '\0') ok = false;
  if (!ok) {
    std::memset(address, 0, 4);
    return -1;
  }
  std::memcpy(address, bytes, 4);
  return 0;
}

char* FormatDotted(const uint8_t address[4], char* text, int size) {
  if (!text || size <= 0) return nullptr;
  if (size < 16) {
    text[0] = '\0';
    return nullptr;
  }
  std::snprintf(text, static_cast<size_t>(size), "%u.%u.%u.%u", address[0], address[1], address[2], address[3]);
  return text;
}

int ParseAddressText(uint32_t* address, uint32_t* port, uint32_t* secondPort, const char* text) {
  if (address) *address = 0;
  if (port) *port = 0;
  if (secondPort) *secondPort = 0;
  if (!text) return 0;
  while (*text >= 1 && *text <= 32) ++text;
  uint32_t value = 0;
  bool haveAddress = false;
  for (; isDigit(*text) || *text == '.'; ++text) {
    haveAddress = true;
    if (*text == '.')
      value <<= 8;
    else
      value = (value & ~0xFFu) + (value & 0xFFu) * 10 + static_cast<uint32_t>(*text - '0');
  }
  if (address) *address = value;
  while (*text && *text != ':') ++text;
  bool haveColon = *text == ':';
  int result = (haveAddress ? 1 : 0) + (haveColon ? 2 : 0);
  if (haveColon) {
    text = readPort(text + 1, port);
    if (secondPort && *text == ':') {
      readPort(text + 1, secondPort);
      result += 4;
    }
  }
  return result;
}

int ParseSocketAddress(SockAddr* address, const char* text) {
  *address = SockAddr{};
  address->family = host::kNetFamilyInet;
  uint32_t value = 0;
  uint32_t port = 0;
  int result = ParseAddressText(&value, &port, nullptr, text);
  SetAddressPort(address, port);
  for (int i = 0; i < 4; ++i) address->address[i] = static_cast<uint8_t>(value >> (24 - 8 * i));
  return result;
}

int CompareSocketAddress(const SockAddr* a, const SockAddr* b) {
  if (a->family != b->family) return a->family - b->family;
  const auto* left = reinterpret_cast<const uint8_t*>(a) + 2;
  const auto* right = reinterpret_cast<const uint8_t*>(b) + 2;
  // The family was compared above, so both pointers start after it. For IPv4 the port and address
  // take 2 + 4 = 6 bytes; the padding stays out because received addresses carry their receive
  // time there.
  size_t count = a->family == host::kNetFamilyInet ? 6 : 14;
  for (size_t i = 0; i < count; ++i)
    if (left[i] != right[i]) return left[i] - right[i];
  return 0;
}

int TextCompare(const char* a, const char* b, int length) {
  // A negative length sets no limit, and the loop then ends at the first difference or at a shared
  // terminator.
  for (int i = 0; length < 0 || i < length; ++i) {
    auto x = static_cast<uint8_t>(a[i]);
    auto y = static_cast<uint8_t>(b[i]);
    if (x != y) return x - y;
    if (x == 0) return 0;
  }
  return 0;
}

int TextCompareNoCase(const char* a, const char* b) {
  auto fold = [](char c) {
    auto u = static_cast<uint8_t>(c);
    return u >= 'A' && u <= 'Z' ? u + 32 : u;
  };
  for (;; ++a, ++b) {
    int x = fold(*a);
    int y = fold(*b);
    if (x != y || x == 0) return x - y;
  }
}

}  // namespace sootwire
