/*
 * Keeps one player and one team in memory while they are edited, and moves them between the
 * league's records and these buffers. EnterPlayer and EnterTeam take a snapshot of the created
 * rows, and the index n of the get, edit and delete calls counts in that snapshot, so it must be
 * loaded first and loaded again to show later changes. EditPlayer, ClonePlayer and EditTeam fill
 * the buffers, and the save calls write them out, then refresh rosters and lines. The team's
 * roster array, its count and its position counters must change together, since the checks before
 * a team save rely on the counters alone.
 */
#include "cmn/leaguelogic/custom_data_brain.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>

#include "cmn/db_/db_file_ops.h"
#include "cmn/league/league_player_pool.h"
#include "cmn/league/records/league_custom_team_writer.h"
#include "cmn/league/records/league_free_agents_reader.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/league/records/league_arena.h"
#include "cmn/league/records/league_roster_writer.h"
#include "cmn/league/records/league_team_links.h"
#include "cmn/leaguelogic/custom_data_lists.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"

namespace {

constexpr const char* DEFAULT_CITY = "Vancouver";
constexpr int16_t DEFAULT_NATIONALITY = 5;
constexpr int32_t DEFAULT_BIRTH_YEAR = 1985;
constexpr uint8_t DEFAULT_HEIGHT = 72;
constexpr int16_t DEFAULT_WEIGHT = 190;
constexpr int32_t POSITIONS = 5;
// Team value kinds and their defaults.
struct TeamDefault {
  int32_t kind, value;
};
// Kinds 1 and 2 double as the home and away colours below, so a new team starts with colours 265
// and 100. Kinds not listed start at 0.
constexpr TeamDefault TEAM_DEFAULTS[] = {{1, 265}, {2, 100}, {8, 69}, {9, 100}, {10, 100}, {11, 100}, {21, 69}, {22, 69}};
// The team values that become the created team's colours and art.
constexpr int32_t HOME_COLOUR_KIND = 1, AWAY_COLOUR_KIND = 2, ART_KIND = 3;
// The seats of a created team's arena.
constexpr int16_t CREATED_ARENA_SEATS = 18000;

// The skater ratings the page enters inverted: value = 49 - 3 x entered.
constexpr int INVERTED_SKATER_RATINGS[] = {SkaterRating::PENA, SkaterRating::INJU};
// Going back uses 50 rather than 49 so that the integer division rounds to the nearest step: value
// 26 gives 24 / 3 = 8, where 49 would give 7. Entered values 0 to 16 survive the round trip: 7 is
// stored as 28, and (50 - 28) / 3 is 7 again.
constexpr int32_t INVERTED_TOP = 49, INVERTED_STEP = 3, INVERTED_BACK = 50;

// Here position is a rating's number counted from 1, not a playing position. Goalies are left out
// first because the two inverted numbers are skater ratings.
bool invertedFor(bool goalie, int position) {
  if (goalie) return false;
  for (int inverted : INVERTED_SKATER_RATINGS)
    if (inverted == position) return true;
  return false;
}

// Copies text into a buffer of size bytes, cut and terminated.
template <size_t N>
void copyName(char (&out)[N], const char* text, size_t textSize) {
  // The precision stops the read at textSize, so a source array filled to its last byte without a
  // terminator is not read past its end.
  std::snprintf(out, N, "%.*s", int(strnlen(text, textSize)), text);
}

}  // namespace

CustomDataBrain::CustomDataBrain() { Init(); }

CustomDataBrain::~CustomDataBrain() = default;

// The three buffers exist together or not at all: if one allocation fails, the others are freed
// too, and the methods that test for null then answer with a failure. The lists loaded by
// EnterPlayer and EnterTeam survive a successful Init.
void CustomDataBrain::Init() {
  player.reset(new (std::nothrow) CustomPlayerBuffer{});
  team.reset(new (std::nothrow) CustomTeamBuffer{});
  roster.reset(new (std::nothrow) CustomRosterEntry[CUSTOM_ROSTER_PLAYERS]{});
  if (!player || !team || !roster) {
    PRINT_print(PRINT_GENERAL, "CustomDataBrain::Init - no room for the editing block\n");
    FreeBuffers();
    return;
  }
  ResetTeam();
  ClearPlayer();
}

