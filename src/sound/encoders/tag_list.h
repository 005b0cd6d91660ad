#pragma once
// Tag-list entries of the sound headers (sample blocks, stream headers): a
// tag with a 4-byte big-endian value, or a tag with a data value (a length
// byte, or 0xFF and a 4-byte big-endian length).

#include <cstddef>
#include <cstdint>
#include <vector>

namespace sndgen {

// Returns the place of the value, for a later fix-up.
size_t AppendIntTag(std::vector<uint8_t>& out, uint8_t tag, int32_t value);
void AppendDataTag(std::vector<uint8_t>& out, uint8_t tag, const std::vector<uint8_t>& data);
// Writes value big-endian at out[at..at+3].
void PutBig32(std::vector<uint8_t>& out, size_t at, int32_t value);

}  // namespace sndgen
