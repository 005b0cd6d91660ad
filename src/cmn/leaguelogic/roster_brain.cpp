/*
 * Gives access to a team's roster through a RosterBlock shared by every RosterBrain of that team.
 * Blocks sit in one linked list and are reference counted: the constructor takes a reference, the
 * destructor drops it, and the last one frees the block. Most edits change only this shared
 * memory, so other brains of the team see them at once, but they reach the league tables through
 * Save. A reload rereads the tables and discards what was not saved. Ratings are worked out on
 * request from the stored elements, modifiers, condition and franchise upgrades.
 */
#include "cmn/leaguelogic/roster_brain.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_player_contracts.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_roster_writer.h"
#include "cmn/league/records/league_team_links.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/player_morale.h"
#include "cmn/leaguelogic/player_rating_adjustment.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "platform/runtime/print.h"
#include "platform/text/str.h"

namespace {

// Read mode 2 reads every roster row, dressed or not.
constexpr int32_t READ_ALL_ROWS = 2;
constexpr int32_t READ_MODE_CREATED = 1;
constexpr int32_t LAST_AVAILABLE_STATUS = 5;
// A draft pick whose player field holds this value has not been used yet.
constexpr int32_t UNUSED_PICK = 255;
// Morale is stored as an offset from 100, so a stored -20 means 80.
constexpr int32_t MORALE_OFFSET = 100;
constexpr int32_t MORALE_FLOOR = 50;
// An even step back, so a wrapped jersey number stays odd or even.
constexpr int32_t JERSEY_WRAP = 98;
constexpr int32_t JERSEY_UPWARD_UP_TO = 50;
constexpr int32_t MIN_SKATERS_KEPT = 18;
constexpr int32_t MIN_GOALIES_KEPT = 3;

RosterBlockList blocks;

void appendBlock(RosterBlock* block) {
  block->previous = blocks.last;
  block->next = nullptr;
  if (blocks.last)
    blocks.last->next = block;
  else
    blocks.first = block;
  blocks.last = block;
  ++blocks.count;
}

// Each side patches either the neighbour's link or, at an end of the list, the list's own pointer.
// The block itself is not freed.
void unlinkBlock(RosterBlock* block) {
  (block->previous ? block->previous->next : blocks.first) = block->next;
  (block->next ? block->next->previous : blocks.last) = block->previous;
  --blocks.count;
}

// Zeroes the block from the read mode through the line rows and reads the
// team's roster rows and players into it.
void readRoster(RosterBlock* block) {
  // The whole row set is cleared first, so the selection has to be set after it and before the
  // read.
  block->roster = LeagueTeamRoster{};
  block->roster.selection = READ_ALL_ROWS;
  LeagueRosterInfoReader().ReadRoster(block->teamId, &block->roster);
  block->playerCount = block->skaterCount = block->goalieCount = 0;
  LeaguePlayerInfoReader players;
  // Stops at the array size, so the block's playerCount tells how many records were really read.
  for (int32_t row = 0; row < block->roster.playerCount && row < ROSTER_MAX_PLAYERS; ++row) {
    LeaguePlayerRecord& record = block->players[row];
    record = LeaguePlayerRecord{};
    players.ReadPlayer(block->roster.playerIndex[row], &record);
    ++block->playerCount;
    if (record.position == LEAGUE_POSITION_GOALIE)
      block->goalies[block->goalieCount++] = row;
    else
      block->skaters[block->skaterCount++] = row;
  }
  // In a franchise this also rereads the GM record, so unsaved changes to that are lost as well.
  RosterBrain_LoadDraftPicks(block);
}

}  // namespace

// Without an active league the answer is the created-data type, so callers never see a null
// league.
int32_t RosterBrain_CurrentLeagueType() {
  const LeagueHolder* holder = League_GetCurrent();
  if (!holder || !holder->league || !League_IsActive()) return LEAGUE_TYPE_CREATED_DATA;
  return holder->league->GetLeagueType();
}

const RosterBlockList& RosterBrain_Blocks() { return blocks; }

// A hit takes a reference for the caller, who must give it back with RosterBrain_ReleaseBlock.
RosterBlock* RosterBrain_FindCachedRoster(int32_t team) {
  for (RosterBlock* block = blocks.first; block; block = block->next)
    if (block->teamId == team) {
      ++block->referenceCount;
      return block;
    }
  return nullptr;
}

void RosterBrain_ReleaseBlock(int32_t team) {
  for (RosterBlock* block = blocks.first; block; block = block->next)
    if (block->teamId == team) {
      // The last release deletes the block without saving it.
      if (--block->referenceCount > 0) return;
      unlinkBlock(block);
      delete block;
      // Must leave here: the loop's step would read the next link of a deleted block.
      return;
    }
}

