/*
 * Turns a platform font into one the graphics library can draw. The constructor converts the glyph
 * sheet to a picture, registers that picture for the font image and lays a texture over it; the
 * destructor undoes all three. PrintAt3D projects its point, puts the depth in the font's context
 * and hands over to Print, which places and scales the text and calls the font code. One
 * file-level default font is made by InitDefaultFont and taken down by DestroyDefaultFont, which
 * also removes the device hooks.
 */
#include "lib/cmn/render_qxgl/render_font.h"

#include <cmath>
#include <cstring>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/image/shape_convert.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "qxgl/fonts/font_device.h"

namespace {

constexpr char kTextureName[] = "FntTxure";
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kPicturePoolWord = MEMCAT_TEXTURES | 0x400;

CRenderFont* defaultFont = nullptr;

}  // namespace

Shape* CRenderFont::PreparePicture(const Shape* sheet) {
  if (!sheet || sheet->width <= 0 || sheet->height <= 0) return nullptr;
  // A sheet 100 rows high doubles up to 128; one of exactly 128 rows stays at 128.
  int height = 1;
  while (height < sheet->height) height <<= 1;
  const int64_t rowBytes = int64_t{sheet->width} * 2;
  Shape* picture = SHAPE_allocate("CRenderFont", "font picture", 16 + rowBytes * height, kPicturePoolWord);
  // Conversion is tried only once the picture has its block, so the one check below covers both
  // failures and gives the block back when only the conversion failed.
  Shape* converted = picture ? SHAPE_convert(sheet, SHAPE_4444) : nullptr;
  if (!converted) {
    SHAPE_free(picture);
    PRINT_print(PRINT_GRAPHICS, "CRenderFont::PreparePicture - no room for a %d x %d picture\n", sheet->width, height);
    return nullptr;
  }
  std::memset(picture, 0, static_cast<size_t>(16 + rowBytes * height));
  picture->codeNext = SHAPE_4444;
  picture->width = sheet->width;
  picture->height = static_cast<int16_t>(height);
  std::memcpy(SHAPE_pixels(picture), SHAPE_pixels(converted), static_cast<size_t>(rowBytes * sheet->height));
  SHAPE_free(converted);
  return picture;
}

CRenderFont::CRenderFont(Font* fontImage, bool owns) : CRenderFont(fontImage, owns, false) {}

// The parameter defaultFont hides the file-level pointer of the same name here. Without an image,
// font stays null and both print methods return early.
CRenderFont::CRenderFont(Font* fontImage, bool owns, bool defaultFont)
    : font(nullptr), image(fontImage), ownsImage(owns), isDefault(defaultFont) {
  if (!image) return;
  picture = PreparePicture(FONT_sheet(image));
  if (picture) QXGL::SetFontSheet(image, picture);
  font = isDefault ? image : FONT_hookfirst(image);
  if (QXGL::FontContext* context = QXGL::FindFontContext(font)) {
    context->colour = kWhite;
    context->z = 0.0f;
  }
  CreateTexture();
}

CRenderFont::~CRenderFont() {
  // The texture lies over the picture without owning it, so the texture goes first and the picture
  // last.
  RENDER_Delete(texture);
  if (!isDefault && font) FONT_hooksecond(font);
  if (image) QXGL::SetFontSheet(image, nullptr);
  if (ownsImage && image) MEM_free(image);
  SHAPE_free(picture);
}

void CRenderFont::CreateTexture() {
  RENDER_Delete(texture);
  texture = picture ? RENDER_New<CTexture>("CTexture") : nullptr;
  if (texture) texture->Init(picture, kTextureName, false);
}

void CRenderFont::Print(float x, float y, const char* text) {
  if (!font || !text) return;
  CRenderViewPort* viewport = CRenderViewPort::Current();
  float px = x, py = y, scaleX = 1.0f, scaleY = 1.0f;
  if (viewport) {
    const Matrix4& m = viewport->screenView;
    // With viewport x 100, m(0, 0) 2, m(1, 0) 0 and m(3, 0) 10, an x of 5 lands at 100 + 10 + 0 +
    // 10 = 120.
    px = viewport->x + x * m(0, 0) + y * m(1, 0) + m(3, 0);
    py = viewport->y + x * m(0, 1) + y * m(1, 1) + m(3, 1);
    scaleX = m(0, 0);
    scaleY = m(1, 1);
  }
  // The scale is kept in the font itself, so it is put back after printing; otherwise each call
  // would multiply the size once more.
  const float keptX = font->scaleX, keptY = font->scaleY;
  font->scaleX = keptX * scaleX;
  font->scaleY = keptY * scaleY;
  FONT_print(font, px, py, text);
  font->scaleX = keptX;
  font->scaleY = keptY;
}

void CRenderFont::PrintAt3D(const Vector4& position, const char* text) {
  const CRenderProjector* projector = CRenderViewPort::GetProjector();
  if (!projector || !font) return;
  const float point[4] = {position.x, position.y, position.z, 1.0f};
  float projected[4];
  projector->Project(1, point, projected, nullptr, 1, false);
  // The projection maps visible depths to -1..0: the glyphs lie at its negation.
  if (QXGL::FontContext* context = QXGL::FindFontContext(font)) context->z = -projected[2];
  Print(std::floor(projected[0]), std::floor(projected[1]), text);
}

void CRender::InitDefaultFont() {
  if (defaultFont) return;
  Font* builtin = FONT_builtin();
  if (!builtin) return;
  FONT_sethooks(&QXGL::FontDeviceHooks);
  // The picture first: starting the font code selects the built-in font.
  defaultFont = RENDER_New<CRenderFont>("CRenderFont", builtin, false, true);
  FONT_start();
  // The constructor looked for the context before FONT_start had run, so colour and depth are set
  // again here.
  if (QXGL::FontContext* context = QXGL::FindFontContext(builtin)) {
    context->colour = kWhite;
    context->z = 0.0f;
  }
}

void CRender::DestroyDefaultFont() {
  // The font code ends while its hooks and the font's picture still exist. Clearing the pointer
  // afterwards lets InitDefaultFont run again.
  FONT_end();
  RENDER_Delete(defaultFont);
  defaultFont = nullptr;
  FONT_sethooks(nullptr);
}

CRenderFont* CRender::GetDefaultFont() { return defaultFont; }
