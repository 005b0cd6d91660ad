#include "cmn/gameinterface/game_executor.h"

#include <cstdio>
#include <cstring>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/setup_field.h"
#include "cmn/gameinterface/team_names.h"
#include "cmn/leaguelogic/quick_sim.h"
#include "platform/events/event_manager.h"

namespace {

constexpr int kTeamBase[2] = {offsetof(GameData, teams[0]), offsetof(GameData, teams[1])};
constexpr int kPlayersOffset = offsetof(GameSetupTeam, players);
constexpr int kRulesWord = offsetof(GameData, rulesWord);
constexpr int kSliderWords = offsetof(GameData, sliders);

// Rules settings word, by rule type.
constexpr SetupField kRules[GAMESETTINGS_RULE_KINDS] = {
    Bits(kRulesWord, 0, 1),   Bits(kRulesWord, 2, 5),   Bits(kRulesWord, 6, 8),   Bits(kRulesWord, 23, 24),
    Bits(kRulesWord, 9, 9),   Bits(kRulesWord, 10, 10), Bits(kRulesWord, 11, 11), Bits(kRulesWord, 12, 12),
    Bits(kRulesWord, 25, 26), Bits(kRulesWord, 17, 18), Bits(kRulesWord, 19, 21), Bits(kRulesWord, 22, 22),
    Bits(kRulesWord, 13, 14)};

// The tuning tables a slider selects from have 8 entries.
constexpr int32_t kSliderMaximum = 7;

// Player entry fields, by player option kind.
constexpr SetupField kPlayerOptions[GAMETEAMS_PLAYER_KINDS] = {
    Word32(4),       Bits(0, 0, 2),   Word32(12),       Word32(8),       Bits(0, 3, 3),     Bits(0, 4, 4),
    Bits(0, 5, 6),   Bits(0, 7, 7),   Bits(68, 0, 0),   Bits(68, 1, 7),  Bits(68, 8, 8),    Bits(68, 9, 9),
    Bits(68, 10, 17), Bits(0, 8, 10), Bits(0, 14, 15),  Bits(0, 11, 13), Bits(68, 18, 18), Bits(68, 20, 20)};

constexpr SetupField kRatings[GAMETEAMS_RATING_KINDS] = {
    Bits(48, 0, 9),   Bits(48, 10, 19), Bits(48, 20, 25), Bits(48, 26, 31), Bits(52, 0, 5),   Bits(52, 6, 11),
    Bits(52, 12, 17), Bits(52, 18, 23), Bits(52, 24, 29), Bits(52, 30, 31), Bits(56, 0, 5),   Bits(56, 6, 11),
    Bits(56, 12, 17), Bits(56, 18, 23), Bits(56, 24, 27), Bits(56, 28, 31), Bits(60, 0, 5),   Bits(60, 6, 11),
    Bits(60, 12, 17), Bits(60, 18, 23), Bits(60, 24, 29), Bits(60, 30, 30), Bits(64, 0, 5),   Bits(64, 6, 11),
    Bits(64, 12, 17), Bits(64, 18, 21), Bits(64, 22, 23)};

constexpr SetupField kTraits[GAMETEAMS_TRAIT_KINDS] = {
    Bits(48, 0, 9),   Bits(48, 10, 19), Bits(48, 20, 25), Bits(48, 26, 31), Bits(52, 0, 5),   Bits(52, 6, 11),
    Bits(52, 12, 17), Bits(52, 18, 23), Bits(52, 24, 29), Bits(52, 30, 30), Bits(52, 31, 31), Bits(56, 0, 5),
    Bits(56, 6, 11),  Bits(56, 12, 17), Bits(56, 18, 23), Bits(56, 24, 29), Bits(56, 30, 31), Bits(60, 0, 5),
    Bits(60, 6, 11),  Bits(60, 12, 17), Bits(60, 18, 19), Bits(60, 20, 21), Bits(60, 22, 23), Bits(60, 26, 31),
    Bits(64, 0, 5),   Bits(64, 6, 7)};

// Team options: where each kind lives.
enum class TeamArea : uint8_t { None, Record, Settings, Choice, Own };
struct TeamOption {
  TeamArea area;
  SetupField field;  // in the team record, or in the team's settings word
};
constexpr TeamOption kTeamOptions[GAMETEAMS_TEAM_KINDS] = {
    {TeamArea::Choice, Byte(0)},          {TeamArea::Record, Word32(8)},        {TeamArea::Record, Word32(4)},
    {TeamArea::Settings, Bits(0, 8, 9)},  {TeamArea::Record, Bits(0, 0, 3)},    {TeamArea::Settings, Bits(0, 12, 15)},
    {TeamArea::Record, Bits(0, 8, 11)},   {TeamArea::Record, Bits(0, 4, 7)},    {TeamArea::Record, Word32(12)},
    {TeamArea::Record, Word32(16)},       {TeamArea::Own, {}},                  {TeamArea::Settings, Bits(0, 10, 10)},
    {TeamArea::Settings, Bits(0, 0, 3)},  {TeamArea::Settings, Bits(0, 4, 7)},  {TeamArea::Settings, Bits(0, 17, 19)}};

constexpr LineSlotShape kLineSlots[LINESLOT_LISTS] = {{100, 4, 3}, {112, 3, 2}, {118, 2, 5}, {128, 2, 4},
                                                      {138, 2, 4}, {146, 2, 3}, {152, 1, 2}, {136, 1, 2},
                                                      {159, 1, 9}, {154, 1, 5}};

uint8_t* block() { return reinterpret_cast<uint8_t*>(&g_GameSetup); }

int side(int team) { return team == 1 ? 1 : 0; }

GameSetupTeam& teamRecord(int team) { return g_GameSetup.data.teams[side(team)]; }

uint8_t* teamBytes(int team) { return block() + kTeamBase[side(team)]; }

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

SetupField sliderField(int index) {
  if (index < 0 || index >= GAMESETTINGS_SLIDERS) return SetupField{};
  int word = index / 8;
  int nibble = index % 8;
  // Word 2 holds indexes 21, 22 and 23 in bits 28-31, 24-27 and 20-23.
  if (index >= 21 && index <= 23) nibble = 28 - index;
  const uint16_t offset = static_cast<uint16_t>(kSliderWords + 4 * word);
  return Bits(offset, static_cast<uint8_t>(4 * nibble), static_cast<uint8_t>(4 * nibble + 3));
}

// Copies text into a field of size bytes; the last byte is always 0.
void copyText(char* field, int size, const char* text) {
  if (!text) text = "";
  std::strncpy(field, text, static_cast<size_t>(size));
  field[size - 1] = 0;
}

struct TextField {
  char* text;
  int size;
};

TextField teamText(int team, int kind) {
  GameSetupTeam& record = teamRecord(team);
  switch (kind) {
    case 0: return {record.fullName, sizeof(record.fullName)};
    case 1: return {record.name, sizeof(record.name)};
    case 2: return {record.secondName, sizeof(record.secondName)};
    case 3: return {record.abbreviation, sizeof(record.abbreviation)};
    default: return {nullptr, 0};
  }
}

TextField playerText(int team, int which, int player) {
  if (player < 0 || player >= GAMESETUP_TEAM_PLAYERS) return {nullptr, 0};
  GameSetupPlayer& entry = teamRecord(team).players[player];
  switch (which) {
    case 0: return {entry.firstName, sizeof(entry.firstName)};
    case 1: return {entry.lastName, sizeof(entry.lastName)};
    default: return {nullptr, 0};
  }
}

TextField venueText(int which) {
  GameData& data = g_GameSetup.data;
  switch (which) {
    case 0: return {data.arenaName, sizeof(data.arenaName)};
    case 1: return {data.cityName, sizeof(data.cityName)};
    default: return {nullptr, 0};
  }
}

void setText(TextField field, const char* text) {
  if (field.text) copyText(field.text, field.size, text);
}

// The byte of a line-slot position, or null when the list, group or position is out of range.
uint8_t* lineSlot(int list, int team, int group, int position) {
  if (list < 0 || list >= LINESLOT_LISTS) return nullptr;
  const LineSlotShape& shape = kLineSlots[list];
  if (group < 0 || group >= shape.groups || position < 0 || position >= shape.positions) return nullptr;
  return teamBytes(team) + shape.offset + group * shape.positions + position;
}

SetupField lineOptionField(int kind) {
  if (kind < 0 || kind >= GAMETEAMS_LINE_KINDS) return SetupField{};
  const uint16_t word = kind < 10 ? offsetof(GameSetupTeam, lineWordA) : offsetof(GameSetupTeam, lineWordB);
  const uint8_t first = static_cast<uint8_t>(3 * (kind % 10));
  return Bits(word, first, static_cast<uint8_t>(first + 2));
}

}  // namespace

