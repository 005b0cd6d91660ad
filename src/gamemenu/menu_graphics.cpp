/*
 * Draws, measures, hit-tests and releases arrays of small graphics whose behaviour comes from a
 * table of operations per kind. An init function overwrites a graphic and attaches its table; the
 * array walkers then call whichever operations the table has and recurse into children at the
 * parent's offset. Drawing, hit testing and bounds share GMAlign, so what is seen and what is hit
 * stay in the same place. Ownership lives in flag bits: the first graphic may own the array, and a
 * graphic may own its text or picture. Release an initialised graphic before initialising it
 * again, or what it owned is lost.
 */
#include "gamemenu/menu_graphics.h"

#include <cstring>

#include "cmn/feng_support/ingame_menus.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

// The render states the menus draw under: 4 (the 2D blend set-up), depth
// test and alpha blend.
constexpr int kMenuStates[3][2] = {{4, 2}, {1, 1}, {2, 1}};
// The palette index that pixelShown treats as a hole in 8-bit pictures.
constexpr int kTransparentIndex = 255;

// Every operation is null. Fresh graphics point here, so the array walkers pass over them until an
// init function supplies a real table.
const GMGraphicOps kEmptyOps = {};

// Stretched and tiled pictures use the size stored in the graphic; a plain one asks its texture
// each time and ignores the stored size. Without a texture a plain picture measures 0.
int pictureWidth(const GMGraphic* g) {
  if (g->flags & (GMG_STRETCHED | GMG_TILED)) return g->width;
  return g->picture ? g->picture->GetWidth() : 0;
}

int pictureHeight(const GMGraphic* g) {
  if (g->flags & (GMG_STRETCHED | GMG_TILED)) return g->height;
  return g->picture ? g->picture->GetHeight() : 0;
}

// The right and bottom edges are excluded: left 10 with width 5 covers 10 to 14, so neighbouring
// rectangles never both claim a point. A zero or negative size contains nothing.
bool inside(int left, int top, int width, int height, int x, int y) {
  return x >= left && y >= top && x < left + width && y < top + height;
}

// Rectangle.
void drawRect(int x, int y, GMGraphic* g) {
  // Hit rectangles of colour 0 only take the pointer: nothing to draw.
  if (!((g->corners[0] | g->corners[1] | g->corners[2] | g->corners[3]) & 0xFF000000u)) return;
  int left = 0, top = 0;
  GMAlign(g->alignment, x + g->x, y + g->y, g->width, g->height, &left, &top);
  RENDER_DrawQuad(static_cast<float>(left), static_cast<float>(top), g->width, g->height, g->corners[0],
                  g->corners[1], g->corners[2], g->corners[3]);
}

// The colour plays no part here, so a rectangle that drawRect skips for having no alpha still
// takes the pointer.
bool hitRect(const GMHitPoint* p, GMGraphic* g) {
  int left = 0, top = 0;
  GMAlign(g->alignment, p->originX + g->x, p->originY + g->y, g->width, g->height, &left, &top);
  return inside(left, top, g->width, g->height, p->x, p->y);
}

void boundsRect(GMBoundsRect* r, GMGraphic* g) {
  GMAlign(g->alignment, r->originX + g->x, r->originY + g->y, g->width, g->height, &r->x, &r->y);
  r->width = g->width;
  r->height = g->height;
}

// Picture.
void drawPicture(int x, int y, GMGraphic* g) {
  // A graphic without a texture draws nothing, and hitPicture refuses it as well.
  if (!g->picture) return;
  const int width = pictureWidth(g), height = pictureHeight(g);
  int left = 0, top = 0;
  GMAlign(g->alignment, x + g->x, y + g->y, width, height, &left, &top);
  // Stretching wins when both size bits are set, and hitPicture tests them in the same order.
  if (g->flags & GMG_STRETCHED) {
    RENDER_DrawTextBox(static_cast<float>(left), static_cast<float>(top), g->picture, width, height, g->orientation);
  } else if (g->flags & GMG_TILED) {
    const int tileW = g->picture->GetWidth(), tileH = g->picture->GetHeight();
    // A tile size of 0 would keep the loops below from ever advancing.
    if (tileW < 1 || tileH < 1) return;
    // Tiles are drawn whole: a width of 100 with tiles 32 wide puts columns at 0, 32, 64 and 96,
    // the last one reaching to 128.
    for (int row = 0; row < height; row += tileH)
      for (int column = 0; column < width; column += tileW)
        RENDER_DrawTexture(static_cast<float>(left + column), static_cast<float>(top + row), g->picture,
                           g->orientation);
  } else {
    RENDER_DrawTexture(static_cast<float>(left), static_cast<float>(top), g->picture, g->orientation);
  }
}

