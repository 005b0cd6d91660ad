/*
 * Reads and changes the networked set-up record: rules, tweaks, team rules, controller slots and
 * team names. The rule and tweak calls turn a number into a SetupField and leave the bit work to
 * SETUPFIELD_Read and SETUPFIELD_Write. The slot calls act for the peer in the record's
 * localPlayerId, so that must be right beforehand. The load calls refill whole groups of fields
 * from the league's level sets, choosing tweaks by the level already in the record.
 */
#include "net/play/setup_record.h"

#include <cstring>
#include <string>

#include "automation/fe_text.h"
#include "automation/level_sets.h"
#include "cmn/ai/world/home_away.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/setup_layout.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_rules.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"

namespace {

constexpr uint32_t kTopNibble = 0xF0000000u;
constexpr int kSideSlots = GAMESETUP_SLOTS_PER_SIDE;
// Assigning a controller to this position sets the slot's flag, and NETSETUP_SetSlotFlag may not
// change it there.
constexpr int kSpecialPosition = 5;
constexpr int kFlagBit = 16;
constexpr int kPads = GAMESETUP_NO_CONTROLLER;

// Change-4 subtype -> executor rule type (0..12 of SETUPLAYOUT_RuleField);
// pre-game and speed game have no rule type.
constexpr int kPreGame = -1;
constexpr int kSpeedGame = -2;
// Indexed by subtype: 0 (ClockSpeed) gives rule type 1 and 13 (UseHero) gives 12. Rule type 0 is
// the level, which has no subtype and goes through NetSetup_SetLevel.
constexpr int kRuleOfSubtype[NETSETUP_RULE_SUBTYPES] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, kPreGame, kSpeedGame, 12};
const char* const kRuleNames[NETSETUP_RULE_SUBTYPES] = {
    "ClockSpeed", "Penalties",    "Fighting", "Offsides",     "Icing",     "TwoLinePass", "Injuries",
    "RefType",    "RinkType",     "TieBreak", "MinorPenalty", "PreGame",   "SpeedGame",   "UseHero"};

const char* const kTweakNames[NETSETUP_TWEAKS] = {
    "GameSpeed",      "PuckControl",     "Fatigue",           "InjuriesLevel",  "FightDifficulty",
    "BurstPercent",   "FatigueRecovery", "PlayerAcceleration", "HitPower",      "HitDifficulty",
    "HitStickEffect", "Aggression",      "PokeEffect",        "ShotAccuracy",   "ShotPower",
    "PassAssist",     "PassSpeed",       "SaucerPassSpeed",   "PassInterceptions", "PassFrequency",
    "DumpSpeed",      "SoftDumpHeight",  "SoftDumpSpeed",     "DumpHeight",     "DumpFrequency",
    "PuckFriction",   "GlassBreakage",   "PuckElasticity",    "PuckGravity",    "ShotBlocking",
    "HookEffect"};

uint8_t* bytes(GameData* record) { return reinterpret_cast<uint8_t*>(record); }
const uint8_t* bytes(const GameData* record) { return reinterpret_cast<const uint8_t*>(record); }

SetupField ruleField(int subtype) {
  if (subtype < 0 || subtype >= NETSETUP_RULE_SUBTYPES) return SetupField{};
  const int type = kRuleOfSubtype[subtype];
  if (type == kPreGame) return SETUPLAYOUT_PreGameField();
  if (type == kSpeedGame) return SETUPLAYOUT_SpeedGameField();
  return SETUPLAYOUT_RuleField(type);
}

// Callers use a team's settings word as the base, so an option kept in another area must not yield
// its field here.
SetupField teamRuleField(int kind) {
  const TeamOptionPlace place = SETUPLAYOUT_TeamOption(kind);
  return place.area == TeamArea::Settings ? place.field : SetupField{};
}

League* currentLeague() {
  LeagueHolder* holder = League_GetCurrent();
  return holder ? holder->league : nullptr;
}

IGameExecutor* activeExecutor() {
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  return manager ? manager->GetExecutor() : nullptr;
}

bool validSlot(int side, int position) { return (side == 0 || side == 1) && position >= 0 && position < kSideSlots; }

