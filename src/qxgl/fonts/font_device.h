#pragma once
// The library's font hooks: a font's glyph sheet becomes a texture (converted
// to the display's type and padded to a power-of-two height when the device
// cannot take it as it is), each glyph one screen-space quad of
// pre-transformed vertices in shared arrays, and everything between begin and
// end one indexed draw from user memory. Each selected font has a drawing
// context of its own beside the platform's font header. Main thread only.

#include <cstdint>

#include "platform/image/font.h"

struct Shape;

namespace QXGL {

class TAR;

// Glyphs the shared arrays hold; more between begin and end are drawn in
// several draws.
constexpr int kFontGlyphCapacity = 1024;
constexpr int32_t kFontVertexBytes = 28;

// The per-font drawing context.
struct FontContext {
  Font* font = nullptr;
  const Shape* shape = nullptr;  // the glyph sheet the texture was made from
  TAR* texture = nullptr;
  Shape* converted = nullptr;    // the converted sheet block, when one was made
  uint32_t colour = 0xFFFFFFFFu;
  float z = 0.0f;
  float rhw = 1.0f;
  float scaleX = 1.0f;
  float scaleY = 1.0f;
  float offsetU = 0.0f;
  float offsetV = 0.0f;
  float inverseWidth = 0.0f;
  float inverseHeight = 0.0f;
  // 1 linear, anything else point; bitmap glyphs stay sharp with point.
  int32_t filter = 0;
  int32_t depth = 0;   // 0 overlay, 1 depth-tested
};

// Draw one glyph, begin, end, select, release, vertex size 28, draw a batch.
extern const FontHooks FontDeviceHooks;

void FontSelect(Font* font);
void FontBegin(Font* font);
void FontDrawGlyph(Font* font, const uint8_t* glyph, float x, float y);
void FontDrawGlyphs(Font* font, const FontGlyphPlacement* glyphs, int count);
int FontEnd(Font* font);
void FontRelease(Font* font);

// The sheet the font's texture is made from in place of the one its image
// points at (null: the image's own); the image's 32-bit sheet offset cannot
// reach a picture prepared elsewhere in a 64-bit process. Takes effect at the
// font's next selection.
void SetFontSheet(const Font* font, const Shape* sheet);
// The font's context; null before its selection or after its release.
FontContext* FindFontContext(const Font* font);
// The sheet at the display's texture type with its height padded to a power
// of two (rows below the source zero), "CSHP" after its pixels; null without
// a device context or room.
Shape* FONT_convertshapetype(const Shape* shape);
// Fonts selected and not yet released.
int SelectedFontCount();
// What the shared arrays hold between begin and end (vertices of seven
// words: x, y, z, reciprocal w, colour, u, v), and the draws made so far.
struct FontHeldGlyphs {
  const float* vertices;
  int32_t vertexCount;
  const uint16_t* indices;
  int32_t indexCount;
  int64_t draws;
};
FontHeldGlyphs HeldFontGlyphs();

}  // namespace QXGL
