#pragma once
// The goalie's reading of a shot: where a released shot goes and the save
// he prepares for it.

class CAIObject;
struct CFVector3;

// Before the shot leaves the stick.
void GOALIESHOT_PresetSave(CAIObject* goalie);
// The point the shot of the shooter at speed is launched at: inside the
// mouth of the net the shooter attacks, to the side away from the goalie for
// a computer aim.
void GOALIESHOT_ReadShot(CAIObject* goalie, CFVector3* target, float speed, CAIObject* shooter, bool computerAim);