// Does not look for an existing block, so callers check the cache first; otherwise one team would
// have two. The new block starts with the caller's reference already counted.
RosterBlock* RosterBrain_LoadRoster(int32_t team) {
  RosterBlock* block = new (std::nothrow) RosterBlock;
  if (!block) {
    PRINT_print(PRINT_GENERAL, "RosterBrain_LoadRoster - no room for the roster of team %d\n", int(team));
    return nullptr;
  }
  block->teamId = team;
  block->referenceCount = 1;
  block->roster.selection = READ_MODE_CREATED;
  appendBlock(block);
  readRoster(block);
  return block;
}

void RosterBrain_LoadDraftPicks(RosterBlock* block) {
  if (!block) return;
  // Cleared before the league check, so outside a franchise the list ends up empty.
  block->draftPicks.clear();
  if (RosterBrain_CurrentLeagueType() != LEAGUE_TYPE_FRANCHISE) return;
  LeagueGMInfoReader().ReadGM(block->teamId, &block->gm);
  LeagueRosterInfoReader picks;
  picks.ReadDraftPicksOwnedBy(block->teamId);
  for (int32_t i = 0; i < picks.DraftPickCount(); ++i) {
    LeagueDraftPick pick{};
    picks.GetDraftPick(i, &pick);
    if (pick.player == UNUSED_PICK) block->draftPicks.push_back({int32_t(pick.index), pick.player, pick.team, pick.round});
  }
}

// Updates a cached copy only: nothing is written, and a team that is not cached is left alone.
void RosterBrain_SetCachedGM(const LeagueGMRecord& record) {
  for (RosterBlock* block = blocks.first; block; block = block->next)
    if (block->teamId == record.index) block->gm = record;
}

// Rereads the GM record of every cached team too, since loading the picks does that in a
// franchise.
void RosterBrain_RefreshAllDraftPicks() {
  for (RosterBlock* block = blocks.first; block; block = block->next) RosterBrain_LoadDraftPicks(block);
}

// Takes one reference either way: a cache hit adds one and a load starts at one. The league type
// is fixed here and does not follow later changes. block stays null if the load failed, which the
// accessors allow for.
RosterBrain::RosterBrain(int32_t team) : RatedRoster(team), leagueType(RosterBrain_CurrentLeagueType()) {
  block = RosterBrain_FindCachedRoster(team);
  if (!block) block = RosterBrain_LoadRoster(team);
  if (block && leagueType == LEAGUE_TYPE_FRANCHISE) RefreshPlaysToday();
}

RosterBrain::~RosterBrain() {
  if (block) RosterBrain_ReleaseBlock(teamId);
}

// Needs a block and a current league; the constructor calls it only for a franchise, which implies
// both.
void RosterBrain::RefreshPlaysToday() {
  const League* league = League_GetCurrent()->league;
  // The search runs once per league day for each block; later brains of the team reuse the result.
  if (block->leagueDate == league->currentDay) return;
  block->playsToday = 0;
  LeagueGameReader games;
  games.FindGamesOnDay(league->currentDay);
  for (int32_t i = 0; i < games.Count(); ++i) {
    LeagueGameRecord game;
    if (!games.GetGame(i, &game)) continue;
    // Copied before the team test, so todaysGame may hold another team's game. Read it only when
    // playsToday is set.
    block->todaysGame = game;
    if (game.home == teamId || game.away == teamId) {
      block->playsToday = 1;
      break;
    }
  }
  block->leagueDate = league->currentDay;
}

bool RosterBrain::InRoster(int32_t pos) const { return block && pos >= 0 && pos < block->playerCount; }

// Returns true when the caller must stop, and logs the caller's name. Queries use InRoster or
// Record instead, which stay silent.
bool RosterBrain::Refuse(const char* caller, int32_t pos) const {
  if (InRoster(pos)) return false;
  PRINT_print(PRINT_GENERAL, "%s - position %d is outside the roster of team %d\n", caller, int(pos), int(teamId));
  return true;
}

// The pointer leads into the shared block, so after a removal or a reload it may show another
// player.
const LeaguePlayerRecord* RosterBrain::Record(int32_t pos) const { return InRoster(pos) ? &block->players[pos] : nullptr; }

int32_t RosterBrain::GetPlayerCount() const { return block ? block->playerCount : 0; }

bool RosterBrain::IsJerseyUsed(int32_t number) const {
  for (int32_t pos = 0; pos < GetPlayerCount(); ++pos)
    if (block->roster.jersey[pos] == number) return true;
  return false;
}

