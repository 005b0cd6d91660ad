#pragma once
// A bounded reader over a span of bytes, used by every reader of outside
// input (packed data, archives, settings files, shapes, fonts, database
// images). Every read is checked
// against the bytes left: a read that does not fit takes nothing, yields 0 or
// null and marks the cursor failed, so a forgotten check cannot read past the
// end, and a reader may test ok() once after a run of reads.

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteCursor {
 public:
  ByteCursor() = default;
  ByteCursor(const void* data, size_t size)
      : bytes(static_cast<const uint8_t*>(data)), length(data ? size : 0) {}

  size_t size() const { return length; }
  size_t position() const { return at; }
  size_t remaining() const { return length - at; }
  bool ok() const { return !failed; }
  bool atEnd() const { return at == length; }
  // Marks the cursor failed (a reader that found a value it refuses).
  void fail() { failed = true; }

  // Moves to an absolute position; false (and failed) past the end.
  bool seek(size_t position) {
    if (position > length) return refuse();
    at = position;
    return true;
  }
  bool skip(size_t count) {
    if (count > remaining()) return refuse();
    at += count;
    return true;
  }

  // The next count bytes, or null when fewer are left.
  const uint8_t* take(size_t count) {
    if (count > remaining()) {
      refuse();
      return nullptr;
    }
    const uint8_t* start = bytes + at;
    at += count;
    return start;
  }
  // The next count bytes without moving, or null (the cursor stays sound).
  const uint8_t* peek(size_t count) const { return count <= remaining() ? bytes + at : nullptr; }

  uint8_t u8() {
    const uint8_t* p = take(1);
    return p ? p[0] : 0;
  }
  // A big-endian number of width 1..8 bytes; 0 for other widths.
  uint64_t be(int width) {
    if (width < 1 || width > 8) {
      refuse();
      return 0;
    }
    const uint8_t* p = take(static_cast<size_t>(width));
    if (!p) return 0;
    uint64_t value = 0;
    for (int i = 0; i < width; ++i) value = value << 8 | p[i];
    return value;
  }
  uint32_t be16() { return static_cast<uint32_t>(be(2)); }
  uint32_t be24() { return static_cast<uint32_t>(be(3)); }
  uint32_t be32() { return static_cast<uint32_t>(be(4)); }
  // Little-endian numbers (the shape, font and database image formats).
  uint16_t le16() {
    const uint8_t* p = take(2);
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
  }
  uint32_t le32() {
    const uint8_t* p = take(4);
    return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                   static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24
             : 0;
  }
  // Copies the next count bytes; false (and nothing copied) when fewer are left.
  bool read(void* destination, size_t count) {
    const uint8_t* p = take(count);
    if (!p) return false;
    if (count) std::memcpy(destination, p, count);
    return true;
  }

  // A NUL-terminated text that lies wholly in the span; the cursor moves past
  // its terminator. Null (and failed) when no terminator is left.
  const char* cstring() {
    const void* end = peek(0) ? std::memchr(bytes + at, 0, remaining()) : nullptr;
    if (!end) {
      refuse();
      return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(bytes + at);
    at = static_cast<size_t>(static_cast<const uint8_t*>(end) - bytes) + 1;
    return text;
  }

 private:
  bool refuse() {
    failed = true;
    return false;
  }

  const uint8_t* bytes = nullptr;
  size_t length = 0;
  size_t at = 0;
  bool failed = false;
};

// Little-endian words at a place the caller has bounded already (slots,
// datagrams, checked images); a ByteCursor where it has not.
inline uint32_t GetLE16(const uint8_t* at) { return static_cast<uint32_t>(at[0] | at[1] << 8); }
inline uint32_t GetLE32(const uint8_t* at) {
  return static_cast<uint32_t>(at[0]) | static_cast<uint32_t>(at[1]) << 8 | static_cast<uint32_t>(at[2]) << 16 |
         static_cast<uint32_t>(at[3]) << 24;
}
inline void PutLE16(uint8_t* at, uint32_t value) {
  at[0] = static_cast<uint8_t>(value);
  at[1] = static_cast<uint8_t>(value >> 8);
}
inline void PutLE32(uint8_t* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(value >> (8 * i));
}
