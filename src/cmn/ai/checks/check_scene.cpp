/*
 * Keeps one file-wide copy of the hooks, replaced whole on installation.
 */
#include "cmn/ai/checks/check_scene.h"

namespace {
CheckSceneHooks hooks;
}

const CheckSceneHooks& CHECK_SceneHooks() { return hooks; }

void CHECK_SetSceneHooks(const CheckSceneHooks& installed) { hooks = installed; }
