/*
 * Draws shapes and rectangles into a selected surface in software. SURFACE_select copies a
 * descriptor into the shared state, and the drawing calls work on that copy: they clip, bring the
 * source to the type the operation reads, and in most cases hand runs of pixels to a routine
 * compiled for the stored format. Copy and keyed draws move pixels in the surface's own type,
 * while blends go through 8888. Swizzled surfaces are addressed pixel by pixel instead of by row.
 * The state and the row buffers are shared statics, so drawing calls must not overlap.
 */
#include "platform/image/surface.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/memory/heap.h"
#include "platform/runtime/mem.h"
#include "platform/image/pixel_convert.h"
#include "platform/runtime/print.h"
#include "platform/window/screen_format.h"
#include "platform/image/shape_convert.h"
#include "platform/image/surface_palette.h"

namespace {

// Pixels converted at once on their way to a pixel routine.
constexpr int kRowBuffer = 8192;

// The descriptor is held by value: changes made here, such as a new clip, do not reach the surface
// that was selected, and later changes to that surface's fields are not seen here.
struct CurrentSurface {
  Surface surface;
  uint32_t blendColour;
  uint32_t tintColour;
  uint32_t fillPattern;
};

CurrentSurface state;

// The stored layouts of the surfaces, by bits per pixel and type.
enum class Format { None, Index8, A1555, Argb4444, LumAlpha, Rgb565, Argb6666, Rgb888, Argb2101010, Argb8888 };

// 4-bit surfaces give None and so have no pixel routine: fills handle them apart, and the shape
// draws return early.
Format formatOf(const Surface& s) {
  switch (s.bits) {
    case 8: return Format::Index8;
    case 15: return Format::A1555;
    case 16: return s.type == SHAPE_4444 ? Format::Argb4444 : s.type == SHAPE_LUMALPHA ? Format::LumAlpha : Format::Rgb565;
    case 24: return s.type == SHAPE_6666 ? Format::Argb6666 : Format::Rgb888;
    case 32: return s.type == SHAPE_2101010 ? Format::Argb2101010 : Format::Argb8888;
    default: return Format::None;
  }
}

constexpr int bytesOf(Format f) {
  switch (f) {
    case Format::Index8: return 1;
    case Format::A1555:
    case Format::Argb4444:
    case Format::LumAlpha:
    case Format::Rgb565: return 2;
    case Format::Argb6666:
    case Format::Rgb888: return 3;
    case Format::Argb2101010:
    case Format::Argb8888: return 4;
    default: return 0;
  }
}

uint32_t load(const uint8_t* p, int bytes) {
  uint32_t value = 0;
  std::memcpy(&value, p, static_cast<size_t>(bytes));
  return value;
}

void store(uint8_t* p, uint32_t value, int bytes) { std::memcpy(p, &value, static_cast<size_t>(bytes)); }

template <Format F>
uint32_t packAs(uint32_t c) {
  const uint32_t a = c >> 24, r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
  if constexpr (F == Format::Index8) return SURFACE_indexforcolour(c);
  // Channels lose their low bits: 0xFF8040C0 has r 16, g 8 and b 24 after the shifts, which gives
  // 0xC118. Alpha is one bit, set for anything but 0.
  if constexpr (F == Format::A1555) return a == 0 ? 0 : 0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | b >> 3;
  if constexpr (F == Format::Argb4444) return PIXEL_to4444(c);
  // The shift keeps alpha in the high byte and red in the low one, so red stands for the
  // luminance: 0x80402010 becomes 0x8040.
  if constexpr (F == Format::LumAlpha) return c >> 16;
  // With no alpha bit to store, the word 0 serves as the transparent pixel, which unpackAs and the
  // keyed copy read the same way.
  if constexpr (F == Format::Rgb565) return a == 0 ? 0 : (r >> 3) << 11 | (g >> 2) << 5 | b >> 3;
  if constexpr (F == Format::Argb6666) return (b >> 2) | (g >> 2) << 6 | (r >> 2) << 12 | (a >> 2) << 18;
  if constexpr (F == Format::Rgb888) return c & 0xFFFFFF;
  if constexpr (F == Format::Argb2101010) return PIXEL_to2101010(c);
  if constexpr (F == Format::Argb8888) return c;
  return 0;
}

// Widens a stored pixel to 8888. Where the channels are shifted into place here, the bits lost in
// packing come back as 0, so the 1555 word 0xFFFF becomes 0xFFF8F8F8.
template <Format F>
uint32_t unpackAs(uint32_t v) {
  if constexpr (F == Format::Index8) return SURFACE_palette()[v & 0xFF];
  if constexpr (F == Format::A1555)
    return ((v & 0x8000) ? 0xFF000000u : 0) | (v >> 10 & 0x1F) << 19 | (v >> 5 & 0x1F) << 11 | (v & 0x1F) << 3;
  if constexpr (F == Format::Argb4444)
    return (v >> 12 & 0xF) << 28 | (v >> 8 & 0xF) << 20 | (v >> 4 & 0xF) << 12 | (v & 0xF) << 4;
  if constexpr (F == Format::LumAlpha) {
    uint32_t l = v & 0xFF;
    return (v >> 8 & 0xFF) << 24 | l << 16 | l << 8 | l;
  }
  if constexpr (F == Format::Rgb565)
    return v == 0 ? 0 : 0xFF000000u | (v >> 11 & 0x1F) << 19 | (v >> 5 & 0x3F) << 10 | (v & 0x1F) << 3;
  if constexpr (F == Format::Argb6666)
    return (v >> 18 & 0x3F) << 26 | (v >> 12 & 0x3F) << 18 | (v >> 6 & 0x3F) << 10 | (v & 0x3F) << 2;
  if constexpr (F == Format::Rgb888) return v & 0xFFFFFF;
  if constexpr (F == Format::Argb2101010) return PIXEL_from2101010(v);
  if constexpr (F == Format::Argb8888) return v;
  return 0;
}

// One 8888 colour blended into a stored pixel.
template <Format F>
void blendPixel(uint8_t* at, uint32_t s) {
  constexpr int bytes = bytesOf(F);
  const uint32_t a = s >> 24;
  if (a == 0) return;
  // Handled apart because the blend below divides by 256 while its weights add up to 255: at alpha
  // 255 a channel of 255 would come out as 254.
  if (a == 255) {
    store(at, packAs<F>(s), bytes);
    return;
  }
  const uint32_t d = unpackAs<F>(load(at, bytes));
  // The larger of the two alphas is kept, so a blend does not lower the alpha that was there.
  uint32_t result = std::max(a, d >> 24) << 24;
  for (int shift = 0; shift < 24; shift += 8) {
    uint32_t sc = s >> shift & 0xFF, dc = d >> shift & 0xFF;
    // For a source channel of 200 at alpha 128 over 100: 25600 + 12700 + 128 = 38428, and shifted
    // by 8 that is 150.
    result |= ((sc * a + dc * (255 - a) + 128) >> 8) << shift;
  }
  store(at, packAs<F>(result), bytes);
}

// Alpha is scaled like the colours, by a factor over 256: 200 times 128 gives 100. Since 255 times
// 255 gives 254, a tinted pixel reaches blendPixel with an alpha of at most 254 and never takes
// its opaque path.
uint32_t tint(uint32_t s, uint32_t colour) {
  uint32_t result = 0;
  for (int shift = 0; shift < 32; shift += 8) result |= (((s >> shift & 0xFF) * (colour >> shift & 0xFF)) >> 8) << shift;
  return result;
}

// A run of pixels for one routine: destination addresses from a row (step
// bytes) or, on a swizzled surface, one address a pixel.
struct Destination {
  uint8_t* row;  // null when addressed pixel by pixel
  int x;
  int y;
  int step;  // bytes a pixel
  uint8_t* at(int i) const {
    if (row) return row + static_cast<int64_t>(i) * step;
    return SHAPE_pixelat(state.surface.shape, x + i, y, 0);
  }
};

enum class Operation { Copy, Keyed, Blend, Tinted };

// Transparent source pixels of the keyed copy, by the surface's depth.
bool isTransparent(uint32_t v, const Surface& s) {
  // The value is tested in the surface's stored form, after any conversion: index 255, a zero
  // pixel, or zero alpha where 32 bits are stored.
  switch (s.bits) {
    case 8: return (v & 0xFF) == 255;
    case 15:
    case 16: return (v & 0xFFFF) == 0;
    case 24: return (v & 0xFFFFFF) == 0;
    case 32: return s.type == SHAPE_2101010 ? (v >> 30) == 0 : (v >> 24) == 0;
    default: return false;
  }
}

// Copy and Keyed expect source pixels in the surface's own layout; Blend and Tinted expect 8888 at
// 4 bytes a pixel, whatever the surface stores. drawShape picks the conversion target to match.
template <Format F>
void runPixels(Operation op, const Destination& to, const uint8_t* source, int count, uint32_t colour) {
  constexpr int bytes = bytesOf(F);
  switch (op) {
    case Operation::Copy:
      if (to.row) {
        std::memcpy(to.row, source, static_cast<size_t>(count) * bytes);
        return;
      }
      for (int i = 0; i < count; ++i) std::memcpy(to.at(i), source + i * bytes, bytes);
      return;
    case Operation::Keyed:
      for (int i = 0; i < count; ++i) {
        uint32_t v = load(source + i * bytes, bytes);
        if (!isTransparent(v, state.surface)) store(to.at(i), v, bytes);
      }
      return;
    case Operation::Blend:
      for (int i = 0; i < count; ++i) blendPixel<F>(to.at(i), load(source + 4 * i, 4));
      return;
    case Operation::Tinted:
      for (int i = 0; i < count; ++i) {
        uint32_t s = load(source + 4 * i, 4);
        if (s >> 24) blendPixel<F>(to.at(i), tint(s, colour));
      }
      return;
  }
}

using PixelRun = void (*)(Operation, const Destination&, const uint8_t*, int, uint32_t);

// Chosen once per call, so the pixel loops need no switch over the formats. None gives null, which
// the callers must check.
PixelRun runFor(Format f) {
  switch (f) {
    case Format::Index8: return runPixels<Format::Index8>;
    case Format::A1555: return runPixels<Format::A1555>;
    case Format::Argb4444: return runPixels<Format::Argb4444>;
    case Format::LumAlpha: return runPixels<Format::LumAlpha>;
    case Format::Rgb565: return runPixels<Format::Rgb565>;
    case Format::Argb6666: return runPixels<Format::Argb6666>;
    case Format::Rgb888: return runPixels<Format::Rgb888>;
    case Format::Argb2101010: return runPixels<Format::Argb2101010>;
    case Format::Argb8888: return runPixels<Format::Argb8888>;
    default: return nullptr;
  }
}

bool isAlive() { return state.surface.tag == SURFACE_ALIVE; }

Destination destinationAt(int x, int y) {
  const Surface& s = state.surface;
  const int step = bytesOf(formatOf(s));
  // Neighbouring pixels of a swizzled shape need not be adjacent in memory, so no row address is
  // given.
  if (s.shape && s.shape->swizzled()) return {nullptr, x, y, step};
  return {s.pixels + static_cast<int64_t>(y) * s.pitch + static_cast<int64_t>(x) * step, x, y, step};
}

// The visible part of a w x h rectangle at (x, y) inside the clip.
struct Visible {
  int left, top, right, bottom;
  bool empty() const { return left >= right || top >= bottom; }
};

// Computed in 64 bits so that x + width cannot overflow. A rectangle from -10 with width 50 in a
// clip of 0 to 640 becomes 0 to 40; one wholly outside ends up with left at or past right, or top
// at or past bottom, and is empty.
Visible clipRect(int64_t x, int64_t y, int64_t width, int64_t height) {
  const Surface& s = state.surface;
  return {static_cast<int>(std::max<int64_t>(x, s.clipLeft)), static_cast<int>(std::max<int64_t>(y, s.clipTop)),
          static_cast<int>(std::min<int64_t>(x + width, s.clipRight)),
          static_cast<int>(std::min<int64_t>(y + height, s.clipBottom))};
}

// The source of a draw: level 0 of an unswizzled, unpacked shape of the
// target type, or one conversion step away from it.
struct RowSource {
  const Shape* shape = nullptr;
  Shape* owned = nullptr;
  RowConverter converter = nullptr;
  PixelPalettes palettes;

