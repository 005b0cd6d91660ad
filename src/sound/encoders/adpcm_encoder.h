#pragma once
// The ADPCM encoder (format code 10): per block of 28 samples, the
// predictor and shift whose coding through the decoder's own recurrence
// leaves the least squared error; raw blocks on request. The encoder carries
// the decoder's history from block to block, so the decoder reproduces
// exactly the samples the encoder measured.

#include <cstdint>
#include <vector>

namespace sndgen {

struct AdpcmHistory {
  float newest = 0.0f;
  float older = 0.0f;
};

// Encodes samples (a last partial block padded with zeros) after history,
// which is left as the decoder's history after the last block. With raw set,
// every block is written raw (61 bytes).
std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& samples, AdpcmHistory* history, bool raw = false);

// The bytes of count samples in coded blocks.
inline uint32_t AdpcmBytes(uint32_t count) { return (count + 27) / 28 * 15; }

}  // namespace sndgen
