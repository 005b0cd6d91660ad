#pragma once
// Four-character codes: tables, fields and indexes are named by a 32-bit code
// whose first character is the most significant byte. Codes are stored
// little-endian, so the bytes in memory spell the name backwards: the code
// written 'KSTL' in a statement is the table whose stored name reads LTSK.

#include <cstddef>
#include <cstdint>
#include <string_view>

using TdbCode = uint32_t;

// The code of a name as written in a statement text ("KSTL" gives LTSK's code).
constexpr TdbCode TDB_Code(const char (&written)[5]) {
  return (TdbCode(uint8_t(written[0])) << 24) | (TdbCode(uint8_t(written[1])) << 16) |
         (TdbCode(uint8_t(written[2])) << 8) | TdbCode(uint8_t(written[3]));
}

// The code of a name as stored (its bytes in memory order): "LTSK" gives the same
// code as TDB_Code("KSTL").
constexpr TdbCode TDB_StoredCode(const char (&stored)[5]) {
  return TdbCode(uint8_t(stored[0])) | (TdbCode(uint8_t(stored[1])) << 8) |
         (TdbCode(uint8_t(stored[2])) << 16) | (TdbCode(uint8_t(stored[3])) << 24);
}
// The same for a name read from text: its first four characters, a shorter one
// padded with zero bytes.
constexpr TdbCode TDB_StoredCode(std::string_view stored) {
  TdbCode code = 0;
  for (size_t i = 0; i < 4 && i < stored.size(); ++i) code |= TdbCode(uint8_t(stored[i])) << (8 * i);
  return code;
}

// The stored spelling of a code for debug prints: four characters and a zero.
struct TdbCodeText {
  char text[5];
};
constexpr TdbCodeText TDB_CodeText(TdbCode code) {
  TdbCodeText out{};
  for (int i = 0; i < 4; ++i) {
    const char c = char((code >> (8 * i)) & 0xFF);
    out.text[i] = (c >= 0x20 && c < 0x7F) ? c : '?';
  }
  return out;
}

// A code that names nothing: the end of field lists, names a statement could not read.
constexpr TdbCode TDB_NO_CODE = 0xFFFFFFFFu;