  ~RowSource() { SHAPE_free(owned); }

  // The new shape may have been made from the one held so far; it is complete before that one is
  // freed.
  void own(Shape* shape) {
    SHAPE_free(owned);
    owned = shape;
    this->shape = shape;
  }

  bool prepare(const Shape* source, int target, int alphaBit) {
    shape = source;
    if (source->swizzled() || (source->code() & SHAPE_PACKED)) {
      own(source->swizzled() ? SHAPE_unswizzledcopy(source) : SHAPE_unpack(source));
      if (!shape) return false;
    }
    const int from = shape->code();
    if (from == target) return true;
    // One step reaches the target, so rows are converted as they are drawn and no second image is
    // allotted. Longer ways fall through to a full conversion.
    if (PIXEL_class(from) >= 0 && PIXEL_class(target) >= 0 &&
        PIXEL_nexttype(PIXEL_class(from), PIXEL_class(target)) == target) {
      converter = PIXEL_converter(from, target, alphaBit != 0);
      if (converter && PIXEL_readspalette(from, target)) {
        if (!PIXEL_expandpalette(shape, palettes)) return false;
        if (SHAPE_storagebits(target) == 16) PIXEL_palettewords(palettes, target, target);
      }
      if (converter) return true;
    }
    // Row layout and a single level suffice, as the draws read level 0. converter is null here,
    // because the new shape already has the target type.
    own(SHAPE_converttype(shape, target, alphaBit, 0, 0));
    return shape != nullptr;
  }

