#pragma once
// The puck's reports to the listeners: the first entry into the attacking
// zone of a possession (kind 36) with its rush events, and a shot blocked by
// a player (kind 88).

#include <cstdint>

class CAIObject;

constexpr int32_t PUCK_ZONE_ENTRY_KIND = 36;
constexpr int32_t PUCK_BLOCKED_SHOT_KIND = 88;

// The zone-entry record: the carrier's team and handle, the clock-stopped
// byte, the replay flags, both teams' controller sides and where the carrier is.
// Which game-setting and controller set-up bytes, and which replay slot, the
// record carries is named nowhere: those bytes stay 0.
struct ZoneEntryRecord {
  uint8_t team;
  uint8_t gameSetting;      // 0
  uint8_t controllerSetup;  // 0
  uint8_t clockStopped;
  uint8_t autoReplayActive;  // the auto-replay manager holds a replay
  uint8_t carrierObject;
  uint8_t autoReplaySlot;  // 0
  uint8_t carrier;
  int32_t padSide;
  int32_t otherPadSide;
  float previousX;
  float position[3];
};
static_assert(sizeof(ZoneEntryRecord) == 32);

// The blocked-shot record: when, whether the blocker only deflected it, the
// part he blocked with, blocker and shooter, both teams' shots on goal so far,
// the manpower difference and the commentary category, where the puck was.
// The both-teams flag tests a per-player rules state that nothing defines: 0.
struct BlockedShotRecord {
  uint32_t time;
  uint8_t notCaught;
  uint8_t bothTeams;  // 0
  uint8_t reserved[2];
  int32_t partKind;
  uint8_t blocker;
  uint8_t shooter;
  uint8_t reserved2[2];
  int32_t statsCounters;  // the two teams' shots-on-goal counters added
  int32_t zero;
  int32_t manpower;  // the blocker's team's skaters allowed minus the other's
  int32_t category;
  float position[3];
};
static_assert(sizeof(BlockedShotRecord) == 44);

// Each carried frame: between 240 and 720 past the blue line in the carrier's
// attacking frame, while his team counts its zone entry, the first entry of
// the possession is reported (kind 36 and event 94) when no rush is counted,
// else the rush counts go out (event 37) while both are below 3.
void PUCK_CheckZoneEntry(CAIObject* carrier);
void PUCK_ReportZoneEntry(CAIObject* carrier);
// The commentary category of a roll 0-99: 4 up to 10, 2 up to 30, 1 up to 55, else 8.
int32_t PUCK_BlockedShotCategory(uint32_t roll);
// The blocker (the puck's last toucher) stopped a shot with the part: control
// state 3 and the kind 88 record.
void PUCK_ReportBlockedShot(int partKind, bool notCaught);
