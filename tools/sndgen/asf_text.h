#pragma once
// sndgen's stream text: one line per stream of generated tones, written as a
// stream file (asf_writer.h). Tokens are separated by blanks; '#' starts a
// comment.
//
//   stream [format 8|9|10] [revision R] [rate R] [gstr] [chunk FRAMES]
//          frames N (tone HZ [amplitude A])...   (one tone per channel, 1 to 6)

#include <cstdint>
#include <string>
#include <vector>

#include "sndgen/asf_writer.h"

namespace sndgen {

bool ParseAsf(const std::string& text, std::vector<StreamSource>* out, std::string* error);
bool CompileAsf(const std::string& text, std::vector<uint8_t>* image, std::string* error);

}  // namespace sndgen
