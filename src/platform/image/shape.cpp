/*
 * Builds, reads and reshapes images that live in one heap block: a 16-byte header, the pixel data
 * of its mip levels, then a chain of attachments such as palettes, texts and labels. Each block's
 * first word holds its code and the byte distance to the next block, so a chain with inline data
 * has no absolute addresses. New shapes follow one order: compute the size, allocate, write header
 * and pixels, then rebuild the chain. Copying, halving, mipping and swizzling leave their source
 * alone and return a new shape for the caller to free, or null.
 */
#include "platform/image/shape.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/memory/heap.h"
#include "platform/runtime/mem.h"
#include "platform/runtime/print.h"
#include "platform/image/shape_pack.h"

namespace {

// Bits per pixel by the low 7 bits of a type code; 0 marks an unknown type.
constexpr uint8_t kTypeBits[128] = {
    // 0x00
    0, 4, 8, 15, 24, 32, 16, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x10
    4, 8, 8, 16, 16, 15, 32, 0, 4, 8, 16, 0, 12, 0, 4, 0,
    // 0x20
    15, 32, 24, 0, 24, 0, 0, 0, 0, 16, 32, 0, 32, 15, 32, 0,
    // 0x30
    16, 16, 15, 32, 0, 0, 0, 0, 32, 15, 0, 0, 0, 0, 0, 0,
    // 0x40
    4, 8, 15, 24, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
    // 0x50
    0, 0, 0, 0, 0, 0, 0, 0, 4, 8, 15, 16, 16, 24, 32, 0,
    // 0x60
    4, 8, 8, 0, 8, 16, 24, 16, 16, 0, 32, 0, 12, 16, 0, 0,
    // 0x70
    0, 0, 0, 0, 0, 0, 0, 0, 16, 4, 4, 8, 0, 32, 15, 24,
};

constexpr uint32_t kSecondAlign = 0x400;

// The one piece of state shared between calls; SHAPE_free releases it when called with null.
uint8_t* lookupTable = nullptr;

uint32_t word32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

void putWord32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }

uint16_t word16(const uint8_t* p) {
  uint16_t value;
  std::memcpy(&value, p, 2);
  return value;
}

const uint8_t* bytesOf(const Shape* shape) { return reinterpret_cast<const uint8_t*>(shape); }
uint8_t* bytesOf(Shape* shape) { return reinterpret_cast<uint8_t*>(shape); }

// Replaces the upper 24 bits and keeps the code in the low byte. The distance counts from this
// block, not from the shape, must stay below 2^24 bytes, and is 0 at the end of the chain.
void setNext(uint8_t* block, int64_t distance) {
  uint32_t word = word32(block);
  putWord32(block, (word & 0xFF) | static_cast<uint32_t>(distance) << 8);
}

// The attachment blocks after the header, in chain order.
template <typename Visit>
void forEachAttachment(const Shape* shape, Visit visit) {
  const uint8_t* block = bytesOf(shape);
  uint32_t next = shape->next();
  while (next != 0) {
    // Distances add up from block to block: a header with 80 followed by a block with 48 puts the
    // attachments at offsets 80 and 128.
    block += next;
    visit(block);
    next = word32(block) >> 8;
  }
}

// Bits a pixel of the type occupies in storage; 0 for unknown types.
int storageBitsOf(int code) {
  int bits = SHAPE_typebits(code);
  // 1555 pixels count as 15 bits but take two whole bytes, so sizes and offsets must use this
  // figure and not SHAPE_typebits.
  return bits == 15 ? 16 : bits;
}

int blockBytes(int code) { return (code & 0x7F) == SHAPE_DXT1 ? 8 : 16; }

// Levels after the first that exist before a 1 x 1 level ends the chain.
int levelsDownToOne(int width, int height) {
  int longer = std::max(width, height);
  // A longer side of 100 has bit width 7 and gives 6 further levels: 50, 25, 12, 6, 3, 1. The test
  // for zero avoids a result of -1.
  return longer > 0 ? std::bit_width(static_cast<unsigned>(longer)) - 1 : 0;
}

bool isPowerOfTwo(int value) { return value > 0 && (value & (value - 1)) == 0; }

// Levels that swizzling rewrites: 8, 16 or 32 bits with power-of-two sides.
bool levelSwizzles(int code, int width, int height) {
  int bits = storageBitsOf(code);
  // Levels that fail this test stay in row order even in a shape flagged as swizzled, so reading
  // and reordering must both ask here. Block compression is tested separately because the bit
  // count does not reveal it.
  return (bits == 8 || bits == 16 || bits == 32) && isPowerOfTwo(width) && isPowerOfTwo(height) &&
         !SHAPE_isblockcompressed(code);
}

// Morton position: the low s bits of x on the even bits, of y on the odd
// bits (s = log2 of the shorter side); the longer side's higher bits above 2s.
int64_t mortonIndex(int x, int y, int width, int height) {
  // In an 8 x 4 level s is 2. Pixel (5, 3) interleaves x bits 01 and y bits 11 to 11, and the
  // remaining x bit adds 1 << 4, which gives position 27.
  int s = std::bit_width(static_cast<unsigned>(std::min(width, height))) - 1;
  int64_t index = 0;
  for (int bit = 0; bit < s; ++bit) {
    index |= static_cast<int64_t>((x >> bit) & 1) << (2 * bit);
    index |= static_cast<int64_t>((y >> bit) & 1) << (2 * bit + 1);
  }
  // In a square level both sides are used up by the loop, so high is 0.
  int high = width > height ? x >> s : y >> s;
  return index | static_cast<int64_t>(high) << (2 * s);
}

