#pragma once
// The detail options of the hockey scene, set from the settings at match
// start, and the render detail values and scene switches that the render
// objects read: the detail items switch the detail values by the user's
// detail levels, the camera's scene effects switch the scene words.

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

// The scene words, from the "Glass Texture" setting on, in their order.
struct RenderSceneSettings {
  int32_t glassTexture;
  int32_t arenaReflections;
  int32_t unread[2];
  int32_t scoreboardSwitch;
  int32_t roofSwitch;
  int32_t tunnelSwitch;
  int32_t crowdLod;
  int32_t backBoardLight[2];
};

// The render detail values, from the "Scratch Texture" setting on.
struct RenderDetailSettings {
  int32_t scratchTexture;
  RenderSceneSettings scene;
};

extern RenderDetailSettings g_RenderDetailSettings;
