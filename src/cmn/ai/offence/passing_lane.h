#pragma once
// The passing lane between two players: open unless an opponent on the ice
// stands across the ground segment from the passer to the receiver.

class CAIObject;

// No opponent's circle (his body radius about his position) meets the
// segment from the passer to the receiver, end points included.
bool AI_PassingLaneClear(const CAIObject* passer, const CAIObject* receiver);
// A team-mate who can take a pass: on the ice in position, free to act and
// not being changed.
bool AI_CanTakePass(const CAIObject* player);