  // Pixels [column, column + count) of a row as the target type; count is
  // at most kRowBuffer. 4-bit rows are converted from their even pixel.
  const uint8_t* row(int y, int column, int count, int targetBytes, uint8_t* buffer) {
    const int code = shape->code();
    const uint8_t* start = SHAPE_pixels(shape) + static_cast<int64_t>(y) * SHAPE_levelbytes(code, shape->width, 1);
    if (!converter) return start + static_cast<int64_t>(column) * SHAPE_storagebits(code) / 8;
    int skip = 0;
    // A 4-bit pixel may start in the middle of a byte. For column 5, skip is 1 and conversion
    // starts at column 4, which is byte 2; the returned pointer then passes over the extra pixel.
    if (SHAPE_storagebits(code) == 4) {
      skip = column & 1;
      column -= skip;
    }
    converter(buffer, start + static_cast<int64_t>(column) * SHAPE_storagebits(code) / 8, count + skip, palettes);
    return buffer + skip * targetBytes;
  }
};

void drawShape(const Shape* shape, int x, int y, Operation op, uint32_t colour) {
  if (!shape || !isAlive()) return;
  const Surface& s = state.surface;
  PixelRun run = runFor(formatOf(s));
  if (!run) return;
  Visible v = clipRect(x, y, shape->width, shape->height);
  // Clipping comes before prepare, so a shape out of sight costs no conversion.
  if (v.empty()) return;
  const bool blends = op == Operation::Blend || op == Operation::Tinted;
  const int target = blends ? static_cast<int>(SHAPE_8888) : s.type;
  const int targetBytes = blends ? 4 : bytesOf(formatOf(s));
  RowSource source;
  if (!source.prepare(shape, target, op == Operation::Copy ? 0 : 1)) return;
  // One pixel more for a 4-bit row that starts on its odd pixel.
  static uint8_t buffer[(kRowBuffer + 1) * 4];
  for (int row = v.top; row < v.bottom; ++row) {
    // Long rows go in pieces that fit the buffer: 10000 pixels become runs of 8192 and 1808.
    for (int column = v.left; column < v.right; column += kRowBuffer) {
      int count = std::min(kRowBuffer, v.right - column);
      // Subtracting the draw position gives source coordinates. They cannot be negative, because
      // the clip never moves an edge outwards.
      const uint8_t* pixels = source.row(row - y, column - x, count, targetBytes, buffer);
      run(op, destinationAt(column, row), pixels, count, colour);
    }
  }
}

// Repeats a small pixel through the whole word, so that a fill can work with 32-bit patterns: an
// 8-bit 0x2A becomes 0x2A2A2A2A, a 4-bit 0xA becomes 0xAAAAAAAA.
uint32_t fillPatternFor(const Surface& s, uint32_t value) {
  switch (s.bits) {
    case 4: return (value & 0xF) * 0x11111111u;
    case 8: return (value & 0xFF) * 0x01010101u;
    case 15:
    case 16: return (value & 0xFFFF) * 0x00010001u;
    default: return value;
  }
}

void fillRow(const Surface& s, const Destination& to, int count, uint32_t pattern) {
  if (s.bits == 4) {
    // Two pixels a byte, first pixel in the low nibble.
    for (int i = 0; i < count; ++i) {
      // The pattern has the value in both nibbles, so masking picks the right one without a shift,
      // and the neighbour in the same byte is kept.
      int pixel = to.x + i;
      uint8_t* at = s.pixels + static_cast<int64_t>(to.y) * s.pitch + pixel / 2;
      *at = (pixel & 1) ? static_cast<uint8_t>((*at & 0x0F) | (pattern & 0xF0)) : static_cast<uint8_t>((*at & 0xF0) | (pattern & 0x0F));
    }
    return;
  }
  const int bytes = bytesOf(formatOf(s));
  // A 3-byte pixel does not repeat evenly in a 32-bit word, so such pixels are stored one at a
  // time, as are those of swizzled surfaces.
  if (to.row && bytes != 3) {
    MEM_set(to.row, pattern, count * bytes);
    return;
  }
  for (int i = 0; i < count; ++i) store(to.at(i), pattern, bytes);
}

bool validSides(int width, int height) {
  return width >= 1 && width <= SHAPE_MAX_SIDE && height >= 1 && height <= SHAPE_MAX_SIDE &&
         static_cast<int64_t>(width) * height <= SHAPE_MAX_PIXELS;
}

// Fills the fields a descriptor takes from its pixel type.
bool describe(Surface& s, int type, int width, int height) {
  const int bits = SHAPE_typebits(type);
  if ((type & SHAPE_PACKED) || SHAPE_isblockcompressed(type) ||
      (bits != 4 && bits != 8 && bits != 15 && bits != 16 && bits != 24 && bits != 32))
    return false;
  const int storage = SHAPE_storagebits(type);
  s.tag = SURFACE_ALIVE;
  s.width = width;
  s.height = height;
  s.type = static_cast<uint8_t>(type);
  s.bits = static_cast<uint8_t>(bits);
  s.storageBits = static_cast<uint8_t>(storage);
  s.bytesShift = static_cast<uint8_t>(storage == 32 ? 2 : storage >= 15 ? 1 : 0);
  s.reserved = 0;
  s.clipLeft = 0;
  s.clipTop = 0;
  s.clipRight = width;
  s.clipBottom = height;
  // Rows padded to whole bytes.
  const int64_t perRow = ((static_cast<int64_t>(width) * storage + 7) & ~int64_t{7}) / storage;
  // perRow counts pixels, padding included. A 4-bit row of 5 pixels has 20 bits, padded to 24;
  // that makes 6 pixels and a pitch of 3 bytes.
  s.pitch = static_cast<int32_t>((perRow * storage + 7) / 8);
  return true;
}

}  // namespace

