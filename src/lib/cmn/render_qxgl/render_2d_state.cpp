/*
 * Holds the 2D state in one function-local static, reset in place.
 */
#include "lib/cmn/render_qxgl/render_2d_state.h"

CRender2DState& CRender2DState::Get() {
  static CRender2DState state;
  return state;
}

void CRender2DState::Reset() { Get() = CRender2DState{}; }