// Condition kinds 0 to 5 may play; a position outside the roster counts as unavailable.
bool RosterBrain::IsAvailable(int32_t pos) const {
  const LeaguePlayerRecord* r = Record(pos);
  return r && r->conditionKind >= 0 && r->conditionKind <= LAST_AVAILABLE_STATUS;
}

bool RosterBrain::IsAlternateCaptain(int32_t pos) const { return InRoster(pos) && block->roster.captaincy[pos][1]; }
bool RosterBrain::IsCaptain(int32_t pos) const { return InRoster(pos) && block->roster.captaincy[pos][0]; }
bool RosterBrain::IsCreatedPlayer(int32_t pos) const {
  const LeaguePlayerRecord* r = Record(pos);
  return r && r->source == LEAGUE_TABLE_CREATED;
}
bool RosterBrain::IsDressed(int32_t pos) const { return InRoster(pos) && block->roster.dressed[pos]; }
bool RosterBrain::IsFeatured(int32_t pos) const {
  const LeaguePlayerRecord* r = Record(pos);
  return r && r->featured;
}

// Returns the first dressed player who holds the slot's flag. A flag left on an undressed player
// is ignored, so the slot then reads as empty.
int32_t RosterBrain::GetLineEntry(int32_t kind, int32_t slot) const {
  const int32_t flag = LineSlot_FlagIndex(kind, slot);
  if (flag < 0) return -1;
  for (int32_t pos = 0; pos < GetPlayerCount(); ++pos)
    if (block->roster.lines[pos][flag] && block->roster.dressed[pos]) return pos;
  return -1;
}

int32_t RosterBrain::GetPlayerId(int32_t pos) const { return InRoster(pos) ? block->roster.playerIndex[pos] : -1; }
int32_t RosterBrain::GetPosition(int32_t pos) const {
  const LeaguePlayerRecord* r = Record(pos);
  return r ? r->position : -1;
}
int32_t RosterBrain::GetJersey(int32_t pos) const { return InRoster(pos) ? block->roster.jersey[pos] : -1; }
int32_t RosterBrain::GetArtId(int32_t pos) const {
  const LeaguePlayerRecord* r = Record(pos);
  return r ? r->art : -1;
}
int32_t RosterBrain::GetStatus(int32_t pos) const {
  const LeaguePlayerRecord* r = Record(pos);
  return r ? r->conditionKind : -1;
}

// Kinds 0 to 3 are the stored modifiers. Kind 4 turns the morale offset back into its full value,
// so -20 is looked up as 80.
int32_t RosterBrain::GetModifier(int32_t pos, int32_t which) const {
  const LeaguePlayerRecord* r = Record(pos);
  if (!r) return 0;
  if (which >= 0 && which < 4) return r->modifiers[which];
  if (which == 4) return PlayerMorale::Modifier(r->morale + MORALE_OFFSET);
  return 0;
}

// Leaves out untouched for a position outside the roster, so the caller should set it beforehand.
void RosterBrain::GetLastName(int32_t pos, char* out, size_t capacity) const {
  if (const LeaguePlayerRecord* r = Record(pos)) STR_copy(out, capacity, r->lastName, sizeof r->lastName);
}

void RosterBrain::GetFirstName(int32_t pos, char* out, size_t capacity) const {
  if (const LeaguePlayerRecord* r = Record(pos)) STR_copy(out, capacity, r->firstName, sizeof r->firstName);
}

// Like the setters that follow, this changes the cached block only and needs a Save to last.
bool RosterBrain::SetAlternateFlag(int32_t pos, int32_t value) {
  if (Refuse("RosterBrain::SetAlternateFlag", pos)) return false;
  block->roster.captaincy[pos][1] = value != 0;
  return true;
}

bool RosterBrain::SetCaptainFlag(int32_t pos, int32_t value) {
  if (Refuse("RosterBrain::SetCaptainFlag", pos)) return false;
  block->roster.captaincy[pos][0] = value != 0;
  return true;
}

bool RosterBrain::SetDressed(int32_t pos, int32_t value) {
  if (Refuse("RosterBrain::SetDressed", pos)) return false;
  block->roster.dressed[pos] = uint8_t(value != 0);
  return true;
}

bool RosterBrain::SetFeatured(int32_t pos, int32_t value) {
  if (Refuse("RosterBrain::SetFeatured", pos)) return false;
  block->players[pos].featured = int8_t(value != 0);
  return true;
}

// Writes the roster row and the player record together so the two agree. It does not check whether
// the number is taken.
bool RosterBrain::SetJersey(int32_t pos, int32_t value) {
  if (Refuse("RosterBrain::SetJersey", pos)) return false;
  block->roster.jersey[pos] = uint8_t(value);
  block->players[pos].jersey = int8_t(value);
  return true;
}

