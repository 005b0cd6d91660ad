/*
 * Backs the page on which a custom player is created, edited, cloned or deleted. Enter opens an
 * editor and points block at its player buffer, which holds names, body, team and position;
 * ratings, styles and equipment are kept beside it in extras and are copied into the buffer before
 * a save or a salary calculation. Until Enter has succeeded and after Exit, block is null and the
 * members that need it answer S_FALSE. Page calls come in by name through the handler table near
 * the end. A typical put stores its value, updates the preview model and fires the change event,
 * on which the page can read everything again.
 */
#include "automation/zyv_create_player.h"

#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "automation/fe_text.h"
#include "automation/member_call.h"
#include "automation/page_values.h"
#include "automation/player_preview.h"
#include "automation/type_library.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_rating.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/leaguelogic/custom_data_brain.h"
#include "cmn/leaguelogic/custom_data_lists.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/stats_units.h"
#include "host/components/grid_control.h"
#include "platform/app/frontend.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "platform/settings/settings.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

constexpr const char* kChangedEvent = "PlayerInformationChanged";
// The characters kept of a name; PutName cuts the rest, whatever room the buffer has.
constexpr int32_t kNameChars = 19;
// Ratings are stored as the distance from 50: a stored 33 is 83 on the page, and a stored 0 is 50.
constexpr int32_t kRatingBase = 50;
constexpr int32_t kDefaultCountry = 6;
// Save refuses a new player with error 2 when the team already has this many. Free agents are not
// counted against it.
constexpr int32_t kRosterLimit = 40;
// With this many free agents in the pool, the team list no longer offers the free-agent choice.
constexpr int32_t kFreeAgentListLimit = 200;
constexpr int32_t kFreeAgentWord = 48;
constexpr int32_t kSkaterStyles = 11;
constexpr int32_t kGoalieStyles = 6;
constexpr int32_t kEquipmentItems = 5;
constexpr int32_t kGoalieParts = 4;
constexpr int32_t kHeadTypeItems = 4;
// Goalie equipment type n is part 5 + n of the preview model, so types 0 to 3 are parts 5 to 8.
constexpr int32_t kMaskPart = 5;
// The created-data logic's team of a player without one: a free agent is
// saved with it (team 0 is a real team there).
constexpr int32_t kNoTeam = -1;

// The rating position each skater byte lives at in the created-data buffer;
// 0 for the two kept beside it.
constexpr int kSkaterPositions[SB_COUNT] = {
    0, 0, SkaterRating::PUCK, SkaterRating::SPEE, SkaterRating::PASS, SkaterRating::SHPW, SkaterRating::ACCU,
    SkaterRating::DEKG, SkaterRating::FACE, SkaterRating::AGIL, SkaterRating::TOUG, SkaterRating::ENDU,
    SkaterRating::ACCE, SkaterRating::BALA, SkaterRating::HERO, SkaterRating::AGGR, SkaterRating::FIGH,
    SkaterRating::ODBI, SkaterRating::POTE, SkaterRating::CHKG, SkaterRating::SPBI, SkaterRating::PCBI,
    SkaterRating::INJU, SkaterRating::PENA};
// In the order of the GB_ fields. Positions count from 1, here and in the skater table, and the
// copying code subtracts 1. Unlike the skater table this one has no gaps, so every goalie byte
// goes into the buffer.
constexpr int kGoaliePositions[GB_COUNT] = {
    GoalieRating::GSL_, GoalieRating::GSH_, GoalieRating::SSL_, GoalieRating::SSH_, GoalieRating::HOL5,
    GoalieRating::SPEE, GoalieRating::POTE, GoalieRating::AGIL, GoalieRating::CONS, GoalieRating::ENDU,
    GoalieRating::BRKA, GoalieRating::REBC};

// How a stored byte relates to the page's number: RATING is 50 lower, PLAIN is equal and RESIST is
// one higher.
enum Encoding { RATING, PLAIN, RESIST };
// A field that isn't listed here counts as a rating, so a new skater byte on another scale must be
// added to this switch.
Encoding skaterEncoding(int field) {
  switch (field) {
    case SB_FIGHTING:
    case SB_OFFENSE_DEFENSE:
    case SB_PASS_SHOOT:
    case SB_PASS_CARRY: return PLAIN;
    case SB_RESIST_INJURY:
    case SB_RESIST_PENALTIES: return RESIST;
    default: return RATING;
  }
}
// A stored 4 reads as 54 for RATING, 3 for RESIST and 4 for PLAIN.
int32_t decode(Encoding e, uint8_t stored) {
  return e == RATING ? stored + kRatingBase : e == RESIST ? stored - 1 : stored;
}
// The inverse of decode: 83 is stored as 33 for RATING, and 0 as 1 for RESIST. The range is not
// checked, so the number must fit a byte after the shift, which for a rating means at least 50.
uint8_t encode(Encoding e, int32_t value) {
  return uint8_t(e == RATING ? value - kRatingBase : e == RESIST ? value + 1 : value);
}

// Skater styles: shot preference, then the skater bytes from puck control to
// resist penalties, as stored.
constexpr uint8_t kSkaterStyleTable[kSkaterStyles][SB_COUNT - 1] = {
    {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1},
    {2, 28, 33, 31, 30, 27, 33, 6, 33, 1, 33, 33, 31, 31, 17, 0, 13, 8, 10, 2, 7, 4, 10},
    {0, 8, 16, 33, 17, 21, 18, 30, 21, 25, 30, 18, 18, 18, 22, 0, 9, 3, 4, 12, 9, 3, 10},
    {0, 10, 10, 9, 8, 2, 1, 1, 6, 33, 14, 10, 26, 2, 5, 3, 4, 1, 31, 9, 5, 12, 1},
    {1, 27, 32, 31, 33, 26, 34, 2, 32, 5, 31, 34, 32, 25, 9, 0, 9, 1, 4, 3, 6, 7, 6},
    {0, 22, 25, 24, 21, 27, 15, 21, 24, 14, 29, 24, 27, 27, 32, 1, 6, 12, 29, 5, 6, 8, 3},
    {0, 27, 17, 18, 28, 24, 9, 12, 26, 28, 22, 21, 30, 27, 21, 1, 9, 4, 28, 5, 5, 10, 3},
    {2, 25, 29, 21, 32, 30, 21, 12, 27, 27, 27, 29, 31, 27, 14, 1, 9, 3, 27, 2, 4, 11, 2},
    {0, 27, 34, 25, 34, 15, 31, 2, 34, 15, 34, 34, 25, 13, 10, 0, 11, 3, 3, 1, 3, 5, 6},
    {0, 26, 25, 27, 21, 4, 5, 3, 24, 27, 34, 26, 33, 24, 30, 1, 3, 5, 25, 9, 9, 9, 6},
    {0, 30, 22, 17, 20, 17, 1, 3, 24, 27, 33, 23, 30, 15, 31, 1, 3, 5, 29, 11, 11, 12, 2}};
// Goalie styles, the goalie bytes as stored. Style 1's consistency is 2, the
// value two other styles use: the byte keeps the 0-49 range of the others.
constexpr uint8_t kGoalieStyleTable[kGoalieStyles][GB_COUNT] = {
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
    {29, 27, 32, 34, 27, 27, 11, 29, 2, 26, 32, 30},
    {31, 32, 33, 32, 29, 32, 11, 32, 0, 22, 34, 24},
    {28, 29, 32, 35, 29, 28, 14, 27, 2, 33, 25, 29},
    {29, 26, 28, 27, 31, 24, 20, 23, 2, 22, 19, 24},
    {29, 29, 31, 31, 30, 22, 14, 20, 0, 20, 28, 27}};

CZYVCreatePlayer& objectOf(DispatchObject& self) { return static_cast<CZYVCreatePlayer&>(self); }

// The buffer's position alone decides which set of ratings is copied, which equipment is shown and
// how handedness is read.
bool isGoalie(const CustomPlayerBuffer& b) { return b.position == LEAGUE_POSITION_GOALIE; }

// Copies an ANSI form of a page text into dst, cut to capacity - 1.
void pageText(BSTR text, char* dst, uint32_t capacity) {
  // A null text leaves an empty string, so the callers can use dst without a test.
  dst[0] = '\0';
  if (text) WideToAnsi(text, SysStringLen(text), dst, capacity);
}

void placePreview(PreviewPlacement placement, const CustomPlayerBuffer& b) {
  PLAYERPREVIEW_Place(placement, b.height, b.attribute != 0);
}

// The handedness byte: the page's value, negated for goalies.
int32_t handedFor(const CustomPlayerBuffer& b, int32_t value) { return isGoalie(b) ? (value == 0 ? 1 : 0) : value; }

}  // namespace

// --- the object -------------------------------------------------------------

CZYVCreatePlayer::~CZYVCreatePlayer() = default;

void CZYVCreatePlayer::FireChanged() { FEHOST_fireevent(kChangedEvent); }

