/*
 * Blends a source texture into a destination at a given corner, by one of two routes chosen by
 * whether the device supports DXT1. One route copies out the covered piece, widens it to 32 bits,
 * stamps it and copies it back in the destination's type; the other blits a half-size copy
 * directly. TextureStampAt turns fractions into aligned corners and then hands over to
 * TextureStamp. Temporary textures are deleted before either route returns.
 */
#include "cmn/render_qxgl/texture_stamp.h"

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/dxt.h"
#include "platform/image/shape.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kKeyedBlend = 2;
constexpr int kFullColour = 32;
constexpr int kPackQuality = 100;

// The block packer's mode of a compressed type (its top four bits 6), else 0.
int PackMode(int type) {
  switch (type) {
    case SHAPE_DXT1: return 1;
    case SHAPE_DXT3: return 3;
    case SHAPE_DXT5: return 5;
    default: return 0;
  }
}

// The 32-bit piece packed as the destination's compressed type, or the piece itself.
CTexture* BackInType(CTexture* wide, int type) {
  // The result may be wide itself, when the type needs no packing, so the caller must compare the
  // two before deleting both. Null means that packing or allocation failed.
  const int mode = PackMode(type);
  if (mode == 0) return wide;
  Shape* packed = SHAPE_dxtpack(wide->GetEntry(), mode, kPackQuality);
  CTexture* back = packed ? RENDER_New<CTexture>("CTexture") : nullptr;
  if (!back) {
    // The texture never took the packed shape on this path, so it is freed here.
    SHAPE_free(packed);
    return nullptr;
  }
  back->Init(packed, wide->GetName(), true);
  return back;
}

// The destination's piece under the source, in 32-bit pixels, takes the
// stamp; the piece goes back in the destination's own type.
void StampThroughFullColour(CTexture* destination, CTexture* source, int x, int y) {
  // The piece has the source's size, which is why the blit below goes to (0, 0) and x and y return
  // only in the final copy.
  CTexture* piece = CTexture::CreateTemp(destination, x, y, source->GetWidth(), source->GetHeight());
  CTexture* wide = piece ? CTexture::ConvertedCopy(piece, kFullColour) : nullptr;
  CTexture* back = nullptr;
  if (wide && RenderTextureBlit(wide, source, 0.0f, 0.0f, kKeyedBlend)) {
    back = BackInType(wide, destination->GetEntry()->type());
    // If packing failed there is nothing to copy and the destination keeps its old pixels.
    if (back) RenderTextureCopyRect(destination, back, x, y);
  } else {
    PRINT_print(PRINT_GRAPHICS, "TextureStamp - no room for the stamp's piece\n");
  }
  // For an uncompressed type back and wide are the same texture, and this test prevents a double
  // delete.
  if (back != wide) RENDER_Delete(back);
  RENDER_Delete(wide);
  RENDER_Delete(piece);
}

void StampHalved(CTexture* destination, CTexture* source, int x, int y) {
  Shape* half = SHAPE_halve(source->GetEntry());
  CTexture* stamp = half ? RENDER_New<CTexture>("CTexture") : nullptr;
  if (!stamp) {
    PRINT_print(PRINT_GRAPHICS, "TextureStamp - no half-size copy of the stamp\n");
    // Without a texture to take it, the halved shape still belongs to this function.
    SHAPE_free(half);
    return;
  }
  stamp->Init(half, "NAME", true);
  RenderTextureBlit(destination, stamp, static_cast<float>(x), static_cast<float>(y), kKeyedBlend);
  RENDER_Delete(stamp);
}

}  // namespace

void TextureStamp(CTexture* destination, CTexture* source, int x, int y) {
  // Both routes read the entries without checking them again.
  if (!destination || !source || !destination->GetEntry() || !source->GetEntry()) return;
  if (CRender::IsShapeTypeSupported(SHAPE_DXT1))
    StampThroughFullColour(destination, source, x, y);
  else
    StampHalved(destination, source, x, y);
}

// Truncates the fraction of the size, then walks to a multiple of 4, the side of a DXT block. For
// sizes 256 and 64 the centred position is 96: a fraction of 0.1 gives 25 and moves up to 28,
// while 0.7 gives 179 and moves down to 176.
int TextureStampPosition(int destinationSize, int sourceSize, float fraction) {
  int at = static_cast<int>(static_cast<float>(destinationSize) * fraction);
  const int centred = destinationSize / 2 - sourceSize / 2;
  const int step = at < centred ? 1 : -1;
  while (at % 4 != 0) at += step;
  return at;
}

void TextureStampAt(CTexture* destination, CTexture* source, float fx, float fy) {
  // Checked here as well because the sizes are read before TextureStamp makes its own test.
  if (!destination || !source) return;
  const int x = TextureStampPosition(destination->GetWidth(), source->GetWidth(), fx);
  const int y = TextureStampPosition(destination->GetHeight(), source->GetHeight(), fy);
  TextureStamp(destination, source, x, y);
}