// The list counts go to 0 with their arrays, so that the index checks reject every n afterwards.
void CustomDataBrain::FreeBuffers() {
  createdTeams.reset();
  createdTeamCount = 0;
  created.reset();
  createdCount = 0;
  player.reset();
  team.reset();
  roster.reset();
  rosterCount = 0;
}

// The player starts without an id or team and as a free agent, so SavePlayer puts him on the
// free-agent list unless a team is set first. Five random draws are made, and reordering them
// would change the player that a given random sequence produces.
void CustomDataBrain::ClearPlayer() {
  if (!player) return;
  CustomPlayerBuffer& p = *player;
  p = CustomPlayerBuffer{};
  p.playerId = -1;
  p.teamId = -1;
  std::snprintf(p.city, sizeof p.city, "%s", DEFAULT_CITY);
  p.nationality = DEFAULT_NATIONALITY;
  p.headKey = CustomData_GetHeadTypeKey(RUNTIME_rand() % CUSTOM_HEAD_TYPES);
  p.announcer = int16_t(CustomData_GetPrefabNameSound(RUNTIME_rand() % CUSTOM_PREFAB_NAMES));
  p.position = 0;
  p.attribute = 1;
  // Gives 2 to 41; the day and month below are drawn from 0, as 0 to 19 and 0 to 11.
  p.jersey = uint8_t(RUNTIME_rand() % 40 + 2);
  p.birthDay = uint8_t(RUNTIME_rand() % 20);
  p.birthMonth = uint8_t(RUNTIME_rand() % 12);
  p.birthYear = DEFAULT_BIRTH_YEAR;
  p.freeAgent = 1;
  p.height = DEFAULT_HEIGHT;
  p.weight = DEFAULT_WEIGHT;
}

void CustomDataBrain::ResetPlayer() {
  if (!player) return;
  // Both values must be taken before ClearPlayer overwrites the whole buffer. Names, ratings,
  // player id, team and the editing mark are not kept.
  const uint8_t position = player->position, freeAgent = player->freeAgent;
  ClearPlayer();
  player->position = position;
  player->freeAgent = freeAgent;
  player->nationality = 0;
}

int32_t CustomDataBrain::GetPlayerValue(int32_t kind, int32_t* out) const {
  if (!out) return CUSTOM_NO_OUTPUT;
  if (!player) return CUSTOM_UNKNOWN_KIND;
  const CustomPlayerBuffer& p = *player;
  // An unknown kind leaves *out untouched. Kind 15, the free-agent flag, is answered by
  // GetPlayerByteField instead.
  switch (kind) {
    case 2: *out = p.jersey; break;
    case 3: *out = p.position; break;
    case 4: *out = p.announcer; break;
    case 6: *out = p.attribute; break;
    case 7: *out = p.birthDay; break;
    case 8: *out = p.birthMonth; break;
    case 9: *out = p.birthYear; break;
    // The one value that is translated: the buffer holds a birth place code, the caller gets its
    // index.
    case 10: *out = LeaguePlayer_BirthPlaceIndexByCode(p.nationality); break;
    case 11: *out = p.teamId; break;
    case 12: *out = p.headKey; break;
    case 13: *out = p.height; break;
    case 14: *out = p.weight; break;
    default: return CUSTOM_UNKNOWN_KIND;
  }
  return CUSTOM_OK;
}

int32_t CustomDataBrain::GetPlayerByteField(int32_t kind, int32_t* out) const {
  if (!out) return CUSTOM_NO_OUTPUT;
  if (kind != 15 || !player) return CUSTOM_UNKNOWN_KIND;
  *out = player->freeAgent;
  return CUSTOM_OK;
}

int32_t CustomDataBrain::FindPlayerIdByName() const {
  if (!player) return CUSTOM_OK;
  LeaguePlayerRecord found{};
  // The lookup goes by the two names alone; the buffer's own player id plays no part. The record
  // found is dropped, as only the answer matters here.
  return LeaguePlayerInfoReader().FindPlayerIdByName(player->firstName, player->lastName, &found) ? CUSTOM_NAME_TAKEN
                                                                                                   : CUSTOM_OK;
}

