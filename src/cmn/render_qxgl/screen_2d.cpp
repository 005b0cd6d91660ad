/*
 * Keeps a table of 2D items and, once a frame, calls their draw callbacks with the drawing
 * defaults set up for each one. All state sits in one file-wide Layer: the item table, the
 * viewport and its cameras, and the current font, colour, depth and blend that the draw calls
 * read. RENDER_Init2D must come first, since without a viewport RENDER_Draw2DItems returns at
 * once. An item is added, goes live in the next pass, and is freed either at once by a reset or by
 * the pass after its removal. Most draw calls add the origin of the item being drawn, so they
 * refuse to work outside a callback.
 */
#include "cmn/render_qxgl/screen_2d.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "cmn/feng_support/ingame_menus.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_font.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/image/font.h"
#include "platform/math/vecmath.h"
#include "platform/runtime/print.h"
#include "qxgl/fonts/font_device.h"
#include "qxgl/views/view.h"

namespace {

constexpr float kNearPlane = 25.0f;
constexpr float kFarPlane = 24000.0f;
constexpr int kNoMode = 2;
constexpr int kBlendNormal = 4;
constexpr int kBlendItems = 5;
// Depths in this layer are negative in front of the camera, so -100 lies between the near plane at
// 25 and the far plane at 24000.
constexpr float kItemDepth = -100.0f;
constexpr uint32_t kWhite = 0xFFFFFFFFu;
constexpr uint32_t kClearDepth = 2;
constexpr float kBevel = 2.0f;
constexpr int kLastGeneralSlot = 12;
constexpr int kStateZWrite = 0;
constexpr int kStateDepthTest = 1;
constexpr int kStateBlend = 2;
constexpr int kStateViewMode = 4;
constexpr int kStateCull = 5;

// The part of virtual space that fills the viewport: its size, and the virtual point that lands on
// the viewport's top left corner.
struct VirtualScreen {
  float width, height, offsetX, offsetY;
};
constexpr VirtualScreen kModes[2] = {{640, 480, 0, 0}, {574, 450, 25, 15}};

struct Layer {
  Screen2DItem items[SCREEN2D_ITEMS] = {};
  CRenderFont* font = nullptr;
  uint32_t textColour = kWhite;
  float textDepth = 0.0f;
  bool textDepthMapped = false;
  float quadDepth = 0.0f;
  int blend = kBlendNormal;
  // The item whose callback is running; null outside the item pass, which is what InsideItem
  // tests.
  Screen2DItem* current = nullptr;
  CRenderViewPort* viewport = nullptr;
  CRenderCamera* camera = nullptr;
  // Holds the virtual screen's scale and offset and is made anew on each mode change, while camera
  // above is the one the viewport is constructed with.
  CRenderCamera* modeCamera = nullptr;
  int mode = kNoMode;
  VirtualScreen screen = {-1, -1, 0, 0};
  float scaleX = 1.0f, scaleY = 1.0f;
  CTexture* environmentMaps[2] = {};
  bool stopped = false;
  char printBuffer[SCREEN2D_PRINT_BUFFER] = {};
};

Layer layer;

// Relies on the numeric order of the states. A released item is not live, so its slot can be
// claimed again even before the next pass marks it free.
bool IsLive(const Screen2DItem& item) { return item.state >= kItemAdded && item.state <= kItemLiveUntagged; }

bool InTable(int slot) { return slot >= 0 && slot < SCREEN2D_ITEMS; }

bool InsideItem(const char* function) {
  if (layer.current) return true;
  PRINT_print(PRINT_GRAPHICS, "%s - called outside a 2D item's draw\n", function);
  return false;
}

// Returns -1 when the class has no room, except for the top class, which falls back to slot 13
// even when that is live. With 15, 14 and 13 taken, a fourth top item therefore displaces the one
// in 13. Any class number other than single or top searches slots 1 to 12. The pass walks the
// table upward, so higher slots draw later.
int ClaimSlot(int slotClass) {
  if (slotClass == SCREEN2D_CLASS_SINGLE) return IsLive(layer.items[0]) ? -1 : 0;
  if (slotClass == SCREEN2D_CLASS_TOP) {
    if (!IsLive(layer.items[15])) return 15;
    if (!IsLive(layer.items[14])) return 14;
    return 13;
  }
  for (int slot = 1; slot <= kLastGeneralSlot; ++slot)
    if (!IsLive(layer.items[slot])) return slot;
  return -1;
}

// Each channel halfway to 255, alpha kept.
uint32_t Lighten(uint32_t colour) {
  uint32_t out = colour & 0xFF000000u;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = colour >> shift & 0xFF;
    // For c = 64 this gives 64 + 191 / 2 = 159. The result never exceeds 255, so it cannot carry
    // into the next channel.
    out |= (c + (255 - c) / 2) << shift;
  }
  return out;
}

