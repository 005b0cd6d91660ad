/*
 * Answers the pages' questions about teams and players by reading league records and writing them
 * out as page properties, list texts or grid cells. The readers may fill a record for an id that
 * does not exist, so the team and player operations check links or indexes before they publish
 * details. Player details come either from the record's own rating bytes or, for a player on a
 * franchise team, from the roster's adjusted ratings. The grid operations obtain a control, work
 * on it and release it before they return; a grid's columns are set up by one call and its rows
 * filled by another. The comparators made in the constructor are shared by the grids this object
 * sets up.
 */
#include "automation/grid_data_source.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>

#include "automation/fe_text.h"
#include "automation/grid_comparators.h"
#include "automation/page_values.h"
#include "cmn/league/league.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_arena.h"
#include "cmn/league/records/league_player_stats_reader.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_rookie_info_reader.h"
#include "cmn/league/records/league_team_links.h"
#include "cmn/leaguelogic/custom_data_lists.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/stats_units.h"
#include "host/com/dispatch.h"
#include "host/components/grid_control.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

// How many seasons the profile grid looks back, the starting one included: from 2002 it tries 2002
// down to 1963.
constexpr int32_t kProfileSeasons = 40;

void putInt(IDispatch* page, const char* name, int32_t value) { PagePutInt(page, name, value); }
void putText(IDispatch* page, const char* name, const char* text) { PagePutText(page, name, text); }
// Leaves the property present but without a value, which a page can tell from the number 0.
void putEmpty(IDispatch* page, const char* name) {
  Variant empty;
  VariantInit(&empty);
  putProperty(page, name, empty);
}

// A non-null result holds a reference that the caller must give back with Release on each path
// out.
host::IGridControl* gridOf(IDispatch* grid) { return GridControlOf(grid); }

// Each word is passed with its place in the array, and the last argument is true while another
// item follows: for four words true, true, true, false. Reordering an array therefore renumbers
// its items.
void wordList(const int* words, size_t count, BSTR* list) {
  for (size_t n = 0; n < count; ++n) AppendWordItem(words[n], static_cast<int32_t>(n), list, n + 1 < count);
}

}  // namespace

// The link is tested before the read because a filled record alone does not prove that the player
// exists. When the index test at the end fails, the record may already have been written, so
// callers must not use it after false.
bool ReadExistingPlayer(int32_t playerID, LeaguePlayerRecord* record) {
  if (LeaguePlayerLinks_Read(playerID).tableKind < 0) return false;
  LeaguePlayerInfoReader().ReadPlayer(playerID, record);
  return record->playerIndex == playerID;
}

// The range test comes first, so an id outside a byte never reaches the link lookup.
bool LeagueTeamExists(int32_t teamID) {
  return teamID >= 0 && teamID <= 255 && LeagueTeamLinks_Read(teamID).tableKind >= 0;
}

// Rating 0 shows as 50 and 49 as 99; anything outside that range is held at the nearer end.
int32_t AttributeDisplayValue(int32_t rating) { return std::clamp(rating + 50, 50, 99); }

// Morale counts down from the top: 0 gives 100 and is held at 99, -20 shows as 80, and -50 or less
// as 50.
int32_t MoraleDisplayValue(int32_t morale) { return std::clamp(morale + 100, 50, 99); }

GridDataSource::GridDataSource()
    : lastWord(new LastWordComparator), position(new PositionComparator), height(new HeightComparator) {
  // A new comparator starts with a count of 0, so this first reference is the one that keeps it
  // alive. Without it, an AddRef and Release by a grid would bring the count back to 0 and delete
  // the object while the member still points to it.
  lastWord->AddRef();
  position->AddRef();
  height->AddRef();
}

GridDataSource::~GridDataSource() {
  // Released and not deleted, so a comparator lives on while someone else still holds a reference.
  lastWord->Release();
  position->Release();
  height->Release();
}

