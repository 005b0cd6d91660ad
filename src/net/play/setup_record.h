#pragma once
// The set-up record: the leading 3712 bytes of the game set-up block that two
// machines share before a match, and the bit packing of its rules word, its
// AI-option words (31 tweak nibbles), the two team-rule words and the
// controller block. Every field is read and written through the set-up
// layout the executors use (cmn/gameinterface/setup_layout.h).

#include <cstddef>
#include <cstdint>

#include "cmn/ai/game_setup.h"

// The "setup" print channel: set-up changes, their page events, summaries.
constexpr int PRINT_SETUP = 15;
void NETSETUP_NameChannel();

constexpr int NETSETUP_RECORD_BYTES = 3712;
constexpr int NETSETUP_TWEAKS = 31;
constexpr int NETSETUP_RULE_FIELDS = 13;
constexpr int NETSETUP_CONTROLLER_BYTES = 28;
constexpr int NETSETUP_PAD_OWNER_BYTES = 12;
constexpr uint8_t NETSETUP_FREE_PAD = GAMESETUP_NO_CONTROLLER;

static_assert(sizeof(GameData) == NETSETUP_RECORD_BYTES);
static_assert(offsetof(GameData, teams[0]) == 0);
static_assert(offsetof(GameData, teams[1]) == 1704);
static_assert(offsetof(GameData, sliders) == 3412, "AI-option words");
static_assert(offsetof(GameData, localPlayerId) == 3482, "peer byte");
static_assert(offsetof(GameData, gameMode) == 3484, "game type byte of the set-up session");
static_assert(offsetof(GameData, networkSessionKind) == 3500, "game mode byte of the set-up session");
static_assert(offsetof(GameData, homeTeamChoice) == 3503 && offsetof(GameData, awayTeamChoice) == 3504);
static_assert(offsetof(GameData, canSelectSide) == 3556, "home- and away-is-local-team flags");
static_assert(offsetof(GameData, rulesWord) == 3568);
static_assert(offsetof(GameData, teamSettings) == 3572, "team-rule words");
static_assert(offsetof(GameData, floatOption) == 3636);
static_assert(offsetof(GameData, slotPads) == 3668, "controller block");
static_assert(offsetof(GameData, slotState) + 4 - offsetof(GameData, slotPads) == NETSETUP_CONTROLLER_BYTES);
static_assert(offsetof(GameData, slotControllers) == 3696, "pad-owner bytes");

// The byte the set-up session calls the game type (0..9; 2: team records are
// not rebuilt), and the game mode byte (the in-game peer kind).
inline uint8_t NETSETUP_GameType(const GameData* record) { return record->gameMode; }
inline uint8_t NETSETUP_GameMode(const GameData* record) { return record->networkSessionKind; }

// Rules-word fields of set-up change 4, subtypes 0..12 (13: use hero).
constexpr int NETSETUP_RULE_SUBTYPES = 14;
int32_t NETSETUP_ReadRule(const GameData* record, int subtype);
void NETSETUP_WriteRule(GameData* record, int subtype, int32_t value);
// The rule's name as its page event has it ("ClockSpeed", ..., "UseHero").
const char* NETSETUP_RuleName(int subtype);

// Tweak 0..30: its 4-bit level in the AI-option words, and its name
// ("GameSpeed", ..., "HookEffect").
int32_t NETSETUP_ReadTweak(const GameData* record, int tweak);
void NETSETUP_WriteTweak(GameData* record, int tweak, int32_t level);
const char* NETSETUP_TweakName(int tweak);
// Rebuilds the four AI-option words from 31 levels (each cut to 4 bits); the
// top nibble of the fourth word keeps its value.
void NETSETUP_RebuildAIOptions(GameData* record, const int32_t (&levels)[NETSETUP_TWEAKS]);

// Team-rule word fields of a side (0 home, 1 away), by team option kind
// (TEAMRULE_* of setup_layout.h).
int32_t NETSETUP_ReadTeamRule(const GameData* record, int side, int kind);
void NETSETUP_WriteTeamRule(GameData* record, int side, int kind, int32_t value);
// A signed bias v as two 4-bit values around 8 whose difference home - away
// is v, the odd unit to the side v favours.
void NETSETUP_SplitBias(int32_t v, int32_t* home, int32_t* away);

// Controllers: slot = side x 6 + position. The controller block's slot byte
// holds controller + 1 (0 free), its owner byte the peer, its flag bit
// 16 + slot of the state word; the pad-owner byte the controller (6 free).
// A controller outside 0..5 (the pads) is not assigned.
void NETSETUP_AssignController(GameData* record, int side, int controller, int position);
void NETSETUP_ReleaseSlot(GameData* record, int side, int controller, int position);
void NETSETUP_SetSlotFlag(GameData* record, int side, int flag, int position);
bool NETSETUP_SlotFlag(const GameData* record, int slot);

// Bits 0-1 of the rules word := level.
void NetSetup_SetLevel(GameData* record, int32_t level);
// The current league's default rule levels packed into the rules word;
// nothing without a loaded league.
void NetSetup_LoadDefaultRules(GameData* record);
// The AI-option words rebuilt from the default tweak levels (or the current
// league's) of the difficulty level in bits 0-1 of the rules word.
void NetSetup_LoadDefaultAIOptions(GameData* record);
void NetSetup_LoadLeagueAIOptions(GameData* record);
// With a loaded league and an executor: marks the set-up changed and hands
// the executor to the league's PostGameResult with the flag 1.
void NetSetup_HandOverCurrentGame();
// Capitalises both sides' team texts and player names; when the two texts 1
// are equal, appends each side's home or away marker to texts 0, 3 and 1,
// each cut to its field.
void NetSetup_NormaliseTeamNames(GameData* record);

// One line per group on the setup channel: teams, rules, the 31 tweaks by
// name, controllers.
void NETSETUP_PrintSummary(const GameData* record);