// Points into extras and not into the editor's buffer, so a change made through it reaches the
// editor only with RatingsToBuffer. It is null while the editor is closed or for an unknown field;
// code that dereferences it directly must have checked the block first.
uint8_t* CZYVCreatePlayer::SkaterField(int field) {
  return block && field >= 0 && field < SB_COUNT ? &extras.skater[field] : nullptr;
}

uint8_t* CZYVCreatePlayer::GoalieField(int field) {
  return block && field >= 0 && field < GB_COUNT ? &extras.goalie[field] : nullptr;
}

// Must run before the editor saves or rates the player, because it works on its own buffer. Only
// the set that fits the position is copied.
void CZYVCreatePlayer::RatingsToBuffer() {
  if (!block) return;
  if (isGoalie(*block)) {
    for (int f = 0; f < GB_COUNT; ++f) block->ratings[kGoaliePositions[f] - 1] = extras.goalie[f];
  } else {
    // Starts at puck control because the two fields before it have position 0, which would index
    // one place before the array.
    for (int f = SB_PUCK_CONTROL; f < SB_COUNT; ++f) block->ratings[kSkaterPositions[f] - 1] = extras.skater[f];
  }
}

// The way back, needed after the editor has loaded or cloned a player. The set of the other
// position keeps what it had.
void CZYVCreatePlayer::RatingsFromBuffer() {
  if (!block) return;
  if (isGoalie(*block)) {
    for (int f = 0; f < GB_COUNT; ++f) extras.goalie[f] = block->ratings[kGoaliePositions[f] - 1];
  } else {
    for (int f = SB_PUCK_CONTROL; f < SB_COUNT; ++f) extras.skater[f] = block->ratings[kSkaterPositions[f] - 1];
    // The buffer has no place for endurance, so it is taken from skating endurance, its twin on
    // the page.
    extras.skater[SB_ENDURANCE] = extras.skater[SB_SKATING_ENDURANCE];
  }
}

int32_t CZYVCreatePlayer::GetSkater(int field) const {
  // SkaterField is not const because the puts write through it. This function only reads, so the
  // cast changes nothing in the object.
  const uint8_t* byte = const_cast<CZYVCreatePlayer*>(this)->SkaterField(field);
  return byte ? decode(skaterEncoding(field), *byte) : 0;
}

void CZYVCreatePlayer::PutSkater(int field, int32_t value) {
  uint8_t* byte = SkaterField(field);
  if (!byte) return;
  *byte = encode(skaterEncoding(field), value);
  // Endurance and skating endurance are one value to the page.
  if (field == SB_ENDURANCE) extras.skater[SB_SKATING_ENDURANCE] = *byte;
  if (field == SB_SKATING_ENDURANCE) extras.skater[SB_ENDURANCE] = *byte;
}

int32_t CZYVCreatePlayer::GetGoalie(int field) const {
  // All goalie bytes use the rating scale, so a stored 0 reads as 50. The plain 0 below is the
  // answer for no field or a closed editor.
  const uint8_t* byte = const_cast<CZYVCreatePlayer*>(this)->GoalieField(field);
  return byte ? decode(RATING, *byte) : 0;
}

void CZYVCreatePlayer::PutGoalie(int field, int32_t value) {
  if (uint8_t* byte = GoalieField(field)) *byte = encode(RATING, value);
}

void CZYVCreatePlayer::PutPlayStyle(int32_t type, int32_t value) {
  if (!block) return;
  // Any type other than 0 means goalie; the other branch handles skaters.
  if (type) {
    extras.goalieStyle = uint8_t(value);
    // The number has already been kept at this point. A style outside the table is therefore read
    // back as it was put, while the ratings stay as they are.
    if (value < 0 || value >= kGoalieStyles) return;
    if (value == 0) extras.goalieStyleByte = 0;
    // The table holds stored bytes, so they are copied without encode: a 29 in a row reads as 79
    // on the page.
    for (int f = 0; f < GB_COUNT; ++f) *GoalieField(f) = kGoalieStyleTable[value][f];
    return;
  }
  extras.skaterStyle = uint8_t(value);
  if (value < 0 || value >= kSkaterStyles) return;
  extras.shotPreference = kSkaterStyleTable[value][0];
  // Column 0 of a row is the shot preference, which puts skater field f in column f - 1. Puck
  // control, the first field taken, comes from column 1.
  for (int f = SB_PUCK_CONTROL; f < SB_COUNT; ++f) *SkaterField(f) = kSkaterStyleTable[value][f - 1];
}

void CZYVCreatePlayer::MatchAnnouncer() {
  // The first name is tried against the whole list before the last name, and the first hit ends
  // the search. Without a hit the announcer stays as it was. The block must be open; PutName has
  // tested it.
  for (const char* name : {block->firstName, block->lastName}) {
    for (int32_t i = 0; i < CUSTOM_PREFAB_NAMES; ++i) {
      const char* prefab = nullptr;
      // Compares case and length too: "Al" does not match "Alan".
      if (CustomData_GetPrefabName(i, &prefab) && std::strncmp(prefab, name, 256) == 0) {
        block->announcer = int16_t(CustomData_GetPrefabNameSound(i));
        return;
      }
    }
  }
}

void CZYVCreatePlayer::PutName(int which, const char* text) {
  if (!block) return;
  // 0 is the first name, 1 the last name and anything else the city. The handlers nameGet and
  // namePut use the same numbers.
  char* field = which == 0 ? block->firstName : which == 1 ? block->lastName : block->city;
  // The precision keeps at most 19 characters and the size guards the field itself. A null text
  // stores an empty name.
  std::snprintf(field, CUSTOM_NAME_CHARS, "%.*s", int(kNameChars), text ? text : "");
  if (which == 1)
    if (FEPlayer* p = FEPlayerManager_GetPreview()) p->SetName(block->lastName);
  // The city is not announced, so changing it must not disturb the announcer already found.
  if (which != 2) MatchAnnouncer();
}

// The new-player values of Reset and of the grid's clean-up; the month byte
// counts 1 to 12 everywhere.
void CZYVCreatePlayer::NewPlayerValues() {
  // Needs an open block, since SkaterField is dereferenced below without a test. The resist bytes
  // are set to 1 because that is the stored form of 0. Call it after ClearRatings, which would
  // wipe them.
  block->birthDay = 1;
  block->birthMonth = 1;
  block->nationality = int16_t(kDefaultCountry);
  block->headKey = CustomData_GetHeadTypeKey(0);
  block->attribute = 1;
  block->announcer = int16_t(CustomData_GetPrefabNameSound(0));
  *SkaterField(SB_RESIST_INJURY) = 1;
  *SkaterField(SB_RESIST_PENALTIES) = 1;
}

int32_t CZYVCreatePlayer::TeamColour() const {
  // A player without a team, and a team list that could not be made, both give the free-agent
  // colour.
  if (!block || block->freeAgent || !teams) return kFreeAgentColour;
  for (int32_t i = 0; i < teams->Count(); ++i) {
    LeagueTeamRecord record{};
    teams->GetTeamRecord(i, &record);
    // Teams are matched by their index in the record and not by their place in the list. If no
    // record matches, the loop runs out and the free-agent colour is returned.
    if (record.teamIndex == block->teamId) return record.homeColour;
  }
  return kFreeAgentColour;
}

void CZYVCreatePlayer::SetPreviewTeam(int32_t value) const {
  if (FEPlayer* p = FEPlayerManager_GetPreview()) p->SetTeam(value);
}

void CZYVCreatePlayer::RefreshPreview() {
  FEPlayer* p = FEPlayerManager_GetPreview();
  // The preview model may not exist, or the editor may be closed; both are normal, so callers need
  // no test of their own.
  if (!p || !block) return;
  // Taken once because a goalie's mask gets the same colour as the team.
  const int32_t colour = TeamColour();
  p->SetPosition(block->position);
  p->SetTeam(colour);
  p->SetName(block->lastName);
  p->SetHeight(block->height);
  p->SetWeight(block->weight);
  p->SetJerseyNumber(block->jersey);
  p->SetHead(block->headKey);
  p->SetStickSide(block->attribute == 0);
  // The equipment of the two positions is kept in separate arrays. Only the one that fits the
  // position is shown.
  if (isGoalie(*block)) {
    p->SetMaskShown(extras.goalieEquipment[0] != 0);
    p->SetVisor(extras.goalieEquipment[1] != 0);
    p->SetPart(kMaskPart, colour);
  } else {
    p->SetVisor(extras.equipment[1] == 1);
    p->SetEquipment2(extras.equipment[2]);
    p->SetEquipment4(extras.equipment[4]);
    p->SetHelmet(extras.equipment[0]);
  }
}

void CZYVCreatePlayer::ClearRatings() {
  // Both sets are cleared whatever the position is. Styles and equipment are not touched.
  std::memset(extras.skater, 0, sizeof extras.skater);
  std::memset(extras.goalie, 0, sizeof extras.goalie);
}