// Allots descriptor, 16-byte shape header and pixels as one block, so a single free releases them
// and the shape must not be freed by itself.
Surface* SURFACE_openmode(int width, int height, int depth, uint32_t heapFlags) {
  if (depth == 0) depth = APP_screenformat().bitsPerPixel != 0 ? APP_screenformat().bitsPerPixel : 16;
  Surface description{};
  if (!validSides(width, height) || !describe(description, SHAPE_typeforformat(depth), width, height)) {
    PRINT_error("SURFACE_openmode - invalid surface %d x %d x %d\n", width, height, depth);
    return nullptr;
  }
  const int64_t size = static_cast<int64_t>(sizeof(Surface)) + 16 + int64_t{description.pitch} * height;
  // The size goes to MEM_alloc as int32_t, so it is computed in 64 bits and tested before the
  // cast.
  if (size > INT32_MAX - 256) {
    PRINT_error("SURFACE_openmode - %lld bytes do not fit the heap\n", static_cast<long long>(size));
    return nullptr;
  }
  char tag[48];
  std::snprintf(tag, sizeof(tag), "%dx%dx%d", width, height, depth);
  auto* block = static_cast<uint8_t*>(MEM_alloc(tag, static_cast<int32_t>(size), heapFlags));
  if (!block) {
    PRINT_error("SURFACE_openmode - no room for %lld bytes\n", static_cast<long long>(size));
    return nullptr;
  }
  MEM_clear(block, static_cast<int32_t>(sizeof(Surface) + 16));
  auto* surface = reinterpret_cast<Surface*>(block);
  *surface = description;
  surface->shape = reinterpret_cast<Shape*>(block + sizeof(Surface));
  // The upper 24 bits, the distance to a next block, stay 0, so the shape has no attachments.
  surface->shape->codeNext = description.type;
  surface->shape->width = static_cast<int16_t>(width);
  surface->shape->height = static_cast<int16_t>(height);
  surface->pixels = block + sizeof(Surface) + 16;
  return surface;
}

