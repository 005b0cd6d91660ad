#pragma once
// What the front end's panels ask of the render world: the highlight state
// the replays publish, the camera override of the instant-replay panel
// (the live camera kept while the panel moves it, given back when the
// override ends), and the render scene's player list with its name texts.

#include <cstdint>

#include "platform/math/vecmath.h"

struct PlayerRenderEntry;

int32_t RENDER_GetHighlightState();
void RENDER_SetHighlightState(int32_t state);
// Sets the override flag and copies the main camera's placement.
void RENDER_SetCameraOverride();
// Clears the flag and puts the copied placement back on the main camera.
void RENDER_ClearCameraOverride();
bool RENDER_IsCameraOverridden();
// The copied camera position (w 1); the origin while no override is set.
Vector4 RENDER_GetOverrideCameraPosition();
// The scene's player entry 0 to 64 (its name text in `name`); null past the list.
PlayerRenderEntry* RenderPlayerList(int index);
