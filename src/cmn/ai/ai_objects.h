#pragma once
// The objects of the match world (players, puck, nets) and the trajectories
// the render scene follows.

constexpr int AI_OBJECTS = 47;

// The motion record of one object that the scene binds to its model.
struct CTrajectory {
  int objectIndex;
};

// Creates the objects of the match world.
void AI_InitObjects();
bool AI_ObjectsExist();
// Null before AI_InitObjects.
CTrajectory* AI_GetPuckTrajectory();
// Net 0 or 1; null outside or before AI_InitObjects.
CTrajectory* AI_GetNetTrajectory(int net);