// Levels lie directly behind one another without padding: in a 4 x 4 shape of 8-bit pixels, level
// 2 starts at 16 + 4 = 20.
int64_t levelStart(const Shape* shape, int level) {
  int64_t start = 0;
  for (int i = 0; i < level; ++i)
    start += SHAPE_levelbytes(shape->code(), SHAPE_levelside(shape->width, i), SHAPE_levelside(shape->height, i));
  return start;
}

// Rewrites every swizzlable level between row and Morton order.
void reorderLevels(Shape* result, const Shape* source, bool toMorton) {
  // The result must be a separate, complete copy of the source. Reordering in place would
  // overwrite pixels not yet read, and levels that do not swizzle are skipped below and keep the
  // bytes already copied.
  const int bytes = storageBitsOf(source->code()) / 8;
  const uint8_t* from = SHAPE_pixels(source);
  uint8_t* to = SHAPE_pixels(result);
  for (int level = 0; level < SHAPE_levelcount(source); ++level) {
    int w = SHAPE_levelside(source->width, level);
    int h = SHAPE_levelside(source->height, level);
    int64_t start = levelStart(source, level);
    if (!levelSwizzles(source->code(), w, h)) continue;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        int64_t row = (static_cast<int64_t>(y) * w + x) * bytes;
        int64_t morton = mortonIndex(x, y, w, h) * bytes;
        if (toMorton)
          std::memcpy(to + start + morton, from + start + row, bytes);
        else
          std::memcpy(to + start + row, from + start + morton, bytes);
      }
    }
  }
}

// A copy with the pixel data behind the header and every attachment inline.
Shape* copyWhole(const Shape* shape, const char* tag, uint32_t heapFlags, const char* caller) {
  // SHAPE_chainsize measures the layout that SHAPE_copyto writes, so the two must change together.
  Shape* copy = SHAPE_allocate(caller, tag, SHAPE_chainsize(shape), heapFlags);
  if (copy) SHAPE_copyto(copy, shape);
  return copy;
}

// The 2x2 reductions of SHAPE_halve, by type: each output pixel from the
// source rows a (y = 2j) and b (y = 2j + 1), columns 2i and 2i + 1.
using HalveRow = void (*)(uint8_t* out, const uint8_t* a, const uint8_t* b, int width);

// An even pixel writes the whole byte and clears its high nibble, which the next odd pixel fills,
// so the output need not be cleared beforehand.
void halveTopLeft4(uint8_t* out, const uint8_t* a, const uint8_t*, int width) {
  for (int i = 0; i < width; ++i) {
    uint8_t nibble = a[i] & 0x0F;  // pixel 2i is the low nibble of byte i
    if (i & 1)
      out[i / 2] = static_cast<uint8_t>((out[i / 2] & 0x0F) | nibble << 4);
    else
      out[i / 2] = nibble;
  }
}

template <int Bytes>
void halveTopLeft(uint8_t* out, const uint8_t* a, const uint8_t*, int width) {
  // Takes the top-left pixel of each square instead of a mean; for palette indices a mean would
  // name an unrelated colour.
  for (int i = 0; i < width; ++i) std::memcpy(out + i * Bytes, a + 2 * i * Bytes, Bytes);
}

// Truncated means of byte channels ('}' and 'e').
template <int Bytes>
void halveBytes(uint8_t* out, const uint8_t* a, const uint8_t* b, int width) {
  for (int i = 0; i < width; ++i)
    for (int c = 0; c < Bytes; ++c) {
      int sum = a[2 * i * Bytes + c] + a[(2 * i + 1) * Bytes + c] + b[2 * i * Bytes + c] + b[(2 * i + 1) * Bytes + c];
      // The sum of four bytes is at most 1020 and is held in an int, and the division rounds down:
      // 255, 255, 255 and 254 give 254.
      out[i * Bytes + c] = static_cast<uint8_t>(sum / 4);
    }
}

// 16-bit pixels: each field (shift, mask) the truncated mean of the four;
// with alphaBit, bit 15 set only when all four have it.
template <bool AlphaBit>
void halveWords(uint8_t* out, const uint8_t* a, const uint8_t* b, int width, const int (*fields)[2], int count) {
  for (int i = 0; i < width; ++i) {
    uint16_t p[4] = {word16(a + 4 * i), word16(a + 4 * i + 2), word16(b + 4 * i), word16(b + 4 * i + 2)};
    uint16_t result = 0;
    for (int f = 0; f < count; ++f) {
      int shift = fields[f][0];
      int mask = fields[f][1];
      int sum = 0;
      // Each field is summed on its own, so a carry cannot run into the neighbouring field.
      for (uint16_t v : p) sum += (v >> shift) & mask;
      result = static_cast<uint16_t>(result | (sum / 4) << shift);
    }
    if (AlphaBit && (p[0] & p[1] & p[2] & p[3] & 0x8000)) result |= 0x8000;
    std::memcpy(out + 2 * i, &result, 2);
  }
}

constexpr int k565Fields[3][2] = {{11, 31}, {5, 63}, {0, 31}};
// Bit 15 is missing here because halveWords handles it through AlphaBit. In 4444, alpha is an
// ordinary field and is averaged with the rest.
constexpr int k1555Fields[3][2] = {{10, 31}, {5, 31}, {0, 31}};
constexpr int k4444Fields[4][2] = {{12, 15}, {8, 15}, {4, 15}, {0, 15}};