int32_t GridDataSource::GetTeamInfo(int32_t teamID, IDispatch* pageObject) {
  // Goes through the virtual GetTeamInfoEx, so a derived class that overrides that method changes
  // both.
  return GetTeamInfoEx(teamID, 0, pageObject);
}

int32_t GridDataSource::GetTeamInfoEx(int32_t teamID, int32_t history, IDispatch* page) {
  if (!page) return S_FALSE;
  putInt(page, "nTeamID", teamID);
  if (teamID < 0) return S_FALSE;
  // The readers stamp the asked id on whatever they find, so a team that
  // does not exist is known by its missing link (and ids are bytes).
  const LeagueTeamLink link = history == 0 ? LeagueTeamLinks_Read(teamID) : LeagueTeamLinks_ReadShipped(teamID);
  if (teamID > 255 || link.tableKind < 0) return S_FALSE;
  LeagueTeamInfoReader reader;
  LeagueTeamRecord record{};
  if (history == 0)
    reader.ReadTeam(teamID, &record);
  else
    reader.ReadTeamBase(teamID, &record);
  if (record.teamIndex != teamID) return S_FALSE;
  char text[128];
  FormatTeamName(text, sizeof text, record, false);
  putText(page, "sCityName", text);
  // With history the two arena properties are not written at all, so the page keeps whatever it
  // had there.
  if (history == 0) {
    LeagueArenaRecord arena{};
    LeagueArenaInfoReader().ReadTeamArena(teamID, &arena);
    // The record's name is a fixed field that need not end in a zero byte. The precision stops the
    // read at the field's size, and the extra byte leaves room for the end. The full team name
    // below is copied the same way.
    char arenaName[sizeof arena.name + 1] = {};
    std::snprintf(arenaName, sizeof arenaName, "%.*s", static_cast<int>(sizeof arena.name), arena.name);
    putText(page, "sArenaName", arenaName);
    putInt(page, "nArenaCapacity", arena.MAXA);
  }
  // The buffer still holds the text written as sCityName, because the arena name has a buffer of
  // its own. This line has to stay ahead of FormatTeamAbbreviation, which overwrites it.
  putText(page, "sShortTeamName", text);
  FormatTeamAbbreviation(teamID, text, sizeof text, reader);
  putText(page, "sAbbrTeamName", text);
  char fullName[sizeof record.fullName + 1] = {};
  std::snprintf(fullName, sizeof fullName, "%.*s", static_cast<int>(sizeof record.fullName), record.fullName);
  putText(page, "sFullTeamName", fullName);
  // Only a team from the created table passes on its art number; -1 marks the others. The file
  // names below use the number for both.
  putInt(page, "ArtID", record.source == LEAGUE_TABLE_CREATED ? record.art : -1);
  // Pairs of property name and file pattern; the art number is padded to two digits, so art 7
  // gives "logo07.gif" and "city07.jpg".
  static constexpr const char* kFiles[][2] = {
      {"sLogoFile", "logo%02d.gif"}, {"sPOGFile", "pog%02d.gif"}, {"sMiniFile", "mini%02d.gif"}, {"sArenaFile", "city%02d.jpg"}};
  for (const auto& file : kFiles) {
    std::snprintf(text, sizeof text, file[1], record.art);
    putText(page, file[0], text);
  }
  return S_OK;
}

int32_t GridDataSource::GetPlayerFullName(int32_t playerID, BSTR* name) {
  if (playerID < 0) return S_OK;
  LeaguePlayerRecord record{};
  if (!ReadExistingPlayer(playerID, &record)) return S_FALSE;
  char text[600];
  std::snprintf(text, sizeof text, "%s %s", record.firstName, record.lastName);
  *name = AnsiToWide(text);
  return S_OK;
}

int32_t GridDataSource::GetPlayerShortName(int32_t playerID, BSTR* name) {
  if (playerID < 0) return S_OK;
  LeaguePlayerRecord record{};
  if (!ReadExistingPlayer(playerID, &record)) return S_FALSE;
  char text[300];
  std::snprintf(text, sizeof text, "%c. %s", record.firstName[0], record.lastName);
  *name = AnsiToWide(text);
  return S_OK;
}

