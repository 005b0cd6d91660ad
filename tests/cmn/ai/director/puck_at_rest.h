#pragma once
// Puts the match puck at rest on a point: its object, its trajectory and the
// predictor's forecast, so the players' next decisions read it there.
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"

inline void PlacePuckAtRest(const CFVector3& at) {
  tPuck* puck = AI_GetPuck();
  puck->SetPosition(at);
  if (CAITrajectory* t = AITRAJ_Get(puck->Handle())) {
    t->InitPosition(at.x, at.y, at.z);
    t->SetVelocity({0, 0, 0});
  }
  if (CPuckPredictor* predictor = PUCKPRED_Get()) predictor->Update(at, {0, 0, 0}, 60.0f);
}
