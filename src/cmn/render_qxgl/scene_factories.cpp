// No factory makes an object yet: the people, arena, lights, props, bulbs
// and indicators come with their own render objects.
#include "cmn/render_qxgl/scene_factories.h"

namespace {
HRSceneFactories installed;
}

void HRS_SetFactories(const HRSceneFactories& factories) { installed = factories; }

const HRSceneFactories& HRS_GetFactories() { return installed; }