int32_t GridDataSource::GetPlayerInfo(int32_t playerID, IDispatch* pageObject) {
  // Context -1 asks for no team, so the page gets the player's own ratings and no jersey number.
  return GetPlayerInfoEx(-1, playerID, pageObject);
}

namespace {

// Answers 0 when no holder or no league is there, so callers need no null test of their own.
int32_t currentLeagueType() {
  LeagueHolder* holder = League_GetCurrent();
  return holder && holder->league ? holder->league->GetLeagueType() : 0;
}

// "%s, %s" of the birth city and the country's word, or the word alone.
void birthPlaceText(const LeaguePlayerRecord& record, char* out, size_t capacity) {
  const char* key = "";
  const char* country = "";
  if (CustomData_GetCountryName(record.birthPlace, &key)) {
    // The country's key is looked up as a word by its hash; a key without a word in the table is
    // shown as it is.
    country = WORDAPI_find(NameHash(key));
    if (!country) country = key;
  }
  if (record.birthCity[0])
    std::snprintf(out, capacity, "%.*s, %s", static_cast<int>(sizeof record.birthCity), record.birthCity, country);
  else
    std::snprintf(out, capacity, "%s", country);
}

// Writes what both rating paths of GetPlayerInfoEx have in common. One buffer serves all the
// texts, so each is put on the page before the next is formatted.
void putBiography(IDispatch* page, int32_t playerID, const LeaguePlayerRecord& record, bool rookie) {
  char text[600];
  putInt(page, "nPlayerID", playerID);
  std::snprintf(text, sizeof text, "%s %s", record.firstName, record.lastName);
  putText(page, "sFullName", text);
  std::snprintf(text, sizeof text, "%c. %s", record.firstName[0], record.lastName);
  putText(page, "sName", text);
  std::snprintf(text, sizeof text, "%04d.jpg", static_cast<int>(record.art));
  putText(page, "sImage", text);
  // A rookie's salary and years are written as empty texts and not left out, so values of a player
  // shown earlier on the same page object don't remain. nYears is thus a text for rookies and a
  // number for others.
  if (rookie) {
    putText(page, "nSalary", "");
    putText(page, "nYears", "");
  } else {
    StatsBrain_FormatMoney(text, sizeof text, record.money, false);
    putText(page, "nSalary", text);
    putInt(page, "nYears", record.contractYears);
  }
  putText(page, "sPosition", WORDAPI_text(0, PositionWordId(record.position)));
  char date[WORDAPI_DATE_BYTES];
  // A record without a birth month holds 0, and the date is then formatted with month 1.
  WORDAPI_formatdate(date, record.birthYear, record.birthMonth == 0 ? 1 : record.birthMonth, record.birthDay);
  putText(page, "sBorn", date);
  birthPlaceText(record, text, sizeof text);
  putText(page, "sBirthPlace", text);
  if (rookie) {
    // A rookie shows the active season's year as his draft year; with no active season the
    // league's first year stands in.
    League* season = League_GetActiveSeason(League_GetCurrent());
    std::snprintf(text, sizeof text, "%d", static_cast<int>(season ? season->seasonYear : LEAGUE_FIRST_SEASON_YEAR));
  } else if (record.draftYear == 0 || record.draftYear == 2024) {
    // Both 0 and 2024 are shown as a word in place of the year. The round below is still printed
    // as a number.
    std::snprintf(text, sizeof text, "%s", WORDAPI_text(0, 1320));
  } else {
    std::snprintf(text, sizeof text, "%d", static_cast<int>(record.draftYear));
  }
  putText(page, "sDraftYear", text);
  std::snprintf(text, sizeof text, "%d", static_cast<int>(record.draftRound));
  putText(page, "sDraftRound", text);
  putProperty(page, "bIsGoalie", variantBool(record.position == 4));
  StatsBrain_FormatHeight(text, sizeof text, record.height, true);
  putText(page, "sHeight", text);
  StatsBrain_FormatWeight(text, sizeof text, record.weight);
  putText(page, "sWeight", text);
  putText(page, "sHandedness", WORDAPI_text(0, record.hand != 0 ? 117 : 118));
}

// The record's own rating bytes, each with the rating element it shows.
struct RatingName {
  const char* name;
  int element;
};
// Goalies and skaters number their elements differently: nAgility is 2 here and 3 for skaters. The
// pairs carry their element, so their order in a table does not matter.
constexpr RatingName kGoalieBytes[] = {
    {"nSpeed", 1},       {"nAgility", 2},      {"nEndurance", 15},   {"nPotential", 3},      {"nRecover", 4},
    {"nGlovehigh", 5},   {"nGlovelow", 6},     {"nPaddleDown", 7},   {"nStickhigh", 8},      {"nSticklow", 9},
    {"nFivehole", 10},   {"nReboundcontrol", 11}, {"nPassing", 12},  {"nConsistency", 13},   {"nPokeCheck", 14},
    {"nIntensity", 16},  {"nPositioning", 17}, {"nFloppiness", 18},  {"nStyle", 19},         {"nBreakaway", 20}};
constexpr RatingName kSkaterBytes[] = {
    {"nSpeed", 1},      {"nAgility", 3},     {"nEndurance", 16},  {"nPotential", 20},  {"nAcceleration", 2},
    {"nBalance", 4},    {"nShotpower", 5},   {"nAccuracy", 6},    {"nShotPref", 7},    {"nPassing", 8},
    {"nDeking", 9},     {"nFaceoffs", 10},   {"nPenalty", 11},    {"nShootPass", 12},  {"nPassCarry", 13},
    {"nAggress", 14},   {"nChecking", 15},   {"nToughness", 17},  {"nPuckcontrol", 18}, {"nInjury", 19},
    {"nIntensity", 21}, {"nODBias", 22},     {"nFighting", 23}};
// The team-adjusted ratings by rating kind.
constexpr const char* kGoalieKinds[] = {"nOverall",   "nSpeed",     "nAgility",   "nEndurance",     "nIntensity",
                                        "nPassing",   "nPotential", "nRecover",   "nFivehole",      "nGlovehigh",
                                        "nGlovelow",  "nStickhigh", "nSticklow",  "nReboundcontrol", "nPokeCheck",
                                        "nBreakaway"};
// Here the place in the array is the rating kind handed to RosterBrain::GetRating, so order
// matters and an entry may not be dropped or moved. Kinds 0 to 6 have the same names for goalies
// and skaters; from 7 on they differ, nRecover for goalies and nAggress for skaters.
constexpr const char* kSkaterKinds[] = {"nOverall",   "nSpeed",  "nAgility",     "nEndurance", "nIntensity",
                                        "nPassing",   "nPotential", "nAggress",  "nAcceleration", "nBalance",
                                        "nShotpower", "nAccuracy", "nDeking",    "nPuckcontrol", "nFaceoffs",
                                        "nChecking",  "nToughness", "nInjury",   "nPenalty"};

}  // namespace