void CZYVCreatePlayer::Rate(int32_t* overall, int32_t* salary) {
  // The editor calculates from its own buffer, so the ratings changed on the page have to be
  // copied there first. The overall comes back without the base of 50, and the editor must be
  // open.
  RatingsToBuffer();
  editor->ComputeSalaryAndOverall(overall, salary);
}

HRESULT CZYVCreatePlayer::Enter() {
  editor.reset(new (std::nothrow) CustomDataBrain());
  if (!editor) {
    PRINT_print(PRINT_GENERAL, "CZYVCreatePlayer::Enter - no room for the editor\n");
    editor.reset();
    return S_FALSE;
  }
  // The editor reads its player data and then empties the player, so the page starts with a blank
  // one.
  editor->EnterPlayer();
  editor->ClearPlayer();
  // Points into the editor object and is valid only as long as that lives. Exit clears both
  // together.
  block = &editor->Player();
  // The emptied player needs a real month: DOBMonth reads as the stored month less one, so a 0
  // would come out as -1.
  block->birthMonth = 1;
  extras = CreatePlayerExtras{};
  // The team list is optional. If it can't be made, Enter still succeeds; the preview then uses
  // the free-agent colour and the player grid shows no team names.
  teams.reset(new (std::nothrow) LeagueTeamInfoReader());
  if (teams) teams->ReadAllTeams(7, false);
  editMode = 0;
  cloned = false;
  placePreview(PLACE_DEFAULT, *block);
  return S_OK;
}

HRESULT CZYVCreatePlayer::Exit() {
  editor.reset();
  // The buffer went away with the editor, and a null block is what makes later calls answer
  // S_FALSE.
  block = nullptr;
  teams.reset();
  PLAYERPREVIEW_RequestShutdown();
  return S_OK;
}

// A refused save is also S_OK, with the reason in errorCode: 1 when the rows could not be written
// and 2 when the team is full. The code is written in those two cases only; a successful save
// leaves it as it was.
HRESULT CZYVCreatePlayer::Save(int32_t* errorCode) {
  if (!block) return S_FALSE;
  // Comes first, as both kinds of save below write from the editor's buffer.
  RatingsToBuffer();
  // A player who already exists is written over his own rows. The roster limit is not checked for
  // him, because it matters only when a player is added.
  if (block->editing) {
    editor->SavePlayerRows();
  } else {
    // The page's free-agent number is replaced by -1 before the rows are made.
    if (block->freeAgent) {
      block->teamId = kNoTeam;
    } else {
      RosterBrain roster(block->teamId);
      // Tested before anything is written, so a refusal leaves no trace. A team of 39 still takes
      // the player and one of 40 does not.
      if (roster.GetPlayerCount() >= kRosterLimit) {
        *errorCode = 2;
        return S_OK;
      }
    }
    if (editor->SavePlayer() == CUSTOM_ROWS_NOT_WRITTEN) {
      *errorCode = 1;
      return S_OK;
    }
  }
  editMode = 0;
  // The created players' list holds the new or changed player.
  editor->EnterPlayer();
  // The league is saved as well when one is loaded. Without a holder or a league this step is
  // skipped and the player's save still stands.
  if (LeagueHolder* holder = League_GetCurrent(); holder && holder->league) holder->league->Save();
  return S_OK;
}

HRESULT CZYVCreatePlayer::Reset(int32_t playerID) {
  if (!block) return S_FALSE;
  editor->EditPlayer(playerID);
  editor->ResetPlayer();
  // Order matters: the ratings are cleared first, then the new-player values put the two resist
  // bytes at 1, and last style 0 is applied to the set that fits the position.
  ClearRatings();
  NewPlayerValues();
  PutPlayStyle(isGoalie(*block) ? 1 : 0, 0);
  return S_OK;
}

HRESULT CZYVCreatePlayer::Delete(int32_t playerID, int32_t* error) {
  // The return value is S_FALSE on every path here. Whether the player was deleted is told by
  // error alone, which holds CUSTOM_OK on success.
  if (!block) return S_FALSE;
  *error = editor->DeletePlayer(playerID);
  // The created players are read in again so that the list no longer holds the deleted one. After
  // a failure the list is still right and is left alone.
  if (*error == CUSTOM_OK) editor->EnterPlayer();
  return S_FALSE;
}

HRESULT CZYVCreatePlayer::Edit(int32_t playerID) {
  if (!block) return S_FALSE;
  editor->EditPlayer(playerID);
  // The load has filled only the editor's buffer; until this copy the page would read the previous
  // player's ratings.
  RatingsFromBuffer();
  // While this is set, HeadType reads as -1. Enter and a successful Save set it back.
  editMode = 1;
  RefreshPreview();
  // Fired last, when the buffer, the ratings and the preview all agree, because the page may read
  // any of them from its handler.
  FireChanged();
  return S_FALSE;
}

// The created-data logic already gives the cloned player in the created
// form (stored fields converted, resist ratings entered); what is left is
// the hero byte.
HRESULT CZYVCreatePlayer::Clone(int32_t) {
  if (!block) return S_FALSE;
  // The player number passed in is not used; the editor is asked to clone without it.
  editor->ClonePlayer();
  cloned = true;
  RatingsFromBuffer();
  // Must follow the copy above, which would overwrite it for a skater. The byte is a stored
  // rating, so HeroRating reads 75 while StarPlayer reads 25.
  extras.skater[SB_HERO] = 25;
  RefreshPreview();
  FireChanged();
  return S_FALSE;
}

HRESULT CZYVCreatePlayer::FindPlayerIDByName(BSTR first, BSTR last, int32_t* playerID) {
  *playerID = -1;
  // Two steps: the editor first says whether the name it holds is taken, and only then are the
  // league's records searched for the names passed in. If either finds nothing, the answer stays
  // -1.
  if (!block || editor->FindPlayerIdByName() != CUSTOM_NAME_TAKEN) return S_OK;
  char firstName[256], lastName[256];
  pageText(first, firstName, sizeof firstName);
  pageText(last, lastName, sizeof lastName);
  LeaguePlayerRecord found{};
  if (LeaguePlayerInfoReader().FindPlayerIdByName(firstName, lastName, &found)) *playerID = found.playerIndex;
  return S_OK;
}

HRESULT CZYVCreatePlayer::InitImportPlayersGrid(IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  // An object that isn't a grid gives null here. The other grid members refuse it in the same way.
  if (!control) return S_FALSE;
  control->Reset();
  control->SetColumn(0, WORDAPI_text(0, 107), 1);
  control->SetColumn(1, WORDAPI_text(0, 100), 0);
  control->SetColumn(2, WORDAPI_text(0, 99), 0);
  control->SetColumn(3, WORDAPI_text(0, 2131), 1);
  control->SetSortColumn(0, 1);
  return S_OK;
}

HRESULT CZYVCreatePlayer::InitCreatedPlayersGrid(IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->Reset();
  // Column 0 shows the name and also carries the player's number as a hidden value, set by
  // FillCreatedPlayersGrid.
  control->SetColumn(0, WORDAPI_text(0, 35), 0);
  control->SetColumn(1, WORDAPI_text(0, 3432), 0);
  control->SetColumn(2, WORDAPI_text(0, 142), 0);
  return S_OK;
}

HRESULT CZYVCreatePlayer::FillCreatedPlayersGrid(IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  if (!block) return S_FALSE;
  // Old rows go first, so a list that has become shorter leaves none of them behind.
  control->ClearRows();
  for (int32_t i = 0; i < editor->CreatedPlayerCount(); ++i) {
    // The editor's buffer serves as scratch space: each round loads another created player into
    // it. An unsaved player on the page is therefore lost by filling the grid.
    editor->EditPlayer(i);
    char text[96];
    std::snprintf(text, sizeof text, "%s, %s", block->lastName, block->firstName);
    control->SetCell(i, 0, text, host::GRID_SHOWN_TEXT);
    if (block->freeAgent) {
      std::snprintf(text, sizeof text, "%s", WORDAPI_text(0, kFreeAgentWord));
    } else {
      text[0] = '\0';
      // Without the team list the cell stays blank, which is why the text was emptied first.
      if (teams) ReadTeamName(block->teamId, text, sizeof text, *teams, true);
    }
    control->SetCell(i, 1, text, host::GRID_SHOWN_TEXT);
    // The visible cell holds a name, so the number goes in beside it as a hidden value. It is the
    // same number EditPlayer took above, which makes it the one to pass to Edit for this row.
    std::snprintf(text, sizeof text, "%d", i);
    control->SetCell(i, 0, text, host::GRID_HIDDEN_VALUE);
  }
  // The last listed player is still in the buffer and has to go. The order is that of Reset:
  // clear, then the new-player values, and after them the free-agent settings.
  editor->ClearPlayer();
  ClearRatings();
  NewPlayerValues();
  block->freeAgent = 1;
  block->teamId = kNoTeam;
  // Without this a later Save would take the path for existing players and write over rows instead
  // of adding a player.
  block->editing = 0;
  return S_OK;
}