// True where the picture's pixel at (px, py) of its own rectangle is shown:
// 8-bit pictures hide index 255, 32-bit pictures a zero alpha.
bool pixelShown(CTexture* picture, int px, int py) {
  const Shape* entry = picture->GetEntry();
  // With no image to look into, the pixel counts as shown, which leaves the hit test to the plain
  // rectangle.
  if (!entry) return true;
  int rx = 0, ry = 0, rw = 0, rh = 0;
  picture->GetRect(&rx, &ry, &rw, &rh);
  // The texture may be a part of a larger image, so its rectangle's corner is added: with the
  // rectangle at (64, 32), pixel (5, 3) is read at (69, 35). A position outside the image counts
  // as hidden.
  const int sx = rx + px, sy = ry + py;
  if (sx < 0 || sy < 0 || sx >= entry->width || sy >= entry->height) return false;
  if (!SHAPE_haspixels(entry)) return true;
  const uint32_t value = SHAPE_getpixel(entry, sx, sy, 0);
  if (entry->type() == SHAPE_8) return value != kTransparentIndex;
  if (entry->type() == SHAPE_8888) return (value >> 24) != 0;
  return true;
}

bool hitPicture(const GMHitPoint* p, GMGraphic* g) {
  if (!g->picture) return false;
  const int width = pictureWidth(g), height = pictureHeight(g);
  int left = 0, top = 0;
  GMAlign(g->alignment, p->originX + g->x, p->originY + g->y, width, height, &left, &top);
  if (!inside(left, top, width, height, p->x, p->y)) return false;
  // Without the exact bit the rectangle alone decides, and no pixel is read.
  if (!(g->flags & GMG_HIT_EXACT)) return true;
  int px = p->x - left, py = p->y - top;
  const int ownW = g->picture->GetWidth(), ownH = g->picture->GetHeight();
  if (ownW < 1 || ownH < 1) return false;
  if (g->flags & GMG_STRETCHED) {
    // Maps the point back to the texture's own pixels: 64 pixels stretched to 128 turn px 100 into
    // 50. The division cannot meet a zero, since inside() has already refused an empty rectangle.
    px = px * ownW / width;
    py = py * ownH / height;
  } else if (g->flags & GMG_TILED) {
    // The point repeats with the tiles: px 70 on tiles 32 wide is pixel 6.
    px %= ownW;
    py %= ownH;
  }
  return pixelShown(g->picture, px, py);
}

void boundsPicture(GMBoundsRect* r, GMGraphic* g) {
  r->width = pictureWidth(g);
  r->height = pictureHeight(g);
  GMAlign(g->alignment, r->originX + g->x, r->originY + g->y, r->width, r->height, &r->x, &r->y);
}

void releasePicture(GMGraphic* g) {
  // Both bits are required before the texture is deleted. GMInitPicture sets neither, so a texture
  // shared between graphics survives unless the caller adds them.
  if ((g->flags & GMG_OWNS_DATA) && (g->flags & GMG_MADE_FOR_GRAPHIC)) delete g->picture;
  g->picture = nullptr;
}

// Text.
void drawText(int x, int y, GMGraphic* g) {
  if (!g->text || !g->text[0]) return;
  CRenderFont* font = g->font ? g->font : CRender::GetDefaultFont();
  // The current font is shared by everything that draws text, so the previous one is put back
  // afterwards. The text colour is not restored.
  CRenderFont* previous = RENDER_SetCurrentFont(font);
  RENDER_SetTextColour(g->colour);
  RENDER_DrawText(g->alignment, static_cast<float>(x + g->x), static_cast<float>(y + g->y), g->text);
  RENDER_SetCurrentFont(previous);
}

void releaseText(GMGraphic* g) {
  if (g->flags & GMG_OWNS_DATA) delete[] g->text;
  // Clearing the pointer and the bit together leaves a second call nothing to free.
  g->text = nullptr;
  g->flags &= ~GMG_OWNS_DATA;
}

// Depth marker.
void drawDepth(int, int, GMGraphic* g) {
  // A marker paints nothing. It passes depths to the 2D layer while the array is being walked, so
  // its place in the array matters. With flag 1 and depth -50 the next depth is -49; other flags
  // step by only 0.001.
  RENDER_Set2DDepth(g->depth, g->depthFlag == 1 ? 5 : 4);
  RENDER_Set2DNextDepth(g->depthFlag == 1 ? g->depth + 1.0f : g->depth + 0.001f, 1);
}