Surface* SURFACE_create(Shape* shape, uint32_t heapFlags) {
  Surface description{};
  if (!shape || !describe(description, shape->code(), shape->width, shape->height)) {
    PRINT_error("SURFACE_create - shape of type $%02x cannot be a surface\n", shape ? shape->code() : 0);
    return nullptr;
  }
  char tag[48];
  std::snprintf(tag, sizeof(tag), "%dx%dx%d", shape->width, shape->height, description.bits);
  auto* surface = static_cast<Surface*>(MEM_alloc(tag, sizeof(Surface), heapFlags));
  if (!surface) {
    PRINT_error("SURFACE_create - no room for a descriptor\n");
    return nullptr;
  }
  *surface = description;
  // A shape's rows are not padded beyond whole bytes.
  surface->pitch = static_cast<int32_t>(SHAPE_levelbytes(shape->code(), shape->width, 1));
  // The shape is borrowed: it has to outlive the surface, and SURFACE_destroy frees the descriptor
  // alone.
  surface->shape = shape;
  surface->pixels = SHAPE_pixels(shape);
  return surface;
}

void SURFACE_destroy(Surface* surface) {
  if (!surface) return;
  // The current state is a copy whose pointers could dangle after the free. It is matched by
  // shape, so destroying one of two surfaces on the same shape deselects the other as well.
  if (isAlive() && state.surface.shape == surface->shape) SURFACE_deselect();
  surface->type = 0;
  surface->bits = 0;
  surface->tag = SURFACE_DESTROYED;
  MEM_free(surface);
}