bool RosterBrain::SetRookieFlag(int32_t pos, int32_t value) {
  if (Refuse("RosterBrain::SetRookieFlag", pos)) return false;
  block->players[pos].rookie = int8_t(value);
  return true;
}

// Only adds a flag. A player already in the slot keeps his, and GetLineEntry would return
// whichever dressed one comes first, so clear or move the slot to replace him.
bool RosterBrain::SetLineEntry(int32_t kind, int32_t slot, int32_t pos) {
  const int32_t flag = LineSlot_FlagIndex(kind, slot);
  if (flag < 0) {
    PRINT_print(PRINT_GENERAL, "RosterBrain::SetLineEntry - no slot %d of kind %d\n", int(slot), int(kind));
    return false;
  }
  // An empty line table entry sets no flag.
  if (pos == LINE_EMPTY) return true;
  if (Refuse("RosterBrain::SetLineEntry", pos)) return false;
  block->roster.lines[pos][flag] = 1;
  return true;
}

bool RosterBrain::ClearLineSlot(int32_t kind, int32_t slot) {
  const int32_t flag = LineSlot_FlagIndex(kind, slot);
  if (flag < 0 || !block) {
    PRINT_print(PRINT_GENERAL, "RosterBrain::ClearLineSlot - no slot %d of kind %d\n", int(slot), int(kind));
    return false;
  }
  // Clears the flag in every row of the array, including rows past the current players.
  for (auto& row : block->roster.lines) row[flag] = 0;
  return true;
}

bool RosterBrain::MoveLineSlot(int32_t kind, int32_t slot, int32_t from, int32_t to) {
  const int32_t flag = LineSlot_FlagIndex(kind, slot);
  if (flag < 0) {
    PRINT_print(PRINT_GENERAL, "RosterBrain::MoveLineSlot - no slot %d of kind %d\n", int(slot), int(kind));
    return false;
  }
  if (Refuse("RosterBrain::MoveLineSlot", from) || Refuse("RosterBrain::MoveLineSlot", to)) return false;
  // Clearing before setting keeps the flag when from and to are the same position.
  block->roster.lines[from][flag] = 0;
  block->roster.lines[to][flag] = 1;
  return true;
}

void RosterBrain::ClearAllLines() {
  if (!block) return;
  for (auto& row : block->roster.lines) std::fill(std::begin(row), std::end(row), uint8_t(0));
}

int32_t RosterBrain::CountAtPosition(int32_t position) const {
  int32_t count = 0;
  for (int32_t pos = 0; pos < GetPlayerCount(); ++pos) count += GetPosition(pos) == position;
  return count;
}

int32_t RosterBrain::CountDressedAtPosition(int32_t position) const {
  int32_t count = 0;
  for (int32_t pos = 0; pos < GetPlayerCount(); ++pos) count += GetPosition(pos) == position && IsDressed(pos);
  return count;
}

int32_t RosterBrain::FindPositionById(int32_t player) const {
  for (int32_t pos = 0; pos < GetPlayerCount(); ++pos)
    if (block->roster.playerIndex[pos] == player) return pos;
  return -1;
}

// An undressed player is on no line, whatever flags his row still holds.
bool RosterBrain::IsOnLine(int32_t kind, int32_t pos) const {
  if (!InRoster(pos) || !IsDressed(pos)) return false;
  for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot)
    if (block->roster.lines[pos][LineSlot_FlagIndex(kind, slot)]) return true;
  return false;
}

// Rewrites the flag of every player, so there is at most one captain; a position outside the
// roster leaves none.
void RosterBrain::SetCaptain(int32_t pos) {
  for (int32_t p = 0; p < GetPlayerCount(); ++p) block->roster.captaincy[p][0] = p == pos;
}

// Replaces the whole set; pass -1 for an alternate who does not exist.
void RosterBrain::SetAlternateCaptains(int32_t a, int32_t b) {
  for (int32_t p = 0; p < GetPlayerCount(); ++p) block->roster.captaincy[p][1] = p == a || p == b;
}

// Returns 0 when nobody is captain, the same as for a captain in the first row; IsCaptain tells
// the two apart.
int32_t RosterBrain::FindCaptain() const {
  for (int32_t p = 0; p < GetPlayerCount(); ++p)
    if (IsCaptain(p)) return p;
  return 0;
}

// Takes the first two in roster order and gives -1 for a missing one. Either pointer may be null.
void RosterBrain::FindAlternateCaptains(int32_t* a, int32_t* b) const {
  int32_t found[2] = {-1, -1};
  int32_t n = 0;
  for (int32_t p = 0; p < GetPlayerCount() && n < 2; ++p)
    if (IsAlternateCaptain(p)) found[n++] = p;
  if (a) *a = found[0];
  if (b) *b = found[1];
}