void halve565(uint8_t* out, const uint8_t* a, const uint8_t* b, int width) {
  halveWords<false>(out, a, b, width, k565Fields, 3);
}
void halve1555(uint8_t* out, const uint8_t* a, const uint8_t* b, int width) {
  halveWords<true>(out, a, b, width, k1555Fields, 3);
}
void halve4444(uint8_t* out, const uint8_t* a, const uint8_t* b, int width) {
  halveWords<false>(out, a, b, width, k4444Fields, 4);
}

HalveRow halveRowFor(int type) {
  switch (type) {
    case SHAPE_4LOW: return halveTopLeft4;
    case SHAPE_8: return halveTopLeft<1>;
    case SHAPE_888:
    case SHAPE_6666: return halveTopLeft<3>;
    case SHAPE_1555: return halve1555;
    case SHAPE_565: return halve565;
    case SHAPE_4444: return halve4444;
    case SHAPE_8888: return halveBytes<4>;
    case SHAPE_LUMALPHA: return halveBytes<2>;
    default: return nullptr;
  }
}

// The shape without its first level.
Shape* dropFirstLevel(const Shape* shape) {
  int64_t skipped = SHAPE_levelbytes(shape->code(), shape->width, shape->height);
  int64_t data = SHAPE_datasize(shape) - skipped;
  Shape* result = SHAPE_newfrom("SHAPE_halve", "halfsized", shape, data);
  if (!result) return nullptr;
  // SHAPE_newfrom copied the old header, so the level count and both sides must be corrected to
  // describe the moved data.
  result->setMips(shape->mips() - 1);
  result->width = static_cast<int16_t>(SHAPE_levelside(shape->width, 1));
  result->height = static_cast<int16_t>(SHAPE_levelside(shape->height, 1));
  MEM_move(SHAPE_pixels(result), SHAPE_pixels(shape) + skipped, static_cast<int32_t>(data));
  return result;
}

// Expects pixels in row order and a mip count of 0: the result inherits the flags but gets room
// for a single level.
Shape* halveRowLayout(const Shape* shape) {
  HalveRow reduce = halveRowFor(shape->code());
  if (!reduce) {
    PRINT_error("SHAPE_halve - type $%02x cannot be halved\n", shape->code());
    return nullptr;
  }
  // Odd sides lose their last column or row, so 5 becomes 2. A side of 1 becomes 0 and is refused,
  // unlike in SHAPE_levelside, which holds it at 1.
  int width = shape->width / 2;
  int height = shape->height / 2;
  if (width < 1 || height < 1) {
    PRINT_error("SHAPE_halve - %d x %d is too small to halve\n", shape->width, shape->height);
    return nullptr;
  }
  int64_t data = SHAPE_levelbytes(shape->code(), width, height);
  Shape* result = SHAPE_newfrom("SHAPE_halve", "halfsized", shape, data);
  if (!result) return nullptr;
  result->width = static_cast<int16_t>(width);
  result->height = static_cast<int16_t>(height);
  // The size of a one-row level includes the padding to whole bytes, so rows of 4-bit pixels with
  // an odd width are stepped over correctly.
  const int64_t sourceRow = SHAPE_levelbytes(shape->code(), shape->width, 1);
  const int64_t resultRow = SHAPE_levelbytes(shape->code(), width, 1);
  const uint8_t* from = SHAPE_pixels(shape);
  uint8_t* to = SHAPE_pixels(result);
  for (int y = 0; y < height; ++y)
    reduce(to + y * resultRow, from + 2 * y * sourceRow, from + (2 * y + 1) * sourceRow, width);
  return result;
}

}  // namespace

int SHAPE_typebits(int code) { return kTypeBits[code & 0x7F]; }

int SHAPE_storagebits(int code) { return storageBitsOf(code); }

bool SHAPE_isblockcompressed(int code) {
  int type = code & 0x7F;
  return type == SHAPE_DXT1 || type == SHAPE_DXT3 || type == SHAPE_DXT5;
}

bool SHAPE_ispalettecode(int code) {
  switch (code) {
    case 0x20: case 0x21: case 0x22: case 0x24: case 0x29: case 0x2A: case 0x2C:
    case 0x2D: case 0x2E: case 0x30: case 0x31: case 0x32: case 0x33: case 0x38:
      return true;
    default:
      return false;
  }
}

int SHAPE_paletteentrybytes(int code) { return SHAPE_ispalettecode(code) ? storageBitsOf(code) / 8 : 0; }

// Several numbers name the same type, by bit count or by channel sizes. An unknown number gives 0,
// which SHAPE_pixelbytes turns into a refusal.
uint8_t SHAPE_typeforformat(int number) {
  switch (number) {
    case 4: return SHAPE_4LOW;
    case 8: return SHAPE_8;
    case 15: case 555: case 1555: return SHAPE_1555;
    case 16: case 565: return SHAPE_565;
    case 24: case 888: return SHAPE_888;
    case 32: case 8888: return SHAPE_8888;
    case 484: return SHAPE_YUV;
    case 4444: return SHAPE_4444;
    case 6666: return SHAPE_6666;
    case 2101010: return SHAPE_2101010;
    default: return 0;
  }
}

uint8_t SHAPE_palettetype(int number) {
  switch (number) {
    case 15: return SHAPE_PALETTE_1555;
    case 16: return SHAPE_PALETTE_565;
    case 18: return SHAPE_PALETTE_666;
    case 24: return SHAPE_PALETTE_888;
    case 32: return SHAPE_PALETTE_8888;
    default: return 0;
  }
}