LineSlotShape LINESLOT_Shape(int list) {
  return list >= 0 && list < LINESLOT_LISTS ? kLineSlots[list] : LineSlotShape{0, 0, 0};
}

void GAMEEXEC_PostEvent(uint16_t event) {
  EventNode* node = EVMGR_post(event, false);
  if (!node) return;
  const int32_t argument = 1;
  node->SetData(&argument, sizeof(argument));
}

void CGameExecutor::ResetSetup() {
  GAMESETUP_Reset(&g_GameSetup);
  ready = 0;
}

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

void CGameExecutor::Execute() { TEAMNAMES_Prepare(); }

int32_t CGameExecutor::GetRuleOption(int type) {
  return SETUPFIELD_Read(block(), SETUPFIELD_Lookup(kRules, type));
}

void CGameExecutor::SetRuleOption(int type, int32_t value) {
  SETUPFIELD_Write(block(), SETUPFIELD_Lookup(kRules, type), value);
}

int32_t CGameExecutor::GetSlider(int index) { return SETUPFIELD_Read(block(), sliderField(index)); }

void CGameExecutor::SetSlider(int index, int32_t value) {
  if (value > kSliderMaximum) value = kSliderMaximum;
  if (value < 0) value = 0;
  SETUPFIELD_Write(block(), sliderField(index), value);
}

