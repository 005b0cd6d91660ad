/*
 * Keeps two slots of textures made from the last frame a window presented, draws the current one
 * across the screen, and paces the load bar through a periodic task. Capture scales the frame to
 * the client area, CaptureShape copies it into a shape, and the CTexture built from that shape is
 * what Draw uses. The one object lives behind the file's capture pointer, which Create fills and
 * Destroy clears. OnTask does nothing until Reset has enabled the object, and from then on it acts
 * on the flags that RequestUpdate and RequestStop leave for it.
 */
#include "lib/cmn/render_qxgl/background_capture.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "cmn/fe/load_bar.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "host/window/window.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/shape.h"
#include "platform/math/vecmath.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/timer.h"
#include "qxgl/caps/caps.h"

namespace {

constexpr int kTaskPeriodTicks = 30;
constexpr uint32_t kUpdateIntervalTicks = 3 * 120;

CBackgroundCapture* capture = nullptr;

// Both arguments go unused, and the test covers a call made while no object exists.
int backgroundCaptureTask(int, int) {
  if (capture) capture->OnTask();
  return 0;
}

bool validSlot(int slot) { return slot == 0 || slot == 1; }

constexpr int kTextureSide = 1024;
constexpr char kTextureName[] = "BACKGROUND";
constexpr uint32_t kCapturePool = 256;
constexpr int kScreenSpaceMode = 2;
constexpr int kViewModeState = 4;
constexpr int kInfoBytes = 64;
// The load bar's box over the loading page's picture: width, height, x, y.
constexpr float kLoadBarBox[4] = {171.2f, 25.6f, 319.2f, 424.8f};

// Bits a pixel of the desktop: the adapter's display mode, 32 before there
// is a device.
int DesktopBits() {
  const QXGL::CapsRecord* caps = QXGL::CurrentCaps();
  if (!caps) return 32;
  switch (caps->currentMode.Format) {
    case D3D8::D3DFMT_R5G6B5:
    case D3D8::D3DFMT_X1R5G5B5:
    case D3D8::D3DFMT_A1R5G5B5: return 16;
    case D3D8::D3DFMT_R8G8B8: return 24;
    case D3D8::D3DFMT_X8R8G8B8:
    case D3D8::D3DFMT_A8R8G8B8: return 32;
    // An unlisted format gives 0, which CaptureShape answers with a blank 32-bit shape.
    default: return 0;
  }
}

// The 1024 x 1024 capture shape with the picture (0x00RRGGBB words, rows top
// first) in its top-left corner, cut to the shape; blank without one.
Shape* CaptureShape(const std::vector<uint32_t>& picture, int width, int height, int desktopBits) {
  // Only a 16-bit desktop gets 1555; 0 and 24 fall to the 32-bit format and stay blank.
  const int format = desktopBits == 16 ? 1555 : 32;
  // With an information block: the library texture keeps its shared record there.
  NSMEM_pushpool(kCapturePool);
  Shape* shape = SHAPE_create(kTextureSide, kTextureSide, format, 0, 0, 0, 0, kInfoBytes);
  NSMEM_poppool();
  if (!shape) return nullptr;
  // Clearing first leaves zero pixels wherever the picture does not reach.
  std::memset(SHAPE_pixels(shape), 0, static_cast<size_t>(SHAPE_levelbytes(shape->type(), kTextureSide, kTextureSide)));
  // Capture passes 0 bits with an empty picture even when width and height are positive, so this
  // return also keeps the loop from indexing an empty vector.
  if (desktopBits != 16 && desktopBits != 32) return shape;
  const int rows = std::min(height, kTextureSide), columns = std::min(width, kTextureSide);
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      // The row stride is the full picture width, not the cut column count, or rows of a picture
      // wider than 1024 would shear.
      const uint32_t rgb = picture[static_cast<size_t>(y) * width + x];
      if (desktopBits == 32) {
        SHAPE_setpixel(shape, x, y, 0, 0xFF000000u | rgb);
      } else {
        // Each channel keeps its top five bits and the top bit sets alpha: 0x00FF8040 gives r 31,
        // g 16, b 8 and the pixel 0xFE08.
        const uint32_t r = rgb >> 19 & 31, g = rgb >> 11 & 31, b = rgb >> 3 & 31;
        SHAPE_setpixel(shape, x, y, 0, 0x8000u | r << 10 | g << 5 | b);
      }
    }
  return shape;
}

}  // namespace

bool CBackgroundCapture::Create() {
  if (capture) return false;
  capture = new (std::nothrow) CBackgroundCapture();
  if (!capture) return false;
  SYNCTASK_add(backgroundCaptureTask, kTaskPeriodTicks, kTaskPeriodTicks);
  return true;
}

CBackgroundCapture* CBackgroundCapture::Get() { return capture; }

// The task goes first so it cannot run on an object being torn down. The textures are released by
// hand because the class has no destructor to do it.
void CBackgroundCapture::Destroy() {
  if (!capture) return;
  SYNCTASK_remove(backgroundCaptureTask);
  capture->ReleaseTexture(0);
  capture->ReleaseTexture(1);
  delete capture;
  capture = nullptr;
}

