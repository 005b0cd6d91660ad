/*
 * Holds the two global match records and the small accessors that read and change them. A table of
 * typed byte ranges describes each record; the create calls turn the tables into state blocks, and
 * the dump calls hand record and block to a stream, failing until the block exists.
 * GAME_ResetState must run before the sub-record pointers are used, since it links them. After a
 * snapshot restore, GAME_ClearPlayAfterRestore wipes most of the play record and sets its attack
 * points. The puck's control state is kept twice, in the play record and in a bound puck field.
 */
#include "cmn/ai/state/match_state.h"

#include <cmath>
#include <cstring>
#include <iterator>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/state/state_stream.h"

AD g_AD;
PLAY_GLOB g_PlayGlob;

uint8_t* g_PlayRules = nullptr;
uint8_t* g_PlayFight = nullptr;
uint8_t* g_PlayShot = nullptr;
uint8_t* g_PlayPuckRelease = nullptr;
uint8_t* g_PlayDeke = nullptr;
uint8_t* g_PlayAssignment = nullptr;
uint8_t* g_FaceoffRecord = nullptr;
uint8_t* g_FaceoffManager = nullptr;
PLAY_GLOB* g_Possession = nullptr;

namespace {

constexpr int32_t kSkaterHandle = 14;
constexpr uint16_t kNoPuckControlState = 0xFFFE;
constexpr size_t kPlaySubRecordsEnd = 1044;
// The puck-release record's target player: byte 330 of the play record, 50
// of the 56-byte puck-release record.
constexpr size_t kReleaseTargetOffset = 330 - offsetof(PLAY_GLOB, puckRelease);

// Each row gives type, mask, byte offset and size. A row travels only if its mask shares a bit
// with the stream's mask, so the shooter word at offset 4, with mask 0, is skipped by every
// stream. Bytes 1620 to 1627 and those from 1668 on have no row and are not carried. The offsets
// are literals, so a layout change in AD needs a matching change here.
constexpr StateField kADFields[] = {
    {STATE_CHAR, 0, 4, 4},
    {kSkaterHandle, 3, 0, 4},
    {STATE_AGGREGATE, 3, 8, 28},
    {STATE_AGGREGATE, 3, 36, 1500},
    {STATE_AGGREGATE, 3, 1536, 40},
    {STATE_AGGREGATE, 3, 1576, 28},
    {STATE_AGGREGATE, 3, 1604, 8},
    {STATE_INT, 3, 1612, 4},
    {STATE_INT, 3, 1616, 4},
    {STATE_INT, 3, 1628, 4},
    {STATE_INT, 3, 1632, 4},
    {STATE_INT, 3, 1636, 4},
    {STATE_INT, 3, 1640, 4},
    {STATE_SHORT, 3, 1644, 2},
    {STATE_SHORT, 3, 1646, 2},
    {STATE_SHORT, 3, 1648, 2},
    {STATE_SHORT, 3, 1650, 2},
    {STATE_SHORT, 3, 1652, 2},
    {STATE_SHORT, 3, 1654, 2},
    {STATE_AGGREGATE, 3, 1656, 2},
    {STATE_AGGREGATE, 3, 1658, 2},
    {STATE_CHAR, 3, 1660, 1},
    {STATE_CHAR, 3, 1661, 1},
    {STATE_CHAR, 3, 1662, 1},
    {STATE_CHAR, 3, 1663, 1},
    {STATE_CHAR, 3, 1664, 1},
    {STATE_CHAR, 3, 1665, 1},
    {STATE_CHAR, 3, 1666, 1},
    {STATE_CHAR, 3, 1667, 1},
};
static_assert(std::size(kADFields) == 29);

// Once sorted, the rows cover bytes 92 to 99 under mask 3, the masked-out word at 1044, and bytes
// 1048 to 1063 under mask 2. A stream with mask 1 thus carries 8 bytes of this record, and one
// with mask 2 carries 24.
constexpr StateField kPlayFields[] = {
    {STATE_CHAR, 0, 1044, 4},  {STATE_INT, 2, 1048, 4},   {STATE_SHORT, 2, 1052, 2}, {STATE_SHORT, 2, 1054, 2},
    {STATE_SHORT, 2, 1056, 2}, {STATE_SHORT, 2, 1058, 2}, {STATE_SHORT, 2, 1060, 2}, {STATE_SHORT, 2, 1062, 2},
    {STATE_INT, 3, 92, 4},     {STATE_INT, 3, 96, 4},
};
static_assert(std::size(kPlayFields) == 10);

CStateBlock adBlock;
CStateBlock playBlock;
bool adBlockMade = false;
bool playBlockMade = false;
uint16_t* puckControlField = nullptr;

// Stores offsets instead of addresses, so the references stay valid when the record is copied as
// bytes: pointA gives 8 and pointB 16, neither of which clashes with 0 for no point.
void LinkAttackPoints() {
  g_PlayGlob.attack.attackingPoint = offsetof(PLAY_GLOB, attack.pointA);
  g_PlayGlob.attack.defendingPoint = offsetof(PLAY_GLOB, attack.pointB);
}

}  // namespace