// Each channel halved, alpha kept.
uint32_t Darken(uint32_t colour) { return (colour & 0xFF000000u) | (colour >> 1 & 0x007F7F7Fu); }

// The quads of one box, drawn together: each quad as the two triangles its
// own strip (corners 0, 1, 3, 2) would make, so the box looks as if each
// quad were drawn alone.
struct BoxQuads {
  // Enough for a bevelled box: four sides and the face. Add ignores further quads, which keeps the
  // arrays within bounds.
  static constexpr int kMost = 5;
  Vector4 corners[4 * kMost];
  uint32_t colours[4 * kMost];
  int count = 0;

  // Takes the depth from the layer at the time of the call, so the depth must be set before the
  // box is built. Corners and colours must be in the same order around the quad.
  void Add(float x0, float y0, float x1, float y1, float x2, float y2, float x3, float y3, const uint32_t c[4]) {
    if (count == kMost) return;
    const float z = layer.quadDepth;
    const Vector4 quad[4] = {{x0, y0, z, 1}, {x1, y1, z, 1}, {x2, y2, z, 1}, {x3, y3, z, 1}};
    for (int i = 0; i < 4; ++i) {
      corners[4 * count + i] = quad[i];
      colours[4 * count + i] = c[i];
    }
    ++count;
  }
  void Draw() const {
    uint16_t indices[6 * kMost];
    // Quad 1 starts at vertex 4 and gives the triangles (4, 5, 7) and (7, 5, 6). The shared edge
    // joins corners 1 and 3; splitting along the other diagonal would change how the corner
    // colours blend across the quad.
    for (int q = 0; q < count; ++q) {
      const auto at = static_cast<uint16_t>(4 * q);
      const uint16_t triangles[6] = {at, static_cast<uint16_t>(at + 1), static_cast<uint16_t>(at + 3),
                                     static_cast<uint16_t>(at + 3), static_cast<uint16_t>(at + 1),
                                     static_cast<uint16_t>(at + 2)};
      std::copy(std::begin(triangles), std::end(triangles), indices + 6 * q);
    }
    CRender::DrawIndexedTriangles(2 * count, indices, corners, colours, nullptr);
  }
};

// The layer's blend value goes into kStateViewMode, not kStateBlend, which the item pass switches
// on for all items. Every call needs a matching PopBoxStates.
void PushBoxStates() {
  GMPushRenderState(kStateDepthTest, 1);
  GMPushRenderState(kStateZWrite, 1);
  GMPushRenderState(kStateViewMode, layer.blend);
}

void PopBoxStates() {
  GMPopRenderState(kStateViewMode);
  GMPopRenderState(kStateZWrite);
  GMPopRenderState(kStateDepthTest);
}

// Clearing the pointers matters as much as the deletes: other functions test them to learn whether
// the layer has a viewport or a mode camera.
void DeleteCameras() {
  RENDER_Delete(layer.viewport);
  RENDER_Delete(layer.camera);
  RENDER_Delete(layer.modeCamera);
  layer.viewport = nullptr;
  layer.camera = nullptr;
  layer.modeCamera = nullptr;
}

}  // namespace

// Old cameras go first, so a repeated call does not leak them. The item table is left alone. If
// the camera or the viewport cannot be made, a message is printed and the item pass stays idle.
void RENDER_Init2D(CTextureLibrary* overlayLibrary) {
  layer.quadDepth = 0.0f;
  layer.blend = kBlendNormal;
  layer.current = nullptr;
  DeleteCameras();
  layer.camera = RENDER_New<CRenderCamera>("CRenderCamera");
  if (layer.camera)
    layer.viewport = RENDER_New<CRenderViewPort>("CRenderViewPort", 0.0f, 0.0f, CRender::GetScreenWidth(),
                                                 CRender::GetScreenHeight(), kNearPlane, kFarPlane, layer.camera,
                                                 nullptr, 0.0f, 0.0f, 0.0f);
  if (!layer.viewport) PRINT_print(PRINT_GRAPHICS, "RENDER_Init2D - no room for the 2D viewport\n");
  // Has to follow the creation of the viewport, because it takes the scale from the viewport's
  // size and hands it the mode camera.
  RENDER_Set2DMode(1);
  layer.environmentMaps[0] = overlayLibrary ? overlayLibrary->FindTexture("ENVR") : nullptr;
  layer.environmentMaps[1] = overlayLibrary ? overlayLibrary->FindTexture("ENV2") : nullptr;
}