// The skater and goalie lists hold positions, so they go stale whenever rows shift. The caller
// must have a block.
void RosterBrain::RebuildIndexLists() {
  block->skaterCount = block->goalieCount = 0;
  for (int32_t pos = 0; pos < block->playerCount; ++pos) {
    if (block->players[pos].position == LEAGUE_POSITION_GOALIE)
      block->goalies[block->goalieCount++] = pos;
    else
      block->skaters[block->skaterCount++] = pos;
  }
}

// Appends the player undressed, without lines or a captaincy, and in memory only. Being last, he
// leaves the other positions unchanged.
bool RosterBrain::AddPlayer(int32_t id) {
  if (!block || block->roster.playerCount >= ROSTER_MAX_PLAYERS) return false;
  const int32_t row = block->roster.playerCount;
  LeaguePlayerRecord& record = block->players[row];
  record = LeaguePlayerRecord{};
  LeaguePlayerInfoReader().ReadPlayer(id, &record);
  LeagueTeamRoster& roster = block->roster;
  roster.playerIndex[row] = int16_t(id);
  roster.dressed[row] = 0;
  roster.captaincy[row][0] = roster.captaincy[row][1] = 0;
  std::fill(std::begin(roster.lines[row]), std::end(roster.lines[row]), uint8_t(0));
  // Taken from his record as it is, so it may repeat a teammate's number until FixDuplicateJerseys
  // runs.
  roster.jersey[row] = uint8_t(record.jersey);
  ++roster.playerCount;
  ++block->playerCount;
  if (record.position == LEAGUE_POSITION_GOALIE)
    block->goalies[block->goalieCount++] = row;
  else
    block->skaters[block->skaterCount++] = row;
  return true;
}

// Deletes the table row first, so a refused write leaves the cached roster as it was, then closes
// the gap in memory.
bool RosterBrain::RemovePlayer(int32_t pos) {
  if (Refuse("RosterBrain::RemovePlayer", pos)) return false;
  if (!LeagueRosterWriter().RemovePlayer(teamId, pos, block->roster)) {
    lastError = ROSTER_ERROR_WRITE_REFUSED;
    PRINT_print(PRINT_GENERAL, "RosterBrain::RemovePlayer - the roster row of position %d was not deleted\n", int(pos));
    return false;
  }
  LeagueTeamRoster& roster = block->roster;
  // Everyone after pos moves down one, so positions a caller holds beyond it are out of date. Each
  // per-player array must move in step, or flags and jerseys would pass to the wrong player.
  for (int32_t p = pos; p + 1 < block->playerCount; ++p) {
    block->players[p] = block->players[p + 1];
    roster.playerIndex[p] = roster.playerIndex[p + 1];
    roster.dressed[p] = roster.dressed[p + 1];
    roster.jersey[p] = roster.jersey[p + 1];
    roster.captaincy[p][0] = roster.captaincy[p + 1][0];
    roster.captaincy[p][1] = roster.captaincy[p + 1][1];
    std::memcpy(roster.lines[p], roster.lines[p + 1], LINE_ROW_FLAGS);
  }
  --block->playerCount;
  --roster.playerCount;
  RebuildIndexLists();
  return true;
}

// A check that changes nothing but lastError, which names the group that is too small.
bool RosterBrain::CanRemovePlayer(int32_t pos) {
  lastError = ROSTER_ERROR_NONE;
  if (Refuse("RosterBrain::CanRemovePlayer", pos)) return false;
  const bool goalie = GetPosition(pos) == LEAGUE_POSITION_GOALIE;
  const int32_t* list = goalie ? block->goalies : block->skaters;
  const int32_t count = goalie ? block->goalieCount : block->skaterCount;
  int32_t available = 0;
  // Only players fit to play count toward the minimum, so injuries can block a removal on a full
  // roster.
  for (int32_t i = 0; i < count; ++i) available += IsAvailable(list[i]);
  if (goalie && available < MIN_GOALIES_KEPT) {
    lastError = ROSTER_ERROR_TOO_FEW_GOALIES;
    return false;
  }
  if (!goalie && available <= MIN_SKATERS_KEPT) {
    lastError = ROSTER_ERROR_TOO_FEW_SKATERS;
    return false;
  }
  return true;
}

bool RosterBrain::RemovePlayerChecked(int32_t pos) { return CanRemovePlayer(pos) && RemovePlayer(pos); }

