#pragma once
// The writer of the image code: it counts the bytes of an image and stores them
// only while the caller's buffer has room. Images are read with the platform's
// bounded ByteCursor.

#include <cstddef>
#include <cstdint>
#include <cstring>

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