// Sides halve rounding down but never fall below 1, so a 16 x 4 shape has a 2 x 1 level 3.
int SHAPE_levelside(int side, int level) { return std::max(1, side >> level); }

int64_t SHAPE_levelbytes(int code, int width, int height) {
  // Partly covered 4 x 4 blocks count in full: a 5 x 5 DXT1 level needs 2 * 2 blocks of 8 bytes,
  // 32 in all.
  if (SHAPE_isblockcompressed(code))
    return static_cast<int64_t>((width + 3) / 4) * ((height + 3) / 4) * blockBytes(code);
  // Each row is padded to whole bytes, so 5 pixels of 4 bits take 3 bytes. SHAPE_bitoffset relies
  // on the same padding.
  return static_cast<int64_t>(height) * ((static_cast<int64_t>(width) * storageBitsOf(code) + 7) / 8);
}

int64_t SHAPE_imagebytes(int code, int width, int height, int mips) {
  int64_t total = 0;
  // mips counts the levels after the first, hence <=. An 8-bit 4 x 4 shape with 2 mips takes 16 +
  // 4 + 1 = 21 bytes.
  for (int level = 0; level <= mips; ++level) {
    int w = SHAPE_levelside(width, level);
    int h = SHAPE_levelside(height, level);
    total += SHAPE_levelbytes(code, w, h);
    if (w == 1 && h == 1) break;
  }
  return total;
}

int SHAPE_levelcount(const Shape* shape) {
  return std::min(shape->mips(), levelsDownToOne(shape->width, shape->height)) + 1;
}

// Doubles as the validity check for new shapes: bad sides, mip counts and formats give 0, which
// SHAPE_allocsize and SHAPE_create pass on as failure.
int64_t SHAPE_pixelbytes(int width, int height, int mips, int format) {
  if (width < 1 || width > SHAPE_MAX_SIDE || height < 1 || height > SHAPE_MAX_SIDE) return 0;
  if (static_cast<int64_t>(width) * height > SHAPE_MAX_PIXELS) return 0;
  if (mips < 0 || mips > SHAPE_MAX_MIPS) return 0;
  int type = SHAPE_typeforformat(format);
  int bits = storageBitsOf(type);
  if (type == 0 || (bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)) return 0;
  return SHAPE_imagebytes(type, width, height, mips);
}

int64_t SHAPE_allocsize(int width, int height, int format, int paletteFormat, int mips, int textLength,
                        int infoLength) {
  int64_t pixels = SHAPE_pixelbytes(width, height, mips, format);
  if (pixels == 0 || textLength < 0 || infoLength < 0 || infoLength > 0xFFFF) return 0;
  // The palette, text and info blocks must be added in the same order and with the same lengths as
  // in SHAPE_create, or that function would write beyond its allocation.
  int64_t size = 16 + pixels;
  uint8_t palette = SHAPE_palettetype(paletteFormat);
  int bits = SHAPE_typebits(SHAPE_typeforformat(format));
  if (palette != 0 && bits <= 8)
    size = SHAPE_blockstart(size) + 16 + (bits == 4 ? 16 : 256) * SHAPE_paletteentrybytes(palette);
  if (textLength > 0) size = SHAPE_blockstart(size) + 8 + textLength;
  if (infoLength > 0) size = SHAPE_blockstart(size) + 16 + infoLength;
  return size;
}

Shape* SHAPE_allocate(const char* caller, const char* tag, int64_t size, uint32_t heapFlags) {
  // The heap takes signed 32-bit sizes; a larger block cannot be in it.
  if (size <= 0 || size > INT32_MAX - 256) {
    PRINT_error("%s - %lld bytes do not fit the heap\n", caller, static_cast<long long>(size));
    return nullptr;
  }
  void* block = MEM_allocaligned(tag, static_cast<int32_t>(size), 0, 16, heapFlags);
  // Both failures are reported here and give null, so callers just return. The memory is not
  // cleared at this point; whoever allocates fills it.
  if (!block) PRINT_error("%s - no room for %lld bytes\n", caller, static_cast<long long>(size));
  return static_cast<Shape*>(block);
}

