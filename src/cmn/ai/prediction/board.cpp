#include "cmn/ai/prediction/board.h"

#include <cmath>

#include "cmn/ai/ai_tuning.h"

namespace {

// Circle crossings are taken on a circle this much larger, and the point is
// then moved this far off the circle, so that the next trace starts clear of it.
constexpr float kCircleSlack = 0.01f;
constexpr float kNoCrossing = 10.0f;

float Axis(const CFVector3& v, int axis) { return axis == 0 ? v.x : v.z; }
float Sign(float v) { return v < 0.0f ? -1.0f : 1.0f; }
float Dot(const CFVector3& a, const CFVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The crossings of the segment with the circle (ground plane) at fractions
// t0 <= t1 of the segment; false when the line misses the circle. Measured
// along the unit direction from the point nearest the centre, which keeps
// long segments precise in single precision.
bool CircleCrossings(float cx, float cz, float radius, const CFVector3& start, const CFVector3& end, float* t0,
                     float* t1) {
  const float dx = end.x - start.x, dz = end.z - start.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (!(length > 0.0f)) return false;
  const float ux = dx / length, uz = dz / length;
  const float ox = cx - start.x, oz = cz - start.z;
  const float along = ox * ux + oz * uz;  // to the point nearest the centre
  const float across = ox * uz - oz * ux;
  const float halfChordSq = radius * radius - across * across;
  if (halfChordSq < 0.0f) return false;
  const float halfChord = std::sqrt(halfChordSq);
  *t0 = (along - halfChord) / length;
  *t1 = (along + halfChord) / length;
  return true;
}

// The crossing at fraction t moved kCircleSlack along each ground axis
// (outward from the centre when outward, else inward), at the start's
// height; the fraction is the moved point's distance from the start along
// the segment over its length, negative behind the start.
float CirclePoint(float cx, float cz, bool outward, float t, const CFVector3& start, const CFVector3& end,
                  CFVector3* point) {
  const float dx = end.x - start.x, dz = end.z - start.z;
  float px = start.x + t * dx, pz = start.z + t * dz;
  const float away = outward ? kCircleSlack : -kCircleSlack;
  px += Sign(px - cx) * away;
  pz += Sign(pz - cz) * away;
  *point = {px, start.y, pz};
  const float length = std::sqrt(dx * dx + dz * dz);
  const float along = ((px - start.x) * dx + (pz - start.z) * dz) / length;
  return along / length;
}

}  // namespace

bool BoardPiece::IsArc(CFVector3*, float*) const { return false; }

// ---- straight pieces

CStraightBoard::CStraightBoard(int axis, float line, float low, float high, bool highOpen)
    : axis_(axis), line_(line), low_(low), high_(high), highOpen_(highOpen) {}

bool CStraightBoard::IsBeyond(const CFVector3&, const CFVector3& end) const {
  const float e = Axis(end, axis_);
  return line_ > 0.0f ? e > line_ : e < line_;
}

bool CStraightBoard::IsValidHit(const CFVector3& point, const CFVector3& velocity) const {
  const float along = Axis(point, 2 - axis_);
  if (along < low_ || along > high_ || (highOpen_ && along == high_)) return false;
  const float v = Axis(velocity, axis_);
  return line_ > 0.0f ? v > 0.0f : v < 0.0f;
}

CFVector3 CStraightBoard::GetNormal(const CFVector3&) const {
  const float n = line_ > 0.0f ? -1.0f : 1.0f;
  return axis_ == 0 ? CFVector3{n, 0, 0} : CFVector3{0, 0, n};
}

float CStraightBoard::GetCrossing(const CFVector3& start, const CFVector3& end, CFVector3* point) const {
  const float span = Axis(end, axis_) - Axis(start, axis_);
  if (span == 0.0f) {
    *point = {0, 0, 0};
    return kNoCrossing;
  }
  const float f = (line_ - Axis(start, axis_)) / span;
  *point = {start.x + f * (end.x - start.x), start.y + f * (end.y - start.y), start.z + f * (end.z - start.z)};
  return f;
}

CGoalLineSegment::CGoalLineSegment(float line, float halfWidth) : CStraightBoard(2, line, -halfWidth, halfWidth, false) {}

bool CGoalLineSegment::IsBeyond(const CFVector3& start, const CFVector3& end) const {
  return line_ > 0.0f ? start.z <= line_ && line_ < end.z : start.z >= line_ && line_ > end.z;
}

// ---- the circles behind the nets

CNetBack::CNetBack(float centreZ, float radius) : centreZ_(centreZ), radius_(radius) {}

bool CNetBack::IsBeyond(const CFVector3&, const CFVector3&) const { return true; }

bool CNetBack::IsValidHit(const CFVector3& point, const CFVector3& velocity) const {
  const bool behind = centreZ_ > 0.0f ? point.z > centreZ_ : point.z < centreZ_;
  return behind && Dot(velocity, GetNormal(point)) < 0.0f;
}

CFVector3 CNetBack::GetNormal(const CFVector3& point) const {
  const float dx = point.x, dz = point.z - centreZ_;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length <= 0.0f) return {0, 0, centreZ_ > 0.0f ? 1.0f : -1.0f};
  return {dx / length, 0, dz / length};
}

