// Least hockey scene: keeps the preferences, bindings and mode it is given;
// no model, texture or ice is loaded and nothing is drawn yet.
#include "cmn/render_qxgl/render_scene.h"

#include <cstring>

#include "platform/runtime/print.h"

namespace {

RenderSceneState scene = {};

void copyPrefs(const int32_t* enginePrefs) {
  if (enginePrefs) std::memcpy(scene.enginePrefs, enginePrefs, sizeof(scene.enginePrefs));
}

}  // namespace

void RENDER_PreInit(const int32_t* enginePrefs) {
  copyPrefs(enginePrefs);
  scene.preInitialised = true;
}

void RENDER_Init(const int32_t* enginePrefs) {
  copyPrefs(enginePrefs);
  scene.initialised = true;
}

void RENDER_SetPuckTraj(CTrajectory* trajectory) { scene.puck = trajectory; }

void RENDER_SetNetTraj(CTrajectory* trajectory, int net) {
  if (net != 0 && net != 1) {
    PRINT_print(PRINT_GRAPHICS, "RENDER_SetNetTraj - no net %d\n", net);
    return;
  }
  scene.nets[net] = trajectory;
}

void RMLoad() { scene.rinkModelsAsked = true; }

void ICInit() { scene.iceInitialised = true; }

void RENDER_Mode(int mode) { scene.mode = mode; }

uint8_t RENDER_GlobalScaleOverride = 0;

int32_t RENDER_Depth = 0;

const RenderSceneState& RENDER_state() { return scene; }
