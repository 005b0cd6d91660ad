// Least ice effects: no skate mark is laid yet; in the skate-mark mode the foot records are left as they are.
#include "cmn/render_qxgl/ice_effects.h"

#include "anim/player/player_part.h"

void ICEFX_UpdatePlayerPart(CPlayerAnimPart* part) {
  if (!part || part->controlMode == kControlSkateMarks) return;
  for (int foot = 0; foot < 2; ++foot) {
    part->feet[foot] = CFootRecord{};
    part->footBytes[foot] = 0;
  }
}
