#pragma once
// Injuries a hit may cause: whether it injures, how badly, and when a player
// who may return comes back.

#include <cstdint>

class CAIObject;
struct CheckRecord;

constexpr int INJURY_EVENT = 45;

// Event 45.
struct InjuryAnnouncement {
  int32_t offender;  // handles, -1 none
  int32_t victim;
  int32_t checkType;
  int32_t impact;
  int32_t outcome;
  int32_t bodyPart;
};
static_assert(sizeof(InjuryAnnouncement) == 24);

// 0 (no injury), 2 or 3.
int INJURY_Roll(const CAIObject* victim, int impact);
// The roll; on an injury the player's injury fields and his roster entry are set.
int INJURY_Apply(int impact, CAIObject* victim, const CAIObject* hitter);
// True when the hit injured the victim.
bool INJURY_CheckHit(CAIObject* hitter, CAIObject* victim, int impact, const CheckRecord& record);
// Every 10 seconds of game clock the injured players count down.
void INJURY_Tick();
void INJURY_Announce(const CheckRecord& record, int victim, int outcome, int bodyPart);
// The injury chance's divisor S by the injury slider (bits 12-15 of the first slider word).
int32_t INJURY_SliderRange();
