#pragma once
// Shapes: the in-memory image of the system. One contiguous block holds a
// 16-byte header, the pixel data of one or more mip levels and a chain of
// attachment blocks (palette, text, label, information, records). Every block
// starts with a 32-bit word: its code in the low byte, the distance to the
// next block in the upper 24 bits (0 ends the chain); the shape header is the
// first block of its own chain.
//
// Shapes made here are trusted; a shape from a file is used only after its
// file image passed FSH_check (shape_file.h) or FONT_check (font.h).

#include <cstdint>

// Pixel types (the type code's low 7 bits; bit 7 marks packed pixel data).
enum ShapeType : uint8_t {
  SHAPE_DXT1 = 0x60,
  SHAPE_DXT3 = 0x61,     // 'a'
  SHAPE_DXT5 = 0x62,     // 'b'
  SHAPE_ALPHA8 = 0x64,   // 'd': palette index, or alpha over white without a palette
  SHAPE_LUMALPHA = 0x65, // 'e': luminance low byte, alpha high byte
  SHAPE_6666 = 0x66,     // 'f'
  SHAPE_YUV = 0x68,      // 'h': Y0 U Y1 V per pixel pair
  SHAPE_2101010 = 0x6A,  // 'j'
  SHAPE_4444 = 0x6D,     // 'm'
  SHAPE_565 = 0x78,      // 'x'
  SHAPE_4LOW = 0x79,     // 'y': first pixel in the low nibble
  SHAPE_4HIGH = 0x7A,    // 'z': first pixel in the high nibble
  SHAPE_8 = 0x7B,        // '{': palette index
  SHAPE_8888 = 0x7D,     // '}'
  SHAPE_1555 = 0x7E,     // '~'
  SHAPE_888 = 0x7F,
};
constexpr uint8_t SHAPE_PACKED = 0x80;

// Palette codes the system reads and writes.
enum ShapePalette : uint8_t {
  SHAPE_PALETTE_666 = 0x22,   // '"': 3 bytes, 0-63 each
  SHAPE_PALETTE_888 = 0x24,   // '$': red, green, blue bytes
  SHAPE_PALETTE_565 = 0x29,   // ')'
  SHAPE_PALETTE_8888 = 0x2A,  // '*': blue, green, red, alpha bytes
  SHAPE_PALETTE_555A = 0x2C,  // ',': 555 colour, alpha in bits 24-31
  SHAPE_PALETTE_1555 = 0x2D,  // '-'
  SHAPE_PALETTE_565A = 0x2E,  // '.': 565 colour, alpha in bits 24-31
};

// Attachment block codes besides the palettes.
constexpr uint8_t SHAPE_BLOCK_TEXT = 0x6F;     // 'o'
constexpr uint8_t SHAPE_BLOCK_LABEL = 0x70;    // 'p'
constexpr uint8_t SHAPE_BLOCK_INFO = 0x69;     // 'i'
constexpr uint8_t SHAPE_BLOCK_RECORDS = 0x7C;
constexpr uint16_t SHAPE_INFO_PRESENT = 0x10;

// Header flag word.
constexpr uint32_t SHAPE_FLAG_DATA_OFFSET = 0x1000;
constexpr uint32_t SHAPE_FLAG_SWIZZLED = 0x2000;
constexpr int SHAPE_MIP_SHIFT = 28;
constexpr int SHAPE_MAX_MIPS = 15;

// The largest side a shape header holds (its sides are signed 16-bit).
constexpr int SHAPE_MAX_SIDE = 32767;
constexpr int64_t SHAPE_MAX_PIXELS = 1000000000;

// The 16-byte shape header (also the layout of a palette block's header).
struct Shape {
  uint32_t codeNext;      // type code (low byte), distance to the next block (upper 24 bits)
  int16_t width;
  int16_t height;
  uint16_t position[2];   // carried unchanged by every operation
  uint32_t flags;