Shape* SHAPE_create(int width, int height, int format, int paletteFormat, int mips, uint32_t heapFlags,
                    int textLength, int infoLength) {
  if (format == 0) format = 32;
  // Levels below 1 x 1 hold no data: the count stops there.
  if (mips > 0) mips = std::min(mips, levelsDownToOne(width, height));
  // A negative mip count passes the limit above unchanged and is refused here through a size of 0.
  int64_t size = SHAPE_allocsize(width, height, format, paletteFormat, mips, textLength, infoLength);
  if (size == 0) {
    PRINT_error("SHAPE_create - invalid shape %d x %d, format %d, %d mip levels\n", width, height, format, mips);
    return nullptr;
  }
  char tag[48];
  std::snprintf(tag, sizeof(tag), "SHP%dx%dx%d", width, height, format);
  Shape* shape = SHAPE_allocate("SHAPE_create", tag, size, heapFlags);
  if (!shape) return nullptr;
  // Later steps write only the fields that are not zero; pixels, padding, text contents and the
  // last block's link depend on this clearing.
  MEM_clear(shape, static_cast<int32_t>(size));
  uint8_t type = SHAPE_typeforformat(format);
  shape->setType(type);
  shape->width = static_cast<int16_t>(width);
  shape->height = static_cast<int16_t>(height);
  shape->flags = static_cast<uint32_t>(mips) << SHAPE_MIP_SHIFT;

  uint8_t* base = bytesOf(shape);
  uint8_t* last = base;
  int64_t end = 16 + SHAPE_pixelbytes(width, height, mips, format);
  // Appends a block: the previous block gets the distance to it, and its own first word gets the
  // code with no successor, so the chain is properly ended after each call.
  auto link = [&](uint8_t code, int64_t length) {
    int64_t at = SHAPE_blockstart(end);
    setNext(last, (base + at) - last);
    last = base + at;
    putWord32(last, code);
    end = at + length;
    return last;
  };
  uint8_t paletteCode = SHAPE_palettetype(paletteFormat);
  if (paletteCode != 0 && SHAPE_typebits(type) <= 8) {
    int entries = SHAPE_typebits(type) == 4 ? 16 : 256;
    int entryBytes = SHAPE_paletteentrybytes(paletteCode);
    // A palette block has the same 16-byte header as a shape, with the entry count as its width
    // and the entries behind it.
    Shape* palette = reinterpret_cast<Shape*>(link(paletteCode, 16 + entries * entryBytes));
    palette->width = static_cast<int16_t>(entries);
    palette->height = 1;
    uint8_t* entry = reinterpret_cast<uint8_t*>(palette) + 16;
    for (int i = 0; i < entries; ++i, entry += entryBytes) {
      if (entryBytes == 4) {
        // Four-byte entries start as opaque greys equal to their index, so a 16-entry palette runs
        // from 0 to 15 and not up to white.
        const uint8_t grey[4] = {static_cast<uint8_t>(i), static_cast<uint8_t>(i), static_cast<uint8_t>(i), 255};
        std::memcpy(entry, grey, 4);
      } else {
        // Shorter entries start with all bits set, which PIXEL_expandpalette reads as white, also
        // for 666, where bytes above 63 count as 63.
        std::memset(entry, 0xFF, entryBytes);
      }
    }
  }
  // Just the length is written; the text behind it stays zero for the caller to fill through
  // SHAPE_findname.
  if (textLength > 0) putWord32(link(SHAPE_BLOCK_TEXT, 8 + textLength) + 4, static_cast<uint32_t>(textLength));
  if (infoLength > 0) {
    uint8_t* info = link(SHAPE_BLOCK_INFO, 16 + infoLength);
    // A length word of 0 stands for 64 bytes.
    uint16_t words[2] = {static_cast<uint16_t>(infoLength == 64 ? 0 : infoLength), SHAPE_INFO_PRESENT};
    std::memcpy(info + 4, words, 4);
  }
  return shape;
}

void SHAPE_free(void* shape) {
  // Null does not mean "nothing to do": it releases the lookup table. The pointer is cleared
  // before the memory goes, so it never refers to a freed block.
  if (!shape) {
    uint8_t* table = lookupTable;
    lookupTable = nullptr;
    if (table) MEM_free(table);
    return;
  }
  // When the table itself is freed by address it must be forgotten, or a later call with null
  // would free it twice.
  if (shape == lookupTable) lookupTable = nullptr;
  MEM_free(shape);
}

// Stores the pointer only; a table set earlier is not released here.
void SHAPE_setlookuptable(uint8_t* table) { lookupTable = table; }

const uint8_t* SHAPE_lookuptable() { return lookupTable; }

int SHAPE_bitsperpixel(const Shape* shape) { return SHAPE_typebits(shape->code()); }

int SHAPE_rowbytes(const Shape* shape) {
  if (shape->type() == SHAPE_8) return shape->width;
  return static_cast<int>((static_cast<int64_t>(shape->width) * storageBitsOf(shape->code()) + 7) / 8);
}

const uint8_t* SHAPE_pixels(const Shape* shape) {
  // With this flag set, the word behind the header holds the distance from the header to the data.
  // Otherwise the data starts right there.
  if (shape->flags & SHAPE_FLAG_DATA_OFFSET) return bytesOf(shape) + word32(bytesOf(shape) + 16);
  return bytesOf(shape) + 16;
}

uint8_t* SHAPE_pixels(Shape* shape) { return const_cast<uint8_t*>(SHAPE_pixels(static_cast<const Shape*>(shape))); }

int64_t SHAPE_datasize(const Shape* shape) {
  // The length of packed data does not follow from the sides and must come from the data itself.
  if (shape->code() & SHAPE_PACKED) return SHAPE_packedlength(shape);
  return SHAPE_imagebytes(shape->code(), shape->width, shape->height, shape->mips());
}

// The offset counts from the start of the level, not of the shape. For block-compressed types x
// and y count blocks.
int64_t SHAPE_bitoffset(const Shape* shape, int x, int y, int level) {
  int code = shape->code();
  int w = SHAPE_levelside(shape->width, level);
  int h = SHAPE_levelside(shape->height, level);
  if (SHAPE_isblockcompressed(code)) {
    int64_t blockBits = blockBytes(code) * 8;
    return blockBits * x + blockBits * ((w + 3) / 4) * y;
  }
  int64_t bits = storageBitsOf(code);
  // The flag alone is not enough, since levels that cannot swizzle are kept in row order.
  if (shape->swizzled() && levelSwizzles(code, w, h)) return mortonIndex(x, y, w, h) * bits;
  // The row length is rounded up to a multiple of 8 bits: at width 5 with 4-bit pixels a row takes
  // 24 bits, and pixel (1, 1) lies at bit 28.
  return bits * x + ((bits * w + 7) & ~int64_t{7}) * y;
}