// Flags fill slotState from bit 16 up: slot 7 uses bit 23. The other bits stay as they are.
void setFlag(GameData* record, int slot, bool on) {
  const uint32_t bit = 1u << (kFlagBit + slot);
  record->slotState = on ? (record->slotState | bit) : (record->slotState & ~bit);
}

// The pad, owner, controller and flag of a slot are cleared together, so that no stale owner or
// flag outlives the pad.
void freeSlot(GameData* record, int slot) {
  record->slotPads[slot] = 0;
  record->slotOwners[slot] = 0;
  record->slotControllers[slot] = NETSETUP_FREE_PAD;
  setFlag(record, slot, false);
}

// Both must match, because two peers can each have a controller 0.
bool heldBy(const GameData* record, int slot, int controller, uint8_t peer) {
  return record->slotOwners[slot] == peer && record->slotControllers[slot] == controller;
}

void rebuildFrom(GameData* record, const TweakLevelSet& levels) {
  int32_t values[NETSETUP_TWEAKS];
  for (int i = 0; i < NETSETUP_TWEAKS; ++i) values[i] = levels.Get(i);
  NETSETUP_RebuildAIOptions(record, values);
}

// Appends text to a zero-terminated field of size bytes, cut to fit.
void appendBounded(char* field, size_t size, const char* text) {
  // strnlen stops at size - 1, so an unterminated field counts as full. With size 8 and 6
  // characters used, one more fits before the closing zero.
  const size_t used = strnlen(field, size - 1);
  std::strncpy(field + used, text ? text : "", size - 1 - used);
  field[size - 1] = 0;
}

// The capitaliser never lengthens a text; the field is terminated first so it stops inside it.
template <size_t N>
void capitalise(char (&field)[N]) {
  field[N - 1] = 0;
  WORDAPI_capitalise(field);
}

}  // namespace

void NETSETUP_NameChannel() { PRINT_namechannel(PRINT_SETUP, "setup"); }

int32_t NETSETUP_ReadRule(const GameData* record, int subtype) {
  return SETUPFIELD_Read(bytes(record), ruleField(subtype));
}

void NETSETUP_WriteRule(GameData* record, int subtype, int32_t value) {
  SETUPFIELD_Write(bytes(record), ruleField(subtype), value);
}

const char* NETSETUP_RuleName(int subtype) {
  return subtype >= 0 && subtype < NETSETUP_RULE_SUBTYPES ? kRuleNames[subtype] : nullptr;
}

int32_t NETSETUP_ReadTweak(const GameData* record, int tweak) {
  return SETUPFIELD_Read(bytes(record), SETUPLAYOUT_SliderField(tweak));
}

void NETSETUP_WriteTweak(GameData* record, int tweak, int32_t level) {
  SETUPFIELD_Write(bytes(record), SETUPLAYOUT_SliderField(tweak), level);
}

const char* NETSETUP_TweakName(int tweak) {
  return tweak >= 0 && tweak < NETSETUP_TWEAKS ? kTweakNames[tweak] : nullptr;
}

// The top four bits of the fourth word are saved before all words are cleared and put back before
// the tweaks are written, so the clearing does not lose them.
void NETSETUP_RebuildAIOptions(GameData* record, const int32_t (&levels)[NETSETUP_TWEAKS]) {
  const uint32_t kept = record->sliders[3] & kTopNibble;
  for (uint32_t& word : record->sliders) word = 0;
  record->sliders[3] = kept;
  for (int i = 0; i < NETSETUP_TWEAKS; ++i) NETSETUP_WriteTweak(record, i, levels[i]);
}

int32_t NETSETUP_ReadTeamRule(const GameData* record, int side, int kind) {
  if (side != 0 && side != 1) return 0;
  return SETUPFIELD_Read(reinterpret_cast<const uint8_t*>(&record->teamSettings[side]), teamRuleField(kind));
}

void NETSETUP_WriteTeamRule(GameData* record, int side, int kind, int32_t value) {
  if (side != 0 && side != 1) return;
  SETUPFIELD_Write(reinterpret_cast<uint8_t*>(&record->teamSettings[side]), teamRuleField(kind), value);
}

