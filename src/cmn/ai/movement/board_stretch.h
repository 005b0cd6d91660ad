#pragma once
// The open stretches of the straight boards: the parts of the side and end
// boards away from doors, benches and the glass joints, where a player can
// be driven into the boards cleanly.

#include "cmn/ai/world/vector3.h"

// The point lies inside an open stretch of the board (a board region of
// PCLD_BoardRegion: 1 and 7 the ends, 3 and 5 the sides; the corners and the
// middle have none), each stretch narrowed by 240 at both ends.
bool BOARDS_InOpenStretch(const CFVector3& point, int board);
