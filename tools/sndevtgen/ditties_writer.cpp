/*
 * Serialises song position lists and song texts as little-endian words and fixed-width text
 * fields, each file starting with a zero word and a count.
 */
#include "sndevtgen/ditties_writer.h"

#include <algorithm>
#include <cstring>

#include "platform/runtime/byte_cursor.h"

namespace sndevtgen {
namespace {

void putWord(std::vector<uint8_t>* out, uint32_t value) {
  out->resize(out->size() + 4);
  PutLE32(out->data() + out->size() - 4, value);
}

// The zeroed field keeps its last byte 0: a 70-character text is cut to 63.
void putText(std::vector<uint8_t>* out, const std::string& text) {
  uint8_t field[64] = {};
  std::memcpy(field, text.data(), std::min<size_t>(text.size(), 63));
  out->insert(out->end(), field, field + 64);
}

}  // namespace

// All sizes precede all positions: {5} and {7, 9} give 0, 2, 1, 2, 5, 7, 9.
std::vector<uint8_t> WriteDittyList(const std::vector<std::vector<uint32_t>>& lists) {
  std::vector<uint8_t> out;
  putWord(&out, 0);
  putWord(&out, static_cast<uint32_t>(lists.size()));
  for (const std::vector<uint32_t>& list : lists) putWord(&out, static_cast<uint32_t>(list.size()));
  for (const std::vector<uint32_t>& list : lists)
    for (uint32_t position : list) putWord(&out, position);
  return out;
}

// Each entry takes 4 + 3 * 64 = 196 bytes.
std::vector<uint8_t> WriteDittyTexts(const std::vector<DittyText>& texts) {
  std::vector<uint8_t> out;
  putWord(&out, 0);
  putWord(&out, static_cast<uint32_t>(texts.size()));
  for (const DittyText& text : texts) {
    putWord(&out, text.key);
    putText(&out, text.group);
    putText(&out, text.song);
    putText(&out, text.album);
  }
  return out;
}

}  // namespace sndevtgen