// Unlike RemovePlayer, this rereads the roster from the tables after the deletion instead of
// shifting the rows in memory.
bool RosterBrain::ReleasePlayer(int32_t pos) {
  lastError = ROSTER_ERROR_NONE;
  if (Refuse("RosterBrain::ReleasePlayer", pos)) return false;
  // Saved first because the reload below would drop any pending edits.
  if (!Save()) return false;
  if (!LeagueRosterWriter().RemovePlayer(teamId, pos, block->roster)) {
    lastError = ROSTER_ERROR_WRITE_REFUSED;
    PRINT_print(PRINT_GENERAL, "RosterBrain::ReleasePlayer - the roster row of position %d was not deleted\n", int(pos));
    return false;
  }
  LoadRoster();
  return true;
}

// The lines are rebuilt only once the player is gone, so he cannot be placed on them again.
bool RosterBrain::ReleasePlayerAndRebuildLines(int32_t pos) {
  if (!CanRemovePlayer(pos) || !ReleasePlayer(pos)) return false;
  RosterLineBuilder builder(teamId);
  builder.BuildLines();
  builder.ReleaseRoster();
  return true;
}

// duration is stored unchanged as the condition's end; UpdateCondition passes an end day here.
bool RosterBrain::SetStatus(int32_t pos, int32_t status, int32_t duration) {
  if (Refuse("RosterBrain::SetStatus", pos)) return false;
  block->players[pos].conditionKind = int8_t(status);
  block->players[pos].conditionEnd = int16_t(duration);
  return true;
}

// The value is stored without a range check; Retirement_AgePlayer clamps to 0..7 before calling.
bool RosterBrain::SetModifierValue(int32_t pos, int32_t k, int32_t value) {
  if (Refuse("RosterBrain::SetModifierValue", pos)) return false;
  if (k < 0 || k >= 4) {
    PRINT_print(PRINT_GENERAL, "RosterBrain::SetModifierValue - no modifier %d\n", int(k));
    return false;
  }
  block->players[pos].modifiers[k] = int8_t(value);
  return true;
}

// The team's payroll does not follow by itself; UpdatePayroll sums the money again.
bool RosterBrain::SetMoneyAndYears(int32_t pos, int32_t years, int32_t money) {
  if (Refuse("RosterBrain::SetMoneyAndYears", pos)) return false;
  block->players[pos].contractYears = int8_t(years);
  block->players[pos].money = money;
  return true;
}

// Fills out with a copy whose rating elements are the effective ones at the given level, leaving
// the cached record alone.
bool RosterBrain::CopyPlayerInfo(int32_t pos, LeaguePlayerRecord* out, int32_t level) const {
  const LeaguePlayerRecord* r = Record(pos);
  if (!r || !out) return false;
  // The rating kind each element of the copy takes; -1 keeps the record's
  // element, -2 clears it.
  static constexpr int8_t SKATER_KINDS[24] = {0, 1, 8,  2,  9,  10, 11, -1, 5, 12, 14, 18,
                                              -1, -1, 7, 15, 3, 16, 13, 17, 6, 4,  -1, -1};
  static constexpr int8_t GOALIE_KINDS[24] = {0,  1,  2, 6,  7,  9,  10, -2, 11, 12, 8,  13,
                                              5, 22, 14, 3, 4, -2, -2, 20, 15, -1, -1, -1};
  *out = *r;
  const int8_t* kinds = r->position == LEAGUE_POSITION_GOALIE ? GOALIE_KINDS : SKATER_KINDS;
  for (int element = 0; element < 24; ++element) {
    if (kinds[element] == -1) continue;
    out->SetRatingElement(element, kinds[element] == -2 ? 0 : uint8_t(GetRating(pos, kinds[element], level, 1)));
  }
  // Jersey and captaincy come from the roster row, which takes precedence over what the record
  // carried.
  out->jersey = int8_t(block->roster.jersey[pos]);
  out->captainCopy = int8_t(IsCaptain(pos));
  out->alternateCopy = int8_t(IsAlternateCaptain(pos));
  return true;
}

// Wishes up to 50 search upward and higher ones downward, in steps of two. A taken 97 goes to 99,
// wraps to 1 and continues; from 51 the search runs down to 1 and then to 97. If every number of
// that parity were taken, the result would be a used one.
int32_t RosterBrain::NextFreeJersey(int32_t wish) const {
  const bool upward = wish <= JERSEY_UPWARD_UP_TO;
  int32_t number = wish;
  // Each step tries a new number of the same parity; the wrap keeps the parity.
  for (int32_t tries = 0; tries <= JERSEY_WRAP && IsJerseyUsed(number); ++tries) {
    number += upward ? 2 : -2;
    if (upward && number >= 99) number -= JERSEY_WRAP;
    if (!upward && number <= 0) number += JERSEY_WRAP;
  }
  return number;
}

