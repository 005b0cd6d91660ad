// The factories of the render objects that exist; the others answer null
// until their objects come.
#include "cmn/render_qxgl/scene_factories.h"

#include "cmn/render_qxgl/character_render_system.h"

HRSceneFactories HRS_DefaultFactories() {
  HRSceneFactories made;
  made.characterRenderSystem = CRS_Factory;
  return made;
}

namespace {
HRSceneFactories installed = HRS_DefaultFactories();
}

void HRS_SetFactories(const HRSceneFactories& factories) { installed = factories; }

const HRSceneFactories& HRS_GetFactories() { return installed; }
