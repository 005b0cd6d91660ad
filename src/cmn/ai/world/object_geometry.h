#pragma once
// Ground-plane measures between the objects of the match world (x and z of
// their trajectory positions).

#include "cmn/ai/world/ai_geometry.h"

class CAIObject;

// 0 when both are the same object.
float AI_DistSq(const CAIObject& a, const CAIObject& b);
float AI_DistSqToPoint(const CAIObject& object, const CFVector3& point);
float AI_DistSqToXZ(const CAIObject& object, AIPointXZ point);
float AI_DistToPoint(const CAIObject& object, const CFVector3& point);
// The heading from a to b; the zero angle for the same object.
CAngle AI_AngleTo(const CAIObject& a, const CAIObject& b);
// The object's position moved by distance along the heading (y kept).
CFVector3 AI_OffsetFromObject(const CAIObject& object, float distance, CAngle heading);
AIPointXZ AI_OffsetFromObjectXZ(const CAIObject& object, float distance, CAngle heading);
// Negates the second value when (a == 1) matches the player's side flag
// (a biped's side 1), else the first; the negated value. A non-biped has side 0.
float AI_MirrorForSide(const CAIObject& player, float* first, float* second, int a);
