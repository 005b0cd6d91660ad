/*
 * Converts shapes between pixel types by building new shapes; the source is read and stays its
 * caller's. SHAPE_converttype drives the work: it expands packed and block data, brings swizzled
 * pixels into rows, walks the step table one converter at a time, then adds mips, compresses
 * blocks and swizzles as asked. The order matters, because the row converters need plain rows and
 * the block packer is fed 8888. Intermediate shapes pass through one owner variable, which frees
 * the former shape once the next is ready, so an early return leaves nothing allotted.
 */
#include "platform/image/shape_convert.h"

#include <algorithm>
#include <cstdio>

#include "platform/image/dxt.h"
#include "platform/runtime/mem.h"
#include "platform/image/pixel_convert.h"
#include "platform/runtime/print.h"
#include "platform/image/shape_pack.h"

namespace {

// No pair of the step table needs more than 5 steps.
constexpr int kMaxSteps = 10;

// Block-compressed to 8888 ("undxt"): sides rounded up to multiples of 4.
// Each level is decoded from the blocks the source level holds.
Shape* decodeBlocks(const Shape* shape) {
  // Any code but the first two is taken as DXT5, so the caller must have tested for block
  // compression, as SHAPE_unpack does.
  const int code = shape->code();
  const int mode = code == SHAPE_DXT1 ? DXT_MODE1 : code == SHAPE_DXT3 ? DXT_MODE3 : DXT_MODE5;
  const int width = (shape->width + 3) & ~3;
  const int height = (shape->height + 3) & ~3;
  const int levels = SHAPE_levelcount(shape);
  int64_t data = SHAPE_imagebytes(SHAPE_8888, width, height, levels - 1);
  // The sides are stored as int16_t below: 32765 rounds up to 32768, which no longer fits.
  if (width > SHAPE_MAX_SIDE || height > SHAPE_MAX_SIDE) {
    PRINT_error("SHAPE_unpack - %d x %d blocks exceed a shape's sides\n", width, height);
    return nullptr;
  }
  Shape* result = SHAPE_newfrom("SHAPE_unpack", "undxt", shape, data);
  if (!result) return nullptr;
  result->setType(SHAPE_8888);
  result->width = static_cast<int16_t>(width);
  result->height = static_cast<int16_t>(height);
  result->setMips(levels - 1);
  // Cleared first, because a padded level can be larger than what its blocks cover, and those
  // pixels are not written below.
  MEM_clear(SHAPE_pixels(result), static_cast<int32_t>(data));
  const uint8_t* blocks = SHAPE_pixels(shape);
  uint8_t* to = SHAPE_pixels(result);
  for (int level = 0; level < levels; ++level) {
    int sourceWidth = SHAPE_levelside(shape->width, level);
    int sourceHeight = SHAPE_levelside(shape->height, level);
    int w = SHAPE_levelside(width, level);
    int h = SHAPE_levelside(height, level);
    // The padded image can outgrow the source's blocks further down the chain. With sides halved
    // at each level, a width of 9 is padded to 12; level 1 is then 6 wide, but its source is 4
    // wide and has a single block across, so 4 columns are decoded and 2 stay zero.
    int decodedWidth = std::min(w, (sourceWidth + 3) & ~3);
    int decodedHeight = std::min(h, (sourceHeight + 3) & ~3);
    DXT_decoderect(reinterpret_cast<uint32_t*>(to), w, decodedWidth, decodedHeight, blocks, mode);
    blocks += SHAPE_levelbytes(code, sourceWidth, sourceHeight);
    to += SHAPE_levelbytes(SHAPE_8888, w, h);
  }
  return result;
}

void reportUnconvertible(int from, int to) {
  PRINT_error(
      "SHAPE_converttype - UNABLE TO CONVERT TO TARGET SHAPE TYPE.\nInitial shape type ($%02x). Target shape type "
      "($%02x)\n",
      from, to);
}

// One step: every row of every level (or of the first only) through the converter.
Shape* convertStep(const Shape* current, uint8_t next, RowConverter converter, const PixelPalettes& palettes,
                   bool firstLevelOnly) {
  const int code = current->code();
  const int levels = firstLevelOnly ? 1 : SHAPE_levelcount(current);
  int64_t data = SHAPE_imagebytes(next, current->width, current->height, levels - 1);
  char tag[32];
  std::snprintf(tag, sizeof(tag), "%dto%d", SHAPE_typebits(code), SHAPE_typebits(next));
  Shape* result = SHAPE_newfrom("SHAPE_converttype", tag, current, data);
  if (!result) return nullptr;
  result->setType(next);
  if (firstLevelOnly) result->setMips(0);
  const uint8_t* from = SHAPE_pixels(current);
  uint8_t* to = SHAPE_pixels(result);
  for (int level = 0; level < levels; ++level) {
    int w = SHAPE_levelside(current->width, level);
    int h = SHAPE_levelside(current->height, level);
    int64_t fromRow = SHAPE_levelbytes(code, w, 1);
    int64_t toRow = SHAPE_levelbytes(next, w, 1);
    for (int y = 0; y < h; ++y) converter(to + y * toRow, from + y * fromRow, w, palettes);
    from += fromRow * h;
    to += toRow * h;
  }
  return result;
}

// Replaces a shape owned by the conversion; the source stays its caller's.
void replace(const Shape*& current, Shape*& owned, Shape* next) {
  // The old shape has been read by now, since next was made from it. A null next empties both
  // variables, which is how the failure paths clean up.
  if (owned) SHAPE_free(owned);
  owned = next;
  current = next;
}

}  // namespace

