/*
 * Turns reel files into 16-bit pixels. Create checks the file and picks one of two decoders by the
 * kind byte; each decoder then works directly on the file's bytes, which must stay in memory as
 * long as the reel. What Create has checked is not checked again in DecodeFrame, so the
 * constructors are only fit for files that passed it. The palette decoder still tests each pixel
 * word, because the length of a compressed frame is not known beforehand.
 */
#include "cmn/render_qxgl/jumbo_reel.h"

#include <algorithm>

#include "cmn/render_qxgl/render_allocator.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint8_t kOneBitKind = '1';
constexpr uint32_t kRunBit = 0x80000000u;
constexpr int kPixelsPerWord = 10;
constexpr int kPixelBits = 3;

// Built byte by byte, so the result depends neither on the alignment of p nor on the host's byte
// order.
uint32_t Word32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Answers false so that a check can report and fail in one return statement.
bool Refuse(const char* why, size_t at) {
  PRINT_print(PRINT_GRAPHICS, "CHRJumboReel::Create - %s (byte %zu); no reel\n", why, at);
  return false;
}

// Every frame of a one-bit reel inside the file.
bool CheckOneBit(size_t size, int width, int height, int count) {
  if (width % 8 != 0) return Refuse("a one-bit frame width that is not a multiple of 8", 4);
  const size_t frames = static_cast<size_t>(width / 8) * static_cast<size_t>(height) * static_cast<size_t>(count);
  if (JUMBO_REEL_HEADER + frames > size) return Refuse("frames reaching past the end of the file", size);
  return true;
}

// The offset table inside the file, and every frame's colours after it.
bool CheckPalette(const uint8_t* file, size_t size, int count) {
  ByteCursor cursor(file, size);
  // Taking the whole table tests that it lies inside the file; the seek after it goes back to read
  // the words.
  if (!cursor.seek(JUMBO_REEL_TABLE) || !cursor.take(4 * static_cast<size_t>(count)))
    return Refuse("a frame table reaching past the end of the file", size);
  cursor.seek(JUMBO_REEL_TABLE);
  for (int f = 0; f < count; ++f) {
    const uint32_t bits = cursor.le32();
    // For a single frame right behind its table the word is 32 bits: 32 / 8 = 4 bytes, and 12 + 4
    // = byte 16.
    const size_t start = JUMBO_REEL_TABLE + static_cast<size_t>(bits / 8);
    if (bits % 32 != 0) return Refuse("a frame offset that is not a whole word", JUMBO_REEL_TABLE + 4 * f);
    // The order matters: size - start is unsigned and would wrap if start were past the end. Only
    // the 32 colour bytes are covered here, not the pixel words.
    if (start > size || size - start < 4 * JUMBO_REEL_COLOURS)
      return Refuse("a frame starting past the end of the file", JUMBO_REEL_TABLE + 4 * f);
  }
  return true;
}

}  // namespace

uint16_t JUMBO_Colour565(uint32_t rgb) {
  const uint32_t red = rgb >> 16 & 0xFF, green = rgb >> 8 & 0xFF, blue = rgb & 0xFF;
  // Drops the low 3, 2 and 3 bits: 0xFF8040 gives 31, 32 and 8, packed as 0xFC08.
  return static_cast<uint16_t>((red >> 3) << 11 | (green >> 2) << 5 | blue >> 3);
}

CHRJumboReel::CHRJumboReel(const uint8_t* bytes, size_t bytesSize)
    : file(bytes), size(bytesSize), width(bytes[4]), height(bytes[5]), frameCount(bytes[6] | bytes[7] << 8) {}

CHRJumboReel* CHRJumboReel::Create(const void* data, size_t size) {
  const auto* file = static_cast<const uint8_t*>(data);
  if (!file || size < JUMBO_REEL_HEADER) {
    Refuse("a file shorter than the reel header", size);
    return nullptr;
  }
  // Read only after the size test above. A frame count of 0 is accepted and makes a reel whose
  // DecodeFrame answers false.
  const int width = file[4], height = file[5], count = file[6] | file[7] << 8;
  if (width == 0 || height == 0) {
    Refuse("an empty frame", 4);
    return nullptr;
  }
  CHRJumboReel* reel = nullptr;
  if (file[3] == kOneBitKind) {
    if (CheckOneBit(size, width, height, count))
      reel = RENDER_New<CHRJumboReel1Bit>("CHRJumboReel1Bit", file, size);
  } else if (CheckPalette(file, size, count)) {
    reel = RENDER_New<CHRJumboReel10In32>("CHRJumboReel10In32", file, size);
  }
  return reel;
}

void CHRJumboReel::Delete(CHRJumboReel* reel) { RENDER_Delete(reel); }

CHRJumboReel1Bit::CHRJumboReel1Bit(const uint8_t* bytes, size_t bytesSize) : CHRJumboReel(bytes, bytesSize) {}

bool CHRJumboReel1Bit::DecodeFrame(int frame, uint16_t* out) const {
  if (frame < 0 || frame >= frameCount) return false;
  const int bytes = FrameBytes();
  // A 64 x 32 frame takes 256 bytes, so frame 3 starts at 8 + 768 = byte 776.
  const uint8_t* from = file + JUMBO_REEL_HEADER + static_cast<size_t>(frame) * static_cast<size_t>(bytes);
  for (int i = 0; i < bytes; ++i) {
    const unsigned byte = from[i];
    for (int bit = 0; bit < 8; ++bit) *out++ = colours[byte >> bit & 1];
  }
  return true;
}

CHRJumboReel10In32::CHRJumboReel10In32(const uint8_t* bytes, size_t bytesSize) : CHRJumboReel(bytes, bytesSize) {}

// Reads the table without a range test; the caller must have checked the frame number.
size_t CHRJumboReel10In32::FrameStart(int frame) const {
  return JUMBO_REEL_TABLE + Word32(file + JUMBO_REEL_TABLE + 4 * static_cast<size_t>(frame)) / 8;
}

bool CHRJumboReel10In32::DecodeFrame(int frame, uint16_t* out) const {
  if (frame < 0 || frame >= frameCount) return false;
  size_t at = FrameStart(frame);
  uint16_t colours[JUMBO_REEL_COLOURS];
  for (uint16_t& colour : colours) {
    colour = JUMBO_Colour565(Word32(file + at));
    at += 4;
  }
  const int total = FramePixels();
  int produced = 0;
  while (produced < total) {
    // at never exceeds size: Create left room for the colours, and each later step follows this
    // test, so the subtraction cannot wrap.
    if (size - at < 4) {
      PRINT_print(PRINT_GRAPHICS, "CHRJumboReel10In32::DecodeFrame - frame %d ends at the file's end after %d pixels\n",
                  frame, produced);
      std::fill(out + produced, out + total, JUMBO_REEL_OFF);
      return false;
    }
    const uint32_t word = Word32(file + at);
    at += 4;
    if (word & kRunBit) {
      // A run never paints past the frame's last pixel.
      const int length = std::min(static_cast<int>(word & 0xFFFF) + 1, total - produced);
      std::fill(out + produced, out + produced + length, colours[word >> 16 & 7]);
      produced += length;
    } else {
      // A 12-pixel frame made of such words takes ten pixels from the first and two from the
      // second; the rest of that word is ignored.
      const int length = std::min(kPixelsPerWord, total - produced);
      for (int k = 0; k < length; ++k) out[produced + k] = colours[word >> (kPixelBits * k) & 7];
      produced += length;
    }
  }
  return true;
}
