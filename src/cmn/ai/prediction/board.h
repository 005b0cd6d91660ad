#pragma once
// The walls the puck predictor bounces the puck off: straight goal-line
// segments and boards, the circles behind the nets and the corner arcs.
// Coordinates are rink units in the ground plane (x across, z along).

#include "cmn/ai/world/vector3.h"

// The last wall hit a trace found.
struct BoardHit {
  CFVector3 point;
  CFVector3 normal;  // unit, back into the rink
  CFVector3 tangentialVelocity;
  float tangentialSpeed;
  float normalSpeed;  // positive into the wall
  float time;         // steps from the segment start
};

class BoardPiece {
 public:
  virtual ~BoardPiece() = default;
  // The segment ends beyond this piece.
  virtual bool IsBeyond(const CFVector3& start, const CFVector3& end) const = 0;
  // The crossing point lies on the piece and the puck moves into it.
  virtual bool IsValidHit(const CFVector3& point, const CFVector3& velocity) const = 0;
  virtual CFVector3 GetNormal(const CFVector3& point) const = 0;
  // True: the puck bounces; false: it rolls along the piece.
  virtual bool ReflectsHit(const BoardHit&) const { return true; }
  // The fraction of the segment at which it meets the piece (10: none), with the point.
  virtual float GetCrossing(const CFVector3& start, const CFVector3& end, CFVector3* point) const = 0;
  // The arc a rolling puck follows (corners only): its centre and radius.
  virtual bool IsArc(CFVector3* centre, float* radius) const;
};

// A straight piece along x = line (axis 0) or z = line (axis 2), between low
// and high on the other axis (high exclusive when open).
class CStraightBoard : public BoardPiece {
 public:
  CStraightBoard(int axis, float line, float low, float high, bool highOpen);
  bool IsBeyond(const CFVector3& start, const CFVector3& end) const override;
  bool IsValidHit(const CFVector3& point, const CFVector3& velocity) const override;
  CFVector3 GetNormal(const CFVector3& point) const override;
  float GetCrossing(const CFVector3& start, const CFVector3& end, CFVector3* point) const override;

 protected:
  int axis_;
  float line_;
  float low_;
  float high_;
  bool highOpen_;
};

// The goal line between the posts: crossed only outward from centre ice.
class CGoalLineSegment : public CStraightBoard {
 public:
  CGoalLineSegment(float line, float halfWidth);
  bool IsBeyond(const CFVector3& start, const CFVector3& end) const override;
};

class CEndBoard : public CStraightBoard {
 public:
  CEndBoard(float line, float halfSpan) : CStraightBoard(2, line, -halfSpan, halfSpan, false) {}
};

class CSideBoard : public CStraightBoard {
 public:
  CSideBoard(float line, float halfSpan) : CStraightBoard(0, line, -halfSpan, halfSpan, true) {}
};

// The circle behind a net: hit from outside, beyond the goal line.
class CNetBack : public BoardPiece {
 public:
  CNetBack(float centreZ, float radius);
  bool IsBeyond(const CFVector3& start, const CFVector3& end) const override;
  bool IsValidHit(const CFVector3& point, const CFVector3& velocity) const override;
  CFVector3 GetNormal(const CFVector3& point) const override;
  float GetCrossing(const CFVector3& start, const CFVector3& end, CFVector3* point) const override;

 private:
  float centreZ_;
  float radius_;
};

// A corner arc, hit from inside within its own quadrant; a glancing hit rolls.
class CCornerBoard : public BoardPiece {
 public:
  CCornerBoard(float centreX, float centreZ, float radius);
  bool IsBeyond(const CFVector3& start, const CFVector3& end) const override;
  bool IsValidHit(const CFVector3& point, const CFVector3& velocity) const override;
  CFVector3 GetNormal(const CFVector3& point) const override;
  bool ReflectsHit(const BoardHit& hit) const override;
  float GetCrossing(const CFVector3& start, const CFVector3& end, CFVector3* point) const override;
  bool IsArc(CFVector3* centre, float* radius) const override;

 private:
  float centreX_;
  float centreZ_;
  float radius_;
};

// The segment from start to end (velocity at its start, the live velocity
// moved over time steps) against one piece: on a hit the live velocity
// becomes the velocity at the hit and the record is filled.
bool BOARD_Intersect(const BoardPiece& piece, const CFVector3& start, const CFVector3& end,
                     const CFVector3& startVelocity, CFVector3* velocity, float time, BoardHit* hit);
// The bounce off the wall: the tangential part kept by the board friction,
// the normal part returned by the board elasticity (tuning record).
void BOARD_Reflect(const BoardPiece& piece, CFVector3* velocity, const BoardHit& hit);