// The caller must have checked that the player buffer exists. Id, jersey, announcer, head, team,
// free-agent flag and editing mark are left alone: EditPlayer sets them itself, while ClonePlayer
// keeps the ones already in the buffer.
void CustomDataBrain::FillFromRecord(const LeaguePlayerRecord& r) {
  CustomPlayerBuffer& p = *player;
  // The record's names hold up to 256 bytes: the buffer keeps what fits, terminated.
  copyName(p.firstName, r.firstName, sizeof r.firstName);
  copyName(p.lastName, r.lastName, sizeof r.lastName);
  copyName(p.city, r.birthCity, sizeof r.birthCity);
  p.nationality = r.birthPlace;
  p.birthDay = uint8_t(r.birthDay);
  p.birthMonth = uint8_t(r.birthMonth);
  p.birthYear = r.birthYear;
  p.position = uint8_t(r.position);
  p.height = uint8_t(r.height);
  p.weight = r.weight;
  const bool goalie = r.position == LEAGUE_POSITION_GOALIE;
  // Ratings are numbered from 1 and the array from 0, hence the - 1. The inverted test needs the
  // number, not the array index.
  for (int position = 1; position <= LEAGUE_PLAYER_RATING_COUNT; ++position) {
    const int value = r.Rating(position);
    p.ratings[position - 1] = uint8_t(invertedFor(goalie, position) ? (INVERTED_BACK - value) / INVERTED_STEP : value);
  }
}

// The reverse of FillFromRecord's rating loop, going by the buffer's position. Without the max, an
// entered 17 would give 49 - 51 = -2 and wrap to 254 in the byte.
void CustomDataBrain::RatingsToRecord(LeaguePlayerRecord* record) const {
  const bool goalie = player->position == LEAGUE_POSITION_GOALIE;
  for (int position = 1; position <= LEAGUE_PLAYER_RATING_COUNT; ++position) {
    const int entered = player->ratings[position - 1];
    record->ratings[position - 1] =
        uint8_t(invertedFor(goalie, position) ? std::max(0, INVERTED_TOP - INVERTED_STEP * entered) : entered);
  }
}

int32_t CustomDataBrain::EnterPlayer() {
  const std::vector<int32_t> indexes = LeaguePlayers_CreatedIndexes();
  // One more than needed, so the array has an element even without created players. The old list
  // is freed here, and with it any text pointer GetCreatedPlayerField gave out.
  created.reset(new (std::nothrow) LeaguePlayerRecord[indexes.size() + 1]{});
  createdCount = 0;
  if (!created) return 0;
  LeaguePlayerInfoReader reader;
  // The count rises with each index whatever ReadPlayer answers, so list entry n stays the player
  // of the nth index.
  for (const int32_t index : indexes) reader.ReadPlayer(index, &created[createdCount++]);
  return createdCount;
}

// The texts point into the loaded list and last until the next EnterPlayer or FreeBuffers. A null
// output is skipped and still answers true, so a caller can test whether a kind exists.
bool CustomDataBrain::GetCreatedPlayerField(int32_t n, int32_t kind, const char** text, int32_t* number) const {
  if (!created || n < 0 || n >= createdCount) return false;
  const LeaguePlayerRecord& r = created[n];
  switch (kind) {
    case 0: if (text) *text = r.firstName; return true;
    case 1: if (text) *text = r.lastName; return true;
    case 2: if (number) *number = r.jersey; return true;
    case 3: if (number) *number = r.position; return true;
    default: return false;
  }
}

bool CustomDataBrain::EditPlayer(int32_t n) {
  if (!player || !created || n < 0 || n >= createdCount) return false;
  const LeaguePlayerRecord& r = created[n];
  FillFromRecord(r);
  player->playerId = r.playerIndex;
  player->jersey = uint8_t(r.jersey);
  player->announcer = int16_t(r.audi);
  player->headKey = int16_t(r.art);
  // The free-agent list is asked first, and a team is looked up only for a player who is not on
  // it, so the flag and a team are never both set here.
  player->freeAgent = FreeAgentPool().FindPlayer(r.playerIndex) >= 0 ? 1 : 0;
  player->teamId = player->freeAgent ? -1 : LeagueRosterInfoReader().FindTeamOfPlayer(r.playerIndex);
  player->editing = 1;
  return true;
}