void RENDER_Shutdown2D() {
  DeleteCameras();
  layer.mode = kNoMode;
  layer.screen = VirtualScreen{-1, -1, 0, 0};
  layer.scaleX = layer.scaleY = 1.0f;
  for (Screen2DItem& item : layer.items) {
    // Released items are skipped here; their slots already count as claimable.
    if (!IsLive(item)) continue;
    item.draw = nullptr;
    item.state = kItemFree;
  }
  layer.environmentMaps[0] = layer.environmentMaps[1] = nullptr;
  layer.current = nullptr;
  layer.stopped = false;
}

void RENDER_Set2DMode(int mode) {
  if (mode < 0 || mode > 1) return;
  RENDER_Delete(layer.modeCamera);
  layer.modeCamera = nullptr;
  layer.mode = mode;
  layer.screen = kModes[mode];
  // Without a viewport the scale falls back to the whole screen's size.
  const float width = layer.viewport ? layer.viewport->width : CRender::GetScreenWidth();
  const float height = layer.viewport ? layer.viewport->height : CRender::GetScreenHeight();
  layer.scaleX = width / layer.screen.width;
  layer.scaleY = height / layer.screen.height;
  layer.modeCamera = RENDER_New<CRenderCamera>("CRenderCamera");
  if (!layer.modeCamera) return;
  Matrix4 view = g_IdentityMatrix4;
  // A virtual x goes to (x - offsetX) * scaleX. In mode 1 on a 640 wide viewport scaleX is 640 /
  // 574, so 25 lands on 0 and 599 on 640. The offset is multiplied by the scale because the
  // translation applies after scaling.
  view(0, 0) = layer.scaleX;
  view(1, 1) = layer.scaleY;
  view(3, 0) = -layer.scaleX * layer.screen.offsetX;
  view(3, 1) = -layer.scaleY * layer.screen.offsetY;
  layer.modeCamera->SetMatrix(view);
  if (layer.viewport) layer.viewport->Set2DCamera(layer.modeCamera);
}

int RENDER_Get2DMode() { return layer.mode; }

CTexture* RENDER_Get2DEnvironmentMap(int i) { return i == 0 || i == 1 ? layer.environmentMaps[i] : nullptr; }

// Returns the slot, which is the handle for the other item calls, or -1 when the class is full.
// Width and height are only stored; the draw calls here do not clip to them.
int RENDER_Add2DItem(int x, int y, int width, int height, Screen2DDrawFn draw, Screen2DNotifyFn notify, int tag,
                     void* userData, int slotClass, int extra) {
  const int slot = ClaimSlot(slotClass);
  if (slot < 0) return -1;
  Screen2DItem& item = layer.items[slot];
  // A displaced top-class item is told it went, so its owner stops using the slot.
  if (IsLive(item) && item.notify) item.notify(&item, 1);
  // The slot is filled before notify runs, so the callback can already read its item. A displaced
  // item was told above, while its own data was still in place.
  item = Screen2DItem{x, y, width, height, draw, notify, tag, kItemAdded, userData, extra};
  if (notify) notify(&item, 0);
  return slot;
}

Screen2DItem* RENDER_Get2DItem(int slot) { return InTable(slot) ? &layer.items[slot] : nullptr; }

// Works on any slot in the table, live or not.
void RENDER_Move2DItem(int slot, int x, int y) {
  if (!InTable(slot)) return;
  layer.items[slot].x = x;
  layer.items[slot].y = y;
}

void RENDER_Get2DItemPosition(int slot, int* x, int* y) {
  const bool in = InTable(slot);
  if (x) *x = in ? layer.items[slot].x : -1;
  if (y) *y = in ? layer.items[slot].y : -1;
}

// Frees the slot at once and without calling notify, unlike RENDER_Remove2DItem.
void RENDER_Reset2DItem(int slot) {
  if (!InTable(slot) || !IsLive(layer.items[slot])) return;
  layer.items[slot].draw = nullptr;
  layer.items[slot].state = kItemFree;
}