// Splits a signed bias into two four-bit values around 8, with an odd remainder going to the
// favoured side. 5 gives half 2, home 10 + 1 = 11 and away 6; -3 gives half -1, home 7 and away 9
// + 1 = 10. From -14 to 14, home minus away equals v.
void NETSETUP_SplitBias(int32_t v, int32_t* home, int32_t* away) {
  const int32_t half = v / 2;  // truncation toward zero
  int32_t h = (8 + half) & 0xF;
  int32_t a = (8 - half) & 0xF;
  if (v % 2 != 0) {
    if (v > 0) h = (h + 1) & 0xF;
    else a = (a + 1) & 0xF;
  }
  *home = h;
  *away = a;
}

// Moves one of the local peer's controllers to a slot. Side 0 or 1 seats it; another side only
// frees what it held. The work is done on a copy, from which just the slot fields go back.
void NETSETUP_AssignController(GameData* record, int side, int controller, int position) {
  // The pad table has six entries: another index would reach past it wherever a slot's controller is used.
  if (controller < 0 || controller >= kPads) {
    PRINT_print(PRINT_SETUP, "NETSETUP_AssignController - controller %d is not a pad\n", controller);
    return;
  }
  GameData copy;
  std::memcpy(&copy, record, sizeof(copy));
  const uint8_t peer = record->localPlayerId;
  // Freed first, so the controller does not end up in two slots and its old slot counts as free
  // when a new one is sought.
  for (int slot = 0; slot < GAMESETUP_SLOTS; ++slot)
    if (heldBy(&copy, slot, controller, peer)) freeSlot(&copy, slot);
  if (side == 0 || side == 1) {
    int slot = validSlot(side, position) ? side * kSideSlots + position : -1;
    // A bad or taken position falls back to the side's first free slot; on a full side the
    // controller ends up with none.
    if (slot < 0 || copy.slotPads[slot] != 0) {
      slot = -1;
      for (int p = 0; p < kSideSlots && slot < 0; ++p)
        if (copy.slotPads[side * kSideSlots + p] == 0) slot = side * kSideSlots + p;
    }
    if (slot >= 0) {
      copy.slotControllers[slot] = static_cast<uint8_t>(controller);
      // Stored plus one because 0 marks a free slot: controller 0 is kept as 1 here and as 0 in
      // slotControllers.
      copy.slotPads[slot] = static_cast<uint8_t>(controller + 1);
      copy.slotOwners[slot] = peer;
      setFlag(&copy, slot, slot % kSideSlots == kSpecialPosition);
    }
  }
  std::memcpy(record->slotPads, copy.slotPads, sizeof(copy.slotPads));
  std::memcpy(record->slotOwners, copy.slotOwners, sizeof(copy.slotOwners));
  record->slotState = copy.slotState;
  std::memcpy(record->slotControllers, copy.slotControllers, sizeof(copy.slotControllers));
}

// A slot held by another peer or another controller is left alone, so a mistaken request frees
// nothing.
void NETSETUP_ReleaseSlot(GameData* record, int side, int controller, int position) {
  if (!validSlot(side, position)) return;
  const int slot = side * kSideSlots + position;
  if (heldBy(record, slot, controller, record->localPlayerId)) freeSlot(record, slot);
}

// Changes only an occupied slot of the local peer. Free slots have owner 0, so the pad test is
// what keeps them out for a peer number of 0.
void NETSETUP_SetSlotFlag(GameData* record, int side, int flag, int position) {
  if (!validSlot(side, position) || position == kSpecialPosition) return;
  const int slot = side * kSideSlots + position;
  if (record->slotOwners[slot] == record->localPlayerId && record->slotPads[slot] != 0) setFlag(record, slot, flag != 0);
}

bool NETSETUP_SlotFlag(const GameData* record, int slot) {
  return slot >= 0 && slot < GAMESETUP_SLOTS && ((record->slotState >> (kFlagBit + slot)) & 1) != 0;
}

void NetSetup_SetLevel(GameData* record, int32_t level) {
  SETUPFIELD_Write(bytes(record), SETUPLAYOUT_RuleField(0), level);
}

// Without a current league the rules word keeps its value.
void NetSetup_LoadDefaultRules(GameData* record) {
  if (!currentLeague()) return;
  RuleLevelSet levels;
  LeagueRulesReader().ReadDefaultLevels(&levels);
  PackRulesWord(levels, &record->rulesWord);
}

