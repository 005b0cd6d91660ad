#pragma once
// The sound library's stream files (".asf"): one or more streams one after another, each
// a header chunk "SCHl", data chunks "SCDl" and the end chunk "SCEl".
//
// Chunk: tag (4 bytes), size (32-bit little-endian, the 8 header bytes
// included), payload. A "PT" header holds "PT", two bytes, then a tag list
// (tag_list.h's encoding; 0xFF ends it) with
// the channels (0x82), rate (0x84), total frames (0x85), format code (0xA0),
// codec revision (0x80), event data (0x14) and per-channel set-up data
// (0x98..0x9B, 0xA4, 0xA5). A "GSTR" header holds "GSTR", four bytes, then a
// tag list of 0x82, 0x84, 0x85 and 0xA0 only; its data chunks are big-endian.
// A data payload: the frames in the chunk (32-bit), one 32-bit offset per
// channel from the end of that table to the channel's data, the data. A
// speech channel's data begin with one spare byte; its first chunk opens the
// coded stream (header), the later ones carry its synthesis on.

#include <cstdint>
#include <vector>

namespace sndgen {

struct StreamSource {
  int format = 10;    // 10 ADPCM, 8 16-bit PCM, 9 8-bit PCM, 4 and 22 speech (4 codes every second sample)
  int revision = 2;   // ADPCM: up to 1, every data chunk starts with its history ("PT" only);
                      // speech: above 1 frames with marker bytes

  int rate = 22050;
  bool gstr = false;  // a "GSTR" header and big-endian data chunks
  std::vector<std::vector<int16_t>> channels;
  int framesPerChunk = 2016;  // a multiple of 28 for ADPCM, of 432 for speech
  std::vector<std::vector<uint8_t>> events;
  std::vector<std::vector<uint8_t>> setup;  // per channel
};

std::vector<uint8_t> WriteAsf(const std::vector<StreamSource>& streams);

}  // namespace sndgen