const GMGraphicOps kRectOps = {drawRect, hitRect, boundsRect, nullptr};
const GMGraphicOps kPictureOps = {drawPicture, hitPicture, boundsPicture, releasePicture};
// Texts and depth markers have no hit test or bounds, so they never take the pointer, even with
// the hit bit set, and add nothing to GMGraphicsBounds.
const GMGraphicOps kTextOps = {drawText, nullptr, nullptr, releaseText};
const GMGraphicOps kDepthOps = {drawDepth, nullptr, nullptr, nullptr};

// The common head: keeps the array-ownership bit.
void initHead(GMGraphic* g, const char* tag, int x, int y, int alignment, int mask, int enable,
              const GMGraphicOps* ops) {
  // Only the array-ownership bit survives the overwrite. The released bit goes too, which makes a
  // released graphic usable again.
  const uint32_t keep = g->flags & GMG_OWNS_ARRAY;
  *g = GMGraphic{};
  std::memcpy(g->tag, tag, 4);
  g->mask = static_cast<int16_t>(mask);
  g->alignment = static_cast<uint8_t>(alignment);
  g->flags = keep | (enable > 0 ? GMG_HIT : 0);
  g->x = static_cast<int16_t>(x);
  g->y = static_cast<int16_t>(y);
  g->ops = ops;
  g->scale = 1.0f;
}

// Allocated with new[], as the delete[] calls on owned texts expect. The text must not be null.
char* copyText(const char* text) {
  const size_t length = std::strlen(text);
  char* copy = new char[length + 1];
  std::memcpy(copy, text, length + 1);
  return copy;
}

// Starts again from 1.0 on each call, replacing any scale given at initialisation. A text 200 wide
// with a maximum of 150 gets 0.75; a maximum of 0 or less means no limit.
void applyScale(GMGraphic* g) {
  g->scale = 1.0f;
  if (g->maxWidth <= 0 || !g->text) return;
  const int width = GMTextWidth(g->font, g->text);
  if (width > g->maxWidth) g->scale = static_cast<float>(g->maxWidth) / static_cast<float>(width);
}

// A mask of 0 never shows, which lets a caller keep an unused slot in an array.
bool shows(const GMGraphic& g, int itemState) { return ((itemState | GMG_MASK_ALWAYS) & g.mask) != 0; }

void drawArray(int x, int y, GMGraphic* array, int count, int itemState) {
  for (int i = 0; i < count; ++i) {
    GMGraphic& g = array[i];
    if (!shows(g, itemState)) continue;
    if (g.ops && g.ops->draw) g.ops->draw(x, y, &g);
    // Children are painted after their parent, offset by its position without its alignment. The
    // continue above means a hidden parent hides them too.
    if (g.childCount) drawArray(x + g.x, y + g.y, g.children, g.childCount, itemState);
  }
}

}  // namespace

// Centring rounds the odd pixel to the left of nothing: at x 100, widths 4 and 5 both start at 98.
// A right-aligned width of 10 starts at 90 and ends before x. The unused value 3 falls back to
// left or top.
void GMAlign(int alignment, int x, int y, int width, int height, int* left, int* top) {
  switch (alignment & 3) {
    case 2: *left = x - width; break;
    case 1: *left = x + (width + 1) / 2 - width; break;
    default: *left = x;
  }
  switch ((alignment >> 4) & 3) {
    case 2: *top = y - height; break;
    case 1: *top = y + (height + 1) / 2 - height; break;
    default: *top = y;
  }
}

int GMTextWidth(CRenderFont* font, const char* text) {
  if (!text || !text[0]) return 0;
  CRenderFont* f = font ? font : CRender::GetDefaultFont();
  if (!f) return 0;
  // Rounds to the nearest whole pixel, as text widths are not negative.
  return static_cast<int>(RENDER_FontTextWidth(f, text) + 0.5f);
}

void* GMMenuAlloc(const char* tag, size_t bytes, uint32_t memoryFlags) {
  // The heap call takes a signed 32-bit size, so anything larger is refused before the cast.
  if (bytes == 0 || bytes > 0x7FFFFFFF) return nullptr;
  const auto size = static_cast<int32_t>(bytes);
  void* block = NSMEM_alloc(tag, size, memoryFlags ? memoryFlags : MEMCAT_MENUS);
  // Without a heap of its own the menu category shares the default heap.
  if (!block && !memoryFlags) block = NSMEM_alloc(tag, size, 0);
  if (block) std::memset(block, 0, bytes);
  return block;
}