// Needs the player buffer to exist; both save methods check that first.
LeaguePlayerEditRecord CustomDataBrain::EditRecord() const {
  const CustomPlayerBuffer& p = *player;
  LeaguePlayerEditRecord record{};
  record.playerIndex = p.playerId;
  std::snprintf(record.firstName, sizeof record.firstName, "%s", p.firstName);
  std::snprintf(record.lastName, sizeof record.lastName, "%s", p.lastName);
  std::snprintf(record.city, sizeof record.city, "%s", p.city);
  record.birthPlace = p.nationality;
  record.birthDay = p.birthDay;
  record.birthMonth = p.birthMonth;
  record.birthYear = p.birthYear;
  record.position = p.position;
  record.jersey = p.jersey;
  record.audi = p.announcer;
  // A head type outside the table is saved as its key.
  record.art = CustomData_HeadTypeValue(p.headKey);
  record.height = p.height;
  record.weight = p.weight;
  // The ratings go out as entered, without the inversion RatingsToRecord makes, so the two
  // conversions must not be chained.
  LeagueCustomTeamWriter_SlidersFromRatings(p.ratings, p.position == LEAGUE_POSITION_GOALIE, &record);
  return record;
}

// The rows come first because the insert supplies the index that the roster and the free-agent
// list refer to. Only a refused insert is reported as a failure.
int32_t CustomDataBrain::SavePlayer() {
  if (!player) return CUSTOM_ROWS_NOT_WRITTEN;
  CustomPlayerBuffer& p = *player;
  const LeaguePlayerEditRecord record = EditRecord();
  int32_t index = -1;
  if (!LeagueCustomTeamWriter().InsertPlayer(record, &index)) {
    PRINT_print(PRINT_DATABASE, "CustomDataBrain::SavePlayer - the rows of %s %s were not written\n", p.firstName,
                p.lastName);
    return CUSTOM_ROWS_NOT_WRITTEN;
  }
  p.playerId = index;
  if (p.teamId >= 0) {
    RosterBrain roster(p.teamId);
    // The lines are built only once the roster holding the new player is saved and reloaded. If
    // adding or saving fails, control falls through to the free-agent list, so the player still
    // has a place.
    if (roster.AddPlayer(index) && roster.SaveAndReload()) {
      RosterLineBuilder(p.teamId).BuildLines();
      return CUSTOM_OK;
    }
  }
  FreeAgentPool().AddFreeAgent(index);
  return CUSTOM_OK;
}

// Updates the row of the id that EditPlayer put in the buffer. When the update is refused the
// editing mark stays set and the roster and lines are not touched.
int32_t CustomDataBrain::SavePlayerRows() {
  if (!player) return CUSTOM_ROWS_NOT_WRITTEN;
  CustomPlayerBuffer& p = *player;
  if (!LeagueCustomTeamWriter().UpdatePlayer(EditRecord(), p.playerId)) {
    PRINT_print(PRINT_DATABASE, "CustomDataBrain::SavePlayerRows - player %d was not updated\n", int(p.playerId));
    return CUSTOM_ROWS_NOT_WRITTEN;
  }
  if (p.teamId >= 0) {
    RosterBrain roster(p.teamId);
    roster.SaveAndReload();
    // Built again after the update, so that a changed position or rating can count in the lines.
    RosterLineBuilder(p.teamId).BuildLines();
  }
  p.editing = 0;
  return CUSTOM_OK;
}

int32_t CustomDataBrain::DeletePlayer(int32_t n) {
  if (!created || n < 0 || n >= createdCount) return CUSTOM_UNKNOWN_KIND;
  const LeaguePlayerRecord& r = created[n];
  FreeAgentPool pool;
  // A player on a team is refused, so no roster is left holding the index of a deleted player.
  if (pool.FindPlayer(r.playerIndex) < 0) return CUSTOM_NOT_FREE_AGENT;
  LeaguePlayerEditRecord record{};
  record.playerIndex = r.playerIndex;
  record.position = r.position;
  if (!LeagueCustomTeamWriter().DeletePlayer(record)) return CUSTOM_ROWS_NOT_WRITTEN;
  // Comes after the rows are gone: a refused delete leaves him on the free-agent list. The loaded
  // list is not shortened, so n still finds him until EnterPlayer runs again.
  pool.RemoveFreeAgent(r.playerIndex);
  return CUSTOM_OK;
}

bool CustomDataBrain::ClonePlayer() {
  if (!player) return false;
  LeaguePlayerRecord found{};
  if (!LeaguePlayerInfoReader().FindPlayerIdByName(player->firstName, player->lastName, &found)) return false;
  // The record found by name needs this conversion before it is copied; EditPlayer has no such
  // step, as its records come from ReadPlayer.
  LeaguePlayer_ConvertStoredFields(LEAGUE_PLAYER_FROM_STORED, &found);
  FillFromRecord(found);
  return true;
}

