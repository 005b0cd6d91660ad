/*
 * Implements the executors on top of one global block, g_GameSetup, so executors share their setup
 * and hold little themselves, such as the ready flag and ownValue. Most accessors ask a
 * SETUPLAYOUT function where a kind is stored and then read or write that field in the block, the
 * team record or the player entry. Type 1 adds a simulated game to Execute(). Type 2 runs the base
 * operation and then posts an event, so listeners find the change already made.
 */
#include "cmn/gameinterface/game_executor.h"

#include <cstdio>
#include <cstring>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/setup_field.h"
#include "cmn/gameinterface/setup_layout.h"
#include "cmn/gameinterface/team_names.h"
#include "cmn/leaguelogic/quick_sim.h"
#include "platform/events/event_manager.h"
#include "platform/text/str.h"

namespace {

// Offsets within GameData that teamBytes() adds to the start of g_GameSetup, so data has to stay
// the first thing in that block.
constexpr int kTeamBase[2] = {offsetof(GameData, teams[0]), offsetof(GameData, teams[1])};
constexpr int kPlayersOffset = offsetof(GameSetupTeam, players);
// The tuning tables a slider selects from have 8 entries.
constexpr int32_t kSliderMaximum = 7;

uint8_t* block() { return reinterpret_cast<uint8_t*>(&g_GameSetup); }

// Whatever is not 1 means team 0, so a bad team number cannot index past the two records.
int side(int team) { return team == 1 ? 1 : 0; }

GameSetupTeam& teamRecord(int team) { return g_GameSetup.data.teams[side(team)]; }

uint8_t* teamBytes(int team) { return block() + kTeamBase[side(team)]; }

// The start of a player's entry, or null when the index is outside the team. The helpers below
// depend on that null to turn a bad index into a zero read or an ignored write.
uint8_t* playerBytes(int team, int player) {
  if (player < 0 || player >= GAMESETUP_TEAM_PLAYERS) return nullptr;
  return teamBytes(team) + kPlayersOffset + player * GAMESETUP_PLAYER_BYTES;
}

int32_t readPlayer(int team, int player, SetupField field) {
  const uint8_t* entry = playerBytes(team, player);
  return entry ? SETUPFIELD_Read(entry, field) : 0;
}

void writePlayer(int team, int player, SetupField field, int32_t value) {
  if (uint8_t* entry = playerBytes(team, player)) SETUPFIELD_Write(entry, field, value);
}

// A text buffer inside the setup block and its size in bytes. Null text means that the field does
// not exist.
struct TextField {
  char* text;
  int size;
};

// Covers both ways a lookup can fail: a null base from a bad player index, and a size of 0 from
// the layout for a kind without text.
TextField textAt(uint8_t* base, SetupText field) {
  if (!base || field.size == 0) return {nullptr, 0};
  return {reinterpret_cast<char*>(base + field.offset), field.size};
}

TextField teamText(int team, int kind) { return textAt(teamBytes(team), SETUPLAYOUT_TeamText(kind)); }

TextField playerText(int team, int which, int player) {
  return textAt(playerBytes(team, player), SETUPLAYOUT_PlayerText(which));
}

TextField venueText(int which) {
  GameData& data = g_GameSetup.data;
  switch (which) {
    case 0: return {data.arenaName, sizeof(data.arenaName)};
    case 1: return {data.cityName, sizeof(data.cityName)};
    default: return {nullptr, 0};
  }
}

// Passes the field's size on as the limit of the copy; a missing field is left alone.
void setText(TextField field, const char* text) {
  if (field.text && field.size > 0) STR_copy(field.text, size_t(field.size), text);
}

// The byte of a line-slot position, or null when the list, group or position is out of range.
uint8_t* lineSlot(int list, int team, int group, int position) {
  const int offset = SETUPLAYOUT_LineSlotOffset(list, group, position);
  return offset < 0 ? nullptr : teamBytes(team) + offset;
}

}  // namespace

// Attaches the argument 1 to the event. If no node comes back, the event is dropped without a
// report.
void GAMEEXEC_PostEvent(uint16_t event) {
  EventNode* node = EVMGR_post(event, false);
  if (!node) return;
  const int32_t argument = 1;
  node->SetData(&argument, sizeof(argument));
}

// Clears ready directly instead of calling ClearReady(), so no not-ready event is posted from
// here. ownValue lies outside the block and keeps its value.
void CGameExecutor::ResetSetup() {
  GAMESETUP_Reset(&g_GameSetup);
  ready = 0;
}

// Types 2 and 3 are stored from 0 but handed out from 1: a stored gameType of 5 reads as 6. A
// stored value past the limit gives back the type number itself, so gameType 6 reads as 2.
int32_t CGameExecutor::GetModeOption(int type) {
  const GameData& data = g_GameSetup.data;
  switch (type) {
    case 0: return static_cast<int32_t>(data.savedFileNumber);
    case 1: return static_cast<int32_t>(data.matchSeed);
    case 2: return data.gameType < 6 ? data.gameType + 1 : type;
    case 3: return data.gameMode < 10 ? data.gameMode + 1 : type;
    default: return 0;
  }
}

