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

}  // namespace sndgen
