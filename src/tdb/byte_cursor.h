#pragma once
// Bounded access to byte spans for the image code: a reader that checks every
// read against the bytes left (a read that does not fit takes nothing, yields 0
// and marks the cursor failed, so a reader may test ok() once after a run of
// reads), and a writer that counts the bytes of an image and stores them only
// while the caller's buffer has room.

#include <cstddef>
#include <cstdint>
#include <cstring>

class TdbByteCursor {
 public:
  TdbByteCursor() = default;
  TdbByteCursor(const void* data, size_t size) : bytes(static_cast<const uint8_t*>(data)), length(data ? size : 0) {}

  size_t size() const { return length; }
  size_t position() const { return at; }
  size_t remaining() const { return length - at; }
  bool ok() const { return !failed; }

  bool skip(size_t count) {
    if (count > remaining()) return refuse();
    at += count;
    return true;
  }
  // Copies the next count bytes; false (and nothing copied) when fewer are left.
  bool read(void* destination, size_t count) {
    if (count > remaining()) return refuse();
    if (count) std::memcpy(destination, bytes + at, count);
    at += count;
    return true;
  }
  uint8_t u8() {
    uint8_t value = 0;
    read(&value, 1);
    return value;
  }
  uint16_t le16() {
    uint8_t b[2] = {};
    read(b, 2);
    return uint16_t(b[0] | b[1] << 8);
  }
  uint32_t le32() {
    uint8_t b[4] = {};
    read(b, 4);
    return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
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

class TdbByteSink {
 public:
  // No buffer: only counts.
  TdbByteSink() = default;
  TdbByteSink(void* buffer, size_t capacity) : bytes(static_cast<uint8_t*>(buffer)), room(buffer ? capacity : 0) {}

  size_t size() const { return at; }
  // Whether every byte written so far went into the buffer.
  bool fits() const { return at <= room; }

  void write(const void* source, size_t count) {
    if (bytes && count && at <= room && count <= room - at) std::memcpy(bytes + at, source, count);
    at += count;
  }
  void zeros(size_t count) {
    static const uint8_t none[64] = {};
    while (count) {
      const size_t part = count < sizeof none ? count : sizeof none;
      write(none, part);
      count -= part;
    }
  }
  void u8(uint8_t value) { write(&value, 1); }
  void le16(uint16_t value) {
    const uint8_t b[2] = {uint8_t(value), uint8_t(value >> 8)};
    write(b, 2);
  }
  void le32(uint32_t value) {
    const uint8_t b[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16), uint8_t(value >> 24)};
    write(b, 4);
  }
  // The bytes written from start on, when they all went into the buffer.
  const uint8_t* written(size_t start) const { return bytes && fits() ? bytes + start : nullptr; }

 private:
  uint8_t* bytes = nullptr;
  size_t room = 0;
  size_t at = 0;
};
