/*
 * Turns a league's team into a flat record and copies such a record into one side of the set-up
 * record. NetSetup_BuildTeamRecord gives the league a setter, and the league's calls on it become
 * writes at places that the SETUPLAYOUT functions look up by kind. NetSetup_FillTeamBlock needs no
 * league, just a finished record. The record's team bytes share the block's layout, so filling is
 * mostly copying at equal offsets.
 */
#include "net/play/team_record.h"

#include <cstring>

#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/setup_layout.h"
#include "cmn/league/league_holder.h"
#include "net/play/setup_record.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kFlagKind = 10;
constexpr int kWord12 = 12;
constexpr int kWord16 = 16;
// The block's team data: bytes 0..99 and 100..164 (the line tables).
constexpr int kTeamDataBytes = 165;

IGameExecutor* activeExecutor() {
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  return manager ? manager->GetExecutor() : nullptr;
}

League* currentLeague() {
  LeagueHolder* holder = League_GetCurrent();
  return holder ? holder->league : nullptr;
}

}  // namespace

uint8_t* TeamRecordSetter::entry(int player) {
  // Null tells the option, rating and trait setters to drop the write.
  if (player < 0 || player >= GAMESETUP_TEAM_PLAYERS) return nullptr;
  return record->team + offsetof(GameSetupTeam, players) + player * GAMESETUP_PLAYER_BYTES;
}

void TeamRecordSetter::SetTeamOption(int, int kind, int32_t value) {
  // The Choice place names the team, so it goes to teamId at full width; an area that is neither
  // Choice nor Record fails both tests and is dropped.
  const TeamOptionPlace place = SETUPLAYOUT_TeamOption(kind);
  if (place.area == TeamArea::Choice) record->teamId = value;
  if (place.area == TeamArea::Record) SETUPFIELD_Write(record->team, place.field, value);
}

void TeamRecordSetter::SetLineOption(int, int kind, int32_t value) {
  SETUPFIELD_Write(record->team, SETUPLAYOUT_LineOptionField(kind), value);
}

void TeamRecordSetter::SetTeamText(int, int kind, const char* text) {
  SETUPTEXT_Write(record->team, SETUPLAYOUT_TeamText(kind), text);
}

void TeamRecordSetter::SetPlayerOption(int, int kind, int player, int32_t value) {
  if (uint8_t* at = entry(player)) SETUPFIELD_Write(at, SETUPLAYOUT_PlayerField(kind), value);
}

void TeamRecordSetter::SetPlayerText(int, int which, int player, const char* text) {
  SETUPTEXT_Write(entry(player), SETUPLAYOUT_PlayerText(which), text);
}

void TeamRecordSetter::SetPlayerRating(int, int kind, int player, int32_t value) {
  if (uint8_t* at = entry(player)) SETUPFIELD_Write(at, SETUPLAYOUT_RatingField(kind), value);
}

void TeamRecordSetter::SetPlayerTrait(int, int kind, int player, int32_t value) {
  if (uint8_t* at = entry(player)) SETUPFIELD_Write(at, SETUPLAYOUT_TraitField(kind), value);
}

void TeamRecordSetter::SetLineSlot(int list, int, int group, int position, int32_t value) {
  const int offset = SETUPLAYOUT_LineSlotOffset(list, group, position);
  if (offset >= 0) record->team[offset] = static_cast<uint8_t>(value);
}

void TeamRecordSetter::MarkDuplicateNames(int) { SETUPLAYOUT_MarkDuplicateNames(entry(0)); }

bool NetSetup_BuildTeamRecord(int32_t teamId, int32_t peer, NetTeamRecord* out) {
  League* league = currentLeague();
  if (!out || !league || !activeExecutor()) {
    PRINT_print(PRINT_SETUP, "NetSetup_BuildTeamRecord - no league or no executor, team %d not built\n", teamId);
    return false;
  }
  // Cleared before the load, so a field the league does not set reads 0; peer has to be stored
  // after this. teamId comes from the setter's Choice option, not from the argument.
  std::memset(out, 0, sizeof(*out));
  TeamRecordSetter setter(out);
  league->LoadTeamIntoGame(&setter, -1, teamId);
  out->peer = peer;
  out->value1696 = 0;
  out->value1698 = 0;
  out->refusal = 0;
  return true;
}

bool NetSetup_BuildTeamRecordUnlessSkipped(int32_t teamId, int32_t peer, NetTeamRecord* out, bool skip) {
  if (skip) return true;
  return NetSetup_BuildTeamRecord(teamId, peer, out);
}

bool NetSetup_FillTeamBlock(GameData* record, int side, const NetTeamRecord* team) {
  if (!record || !team || (side != 0 && side != 1)) return false;
  (side ? record->awayTeamChoice : record->homeTeamChoice) = static_cast<uint8_t>(team->teamId);
  uint8_t* block = reinterpret_cast<uint8_t*>(&record->teams[side]);
  // Players start at 184 - 16 = 168, so the block's bytes 165 to 167 lie between the two copies
  // and keep their old content.
  std::memcpy(block, team->team, kTeamDataBytes);
  std::memcpy(block + offsetof(GameSetupTeam, players), team->team + offsetof(GameSetupTeam, players),
              NETTEAM_BLOCK_BYTES - offsetof(GameSetupTeam, players));
  std::memcpy(block + 1696, &team->value1696, 2);
  std::memcpy(block + 1698, &team->value1698, 2);
  std::memcpy(block + 1700, &team->refusal, 2);
  uint8_t* teamRule = reinterpret_cast<uint8_t*>(&record->teamSettings[side]);
  const SetupField jersey = SETUPLAYOUT_TeamOption(TEAMRULE_JERSEY).field;
  IGameExecutor* executor = activeExecutor();
  // Normally home gets jersey 0 and away 1; with the option at 1 home gets 1 and away 0. Without
  // an executor the normal order holds.
  if (executor && executor->GetTeams()->GetTeamOption(0, kFlagKind) == 1) {
    SETUPFIELD_Write(teamRule, jersey, side == 0 ? 1 : 0);
    // Both words are read from the team record, not the block, so the first copy cannot spoil the
    // second.
    std::memcpy(block + kWord12, team->team + kWord16, 4);
    std::memcpy(block + kWord16, team->team + kWord12, 4);
  } else {
    SETUPFIELD_Write(teamRule, jersey, side);
  }
  const uint8_t gameType = NETSETUP_GameType(record);
  // The block is already filled at this point, whatever the answer is.
  if (gameType >= 1 && gameType <= 8) return team->refusal == 0;
  return true;
}
