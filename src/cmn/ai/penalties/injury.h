#pragma once
// Injuries a hit may cause: whether it injures, how badly, and when a player
// who may return comes back.

#include <cstddef>
#include <cstdint>

class CAIObject;
struct CheckRecord;

constexpr int INJURY_EVENT = 45;

// Event 45, 68 bytes as its listeners read them: the two flags at bytes 12
// and 13, the injured player's handle at byte 29 (all unused bytes 0).
struct InjuryAnnouncement {
  int32_t offender;  // handle, -1 none
  int32_t checkType;
  int32_t impact;
  uint8_t playStopped;  // 1: the injury stops play (outcome 2 or 3) and the notice is shown
  uint8_t serious;      // 1: outcome 3, the serious injury's whistle
  uint8_t reserved0[2];
  int32_t outcome;
  int32_t bodyPart;
  int32_t time;  // the simulation clock
  uint8_t team;  // the injured player's
  int8_t victim;
  uint8_t reserved1[2];
  int32_t checkClass;
  float position[3];  // the injured player's
  uint8_t reserved2[20];
};
static_assert(sizeof(InjuryAnnouncement) == 68);
static_assert(offsetof(InjuryAnnouncement, playStopped) == 12 && offsetof(InjuryAnnouncement, serious) == 13);
static_assert(offsetof(InjuryAnnouncement, victim) == 29);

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