bool AD::CreateStateBlocks() {
  // The flag is set only on success, so a refused table is tried again on the next call, while a
  // finished block is not rebuilt.
  if (!adBlockMade) adBlockMade = CDesyncChecker::AddBlock(&adBlock, kADFields, std::size(kADFields));
  return adBlockMade;
}

void AD::FreeStateBlocks() {
  CDesyncChecker::FreeBlock(&adBlock);
  // FreeBlock leaves the field lists filled; this assignment empties them.
  adBlock = CStateBlock{};
  adBlockMade = false;
}

CStateBlock* AD::StateBlock() { return adBlockMade ? &adBlock : nullptr; }

bool AD::Dump(CDesyncChecker* stream) { return STATE_DumpObject(stream, "AD", &g_AD, StateBlock()); }

bool PLAY_GLOB::CreateStateBlock() {
  if (!playBlockMade) playBlockMade = CDesyncChecker::AddBlock(&playBlock, kPlayFields, std::size(kPlayFields));
  return playBlockMade;
}

void PLAY_GLOB::FreeStateBlock() {
  CDesyncChecker::FreeBlock(&playBlock);
  playBlock = CStateBlock{};
  playBlockMade = false;
}

CStateBlock* PLAY_GLOB::StateBlock() { return playBlockMade ? &playBlock : nullptr; }

bool PLAY_GLOB::Dump(CDesyncChecker* stream) {
  return STATE_DumpObject(stream, "PLAY_GLOB", &g_PlayGlob, StateBlock());
}

void GAME_ResetState() {
  // These three words must be saved before the memsets, which cover both records completely.
  uint32_t actorGlobBlock = g_AD.actorGlobBlockWord;
  uint32_t adBlockWord = g_AD.stateBlockWord;
  uint32_t playBlockWord = g_PlayGlob.stateBlockWord;
  std::memset(&g_AD, 0, sizeof g_AD);
  std::memset(&g_PlayGlob, 0, sizeof g_PlayGlob);
  // Runs after the memset so that whatever it sets is not wiped again.
  g_AD.actorGlob.Clear();
  g_AD.actorGlobBlockWord = actorGlobBlock;
  g_AD.stateBlockWord = adBlockWord;
  g_PlayGlob.stateBlockWord = playBlockWord;
  g_PlayGlob.fightValue[0] = -1;
  g_PlayGlob.fightValue[1] = -1;
  // Both records are globals, so these links get the same addresses at each reset. The possession
  // words open the play record, hence the pointer to its start.
  g_Possession = &g_PlayGlob;
  g_PlayRules = reinterpret_cast<uint8_t*>(&g_PlayGlob.rules);
  g_PlayFight = g_PlayGlob.fight;
  g_PlayShot = g_PlayGlob.shot;
  g_PlayPuckRelease = g_PlayGlob.puckRelease;
  g_PlayDeke = g_PlayGlob.deke;
  g_PlayAssignment = reinterpret_cast<uint8_t*>(g_PlayGlob.assignment);
  g_FaceoffRecord = reinterpret_cast<uint8_t*>(&g_AD.faceoff);
  g_FaceoffManager = g_AD.faceoffManager;
}

void GAME_ClearPlayAfterRestore() {
  // Clears everything before injurySeverity, including fightValue and the attack-point offsets, so
  // the -1 values and LinkAttackPoints have to come after it. replayEndMode and stateBlockWord lie
  // beyond this range and keep their values.
  std::memset(&g_PlayGlob, 0, kPlaySubRecordsEnd);
  g_PlayGlob.injurySeverity = 0;
  g_PlayGlob.actorCount = 0;
  g_PlayGlob.touchX = 0;
  g_PlayGlob.touchZ = 0;
  g_PlayGlob.controlState = 0;
  g_PlayGlob.previousControlState = 0;
  g_PlayGlob.lastToucher = -1;
  const int16_t none = -1;
  std::memcpy(g_PlayGlob.puckRelease + kReleaseTargetOffset, &none, sizeof none);
  g_PlayGlob.fightValue[0] = -1;
  g_PlayGlob.fightValue[1] = -1;
  LinkAttackPoints();
}

