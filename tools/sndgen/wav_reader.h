#pragma once
// sndgen's samples from WAV files: uncompressed PCM of 8 or 16 bits, 1 to 6
// channels (a plain "fmt " record or the extensible one with the PCM
// sub-format). 8-bit files give 8-bit samples (format code 9), 16-bit files
// 16-bit samples (code 8).

#include <cstdint>
#include <string>
#include <vector>

#include "sndgen/bank_writer.h"

namespace sndgen {

bool ReadWav(const std::vector<uint8_t>& bytes, SampleSource* out, std::string* error);

// Where a WAV file's frames lie, without copying them (a file of any length).
struct WavLayout {
  int channels = 0;
  int rate = 0;
  int bits = 0;
  const uint8_t* data = nullptr;  // interleaved frames
  uint32_t frames = 0;
};
bool ReadWavLayout(const uint8_t* bytes, size_t size, WavLayout* out, std::string* error);
// One sample as a signed 16-bit value.
int16_t WavSample(const WavLayout& layout, uint32_t frame, int channel);

}  // namespace sndgen