// Settles first where the player is to be looked up, then reads the record, and writes details
// once it is known to be his. teamContext is reduced to -1 along the way whenever no roster
// applies, and that value later picks the kind of ratings.
int32_t GridDataSource::GetPlayerInfoEx(int32_t teamContext, int32_t playerID, IDispatch* page) {
  if (!page) return S_FALSE;
  // Stays at -1 on every failure after this line, which tells the page that it holds no player;
  // putBiography writes the real id.
  putInt(page, "nPlayerID", -1);
  const int32_t leagueType = currentLeagueType();
  // Outside a franchise any context is dropped, ROOKIE_CONTEXT included, and the player is read
  // from the ordinary tables.
  if (leagueType != LEAGUE_TYPE_FRANCHISE || teamContext == FREE_AGENT_TEAM) teamContext = -1;
  LeaguePlayerRecord record{};
  bool rookie = false;
  // Changes the outer state only when the read succeeds. Clearing teamContext is needed because a
  // rookie has no roster place, so his ratings must come from the record.
  auto readRookie = [&] {
    if (!LeagueRookieInfoReader().ReadRookie(playerID, &record)) return false;
    rookie = true;
    record.rookie = 1;
    teamContext = -1;
    return true;
  };
  int32_t rosterPosition = -1;
  if (teamContext == ROOKIE_CONTEXT) {
    if (!readRookie()) return S_FALSE;
  } else if (teamContext < 0) {
    // While a league is active, a player known to the tables but not linked in that league is
    // refused. The created-data league type is exempt.
    if (leagueType != LEAGUE_TYPE_CREATED_DATA && League_IsActive() && LeaguePlayerLinks_ReadLeague(playerID).tableKind < 0)
      return S_FALSE;
    if (!ReadExistingPlayer(playerID, &record)) return S_FALSE;
  } else {
    rosterPosition = RosterBrain(teamContext).FindPositionById(playerID);
    // A player not on the team's roster is tried as a rookie before giving up, so a page may ask
    // with a team id for either.
    if (rosterPosition < 0) {
      if (!readRookie()) return S_FALSE;
    } else if (!ReadExistingPlayer(playerID, &record)) {
      return S_FALSE;
    }
  }
  // Last guard before anything but the id is written. For a rookie it is the only comparison of
  // the record's index with the asked id made here.
  if (record.playerIndex != playerID) return S_FALSE;
  putBiography(page, playerID, record, rookie);
  if (teamContext < 0) {
    putInt(page, "nMorale", MoraleDisplayValue(record.morale));
    putInt(page, "nOverall", AttributeDisplayValue(record.overall));
    const bool goalie = record.position == 4;
    for (const RatingName& rating : goalie ? std::span<const RatingName>(kGoalieBytes) : std::span<const RatingName>(kSkaterBytes))
      putInt(page, rating.name, AttributeDisplayValue(record.RatingElement(rating.element)));
    return S_OK;
  }
  // A context of 0 or more at this point means that the player was found on the roster, so
  // rosterPosition is valid for the calls below.
  RosterBrain roster(teamContext);
  putInt(page, "nJersey", roster.GetJersey(rosterPosition));
  putInt(page, "nMorale", MoraleDisplayValue(record.morale));
  const bool goalie = record.position == 4;
  const auto kinds = goalie ? std::span<const char* const>(kGoalieKinds) : std::span<const char* const>(kSkaterKinds);
  for (size_t kind = 0; kind < kinds.size(); ++kind)
    putInt(page, kinds[kind], AttributeDisplayValue(roster.GetRating(rosterPosition, static_cast<int32_t>(kind), 1, 1)));
  return S_OK;
}