const uint8_t* SHAPE_pixelat(const Shape* shape, int x, int y, int level) {
  // Packed data has no fixed place per pixel; block-compressed levels are
  // addressed by 4x4 block, so the bounds count blocks too.
  if (shape->code() & SHAPE_PACKED) return nullptr;
  if (level < 0 || level >= SHAPE_levelcount(shape) || x < 0 || y < 0) return nullptr;
  int w = SHAPE_levelside(shape->width, level);
  int h = SHAPE_levelside(shape->height, level);
  if (SHAPE_isblockcompressed(shape->code())) {
    w = (w + 3) / 4;
    h = (h + 3) / 4;
  }
  if (x >= w || y >= h) return nullptr;
  // The division drops half bytes, so two neighbouring 4-bit pixels share one address; the callers
  // pick the nibble from bit 2 of the offset.
  return SHAPE_pixels(shape) + levelStart(shape, level) + SHAPE_bitoffset(shape, x, y, level) / 8;
}

bool SHAPE_haspixels(const Shape* shape) {
  return !(shape->code() & SHAPE_PACKED) && !SHAPE_isblockcompressed(shape->code());
}

uint8_t* SHAPE_pixelat(Shape* shape, int x, int y, int level) {
  return const_cast<uint8_t*>(SHAPE_pixelat(static_cast<const Shape*>(shape), x, y, level));
}

// Positions outside the level and shapes without addressable pixels are ignored silently. The
// value must already be in the shape's own layout, because nothing is converted here.
void SHAPE_setpixel(Shape* shape, int x, int y, int level, uint32_t value) {
  if (!SHAPE_haspixels(shape)) return;
  uint8_t* at = SHAPE_pixelat(shape, x, y, level);
  if (!at) return;
  switch (storageBitsOf(shape->code())) {
    case 4:
      // Offsets of 4-bit pixels are multiples of 4, so this bit is set for the second pixel of a
      // byte, which is in the high nibble. The other nibble must be preserved.
      if (SHAPE_bitoffset(shape, x, y, level) & 4)
        *at = static_cast<uint8_t>((*at & 0x0F) | (value & 0x0F) << 4);
      else
        *at = static_cast<uint8_t>((*at & 0xF0) | (value & 0x0F));
      break;
    case 8: *at = static_cast<uint8_t>(value); break;
    case 16: std::memcpy(at, &value, 2); break;
    case 24: std::memcpy(at, &value, 3); break;
    case 32: std::memcpy(at, &value, 4); break;
    default: break;
  }
}

// A return of 0 can be a real pixel or a failed access; SHAPE_pixelat tells the two apart by
// returning null.
uint32_t SHAPE_getpixel(const Shape* shape, int x, int y, int level) {
  if (!SHAPE_haspixels(shape)) return 0;
  const uint8_t* at = SHAPE_pixelat(shape, x, y, level);
  if (!at) return 0;
  uint32_t value = 0;
  switch (storageBitsOf(shape->code())) {
    case 4: return (SHAPE_bitoffset(shape, x, y, level) & 4) ? *at >> 4 : *at & 0x0F;
    case 8: return *at;
    case 16: std::memcpy(&value, at, 2); return value;
    case 24: std::memcpy(&value, at, 3); return value;
    case 32: std::memcpy(&value, at, 4); return value;
    default: return 0;
  }
}

const Shape* SHAPE_findblock(const Shape* shape) {
  const Shape* found = nullptr;
  forEachAttachment(shape, [&](const uint8_t* block) {
    // The walk cannot be stopped early, so the test of found keeps the first palette when there
    // are several.
    if (!found && SHAPE_ispalettecode(block[0])) found = reinterpret_cast<const Shape*>(block);
  });
  return found;
}

Shape* SHAPE_findblock(Shape* shape) {
  return const_cast<Shape*>(SHAPE_findblock(static_cast<const Shape*>(shape)));
}

namespace {

const uint8_t* findCode(const Shape* shape, uint8_t code) {
  const uint8_t* found = nullptr;
  forEachAttachment(shape, [&](const uint8_t* block) {
    if (!found && block[0] == code) found = block;
  });
  return found;
}

}  // namespace

const char* SHAPE_findname(const Shape* shape) {
  const uint8_t* block = findCode(shape, SHAPE_BLOCK_TEXT);
  return block ? reinterpret_cast<const char*>(block + 8) : nullptr;
}

const char* SHAPE_findlabel(const Shape* shape) {
  const uint8_t* block = findCode(shape, SHAPE_BLOCK_LABEL);
  return block ? reinterpret_cast<const char*>(block + 4) : nullptr;
}

const uint8_t* SHAPE_findinfo(const Shape* shape) {
  const uint8_t* block = findCode(shape, SHAPE_BLOCK_INFO);
  // An info block may exist without content; only the flag shows that bytes follow its 16-byte
  // head.
  return block && (word16(block + 6) & SHAPE_INFO_PRESENT) ? block + 16 : nullptr;
}

const uint8_t* SHAPE_findattachment(const Shape* shape) {
  const uint8_t* block = findCode(shape, SHAPE_BLOCK_RECORDS);
  return block ? block + 8 : nullptr;
}

const uint8_t* SHAPE_paletteentries(const Shape* palette) { return SHAPE_pixels(palette); }

// The width field is signed, so the cast is needed to read counts from 32768 to 65535 as positive.
int SHAPE_palettecount(const Shape* palette) { return static_cast<uint16_t>(palette->width); }