HRESULT CZYVCreatePlayer::InitHWND(IDispatch* window) { return PLAYERPREVIEW_Start(window); }

HRESULT CZYVCreatePlayer::UpdateModel() {
  // Does its own test for a closed editor, so the event below is fired in that case too.
  RefreshPreview();
  FireChanged();
  return S_OK;
}

// --- the member table ---------------------------------------------------------

namespace {

// For members that are accepted without effect. The result is not filled, so a getter that uses
// this returns no value.
HRESULT nothing(DispatchObject&, uint16_t, const DispParams&, Variant*) { return S_OK; }
// For members that are known but not carried out. S_FALSE is a success code, so a caller that
// tests only for failure goes on.
HRESULT refused(DispatchObject&, uint16_t, const DispParams&, Variant*) { return S_FALSE; }
// The value is dropped, but the page hears of a change as it would from a put that stores
// something.
HRESULT eventOnly(DispatchObject&, uint16_t, const DispParams&, Variant*) {
  CZYVCreatePlayer::FireChanged();
  return S_OK;
}

// The open editor's block, or null after a debug print.
CustomPlayerBuffer* openBlock(DispatchObject& self, const char* member) {
  CustomPlayerBuffer* b = objectOf(self).Block();
  if (!b) PRINT_print(PRINT_GENERAL, "CZYVCreatePlayer::%s - the editor is not open\n", member);
  return b;
}

// Takes over the list: it goes into the result, or is freed when the caller wants none. Callers
// must not use the text afterwards.
HRESULT listResult(Variant* result, BSTR list) {
  if (result)
    resultText(result, list);
  else
    SysFreeString(list);
  return S_OK;
}

// One argument read as a number, then the body with the open block.
template <typename Body>
HRESULT withValue(DispatchObject& self, const DispParams& params, uint32_t index, const char* member, Body body) {
  // The argument is read before the editor is tested, so a bad argument gives its own error even
  // when the editor is closed. The body runs only with an open block and needs no test of its own.
  int32_t value = 0;
  const HRESULT read = argInt(params, index, &value);
  if (FAILED(read)) return read;
  CustomPlayerBuffer* b = openBlock(self, member);
  if (!b) return S_FALSE;
  body(objectOf(self), *b, value);
  return S_OK;
}

// The counterpart of withValue for getters. With a closed editor the answer is S_FALSE and the
// result is left alone.
template <typename Get>
HRESULT getValue(DispatchObject& self, Variant* result, const char* member, Get get) {
  CustomPlayerBuffer* b = openBlock(self, member);
  if (!b) return S_FALSE;
  resultInt(result, get(objectOf(self), *b));
  return S_OK;
}

// The field is a template argument, so each rating gets a function of its own with the plain
// handler signature that the member table needs.
template <int F>
HRESULT skaterGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "skater rating", [](CZYVCreatePlayer& o, CustomPlayerBuffer&) { return o.GetSkater(F); });
}
template <int F>
HRESULT skaterPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "skater rating", [](CZYVCreatePlayer& o, CustomPlayerBuffer&, int32_t v) {
    o.PutSkater(F, v);
    // Fired inside the body, so a put that failed on its argument or on a closed editor reports no
    // change.
    CZYVCreatePlayer::FireChanged();
  });
}
template <int F>
HRESULT goalieGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "goalie rating", [](CZYVCreatePlayer& o, CustomPlayerBuffer&) { return o.GetGoalie(F); });
}
// The goalie counterpart of skaterPut. It writes to the goalie set even while the player is a
// skater; the value counts once the position is goalie.
template <int F>
HRESULT goaliePut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "goalie rating", [](CZYVCreatePlayer& o, CustomPlayerBuffer&, int32_t v) {
    o.PutGoalie(F, v);
    CZYVCreatePlayer::FireChanged();
  });
}
// A byte of the extras, stored as given.
template <uint8_t CreatePlayerExtras::*Field>
HRESULT extraGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "property", [](CZYVCreatePlayer& o, CustomPlayerBuffer&) {
    return int32_t(o.Extras().*Field);
  });
}
template <uint8_t CreatePlayerExtras::*Field>
HRESULT extraPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "property", [](CZYVCreatePlayer& o, CustomPlayerBuffer&, int32_t v) {
    // Cut to a byte without a range check, unlike the choice puts that go through inList.
    o.Extras().*Field = uint8_t(v);
    CZYVCreatePlayer::FireChanged();
  });
}

template <int Which>
HRESULT nameGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  CustomPlayerBuffer* b = openBlock(self, "name");
  if (!b) return S_FALSE;
  // The numbers must match those in PutName: 0 first name, 1 last name, 2 city.
  const char* text = Which == 0 ? b->firstName : Which == 1 ? b->lastName : b->city;
  return listResult(result, AnsiToWide(text));
}
template <int Which>
HRESULT namePut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  BSTR text = nullptr;
  const HRESULT read = argText(params, 0, &text);
  if (FAILED(read)) return read;
  // The block itself is not needed here. The test makes a closed editor answer S_FALSE, where
  // PutName would return without a word.
  if (!openBlock(self, "name")) return S_FALSE;
  char ansiText[256];
  pageText(text, ansiText, sizeof ansiText);
  objectOf(self).PutName(Which, ansiText);
  CZYVCreatePlayer::FireChanged();
  return S_OK;
}

// Choice lists.
BSTR numberList(int32_t first, int32_t last, bool trailing) {
  BSTR list = nullptr;
  // The label and the value are the same number. The flag passed on is true while another item
  // follows, and trailing keeps it true for the final item as well.
  for (int32_t n = first; n <= last; ++n) {
    char label[16];
    std::snprintf(label, sizeof label, "%d", n);
    AppendListItem(label, n, &list, trailing || n < last);
  }
  return list;
}
BSTR wordList(std::initializer_list<int> words, int32_t first, bool trailing) {
  BSTR list = nullptr;
  // Values count up from first in the order of the words: {118, 117} from 0 makes word 118 value 0
  // and word 117 value 1. Reordering the words changes what the page sends back.
  int32_t n = first;
  const size_t count = words.size();
  size_t i = 0;
  for (int word : words) AppendWordItem(word, n++, &list, trailing || ++i < count);
  return list;
}
BSTR formattedList(const char* format, int32_t count) {
  BSTR list = nullptr;
  for (int32_t n = 0; n < count; ++n) {
    char label[32];
    // Labels count from 1 and values from 0, so "type 1" has the value 0 and "type 5" the value 4.
    // The format must take exactly one integer.
    std::snprintf(label, sizeof label, format, n + 1);
    AppendListItem(label, n, &list, true);
  }
  return list;
}
BSTR hashedWordList(bool (*name)(int32_t, const char**), int32_t count) {
  BSTR list = nullptr;
  for (int32_t n = 0; n < count; ++n) {
    const char* text = nullptr;
    // The lookup's own result is ignored. A name that was not found leaves text null, and the
    // label falls back as described below.
    name(n, &text);
    // Without a word the list's own text labels the item, else its number.
    const char* word = text && *text ? WORDAPI_textbykey(0, NameHash(text)) : nullptr;
    // An unknown key gives a placeholder text and not null, so the placeholder is turned into null
    // here. Otherwise it would be shown as the item's label.
    if (word && std::strcmp(word, WORDAPI_MISSING) == 0) word = nullptr;
    char number[16];
    std::snprintf(number, sizeof number, "%d", n + 1);
    // The label is the translated word, else the list's own text, else the number counted from 1,
    // so item 2 with neither is labelled "3". The value is the index in each case.
    AppendListItem(word && *word ? word : text && *text ? text : number, n, &list, true);
  }
  return list;
}

// One handler for all lists that take no arguments, with the builder as template argument. It
// doesn't touch the object, so these lists can be had while the editor is closed.
template <BSTR (*Build)()>
HRESULT listMember(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  return listResult(result, Build());
}

BSTR prefabList(bool bySound, bool trailing) {
  BSTR list = nullptr;
  for (int32_t n = 0; n < CUSTOM_PREFAB_NAMES; ++n) {
    const char* text = nullptr;
    CustomData_GetPrefabName(n, &text);
    // The same names with one of two kinds of value: the announcer's sound or the index in the
    // list. PBPIndex takes the index.
    AppendListItem(text ? text : "", bySound ? CustomData_GetPrefabNameSound(n) : n, &list,
                   trailing || n + 1 < CUSTOM_PREFAB_NAMES);
  }
  return list;
}