bool SURFACE_select(const Surface* surface) {
  if (!surface) {
    SURFACE_deselect();
    return true;
  }
  state.surface = *surface;
  return true;
}

// Also forgets the colours and the fill pattern, so a blend colour has to be set again.
void SURFACE_deselect() { state = CurrentSurface{}; }

const Surface& SURFACE_current() { return state.surface; }

void SURFACE_setclip(int left, int top, int right, int bottom) {
  const int width = isAlive() ? state.surface.width : APP_screenformat().width;
  const int height = isAlive() ? state.surface.height : APP_screenformat().height;
  // Edges are limited one by one and not put in order: on a surface 640 wide, -5 becomes 0 and 700
  // becomes 640, while a left edge beyond the right one gives an empty clip in which nothing is
  // drawn.
  auto limit = [](int value, int most) { return std::min(std::max(value, 0), most); };
  state.surface.clipLeft = limit(left, width);
  state.surface.clipTop = limit(top, height);
  state.surface.clipRight = limit(right, width);
  state.surface.clipBottom = limit(bottom, height);
}

bool SURFACE_setpixelformat(int depth) {
  if (depth == 0) depth = APP_screenformat().bitsPerPixel != 0 ? APP_screenformat().bitsPerPixel : 16;
  Surface format{};
  if (!describe(format, SHAPE_typeforformat(depth), 1, 1)) {
    PRINT_error("SURFACE_setpixelformat - unknown format %d\n", depth);
    return false;
  }
  Surface& s = state.surface;
  // Pitch and pixel memory are kept, so the new format must store pixels of the same width, as
  // 1555 and 565 do at 2 bytes. With no surface selected, any depth that describe accepts will do.
  if (isAlive() && format.storageBits != s.storageBits) {
    PRINT_error("SURFACE_setpixelformat - format %d stores %d bits, the current surface %d\n", depth,
                format.storageBits, s.storageBits);
    return false;
  }
  s.type = format.type;
  s.bits = format.bits;
  s.storageBits = format.storageBits;
  s.bytesShift = format.bytesShift;
  return true;
}