void CustomDataBrain::ComputeSalaryAndOverall(int32_t* overall, int32_t* salary) const {
  LeaguePlayerRecord record{};
  if (player) {
    record.position = int8_t(player->position);
    RatingsToRecord(&record);
  }
  // The overall must be in the record before the salary is computed from that same record. Without
  // a player buffer both results come from an all-zero record.
  record.overall = uint8_t(LeaguePlayer_ComputeOverall(record));
  if (overall) *overall = record.overall;
  if (salary) *salary = LeaguePlayer_ComputeSalary(record);
}

// The roster, its count and all the position counters are cleared together, because adding and
// removing players only adjusts them by one. Team id -1 stands for a team without a row, which
// DeleteTeam refuses.
void CustomDataBrain::ResetTeam() {
  if (!team || !roster) return;
  *team = CustomTeamBuffer{};
  team->teamId = -1;
  for (const TeamDefault& d : TEAM_DEFAULTS) team->values[d.kind] = d.value;
  team->options[0] = team->options[1] = 1;
  for (int32_t i = 0; i < CUSTOM_ROSTER_PLAYERS; ++i) roster[i] = CustomRosterEntry{};
  rosterCount = goalies = skaters = 0;
  std::fill(std::begin(byPosition), std::end(byPosition), 0);
}

int32_t CustomDataBrain::GetTeamValue(int32_t kind, int32_t* out) const {
  if (!out) return CUSTOM_NO_OUTPUT;
  // Kinds count from 1 and index the array directly, so element 0 is never handed out.
  if (!team || kind < 1 || kind > CUSTOM_TEAM_VALUES) return CUSTOM_UNKNOWN_KIND;
  *out = team->values[kind];
  return CUSTOM_OK;
}

int32_t CustomDataBrain::SetTeamValue(int32_t kind, int32_t value) {
  if (!team || kind < 1 || kind > CUSTOM_TEAM_VALUES) return CUSTOM_UNKNOWN_KIND;
  team->values[kind] = value;
  return CUSTOM_OK;
}

int32_t CustomDataBrain::AddPlayerToCustomTeam(int32_t playerId) {
  if (!roster) return CUSTOM_ROSTER_FULL;
  if (rosterCount >= CUSTOM_ROSTER_PLAYERS) return CUSTOM_ROSTER_FULL;
  CustomRosterEntry& entry = roster[rosterCount];
  entry = CustomRosterEntry{};
  entry.playerId = playerId;
  // The record must be read before the counters change, since the position comes from it. An id
  // already on the roster takes a second entry.
  LeaguePlayerInfoReader().ReadPlayer(playerId, &entry.record);
  ++rosterCount;
  // Keeps the index inside byPosition whatever the record holds. RemovePlayerFromCustomTeam clamps
  // the same way, so each player leaves the counter he entered.
  const int32_t position = std::clamp<int32_t>(entry.record.position, 0, POSITIONS - 1);
  ++byPosition[position];
  ++(position == LEAGUE_POSITION_GOALIE ? goalies : skaters);
  return CUSTOM_OK;
}

bool CustomDataBrain::RemovePlayerFromCustomTeam(int32_t playerId) {
  if (!roster) return false;
  for (int32_t i = 0; i < rosterCount; ++i) {
    if (roster[i].playerId != playerId) continue;
    const int32_t position = std::clamp<int32_t>(roster[i].record.position, 0, POSITIONS - 1);
    // The counters are lowered while the entry still holds his record; the move below overwrites
    // it.
    --byPosition[position];
    --(position == LEAGUE_POSITION_GOALIE ? goalies : skaters);
    // Keeps the order of the others: with five entries, removing entry 1 moves entries 2 to 4 down
    // to 1 to 3, and entry 4 is then blanked.
    std::move(&roster[i + 1], &roster[rosterCount], &roster[i]);
    roster[--rosterCount] = CustomRosterEntry{};
    return true;
  }
  return false;
}

bool CustomDataBrain::GetCustomRosterEntry(int32_t n, int32_t* id, LeaguePlayerRecord* record) const {
  if (!roster || n < 0 || n >= rosterCount) return false;
  // Either output may be null when only the other is wanted.
  if (id) *id = roster[n].playerId;
  if (record) *record = roster[n].record;
  return true;
}

