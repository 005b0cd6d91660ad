#pragma once
// Little-endian words appended to the arena files the writers build, and the
// text sources' line-numbered errors.

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tools::arena_bytes {

inline void Put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

inline void PutFloat(std::vector<uint8_t>& out, float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  Put32(out, bits);
}

inline bool Fail(int line, const std::string& message, std::string* error) {
  *error = "line " + std::to_string(line) + ": " + message;
  return false;
}

}  // namespace tools::arena_bytes
