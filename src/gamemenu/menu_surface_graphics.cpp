// Menu graphics drawn into software surfaces: rectangles filled or framed
// by bars, surfaces and animation frames copied, copied without their
// transparent pixels or blended at a level, and texts in the platform font.
#include "gamemenu/menu_surface_graphics.h"

#include <cstring>

#include "gamemenu/menu_graphics.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/image/surface.h"

namespace {

constexpr uint32_t kTranslucent = 0x4;
// Read only when kTranslucent is set too; alone it changes nothing in blit.
constexpr uint32_t kLevelled = 0x8;
constexpr int kTextMinHitWidth = 70;
constexpr int kTextHitMargin = 5;

// The right and bottom edges are outside: left 10 with width 5 holds x from 10 to 14. A zero width
// or height therefore never hits.
bool inside(int left, int top, int width, int height, int x, int y) {
  return x >= left && y >= top && x < left + width && y < top + height;
}

// Adds the graphic's offset to the origin and aligns by its stored width and height, so those must
// be current before the call.
void aligned(const GMGraphic* g, int x, int y, int* left, int* top) {
  GMAlign(g->alignment, x + g->x, y + g->y, g->width, g->height, left, top);
}

void drawRect2(int x, int y, GMGraphic* g) {
  int left = 0, top = 0;
  aligned(g, x, y, &left, &top);
  const uint32_t value = SURFACE_packcolour(g->colour);
  const int t = g->border, w = g->width, h = g->height;
  // A frame needs room left inside it. A border of 3 on a height of 6 fails the test, as 6 < 6 is
  // false, and the rectangle is filled whole, as it is with border 0.
  if (t > 0 && 2 * t < w && 2 * t < h) {
    SURFACE_fillrect(left, top, w, t, value);
    SURFACE_fillrect(left, top + h - t, w, t, value);
    // The side bars run only between the top and bottom bars, so corners are not filled twice:
    // height 20 with border 3 gives sides 14 high.
    SURFACE_fillrect(left, top + t, t, h - 2 * t, value);
    SURFACE_fillrect(left + w - t, top + t, t, h - 2 * t, value);
  } else {
    SURFACE_fillrect(left, top, w, h, value);
  }
}

// The inside of a framed rectangle hits as well, not just its bars.
bool hitRect2(const GMHitPoint* p, GMGraphic* g) {
  int left = 0, top = 0;
  aligned(g, p->originX, p->originY, &left, &top);
  return inside(left, top, g->width, g->height, p->x, p->y);
}

void boundsRect2(GMBoundsRect* r, GMGraphic* g) {
  aligned(g, r->originX, r->originY, &r->x, &r->y);
  r->width = g->width;
  r->height = g->height;
}

void blit(const GMGraphic* g, const Shape* shape, int left, int top) {
  if (!shape) return;
  if (!(g->flags & kTranslucent)) {
    SURFACE_blitshape(shape, left, top);
  } else if (g->flags & kLevelled) {
    // The level becomes the tint's alpha byte: 128 gives 0x80FFFFFF. Level 255 takes the untinted
    // call, and 0 or less draws nothing.
    if (g->level > 254)
      SURFACE_blitshape1(shape, left, top);
    else if (g->level > 0)
      SURFACE_blittinted(shape, left, top, 0x00FFFFFFu | static_cast<uint32_t>(g->level) << 24);
  } else {
    SURFACE_blitshape2(shape, left, top);
  }
}

// A surface takes precedence over animation frames. A frame index at or past the count gives null,
// which blit skips.
const Shape* shownShape(const GMGraphic* g) {
  if (g->surface) return g->surface->shape;
  if (g->frames && g->frame < g->frameCount) return g->frames[g->frame];
  return nullptr;
}

void drawPicture2(int x, int y, GMGraphic* g) {
  int left = 0, top = 0;
  aligned(g, x, y, &left, &top);
  blit(g, shownShape(g), left, top);
}

// Exact hits: a non-zero pixel at 8 and 16 bits, alpha at 32 bits.
bool hitPicture2(const GMHitPoint* p, GMGraphic* g) {
  int left = 0, top = 0;
  aligned(g, p->originX, p->originY, &left, &top);
  if (!inside(left, top, g->width, g->height, p->x, p->y)) return false;
  if (!(g->flags & GMG_HIT_EXACT)) return true;
  const Shape* shape = shownShape(g);
  // Without a shape or readable pixels the box test above decides, so the graphic stays
  // selectable.
  if (!shape || !SHAPE_haspixels(shape)) return true;
  const uint32_t value = SHAPE_getpixel(shape, p->x - left, p->y - top, 0);
  // Above 0xFFFFFF means that the top byte, alpha, is not zero: 0x01000000 hits, 0x00FFFFFF does
  // not.
  return SHAPE_bitsperpixel(shape) == 32 ? value > 0xFFFFFFu : value != 0;
}

void releaseWindowPicture(GMGraphic* g) {
  if (g->surface) SURFACE_destroy(g->surface);
  g->surface = nullptr;
}

// Stores the text's size rounded to the nearest pixel, 41.5 becoming 42. Null or empty text gets 0
// by 0.
void measure(GMGraphic* g) {
  float width = 0.0f, height = 0.0f;
  if (g->text && g->text[0]) FONT_measure(FONT_builtin(), g->text, nullptr, nullptr, &width, &height);
  g->width = static_cast<int16_t>(width + 0.5f);
  g->height = static_cast<int16_t>(height + 0.5f);
}

void drawText2(int x, int y, GMGraphic* g) {
  if (!g->text || !g->text[0]) return;
  // Measured again on each use, so alignment follows the text as it is now.
  measure(g);
  int left = 0, top = 0;
  aligned(g, x, y, &left, &top);
  // The drawing colour is shared surface state, so the previous one is put back after printing.
  const uint32_t previous = SURFACE_setcolour(g->colour);
  FONT_print(FONT_builtin(), static_cast<float>(left), static_cast<float>(top), g->text);
  SURFACE_setcolour(previous);
}

bool hitText2(const GMHitPoint* p, GMGraphic* g) {
  measure(g);
  // Short texts get a wider target: a width of 40 counts as 70 and becomes 80 with both margins,
  // while 100 becomes 110. The widened box is what gets aligned.
  const int width = (g->width > kTextMinHitWidth ? g->width : kTextMinHitWidth) + 2 * kTextHitMargin;
  int left = 0, top = 0;
  GMAlign(g->alignment, p->originX + g->x, p->originY + g->y, width, g->height, &left, &top);
  return inside(left, top, width, g->height, p->x, p->y);
}

void boundsText2(GMBoundsRect* r, GMGraphic* g) {
  measure(g);
  r->width = g->width + 2;
  r->height = g->height;
  GMAlign(g->alignment, r->originX + g->x, r->originY + g->y, r->width, r->height, &r->x, &r->y);
}

// Frees only the copy GMInitTextBox made; a borrowed text is just forgotten.
void releaseText2(GMGraphic* g) {
  if (g->flags & GMG_OWNS_DATA) delete[] g->text;
  g->text = nullptr;
}

// The largest frame.
void boundsAnimation(GMBoundsRect* r, GMGraphic* g) {
  int width = 0, height = 0;
  for (int i = 0; g->frames && i < g->frameCount; ++i) {
    if (!g->frames[i]) continue;
    // Width and height are maximised separately: frames of 20x5 and 8x30 give 20x30, which neither
    // frame has.
    if (g->frames[i]->width > width) width = g->frames[i]->width;
    if (g->frames[i]->height > height) height = g->frames[i]->height;
  }
  r->width = width;
  r->height = height;
  GMAlign(g->alignment, r->originX + g->x, r->originY + g->y, width, height, &r->x, &r->y);
}

// Stores the shown frame's size in the graphic first, because hitPicture2 aligns and tests by it.
// With no frame the size is 0 and nothing hits.
bool hitAnimation(const GMHitPoint* p, GMGraphic* g) {
  const Shape* shape = shownShape(g);
  g->width = shape ? shape->width : 0;
  g->height = shape ? shape->height : 0;
  return hitPicture2(p, g);
}

const GMGraphicOps kRect2Ops = {drawRect2, hitRect2, boundsRect2, nullptr};
const GMGraphicOps kWindowOps = {drawPicture2, hitPicture2, boundsRect2, releaseWindowPicture};
const GMGraphicOps kText2Ops = {drawText2, hitText2, boundsText2, releaseText2};
const GMGraphicOps kAnimationOps = {drawPicture2, hitAnimation, boundsAnimation, nullptr};

void head(GMGraphic* g, const char* tag, int mask, int enable, int alignment, int x, int y, const GMGraphicOps* ops) {
  // The reset below clears the whole record, so this bit is carried across it. A surface or text
  // still held is dropped without being freed; release it before initialising again.
  const uint32_t keep = g->flags & GMG_OWNS_ARRAY;
  *g = GMGraphic{};
  // Four bytes are the three tag letters and their terminator.
  std::memcpy(g->tag, tag, 4);
  g->mask = static_cast<int16_t>(mask);
  g->alignment = static_cast<uint8_t>(alignment);
  // An enable of 1 hits by box, 2 also asks for the exact pixel test, and 0 or less never sets the
  // hit flag.
  g->flags = keep | (enable > 0 ? GMG_HIT : 0) | (enable == 2 ? GMG_HIT_EXACT : 0);
  g->x = static_cast<int16_t>(x);
  g->y = static_cast<int16_t>(y);
  g->ops = ops;
  g->scale = 1.0f;
}

void drawSurfaceArray(int x, int y, GMGraphic* array, int count, int itemState) {
  for (int i = 0; i < count; ++i) {
    GMGraphic& g = array[i];
    // A graphic whose mask does not match is skipped together with its children.
    if (!((itemState | GMG_MASK_ALWAYS) & g.mask)) continue;
    if (g.ops && g.ops->draw) g.ops->draw(x, y, &g);
    // Children draw after their parent, and so over it. Their origin is the parent's offset
    // position before alignment: origin 10 and offset 5 give 15.
    if (g.childCount) drawSurfaceArray(x + g.x, y + g.y, g.children, g.childCount, itemState);
  }
}

}  // namespace