// The reverse of GetModeOption(): for type 2 a value of 6 is stored as 5, while 0 or 7 is ignored
// and the old value stays.
void CGameExecutor::SetModeOption(int type, int32_t value) {
  GameData& data = g_GameSetup.data;
  switch (type) {
    case 0: data.savedFileNumber = static_cast<uint32_t>(value); break;
    case 1: data.matchSeed = static_cast<uint32_t>(value); break;
    case 2:
      if (value >= 1 && value <= 6) data.gameType = static_cast<uint8_t>(value - 1);
      break;
    case 3:
      if (value >= 1 && value <= 10) data.gameMode = static_cast<uint8_t>(value - 1);
      break;
    default: break;
  }
}

void CGameExecutor::SetReady() { ready = 1; }

void CGameExecutor::ClearReady() { ready = 0; }

// Base step shared by the executors; CGameExecutorType1 builds on it.
void CGameExecutor::Execute() { TEAMNAMES_Prepare(); }

int32_t CGameExecutor::GetRuleOption(int type) {
  return SETUPFIELD_Read(block(), SETUPLAYOUT_RuleField(type));
}

void CGameExecutor::SetRuleOption(int type, int32_t value) {
  SETUPFIELD_Write(block(), SETUPLAYOUT_RuleField(type), value);
}

int32_t CGameExecutor::GetSlider(int index) { return SETUPFIELD_Read(block(), SETUPLAYOUT_SliderField(index)); }

void CGameExecutor::SetSlider(int index, int32_t value) {
  // Clamped before the write because the slider selects a table entry: 9 becomes 7 and -3 becomes
  // 0.
  if (value > kSliderMaximum) value = kSliderMaximum;
  if (value < 0) value = 0;
  SETUPFIELD_Write(block(), SETUPLAYOUT_SliderField(index), value);
}

const char* CGameExecutor::GetVenueText(int which) { return venueText(which).text; }

void CGameExecutor::SetVenueText(int which, const char* text) { setText(venueText(which), text); }

// Replaces the low byte of index with the stored option. For 0 to 22 that is simply the option;
// beyond that the low byte is cleared, so 23 gives 0 and 300 gives 256. A negative index turns
// into a large unsigned number and takes the same path: -1 gives -256.
int32_t CGameExecutor::GetByteOption(int32_t index) {
  const uint32_t bits = static_cast<uint32_t>(index);
  if (bits > 22) return static_cast<int32_t>(bits & ~0xFFu);
  return static_cast<int32_t>((bits & ~0xFFu) | g_GameSetup.data.byteOptions[bits]);
}

// Ignores an index outside 0 to 22 and keeps the low 8 bits of the value, so 300 is stored as 44.
void CGameExecutor::SetByteOption(int32_t index, int32_t value) {
  if (index >= 0 && index <= 22) g_GameSetup.data.byteOptions[index] = static_cast<uint8_t>(value);
}

float CGameExecutor::GetFloatOption() { return g_GameSetup.data.floatOption; }

void CGameExecutor::SetFloatOption(float value) { g_GameSetup.data.floatOption = value; }

int32_t CGameExecutor::GetOption16() { return g_GameSetup.data.option16; }

// Narrowed to 16 signed bits: 40000 reads back as -25536.
void CGameExecutor::SetOption16(int32_t value) { g_GameSetup.data.option16 = static_cast<int16_t>(value); }

int32_t CGameExecutor::GetCityPicture() { return g_GameSetup.data.cityPicture; }

// Keeps the low 16 bits without a sign: 70000 reads back as 4464 and -1 as 65535.
void CGameExecutor::SetCityPicture(int32_t value) { g_GameSetup.data.cityPicture = static_cast<uint16_t>(value); }

// The layout says which of four places holds the option: the team's record, its settings entry,
// the home or away choice byte, or this executor. A kind without a place reads as 0.
int32_t CGameExecutor::GetTeamOption(int team, int kind) {
  const TeamOptionPlace option = SETUPLAYOUT_TeamOption(kind);
  switch (option.area) {
    case TeamArea::Record: return SETUPFIELD_Read(teamBytes(team), option.field);
    case TeamArea::Settings:
      return SETUPFIELD_Read(reinterpret_cast<const uint8_t*>(&g_GameSetup.data.teamSettings[side(team)]),
                             option.field);
    case TeamArea::Choice: return side(team) ? g_GameSetup.data.awayTeamChoice : g_GameSetup.data.homeTeamChoice;
    // One value serves both teams, so the team argument has no effect here.
    case TeamArea::Own: return ownValue;
    case TeamArea::None: break;
  }
  return 0;
}