const char* CGameExecutor::GetVenueText(int which) { return venueText(which).text; }

void CGameExecutor::SetVenueText(int which, const char* text) { setText(venueText(which), text); }

int32_t CGameExecutor::GetByteOption(int32_t index) {
  const uint32_t bits = static_cast<uint32_t>(index);
  if (bits > 22) return static_cast<int32_t>(bits & ~0xFFu);
  return static_cast<int32_t>((bits & ~0xFFu) | g_GameSetup.data.byteOptions[bits]);
}

void CGameExecutor::SetByteOption(int32_t index, int32_t value) {
  if (index >= 0 && index <= 22) g_GameSetup.data.byteOptions[index] = static_cast<uint8_t>(value);
}

float CGameExecutor::GetFloatOption() { return g_GameSetup.data.floatOption; }

void CGameExecutor::SetFloatOption(float value) { g_GameSetup.data.floatOption = value; }

int32_t CGameExecutor::GetOption16() { return g_GameSetup.data.option16; }

void CGameExecutor::SetOption16(int32_t value) { g_GameSetup.data.option16 = static_cast<int16_t>(value); }

int32_t CGameExecutor::GetCityPicture() { return g_GameSetup.data.cityPicture; }

void CGameExecutor::SetCityPicture(int32_t value) { g_GameSetup.data.cityPicture = static_cast<uint16_t>(value); }

int32_t CGameExecutor::GetTeamOption(int team, int kind) {
  if (kind < 0 || kind >= GAMETEAMS_TEAM_KINDS) return 0;
  const TeamOption& option = kTeamOptions[kind];
  switch (option.area) {
    case TeamArea::Record: return SETUPFIELD_Read(teamBytes(team), option.field);
    case TeamArea::Settings:
      return SETUPFIELD_Read(reinterpret_cast<const uint8_t*>(&g_GameSetup.data.teamSettings[side(team)]),
                             option.field);
    case TeamArea::Choice: return side(team) ? g_GameSetup.data.awayTeamChoice : g_GameSetup.data.homeTeamChoice;
    case TeamArea::Own: return ownValue;
    case TeamArea::None: break;
  }
  return 0;
}

