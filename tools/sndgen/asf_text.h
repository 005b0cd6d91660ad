#pragma once
// sndgen's stream text: one line per stream of generated tones or vowels, written as a
// stream file (asf_writer.h). Tokens are separated by blanks; '#' starts a
// comment.
//
//   stream [format 4|8|9|10|22] [revision R] [rate R] [gstr] [chunk FRAMES]
//          frames N (tone HZ [amplitude A] | vowel PITCH [formants F1 F2 F3] [amplitude A])...
// (one tone or vowel per channel, 1 to 6; a vowel: SyntheticVowel of speech_encoder.h)

#include <cstdint>
#include <string>
#include <vector>

#include "sound/encoders/asf_writer.h"

namespace sndgen {

bool ParseAsf(const std::string& text, std::vector<StreamSource>* out, std::string* error);
bool CompileAsf(const std::string& text, std::vector<uint8_t>* image, std::string* error);

}  // namespace sndgen
