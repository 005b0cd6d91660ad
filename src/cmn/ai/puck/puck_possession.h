#pragma once
// Who has the puck: taking possession, the teams' touch histories with the
// rink-line rules told of every touch, and the shot-on-goal record.

#include <cstdint>

class CAIObject;
class tPuck;

// The shot-on-goal record (kind 21): the shooter (the last toucher of the
// team attacking the net), the goalie he faced (0xFF none), the period, the
// shootout and forced flags, and the reporter's argument.
struct ShotOnGoalRecord {
  uint8_t shooter;
  uint8_t goalie;
  uint8_t period;
  uint8_t shootout;
  uint8_t forced;
  uint8_t reserved[3];
  int32_t argument;
};
static_assert(sizeof(ShotOnGoalRecord) == 12);

constexpr int32_t PUCK_SHOT_ON_GOAL_KIND = 21;
constexpr uint8_t PUCK_NO_PLAYER_ID = 0xFF;

// The player takes the puck: owner, control state, the carrier's velocity,
// the held flag, the touch record. Always true.
bool PUCK_TakePossession(CAIObject* player);
// A touch: the team's history (cleared when the possession changes team),
// the last puck touch while play is live or a faceoff is set up, and the rules.
void PUCK_RecordTouch(CAIObject* player, bool possessionChange);
// The puck moves with the carrier's ground velocity, settled flat.
void PUCK_TakeCarrierVelocity(CAIObject* carrier);
// The puck's held flag.
void PUCK_SetRenderFlag(bool held);
// At a stoppage the carrier lets the puck go, so that no one holds it into the restart.
void PUCK_ReleaseAtStoppage();
// Puck at centre ice, still, held and without owner (live play begins).
void PUCK_ResetToCentre();
// Live play begins with the clock stopped (a penalty shot or a shootout
// attempt): the puck lies still at centre ice on the stick of the shooter
// the game state names; without a valid shooter it stays loose there.
void PUCK_ReadyForPlay();

// A shot reaches the net (forced, or a shot in flight) while play runs: the
// kind 21 record of the last toucher of the team attacking the net the puck is
// nearer, once for each of his shots (a shot the goalie touched and that then
// goes in is one shot on goal).
void PUCK_NoteShotOnGoal(bool forced, tPuck* puck, int32_t argument);
void PUCK_ReportShotOnGoal(int shooter, bool forced, int32_t argument);
// The goal handler's shot booking is the forced report with argument -1.
inline void SHOT_BookGoal(int forced, tPuck* puck, int32_t argument) { PUCK_NoteShotOnGoal(forced != 0, puck, argument); }