void RENDER_Remove2DItem(int slot) {
  if (!InTable(slot) || !IsLive(layer.items[slot])) return;
  Screen2DItem& item = layer.items[slot];
  if (item.notify) item.notify(&item, 1);
  // Set after notify, so the callback still sees a live item. From here on a second removal does
  // nothing, and notify is not called twice.
  item.state = kItemReleased;
}

// Undoes the mode camera's mapping, then subtracts the item's origin. In mode 1 on a 640 by 480
// viewport, screen (100, 100) is virtual (114.69, 108.75), cut to (114, 108); for an item at (100,
// 50) the result is (14, 58).
void RENDER_ScreenToItem(int slot, float screenX, float screenY, int* outX, int* outY) {
  int x = -1, y = -1;
  if (InTable(slot) && IsLive(layer.items[slot])) {
    const Matrix4& toVirtual = layer.modeCamera ? layer.modeCamera->cameraToWorld : g_IdentityMatrix4;
    Vector4 point;
    point.SetTransformed(Vector4{screenX, screenY, 0.0f, 1.0f}, toVirtual);
    x = static_cast<int>(point.x) - layer.items[slot].x;
    y = static_cast<int>(point.y) - layer.items[slot].y;
  }
  if (outX) *outX = x;
  if (outY) *outY = y;
}

// Affects later boxes and textured quads, but not RENDER_FillRect. Inside a callback it lasts
// until that callback ends, since the pass sets both values again around each item.
void RENDER_Set2DDepth(float depth, int flag) {
  layer.quadDepth = depth;
  layer.blend = flag ? kBlendItems : kBlendNormal;
}

void RENDER_SetTextDepth(float depth, int mapped) {
  layer.textDepth = depth;
  layer.textDepthMapped = mapped != 0;
}

// Returns the font just set, not the previous one. The pass resets neither font nor text colour
// between items, so a callback that relies on them should set its own.
CRenderFont* RENDER_SetCurrentFont(CRenderFont* font) {
  layer.font = font;
  return font;
}

CRenderFont* RENDER_GetCurrentFont() { return layer.font; }

void RENDER_SetTextColour(uint32_t argb) { layer.textColour = argb; }

// Measures without drawing, so it also works outside a callback. A missing font or text counts as
// width 0.
float RENDER_FontTextWidth(CRenderFont* font, const char* text) {
  if (!font || !font->GetFont() || !text) return 0.0f;
  float width = 0.0f;
  FONT_measure(font->GetFont(), text, nullptr, nullptr, &width, nullptr);
  return width;
}

float RENDER_TextWidth(const char* text) { return RENDER_FontTextWidth(layer.font, text); }

CRenderViewPort* RENDER_Get2DViewport() { return layer.viewport; }

void RENDER_DrawText(int flags, float x, float y, const char* text) {
  if (!InsideItem("RENDER_DrawText") || !text || !layer.font || !layer.font->GetFont()) return;
  Font* font = layer.font->GetFont();
  // The fraction is dropped before aligning: a width of 101.7 counts as 101, so centring moves the
  // text left by 50.5.
  const float width = static_cast<float>(static_cast<int>(RENDER_TextWidth(text)));
  const float height = static_cast<float>(FONT_height(font));
  float px = x + static_cast<float>(layer.current->x), py = y + static_cast<float>(layer.current->y);
  if ((flags & 3) == 1) px -= width / 2;
  if ((flags & 3) == 2) px -= width;
  // The shift binds tighter than the mask. Flags 0x12 give 2 horizontally, right aligned, and 1
  // vertically, centred. The values 0 and 3 leave the position unchanged.
  if ((flags >> 4 & 3) == 1) py -= height / 2;
  if ((flags >> 4 & 3) == 2) py -= height;
  // Colour and depth are written to the font's context just before printing, because fonts can be
  // shared and may hold values from an earlier print.
  if (QXGL::FontContext* context = QXGL::FindFontContext(font)) {
    context->colour = layer.textColour;
    const CRenderViewPort* viewport = CRenderViewPort::Current();
    // Mapped depth is rescaled so that the near plane gives 0 and the far plane 1. With planes 25
    // and 24000, depth -100 becomes 75 / 23975, about 0.003. The comparison of the planes prevents
    // a division by zero.
    if (layer.textDepthMapped && viewport && viewport->farPlane != viewport->nearPlane)
      context->z = (-layer.textDepth - viewport->nearPlane) / (viewport->farPlane - viewport->nearPlane);
    else
      context->z = -layer.textDepth;
  }
  layer.font->Print(px, py, text);
}

