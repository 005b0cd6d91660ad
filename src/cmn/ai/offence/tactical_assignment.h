#pragma once
// The check-target pursuit the defensive coverage hands a defender: a
// defender who passes the first draw (or who sees the puck lying idle)
// skates ahead of his target for at most 59 frames and tries a check once
// within reach or at once on a carrier; one who fails the draw drops the
// target on the frame he gets it.

class CAIObject;

// One frame of the pursuit; true while it goes on next frame.
bool TACASS_PursueCheckTarget(CAIObject* player);