int64_t SHAPE_blocklength(const Shape* block) {
  const uint8_t* bytes = bytesOf(block);
  uint8_t code = bytes[0];
  if (SHAPE_ispalettecode(code)) return 16 + int64_t{SHAPE_palettecount(block)} * SHAPE_paletteentrybytes(code);
  switch (code) {
    case SHAPE_BLOCK_TEXT: return 8 + int64_t{word32(bytes + 4)};
    // Five stands for the first word and the terminating zero: the label "abc" takes 8 bytes.
    case SHAPE_BLOCK_LABEL: return 5 + static_cast<int64_t>(std::strlen(reinterpret_cast<const char*>(bytes + 4)));
    case SHAPE_BLOCK_INFO: {
      if (!(word16(bytes + 6) & SHAPE_INFO_PRESENT)) return 16;
      uint16_t length = word16(bytes + 4);
      // The stored 0 stands for 64, matching what SHAPE_create writes, so such a block is 80 bytes
      // long.
      return 16 + (length == 0 ? 64 : length);
    }
    case SHAPE_BLOCK_RECORDS: return 8 + int64_t{word32(bytes + 4)} * 8;
    default: return -1;
  }
}

int64_t SHAPE_attachmentsize(const Shape* shape) {
  int64_t size = 0;
  forEachAttachment(shape, [&](const uint8_t* block) {
    // Adds up block lengths instead of the stored distances, so gaps in the source chain do not
    // enlarge a copy.
    size = SHAPE_blockstart(size) + SHAPE_blocklength(reinterpret_cast<const Shape*>(block));
  });
  return size;
}

int64_t SHAPE_chainsize(const Shape* shape) {
  int64_t image = 16 + SHAPE_datasize(shape);
  int64_t attachments = SHAPE_attachmentsize(shape);
  return attachments ? SHAPE_blockstart(image) + attachments : image;
}

// start is the offset where the destination's pixel data ends. The header must be in place
// already, since its first word receives the link to the first attachment.
void SHAPE_copyattachments(Shape* destination, int64_t start, const Shape* source) {
  uint8_t* base = bytesOf(destination);
  uint8_t* last = base;
  int64_t end = start;
  // The copied header still carries the source's distance, which need not fit the new layout;
  // without attachments it has to stay 0.
  setNext(last, 0);
  forEachAttachment(source, [&](const uint8_t* block) {
    const Shape* header = reinterpret_cast<const Shape*>(block);
    int64_t length = SHAPE_blocklength(header);
    int64_t at = SHAPE_blockstart(end);
    uint8_t* to = base + at;
    // Clears the padding before the block, because the allocation itself was not cleared.
    MEM_clear(base + end, static_cast<int32_t>(at - end));
    if (SHAPE_ispalettecode(block[0])) {
      // Entries kept at an offset come inline behind the copied header.
      MEM_move(to, block, 16);
      MEM_move(to + 16, SHAPE_paletteentries(header), static_cast<int32_t>(length - 16));
      reinterpret_cast<Shape*>(to)->flags &= ~SHAPE_FLAG_DATA_OFFSET;
    } else {
      MEM_move(to, block, static_cast<int32_t>(length));
    }
    // Ends the chain at this block for now; the next round, if there is one, replaces the 0 with
    // the real distance.
    setNext(to, 0);
    setNext(last, to - last);
    last = to;
    end = at + length;
  });
}

// Returns a shape with the source's header and attachments around dataBytes of unwritten pixel
// data. The caller must fill the data and correct sides and mip count where they differ.
Shape* SHAPE_newfrom(const char* caller, const char* tag, const Shape* source, int64_t dataBytes) {
  Shape* result = SHAPE_allocate(caller, tag, SHAPE_blockstart(16 + dataBytes) + SHAPE_attachmentsize(source), 0);
  if (!result) return nullptr;
  *result = *source;
  result->flags &= ~SHAPE_FLAG_DATA_OFFSET;
  SHAPE_copyattachments(result, 16 + dataBytes, source);
  return result;
}

void SHAPE_copyto(void* destination, const Shape* shape) {
  Shape* copy = static_cast<Shape*>(destination);
  int64_t data = SHAPE_datasize(shape);
  *copy = *shape;
  // Must come before the move, because SHAPE_pixels follows this flag to find where the copy's
  // data goes.
  copy->flags &= ~SHAPE_FLAG_DATA_OFFSET;
  MEM_move(SHAPE_pixels(copy), SHAPE_pixels(shape), static_cast<int32_t>(data));
  SHAPE_copyattachments(copy, 16 + data, shape);
}

Shape* SHAPE_copy(const Shape* shape) { return copyWhole(shape, SHAPE_findlabel(shape), kSecondAlign, "SHAPE_copy"); }

Shape* SHAPE_addblock(const Shape* shape, const void* block, int64_t length, const char* tag) {
  // The first word with code and link takes four bytes, so a shorter block could not be chained.
  if (length < 4) return nullptr;
  const int64_t chain = SHAPE_chainsize(shape);
  Shape* copy = SHAPE_allocate("SHAPE_addblock", tag, SHAPE_blockstart(chain) + length, kSecondAlign);
  if (!copy) return nullptr;
  SHAPE_copyto(copy, shape);
  uint8_t* last = bytesOf(copy);
  // Finds the last block of the copy before the new one is attached; without attachments that is
  // the header.
  for (uint32_t next = copy->next(); next != 0; next = word32(last) >> 8) last += next;
  uint8_t* added = bytesOf(copy) + SHAPE_blockstart(chain);
  std::memcpy(added, block, static_cast<size_t>(length));
  // Keeps the code but drops any distance the caller's block held, since the new block must end
  // the chain.
  putWord32(added, word32(added) & 0xFF);
  setNext(last, added - last);
  return copy;
}

