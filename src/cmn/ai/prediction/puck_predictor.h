#pragma once
// The puck predictor: once per AI frame it traces the free puck's path for
// the next 60 AI steps from its present position and velocity, bouncing it
// off the twelve walls of the rink (goal-line segments, net backs, end and
// side boards, corner arcs), and keeps the 60 positions for the frame's
// decisions.

#include <cstdint>

#include "cmn/ai/prediction/board.h"
#include "cmn/ai/world/vector3.h"
#include "platform/math/angle.h"

class CAIObject;
class CPuckTrajectory;

class CPuckPredictor {
 public:
  static constexpr int kSlots = 60;
  static constexpr int kWalls = 12;
  static constexpr int kMaxDepth = 20;  // segments beyond the 21st are not traced
  static constexpr float kFarBeyond = 2400.0f;

  // The walls of the rink of the current rink extents.
  CPuckPredictor();
  virtual ~CPuckPredictor();
  CPuckPredictor(const CPuckPredictor&) = delete;
  CPuckPredictor& operator=(const CPuckPredictor&) = delete;

  // A new trace from the puck's position and velocity over time steps.
  void Update(const CFVector3& position, const CFVector3& velocity, float time);
  void Trace(float x, float y, float z, float vx, float vy, float vz, float time);
  // The puck n steps ahead (n capped at 59), at most 2400 beyond the boards;
  // height 0 unless withHeight.
  CFVector3 GetPosition(int32_t step, bool withHeight) const;

  BoardHit hit{};
  int32_t depth = 0;
  int32_t baseStep = 0;
  CFVector3 positions[kSlots]{};
  float puckRadius = 12.0f;
  float cornerCentreX;
  float cornerCentreZ;
  float goalMouthHalfWidth = 170.0f;
  float netBackDepth = 100.0f;
  float goalLine;
  float boardX;
  float boardZ;
  float cornerRadius = 948.0f;
  BoardPiece* walls[kWalls] = {};
  // The trajectory whose ice friction and friction scale slow the traced
  // puck (the match puck's); without one -0.3 and the tuning record's scale.
  const CPuckTrajectory* frictionSource = nullptr;

 private:
  void RollAroundCorner(const BoardPiece& piece, CFVector3* position, float* time, CFVector3* velocity);
  // Every slot index is kept within 0-59.
  void Store(int32_t step, const CFVector3& point);
};

// The match's predictor (null outside a match).
CPuckPredictor* PUCKPRED_Get();
// Built by the world's set-up, freed at its shut-down.
void PUCKPRED_Create();
void PUCKPRED_Destroy();

struct PuckLeadPoint {
  CFVector3 point;
  CAngle relativeAngle;
  int32_t step;
};

// The predicted puck a number of steps ahead sized by the distance between
// A and B and how far their headings differ; the angle is B's heading to A
// relative to B's heading. Needs the match's predictor (the origin without one).
PuckLeadPoint PUCKPRED_GetLeadPoint(const CAIObject& a, const CAIObject& b, bool withHeight);
