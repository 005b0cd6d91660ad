#pragma once
// sndgen's effect text: an effect description (".FX", sound/fx/description.h)
// written from a list of units and connections per output configuration.
// Tokens are separated by blanks; '#' starts a comment.
//
//   fx version V
//   section CHANNELS                      (1 to 6: the configuration that follows)
//   unit KIND OUTPUT P0 [P1 P2]           (KIND: input onepole lowpass highpass bandpass
//                                          resonator gain allpass sum split; OUTPUT 0: none)
//   connect FROM TO [OUTPUT INPUT]        (unit numbers in the section; output 1 or 2, input 1 or 2)

#include <cstdint>
#include <string>
#include <vector>

namespace sndgen {

bool CompileFx(const std::string& text, std::vector<uint8_t>* image, std::string* error);

}  // namespace sndgen
