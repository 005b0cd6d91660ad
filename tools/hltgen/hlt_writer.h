#pragma once
// hltgen's writer: a small synthetic highlight file from a text list.
//
// Description, one item a line ('#' starts a comment):
//   title TEXT                 the header's title (12 bytes kept)
//   provider NAME              the next provider of the table, in order
//   frame STEP RECORD...       one recorded frame at the step; each record is
//                              PROVIDER:INSTANCE:KIND:HEX with KIND s (state)
//                              or e (event) and HEX the payload's bytes
// The set-up block is the given image (10,164 bytes) or zeros. Frames are
// stored in a ring of two 64 KB buffers, as the recorder stores them.

#include <cstdint>
#include <string>
#include <vector>

namespace hltgen {

// The packed file; false with a message naming the line for a bad list.
bool BuildHighlight(const std::string& description, const std::vector<uint8_t>& setup, std::vector<uint8_t>* file,
                    std::string* error);

}  // namespace hltgen