int32_t GridDataSource::InitPlayerListGrid(int32_t, int32_t, IDispatch* grid) {
  host::IGridControl* control = gridOf(grid);
  if (!control) return S_FALSE;
  control->Reset();
  control->SetColumn(0, WORDAPI_text(0, 104), 0);
  control->SetColumn(1, WORDAPI_text(0, 106), 1);
  control->SetColumn(2, WORDAPI_text(0, 2521), 0);
  control->SetColumn(3, "", 1);
  // Comparators go by column number and are attached after Reset and SetColumn. With this one "Zed
  // Adams" comes before "Al Young".
  control->SetComparator(2, lastWord);
  control->SetComparator(1, position);
  SetPlayerKindIcons(control);
  control->Release();
  return S_OK;
}

void GridDataSource::SetPlayerKindIcons(host::IGridControl* control) {
  // The hero picture has its own Finnish and French forms.
  const char* hero = g_Settings.language == 3 ? "HERO_FI.gif" : g_Settings.language == 4 ? "HERO_FR.gif" : "HERO.gif";
  const char* const icons[] = {hero, "BIGS.gif", "SNIP.gif", "BIGH.gif"};
  GridSetIcons(control, icons);
}

// This base version has no rows of its own to put in, so it empties the grid and keeps the
// columns.
int32_t GridDataSource::RefreshGrid(int32_t, int32_t, int32_t, IDispatch* grid) {
  host::IGridControl* control = gridOf(grid);
  if (!control) return S_FALSE;
  control->ClearRows();
  control->Release();
  return S_OK;
}