// Must send each kind to the same place as GetTeamOption(), or a value written would not be the
// one read back. A kind without a place is ignored.
void CGameExecutor::SetTeamOption(int team, int kind, int32_t value) {
  const TeamOptionPlace option = SETUPLAYOUT_TeamOption(kind);
  switch (option.area) {
    case TeamArea::Record: SETUPFIELD_Write(teamBytes(team), option.field, value); break;
    case TeamArea::Settings:
      SETUPFIELD_Write(reinterpret_cast<uint8_t*>(&g_GameSetup.data.teamSettings[side(team)]), option.field, value);
      break;
    case TeamArea::Choice:
      (side(team) ? g_GameSetup.data.awayTeamChoice : g_GameSetup.data.homeTeamChoice) = static_cast<uint8_t>(value);
      break;
    case TeamArea::Own: ownValue = value; break;
    case TeamArea::None: break;
  }
}

int32_t CGameExecutor::GetLineOption(int team, int kind) {
  return SETUPFIELD_Read(teamBytes(team), SETUPLAYOUT_LineOptionField(kind));
}

void CGameExecutor::SetLineOption(int team, int kind, int32_t value) {
  SETUPFIELD_Write(teamBytes(team), SETUPLAYOUT_LineOptionField(kind), value);
}

const char* CGameExecutor::GetTeamText(int team, int kind) { return teamText(team, kind).text; }

void CGameExecutor::SetTeamText(int team, int kind, const char* text) { setText(teamText(team, kind), text); }

// Options, ratings and traits share the player's entry and differ only in the layout function that
// finds the field. A player out of range reads as 0.
int32_t CGameExecutor::GetPlayerOption(int team, int kind, int player) {
  return readPlayer(team, player, SETUPLAYOUT_PlayerField(kind));
}

void CGameExecutor::SetPlayerOption(int team, int kind, int player, int32_t value) {
  writePlayer(team, player, SETUPLAYOUT_PlayerField(kind), value);
}

const char* CGameExecutor::GetPlayerText(int team, int which, int player) {
  return playerText(team, which, player).text;
}

void CGameExecutor::SetPlayerText(int team, int which, int player, const char* text) {
  setText(playerText(team, which, player), text);
}

int32_t CGameExecutor::GetPlayerRating(int team, int kind, int player) {
  return readPlayer(team, player, SETUPLAYOUT_RatingField(kind));
}

void CGameExecutor::SetPlayerRating(int team, int kind, int player, int32_t value) {
  writePlayer(team, player, SETUPLAYOUT_RatingField(kind), value);
}

int32_t CGameExecutor::GetPlayerTrait(int team, int kind, int player) {
  return readPlayer(team, player, SETUPLAYOUT_TraitField(kind));
}

void CGameExecutor::SetPlayerTrait(int team, int kind, int player, int32_t value) {
  writePlayer(team, player, SETUPLAYOUT_TraitField(kind), value);
}

// Returns 0 for a position that does not exist, which looks the same as a stored 0.
int32_t CGameExecutor::GetLineSlot(int list, int team, int group, int position) {
  const uint8_t* slot = lineSlot(list, team, group, position);
  return slot ? *slot : 0;
}

// A slot is one byte, so only the low 8 bits of value are kept.
void CGameExecutor::SetLineSlot(int list, int team, int group, int position, int32_t value) {
  if (uint8_t* slot = lineSlot(list, team, group, position)) *slot = static_cast<uint8_t>(value);
}

void CGameExecutor::MarkDuplicateNames(int team) {
  SETUPLAYOUT_MarkDuplicateNames(reinterpret_cast<uint8_t*>(teamRecord(team).players));
}

// The order matters: the names are prepared before the simulation runs on this executor, and the
// status is set to 0 once it has returned.
void CGameExecutorType1::Execute() {
  CGameExecutor::Execute();
  QuickSim_PlayGame(this);
  GetStats()->SetStatus(0);
}

// The flag is set before the event goes out, so a handler that checks it sees the new state.
void CGameExecutorType2::SetReady() {
  CGameExecutor::SetReady();
  GAMEEXEC_PostEvent(GAMEEXEC_EVENT_READY);
}

void CGameExecutorType2::ClearReady() {
  CGameExecutor::ClearReady();
  GAMEEXEC_PostEvent(GAMEEXEC_EVENT_NOT_READY);
}

void CGameExecutorType2::SetTeamOption(int team, int kind, int32_t value) {
  CGameExecutor::SetTeamOption(team, kind, value);
  // Only kind 0 is announced, and it is announced even when the value did not change. Team 1 posts
  // the away event, any other number the home one.
  if (kind == 0) GAMEEXEC_PostEvent(side(team) ? GAMEEXEC_EVENT_AWAY_TEAM : GAMEEXEC_EVENT_HOME_TEAM);
}

// Posts after the marking is done, so a listener for the names event reads the finished marks.
void CGameExecutorType2::MarkDuplicateNames(int team) {
  CGameExecutor::MarkDuplicateNames(team);
  GAMEEXEC_PostEvent(side(team) ? GAMEEXEC_EVENT_AWAY_NAMES : GAMEEXEC_EVENT_HOME_NAMES);
}
