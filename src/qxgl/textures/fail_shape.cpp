/*
 * Builds a small shape file in a static buffer the first time it is asked for and hands out that
 * same buffer afterwards. The blocks form a chain: the upper 24 bits of a block's first word give
 * the distance to the next, and 0 ends it.
 */
#include "qxgl/textures/fail_shape.h"

#include <cstring>

namespace QXGL {
namespace {

constexpr int kSide = 64;
constexpr int kMips = 6;
constexpr uint32_t kEntryOffset = 32;
// The seven levels hold 5461 pixels, 10922 bytes; starting at 48 they end at 10970, rounded up to
// 10976. A 16-byte header and 64 bytes of content then lead to 11056.
constexpr uint32_t kInfoOffset = 10976;
constexpr uint32_t kNameOffset = 11056;
constexpr uint16_t kMagenta = 0xF81F;
constexpr uint16_t kBlack = 0x0000;

void Put32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, 4); }
void Put16(uint8_t* at, uint16_t value) { std::memcpy(at, &value, 2); }

void Build(uint8_t* file) {
  std::memcpy(file, "SHPI", 4);
  Put32(file + 4, kFailShapeFileBytes);
  Put32(file + 8, 1);
  std::memcpy(file + 12, "G354", 4);
  std::memcpy(file + 16, "fail", 4);
  Put32(file + 20, kEntryOffset);

  uint8_t* entry = file + kEntryOffset;
  Put32(entry, (kInfoOffset - kEntryOffset) << 8 | SHAPE_565);
  Put16(entry + 4, kSide);
  Put16(entry + 6, kSide);
  Put32(entry + 12, uint32_t{kMips} << SHAPE_MIP_SHIFT);
  uint8_t* pixel = entry + 16;
  // Each level its own checkerboard, the squares shrinking with the level.
  for (int level = 0; level <= kMips; ++level) {
    // Squares are 8, 4, 2 and 1 pixels wide, then stay at 1 because the shift reaches 0 at level
    // 4.
    const int side = kSide >> level, square = 8 >> level > 0 ? 8 >> level : 1;
    for (int y = 0; y < side; ++y, pixel += 2 * side)
      for (int x = 0; x < side; ++x) Put16(pixel + 2 * x, ((x / square + y / square) % 2) ? kBlack : kMagenta);
  }

  uint8_t* info = file + kInfoOffset;
  Put32(info, (kNameOffset - kInfoOffset) << 8 | SHAPE_BLOCK_INFO);
  Put16(info + 6, SHAPE_INFO_PRESENT);  // 64 bytes of content (length word 0)

  uint8_t* name = file + kNameOffset;
  Put32(name, SHAPE_BLOCK_TEXT);
  Put32(name + 4, 8);
  std::memcpy(name + 8, "fail", 4);
}

// Static storage starts zeroed, and Build relies on that for the bytes it does not write.
alignas(16) uint8_t gFailFile[kFailShapeFileBytes];

}  // namespace

void* FailShapeFile() {
  // Runs once; building again would wipe a record claimed in the information block.
  static const bool built = (Build(gFailFile), true);
  (void)built;
  return gFailFile;
}

Shape* FailShape() { return reinterpret_cast<Shape*>(static_cast<uint8_t*>(FailShapeFile()) + kEntryOffset); }

}  // namespace QXGL
