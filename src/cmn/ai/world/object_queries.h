#pragma once
// Queries of the match objects that the actions share: a player's ratings
// through his object, how near a solver move or an animation is to its key
// frame or end, and where the coaches stand.

class CAIObject;
class CAnimQueueItem;

// PLAYER_GetRating of the object's Skater record; 0 without one.
int PLAYER_GetByteRating(const CAIObject* object, int index, bool base);
// The object is a player executing a solver move whose key frame is at most
// frames ahead of his animation's current frame (or already passed).
bool SOLVER_MoveDueWithin(const CAIObject* object, float frames);
// The node's end frame minus its current frame is not above limit; a
// comparison with NaN counts as above, and no node is never within.
bool AI_TimerWithin(const CAnimQueueItem* node, float limit);
// The height at which the coaches stand behind the bench boards.
float AI_GetCoachHeight();