  uint8_t code() const { return static_cast<uint8_t>(codeNext); }
  uint8_t type() const { return code() & 0x7F; }
  uint32_t next() const { return codeNext >> 8; }
  int mips() const { return static_cast<int>(flags >> SHAPE_MIP_SHIFT); }
  bool swizzled() const { return (flags & SHAPE_FLAG_SWIZZLED) != 0; }
  // Set the type code or the mip count, keeping the rest of their words.
  void setType(int type) { codeNext = (codeNext & ~0xFFu) | static_cast<uint8_t>(type); }
  void setMips(int count) { flags = (flags & 0x0FFFFFFFu) | static_cast<uint32_t>(count) << SHAPE_MIP_SHIFT; }
};
static_assert(sizeof(Shape) == 16, "shape header is 16 bytes");

// Bits per pixel of a type code's low 7 bits, 0 for an unknown type.
int SHAPE_typebits(int code);
// The bits a pixel occupies in storage: 15 counts as 16.
int SHAPE_storagebits(int code);
bool SHAPE_isblockcompressed(int code);
bool SHAPE_ispalettecode(int code);
// Bytes of one palette entry of a palette code, 0 for another code.
int SHAPE_paletteentrybytes(int code);

// Format numbers (4, 8, 15, 16, 24, 32, 555, 565, ...) to type codes, 0 for
// any other; palette format numbers (15, 16, 18, 24, 32) to palette codes.
uint8_t SHAPE_typeforformat(int number);
uint8_t SHAPE_palettetype(int number);

// Level sizes: a level's side is the first level's halved i times, at least 1.
int SHAPE_levelside(int side, int level);
// Bytes of one level of a type (whole bytes a row, whole 4x4 blocks for the
// block-compressed types), computed in 64 bits.
int64_t SHAPE_levelbytes(int code, int width, int height);
// Bytes of levels 0..mips, stopping after a 1 x 1 level.
int64_t SHAPE_imagebytes(int code, int width, int height, int mips);
// Levels stored: the first and its mip levels down to the first 1 x 1 level.
int SHAPE_levelcount(const Shape* shape);

// Pixel-data bytes for a format number; 0 for invalid arguments (a side
// outside 1..32767, more than 10^9 pixels, an unknown depth).
int64_t SHAPE_pixelbytes(int width, int height, int mips, int format);
// The whole block: pixels, a palette (types of 8 bits or fewer), a text
// block and an information block, each on its 16-byte boundary; 0 for invalid arguments.
int64_t SHAPE_allocsize(int width, int height, int format, int paletteFormat, int mips, int textLength,
                        int infoLength);

// A new shape (format 0 means 32): palette entries 0xFF bytes, except 32-bit
// palettes whose entry i is grey i with alpha 255; an 'o' text block of
// textLength bytes; an 'i' information block of infoLength bytes (flag 0x10).
// Null for invalid arguments or a size that does not fit the heap.
Shape* SHAPE_create(int width, int height, int format, int paletteFormat, int mips, uint32_t heapFlags,
                    int textLength, int infoLength);
// Frees a shape; null frees the colour lookup table, and freeing the table's
// block clears its pointer.
void SHAPE_free(void* shape);
// A copy (header, pixels, attachments as they are) under the shape's label,
// heap flags 0x400.
Shape* SHAPE_copy(const Shape* shape);
Shape* SHAPE_swizzledcopy(const Shape* shape);
Shape* SHAPE_unswizzledcopy(const Shape* shape);

