#pragma once
// The tag lists of bank patches and stream headers.
//
// 0xFC is padding; 0xFD stands alone; 0xFE and 0xFF are markers (a bank's
// patch ends a region at 0xFE and the patch at 0xFF, a stream header ends at
// 0xFF); any other byte is a tag, then a length byte (0xFF: a 4-byte
// big-endian length follows) and the value. Values of 1..4 bytes are read as
// big-endian integers, sign-extended below 4 bytes.

#include <cstdint>

struct SndTag {
  uint8_t tag;
  uint32_t length;
  uint32_t at;     // the value's offset in the list's bytes
  int32_t value;   // the integer of a 1- to 4-byte value, else 0
};

enum class SndTagStep { kTag, kMarker, kError };

class SndTagReader {
 public:
  SndTagReader(const uint8_t* bytes, uint32_t size, uint32_t at) : bytes_(bytes), size_(size), at_(at) {}
  // The next tag with its value (kTag), a marker 0xFE or 0xFF in tag->tag
  // (kMarker), or kError with the reason in *error when the list runs past
  // its bytes.
  SndTagStep Next(SndTag* tag, const char** error);
  uint32_t position() const { return at_; }

 private:
  const uint8_t* bytes_;
  uint32_t size_;
  uint32_t at_;
};
