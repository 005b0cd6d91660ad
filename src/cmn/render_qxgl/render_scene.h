#pragma once
// The hockey scene's start for a match: the engine preferences it is built
// from, the trajectories its puck and nets follow, the rink models, the ice
// and the render mode.

#include <cstdint>

#include "cmn/ai/game_setup.h"

class CTrajectory;

// First and second stage of the scene's start, from the engine preferences.
void RENDER_PreInit(const int32_t* enginePrefs);
void RENDER_Init(const int32_t* enginePrefs);
// Binds the puck's trajectory to the scene.
void RENDER_SetPuckTraj(CTrajectory* trajectory);
// Binds the trajectory of net 0 or 1 (another net is refused).
void RENDER_SetNetTraj(CTrajectory* trajectory, int net);
// Loads the rink models.
void RMLoad();
// Sets up the ice.
void ICInit();
void RENDER_Mode(int mode);

// The nesting depth at which group updates draw their children at once;
// 0 (the whole scene is updated, then rendered) unless the scene sets it.
extern int32_t RENDER_Depth;

// 1 while free animation parts take the global scale and girth (the scene's
// event handling sets it), else 0.
extern uint8_t RENDER_GlobalScaleOverride;

// What the scene was given, for the match and its tests.
struct RenderSceneState {
  bool preInitialised;
  bool initialised;
  int32_t enginePrefs[ENGINE_PREFS_WORDS];
  CTrajectory* puck;
  CTrajectory* nets[2];
  bool rinkModelsAsked;
  bool iceInitialised;
  int mode;
};
const RenderSceneState& RENDER_state();