void RENDER_VPrintText(int flags, float x, float y, const char* format, va_list arguments) {
  if (!format) return;
  // Formats before RENDER_DrawText checks for a running callback, so the buffer changes even when
  // nothing is drawn. At most 511 characters fit beside the terminator. No argument may point into
  // this buffer, as vsnprintf does not allow overlap.
  std::vsnprintf(layer.printBuffer, sizeof layer.printBuffer, format, arguments);
  RENDER_DrawText(flags, x, y, layer.printBuffer);
}

void RENDER_PrintText(int flags, float x, float y, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  RENDER_VPrintText(flags, x, y, format, arguments);
  va_end(arguments);
}

const char* RENDER_GetPrintBuffer() { return layer.printBuffer; }

void RENDER_FillRect(float x, float y, float width, float height, uint32_t argb) {
  // A fully transparent colour draws nothing, so the call ends early.
  if (!InsideItem("RENDER_FillRect") || (argb >> 24) == 0) return;
  x += static_cast<float>(layer.current->x);
  y += static_cast<float>(layer.current->y);
  const uint32_t colours[4] = {argb, argb, argb, argb};
  // Uses depth 0 and the normal blend value, whatever RENDER_Set2DDepth has chosen.
  const Vector4 corners[4] = {{x, y, 0, 1}, {x + width, y, 0, 1}, {x + width, y + height, 0, 1}, {x, y + height, 0, 1}};
  GMPushRenderState(kStateViewMode, kBlendNormal);
  CRender::DrawQuad(corners, colours, nullptr);
  GMPopRenderState(kStateViewMode);
}

// Adds no item origin and does not check for a running callback. Outside the pass it uses the
// depth and blend last left in the layer. The unnamed parameter has no effect.
void RENDER_DrawBoxAbsolute(float x, float y, float w, float h, uint32_t topLeft, uint32_t topRight,
                            uint32_t bottomRight, uint32_t bottomLeft, int, int bevel) {
  PushBoxStates();
  BoxQuads quads;
  if (bevel == 1) {
    const float b = kBevel;
    // Each side is a trapezium from the outer edge to the inset face, so neighbours meet along a
    // slanted corner. The colours follow the corner order of the Add call below them, which
    // differs from side to side.
    const uint32_t left[4] = {Lighten(topLeft), Lighten(topLeft), Lighten(bottomLeft), Lighten(bottomLeft)};
    quads.Add(x, y, x + b, y + b, x + b, y + h - b, x, y + h, left);
    const uint32_t top[4] = {Lighten(topLeft), Lighten(topRight), Lighten(topRight), Lighten(topLeft)};
    quads.Add(x, y, x + w, y, x + w - b, y + b, x + b, y + b, top);
    const uint32_t bottom[4] = {Darken(bottomLeft), Darken(bottomLeft), Darken(bottomRight), Darken(bottomRight)};
    quads.Add(x, y + h, x + b, y + h - b, x + w - b, y + h - b, x + w, y + h, bottom);
    const uint32_t right[4] = {Darken(topRight), Darken(bottomRight), Darken(bottomRight), Darken(topRight)};
    quads.Add(x + w, y, x + w, y + h, x + w - b, y + h - b, x + w - b, y + b, right);
    // The face shrinks by the frame on all sides: a 100 by 50 box at (10, 10) keeps a 96 by 46
    // face at (12, 12).
    x += b;
    y += b;
    w -= 2 * b;
    h -= 2 * b;
  }
  const uint32_t colours[4] = {topLeft, topRight, bottomRight, bottomLeft};
  quads.Add(x, y, x + w, y, x + w, y + h, x, y + h, colours);
  quads.Draw();
  PopBoxStates();
}

void RENDER_DrawBox(float x, float y, float w, float h, uint32_t topLeft, uint32_t topRight, uint32_t bottomRight,
                    uint32_t bottomLeft, int ignored, int bevel) {
  if (!InsideItem("RENDER_DrawBox")) return;
  RENDER_DrawBoxAbsolute(x + static_cast<float>(layer.current->x), y + static_cast<float>(layer.current->y), w, h,
                         topLeft, topRight, bottomRight, bottomLeft, ignored, bevel);
}

