#pragma once
// The scene's ice effects of the player figures: skate marks from the feet.

class CPlayerAnimPart;

// After the feet clamp: outside the skate-mark control mode the part's foot
// records are reset (no position, no vector).
void ICEFX_UpdatePlayerPart(CPlayerAnimPart* part);
