/*
 * Fills and reads two small shared tables, lane points and end-zone marks; both hold zeros until
 * their setters have run.
 */
#include "cmn/ai/world/world_tables.h"

namespace {
float laneZ[AITRAJ_LANE_POINTS];
float endZones[4];
}  // namespace

void AITRAJ_ResetSharedTables() {
  for (int point = 0; point < AITRAJ_LANE_POINTS; ++point) laneZ[point] = AITRAJ_LANE_STEP * static_cast<float>(point);
}

// Any side other than 1 counts as side 0.
float AITRAJ_LaneX(int side) { return side == 1 ? AITRAJ_LANE_X : -AITRAJ_LANE_X; }

// The last point, 8, lies at 8 * 128.016 = 1024.128.
float AITRAJ_LaneZ(int point) { return point >= 0 && point < AITRAJ_LANE_POINTS ? laneZ[point] : 0.0f; }

void SKATERUTIL_SetEndZones(float goalLine) {
  endZones[0] = goalLine + SKATERUTIL_END_ZONE_DEPTH;
  endZones[1] = goalLine;
  endZones[2] = -goalLine;
  endZones[3] = -goalLine - SKATERUTIL_END_ZONE_DEPTH;
}

float SKATERUTIL_EndZone(int index) { return index >= 0 && index < 4 ? endZones[index] : 0.0f; }
