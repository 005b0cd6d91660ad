#pragma once
// The surface kinds' operations, shared by the animations.

#include <cstdint>

struct GMGraphicOps;

const GMGraphicOps* GMSurfaceAnimationOps();
// Translucency 0, 1 or 2+ as graphic flag bits 2-3.
uint32_t GMTranslucencyFlags(int translucency);
