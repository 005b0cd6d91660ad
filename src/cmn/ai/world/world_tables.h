#pragma once
// The shared tables of the AI world reset at the match start: the shooting
// lane points of the trajectories and the end-zone marks of the skater
// utilities.

constexpr int AITRAJ_LANE_POINTS = 9;
constexpr float AITRAJ_LANE_X = 324.0f;
constexpr float AITRAJ_LANE_STEP = 128.016f;
constexpr float SKATERUTIL_END_ZONE_DEPTH = 192.0f;

// Nine lane points per side: x at -324 (side 0) and +324 (side 1), z at
// steps of 128.016 along the rink from centre ice.
void AITRAJ_ResetSharedTables();
float AITRAJ_LaneX(int side);
float AITRAJ_LaneZ(int point);

// The four end-zone z values: goal line + 192, goal line, -goal line and
// -goal line - 192.
void SKATERUTIL_SetEndZones(float goalLine);
float SKATERUTIL_EndZone(int index);