uint32_t SURFACE_setcolour(uint32_t colour) {
  const uint32_t previous = state.blendColour;
  state.blendColour = colour;
  return previous;
}

uint32_t SURFACE_colour() { return state.blendColour; }

// Goes by the type and bits in the state, not by the tag, so it also works after
// SURFACE_setpixelformat with no surface selected.
uint32_t SURFACE_packcolour(uint32_t colour) {
  switch (formatOf(state.surface)) {
    case Format::Index8: return packAs<Format::Index8>(colour);
    case Format::A1555: return packAs<Format::A1555>(colour);
    case Format::Argb4444: return packAs<Format::Argb4444>(colour);
    case Format::LumAlpha: return packAs<Format::LumAlpha>(colour);
    case Format::Rgb565: return packAs<Format::Rgb565>(colour);
    case Format::Argb6666: return packAs<Format::Argb6666>(colour);
    case Format::Rgb888: return packAs<Format::Rgb888>(colour);
    case Format::Argb2101010: return packAs<Format::Argb2101010>(colour);
    case Format::Argb8888: return packAs<Format::Argb8888>(colour);
    default: return 0;
  }
}

// Undoes SURFACE_packcolour as far as the layout allows: opaque white packed to 565 comes back as
// 0xFFF8FCF8.
uint32_t SURFACE_unpackcolour(uint32_t stored) {
  switch (formatOf(state.surface)) {
    case Format::Index8: return unpackAs<Format::Index8>(stored);
    case Format::A1555: return unpackAs<Format::A1555>(stored);
    case Format::Argb4444: return unpackAs<Format::Argb4444>(stored);
    case Format::LumAlpha: return unpackAs<Format::LumAlpha>(stored);
    case Format::Rgb565: return unpackAs<Format::Rgb565>(stored);
    case Format::Argb6666: return unpackAs<Format::Argb6666>(stored);
    case Format::Rgb888: return unpackAs<Format::Rgb888>(stored);
    case Format::Argb2101010: return unpackAs<Format::Argb2101010>(stored);
    case Format::Argb8888: return unpackAs<Format::Argb8888>(stored);
    default: return 0;
  }
}

void SURFACE_blitshape(const Shape* shape, int x, int y) { drawShape(shape, x, y, Operation::Copy, 0); }

void SURFACE_blitshape2(const Shape* shape, int x, int y) { drawShape(shape, x, y, Operation::Keyed, 0); }

void SURFACE_blitshape1(const Shape* shape, int x, int y) { drawShape(shape, x, y, Operation::Blend, 0); }

void SURFACE_blittinted(const Shape* shape, int x, int y, uint32_t colour) {
  state.tintColour = colour;
  drawShape(shape, x, y, Operation::Tinted, colour);
}

void SURFACE_blendrect(int x, int y, int width, int height, uint32_t colour) {
  if (!isAlive()) return;
  state.blendColour = colour;
  PixelRun run = runFor(formatOf(state.surface));
  Visible v = clipRect(x, y, width, height);
  if (!run || v.empty()) return;
  static uint32_t colours[kRowBuffer];
  // A buffer of one colour lets the blend routine run as if it read a source row; longer rows
  // reuse it from the start.
  std::fill(colours, colours + kRowBuffer, colour);
  for (int row = v.top; row < v.bottom; ++row)
    for (int column = v.left; column < v.right; column += kRowBuffer)
      run(Operation::Blend, destinationAt(column, row), reinterpret_cast<const uint8_t*>(colours),
          std::min(kRowBuffer, v.right - column), colour);
}

