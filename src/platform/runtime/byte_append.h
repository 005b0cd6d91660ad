#pragma once
// Little-endian words appended to a growing byte buffer: the writers of the
// project's file formats. PutLE16/PutLE32 write at a place already there.

#include <cstdint>
#include <vector>

#include "platform/runtime/byte_cursor.h"

inline void AppendLE16(std::vector<uint8_t>* out, uint32_t value) {
  out->resize(out->size() + 2);
  PutLE16(out->data() + out->size() - 2, value);
}
inline void AppendLE32(std::vector<uint8_t>* out, uint32_t value) {
  out->resize(out->size() + 4);
  PutLE32(out->data() + out->size() - 4, value);
}
