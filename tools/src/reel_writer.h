#pragma once
// The writer of jumbotron reels ("logo_%02d.bit"; the layout is described by
// the reader, src/cmn/render_qxgl/jumbo_reel.h): one-bit reels of two
// colours and palette reels of eight colours a frame, ten pixels to a word,
// with runs for stretches of one colour.
//
// Reel text ('#' starts a comment):
//   reel onebit|palette WIDTH HEIGHT
//   colours C0 ... C7        palette reels: the next frames' colours, 0xRRGGBB
//   frame                    a new frame; its rows follow
//   row 0123...              one row: a digit a pixel, the colour index
//                            (one-bit reels: 0 or 1); '.' is 0

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace tools {

struct ReelFrame {
  uint32_t colours[8] = {};     // palette reels only
  std::vector<uint8_t> pixels;  // width x height indices, row after row
};

struct Reel {
  bool oneBit = false;
  int width = 0, height = 0;
  std::vector<ReelFrame> frames;
};

// The reel file; false with error when a size, a frame or an index is wrong.
bool writeReel(const Reel& reel, std::vector<uint8_t>* out, std::string* error);
// A reel text read into a reel; false with error naming the line.
bool readReelText(const std::string& text, Reel* reel, std::string* error);
// The file of the reel text at path (mkdata's source kind).
bool buildReelSource(const std::filesystem::path& path, std::vector<uint8_t>* out, std::string* error);

}  // namespace tools
