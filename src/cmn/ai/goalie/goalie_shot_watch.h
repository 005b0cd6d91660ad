#pragma once
// Follows each shot a goalie read from its release until it ends and names
// on the general channel what became of it: the zone, the outcome kind, the
// save animation chosen, whether he was to stop it, how close the puck's
// path came to his collision shapes, and whether he stopped it.

#include "cmn/ai/goalie/goalie_save.h"
#include "cmn/ai/world/vector3.h"

class CAIObject;
class CCollisionGroup;

enum ShotWatchEnd : int {
  SHOTWATCH_NONE = 0,     // still in flight (or never begun)
  SHOTWATCH_SAVED = 1,    // the puck met the goalie
  SHOTWATCH_GOAL = 2,     // the puck crossed the goal line in the mouth
  SHOTWATCH_TOUCHED = 3,  // someone else touched it first
  SHOTWATCH_MISSED = 4,   // it went by, died or was never near him
};

struct ShotWatch {
  int serial = 0;  // counts the shots read since the program started
  int goalie = -1;
  int zone = 0;
  int kind = 0;
  int animation = 0;
  int lead = 0;        // the bucket of the save's pose the puck is timed to meet
  int handedness = 0;  // the goalie's: 1 reads the save tables mirrored
  bool toStop = false;
  int steps = 0;
  int readAnimation = -1;  // what the goalie was playing when he read the shot
  int saveStep = -1;       // the step the save animation began playing; -1 never
  int contactStep = 0;     // the step the save was timed to meet the puck
  int closestStep = 0;
  int closestAnimation = -1;
  float closest = -1.0f;  // gap between the puck's path and his shapes; -1 never within reach
  CFVector3 contact{};    // where the save was to meet the puck
  CFVector3 shotFrom{};   // where the puck was when he read the shot
  CFVector3 readAt{};     // where the goalie stood then
  CFVector3 goalieAt{};   // ... and at the closest gap
  CFVector3 puckAt{};     // where the puck was then
  float readFacing = 0.0f;     // his facing (radians) at the read
  float closestFacing = 0.0f;  // ... and at the closest gap
  int end = SHOTWATCH_NONE;
};

// A shot at the goalie was read: the save scheduled for it (none when no
// save fits) and the point the puck is sent to.
void SHOTWATCH_Begin(const CAIObject* goalie, int zone, int kind, bool toStop, const PendingSave* save,
                     const CFVector3& target);
// After the puck's contacts with the bodies this step: measures the gap and
// ends the watch when the goalie met the puck, another player did, or the
// shot is over.
void SHOTWATCH_Step();
// The puck crossed a goal line inside the mouth.
void SHOTWATCH_Goal();
// A new match watches no shot; the serial count goes on.
void SHOTWATCH_Reset();
// The shot being watched, or the last one (end set).
const ShotWatch& SHOTWATCH_Current();
// How far (0-256) the puck's path from `from` to `to` passed from the group's
// shapes as they stand: 0 when it meets them, 256 when not within that.
float SHOTWATCH_PathGap(CCollisionGroup* group, const CFVector3& from, const CFVector3& to);
