#pragma once
// Injuries a hit may cause.

struct CheckRecord;

// True when the hit injured the victim.
bool INJURY_CheckHit(const CheckRecord& record);