void RosterBrain::FixDuplicateJerseys() {
  for (int32_t i = 0; i < GetPlayerCount(); ++i)
    for (int32_t j = i + 1; j < GetPlayerCount(); ++j) {
      if (block->roster.jersey[i] != block->roster.jersey[j]) continue;
      // The lower rated player changes his number; on a tie it is the earlier one. When that is i,
      // the remaining comparisons use his new number.
      const int32_t loser = GetRating(j, RATING_OVERALL, 0, 1) < GetRating(i, RATING_OVERALL, 0, 1) ? j : i;
      SetJersey(loser, NextFreeJersey(block->roster.jersey[loser]));
    }
}

// Writes the roster rows before the player rows; if the first write is refused the players are not
// written.
bool RosterBrain::Save() {
  if (!block) return false;
  if (!LeagueRosterWriter().ReplaceRoster(teamId, block->roster)) {
    lastError = ROSTER_ERROR_WRITE_REFUSED;
    PRINT_print(PRINT_GENERAL, "RosterBrain::Save - the roster of team %d was not written\n", int(teamId));
    return false;
  }
  return SavePlayers();
}

bool RosterBrain::SavePlayers() {
  if (!block) return false;
  // Outside a league players have no league rows.
  if (!League_IsActive()) return true;
  // One write for the whole roster; a refused write was reported by the writer.
  LeaguePlayerContractWriter::SetLeagueRows({block->players, size_t(block->playerCount)});
  return true;
}

// Every brain of the team sees the reloaded data, so unsaved edits made through another one vanish
// too.
void RosterBrain::LoadRoster() {
  if (block) readRoster(block);
}

bool RosterBrain::SaveAndReload() {
  if (!Save()) return false;
  LoadRoster();
  return true;
}

// Saves the player records only, so unsaved changes to lines, dressing or captaincy are lost in
// the reload.
bool RosterBrain::SavePlayersAndReload() {
  if (!SavePlayers()) return false;
  LoadRoster();
  return true;
}

// Returns the offset form that the record stores: a sum of 80 gives -20, anything below 50 gives
// -50 and anything above 100 gives 0.
int32_t RosterBrain::ComputeMorale(int32_t pos) const {
  const LeaguePlayerRecord* r = Record(pos);
  if (!r) return 0;
  // Built on the first request and kept for later players.
  if (!moraleModel) moraleModel = std::make_unique<PlayerMorale>(*this);
  const int32_t sum = moraleModel->Compute(r->playerIndex, r->overall) + block->gm.mora;
  if (sum < MORALE_FLOOR) return -MORALE_FLOOR;
  if (sum <= MORALE_OFFSET) return sum - MORALE_OFFSET;
  return 0;
}

// Writes each changed player directly, so no Save is needed. Undressed players keep their old
// morale.
bool RosterBrain::UpdateMorale() {
  if (!block || leagueType != LEAGUE_TYPE_FRANCHISE) return false;
  for (int32_t pos = 0; pos < block->playerCount; ++pos) {
    if (!IsDressed(pos)) continue;
    const int32_t morale = ComputeMorale(pos);
    if (morale == block->players[pos].morale) continue;
    block->players[pos].morale = int8_t(morale);
    LeaguePlayerContractWriter::SetModifiers(block->players[pos]);
  }
  return true;
}

// The cached total is updated before the write and stays updated even if the write is refused.
bool RosterBrain::UpdatePayroll() {
  if (!block || leagueType != LEAGUE_TYPE_FRANCHISE) return false;
  uint32_t sum = 0;
  for (int32_t pos = 0; pos < block->playerCount; ++pos) sum += uint32_t(block->players[pos].money);
  block->gm.sala = sum;
  if (!LeagueGMWriter().WriteGM(block->gm)) {
    lastError = ROSTER_ERROR_WRITE_REFUSED;
    return false;
  }
  return true;
}

void RosterBrain::UpdateCondition(int32_t position, int32_t kind, int32_t endDay) {
  SetStatus(position, kind, endDay);
}

// Despite the general name this is the medical upgrade level, held inside the table range; outside
// a franchise it is 0.
int32_t RosterBrain::TeamValue() const {
  if (leagueType != LEAGUE_TYPE_FRANCHISE || !block) return 0;
  return std::clamp(block->gm.upgrades[UPGRADE_MEDICAL], 0, LEAGUE_UPGRADE_LEVELS - 1);
}

// Gives 0 for a position outside the roster, where GetStatus gives -1.
int32_t RosterBrain::ConditionKind(int32_t position) const { return InRoster(position) ? GetStatus(position) : 0; }

