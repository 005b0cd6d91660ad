#pragma once
// The input of the peers' fuzz targets and their seeds: a selector byte, then
// each piece (a received packet or control message) as a 16-bit
// little-endian length and its bytes. A control message's piece begins with
// its kind byte.

#include <cstddef>
#include <cstdint>
#include <vector>

struct PeerFuzzPiece {
  const uint8_t* bytes;
  int length;
};

// The pieces of input in order; a last piece that runs past the end is cut
// to what is there.
inline std::vector<PeerFuzzPiece> PeerFuzz_Pieces(const uint8_t* data, size_t size) {
  std::vector<PeerFuzzPiece> pieces;
  size_t at = 1;
  while (at + 2 <= size) {
    size_t length = static_cast<size_t>(data[at] | data[at + 1] << 8);
    at += 2;
    if (length > size - at) length = size - at;
    pieces.push_back({data + at, static_cast<int>(length)});
    at += length;
  }
  return pieces;
}

inline std::vector<uint8_t> PeerFuzz_Input(uint8_t selector, const std::vector<std::vector<uint8_t>>& pieces) {
  std::vector<uint8_t> input{selector};
  for (const std::vector<uint8_t>& piece : pieces) {
    input.push_back(static_cast<uint8_t>(piece.size()));
    input.push_back(static_cast<uint8_t>(piece.size() >> 8));
    input.insert(input.end(), piece.begin(), piece.end());
  }
  return input;
}
