#pragma once
// The goalie's reading of a shot at its release: the shot's rating, the roll
// of its outcome (on net, off its zone, wide or high, off the iron), whether
// the goalie stops it, and the point the puck is sent to so that the chosen
// save animation and the puck meet; for computer shooters the zone aimed at.

#include "cmn/ai/goalie/goalie_save.h"

class CAIObject;
struct CFVector3;

// Outcome classes of the roll.
enum ShotOutcomeClass : int {
  SHOT_CLASS_ON_NET = 0,
  SHOT_CLASS_OFF_ZONE = 1,
  SHOT_CLASS_MISS = 2,
  SHOT_CLASS_IRON = 3,
};

// Before the shot leaves the stick: the goalie's save-made flag is set.
void GOALIESHOT_PresetSave(CAIObject* goalie);
// The point the shooter's shot at speed (units a step) is launched at; the
// goalie (none for an empty net) prepares his save for it.
void GOALIESHOT_ReadShot(CAIObject* goalie, CFVector3* target, float speed, CAIObject* shooter, bool computerAim);
// The computer's zone from the gaps at the posts, written into the shot record.
void GOALIESHOT_ChooseAimZone(CAIObject* goalie);
int GOALIESHOT_RollOutcome();
// 0-100, kept with its partial scores in the shot-rating curve set.
float GOALIESHOT_ShotQuality(CAIObject* shooter);
float GOALIESHOT_AngleFactor(CAIObject* shooter);
// The outcome kind; the zone and the zone in the goalie's frame through the
// outputs.
int GOALIESHOT_ClassifyShot(int* zone, CAIObject* goalie, int outcomeClass, int* relativeZone, bool computerAim);
int GOALIESHOT_ZoneRelativeToGoalie(CAIObject* goalie, int zone);
bool GOALIESHOT_TestSave(int zone, CAIObject* goalie);
bool GOALIESHOT_TrySaves(bool save, const ShotReadRecord& record, CFVector3* target);
// The fallback target on the goal line of the net the shooter attacks.
void GOALIESHOT_NoSaveAimPoint(int kind, int zone, CFVector3* target, const CAIObject* shooter);
