#pragma once
// Injuries a hit may cause.

class CAIObject;
struct CheckRecord;

// True when the hit injured the victim.
bool INJURY_CheckHit(CAIObject* hitter, CAIObject* victim, int impact, const CheckRecord& record);
