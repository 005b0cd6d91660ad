#pragma once
// The transport's address and text helpers: dotted IPv4 texts, "address:port"
// texts with an optional second port, socket address comparison and byte order.

#include <cstdint>

#include "net/socket/sootwire.h"

namespace sootwire {

// Four dotted decimal numbers (each modulo 256) into address; 0, or -1 with
// the address zeroed for a malformed text.
int ParseDotted(uint8_t address[4], const char* text);
// The address as dotted decimal into text; null when size is 0 or less, and
// an empty text with null when size is below 16.
char* FormatDotted(const uint8_t address[4], char* text, int size);
// An address (first typed byte highest) and ports from "a.b.c.d:port[:port]";
// 1 for an address, 2 for a ":" alone, 3 for both, plus 4 for a second port
// when secondPort is given.
int ParseAddressText(uint32_t* address, uint32_t* port, uint32_t* secondPort, const char* text);
// An IPv4 socket address from the text; answers ParseAddressText's result.
int ParseSocketAddress(SockAddr* address, const char* text);
// 0 when the two addresses are the same (family, port and address for IPv4).
int CompareSocketAddress(const SockAddr* a, const SockAddr* b);
int TextCompare(const char* a, const char* b, int length);
int TextCompareNoCase(const char* a, const char* b);

inline uint16_t Swap16(uint16_t value) { return static_cast<uint16_t>(value << 8 | value >> 8); }
inline uint32_t Swap32(uint32_t value) {
  return value >> 24 | (value >> 8 & 0xFF00u) | (value << 8 & 0xFF0000u) | value << 24;
}
// A port as stored in a socket address (big-endian).
inline uint16_t AddressPort(const SockAddr& address) {
  return static_cast<uint16_t>(address.port[0] << 8 | address.port[1]);
}
// The receive time a received datagram's source address carries.
inline uint32_t ReceiveStamp(const SockAddr& source) {
  return static_cast<uint32_t>(source.zero[0]) << 24 | static_cast<uint32_t>(source.zero[1]) << 16 |
         static_cast<uint32_t>(source.zero[2]) << 8 | source.zero[3];
}
// The local address a received datagram arrived at (zero when not known).
inline const uint8_t* ArrivalAddress(const SockAddr& source) { return source.zero + 4; }
inline void SetAddressPort(SockAddr* address, uint32_t port) {
  address->port[0] = static_cast<uint8_t>(port >> 8);
  address->port[1] = static_cast<uint8_t>(port);
}

}  // namespace sootwire