const GMGraphicOps* GMSurfaceAnimationOps() { return &kAnimationOps; }

// 0 or less gives no flags, 1 gives 0x4, and 2 or more gives 0xC, the only case in which blit
// reads the level.
uint32_t GMTranslucencyFlags(int translucency) {
  return translucency <= 0 ? 0 : translucency == 1 ? kTranslucent : kTranslucent | kLevelled;
}

void GMInitRectItem2(GMGraphic* g, int mask, int enable, int alignment, int x, int y, int width, int height,
                     uint32_t colour, int border) {
  if (!g) return;
  head(g, "RCT", mask, enable, alignment, x, y, &kRect2Ops);
  g->width = static_cast<int16_t>(width);
  g->height = static_cast<int16_t>(height);
  g->colour = colour;
  g->border = static_cast<int16_t>(border);
}

void GMInitWindowPicture(GMGraphic* g, int mask, int enable, int alignment, int x, int y, Surface* surface, int level,
                         int translucency) {
  if (!g) return;
  head(g, "WIN", mask, enable, alignment, x, y, &kWindowOps);
  g->surface = surface;
  // The graphic takes over the surface, and its release destroys it.
  g->flags |= GMTranslucencyFlags(translucency) | (surface ? GMG_OWNS_DATA : 0);
  g->level = static_cast<int16_t>(level < 0 ? 0 : level > 255 ? 255 : level);
  g->width = static_cast<int16_t>(surface ? surface->width : 0);
  g->height = static_cast<int16_t>(surface ? surface->height : 0);
}

void GMInitTextBox(GMGraphic* g, int mask, int enable, int alignment, int x, int y, const char* text, int fontKey,
                   uint32_t colour, bool ownsText) {
  if (!g) return;
  head(g, "TXT", mask, enable, alignment, x, y, &kText2Ops);
  g->fontKey = static_cast<uint8_t>(fontKey);
  g->colour = colour;
  // Owning means a private copy, and the caller keeps its own string. Otherwise only the pointer
  // is stored, so the text must outlive the graphic.
  if (ownsText && text) {
    const size_t length = std::strlen(text);
    g->text = new char[length + 1];
    std::memcpy(g->text, text, length + 1);
    g->flags |= GMG_OWNS_DATA;
  } else {
    g->text = const_cast<char*>(text);
  }
  measure(g);
}

void GMDrawSurfaceGraphics(int x, int y, GMGraphic* array, int count, int itemState) {
  if (array && count > 0) drawSurfaceArray(x, y, array, count, itemState);
}
