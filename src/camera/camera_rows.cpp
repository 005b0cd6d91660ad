// Least camera rows: the rows keep their points at centre ice until the
// camera views move them, and the screen tint is only what CM_SetTint gave.
#include "camera/camera_rows.h"

#include <cstring>

#include "cmn/render_qxgl/hr_interface.h"

namespace {

CameraRow rows[CM_ROWS];
CClock* cameraClock = nullptr;

struct TintRecord {
  uint8_t on = 0;
  int32_t mode = 0;
  uint32_t colourA = 0, colourB = 0;
};
TintRecord tint;

}  // namespace

void CM_InitRows() {
  for (CameraRow& row : rows) row = CameraRow{{0, 0, 0, 1}, {0, 0, 0, 1}};
}

void CM_Init(CClock* clock) { cameraClock = clock; }

CClock* CM_GetCameraClock() { return cameraClock; }

CameraRow* CM_GetRow(int row) { return row >= 0 && row < CM_ROWS ? &rows[row] : nullptr; }

Vector4 CM_GetAimPoint(int row) {
  const CameraRow* r = CM_GetRow(row);
  return r ? r->aimPoint : Vector4{0, 0, 0, 1};
}

void CM_SetTint(bool on, int mode, uint32_t colourA, uint32_t colourB) {
  tint = TintRecord{static_cast<uint8_t>(on ? 1 : 0), mode, colourA, colourB};
}

void CM_ApplyTint(CHRInterface* target) {
  if (!target) return;
  target->tintOn = tint.on;
  target->tintMode = tint.mode;
  std::memcpy(target->tintColourA, &tint.colourA, 4);
  std::memcpy(target->tintColourB, &tint.colourB, 4);
}
