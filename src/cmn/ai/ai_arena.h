#pragma once
// The rink's size as the match AI sees it.

// Sets the rink's extents for the match from the set-up's rink type.
void AIARENA_SetRinkSize();
// The half-length and half-width of the ice in world units; 0 before the first set.
float AIARENA_HalfLength();
float AIARENA_HalfWidth();
