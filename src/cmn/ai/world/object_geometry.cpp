/*
 * Measures distances and headings between match objects on the ground plane, reading each object's
 * position and leaving most of the arithmetic to shared vector helpers. Height plays no part in
 * the measures; a moved point merely carries it along.
 */
#include "cmn/ai/world/object_geometry.h"

#include <cmath>

#include "cmn/ai/world/ai_object.h"

float AI_DistSq(const CAIObject& a, const CAIObject& b) {
  if (&a == &b) return 0.0f;
  return VEC3_DistSqXZ(a.Position(), b.Position());
}

float AI_DistSqToPoint(const CAIObject& object, const CFVector3& point) {
  return VEC3_DistSqXZ(object.Position(), point);
}

float AI_DistSqToXZ(const CAIObject& object, AIPointXZ point) {
  const CFVector3 at = object.Position();
  return VEC2_DistSq({at.x, at.z}, point);
}

float AI_DistToPoint(const CAIObject& object, const CFVector3& point) {
  return std::sqrt(AI_DistSqToPoint(object, point));
}

CAngle AI_AngleTo(const CAIObject& a, const CAIObject& b) {
  if (&a == &b) return g_Angle0;
  const CFVector3 from = a.Position(), to = b.Position();
  // x is the first argument, so heading 0 points along +z and a target straight toward +x gives a
  // quarter turn.
  return CAngle(std::atan2(to.x - from.x, to.z - from.z));
}

CFVector3 AI_OffsetFromObject(const CAIObject& object, float distance, CAngle heading) {
  CFVector3 at = object.Position();
  const AIPointXZ moved = VEC2_OffsetByAngle({at.x, at.z}, distance, heading);
  at.x = moved.x;
  at.z = moved.z;
  return at;
}

AIPointXZ AI_OffsetFromObjectXZ(const CAIObject& object, float distance, CAngle heading) {
  const CFVector3 at = object.Position();
  return VEC2_OffsetByAngle({at.x, at.z}, distance, heading);
}

float AI_MirrorForSide(const CAIObject& player, float* first, float* second, int a) {
  const auto* biped = dynamic_cast<const tThinkingBiped*>(&player);
  // Any nonzero side is treated as side 1.
  const bool sideSet = biped && biped->Side() != 0;
  return AI_NegateOneOf(first, second, a, sideSet ? 1 : 0);
}
