// Least camera rows: the rows keep their points at centre ice until the
// camera views move them, and the manager has no screen tint yet.
#include "camera/camera_rows.h"

#include "cmn/render_qxgl/hr_interface.h"

namespace {

CameraRow rows[CM_ROWS];
CClock* cameraClock = nullptr;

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

void CM_ApplyTint(CHRInterface* target) {
  if (target) target->tintOn = 0;
}
