// The ice effects of the player figures: the ice spray follows the feet of a
// part in the skate-mark mode; any other part has its foot records reset.
#include "cmn/render_qxgl/ice_effects.h"

#include "cmn/render_qxgl/ice_spray.h"

void ICEFX_UpdatePlayerPart(CPlayerAnimPart* part) { SPRAY_EmitFromFeet(part); }