void CGameExecutor::SetTeamOption(int team, int kind, int32_t value) {
  if (kind < 0 || kind >= GAMETEAMS_TEAM_KINDS) return;
  const TeamOption& option = kTeamOptions[kind];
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
  return SETUPFIELD_Read(teamBytes(team), lineOptionField(kind));
}

void CGameExecutor::SetLineOption(int team, int kind, int32_t value) {
  SETUPFIELD_Write(teamBytes(team), lineOptionField(kind), value);
}

const char* CGameExecutor::GetTeamText(int team, int kind) { return teamText(team, kind).text; }

void CGameExecutor::SetTeamText(int team, int kind, const char* text) { setText(teamText(team, kind), text); }

int32_t CGameExecutor::GetPlayerOption(int team, int kind, int player) {
  return readPlayer(team, player, SETUPFIELD_Lookup(kPlayerOptions, kind));
}

void CGameExecutor::SetPlayerOption(int team, int kind, int player, int32_t value) {
  writePlayer(team, player, SETUPFIELD_Lookup(kPlayerOptions, kind), value);
}

const char* CGameExecutor::GetPlayerText(int team, int which, int player) {
  return playerText(team, which, player).text;
}

void CGameExecutor::SetPlayerText(int team, int which, int player, const char* text) {
  setText(playerText(team, which, player), text);
}

int32_t CGameExecutor::GetPlayerRating(int team, int kind, int player) {
  return readPlayer(team, player, SETUPFIELD_Lookup(kRatings, kind));
}

void CGameExecutor::SetPlayerRating(int team, int kind, int player, int32_t value) {
  writePlayer(team, player, SETUPFIELD_Lookup(kRatings, kind), value);
}

int32_t CGameExecutor::GetPlayerTrait(int team, int kind, int player) {
  return readPlayer(team, player, SETUPFIELD_Lookup(kTraits, kind));
}

void CGameExecutor::SetPlayerTrait(int team, int kind, int player, int32_t value) {
  writePlayer(team, player, SETUPFIELD_Lookup(kTraits, kind), value);
}

int32_t CGameExecutor::GetLineSlot(int list, int team, int group, int position) {
  const uint8_t* slot = lineSlot(list, team, group, position);
  return slot ? *slot : 0;
}

void CGameExecutor::SetLineSlot(int list, int team, int group, int position, int32_t value) {
  if (uint8_t* slot = lineSlot(list, team, group, position)) *slot = static_cast<uint8_t>(value);
}

void CGameExecutor::MarkDuplicateNames(int team) {
  GameSetupPlayer* players = teamRecord(team).players;
  for (int i = 0; i < GAMESETUP_TEAM_PLAYERS; ++i) players[i].word &= ~GAMESETUP_DUPLICATE_NAME_BIT;
  for (int i = 0; i < GAMESETUP_TEAM_PLAYERS; ++i)
    for (int j = i + 1; j < GAMESETUP_TEAM_PLAYERS; ++j)
      if (std::strncmp(players[i].lastName, players[j].lastName, sizeof(players[i].lastName)) == 0) {
        players[i].word |= GAMESETUP_DUPLICATE_NAME_BIT;
        players[j].word |= GAMESETUP_DUPLICATE_NAME_BIT;
      }
}

void CGameExecutorType1::Execute() {
  CGameExecutor::Execute();
  QuickSim_PlayGame(this);
  GetStats()->SetStatus(0);
}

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
  if (kind == 0) GAMEEXEC_PostEvent(side(team) ? GAMEEXEC_EVENT_AWAY_TEAM : GAMEEXEC_EVENT_HOME_TEAM);
}

void CGameExecutorType2::MarkDuplicateNames(int team) {
  CGameExecutor::MarkDuplicateNames(team);
  GAMEEXEC_PostEvent(side(team) ? GAMEEXEC_EVENT_AWAY_NAMES : GAMEEXEC_EVENT_HOME_NAMES);
}
