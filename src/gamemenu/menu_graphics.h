#pragma once
// What a menu item looks like: a small array of graphics (rectangles,
// pictures, texts, depth markers) drawn through the 2D layer, each shown when
// its state mask shares a bit with the item's state (or 0x100, always). Each
// kind brings its operations: draw, hit test, bounds and release.
// Alignment: bits 0-1 horizontal (0 left edge, 1 centre, 2 right edge),
// bits 4-5 vertical (0 top, 1 middle, 2 bottom). Main thread only.

#include <cstddef>
#include <cstdint>

class CRenderFont;
class CTexture;
struct Shape;
struct GMItem;
struct GMGraphic;

// Graphic flags.
constexpr uint32_t GMG_HIT = 0x1;
constexpr uint32_t GMG_HIT_EXACT = 0x2;
constexpr uint32_t GMG_OWNS_ARRAY = 0x20;
constexpr uint32_t GMG_RELEASED = 0x40;
constexpr uint32_t GMG_OWNS_DATA = 0x80;
constexpr uint32_t GMG_MADE_FOR_GRAPHIC = 0x100;
constexpr uint32_t GMG_STRETCHED = 0x200;
constexpr uint32_t GMG_TILED = 0x400;
constexpr int16_t GMG_MASK_ALWAYS = 0x100;

// Rectangles as the bounds operation widens them.
struct GMRect16 {
  int16_t left, top, right, bottom;
};
// A hit-test point: the graphic's origin and the point, in one space.
struct GMHitPoint {
  int32_t originX, originY, x, y;
};
// Bounds: origin in, then the aligned rectangle out.
struct GMBoundsRect {
  int32_t originX, originY;
  int32_t x, y, width, height;
};

struct GMGraphicOps {
  void (*draw)(int x, int y, GMGraphic* graphic);
  bool (*hitTest)(const GMHitPoint* point, GMGraphic* graphic);
  void (*bounds)(GMBoundsRect* rect, GMGraphic* graphic);
  void (*release)(GMGraphic* graphic);
};

struct GMGraphic {
  char tag[4];
  int16_t mask;
  uint8_t alignment;
  uint8_t childCount;
  GMGraphic* children;
  uint32_t flags;
  int16_t x, y;
  int16_t width, height;
  const GMGraphicOps* ops;
  // Rectangle: four corner colours (top-left, top-right, bottom-right, bottom-left).
  uint32_t corners[4];
  // Picture.
  CTexture* picture;
  int16_t orientation;
  // Text.
  char* text;
  uint32_t colour;
  CRenderFont* font;
  float scale;
  int16_t maxWidth;
  // Depth marker.
  uint8_t depthFlag;
  float depth;
  // Surface kinds: the shown surface ("WIN"), the rectangle's border
  // thickness, the text's font key, the translucency level (0 to 255).
  struct Surface* surface;
  int16_t border;
  uint8_t fontKey;
  // Animation: frame pictures, the step interval in ticks, the tick of the
  // last step, the end callback and the item it belongs to.
  Shape* const* frames;
  uint8_t interval;
  uint8_t frame;
  uint8_t frameCount;
  int16_t level;
  uint32_t lastStep;
  void (*endCallback)(GMGraphic* animation, GMItem* owner);
  GMItem* owner;
};

// Animation flags and the restart delay of automatic restarts, in ticks.
constexpr uint32_t GMG_ANIM_RUNNING = 0x80;
constexpr uint32_t GMG_ANIM_BACKWARDS = 0x100;
constexpr uint32_t GMG_ANIM_LOOP = 0x200;
constexpr uint32_t GMG_ANIM_RANDOM_FRAME = 0x400;
constexpr uint32_t GMG_ANIM_RANDOM_DELAY = 0x800;
constexpr uint32_t GMG_ANIM_RESTART = 0x1000;
constexpr uint32_t GMG_ANIM_PING_PONG = 0x2000;
constexpr uint32_t GMG_ANIM_MODES = 0x3F00;
constexpr uint32_t GMG_ANIM_RESTART_DELAY = 30;

// A zero-filled block of the menus' memory: the given pool flags, or with
// none the game heap's menu category (the default heap when it has none).
void* GMMenuAlloc(const char* tag, size_t bytes, uint32_t memoryFlags);
// A zero-filled array; the first graphic owns it (0x20). Null for a count
// below 1 or without memory.
GMGraphic* GMAllocGraphics(int count, uint32_t memoryFlags);
// Children first, then each graphic's release (flagged 0x40); an owning array is freed.
void GMReleaseGraphics(GMGraphic* array, int count);