// The level stored in the record picks the defaults, so a new level must be written before this
// call.
void NetSetup_LoadDefaultAIOptions(GameData* record) {
  TweakLevelSet levels;
  LeagueTweaksReader().ReadDefaultLevels(SETUPFIELD_Read(bytes(record), SETUPLAYOUT_RuleField(0)), &levels);
  rebuildFrom(record, levels);
}

void NetSetup_LoadLeagueAIOptions(GameData* record) {
  TweakLevelSet levels;
  LeagueTweaksReader().ReadLevels(SETUPFIELD_Read(bytes(record), SETUPLAYOUT_RuleField(0)), &levels);
  rebuildFrom(record, levels);
}

// Does nothing unless both a league and an executor exist. The executor is set ready before its
// result is posted.
void NetSetup_HandOverCurrentGame() {
  League* league = currentLeague();
  IGameExecutor* executor = activeExecutor();
  if (!league || !executor) return;
  executor->SetReady();
  league->PostGameResult(executor, true);
}

void NetSetup_NormaliseTeamNames(GameData* record) {
  // Compared once before the loop, because the loop capitalises and marks the first team's name,
  // which would spoil a later comparison.
  const bool same = std::strncmp(record->teams[0].name, record->teams[1].name, sizeof(record->teams[0].name)) == 0;
  for (int side = 0; side < 2; ++side) {
    GameSetupTeam& team = record->teams[side];
    capitalise(team.fullName);
    capitalise(team.abbreviation);
    capitalise(team.name);
    capitalise(team.secondName);
    // Equal names get a home or away marker, cut to fit, to tell the two teams apart; secondName
    // gets none.
    if (same) {
      const char* marker = GetHomeAwayMarker(side);
      appendBounded(team.fullName, sizeof(team.fullName), marker);
      appendBounded(team.abbreviation, sizeof(team.abbreviation), marker);
      appendBounded(team.name, sizeof(team.name), marker);
    }
    for (GameSetupPlayer& player : team.players) {
      capitalise(player.firstName);
      capitalise(player.lastName);
    }
  }
}

// The %.28s and %.8s limits bound how much of each name is printed. The level is read on its own,
// since the subtype loop does not include it.
void NETSETUP_PrintSummary(const GameData* record) {
  for (int side = 0; side < 2; ++side) {
    const GameSetupTeam& team = record->teams[side];
    PRINT_print(PRINT_SETUP, "setup - %s team %d: %.28s (%.8s), team rules 0x%08x\n", side ? "away" : "home",
                side ? record->awayTeamChoice : record->homeTeamChoice, team.fullName, team.abbreviation,
                record->teamSettings[side]);
  }
  std::string rules = "setup - rules: Level " + std::to_string(SETUPFIELD_Read(bytes(record), SETUPLAYOUT_RuleField(0)));
  for (int subtype = 0; subtype < NETSETUP_RULE_SUBTYPES; ++subtype)
    rules += std::string(", ") + kRuleNames[subtype] + " " + std::to_string(NETSETUP_ReadRule(record, subtype));
  PRINT_print(PRINT_SETUP, "%s\n", rules.c_str());
  std::string tweaks = "setup - AI options:";
  for (int tweak = 0; tweak < NETSETUP_TWEAKS; ++tweak)
    tweaks += std::string(tweak ? ", " : " ") + kTweakNames[tweak] + " " + std::to_string(NETSETUP_ReadTweak(record, tweak));
  PRINT_print(PRINT_SETUP, "%s\n", tweaks.c_str());
  std::string pads = "setup - controllers:";
  for (int slot = 0; slot < GAMESETUP_SLOTS; ++slot) {
    if (record->slotPads[slot] == 0) continue;
    pads += " slot " + std::to_string(slot) + " pad " + std::to_string(record->slotControllers[slot]) + " peer " +
            std::to_string(record->slotOwners[slot]) + (NETSETUP_SlotFlag(record, slot) ? " flagged" : "");
  }
  PRINT_print(PRINT_SETUP, "%s\n", pads.c_str());
}
