#pragma once
// The bystanders of a scripted stoppage scene: each presented frame outside
// live play, every match object's ground distance to camera 0 is kept; an
// object that is not under script control and stands nearer the camera than
// the farthest scripted one, or (after a camera switch) within 480 units of a
// scripted one on both axes, is taken out of animation (control mode 0), so
// that no bystander stands between the camera and the actors. The same
// actors give the camera its target -1.

#include "cmn/ai/ai_objects.h"

// Camera switches outside play: nothing is presented this frame and the
// next culling pass sweeps around the scripted objects.
void DIR_OnCameraSwitch();
void DIR_UpdateSceneCulling();
// The object's ground distance to camera 0 in the last culling pass (0 outside 0..46).
float DIR_GetCameraDistance(int object);

// After the actors' animation of a presented frame: camera target -1 takes
// the point of the first script-controlled player (handles 0..39); with none,
// it keeps its last point (the origin until first fed).
void DIR_FeedActorTarget();

constexpr float DIR_SWEEP_REACH = 480.0f;