HRESULT viewList(DispatchObject&, uint16_t, const DispParams& params, Variant* result) {
  int32_t position = 0;
  const HRESULT read = argInt(params, 0, &position);
  if (FAILED(read)) return read;
  BSTR list = nullptr;
  AppendWordItem(2122, 0, &list, true);
  AppendWordItem(2123, 1, &list, true);
  // Goalies get value 4 in place of 2, 3 and 5. The numbers name fixed views and so have gaps in
  // either list. The false marks the last item of each branch.
  if (position == LEAGUE_POSITION_GOALIE) {
    AppendWordItem(2126, 4, &list, false);
  } else {
    AppendWordItem(2124, 2, &list, true);
    AppendWordItem(2129, 3, &list, true);
    AppendWordItem(2130, 5, &list, false);
  }
  return listResult(result, list);
}

HRESULT dayList(DispatchObject&, uint16_t, const DispParams& params, Variant* result) {
  int32_t year = 0, month = 0;
  // Argument 0 is the year and argument 1 the month. The second is read only if the first was
  // good, so the error returned belongs to the first bad one.
  HRESULT read = argInt(params, 0, &year);
  if (SUCCEEDED(read)) read = argInt(params, 1, &month);
  if (FAILED(read)) return read;
  const int days = DaysInMonth(year, month);
  // No days means that the month doesn't exist. The page then gets S_FALSE and no list, not an
  // empty list.
  if (days <= 0) {
    PRINT_print(PRINT_GENERAL, "CZYVCreatePlayer::GetDOBDayList - no month %d\n", month);
    return S_FALSE;
  }
  return listResult(result, numberList(1, days, false));
}

HRESULT teamList(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  BSTR list = nullptr;
  // The free-agent choice comes first and only while the pool has room: it is offered at 199 free
  // agents and gone at 200.
  if (FreeAgentPool().Count() < kFreeAgentListLimit) AppendWordItem(kFreeAgentWord, CZYVCreatePlayer::kFreeAgentTeam, &list, true);
  // A reader of its own, because the object's team list exists only between Enter and Exit and
  // this member doesn't ask for an open editor.
  LeagueTeamInfoReader reader;
  reader.ReadAllTeams(7, false);
  const int32_t count = reader.Count();
  // A count below zero is treated as no teams, since it would turn into a huge size here.
  std::vector<LeagueTeamRecord> records(size_t(count > 0 ? count : 0));
  for (int i = 0; i < count; ++i) reader.GetTeamRecord(i, &records[size_t(i)]);
  BSTR teamsText = nullptr;
  BuildTeamListFromRecords(records.data(), count, &teamsText, true, false, false, -1);
  if (teamsText) {
    // Room for two ANSI bytes for each UTF-16 unit, plus the terminator. If the memory can't be
    // had, the list goes out without the teams.
    char* ansiTeams = new (std::nothrow) char[SysStringLen(teamsText) * 2 + 1];
    if (ansiTeams) {
      WideToAnsi(teamsText, SysStringLen(teamsText), ansiTeams, SysStringLen(teamsText) * 2 + 1);
      // The team items are already joined into one text and are added as a block. The false says
      // that nothing follows them.
      AppendListText(ansiTeams, &list, false);
      delete[] ansiTeams;
    }
    SysFreeString(teamsText);
  }
  return listResult(result, list);
}

HRESULT playStyleList(DispatchObject&, uint16_t, const DispParams& params, Variant* result) {
  int32_t type = 0;
  const HRESULT read = argInt(params, 0, &type);
  if (FAILED(read)) return read;
  // The counts are those of the two style tables, so each value in a list is a row that
  // PutPlayStyle accepts.
  return listResult(result, type ? hashedWordList(CustomData_GetPlayStyleNameB, kGoalieStyles)
                                 : hashedWordList(CustomData_GetPlayStyleNameA, kSkaterStyles));
}

// Choice puts: an index outside its list stores nothing (the event still fires).
bool inList(int32_t value, int32_t count, const char* member) {
  if (value >= 0 && value < count) return true;
  PRINT_print(PRINT_GENERAL, "CZYVCreatePlayer::%s - no choice %d\n", member, value);
  return false;
}

HRESULT handednessPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "Handedness", [](CZYVCreatePlayer&, CustomPlayerBuffer& b, int32_t v) {
    // For a goalie the page's 0 is stored as 1 and any other value as 0. The preview then gets the
    // side from the stored byte, so it is right for both positions.
    b.attribute = uint8_t(handedFor(b, v));
    if (FEPlayer* p = FEPlayerManager_GetPreview()) p->SetStickSide(b.attribute == 0);
    CZYVCreatePlayer::FireChanged();
  });
}
HRESULT handednessGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  // For 0 and 1 the swap undoes itself, so the same helper serves both ways: a goalie stored as 1
  // reads back as 0.
  return getValue(self, result, "Handedness",
                  [](CZYVCreatePlayer&, CustomPlayerBuffer& b) { return handedFor(b, b.attribute); });
}

HRESULT countryGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "Country", [](CZYVCreatePlayer& o, CustomPlayerBuffer&) {
    int32_t index = 0;
    o.Editor()->GetPlayerValue(10, &index);
    // A nationality that is not in the country list comes back negative and is shown as the first
    // country.
    return index < 0 ? 0 : index;
  });
}
HRESULT countryPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "Country", [](CZYVCreatePlayer&, CustomPlayerBuffer& b, int32_t v) {
    // The buffer holds a birthplace code and not the list's index, so the index is translated
    // after its range has been checked.
    if (inList(v, CUSTOM_COUNTRIES, "Country")) b.nationality = int16_t(LeaguePlayer_BirthPlaceCodeByIndex(v));
    CZYVCreatePlayer::FireChanged();
  });
}

// Works for buffer fields of any integer width, since the value is widened to 32 bits.
template <auto Member>
HRESULT plainGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "property", [](CZYVCreatePlayer&, CustomPlayerBuffer& b) { return int32_t(b.*Member); });
}
template <auto Member>
HRESULT plainPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "property", [](CZYVCreatePlayer&, CustomPlayerBuffer& b, int32_t v) {
    // The value is cast to the field's own type. Naming a member through a pointer yields a
    // reference type, which has to be stripped before it can be cast to.
    b.*Member = static_cast<std::remove_reference_t<decltype(b.*Member)>>(v);
    CZYVCreatePlayer::FireChanged();
  });
}

HRESULT monthGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  // Stored months run from 1 to 12, while this property runs from 0 to 11: January is stored as 1
  // and read as 0.
  return getValue(self, result, "DOBMonth", [](CZYVCreatePlayer&, CustomPlayerBuffer& b) { return b.birthMonth - 1; });
}
HRESULT monthPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "DOBMonth", [](CZYVCreatePlayer&, CustomPlayerBuffer& b, int32_t v) {
    // The inverse of monthGet: a page value of 11 is stored as 12.
    b.birthMonth = uint8_t(v + 1);
    CZYVCreatePlayer::FireChanged();
  });
}

HRESULT salaryGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  if (!openBlock(self, "Salary")) return S_FALSE;
  int32_t overall = 0, salary = 0;
  // Worked out anew at each read from the current ratings, so there is no stored salary that could
  // go stale. As a side effect the ratings are copied into the editor's buffer.
  objectOf(self).Rate(&overall, &salary);
  char text[48];
  StatsBrain_FormatMoney(text, sizeof text, salary, true);
  return listResult(result, AnsiToWide(text));
}
HRESULT overallGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  if (!openBlock(self, "Overall")) return S_FALSE;
  int32_t overall = 0, salary = 0;
  objectOf(self).Rate(&overall, &salary);
  // The rating is returned without its base: a result of 35 is shown as 85.
  resultInt(result, overall + kRatingBase);
  return S_OK;
}
// Overall follows from the other ratings, so it can be read but not set.
HRESULT notImplementedPut(DispatchObject&, uint16_t, const DispParams&, Variant*) { return E_NOTIMPL; }

template <bool Weight>
HRESULT bodyPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, Weight ? "Weight" : "Height", [](CZYVCreatePlayer&, CustomPlayerBuffer& b, int32_t v) {
    if (Weight)
      b.weight = int16_t(v);
    else
      b.height = uint8_t(v);
    if (FEPlayer* p = FEPlayerManager_GetPreview()) Weight ? p->SetWeight(b.weight) : p->SetHeight(b.height);
    // The placement depends on the height, so the model is placed again after the new size has
    // been stored.
    placePreview(PLACE_DEFAULT, b);
    CZYVCreatePlayer::FireChanged();
  });
}
template <bool Weight>
HRESULT bodyText(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  CustomPlayerBuffer* b = openBlock(self, Weight ? "GetWeightString" : "GetHeightString");
  if (!b) return S_FALSE;
  char text[48];
  if (Weight)
    StatsBrain_FormatWeight(text, sizeof text, b->weight);
  else
    StatsBrain_FormatHeight(text, sizeof text, b->height, true);
  return listResult(result, AnsiToWide(text));
}