int32_t GridDataSource::GetPlayerPositionList(BSTR* list) {
  // The position in this list is the number a choice is known by; the last, 3, is the value
  // InitPlayerProfileStatsGrid takes for goalies.
  static constexpr int kWords[] = {460, 401, 400, 157};
  wordList(kWords, std::size(kWords), list);
  return S_OK;
}

int32_t GridDataSource::GetSkaterAttributeList(BSTR* list) {
  static constexpr int kWords[] = {90,  123, 125,  132, 2042, 129, 1708, 131, 124,  126,
                                   127, 128, 1723, 554, 599,  94,  587,  1438, 2068, 2086};
  wordList(kWords, std::size(kWords), list);
  return S_OK;
}

int32_t GridDataSource::GetGoalieAttributeList(BSTR* list) {
  static constexpr int kWords[] = {90, 123, 125, 132, 129, 1708, 137, 138, 1718, 1719, 1720, 1721, 1722, 139, 2932, 2086};
  wordList(kWords, std::size(kWords), list);
  return S_OK;
}

int32_t GridDataSource::GetRosterLimits(int32_t, int32_t, IDispatch* page) {
  if (!page) return S_FALSE;
  // No team is known here: the two current counts stay empty.
  putEmpty(page, "nNumSkaters");
  // The needed counts and the maxima are fixed and depend on neither argument: 18 + 2 players
  // needed, 37 + 3 = 40 at most.
  putInt(page, "nNumSkatersNeeded", 18);
  putInt(page, "nMaxNumSkatersOnRoster", 37);
  putEmpty(page, "nNumGoalies");
  putInt(page, "nNumGoaliesNeeded", 2);
  putInt(page, "nMaxNumGoaliesOnRoster", 3);
  return S_OK;
}

// The captions must match, in number and order, the cells FillPlayerProfileStatsGrid writes: 15
// for a goalie and 13 for a skater. A change to one needs the same change in the other.
int32_t GridDataSource::InitPlayerProfileStatsGrid(int32_t filter, IDispatch* grid) {
  host::IGridControl* control = gridOf(grid);
  if (!control) return S_FALSE;
  static constexpr int kGoalie[] = {429, 306, 307, 308, 309, 328, 311, 329, 330, 331, 325, 327, 319, 320, 321};
  static constexpr int kSkater[] = {429, 306, 319, 320, 321, 322, 323, 324, 412, 413, 327, 325, 433};
  // Goalies are filter 3 here, while a player record marks them with position 4.
  const bool goalies = filter == 3;
  const int* words = goalies ? kGoalie : kSkater;
  const size_t count = goalies ? std::size(kGoalie) : std::size(kSkater);
  control->Reset();
  for (size_t column = 0; column < count; ++column)
    control->SetColumn(static_cast<int32_t>(column), WORDAPI_text(0, words[column]), 1);
  control->Release();
  return S_OK;
}