bool GAME_IsWhistleBlown() { return g_AD.whistle != 0; }

void AI_SetWhistle() { g_AD.whistle = 1; }

void AI_ClearWhistle() { g_AD.whistle = 0; }

int GAME_GetLastPuckToucher() { return g_PlayGlob.lastToucher; }

int GAME_GetPassTarget() {
  int16_t target;
  // The release record is an array of bytes, so the 16-bit value is copied out; widening it to int
  // keeps -1 as -1.
  std::memcpy(&target, g_PlayGlob.puckRelease + kReleaseTargetOffset, sizeof target);
  return target;
}

void GAME_SetLastPuckTouch(int16_t objectIndex, float x, float z) {
  g_PlayGlob.lastToucher = objectIndex;
  // The rounded coordinates must fit in 16 bits. 12.5 is stored as 13 and -12.5 as -13.
  g_PlayGlob.touchX = static_cast<int16_t>(std::round(x));
  g_PlayGlob.touchZ = static_cast<int16_t>(std::round(z));
}

void GAME_SetInjurySeverity(int32_t severity) {
  // 0 is ignored too, so this call cannot clear a severity; the two resets above do that.
  if (severity >= 1 && severity <= 3) g_PlayGlob.injurySeverity = severity;
}

int32_t GAME_GetInjurySeverity() { return g_PlayGlob.injurySeverity; }

void GAME_SetGoalPlayer(uint32_t player) { g_AD.goalPlayer = player; }

// Returns the word that GAME_SetGoalPlayer stores.
uint32_t RULES_GetLastRulePlayer() { return g_AD.goalPlayer; }

void GAME_SetShooter(uint32_t player) { g_AD.shooter = player; }

uint32_t GAME_GetShooter() { return g_AD.shooter; }

void GAME_SetPeriod(int period) { g_AD.period = static_cast<int16_t>(period); }

bool GAME_IsShootout() { return g_AD.period == GAME_SHOOTOUT_PERIOD; }

void GAME_SetPeriodOver(bool over) { g_AD.periodOver = over ? 1 : 0; }

bool GAME_IsPeriodOver() { return g_AD.periodOver != 0; }

void GAME_SetShooterSide(int side) { g_AD.shooterSide = static_cast<int8_t>(side); }

int GAME_GetShooterSide() { return g_AD.shooterSide; }

void GAME_SetShootoutAttempt(int n) {
  g_AD.shootoutAttempt = static_cast<int16_t>(n);
  // The side follows the attempt's parity and replaces one set through GAME_SetShooterSide:
  // attempt 3 gives side 1, attempt 4 gives side 0.
  g_AD.shooterSide = static_cast<int8_t>(g_AD.shootoutAttempt % 2);
}

int GAME_GetShootoutAttempt() { return g_AD.shootoutAttempt; }

void GAME_NextShootoutAttempt() { GAME_SetShootoutAttempt(g_AD.shootoutAttempt + 1); }

int GAME_GetFightCount() { return g_AD.fightCount; }

// The counter is a single byte and goes from 255 back to 0.
void GAME_CountFight() { ++g_AD.fightCount; }

void GAME_ResetFightCount() { g_AD.fightCount = 0; }

void GAME_CountRuleEvent() { ++g_AD.ruleEvents; }

int32_t GAME_GetRuleEventCount() { return g_AD.ruleEvents; }

// Team 1 selects the second slot and every other number the first, so the index stays inside the
// array.
int32_t FIGHT_GetTeamValue(int team) { return g_PlayGlob.fightValue[team == 1 ? 1 : 0]; }

void FIGHT_SetTeamValue(int team, int32_t value) { g_PlayGlob.fightValue[team == 1 ? 1 : 0] = value; }

bool GAME_GetEndsFlag() { return g_AD.endsFlag != 0; }

// Only the pointer is kept, so null has to be bound before the puck's field goes away.
void PUCK_BindControlState(uint16_t* puckField) { puckControlField = puckField; }

void PUCK_SetControlState(uint16_t state) {
  // Must come before the next assignment, or the old state would be lost. Setting the same state
  // twice makes previous and current equal.
  g_PlayGlob.previousControlState = g_PlayGlob.controlState;
  g_PlayGlob.controlState = state;
  if (puckControlField) *puckControlField = state;
}

// Reads the puck's own field, not the record: a state set while nothing is bound is kept in
// controlState but not returned here.
uint32_t PUCK_GetControlState() { return puckControlField ? *puckControlField : kNoPuckControlState; }

bool GAME_IsAlternateRink() { return GAMESETUP_TwoBitOption(); }