Shape* SHAPE_unpack(const Shape* shape) {
  if (!shape) return nullptr;
  // Packing is undone before blocks: a packed block-compressed shape comes back still compressed,
  // which is why SHAPE_converttype calls this in a loop.
  if (shape->code() & SHAPE_PACKED) return SHAPE_unpackstream(shape);
  if (SHAPE_isblockcompressed(shape->code())) return decodeBlocks(shape);
  return SHAPE_copy(shape);
}

Shape* SHAPE_converttype(const Shape* shape, int target, int alphaBit, int swizzle, int mips) {
  if (!shape) return nullptr;
  const Shape* current = shape;
  Shape* owned = nullptr;
  // Read now, because the shapes made on the way are in row layout and would no longer tell.
  const bool wasSwizzled = shape->swizzled();
  target &= 0xFF;
  // A packed stream may hold blocks: both are expanded.
  while ((current->code() & SHAPE_PACKED) || SHAPE_isblockcompressed(current->code())) {
    Shape* unpacked = SHAPE_unpack(current);
    replace(current, owned, unpacked);
    if (!unpacked) return nullptr;
    if (unpacked->code() == target) return owned;
  }
  if (current->swizzled()) {
    Shape* rows = SHAPE_unswizzledcopy(current);
    replace(current, owned, rows);
    if (!rows) return nullptr;
  }
  const bool hadLevels = current->mips() > 0;
  const bool packTarget = (target & SHAPE_PACKED) || SHAPE_isblockcompressed(target);
  const int classTarget = packTarget ? SHAPE_8888 : target;
  PixelPalettes palettes;
  // The body runs at least once, so a source already of the target type still yields a new shape
  // instead of the caller's own.
  for (int step = 0; step < kMaxSteps; ++step) {
    const int from = current->code();
    const int fromClass = PIXEL_class(from);
    const int toClass = PIXEL_class(classTarget);
    RowConverter converter = nullptr;
    uint8_t next = 0;
    // A negative class is a type outside the step table; converter then stays null and the call
    // fails with a report naming the source's type, not the intermediate one.
    if (fromClass >= 0 && toClass >= 0) {
      next = PIXEL_nexttype(fromClass, toClass);
      converter = PIXEL_converter(from, next, alphaBit != 0);
    }
    if (!converter) {
      reportUnconvertible(shape->code(), target);
      replace(current, owned, nullptr);
      return nullptr;
    }
    if (PIXEL_readspalette(from, next)) {
      if (!PIXEL_expandpalette(current, palettes)) {
        replace(current, owned, nullptr);
        return nullptr;
      }
      if (SHAPE_storagebits(next) == 16) PIXEL_palettewords(palettes, next, target);
    }
    // With mips 0 the first step drops the lower levels, so later steps have one level to convert.
    Shape* converted = convertStep(current, next, converter, palettes, mips == 0 && current->mips() > 0);
    replace(current, owned, converted);
    if (!converted) return nullptr;
    // In the target's class every further step would only copy.
    if (PIXEL_class(next) == toClass) break;
  }
  if (mips == 1 && !hadLevels) {
    Shape* mipped = SHAPE_mipall(current);
    replace(current, owned, mipped);
    if (!mipped) return nullptr;
  }
  if (packTarget) {
    int mode = target == SHAPE_DXT3 ? DXT_MODE3 : target == SHAPE_DXT5 ? DXT_MODE5 : DXT_MODE1;
    Shape* packed = SHAPE_dxtpack(current, mode, 100);
    replace(current, owned, packed);
    if (!packed) return nullptr;
  }
  if ((swizzle == 1 || (swizzle == -1 && wasSwizzled)) && !SHAPE_isblockcompressed(current->code()) &&
      current->code() != SHAPE_YUV) {
    // A failed copy needs no test of its own: replace leaves owned null, and that is returned.
    Shape* swizzled = SHAPE_swizzledcopy(current);
    replace(current, owned, swizzled);
  }
  return owned;
}

Shape* SHAPE_convert(const Shape* shape, int target) { return SHAPE_converttype(shape, target, 1, -1, -1); }

Shape* SHAPE_convertto(const Shape* shape, int format) { return SHAPE_convert(shape, SHAPE_typeforformat(format)); }
