#pragma once
// The 2D screen layer: flat drawing over the match picture. Clients register
// 2D items (an origin, a size and a draw callback) in a fixed table of
// sixteen slots; once a frame RENDER_Draw2DItems runs every live item's
// callback, and the callbacks draw text, rectangles, gradient boxes and
// textured quads relative to their item's origin. Coordinates are those of a
// virtual screen that the layer's 2D camera maps onto the real viewport
// (mode 0: 640 x 480; mode 1, the match's: 574 x 450 from (25, 15)).
// The draw operations are valid only inside a draw callback. Main thread only.

#include <cstdarg>
#include <cstdint>

class CRenderCamera;
class CRenderFont;
class CRenderViewPort;
class CTexture;
class CTextureLibrary;

constexpr int SCREEN2D_ITEMS = 16;
// Slot classes: class 2 has slot 0, class 1 slots 1..12, class 0 slots 13..15.
constexpr int SCREEN2D_CLASS_SINGLE = 2;
constexpr int SCREEN2D_CLASS_GENERAL = 1;
constexpr int SCREEN2D_CLASS_TOP = 0;
// The shared buffer of RENDER_PrintText; longer results are cut.
constexpr int SCREEN2D_PRINT_BUFFER = 512;

struct Screen2DItem;
using Screen2DDrawFn = void (*)(Screen2DItem* item, void* userData);
// Called with 0 when the item is added and with 1 when it is removed.
using Screen2DNotifyFn = void (*)(Screen2DItem* item, int removed);

// Item states.
enum Screen2DState : int32_t { kItemFree = 0, kItemAdded = 1, kItemLive = 2, kItemLiveUntagged = 3, kItemReleased = 4 };

struct Screen2DItem {
  int32_t x, y;
  int32_t width, height;
  Screen2DDrawFn draw;
  Screen2DNotifyFn notify;
  int32_t tag;
  int32_t state;
  void* userData;
  int32_t extra;
};

// Initialisation from the render world's start: the 2D viewport over the
// whole screen, 2D mode 1, and the environment maps "ENVR" and "ENV2" looked
// up in the overlay library (null: none).
void RENDER_Init2D(CTextureLibrary* overlayLibrary);
// From the render world's shutdown: the viewport and cameras go, the mode
// becomes 2 (none), every item is freed without notify.
void RENDER_Shutdown2D();
// Virtual screen mode 0 or 1 (the 2D camera is made anew); others change nothing.
void RENDER_Set2DMode(int mode);
int RENDER_Get2DMode();
// The environment maps found at initialisation (null when absent): 0 "ENVR", 1 "ENV2".
CTexture* RENDER_Get2DEnvironmentMap(int i);

int RENDER_Add2DItem(int x, int y, int width, int height, Screen2DDrawFn draw, Screen2DNotifyFn notify, int tag,
                     void* userData, int slotClass, int extra);
// Null outside 0..15.
Screen2DItem* RENDER_Get2DItem(int slot);
void RENDER_Move2DItem(int slot, int x, int y);
void RENDER_Reset2DItem(int slot);
void RENDER_Remove2DItem(int slot);
// Screen point to item units; both outputs -1 unless the slot is live.
void RENDER_ScreenToItem(int slot, float screenX, float screenY, int* outX, int* outY);
void RENDER_Set2DDepth(float depth, int flag);
void RENDER_SetTextDepth(float depth, int mapped);
CRenderFont* RENDER_SetCurrentFont(CRenderFont* font);
CRenderFont* RENDER_GetCurrentFont();
void RENDER_SetTextColour(uint32_t argb);
float RENDER_TextWidth(const char* text);
float RENDER_FontTextWidth(CRenderFont* font, const char* text);
CRenderViewPort* RENDER_Get2DViewport();
// Alignment flags: bits 0-1 horizontal (1 centred, 2 right), bits 4-5
// vertical (1 centred, 2 bottom).
void RENDER_DrawText(int flags, float x, float y, const char* text);
void RENDER_PrintText(int flags, float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));
void RENDER_VPrintText(int flags, float x, float y, const char* format, va_list arguments);
// The last text RENDER_PrintText formatted.
const char* RENDER_GetPrintBuffer();
void RENDER_FillRect(float x, float y, float width, float height, uint32_t argb);
// Corner colours top-left, top-right, bottom-right, bottom-left; bevel 1
// draws a 2-unit frame, lightened top-left, darkened bottom-right.
void RENDER_DrawBox(float x, float y, float width, float height, uint32_t topLeft, uint32_t topRight,
                    uint32_t bottomRight, uint32_t bottomLeft, int ignored, int bevel);
void RENDER_DrawBoxAbsolute(float x, float y, float width, float height, uint32_t topLeft, uint32_t topRight,
                            uint32_t bottomRight, uint32_t bottomLeft, int ignored, int bevel);
// Orientation 0 as drawn, 1 a quarter clockwise, 2 and 6 half round, 3 a
// quarter counter-clockwise, 4 mirrored left-right, 5 mirrored top-bottom.
void RENDER_DrawTextureQuad(float x, float y, CTexture* texture, float width, float height, uint32_t argb,
                            int orientation);
void RENDER_DrawTexture(float x, float y, CTexture* texture, int orientation);
void RENDER_DrawTextureSized(float x, float y, CTexture* texture, float width, float height, int orientation);
// The item pass, once a frame from the render frame.
void RENDER_Draw2DItems();
// Turns the item pass off and on again (the front end's layer switch).
void RENDER_StopLayerUpdates();
void RENDER_RestoreLayer();

// The names the front end's engine binds; each is the operation it calls.
inline void RENDER_ScreenTo2DItem(int slot, float screenX, float screenY, int* outX, int* outY) {
  RENDER_ScreenToItem(slot, screenX, screenY, outX, outY);
}
inline void RENDER_Set2DItemPosition(int slot, int x, int y) { RENDER_Move2DItem(slot, x, y); }
// The item's origin; both -1 outside the table.
void RENDER_Get2DItemPosition(int slot, int* x, int* y);
// Four corner colours, no bevel.
inline void RENDER_DrawQuad(float x, float y, float width, float height, uint32_t topLeft, uint32_t topRight,
                            uint32_t bottomRight, uint32_t bottomLeft) {
  RENDER_DrawBox(x, y, width, height, topLeft, topRight, bottomRight, bottomLeft, 0, 0);
}
inline void RENDER_DrawTextBox(float x, float y, CTexture* texture, float width, float height, int orientation) {
  RENDER_DrawTextureSized(x, y, texture, width, height, orientation);
}
inline void RENDER_Set2DNextDepth(float depth, int mapped) { RENDER_SetTextDepth(depth, mapped); }
