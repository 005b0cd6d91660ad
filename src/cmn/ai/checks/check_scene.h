#pragma once
// What a hit asks of the arena: whether the glass breaks at a point, and a
// shake of the boards there. The render scene installs both; without them
// no glass breaks and nothing shakes.

#include "cmn/ai/world/vector3.h"

struct CheckSceneHooks {
  bool (*breakGlass)(const CFVector3& point) = nullptr;
  void (*shakeBoards)(const CFVector3& point, float strength) = nullptr;
};

const CheckSceneHooks& CHECK_SceneHooks();
void CHECK_SetSceneHooks(const CheckSceneHooks& hooks);
