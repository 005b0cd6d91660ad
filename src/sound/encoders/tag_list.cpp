/*
 * Appends tagged entries to a growing byte vector; PutBig32 overwrites four bytes that must
 * already be there.
 */
#include "sound/encoders/tag_list.h"

namespace sndgen {

void PutBig32(std::vector<uint8_t>& out, size_t at, int32_t value) {
  for (size_t i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (24 - 8 * i));
}

size_t AppendIntTag(std::vector<uint8_t>& out, uint8_t tag, int32_t value) {
  out.push_back(tag);
  out.push_back(4);
  out.resize(out.size() + 4);
  PutBig32(out, out.size() - 4, value);
  return out.size() - 4;
}

void AppendDataTag(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& data) {
  out.push_back(tag);
  // Lengths up to 254 take one byte. 255 needs the long form, FF 00 00 00 FF, since 0xFF alone
  // marks it.
  if (data.size() < 0xFF) {
    out.push_back(static_cast<uint8_t>(data.size()));
  } else {
    out.push_back(0xFF);
    out.resize(out.size() + 4);
    PutBig32(out, out.size() - 4, static_cast<int32_t>(data.size()));
  }
  out.insert(out.end(), data.begin(), data.end());
}

}  // namespace sndgen