int32_t GridDataSource::FillPlayerProfileStatsGrid(int32_t playerID, int32_t mode, IDispatch* grid) {
  host::IGridControl* control = gridOf(grid);
  if (!control) return S_FALSE;
  control->ClearRows();
  League* season = League_GetActiveSeason(League_GetCurrent());
  const int32_t startYear = season ? season->seasonYear : 2002;
  LeaguePlayerStatsReader reader;
  // The history has to be open for all the reads in the loop and is closed once after it, so a
  // return added in between would have to close it and release the grid as well.
  reader.OpenHistoryStats();
  LeaguePlayerRecord player{};
  LeaguePlayerInfoReader().ReadPlayer(playerID, &player);
  // The player's record, not the grid, decides which set of cells is written, so the grid must
  // have been set up with the filter that fits him.
  const bool goalie = player.position == 4;
  int32_t row = 0;
  // Newest season first. A season without a record is skipped before the row number advances, so
  // it leaves no gap in the grid.
  for (int32_t year = startYear; year > startYear - kProfileSeasons; --year) {
    LeaguePlayerStats record{};
    if (!reader.Read(playerID, year, &record, goalie ? LEAGUE_STATS_GOALIE : LEAGUE_STATS_SKATER, mode == 1 ? 0 : 1))
      continue;
    // Value n is the n-th counter after kind, player and year.
    int32_t value[24];
    // Stops the build when the record is no longer three leading integers and 24 counters, since
    // the numbered values below would then mean something else.
    static_assert(sizeof(LeaguePlayerStats) == sizeof(int32_t) * (3 + std::size(value)));
    std::memcpy(value, reinterpret_cast<const int32_t*>(&record) + 3, sizeof value);
    // The goalie's 15 cells nearly fill the 16, so adding two columns needs a larger array. A
    // 64-bit number takes at most 20 characters and fits its cell.
    char cells[16][32];
    int count = 0;
    auto number = [&](int64_t n) { std::snprintf(cells[count++], sizeof cells[0], "%lld", static_cast<long long>(n)); };
    number(year);
    if (goalie) {
      const double seconds = value[17], against = value[18], shots = value[19];
      number(value[0]);
      number(value[20]);
      number(value[21]);
      number(value[22]);
      // Seconds become whole minutes and the rest is dropped: 3599 shows as 59.
      number(value[17] / 60);
      number(value[18]);
      // Goals against per 3600 seconds: 5 in 7200 seconds give 2.50. Without playing time it shows
      // 0.00 and avoids a division by zero.
      std::snprintf(cells[count++], sizeof cells[0], "%1.2f", seconds > 0 ? against / (seconds / 3600.0) : 0.0);
      // The share of shots stopped: 3 against on 30 shots give 0.900. Without shots it is 1.000 if
      // nothing was let in, else 0.000.
      double fraction = shots > 0 ? 1.0 - against / shots : (against <= 0 ? 1.0 : 0.0);
      // More goals against than shots would make the fraction negative, so it is held at 0.
      if (shots > 0 && against / shots > 1) fraction = 0;
      std::snprintf(cells[count++], sizeof cells[0], "%0.3f", fraction);
      number(value[23]);
      number(value[19]);
      number(value[3]);
      number(value[1]);
      number(value[2]);
      // One side is widened before the addition, so the sum cannot overflow an int.
      number(int64_t{value[1]} + value[2]);
    } else {
      for (int n : {0, 1, 2}) number(value[n]);
      number(int64_t{value[1]} + value[2]);
      // The order is that of the column captions, not of the record, so the numbers must not be
      // sorted.
      for (int n : {7, 9, 10, 11, 12, 3, 8}) number(value[n]);
      // Value 1 as a percentage of value 8: 20 of 160 give 12.5. When value 8 is 0, the result is
      // 100 if value 1 is above 0, else 0.
      const float percent =
          value[8] > 0 ? 100.0f * static_cast<float>(value[1]) / static_cast<float>(value[8]) : (value[1] > 0 ? 100.0f : 0.0f);
      StatsBrain_FormatPercent(cells[count++], sizeof cells[0], percent, 1);
    }
    for (int column = 0; column < count; ++column) control->SetCell(row, column, cells[column], host::GRID_SHOWN_TEXT);
    ++row;
  }
  reader.CloseHistoryStats();
  control->Release();
  return S_OK;
}
