#pragma once
// The detail options of the hockey scene, set from the settings at match start.

#include <cstdint>

struct RenderOptions {
  int32_t reflections;
  int32_t iceTexture;
  int32_t puckShadow;
  int32_t offplayArena;
  int32_t offplayPlayer;
  int32_t onplayArena;
  int32_t onplayPlayer;
  int32_t lighting;
};

extern RenderOptions g_RenderOptions;