float CNetBack::GetCrossing(const CFVector3& start, const CFVector3& end, CFVector3* point) const {
  float t0, t1;
  if (!CircleCrossings(0.0f, centreZ_, radius_ + kCircleSlack, start, end, &t0, &t1)) {
    *point = {0, 0, 0};
    return kNoCrossing;
  }
  return CirclePoint(0.0f, centreZ_, true, t0, start, end, point);
}

// ---- the corner arcs

CCornerBoard::CCornerBoard(float centreX, float centreZ, float radius)
    : centreX_(centreX), centreZ_(centreZ), radius_(radius) {}

bool CCornerBoard::IsBeyond(const CFVector3&, const CFVector3& end) const {
  const float dx = end.x - centreX_, dz = end.z - centreZ_;
  const float reach = radius_ + kCircleSlack;
  return dx * dx + dz * dz > reach * reach;
}

bool CCornerBoard::IsValidHit(const CFVector3& point, const CFVector3& velocity) const {
  // Outward from the centre lines toward the corner's own boards.
  const float sx = Sign(centreX_), sz = Sign(centreZ_);
  const float ox = (point.x - centreX_) * sx, oz = (point.z - centreZ_) * sz;
  if (ox < -kCircleSlack || oz < -kCircleSlack) return false;
  if (ox <= kCircleSlack && velocity.x * sx <= 0.0f) return false;
  if (oz <= kCircleSlack && velocity.z * sz <= 0.0f) return false;
  return Dot(velocity, GetNormal(point)) < 0.0f;
}

CFVector3 CCornerBoard::GetNormal(const CFVector3& point) const {
  const float dx = centreX_ - point.x, dz = centreZ_ - point.z;
  const float length = std::sqrt(dx * dx + dz * dz);
  if (length <= 0.0f) return {-Sign(centreX_), 0, 0};
  return {dx / length, 0, dz / length};
}

bool CCornerBoard::ReflectsHit(const BoardHit& hit) const { return 4.0f * hit.tangentialSpeed <= hit.normalSpeed; }

float CCornerBoard::GetCrossing(const CFVector3& start, const CFVector3& end, CFVector3* point) const {
  float t0, t1;
  if (!CircleCrossings(centreX_, centreZ_, radius_ + kCircleSlack, start, end, &t0, &t1)) {
    *point = {0, 0, 0};
    return kNoCrossing;
  }
  return CirclePoint(centreX_, centreZ_, false, t1, start, end, point);
}

bool CCornerBoard::IsArc(CFVector3* centre, float* radius) const {
  *centre = {centreX_, 0, centreZ_};
  *radius = radius_;
  return true;
}

// ---- the wall test and the bounce

bool BOARD_Intersect(const BoardPiece& piece, const CFVector3& start, const CFVector3& end,
                     const CFVector3& startVelocity, CFVector3* velocity, float time, BoardHit* hit) {
  if (!piece.IsBeyond(start, end)) return false;
  CFVector3 point;
  const float f = piece.GetCrossing(start, end, &point);
  if (!piece.IsValidHit(point, *velocity)) return false;
  if (!(f >= 0.0f && f <= 1.0f)) return false;
  const CFVector3 v{startVelocity.x + f * (velocity->x - startVelocity.x),
                    startVelocity.y + f * (velocity->y - startVelocity.y),
                    startVelocity.z + f * (velocity->z - startVelocity.z)};
  *velocity = v;
  const CFVector3 n = piece.GetNormal(point);
  const float vn = Dot(v, n);
  hit->point = point;
  hit->normal = n;
  hit->tangentialVelocity = {v.x - vn * n.x, v.y - vn * n.y, v.z - vn * n.z};
  hit->tangentialSpeed = hit->tangentialVelocity.Length();
  hit->normalSpeed = -vn;
  hit->time = f * time;
  return true;
}

void BOARD_Reflect(const BoardPiece&, CFVector3* velocity, const BoardHit& hit) {
  const float k = g_MatchTuning.boardFriction;
  const float e = g_MatchTuning.boardElasticity * hit.normalSpeed;
  *velocity = {k * hit.tangentialVelocity.x + e * hit.normal.x, k * hit.tangentialVelocity.y + e * hit.normal.y,
               k * hit.tangentialVelocity.z + e * hit.normal.z};
}