HRESULT jerseyPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "JerseyNumber", [](CZYVCreatePlayer&, CustomPlayerBuffer& b, int32_t v) {
    b.jersey = uint8_t(v);
    if (FEPlayer* p = FEPlayerManager_GetPreview()) p->SetJerseyNumber(v);
    CZYVCreatePlayer::FireChanged();
  });
}
HRESULT positionPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "position", [](CZYVCreatePlayer&, CustomPlayerBuffer& b, int32_t v) {
    // Skater and goalie ratings are kept apart in extras and neither is cleared here, so switching
    // to goalie and back brings the skater's ratings back.
    b.position = uint8_t(v);
    if (FEPlayer* p = FEPlayerManager_GetPreview()) {
      p->SetPosition(v);
      if (v == LEAGUE_POSITION_GOALIE) p->SetPart(kMaskPart, b.teamId);
    }
    CZYVCreatePlayer::FireChanged();
  });
}
HRESULT teamGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "team", [](CZYVCreatePlayer& o, CustomPlayerBuffer& b) {
    // The flag decides and not the team number: after a save the number is -1, but the page still
    // has to get its own free-agent value.
    const int32_t team = b.freeAgent ? CZYVCreatePlayer::kFreeAgentTeam : b.teamId;
    o.SetPreviewTeam(team);
    return team;
  });
}
HRESULT teamPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "team", [](CZYVCreatePlayer& o, CustomPlayerBuffer& b, int32_t v) {
    // Both fields must be set before the last step, because TeamColour reads them. This put fires
    // no change event, unlike its neighbours.
    b.freeAgent = v == CZYVCreatePlayer::kFreeAgentTeam ? 1 : 0;
    b.teamId = v;
    o.SetPreviewTeam(o.TeamColour());
  });
}
HRESULT starGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "StarPlayer",
                  [](CZYVCreatePlayer& o, CustomPlayerBuffer&) { return int32_t(o.Extras().skater[SB_HERO]); });
}
HRESULT starPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "StarPlayer", [](CZYVCreatePlayer& o, CustomPlayerBuffer&, int32_t v) {
    // The same byte as HeroRating, so each of the two puts changes what the other property reads.
    // The value is taken as stored and not as a rating.
    o.Extras().skater[SB_HERO] = uint8_t(v);
    CZYVCreatePlayer::FireChanged();
  });
}

HRESULT maskPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "MaskType", [](CZYVCreatePlayer& o, CustomPlayerBuffer& b, int32_t v) {
    // The same byte as GoalieEquipment type 0. It is stored without a check against the list of
    // choices.
    o.Extras().goalieEquipment[0] = uint8_t(v);
    if (FEPlayer* p = FEPlayerManager_GetPreview()) {
      p->SetMaskShown(v != 0);
      // The mask is shown in the team's colour, as RefreshPreview does it. The value itself only
      // decides whether the mask is visible.
      p->SetPart(kMaskPart, o.TeamColour());
    }
    placePreview(PLACE_HEAD, b);
    CZYVCreatePlayer::FireChanged();
  });
}
HRESULT maskGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "MaskType",
                  [](CZYVCreatePlayer& o, CustomPlayerBuffer&) { return int32_t(o.Extras().goalieEquipment[0]); });
}

HRESULT equipmentGet(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  int32_t type = 0;
  const HRESULT read = argInt(params, 0, &type);
  if (FAILED(read)) return read;
  if (!openBlock(self, "Equipment")) return S_FALSE;
  // Types 1 and 3 are not served here: the call succeeds but gives no value. Slot 1 is the visor,
  // which has a property of its own.
  if (type == 0 || type == 2 || type == 4) resultInt(result, objectOf(self).Extras().equipment[type]);
  return S_OK;
}
HRESULT equipmentPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t type = 0, value = 0;
  HRESULT read = argInt(params, 0, &type);
  if (SUCCEEDED(read)) read = argInt(params, 1, &value);
  if (FAILED(read)) return read;
  CustomPlayerBuffer* b = openBlock(self, "Equipment");
  if (!b) return S_FALSE;
  // Must come before the placement table below is indexed, since it has entries for types 0 to 4
  // only.
  if (type < 0 || type > 4) return S_OK;
  // Types 1 and 3 are stored nowhere, but they pass on to the placement and the event. A value out
  // of range is printed by inList and treated alike.
  if ((type == 0 || type == 2 || type == 4) && inList(value, kEquipmentItems, "Equipment")) {
    objectOf(self).Extras().equipment[type] = uint8_t(value);
    if (FEPlayer* p = FEPlayerManager_GetPreview()) {
      if (type == 0) p->SetHelmet(value);
      if (type == 2) p->SetEquipment2(value);
      if (type == 4) p->SetEquipment4(value);
    }
  }
  // One entry for each type from 0 to 4. The preview turns to the part of the body being changed,
  // even if the value was not stored.
  static constexpr PreviewPlacement kPlacement[] = {PLACE_HEAD, PLACE_HEAD, PLACE_SIDE, PLACE_UPPER_BODY, PLACE_FEET};
  placePreview(kPlacement[type], *b);
  CZYVCreatePlayer::FireChanged();
  return S_OK;
}

HRESULT goalieEquipmentGet(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  int32_t type = 0;
  const HRESULT read = argInt(params, 0, &type);
  if (FAILED(read)) return read;
  if (!openBlock(self, "GoalieEquipment")) return S_FALSE;
  // Other types succeed without a value, so the caller has to know the range of 0 to 3.
  if (type >= 0 && type < kGoalieParts) resultInt(result, objectOf(self).Extras().goalieEquipment[type]);
  return S_OK;
}
HRESULT goalieEquipmentPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t type = 0, value = 0;
  HRESULT read = argInt(params, 0, &type);
  if (SUCCEEDED(read)) read = argInt(params, 1, &value);
  if (FAILED(read)) return read;
  CustomPlayerBuffer* b = openBlock(self, "GoalieEquipment");
  if (!b) return S_FALSE;
  // Returns without an event, because nothing can have changed for a type that doesn't exist.
  if (type < 0 || type >= kGoalieParts) return S_OK;
  if (inList(value, kEquipmentItems, "GoalieEquipment")) {
    objectOf(self).Extras().goalieEquipment[type] = uint8_t(value);
    if (FEPlayer* p = FEPlayerManager_GetPreview()) {
      // Type n is shown as part 5 + n, so type 2 is part 7. Type 1 also switches the visor on or
      // off.
      p->SetPart(kMaskPart + type, value);
      if (type == 1) p->SetVisor(value != 0);
    }
    if (type == 1) placePreview(PLACE_HEAD, *b);
  }
  CZYVCreatePlayer::FireChanged();
  return S_OK;
}

HRESULT headTypeGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "HeadType", [](CZYVCreatePlayer& o, CustomPlayerBuffer& b) {
    // For a cloned or edited player the head key is not looked up at all and -1 is returned.
    // Cloning holds until the next Enter, editing until a successful Save.
    return o.Cloned() || o.EditMode() ? -1 : CustomData_FindHeadType(b.headKey);
  });
}
HRESULT headTypePut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "HeadType", [](CZYVCreatePlayer&, CustomPlayerBuffer& b, int32_t v) {
    // The buffer keeps the head's key, not the index in the list. An unknown choice leaves both
    // the head and the preview as they were.
    if (inList(v, CUSTOM_HEAD_TYPES, "HeadType")) {
      b.headKey = CustomData_GetHeadTypeKey(v);
      if (FEPlayer* p = FEPlayerManager_GetPreview()) p->SetHead(b.headKey);
      placePreview(PLACE_HEAD, b);
    }
    CZYVCreatePlayer::FireChanged();
  });
}

HRESULT playStyleGet(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  int32_t type = 0;
  const HRESULT read = argInt(params, 0, &type);
  if (FAILED(read)) return read;
  if (!openBlock(self, "PlayStyle")) return S_FALSE;
  CreatePlayerExtras& e = objectOf(self).Extras();
  // The number last put, not a style recognised from the ratings: changing a single rating
  // afterwards leaves it as it is.
  resultInt(result, type ? e.goalieStyle : e.skaterStyle);
  return S_OK;
}
HRESULT playStylePut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t type = 0, value = 0;
  // Argument 0 picks goalie or skater and argument 1 is the style, in the order PutPlayStyle takes
  // them.
  HRESULT read = argInt(params, 0, &type);
  if (SUCCEEDED(read)) read = argInt(params, 1, &value);
  if (FAILED(read)) return read;
  if (!openBlock(self, "PlayStyle")) return S_FALSE;
  objectOf(self).PutPlayStyle(type, value);
  CZYVCreatePlayer::FireChanged();
  return S_OK;
}