int32_t CustomDataBrain::GetTeamRosterStatus(int32_t position) const {
  return position >= 0 && position < POSITIONS ? byPosition[position] : 0;
}

namespace {

// The team row as the created-data writer takes it, from the buffer.
LeagueTeamEditRecord teamRecord(const CustomTeamBuffer& team) {
  LeagueTeamEditRecord record{};
  std::snprintf(record.name, sizeof record.name, "%s", team.name);
  // The abbreviation: the name's first three letters, upper case.
  size_t letters = 0;
  // Other characters are skipped, so "St. Paul" gives STP, and a name with fewer letters gives a
  // shorter abbreviation. The uint8_t casts matter: isalpha and toupper are undefined for negative
  // char values.
  for (const char* c = team.name; *c && letters < 3; ++c)
    if (std::isalpha(uint8_t(*c))) record.abbreviation[letters++] = char(std::toupper(uint8_t(*c)));
  record.art = team.values[ART_KIND];
  record.homeColour = team.values[HOME_COLOUR_KIND];
  record.awayColour = team.values[AWAY_COLOUR_KIND];
  return record;
}

// The created arena of a team: its name, its city and the seats.
LeagueArenaRecord arenaRecord(const CustomTeamBuffer& team) {
  LeagueArenaRecord arena{};
  std::snprintf(arena.name, sizeof arena.name, "%s", team.name);
  // The city is kept with the arena, as teamRecord does not carry it; EditTeam reads it back from
  // there.
  std::snprintf(arena.city, sizeof arena.city, "%s", team.city);
  arena.MAXA = CREATED_ARENA_SEATS;
  arena.source = LEAGUE_TABLE_CREATED;
  return arena;
}

}  // namespace

// Skaters are tested first, so a roster short of both reports the skaters. InsertTeam and
// UpdateTeam also rely on the null test here before they read the buffer, and on CUSTOM_OK being
// 0.
int32_t CustomDataBrain::CheckRoster() const {
  if (!team || !roster) return CUSTOM_ROWS_NOT_WRITTEN;
  if (skaters < CUSTOM_MIN_SKATERS) return CUSTOM_TOO_FEW_SKATERS;
  if (goalies < CUSTOM_MIN_GOALIES) return CUSTOM_TOO_FEW_GOALIES;
  return CUSTOM_OK;
}

int32_t CustomDataBrain::InsertTeam() {
  if (const int32_t status = CheckRoster()) return status;
  LeagueTeamEditRecord record = teamRecord(*team);
  const int32_t index = LeagueCustomTeamWriter().InsertTeam(&record);
  if (index < 0) return CUSTOM_ROWS_NOT_WRITTEN;
  // Set right after the insert, because the arena and WriteTeamRows both need the new team's
  // index.
  team->teamId = index;
  if (!LeagueArenaWriter().WriteTeamArena(index, arenaRecord(*team))) return CUSTOM_ROWS_NOT_WRITTEN;
  return WriteTeamRows();
}

int32_t CustomDataBrain::UpdateTeam() {
  if (const int32_t status = CheckRoster()) return status;
  LeagueTeamEditRecord record = teamRecord(*team);
  record.id = team->teamId;
  if (!LeagueCustomTeamWriter().UpdateTeam(record)) return CUSTOM_ROWS_NOT_WRITTEN;
  // A team saved before it had an arena gets one now.
  LeagueArenaWriter arenas;
  const LeagueArenaRecord arena = arenaRecord(*team);
  // The second call runs only when the update answers false, so an existing arena is not written
  // twice.
  if (!arenas.UpdateArena(team->teamId, arena) && !arenas.WriteTeamArena(team->teamId, arena))
    return CUSTOM_ROWS_NOT_WRITTEN;
  return WriteTeamRows();
}

// Writes the whole roster in its present order instead of the changes. Each jersey comes from the
// record read when the player was added.
int32_t CustomDataBrain::WriteTeamRows() {
  LeagueTeamRoster rows{};
  for (int32_t i = 0; i < rosterCount; ++i) {
    rows.playerIndex[i] = int16_t(roster[i].playerId);
    rows.jersey[i] = uint8_t(roster[i].record.jersey);
  }
  rows.playerCount = uint8_t(rosterCount);
  if (!LeagueRosterWriter().ReplaceRoster(team->teamId, rows)) return CUSTOM_ROWS_NOT_WRITTEN;
  RosterLineBuilder lines(team->teamId);
  // The line builder works on the team's index, so it comes after the new roster is written, and
  // it is reset before it builds.
  lines.Reset(true);
  lines.BuildLines();
  return CUSTOM_OK;
}