// The levels build on each other: from 1 the modifiers, morale and franchise effects are added,
// from 2 the condition as well. The sum is not clamped here.
int32_t RosterBrain::GetSkaterAttribute(int32_t pos, int32_t kind, int32_t level, int32_t) const {
  const LeaguePlayerRecord* r = Record(pos);
  if (!r) return 0;
  level = EffectiveLevel(level);
  int32_t v = r->RatingElement(RatingKind_Element(false, kind));
  if (level >= 1)
    v += PlayerRating_PositionAdjustment(r->position, kind, r->modifiers[0], r->modifiers[1], r->modifiers[2],
                                         r->modifiers[3]);
  if (level >= 2) v += PlayerRating_StatusAdjustment(r->position, kind, r->conditionKind);
  if (level >= 1) v += GetModifier(pos, 4) + FranchiseEffect(pos, kind);
  return v;
}

int32_t RosterBrain::GetGoalieAttribute(int32_t pos, int32_t kind, int32_t level, int32_t) const {
  const LeaguePlayerRecord* r = Record(pos);
  if (!r) return 0;
  level = EffectiveLevel(level);
  int32_t v = r->RatingElement(RatingKind_Element(true, kind));
  if (level >= 1)
    v += PlayerRating_PositionAdjustment(LEAGUE_POSITION_GOALIE, kind, r->modifiers[0], r->modifiers[1],
                                         r->modifiers[2], r->modifiers[3]);
  if (level >= 2) v += PlayerRating_StatusAdjustment(LEAGUE_POSITION_GOALIE, kind, r->conditionKind);
  // Unlike the other adjustments this one is added at every level, 0 included.
  v += PlayerRating_GoalieLevelAdjustment(kind, level);
  if (level >= 1) v += GetModifier(pos, 4) + FranchiseEffect(pos, kind);
  return v;
}

// Adds up three parts: the upgrades that suit the rating kind, a bonus on game days and a penalty
// from the GM record. Potential is never changed.
int32_t RosterBrain::FranchiseEffect(int32_t pos, int32_t kind) const {
  if (leagueType != LEAGUE_TYPE_FRANCHISE || !InRoster(pos)) return 0;
  const LeagueGMRecord& gm = block->gm;
  const LeagueUpgradeEffects& tables = LeagueTuning_UpgradeEffects();
  auto effect = [&](LeagueUpgradeArea area) {
    // The clamp keeps a stored level inside the effect table.
    const int32_t level = std::clamp(gm.upgrades[area], 0, LEAGUE_UPGRADE_LEVELS - 1);
    return tables.effect[area][level];
  };
  if (kind == RATING_POTE) return 0;
  int32_t v = 0;
  const int32_t equipmentLevel = gm.upgrades[UPGRADE_EQUIPMENT];
  if (GetPosition(pos) == LEAGUE_POSITION_GOALIE) {
    // Goalies gain from equipment only from level 5 on, on the kinds from RATING_ACCE to
    // RATING_DEKG, with half the effect on the overall.
    if (equipmentLevel >= 5) {
      if (kind == RATING_OVERALL) v = effect(UPGRADE_EQUIPMENT) / 2;
      else if (kind >= RATING_ACCE && kind <= RATING_DEKG) v = effect(UPGRADE_EQUIPMENT);
    }
  } else if (kind == RATING_OVERALL) {
    // The divisions drop fractions: a workout effect of 3 adds nothing and an equipment effect of
    // 3 adds 1.
    v = effect(UPGRADE_WORKOUT) / 4 + effect(UPGRADE_EQUIPMENT) / 2;
  } else if (kind == RATING_AGIL || kind == RATING_ACCE || kind == RATING_BALA || kind == RATING_ACCU) {
    v = effect(UPGRADE_EQUIPMENT);
  } else if (kind == RATING_ENDU || kind == RATING_CHKG || kind == RATING_TOUG) {
    v = effect(UPGRADE_WORKOUT);
  }
  // A home game brings the practice effect and an away game the travel effect. playsToday guards
  // todaysGame, which may otherwise belong to other teams.
  if (block->playsToday)
    v += block->todaysGame.home == teamId ? effect(UPGRADE_PRACTICE) : effect(UPGRADE_TRAVEL);
  // Only negative values count, since the minimum with 0 drops a positive one. An attr of -5 takes
  // 2 off the overall and 5 off the other kinds, except endurance, which uses endu.
  const int32_t penalty = kind == RATING_ENDU ? gm.endu : kind == RATING_OVERALL ? gm.attr / 2 : gm.attr;
  return v + std::min(penalty, 0);
}