HRESULT pbpGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "PBPIndex", [](CZYVCreatePlayer&, CustomPlayerBuffer& b) {
    // The buffer holds the sound and not the index, so the list is searched for it. If two names
    // share a sound, the first one is returned; -1 means that no name has it.
    for (int32_t i = 0; i < CUSTOM_PREFAB_NAMES; ++i)
      if (CustomData_GetPrefabNameSound(i) == b.announcer) return i;
    return -1;
  });
}
HRESULT pbpPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "PBPIndex", [](CZYVCreatePlayer&, CustomPlayerBuffer& b, int32_t v) {
    // The index is turned into its sound here. A later change of the first or last name may
    // replace it again, when MatchAnnouncer finds a match.
    if (inList(v, CUSTOM_PREFAB_NAMES, "PBPIndex")) b.announcer = int16_t(CustomData_GetPrefabNameSound(v));
    CZYVCreatePlayer::FireChanged();
  });
}

HRESULT visorPut(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  return withValue(self, params, 0, "Visor", [](CZYVCreatePlayer& o, CustomPlayerBuffer& b, int32_t v) {
    // Slot 1 of the skater equipment, which the Equipment property neither reads nor writes.
    o.Extras().equipment[1] = uint8_t(v);
    if (FEPlayer* p = FEPlayerManager_GetPreview()) p->SetVisor(v != 0);
    placePreview(PLACE_HEAD, b);
    CZYVCreatePlayer::FireChanged();
  });
}

HRESULT visorGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  return getValue(self, result, "Visor", [](CZYVCreatePlayer& o, CustomPlayerBuffer&) { return int32_t(o.Extras().equipment[1]); });
}

HRESULT nullText(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  // Answers a null text and not an unset result, so the page gets a string value.
  return listResult(result, nullptr);
}

HRESULT waiversGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  // What is returned is the free-agent flag.
  return getValue(self, result, "IsPlayerOnWaivers", [](CZYVCreatePlayer&, CustomPlayerBuffer& b) { return int32_t(b.freeAgent); });
}
HRESULT editModeGet(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  // Read without a test for an open editor, so it answers at any time. It also serves as
  // IsEditing.
  resultInt(result, objectOf(self).EditMode());
  return S_OK;
}
HRESULT renderState(DispatchObject&, uint16_t, const DispParams&, Variant*) {
  // Reading this property has a side effect: it runs the synchronous tasks. No value is returned.
  SYNCTASK_run(0);
  return S_OK;
}
// Nothing is redrawn here. The call only tells whether the object passed in is a grid.
HRESULT refreshGrid(DispatchObject&, uint16_t, const DispParams& params, Variant*) {
  IDispatch* grid = nullptr;
  const HRESULT read = argObject(params, 0, &grid);
  if (FAILED(read)) return read;
  return GridControlOf(grid) ? S_OK : S_FALSE;
}

// Wraps a method of the class as a handler, so the table below can name the method directly and
// needs no function for it.
template <auto method>
constexpr auto on = automation::callMember<CZYVCreatePlayer, method>;

BSTR handednessList() { return wordList({118, 117}, 0, false); }
// The twelve values run from 1 to 12.
BSTR monthList() { return wordList({61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71, 72}, 1, false); }
// Both ends are included, which makes 71 years.
BSTR yearList() { return numberList(1940, 2010, false); }
BSTR experienceList() { return wordList({1571, 2304, 2297, 2298}, 0, false); }
BSTR shotPreferenceList() { return wordList({2497, 120, 2039}, 0, false); }
// The final item is flagged as if another followed, unlike in most of the lists here.
BSTR positionList() { return wordList({108, 109, 110, 92, 111}, 0, true); }
BSTR jerseyList() { return numberList(0, 99, false); }
// Serves skaters and goalies alike. Its values 0 to 4 are the ones that inList accepts for both
// equipment properties.
BSTR equipmentList() { return formattedList("type %d", kEquipmentItems); }
BSTR headTypeList() { return formattedList("head %d", kHeadTypeItems); }
BSTR countryList() { return hashedWordList(CustomData_GetCountryName, CUSTOM_COUNTRIES); }
// These values are sounds, while those of nickNames below are indexes. The two lists can't be
// exchanged for one another.
BSTR prefabNames() { return prefabList(true, false); }
BSTR nickNames() { return prefabList(false, true); }