int SHAPE_bitsperpixel(const Shape* shape);
// '{' gives the width; other types (width x bits + 7) / 8 with 15 counted as 16.
int SHAPE_rowbytes(const Shape* shape);
uint8_t* SHAPE_pixels(Shape* shape);
const uint8_t* SHAPE_pixels(const Shape* shape);
// Bytes of the pixel data of all levels (a packed shape: its packed stream).
int64_t SHAPE_datasize(const Shape* shape);
// The byte holding pixel (x, y) of a level (4x4 blocks for the block-compressed
// types, counted in blocks); null outside the level or for a packed shape.
uint8_t* SHAPE_pixelat(Shape* shape, int x, int y, int level);
const uint8_t* SHAPE_pixelat(const Shape* shape, int x, int y, int level);
// Whether single pixels can be read and written in place: not for packed or
// block-compressed data.
bool SHAPE_haspixels(const Shape* shape);
// The bit offset of pixel (x, y) inside its level.
int64_t SHAPE_bitoffset(const Shape* shape, int x, int y, int level);
// Writes a pixel value; ignored outside the shape, beyond its levels, or on a
// shape without single pixels (SHAPE_haspixels).
void SHAPE_setpixel(Shape* shape, int x, int y, int level, uint32_t value);
// Reads a pixel value as SHAPE_setpixel writes it; 0 where SHAPE_setpixel
// would ignore the write.
uint32_t SHAPE_getpixel(const Shape* shape, int x, int y, int level);

// Attachments: the first palette block (the header included), the text of
// 'o', the label of 'p', the content of 'i' (when flagged present), the
// records of 0x7C; null when absent.
Shape* SHAPE_findblock(Shape* shape);
const Shape* SHAPE_findblock(const Shape* shape);
const char* SHAPE_findname(const Shape* shape);
const char* SHAPE_findlabel(const Shape* shape);
const uint8_t* SHAPE_findinfo(const Shape* shape);
const uint8_t* SHAPE_findattachment(const Shape* shape);
// The entries of a palette block and their count.
const uint8_t* SHAPE_paletteentries(const Shape* palette);
int SHAPE_palettecount(const Shape* palette);

// Lengths: of one block by its code, of a whole chain laid out with every
// block after the first on its 16-byte boundary, of the attachments alone.
int64_t SHAPE_blocklength(const Shape* block);
int64_t SHAPE_chainsize(const Shape* shape);
int64_t SHAPE_attachmentsize(const Shape* shape);
// Writes the whole chain of a shape (SHAPE_chainsize bytes) at a 16-aligned
// destination: pixel data behind the header, attachments inline.
void SHAPE_copyto(void* destination, const Shape* shape);
// Copies the attachments of source behind the block at destination, the
// first of them at offset start (rounded up to 16); links them to it.
void SHAPE_copyattachments(Shape* destination, int64_t start, const Shape* source);

// A copy with a 'p' label block added at the end of its chain.
Shape* SHAPE_addlabel(const Shape* shape, const char* label);
// A copy with a block of length bytes (code in the first byte; the link to
// the next block is set here) added at the end of its chain; null when
// shorter than a block word or out of memory.
Shape* SHAPE_addblock(const Shape* shape, const void* block, int64_t length, const char* tag);

// A half-size copy ("halfsized"); a shape with mip levels loses its first level.
Shape* SHAPE_halve(const Shape* shape);
// A copy of the first level with levels mip levels after it ("mipped"),
// limited to log2 of the shorter side; SHAPE_mipall takes the full chain.
Shape* SHAPE_mip(const Shape* shape, int levels);
Shape* SHAPE_mipall(const Shape* shape);

// The colour lookup table: 32,768 palette indices by 15-bit colour (red bits
// 10-14, green 5-9, blue 0-4); null when none is installed.
void SHAPE_setlookuptable(uint8_t* table);
const uint8_t* SHAPE_lookuptable();

// The next 16-byte boundary, where a block of a chain starts.
inline int64_t SHAPE_blockstart(int64_t offset) { return (offset + 15) & ~int64_t{15}; }

// A new shape made from source: its header (pixel data behind it, the
// attachment chain relinked) with dataBytes of pixel data, then source's
// attachments. The caller fills the pixels and changes what differs.
Shape* SHAPE_newfrom(const char* caller, const char* tag, const Shape* source, int64_t dataBytes);

// New shape blocks: allocated aligned with offset 16, so that the pixel data
// behind the header lies on the heap's default alignment. Null for a size
// that does not fit the heap (reported with the caller's name).
Shape* SHAPE_allocate(const char* caller, const char* tag, int64_t size, uint32_t heapFlags);
