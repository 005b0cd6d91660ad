#pragma once
// Packages for the engine's tests, written with fnggen's library, and
// patches of their bytes for the hostile-input rows.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "fnggen/fng_package.h"
#include "lib/cmn/feng/fe_response.h"
#include "lib/cmn/feng/fe_script.h"

namespace fefix {

using fnggen::FngKey;
using fnggen::FngObject;
using fnggen::FngPackage;
using fnggen::FngScript;
using fnggen::FngTrack;

inline uint32_t FloatBits(float f) {
  uint32_t w;
  std::memcpy(&w, &f, 4);
  return w;
}

// An image object's property words: white with the alpha, at the position.
inline std::vector<uint32_t> ImageProps(float x, float y, float z, int32_t alpha = 255) {
  std::vector<uint32_t> p = {255, 255, 255, static_cast<uint32_t>(alpha)};
  for (float v : {0.0f, 0.0f, 0.0f, x, y, z, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f, 1.0f})
    p.push_back(FloatBits(v));
  return p;
}

inline FngObject Image(uint32_t id, const std::string& name, float z, int32_t alpha = 255) {
  FngObject o;
  o.kind = 1;
  o.id = id;
  o.name = name;
  o.props = ImageProps(0.0f, 0.0f, z, alpha);
  return o;
}

inline FngObject Group(uint32_t id, const std::string& name, float z, int32_t alpha = 255) {
  FngObject o = Image(id, name, z, alpha);
  o.kind = 5;
  o.props.resize(17);
  return o;
}

inline FngKey Key(int32_t time, std::initializer_list<uint32_t> words) {
  FngKey k;
  k.time = time;
  size_t i = 0;
  for (uint32_t w : words) k.words[i++] = w;
  return k;
}

inline FngScript Script(const std::string& name, uint32_t length, uint32_t flags = 0) {
  FngScript s;
  s.name = name;
  s.id = fnggen::FngHash(name);
  s.length = length;
  s.flags = flags;
  return s;
}

inline std::vector<uint8_t> Write(const FngPackage& p) { return fnggen::FngWrite(p); }

inline uint32_t Le32(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 | static_cast<uint32_t>(b[at + 2]) << 16 |
         static_cast<uint32_t>(b[at + 3]) << 24;
}
inline void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
inline void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v) {
  b[at] = static_cast<uint8_t>(v);
  b[at + 1] = static_cast<uint8_t>(v >> 8);
}

// The offset of the first occurrence of the bytes (tags and record heads).
inline size_t Find(const std::vector<uint8_t>& b, const std::vector<uint8_t>& pattern) {
  for (size_t at = 0; at + pattern.size() <= b.size(); ++at)
    if (std::memcmp(b.data() + at, pattern.data(), pattern.size()) == 0) return at;
  ADD_FAILURE() << "pattern not in the image";
  return 0;
}
inline std::vector<uint8_t> Tag(const char* text, size_t n = 4) { return std::vector<uint8_t>(text, text + n); }

// Adds bytes at the end of an outer chunk of the chunk section, fixing its
// size and the section's.
inline void GrowChunk(std::vector<uint8_t>& b, uint32_t tag, size_t extra) {
  size_t at = 8;
  while (at + 8 <= b.size() && Le32(b, at) != tag) at += 8 + Le32(b, at + 4);
  ASSERT_LE(at + 8, b.size());
  const size_t end = at + 8 + Le32(b, at + 4);
  b.insert(b.begin() + static_cast<std::ptrdiff_t>(end), extra, 0);
  Put32(b, at + 4, Le32(b, at + 4) + static_cast<uint32_t>(extra));
  Put32(b, 4, Le32(b, 4) + static_cast<uint32_t>(extra));
}

// The engine's pooled records in use: a refused load must leave them as it found them.
struct PoolCounts {
  uint32_t scripts = FEScript_PoolUsed(), keys = FEKey_PoolUsed(), responses = FEMessageResponse_PoolUsed();
  bool operator==(const PoolCounts&) const = default;
};

}  // namespace fefix
