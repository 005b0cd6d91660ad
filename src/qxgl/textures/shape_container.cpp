#include "qxgl/textures/shape_container.h"

#include <cstring>

#include "qxgl/core/library_hooks.h"
#include "qxgl/textures/tar_shared.h"

namespace QXGL {
namespace {

using namespace D3D8;

constexpr uint8_t kPaletteCode = SHAPE_PALETTE_8888;
constexpr int kInfoContentBytes = 60;  // "USED" and the shared record
constexpr char kClaimed[4] = {'U', 'S', 'E', 'D'};

const uint8_t* BytesOf(const Shape* block) { return reinterpret_cast<const uint8_t*>(block); }

uint16_t Word16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

// The first attachment with this code, or null.
const Shape* FindBlock(const Shape* entry, uint8_t code) {
  for (const uint8_t* block = BytesOf(entry); (*reinterpret_cast<const uint32_t*>(block) >> 8) != 0;) {
    block += *reinterpret_cast<const uint32_t*>(block) >> 8;
    if (block[0] == code) return reinterpret_cast<const Shape*>(block);
  }
  return nullptr;
}

bool InfoPresent(const Shape* info) { return (Word16(BytesOf(info) + 6) & SHAPE_INFO_PRESENT) != 0; }

int InfoContentBytes(const Shape* info) {
  const uint16_t length = Word16(BytesOf(info) + 4);
  return length == 0 ? 64 : length;
}

// Type 'g', which the platform's shapes do not hold: the library names its
// format but no device here offers it.
constexpr uint8_t kShapeL6V5U5 = 0x67;

// The one table of image types and their Direct3D formats, read both ways.
struct ShapeTypeRow {
  uint8_t type;
  Format format;
};
constexpr ShapeTypeRow kShapeTypes[] = {
    {SHAPE_DXT1, D3DFMT_DXT1},         {SHAPE_DXT3, D3DFMT_DXT3},     {SHAPE_DXT5, D3DFMT_DXT5},
    {SHAPE_ALPHA8, D3DFMT_A8},         {SHAPE_LUMALPHA, D3DFMT_A8L8}, {kShapeL6V5U5, D3DFMT_L6V5U5},
    {SHAPE_YUV, D3DFMT_YUY2},          {SHAPE_4444, D3DFMT_A4R4G4B4}, {SHAPE_565, D3DFMT_R5G6B5},
    {SHAPE_8, D3DFMT_P8},              {SHAPE_8888, D3DFMT_A8R8G8B8}, {SHAPE_1555, D3DFMT_A1R5G5B5},
    {SHAPE_888, D3DFMT_R8G8B8},
};
// Surface formats without alpha that the library reads back as the type of their alpha twin.
constexpr ShapeTypeRow kOpaqueTwins[] = {
    {SHAPE_8888, D3DFMT_X8R8G8B8}, {SHAPE_1555, D3DFMT_X1R5G5B5}, {SHAPE_4444, D3DFMT_X4R4G4B4}};

}  // namespace

Format ShapeTypeFormat(int type) {
  for (const ShapeTypeRow& row : kShapeTypes)
    if (row.type == type) return row.format;
  return 0;
}

Format ShapeD3DFormat(const Shape* entry) {
  const Format format = ShapeTypeFormat(entry->type());
  if (format == 0) return 0;
  return entry->swizzled() ? format | 0x80000000u : format;
}

uint8_t D3DFormatShapeType(Format format) {
  for (const ShapeTypeRow& row : kShapeTypes)
    if (row.format == format) return row.type;
  for (const ShapeTypeRow& row : kOpaqueTwins)
    if (row.format == format) return row.type;
  return 0;
}

const Shape* FindShapePalette(const Shape* entry) { return entry ? FindBlock(entry, kPaletteCode) : nullptr; }

void ConvertShapePalette(const Shape* palette, PaletteEntry* out) {
  const uint8_t* bgra = SHAPE_paletteentries(palette);
  for (uint32_t i = 0; i < kPaletteEntries; ++i, bgra += 4) out[i] = {bgra[2], bgra[1], bgra[0], bgra[3]};
}

TARPrivate::Shared* ClaimShapeInfo(Shape* entry) {
  const Shape* info = entry ? FindBlock(entry, SHAPE_BLOCK_INFO) : nullptr;
  if (!info || !InfoPresent(info) || InfoContentBytes(info) < kInfoContentBytes) return nullptr;
  auto* content = const_cast<uint8_t*>(BytesOf(info)) + 16;
  auto* record = reinterpret_cast<TARPrivate::Shared*>(content + 4);
  // A record claimed earlier is kept only while it is the one its resources
  // name: a stored file that already reads "USED" starts afresh.
  if (std::memcmp(content, kClaimed, 4) != 0 || !TARPrivate::IsLiveRecord(record)) {
    std::memcpy(content, kClaimed, 4);
    std::memset(record, 0, sizeof(TARPrivate::Shared));
  }
  return record;
}

bool CheckTextureShape(const Shape* entry) {
  if (!entry) return false;
  if ((entry->code() & SHAPE_PACKED) || ShapeD3DFormat(entry) == 0) {
    Print(1, "QXGL::CheckTextureShape - shape type $%02x makes no texture\n", entry->code());
    return false;
  }
  const Shape* palette = FindShapePalette(entry);
  if (palette && SHAPE_palettecount(palette) < static_cast<int>(kPaletteEntries)) {
    Print(1, "QXGL::CheckTextureShape - a palette of %d entries, not 256\n", SHAPE_palettecount(palette));
    return false;
  }
  const Shape* info = FindBlock(entry, SHAPE_BLOCK_INFO);
  if (info && InfoPresent(info) && InfoContentBytes(info) < kInfoContentBytes) {
    Print(1, "QXGL::CheckTextureShape - an information block of %d bytes has no room for the texture record\n",
          InfoContentBytes(info));
    return false;
  }
  return true;
}

const uint8_t* ShapeLevelPixels(const Shape* entry, int level, size_t* bytes) {
  const int width = SHAPE_levelside(entry->width, level), height = SHAPE_levelside(entry->height, level);
  *bytes = static_cast<size_t>(SHAPE_levelbytes(entry->type(), width, height));
  return SHAPE_pixelat(entry, 0, 0, level);
}

}  // namespace QXGL