void CBackgroundCapture::Capture(int slot, host::Window* window) {
  if (!validSlot(slot)) return;
  int w = 0;
  int h = 0;
  if (!window || !host::getClientSize(window, &w, &h)) w = h = 0;
  width[slot] = static_cast<float>(w);
  height[slot] = static_cast<float>(h);
  // The old texture goes before the new one is tried, so a failed capture leaves the slot empty
  // and not showing an outdated picture.
  ReleaseTexture(slot);
  std::vector<uint32_t> frame;
  int frameWidth = 0, frameHeight = 0;
  std::vector<uint32_t> picture;
  if (w > 0 && h > 0 && window && host::lastPresentedFrame(window, &frame, &frameWidth, &frameHeight)) {
    // The frame as the window shows it: scaled to the client area.
    picture.resize(static_cast<size_t>(w) * h);
    // Nearest sampling by integer division: with h 480 and frameHeight 960, y 100 reads frame row
    // 200. As y stays below h, the row stays below frameHeight.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        picture[static_cast<size_t>(y) * w + x] =
            frame[static_cast<size_t>(y * frameHeight / h) * frameWidth + x * frameWidth / w];
  }
  const int bits = picture.empty() ? 0 : DesktopBits();
  PRINT_print(PRINT_GRAPHICS, "CBackgroundCapture::Capture - slot %d: %d x %d, %s at %d bits\n", slot, w, h,
              picture.empty() ? "no picture" : "the last frame presented", bits);
  Shape* shape = CaptureShape(picture, w, h, bits);
  CTexture* texture = shape ? RENDER_New<CTexture>("CTexture") : nullptr;
  // Reached when either the shape or the texture could not be made; the slot stays null and Draw
  // skips it.
  if (!texture) {
    SHAPE_free(shape);
    PRINT_print(PRINT_GRAPHICS, "CBackgroundCapture::Capture - no room for the picture of slot %d\n", slot);
    return;
  }
  texture->Init(shape, kTextureName, true);
  textures[slot] = texture;
}

// The slot is not checked here, so callers must pass 0 or 1. Nulling the entry keeps Draw and a
// later release off the deleted texture.
void CBackgroundCapture::ReleaseTexture(int slot) {
  RENDER_Delete(textures[slot]);
  textures[slot] = nullptr;
}

CTexture* CBackgroundCapture::Texture(int slot) const { return validSlot(slot) ? textures[slot] : nullptr; }

// A 640-wide picture gives 640 / 1024 = 0.625, so the blank right part of the texture is not
// drawn. An invalid slot gives 0.
float CBackgroundCapture::MaxU(int slot) const { return PictureWidth(slot) / kTextureSide; }

float CBackgroundCapture::MaxV(int slot) const { return PictureHeight(slot) / kTextureSide; }

void CBackgroundCapture::Draw() {
  // The slot advances without bound in the pacing; only two pictures exist.
  const int slot = std::min(currentSlot, 1);
  CTexture* texture = textures[slot];
  if (!texture) return;
  // The push is skipped when screen space is already on, and the same flag decides the pop, which
  // keeps the state stack balanced.
  const bool push = CRender::GetRenderState(kViewModeState) != kScreenSpaceMode;
  if (push) CRender::PushGameRenderState(kViewModeState, kScreenSpaceMode);
  const float right = CRender::GetScreenWidth(), bottom = CRender::GetScreenHeight();
  const float u = MaxU(slot), v = MaxV(slot);
  const Vector4 corners[4] = {{0, 0, 0, 1}, {right, 0, 0, 1}, {right, bottom, 0, 1}, {0, bottom, 0, 1}};
  const Vector4 uv[4] = {{0, 0, 0, 0}, {u, 0, 0, 0}, {u, v, 0, 0}, {0, v, 0, 0}};
  const uint32_t white[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};
  CRender::DrawTexturedQuad(corners, white, uv, texture, nullptr);
  if (push) CRender::PopGameRenderState(kViewModeState);
}

void CBackgroundCapture::Reset() {
  currentSlot = 0;
  stopRequested = updateRequested = stopped = false;
  enabled = true;
  nextUpdate = TIMER_getticks() + kUpdateIntervalTicks;
}

void CBackgroundCapture::RequestUpdate() { updateRequested = true; }

// This only leaves a flag; OnTask does the stopping once the current interval has run out, so
// callers ask again until it returns true.
bool CBackgroundCapture::RequestStop() {
  stopRequested = true;
  return stopped;
}

void CBackgroundCapture::OnTask() {
  uint32_t now = TIMER_getticks();
  // The signed difference survives a wrap of the tick counter: now 5 against nextUpdate 0xFFFFFFF0
  // gives 21, which is due.
  if (!enabled || stopped || static_cast<int32_t>(now - nextUpdate) < 0) return;
  // Stopping is tested before updating, so an update still pending at that moment is dropped.
  if (stopRequested) {
    stopped = true;
    return;
  }
  // Without a request nextUpdate stays in the past, and the next request is served on the task's
  // next run.
  if (!updateRequested) return;
  // Only two pictures exist: the slot stays on the last one.
  if (currentSlot < 1) ++currentSlot;
  // Counted from now and not from the old deadline, so a late run does not bring the next update
  // closer.
  nextUpdate = now + kUpdateIntervalTicks;
  updateRequested = false;
  LoadBarCall(kLoadBarBox[0], kLoadBarBox[1], kLoadBarBox[2], kLoadBarBox[3], 0);
}

float CBackgroundCapture::PictureWidth(int slot) const { return validSlot(slot) ? width[slot] : 0; }

float CBackgroundCapture::PictureHeight(int slot) const { return validSlot(slot) ? height[slot] : 0; }