int32_t CustomDataBrain::EnterTeam() {
  LeagueTeamInfoReader reader;
  reader.ReadAllTeams(0, false);
  // Sized for all teams, since how many are created ones is known only after each record has been
  // read.
  createdTeams.reset(new (std::nothrow) LeagueTeamRecord[size_t(reader.Count()) + 1]{});
  createdTeamCount = 0;
  if (!createdTeams) return 0;
  for (int32_t i = 0; i < reader.Count(); ++i) {
    LeagueTeamRecord record{};
    reader.GetTeamRecord(i, &record);
    if (record.source == LEAGUE_TABLE_CREATED) createdTeams[createdTeamCount++] = record;
  }
  return createdTeamCount;
}

// The text belongs to the loaded list, so it must be copied if it is to outlive the next
// EnterTeam.
bool CustomDataBrain::GetCreatedTeamText(int32_t n, int32_t kind, const char** out) const {
  if (!createdTeams || n < 0 || n >= createdTeamCount || !out) return false;
  const LeagueTeamRecord& r = createdTeams[n];
  switch (kind) {
    case 0:
    case 2: *out = r.fullName; return true;
    case 1: *out = r.abbreviation; return true;
    case 3: *out = r.shortName; return true;
    default: return false;
  }
}

bool CustomDataBrain::EditTeam(int32_t n) {
  if (!team || !createdTeams || n < 0 || n >= createdTeamCount) return false;
  const LeagueTeamRecord r = createdTeams[n];
  // Empties the roster and its counters, which the loop below fills again player by player. Team
  // values other than the art and the two colours stay at their defaults, as they are not read
  // back.
  ResetTeam();
  team->teamId = r.teamIndex;
  copyName(team->name, r.fullName, sizeof r.fullName);
  copyName(team->city, r.shortName, sizeof r.shortName);
  team->values[ART_KIND] = r.art;
  team->values[HOME_COLOUR_KIND] = r.homeColour;
  team->values[AWAY_COLOUR_KIND] = r.awayColour;
  LeagueArenaRecord arena{};
  LeagueArenaInfoReader().ReadTeamArena(r.teamIndex, &arena);
  // The short name already copied serves as the city unless the arena read carries the created
  // marker.
  if (arena.marker == LEAGUE_CREATED_ARENA_MARKER) copyName(team->city, arena.city, sizeof arena.city);
  const RosterBrain players(r.teamIndex);
  // Going through the add method keeps the counters right; players beyond the 40 places are left
  // out.
  for (int32_t pos = 0; pos < players.GetPlayerCount(); ++pos) AddPlayerToCustomTeam(players.GetPlayerId(pos));
  team->editing = 1;
  return true;
}

int32_t CustomDataBrain::DeleteTeam() {
  if (!team || team->teamId < 0) return CUSTOM_ROSTER_NOT_REMOVED;
  LeagueTeamEditRecord record{};
  // The id is read through the team's links before the rows are deleted.
  record.id = LeagueTeamLinks_Read(team->teamId).id;
  LeagueCustomTeamWriter().DeleteTeam(record);
  LeagueArenaWriter().DeleteArena(team->teamId);
  // On a failure here the buffer and its roster stay as they are, and no player is moved.
  if (!LeagueRosterWriter().ClearTeam(team->teamId)) return CUSTOM_ROSTER_NOT_REMOVED;
  // Players left without a team go to the free agents.
  FreeAgentPool pool;
  for (int32_t i = 0; i < rosterCount; ++i)
    if (pool.FindPlayer(roster[i].playerId) < 0) pool.AddFreeAgent(roster[i].playerId);
  // Must come last, as the loop above still needs the roster.
  ResetTeam();
  return CUSTOM_OK;
}

int32_t CustomDataBrain::SaveTeam() {
  if (!team) return CUSTOM_ROWS_NOT_WRITTEN;
  // EditTeam sets the mark and ResetTeam clears it, so a team begun from defaults is inserted and
  // a loaded one is updated.
  return team->editing ? UpdateTeam() : InsertTeam();
}
