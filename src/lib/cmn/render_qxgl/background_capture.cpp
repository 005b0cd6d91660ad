// Least background capture: the pacing and the picture sizes; no texture is
// made from the window and nothing is drawn until the render device exists.
#include "lib/cmn/render_qxgl/background_capture.h"

#include <new>

#include "host/window/window.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/timer.h"

namespace {

constexpr int kTaskPeriodTicks = 30;
constexpr uint32_t kUpdateIntervalTicks = 3 * 120;

CBackgroundCapture* capture = nullptr;

int backgroundCaptureTask(int, int) {
  if (capture) capture->OnTask();
  return 0;
}

bool validSlot(int slot) { return slot == 0 || slot == 1; }

}  // namespace

bool CBackgroundCapture::Create() {
  if (capture) return false;
  capture = new (std::nothrow) CBackgroundCapture();
  if (!capture) return false;
  SYNCTASK_add(backgroundCaptureTask, kTaskPeriodTicks, kTaskPeriodTicks);
  return true;
}

CBackgroundCapture* CBackgroundCapture::Get() { return capture; }

void CBackgroundCapture::Destroy() {
  if (!capture) return;
  SYNCTASK_remove(backgroundCaptureTask);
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
}

void CBackgroundCapture::Reset() {
  currentSlot = 0;
  stopRequested = updateRequested = stopped = false;
  enabled = true;
  nextUpdate = TIMER_getticks() + kUpdateIntervalTicks;
}

void CBackgroundCapture::RequestUpdate() { updateRequested = true; }

bool CBackgroundCapture::RequestStop() {
  stopRequested = true;
  return stopped;
}

void CBackgroundCapture::OnTask() {
  uint32_t now = TIMER_getticks();
  if (!enabled || stopped || static_cast<int32_t>(now - nextUpdate) < 0) return;
  if (stopRequested) {
    stopped = true;
    return;
  }
  if (!updateRequested) return;
  // Only two pictures exist: the slot stays on the last one.
  if (currentSlot < 1) ++currentSlot;
  nextUpdate = now + kUpdateIntervalTicks;
  updateRequested = false;
}

float CBackgroundCapture::PictureWidth(int slot) const { return validSlot(slot) ? width[slot] : 0; }

float CBackgroundCapture::PictureHeight(int slot) const { return validSlot(slot) ? height[slot] : 0; }