void GMInitRectItem(GMGraphic* g, int x, int y, int alignment, int mask, int enable, int width, int height,
                    uint32_t colour);
void GMInitRectItemCorners(GMGraphic* g, int x, int y, int alignment, int mask, int enable, int width, int height,
                           const uint32_t corners[4]);
// A text in a render font; owned texts are freed with the graphic.
void GMInitGraphicItem(GMGraphic* g, int x, int y, int alignment, int mask, int enable, const char* text,
                       CRenderFont* font, uint32_t colour, bool ownsText, float scale);
// A picture at its own size; enable 2 makes the hit test exact to the pixel.
void GMInitPicture(GMGraphic* g, int x, int y, int alignment, int mask, int enable, CTexture* picture,
                   int orientation);
void GMInitPictureSized(GMGraphic* g, int x, int y, int alignment, int mask, int enable, CTexture* picture,
                        int width, int height, int orientation);
void GMInitDepthMarker(GMGraphic* g, float depth, int flag);

// An animation of count frame pictures, stopped at first (clamped), its step
// timer started now. Stepped by GMStepAnimation (the window toolkit's ticker).
void GMInitAnimation(GMGraphic* g, int mask, int enable, int alignment, int x, int y, int count, int first,
                     Shape* const* frames, int interval, void (*endCallback)(GMGraphic*, GMItem*), GMItem* owner,
                     int level, int translucency);

// Surface kinds, drawn into the current software surface by GMDrawSurfaceGraphics.
// Translucency of pictures and animations: 0 a plain copy, 1 the
// transparent-pixel copy, 2 or more blended at the graphic's level.
void GMInitRectItem2(GMGraphic* g, int mask, int enable, int alignment, int x, int y, int width, int height,
                     uint32_t colour, int border);
// The graphic owns the surface and destroys it on release; enable 2 makes the hit test exact.
void GMInitWindowPicture(GMGraphic* g, int mask, int enable, int alignment, int x, int y, struct Surface* surface,
                         int level, int translucency);
// A text in the platform's font, printed through the font hooks installed
// for the surface (font keys wait for the window toolkit's font table).
void GMInitTextBox(GMGraphic* g, int mask, int enable, int alignment, int x, int y, const char* text, int fontKey,
                   uint32_t colour, bool ownsText);
void GMDrawSurfaceGraphics(int x, int y, GMGraphic* array, int count, int itemState);
// Mode bits 1 backwards, 2 loop, 4 random frame, 8 random delay, 16
// automatic restart, 32 ping-pong; runs from now.
void GMStartAnimation(GMGraphic* g, int mode);
void GMSetAnimationFrame(GMGraphic* g, int frame);
// One tick of the ticker.
void GMStepAnimation(GMGraphic* g, uint32_t tick);

// Replaces a text (copied when the graphic owns its text) and, with a
// maximum width, scales it down to fit exactly (1.0 when it fits).
void GMSetGraphicItemData(GMGraphic* g, const char* text);
void GMSetTextMaxWidth(GMGraphic* g, int width);
void GMSetGraphicColour(GMGraphic* g, uint32_t colour);
const char* GMGetGraphicData(const GMGraphic* g);
void GMSetPictureOrientation(GMGraphic* g, int code);
// Frees the old owned text and takes the new block (now owned).
void GMSetItemOwnedData(GMGraphic* g, char* data);
void GMSetGraphicMask(GMGraphic* g, int mask);
int GMGetGraphicMask(const GMGraphic* g);
void GMAddGraphicFlags(GMGraphic* g, uint32_t bits);

// Draws the graphics that show in the item state at (x, y), children at
// their parent's position, under the menu render states.
void GMDrawGraphics(int x, int y, GMGraphic* array, int count, int itemState);
// The render states GMDrawGraphics draws under, pushed and popped around a
// whole page so that its items' own pushes change nothing on the device.
void GMPushMenuRenderStates();
void GMPopMenuRenderStates();
// Last to first, only graphics with the hit bit, children before their parent.
bool GMHitTestGraphics(int x, int y, GMGraphic* array, int count, int pointX, int pointY);
// Widens rect by every graphic's (and child's) non-empty bounds.
void GMGraphicsBounds(int x, int y, GMGraphic* array, int count, GMRect16* rect);
// The drawn top-left corner of a size placed at (x, y) with an alignment.
void GMAlign(int alignment, int x, int y, int width, int height, int* left, int* top);
// The menu's text width in a font (the default font when null).
int GMTextWidth(CRenderFont* font, const char* text);
