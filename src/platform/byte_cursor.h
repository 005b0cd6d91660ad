#pragma once
// A bounded cursor over a span of bytes for the readers of outside input.
// Every read is checked against the bytes left: one that does not fit takes
// nothing, yields 0 or null and marks the cursor failed, so a reader may test
// ok() once after a run of reads. Little-endian numbers through le16/le32.

#include <cstddef>
#include <cstdint>
#include <cstring>

class ByteCursor {
 public:
  ByteCursor() = default;
  ByteCursor(const void* data, size_t size) : bytes(static_cast<const uint8_t*>(data)), length(data ? size : 0) {}

  size_t size() const { return length; }
  size_t position() const { return at; }
  size_t remaining() const { return length - at; }
  bool ok() const { return !failed; }
  bool atEnd() const { return at == length; }
  void fail() { failed = true; }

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
  // The next count bytes without moving, or null.
  const uint8_t* peek(size_t count) const { return count <= remaining() ? bytes + at : nullptr; }

  uint8_t u8() {
    const uint8_t* p = take(1);
    return p ? p[0] : 0;
  }
  uint16_t le16() {
    const uint8_t* p = take(2);
    return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
  }
  uint32_t le32() {
    const uint8_t* p = take(4);
    return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                   static_cast<uint32_t>(p[3]) << 24
             : 0;
  }

  // A NUL-terminated text lying wholly in the span; the cursor moves past its
  // terminator. Null (and failed) when no terminator is left.
  const char* cstring() {
    const void* end = remaining() ? std::memchr(bytes + at, 0, remaining()) : nullptr;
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