Shape* SHAPE_addlabel(const Shape* shape, const char* label) {
  std::vector<uint8_t> block(5 + std::strlen(label), 0);
  block[0] = SHAPE_BLOCK_LABEL;
  // The size minus 4 includes the label's terminating zero, which SHAPE_findlabel's readers need.
  std::memcpy(block.data() + 4, label, block.size() - 4);
  return SHAPE_addblock(shape, block.data(), static_cast<int64_t>(block.size()), label);
}

Shape* SHAPE_swizzledcopy(const Shape* shape) {
  Shape* copy = copyWhole(shape, SHAPE_findlabel(shape), kSecondAlign, "SHAPE_swizzledcopy");
  if (!copy || shape->swizzled()) return copy;
  // Packed data has no fixed pixel positions, so there only the flag changes and the bytes stay as
  // copied.
  if (!(shape->code() & SHAPE_PACKED)) reorderLevels(copy, shape, true);
  copy->flags |= SHAPE_FLAG_SWIZZLED;
  return copy;
}

Shape* SHAPE_unswizzledcopy(const Shape* shape) {
  Shape* copy = copyWhole(shape, SHAPE_findlabel(shape), kSecondAlign, "SHAPE_unswizzledcopy");
  if (!copy || !shape->swizzled()) return copy;
  if (!(shape->code() & SHAPE_PACKED)) reorderLevels(copy, shape, false);
  copy->flags &= ~SHAPE_FLAG_SWIZZLED;
  return copy;
}

Shape* SHAPE_halve(const Shape* shape) {
  if (!shape) return nullptr;
  if (shape->code() & SHAPE_PACKED) {
    PRINT_error("SHAPE_halve - packed shape $%02x\n", shape->code());
    return nullptr;
  }
  // Comes before the swizzle test because moving whole levels does not depend on the pixel order.
  if (shape->mips() > 0) return dropFirstLevel(shape);
  if (!shape->swizzled()) return halveRowLayout(shape);
  // Averaging needs neighbouring pixels in row order, so a swizzled shape is unswizzled, halved
  // and swizzled again. Both temporaries are freed on each path, also when halving fails.
  Shape* rows = SHAPE_unswizzledcopy(shape);
  if (!rows) return nullptr;
  Shape* half = halveRowLayout(rows);
  SHAPE_free(rows);
  if (!half) return nullptr;
  Shape* result = SHAPE_swizzledcopy(half);
  SHAPE_free(half);
  return result;
}

Shape* SHAPE_mip(const Shape* shape, int levels) {
  if (!shape) return nullptr;
  if (shape->code() & SHAPE_PACKED) {
    PRINT_error("SHAPE_mip - packed shape $%02x\n", shape->code());
    return nullptr;
  }
  if (shape->swizzled()) {
    Shape* rows = SHAPE_unswizzledcopy(shape);
    if (!rows) return nullptr;
    // Recurses once at most, because rows no longer has the swizzle flag.
    Shape* mipped = SHAPE_mip(rows, levels);
    SHAPE_free(rows);
    if (!mipped) return nullptr;
    Shape* result = SHAPE_swizzledcopy(mipped);
    SHAPE_free(mipped);
    return result;
  }
  int shorter = std::min<int>(shape->width, shape->height);
  // The shorter side sets the limit because halveRowLayout refuses a side of 1. A 64 x 16 shape
  // gets at most 4 levels, the last being 4 x 1.
  levels = std::clamp(levels, 0, std::min(SHAPE_MAX_MIPS, static_cast<int>(std::bit_width(static_cast<unsigned>(shorter))) - 1));
  const int code = shape->code();
  int64_t data = SHAPE_imagebytes(code, shape->width, shape->height, levels);
  Shape* result = SHAPE_newfrom("SHAPE_mip", "mipped", shape, data);
  if (!result) return nullptr;
  result->setMips(levels);
  int64_t first = SHAPE_levelbytes(code, shape->width, shape->height);
  uint8_t* to = SHAPE_pixels(result);
  // Copies the first level alone; levels the source already has are not reused but computed anew.
  MEM_move(to, SHAPE_pixels(shape), static_cast<int32_t>(first));
  to += first;

  // Each level halves the previous one, which is the first level of a
  // shape without levels.
  Shape* previous = copyWhole(shape, "mipped", 0, "SHAPE_mip");
  // Each half inherits these flags, so the mip count has to be removed once here for
  // halveRowLayout to see single-level shapes throughout.
  if (previous) previous->flags &= 0x0FFFFFFFu;
  for (int level = 1; level <= levels && previous; ++level) {
    Shape* half = halveRowLayout(previous);
    SHAPE_free(previous);
    // Taking over a null half makes the check after the loop cover both a failed copy and a failed
    // halving.
    previous = half;
    if (!half) break;
    int64_t bytes = SHAPE_levelbytes(code, half->width, half->height);
    MEM_move(to, SHAPE_pixels(half), static_cast<int32_t>(bytes));
    to += bytes;
  }
  if (!previous) {
    SHAPE_free(result);
    return nullptr;
  }
  SHAPE_free(previous);
  return result;
}

Shape* SHAPE_mipall(const Shape* shape) { return SHAPE_mip(shape, SHAPE_MAX_MIPS); }
