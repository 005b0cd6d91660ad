#pragma once
// Jumbotron reels: short animations of 16-bit 5-6-5 pixels read from a reel
// file ("logo_%02d.bit"). Little-endian layout:
//   0   3  not interpreted
//   3   1  kind: '1' a one-bit reel, anything else a palette reel
//   4   1  frame width in pixels (a multiple of 8 for one-bit reels)
//   5   1  frame height in rows
//   6   2  frame count
// one-bit reel: from 8, the frames one after the other, width / 8 x height
//   bytes each, 8 pixels a byte with bit 0 first; a set bit is 0xC5C0, a
//   clear one 0x0000.
// palette reel: 8 holds 4 bytes not interpreted; from 12 a table of one
//   32-bit word a frame, the bit offset of the frame from the table's start.
//   A frame is 8 colour words (0x00RRGGBB), then pixel words: bit 31 clear,
//   ten 3-bit pixels from bit 0 up (a frame may end inside a word); bit 31
//   set, a run of (bits 0-15) + 1 pixels of colour bits 16-18.
// The file is outside input: Create checks the header and the frame table
// against the file's size, and decoding never reads past the file or writes
// past the frame.

#include <cstddef>
#include <cstdint>

constexpr uint16_t JUMBO_REEL_ON = 0xC5C0;
constexpr uint16_t JUMBO_REEL_OFF = 0x0000;
constexpr int JUMBO_REEL_HEADER = 8;
constexpr int JUMBO_REEL_TABLE = 12;
constexpr int JUMBO_REEL_COLOURS = 8;

// 0x00RRGGBB as 5-6-5 from the top bits of each component.
uint16_t JUMBO_Colour565(uint32_t rgb);

class CHRJumboReel {
 public:
  virtual ~CHRJumboReel() = default;
  CHRJumboReel(const CHRJumboReel&) = delete;
  CHRJumboReel& operator=(const CHRJumboReel&) = delete;

  // The reel of the kind byte 3 names, over the file's bytes (kept, not
  // owned); null with a debug print when the file is not a sound reel or
  // there is no room.
  static CHRJumboReel* Create(const void* file, size_t size);
  // Deletes a reel made by Create; nothing for null.
  static void Delete(CHRJumboReel* reel);

  // Writes width x height pixels of the frame, row after row. False (and
  // nothing more written) for a frame outside the reel; a frame whose data
  // ends early leaves the rest of its pixels 0 and answers false.
  virtual bool DecodeFrame(int frame, uint16_t* out) const = 0;

  int Width() const { return width; }
  int Height() const { return height; }
  int FrameCount() const { return frameCount; }
  int FramePixels() const { return width * height; }

 protected:
  CHRJumboReel(const uint8_t* file, size_t size);

  const uint8_t* file;
  size_t size;
  int32_t width, height, frameCount;
};

class CHRJumboReel1Bit final : public CHRJumboReel {
 public:
  CHRJumboReel1Bit(const uint8_t* file, size_t size);
  bool DecodeFrame(int frame, uint16_t* out) const override;
  int FrameBytes() const { return width / 8 * height; }

  uint16_t colours[2] = {JUMBO_REEL_OFF, JUMBO_REEL_ON};
};

class CHRJumboReel10In32 final : public CHRJumboReel {
 public:
  CHRJumboReel10In32(const uint8_t* file, size_t size);
  bool DecodeFrame(int frame, uint16_t* out) const override;
  // The frame's byte offset in the file.
  size_t FrameStart(int frame) const;
};
