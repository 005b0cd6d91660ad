#pragma once
// Little-endian numbers through a ByteCursor (the shape and font formats):
// 0 when they do not fit, the cursor then failed.

#include <cstdint>

#include "platform/byte_cursor.h"

inline uint16_t le16(ByteCursor& cursor) {
  const uint8_t* p = cursor.take(2);
  return p ? static_cast<uint16_t>(p[0] | p[1] << 8) : 0;
}

inline uint32_t le32(ByteCursor& cursor) {
  const uint8_t* p = cursor.take(4);
  return p ? static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
                 static_cast<uint32_t>(p[3]) << 24
           : 0;
}
