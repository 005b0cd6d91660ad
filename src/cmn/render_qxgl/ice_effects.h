#pragma once
// The scene's ice effects of the player figures: ice spray from the feet.

class CPlayerAnimPart;

// After the feet clamp: outside the skate-mark control mode the part's foot
// records are reset (no position, no vector, spray off); in that mode the
// feet are followed and may throw ice spray.
void ICEFX_UpdatePlayerPart(CPlayerAnimPart* part);