GMGraphic* GMAllocGraphics(int count, uint32_t memoryFlags) {
  if (count < 1) return nullptr;
  auto* array = static_cast<GMGraphic*>(GMMenuAlloc("GMGraphics", sizeof(GMGraphic) * static_cast<size_t>(count),
                                                    memoryFlags));
  if (!array) {
    PRINT_print(PRINT_GRAPHICS, "GMAllocGraphics - no room for %d graphics\n", count);
    return nullptr;
  }
  for (int i = 0; i < count; ++i) {
    array[i] = GMGraphic{};
    // The table must never be left null-filled by accident of allocation; the empty one marks a
    // graphic that has no kind yet.
    array[i].ops = &kEmptyOps;
  }
  // Only the first graphic carries the bit, and the init functions preserve it.
  array[0].flags = GMG_OWNS_ARRAY;
  return array;
}

void GMReleaseGraphics(GMGraphic* array, int count) {
  if (!array) return;
  for (int i = 0; i < count; ++i) {
    GMGraphic& g = array[i];
    // The released bit keeps a second pass from releasing a graphic or its children twice.
    if (g.flags & GMG_RELEASED) continue;
    if (g.childCount) GMReleaseGraphics(g.children, g.childCount);
    if (g.ops && g.ops->release) g.ops->release(&g);
    g.flags |= GMG_RELEASED;
  }
  if (array[0].flags & GMG_OWNS_ARRAY) {
    // The bit lives inside the block being freed, so it is cleared first; the array is invalid
    // after this.
    array[0].flags &= ~GMG_OWNS_ARRAY;
    MEM_free(array);
  }
}

void GMInitRectItem(GMGraphic* g, int x, int y, int alignment, int mask, int enable, int width, int height,
                    uint32_t colour) {
  const uint32_t corners[4] = {colour, colour, colour, colour};
  GMInitRectItemCorners(g, x, y, alignment, mask, enable, width, height, corners);
}

void GMInitRectItemCorners(GMGraphic* g, int x, int y, int alignment, int mask, int enable, int width, int height,
                           const uint32_t corners[4]) {
  initHead(g, "RCT", x, y, alignment, mask, enable, &kRectOps);
  g->width = static_cast<int16_t>(width);
  g->height = static_cast<int16_t>(height);
  std::memcpy(g->corners, corners, sizeof(g->corners));
}

void GMInitGraphicItem(GMGraphic* g, int x, int y, int alignment, int mask, int enable, const char* text,
                       CRenderFont* font, uint32_t colour, bool ownsText, float scale) {
  initHead(g, "GTX", x, y, alignment, mask, enable, &kTextOps);
  g->font = font;
  g->colour = colour;
  // An owned text is copied, so the caller keeps its buffer. Otherwise the pointer is stored and
  // must stay valid while the graphic uses it. A null text never sets the ownership bit.
  if (ownsText && text) {
    g->text = copyText(text);
    g->flags |= GMG_OWNS_DATA;
  } else {
    g->text = const_cast<char*>(text);
  }
  g->scale = scale;
}

void GMInitPicture(GMGraphic* g, int x, int y, int alignment, int mask, int enable, CTexture* picture,
                   int orientation) {
  initHead(g, "SHP", x, y, alignment, mask, enable, &kPictureOps);
  if (enable == 2) g->flags |= GMG_HIT_EXACT;
  g->picture = picture;
  g->orientation = static_cast<int16_t>(orientation);
  if (picture) {
    g->width = static_cast<int16_t>(picture->GetWidth());
    g->height = static_cast<int16_t>(picture->GetHeight());
  }
}

void GMInitPictureSized(GMGraphic* g, int x, int y, int alignment, int mask, int enable, CTexture* picture,
                        int width, int height, int orientation) {
  GMInitPicture(g, x, y, alignment, mask, enable, picture, orientation);
  // Has to follow GMInitPicture, which resets the flags and stores the texture's own size.
  g->flags |= GMG_STRETCHED;
  g->width = static_cast<int16_t>(width);
  g->height = static_cast<int16_t>(height);
}

void GMInitDepthMarker(GMGraphic* g, float depth, int flag) {
  initHead(g, "\0\0\0", 0, 0, 0, GMG_MASK_ALWAYS, 0, &kDepthOps);
  g->depth = depth;
  g->depthFlag = static_cast<uint8_t>(flag);
}