const std::vector<DispatchObject::Member>& createPlayerMembers() {
  using typelib::G;
  using typelib::M;
  using typelib::P;
  // Each entry pairs a name with a kind: method, get or put. Several names share one byte, such as
  // Speed with SkatingSpeed, Control with PuckControl and Offense with OffenseDefense, so a put to
  // one changes what the other reads.
  static const typelib::Handler kHandlers[] = {
      {"Enter", M, on<&CZYVCreatePlayer::Enter>},
      {"Exit", M, on<&CZYVCreatePlayer::Exit>},
      {"Save", M, on<&CZYVCreatePlayer::Save>},
      {"Reset", M, on<&CZYVCreatePlayer::Reset>},
      {"Delete", M, on<&CZYVCreatePlayer::Delete>},
      {"GetDeleteErrorMessage", M, nothing},
      {"Import", M, refused},
      {"Export", M, refused},
      {"Edit", M, on<&CZYVCreatePlayer::Edit>},
      {"Clone", M, on<&CZYVCreatePlayer::Clone>},
      {"FindPlayerIDByName", M, on<&CZYVCreatePlayer::FindPlayerIDByName>},
      {"EditMode", G, editModeGet},
      {"EditMode", P, nothing},
      {"IsPlayerOnWaivers", M, waiversGet},
      {"IsEditing", M, editModeGet},
      {"InitImportPlayersGrid", M, on<&CZYVCreatePlayer::InitImportPlayersGrid>},
      {"FillImportPlayersGrid", M, nothing},
      {"RefreshImportPlayersGrid", M, refreshGrid},
      {"GetImportPlayerInfo", M, nothing},
      {"InitCreatedPlayersGrid", M, on<&CZYVCreatePlayer::InitCreatedPlayersGrid>},
      {"FillCreatedPlayersGrid", M, on<&CZYVCreatePlayer::FillCreatedPlayersGrid>},
      {"RefreshCreatedPlayersGrid", M, refreshGrid},
      {"InitHWND", M, on<&CZYVCreatePlayer::InitHWND>},
      {"RenderState", G, renderState},
      {"ViewHeadshot", M, nothing},
      {"UpdateModel", M, on<&CZYVCreatePlayer::UpdateModel>},
      {"GetCreatePlayerViewList", M, viewList},
      {"GetPrefabNamesList", M, listMember<prefabNames>},
      {"GetHandednessList", M, listMember<handednessList>},
      {"GetCountryList", M, listMember<countryList>},
      {"GetDOBDayList", M, dayList},
      {"GetDOBMonthList", M, listMember<monthList>},
      {"GetDOBYearList", M, listMember<yearList>},
      {"GetTeamList", M, teamList},
      {"GetExperienceList", M, listMember<experienceList>},
      {"GetShotPreferenceList", M, listMember<shotPreferenceList>},
      {"GetPositionList", M, listMember<positionList>},
      {"GetJerseyNumberList", M, listMember<jerseyList>},
      {"SkinTone", G, nothing},
      {"SkinTone", P, nothing},
      {"Hair", G, nothing},
      {"Hair", P, eventOnly},
      {"EyeShape", G, nothing},
      {"EyeShape", P, eventOnly},
      {"Nose", G, nothing},
      {"Nose", P, eventOnly},
      {"Lips", G, nothing},
      {"Lips", P, eventOnly},
      {"EyeBrow", G, nothing},
      {"EyeBrow", P, eventOnly},
      {"FacialHair", G, nothing},
      {"FacialHair", P, eventOnly},
      {"EyeBall", G, nothing},
      {"EyeBall", P, eventOnly},
      {"EyeWear", G, nothing},
      {"EyeWear", P, eventOnly},
      {"NosePatch", G, nothing},
      {"NosePatch", P, eventOnly},
      {"FirstName", G, nameGet<0>},
      {"FirstName", P, namePut<0>},
      {"LastName", G, nameGet<1>},
      {"LastName", P, namePut<1>},
      {"Handedness", G, handednessGet},
      {"Handedness", P, handednessPut},
      {"Country", G, countryGet},
      {"Country", P, countryPut},
      {"Birthplace", G, nameGet<2>},
      {"Birthplace", P, namePut<2>},
      {"DOBYear", G, plainGet<&CustomPlayerBuffer::birthYear>},
      {"DOBYear", P, plainPut<&CustomPlayerBuffer::birthYear>},
      {"DOBMonth", G, monthGet},
      {"DOBMonth", P, monthPut},
      {"DOBDay", G, plainGet<&CustomPlayerBuffer::birthDay>},
      {"DOBDay", P, plainPut<&CustomPlayerBuffer::birthDay>},
      {"Salary", G, salaryGet},
      {"Height", G, plainGet<&CustomPlayerBuffer::height>},
      {"Height", P, bodyPut<false>},
      {"GetHeightString", M, bodyText<false>},
      {"Weight", G, plainGet<&CustomPlayerBuffer::weight>},
      {"Weight", P, bodyPut<true>},
      {"GetWeightString", M, bodyText<true>},
      {"JerseyNumber", G, plainGet<&CustomPlayerBuffer::jersey>},
      {"JerseyNumber", P, jerseyPut},
      {"position", G, plainGet<&CustomPlayerBuffer::position>},
      {"position", P, positionPut},
      {"team", G, teamGet},
      {"team", P, teamPut},
      {"Experience", G, extraGet<&CreatePlayerExtras::experience>},
      {"Experience", P, extraPut<&CreatePlayerExtras::experience>},
      {"StarPlayer", G, starGet},
      {"StarPlayer", P, starPut},
      {"Speed", G, skaterGet<SB_SKATING_SPEED>},
      {"Speed", P, skaterPut<SB_SKATING_SPEED>},
      {"Strength", G, skaterGet<SB_STRENGTH>},
      {"Strength", P, skaterPut<SB_STRENGTH>},
      {"Endurance", G, skaterGet<SB_ENDURANCE>},
      {"Endurance", P, skaterPut<SB_ENDURANCE>},
      {"Control", G, skaterGet<SB_PUCK_CONTROL>},
      {"Control", P, skaterPut<SB_PUCK_CONTROL>},
      {"Offense", G, skaterGet<SB_OFFENSE_DEFENSE>},
      {"Offense", P, skaterPut<SB_OFFENSE_DEFENSE>},
      {"Defense", G, nothing},
      {"Defense", P, eventOnly},
      {"Overall", G, overallGet},
      {"Overall", P, notImplementedPut},
      {"GoalieSpeed", G, goalieGet<GB_SPEED>},
      {"GoalieSpeed", P, goaliePut<GB_SPEED>},
      {"GloveLow", G, goalieGet<GB_GLOVE_LOW>},
      {"GloveLow", P, goaliePut<GB_GLOVE_LOW>},
      {"GloveHigh", G, goalieGet<GB_GLOVE_HIGH>},
      {"GloveHigh", P, goaliePut<GB_GLOVE_HIGH>},
      {"StickLow", G, goalieGet<GB_STICK_LOW>},
      {"StickLow", P, goaliePut<GB_STICK_LOW>},
      {"StickHigh", G, goalieGet<GB_STICK_HIGH>},
      {"StickHigh", P, goaliePut<GB_STICK_HIGH>},
      {"FiveHole", G, goalieGet<GB_FIVE_HOLE>},
      {"FiveHole", P, goaliePut<GB_FIVE_HOLE>},
      {"GoaliePotential", G, goalieGet<GB_POTENTIAL>},
      {"GoaliePotential", P, goaliePut<GB_POTENTIAL>},
      {"GoalieAgility", G, goalieGet<GB_AGILITY>},
      {"GoalieAgility", P, goaliePut<GB_AGILITY>},
      {"Consistency", G, goalieGet<GB_CONSISTENCY>},
      {"Consistency", P, goaliePut<GB_CONSISTENCY>},
      {"GoalieEndurance", G, goalieGet<GB_ENDURANCE>},
      {"GoalieEndurance", P, goaliePut<GB_ENDURANCE>},
      {"Breakaway", G, goalieGet<GB_BREAKAWAY>},
      {"Breakaway", P, goaliePut<GB_BREAKAWAY>},
      {"ReboundControl", G, goalieGet<GB_REBOUND>},
      {"ReboundControl", P, goaliePut<GB_REBOUND>},
      {"MaskType", G, maskGet},
      {"MaskType", P, maskPut},
      {"Equipment", G, equipmentGet},
      {"Equipment", P, equipmentPut},
      {"GetEquipmentList", M, listMember<equipmentList>},
      {"GoalieEquipment", G, goalieEquipmentGet},
      {"GoalieEquipment", P, goalieEquipmentPut},
      {"GetGoalieEquipmentList", M, listMember<equipmentList>},
      {"HeadType", G, headTypeGet},
      {"HeadType", P, headTypePut},
      {"GetHeadTypeList", M, listMember<headTypeList>},
      {"PlayStyle", G, playStyleGet},
      {"PlayStyle", P, playStylePut},
      {"GetPlayStyleList", M, playStyleList},
      {"NickName", G, nullText},
      {"NickName", P, eventOnly},
      {"PBPIndex", G, pbpGet},
      {"PBPIndex", P, pbpPut},
      {"GetNickNameList", M, listMember<nickNames>},
      {"Visor", G, visorGet},
      {"Visor", P, visorPut},
      {"IsBigHitter", G, nothing},
      {"IsBigShooter", G, nothing},
      {"IsSniper", G, nothing},
      {"Passing", G, skaterGet<SB_PASSING>},
      {"Passing", P, skaterPut<SB_PASSING>},
      {"SkatingSpeed", G, skaterGet<SB_SKATING_SPEED>},
      {"SkatingSpeed", P, skaterPut<SB_SKATING_SPEED>},
      {"Agility", G, skaterGet<SB_AGILITY>},
      {"Agility", P, skaterPut<SB_AGILITY>},
      {"SkaterPotential", G, skaterGet<SB_POTENTIAL>},
      {"SkaterPotential", P, skaterPut<SB_POTENTIAL>},
      {"HeroRating", G, skaterGet<SB_HERO>},
      {"HeroRating", P, skaterPut<SB_HERO>},
      {"SkatingEndurance", G, skaterGet<SB_SKATING_ENDURANCE>},
      {"SkatingEndurance", P, skaterPut<SB_SKATING_ENDURANCE>},
      {"ShotPower", G, skaterGet<SB_SHOT_POWER>},
      {"ShotPower", P, skaterPut<SB_SHOT_POWER>},
      {"ShotAccuracy", G, skaterGet<SB_SHOT_ACCURACY>},
      {"ShotAccuracy", P, skaterPut<SB_SHOT_ACCURACY>},
      {"DekingAbility", G, skaterGet<SB_DEKING>},
      {"DekingAbility", P, skaterPut<SB_DEKING>},
      {"PuckControl", G, skaterGet<SB_PUCK_CONTROL>},
      {"PuckControl", P, skaterPut<SB_PUCK_CONTROL>},
      {"Faceoffs", G, skaterGet<SB_FACEOFFS>},
      {"Faceoffs", P, skaterPut<SB_FACEOFFS>},
      {"Fighting", G, skaterGet<SB_FIGHTING>},
      {"Fighting", P, skaterPut<SB_FIGHTING>},
      {"OffenseDefense", G, skaterGet<SB_OFFENSE_DEFENSE>},
      {"OffenseDefense", P, skaterPut<SB_OFFENSE_DEFENSE>},
      {"Checking", G, skaterGet<SB_CHECKING>},
      {"Checking", P, skaterPut<SB_CHECKING>},
      {"ShotPreference", G, extraGet<&CreatePlayerExtras::shotPreference>},
      {"ShotPreference", P, extraPut<&CreatePlayerExtras::shotPreference>},
      {"PassShoot", G, skaterGet<SB_PASS_SHOOT>},
      {"PassShoot", P, skaterPut<SB_PASS_SHOOT>},
      {"PassCarry", G, skaterGet<SB_PASS_CARRY>},
      {"PassCarry", P, skaterPut<SB_PASS_CARRY>},
      {"ResistInjury", G, skaterGet<SB_RESIST_INJURY>},
      {"ResistInjury", P, skaterPut<SB_RESIST_INJURY>},
      {"Toughness", G, skaterGet<SB_TOUGHNESS>},
      {"Toughness", P, skaterPut<SB_TOUGHNESS>},
      {"Acceleration", G, skaterGet<SB_ACCELERATION>},
      {"Acceleration", P, skaterPut<SB_ACCELERATION>},
      {"Balance", G, skaterGet<SB_BALANCE>},
      {"Balance", P, skaterPut<SB_BALANCE>},
      {"Aggression", G, skaterGet<SB_AGGRESSION>},
      {"Aggression", P, skaterPut<SB_AGGRESSION>},
      {"ResistPenalties", G, skaterGet<SB_RESIST_PENALTIES>},
      {"ResistPenalties", P, skaterPut<SB_RESIST_PENALTIES>},
  };
  // Built at the first call from the interface's description, with notImplemented given for
  // members that have no handler here. Being static, it outlives the objects that point into it.
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVCreatePlayer", kHandlers, notImplemented);
  return table;
}

}  // namespace

// Calls the function twice, for the address and for the count. Both come from the same static
// table, so they belong together.
CZYVCreatePlayer::CZYVCreatePlayer()
    : DispatchObject(IID_IZYVCreatePlayer, createPlayerMembers().data(), createPlayerMembers().size()) {}

// Gives null when there is no memory. The new object has no editor yet; Enter has to come first.
CZYVCreatePlayer* CZYVCreatePlayer::Create() { return new (std::nothrow) CZYVCreatePlayer(); }