void RENDER_DrawTextureQuad(float x, float y, CTexture* texture, float width, float height, uint32_t argb,
                            int orientation) {
  if (!InsideItem("RENDER_DrawTextureQuad") || !texture) return;
  float u0 = 0, v0 = 0, u1 = 1, v1 = 1, unusedWidth = 0, unusedHeight = 0;
  texture->GetUVRect(&u0, &v0, &u1, &v1, &unusedWidth, &unusedHeight);
  // Texture corners for the screen's top-left, top-right, bottom-right and bottom-left.
  const float uv[7][4][2] = {
      {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}}, {{u0, v1}, {u0, v0}, {u1, v0}, {u1, v1}},
      {{u1, v1}, {u0, v1}, {u0, v0}, {u1, v0}}, {{u1, v0}, {u1, v1}, {u0, v1}, {u0, v0}},
      {{u1, v0}, {u0, v0}, {u0, v1}, {u1, v1}}, {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}},
      {{u1, v1}, {u0, v1}, {u0, v0}, {u1, v0}}};
  // An orientation outside 0 to 6 is treated as 0, which keeps the table index in range. In row 1
  // the screen's top left shows the texture's bottom left, a quarter turn clockwise.
  const int o = orientation >= 0 && orientation <= 6 ? orientation : 0;
  x += static_cast<float>(layer.current->x);
  y += static_cast<float>(layer.current->y);
  const float z = layer.quadDepth;
  const Vector4 corners[4] = {{x, y, z, 1}, {x + width, y, z, 1}, {x + width, y + height, z, 1}, {x, y + height, z, 1}};
  Vector4 coordinates[4];
  for (int i = 0; i < 4; ++i) coordinates[i] = Vector4{uv[o][i][0], uv[o][i][1], 0, 0};
  const uint32_t colours[4] = {argb, argb, argb, argb};
  PushBoxStates();
  CRender::DrawTexturedQuad(corners, colours, coordinates, texture, nullptr);
  PopBoxStates();
}

void RENDER_DrawTexture(float x, float y, CTexture* texture, int orientation) {
  // Needed here because the texture's size is read before RENDER_DrawTextureQuad makes its own
  // check.
  if (!texture) return;
  RENDER_DrawTextureQuad(x, y, texture, static_cast<float>(texture->GetWidth()),
                         static_cast<float>(texture->GetHeight()), kWhite, orientation);
}

void RENDER_DrawTextureSized(float x, float y, CTexture* texture, float width, float height, int orientation) {
  RENDER_DrawTextureQuad(x, y, texture, width, height, kWhite, orientation);
}

// While stopped, items can still be added and removed, but their states do not advance until the
// pass runs again.
void RENDER_StopLayerUpdates() { layer.stopped = true; }

void RENDER_RestoreLayer() { layer.stopped = false; }

void RENDER_Draw2DItems() {
  // Leaves before Begin, so Begin and End stay paired.
  if (!layer.viewport || layer.stopped) return;
  CRenderViewPort& viewport = *layer.viewport;
  viewport.Begin();
  const CHRInterface* hri = CHRInterface::Instance();
  // Without an interface, or when it reports not live, depth is cleared first, so nothing drawn
  // earlier can hide the items. Otherwise the existing depth stays.
  if (!hri || hri->IsNotLive()) {
    if (QXGL::View* view = viewport.views[viewport.currentView]) view->Clear(kClearDepth);
  }
  GMPushRenderState(kStateCull, 0);
  GMPushRenderState(kStateBlend, 1);
  for (Screen2DItem& item : layer.items) {
    // A new item goes live and is drawn in the same pass. One added by a callback into a higher
    // slot is still reached this frame; in a lower slot it waits for the next.
    if (item.state == kItemAdded) item.state = item.tag < 0 ? kItemLiveUntagged : kItemLive;
    if (item.state == kItemReleased) item.state = kItemFree;
    if (!IsLive(item) || !item.draw) continue;
    layer.current = &item;
    // Every callback starts from the same depth and blend, whatever the previous one set.
    layer.quadDepth = kItemDepth;
    layer.textDepth = kItemDepth;
    layer.textDepthMapped = true;
    layer.blend = kBlendItems;
    item.draw(&item, item.userData);
    // Back to the neutral values, which draws made outside a callback then use.
    layer.quadDepth = 0.0f;
    layer.textDepth = 0.0f;
    layer.blend = kBlendNormal;
    layer.textDepthMapped = false;
  }
  // From here InsideItem refuses item-relative draws until the next pass.
  layer.current = nullptr;
  GMPopRenderState(kStateBlend);
  GMPopRenderState(kStateCull);
  viewport.End();
}