void GMSetGraphicItemData(GMGraphic* g, const char* text) {
  if (!g) return;
  if (g->flags & GMG_OWNS_DATA) {
    // The copy is made before the old text is freed, so text may point into the graphic's own
    // string. Passing null also ends ownership, and the next text is then stored without a copy.
    char* copy = text ? copyText(text) : nullptr;
    delete[] g->text;
    g->text = copy;
    if (!copy) g->flags &= ~GMG_OWNS_DATA;
  } else {
    g->text = const_cast<char*>(text);
  }
  applyScale(g);
}

void GMSetTextMaxWidth(GMGraphic* g, int width) {
  if (!g) return;
  g->maxWidth = static_cast<int16_t>(width);
  applyScale(g);
}

void GMSetGraphicColour(GMGraphic* g, uint32_t colour) {
  if (!g) return;
  g->colour = colour;
  // Sets both the text colour and the corners, so one call serves texts and rectangles alike.
  for (uint32_t& corner : g->corners) corner = colour;
}

const char* GMGetGraphicData(const GMGraphic* g) { return g ? g->text : nullptr; }

void GMSetPictureOrientation(GMGraphic* g, int code) {
  if (g) g->orientation = static_cast<int16_t>(code);
}

void GMSetItemOwnedData(GMGraphic* g, char* data) {
  if (!g) return;
  // The new block must come from new char[] and must not be the text the graphic already owns,
  // which is freed here.
  if (g->flags & GMG_OWNS_DATA) delete[] g->text;
  g->text = data;
  g->flags |= GMG_OWNS_DATA;
  applyScale(g);
}

void GMSetGraphicMask(GMGraphic* g, int mask) {
  if (g) g->mask = static_cast<int16_t>(mask);
}

int GMGetGraphicMask(const GMGraphic* g) { return g ? g->mask : 0; }

void GMAddGraphicFlags(GMGraphic* g, uint32_t bits) {
  if (g) g->flags |= bits;
}

void GMPushMenuRenderStates() {
  for (const auto& state : kMenuStates) GMPushRenderState(state[0], state[1]);
}

void GMPopMenuRenderStates() {
  // Pops in the reverse order of the pushes, so each push needs exactly one matching pop.
  for (int i = 2; i >= 0; --i) GMPopRenderState(kMenuStates[i][0]);
}

void GMDrawGraphics(int x, int y, GMGraphic* array, int count, int itemState) {
  if (!array || count < 1) return;
  GMPushMenuRenderStates();
  drawArray(x, y, array, count, itemState);
  GMPopMenuRenderStates();
}

bool GMHitTestGraphics(int x, int y, GMGraphic* array, int count, int pointX, int pointY) {
  if (!array) return false;
  // Later graphics are painted over earlier ones, so the search starts from the end. State masks
  // are not consulted.
  for (int i = count - 1; i >= 0; --i) {
    GMGraphic& g = array[i];
    // Children are tried even when the parent itself lacks the hit bit.
    if (g.childCount && GMHitTestGraphics(x + g.x, y + g.y, g.children, g.childCount, pointX, pointY)) return true;
    if (!(g.flags & GMG_HIT) || !g.ops || !g.ops->hitTest) continue;
    const GMHitPoint point = {x, y, pointX, pointY};
    if (g.ops->hitTest(&point, &g)) return true;
  }
  return false;
}

// Only ever widens rect, so the caller chooses the start: beginning with all zeros keeps the
// origin inside the result.
void GMGraphicsBounds(int x, int y, GMGraphic* array, int count, GMRect16* rect) {
  if (!array || !rect) return;
  for (int i = 0; i < count; ++i) {
    GMGraphic& g = array[i];
    if (g.ops && g.ops->bounds) {
      GMBoundsRect r = {x, y, 0, 0, 0, 0};
      g.ops->bounds(&r, &g);
      if (r.width > 0 && r.height > 0) {
        if (r.x < rect->left) rect->left = static_cast<int16_t>(r.x);
        if (r.y < rect->top) rect->top = static_cast<int16_t>(r.y);
        if (r.x + r.width > rect->right) rect->right = static_cast<int16_t>(r.x + r.width);
        if (r.y + r.height > rect->bottom) rect->bottom = static_cast<int16_t>(r.y + r.height);
      }
    }
    if (g.childCount) GMGraphicsBounds(x + g.x, y + g.y, g.children, g.childCount, rect);
  }
}