// value is a pixel in the stored layout, as SURFACE_packcolour returns it, not an 8888 colour.
void SURFACE_fillrect(int x, int y, int width, int height, uint32_t value) {
  if (!isAlive()) return;
  const Surface& s = state.surface;
  state.fillPattern = fillPatternFor(s, value);
  Visible v = clipRect(x, y, width, height);
  if (v.empty()) return;
  for (int row = v.top; row < v.bottom; ++row) {
    // 4-bit pixels have no byte address of their own, so fillRow gets the position and works out
    // the nibble.
    Destination to = s.bits == 4 ? Destination{nullptr, v.left, row, 0} : destinationAt(v.left, row);
    fillRow(s, to, v.right - v.left, state.fillPattern);
  }
}

void SURFACE_fillclip(uint32_t value) {
  const Surface& s = state.surface;
  SURFACE_fillrect(s.clipLeft, s.clipTop, s.clipRight - s.clipLeft, s.clipBottom - s.clipTop, value);
}

void SURFACE_drawshape(const Shape* shape, int x, int y, int width, int height) {
  if (!shape || !isAlive() || width == 0 || height == 0) return;
  const Surface& s = state.surface;
  const int bytes = bytesOf(formatOf(s));
  if (bytes == 0) return;
  RowSource source;
  if (shape->code() != s.type || shape->swizzled()) {
    source.own(SHAPE_converttype(shape, s.type, 1, 0, 0));
    if (!source.shape) return;
  } else {
    source.shape = shape;
  }
  const int64_t sourceWidth = source.shape->width;
  const int64_t sourceHeight = source.shape->height;
  // Steps are 16.16 fixed point, and sampling starts half a step in. A source 4 wide drawn 8 wide
  // steps by 32768: columns 0 and 1 read pixel 0, columns 2 and 3 pixel 1, column 7 pixel 3.
  // Rounding the step down keeps the last sample inside the source.
  const int64_t stepX = sourceWidth * 65536 / std::abs(width);
  const int64_t stepY = sourceHeight * 65536 / std::abs(height);
  // A negative size mirrors the picture and extends it to the other side: x 100 with width -40
  // covers 60 to 100.
  const int64_t left = width < 0 ? int64_t{x} + width : x;
  const int64_t top = height < 0 ? int64_t{y} + height : y;
  Visible v = clipRect(left, top, std::abs(width), std::abs(height));
  if (v.empty()) return;
  const int64_t sourceRow = SHAPE_levelbytes(source.shape->code(), source.shape->width, 1);
  for (int row = v.top; row < v.bottom; ++row) {
    // Counted from the unclipped top, so clipping cuts the picture without shifting or rescaling
    // it.
    int64_t j = (stepY / 2 + (row - top) * stepY) >> 16;
    if (height < 0) j = sourceHeight - 1 - j;
    const uint8_t* from = SHAPE_pixels(source.shape) + j * sourceRow;
    Destination to = destinationAt(v.left, row);
    for (int column = v.left; column < v.right; ++column) {
      int64_t i = (stepX / 2 + (column - left) * stepX) >> 16;
      if (width < 0) i = sourceWidth - 1 - i;
      std::memcpy(to.at(column - v.left), from + i * bytes, static_cast<size_t>(bytes));
    }
  }
}

uint8_t* SURFACE_pixeladdress(int x, int y) {
  const Surface& s = state.surface;
  // Tested against the surface's sides, not the clip, so pixels outside the clip can be reached
  // here.
  if (!isAlive() || x < 0 || y < 0 || x >= s.width || y >= s.height) return nullptr;
  if (s.shape && s.shape->swizzled()) return SHAPE_pixelat(s.shape, x, y, 0);
  // For a 4-bit surface this is the byte that holds the pixel: x 5 gives 20 / 8, byte 2 of the
  // row, and the caller has to pick the nibble.
  return s.pixels + static_cast<int64_t>(y) * s.pitch + static_cast<int64_t>(x) * s.storageBits / 8;
}
