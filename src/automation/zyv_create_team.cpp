/*
 * Lets a page edit one created team at a time through the CustomDataBrain that Enter allocates and
 * Exit destroys. Between those calls, block points at that editor's team buffer, and methods that
 * need it check Open first. Page values are translated to stored codes on put and back on get,
 * while the abbreviation, long name, city sound and roster ids live in the object and are
 * refreshed when a team is loaded or dropped. The grid methods list created teams and candidate
 * players, and the member table at the end routes each page call by name to its method.
 */
#include "automation/zyv_create_team.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "automation/exhibition_manager.h"
#include "automation/fe_text.h"
#include "automation/grid_comparators.h"
#include "automation/member_call.h"
#include "automation/page_values.h"
#include "automation/type_library.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/leaguelogic/custom_data_brain.h"
#include "cmn/leaguelogic/custom_data_lists.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "host/components/grid_control.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

constexpr int32_t kGoaliePosition = 4;
// This is a filter choice, not a player position: the page's filter 3 means goalies, whose
// position in the records is 4.
constexpr int32_t kGoalieFilter = 3;
// Added to a stored rating element for display, so an element of 27 is shown as 77.
constexpr int32_t kRatingBase = 50;
// The rating stays in column 3 even when the team column 2 is left out, so the fill methods need
// not know which layout is in use.
constexpr int32_t kRatingColumn = 3;
// Codes 24 and 25 address the buffer's options 0 and 1 instead of its values array.
constexpr int32_t kFlagCodes = 24;
constexpr int32_t kLastCode = 25;
// The roster selection that reads every row (dressed or not).
constexpr int32_t kEveryRosterRow = 2;

// League choice 0..5 of the team list: the league kinds listed.
constexpr int32_t kTeamListKinds[] = {0, 1, 2, 3, 4, 7};

// Page value n (1-based, index n - 1) to the stored code of values 9-11, 12 and 15.
constexpr int32_t kArtCodes[] = {18, 34, 46, 27, 3, 23, 8, 21, 13, 35, 20, 12, 48, 29, 44};
// Page value 3 is stored as 9 and 9 reads back as 3. No code table here contains 0, so 0 is free
// to mean no choice in both directions.
constexpr int32_t kValue12Codes[] = {3, 6, 9, 8, 10, 12};
constexpr int32_t kValue15Codes[] = {19, 8, 16, 17, 12, 6, 7, 18};
// Value 16: page 0..7 stores the character codes from 91 on; 91 reads back 0.
constexpr int32_t kValue16First = 91, kValue16Count = 8;

// The record rating element each entry of the page's attribute lists selects.
constexpr int kSkaterElements[] = {0, 1, 3, 16, 21, 8, 20, 14, 2, 4, 5, 6, 9, 18, 10, 15, 17, 19, 11, 19};
// The tables differ in length and order, so a choice means nothing without knowing skater or
// goalie: choice 3 is element 16 for a skater and 15 for a goalie. An element may appear twice, as
// 15 does at choices 3 and 15.
constexpr int kGoalieElements[] = {0, 1, 2, 15, 12, 3, 4, 10, 5, 6, 8, 9, 11, 14, 20, 15};

// Pairs a rating element with the number of the word that captions it. Captions are found by
// element, not by list position, because the attribute lists use another order.
struct ElementWord {
  int element, word;
};
constexpr ElementWord kSkaterWords[] = {{0, 1095},  {1, 1096},  {2, 1097},  {3, 1098},  {4, 1099},
                                        {5, 1100},  {6, 1101},  {8, 1102},  {9, 1712},  {10, 1103},
                                        {11, 2066}, {14, 1104}, {15, 1105}, {16, 1106}, {17, 1107},
                                        {18, 4511}, {19, 2067}, {20, 2065}, {21, 2295}};
constexpr ElementWord kGoalieWords[] = {{0, 1095},  {1, 1096},  {2, 1098},  {3, 2065},  {4, 1108},  {5, 1714},
                                        {6, 1715},  {8, 1716},  {9, 1717},  {10, 1109}, {11, 1724}, {12, 1102},
                                        {13, 1711}, {14, 1110}, {15, 1106}, {20, 2959}};

// Values outside 1..N, 0 included, become 0. With kArtCodes, page value 2 gives 34 and page value
// 16 gives 0.
template <size_t N>
int32_t toCode(const int32_t (&codes)[N], int32_t value) {
  return value >= 1 && value <= int32_t(N) ? codes[value - 1] : 0;
}
// The inverse of toCode: a code missing from the table reads back as 0, the same as no choice.
template <size_t N>
int32_t fromCode(const int32_t (&codes)[N], int32_t code) {
  for (size_t i = 0; i < N; ++i)
    if (codes[i] == code) return int32_t(i) + 1;
  return 0;
}

// The index of the choice whose sound id is `sound`, else 0.
int32_t soundIndex(int32_t (*soundOf)(int32_t), int32_t count, int32_t sound) {
  // The first match wins when choices share a sound. Because 0 is also the first choice, a caller
  // cannot tell an unknown sound from choice 0.
  for (int32_t n = 0; n < count; ++n)
    if (soundOf(n) == sound) return n;
  return 0;
}

// The rating element a rating choice selects for a skater or a goalie; -1
// outside the attribute list.
int ratingElement(bool goalie, int32_t rating) {
  // The goalie list has 16 entries and the skater list 20, so choice 17 is element 19 for a skater
  // but -1 for a goalie.
  if (goalie) return rating >= 0 && rating < int32_t(std::size(kGoalieElements)) ? kGoalieElements[rating] : -1;
  return rating >= 0 && rating < int32_t(std::size(kSkaterElements)) ? kSkaterElements[rating] : -1;
}

// Column 3's caption for the chosen rating; kept when the choice is outside the list.
void renameRatingColumn(host::IGridControl* control, int32_t position, int32_t rating) {
  // The table follows the filter, since one caption serves the whole column. For skater choice 3
  // the path is element 16, then word 1106.
  const bool goalie = position == kGoalieFilter;
  const int element = ratingElement(goalie, rating);
  if (element < 0) return;
  const ElementWord* first = goalie ? std::begin(kGoalieWords) : std::begin(kSkaterWords);
  const ElementWord* last = goalie ? std::end(kGoalieWords) : std::end(kSkaterWords);
  for (const ElementWord* w = first; w != last; ++w)
    if (w->element == element) control->RenameColumn(kRatingColumn, WORDAPI_text(0, w->word));
}

// The candidate filter: goalies, defencemen, forwards, or every skater.
bool candidateMatches(int32_t playerPosition, int32_t filter) {
  // Filters 1 to 3 go to the shared position test. Other values, such as 0, accept positions 0 to
  // 3, which leaves out goalies at position 4.
  if (filter >= 1 && filter <= kGoalieFilter) return PositionMatchesFilter(playerPosition, filter);
  return playerPosition >= 0 && playerPosition < kGoaliePosition;
}

// The word keyed by the name hash of a choice's name; the name itself where
// the tables lack that word.
const char* choiceWord(bool (*name)(int32_t, const char**), int32_t n) {
  // An absent name counts as empty text and skips the hash lookup. The lookup can also answer with
  // the WORDAPI_MISSING marker, which must be caught by comparing text, or the page would show the
  // marker instead of the name.
  const char* text = nullptr;
  if (!name(n, &text) || !text) text = "";
  const char* word = *text ? WORDAPI_textbykey(0, NameHash(text)) : nullptr;
  return !word || !*word || std::strcmp(word, WORDAPI_MISSING) == 0 ? text : word;
}

// "index,word" items of a choice list, each followed by a comma.
BSTR hashedChoiceList(bool (*name)(int32_t, const char**), int32_t count) {
  // The list starts null because AppendListItem grows it item by item. The finished string passes
  // to the caller, who has to free it.
  BSTR list = nullptr;
  for (int32_t n = 0; n < count; ++n) AppendListItem(choiceWord(name, n), n, &list, true);
  return list;
}

// Copies the page text into dst, cut to capacity - 1 characters.
void copyPageText(BSTR text, char* dst, uint32_t capacity) {
  // Terminated before the copy so that a null text gives an empty string, and again at the last
  // byte afterwards so that a text filling the buffer still ends inside it.
  dst[0] = '\0';
  if (text) WideToAnsi(text, SysStringLen(text), dst, capacity);
  dst[capacity - 1] = '\0';
}

}  // namespace

// Defined here, where the include of custom_data_brain.h makes the editor's type complete for its
// deletion.
CZYVCreateTeam::~CZYVCreateTeam() = default;

// The guard for methods that use the editor or its buffer. It logs the member's name on refusal,
// and the callers then return S_FALSE, or false in GetTeamData, without touching their outputs any
// further.
bool CZYVCreateTeam::Open(const char* member) const {
  if (block) return true;
  PRINT_print(PRINT_GENERAL, "CZYVCreateTeam::%s - the editor is not open\n", member);
  return false;
}

// Refreshes the copies kept beside the buffer, so it must run after the buffer has been loaded or
// reset. The city text and sound come from the buffer, but the abbreviation is asked from the
// editor by team index; -1 stands for no stored team and leaves it empty.
void CZYVCreateTeam::LoadTexts(int32_t createdTeam) {
  const char* text = nullptr;
  abbreviation[0] = '\0';
  if (createdTeam >= 0 && editor->GetCreatedTeamText(createdTeam, 1, &text) && text)
    std::snprintf(abbreviation, sizeof abbreviation, "%s", text);
  std::snprintf(longName, sizeof longName, "%s", block->city);
  citySound = block->values[1];
}

// Scans the whole array, because removals leave -1 holes between ids.
bool CZYVCreateTeam::Taken(int32_t playerID) const {
  return std::find(std::begin(rosterIds), std::end(rosterIds), playerID) != std::end(rosterIds);
}

HRESULT CZYVCreateTeam::Enter() {
  editor.reset(new (std::nothrow) CustomDataBrain());
  if (!editor) {
    PRINT_print(PRINT_GENERAL, "CZYVCreateTeam::Enter - no room for the editor\n");
    return S_FALSE;
  }
  // Init and EnterTeam come before the buffer is read by LoadTexts. The block pointer is borrowed
  // from the editor and is valid only as long as that editor lives.
  editor->Init();
  editor->EnterTeam();
  block = &editor->Team();
  editMode = 0;
  std::fill(std::begin(rosterIds), std::end(rosterIds), -1);
  // There is no stored team yet, so the abbreviation starts empty and the other texts take what
  // the fresh buffer holds.
  LoadTexts(-1);
  return S_OK;
}

// Clearing block along with the editor makes Open refuse later calls instead of letting them use
// freed memory. The roster ids and texts keep their old contents until the next Enter resets them.
HRESULT CZYVCreateTeam::Exit() {
  editor.reset();
  block = nullptr;
  editMode = 0;
  return S_OK;
}

// The return value tells only whether the editor was open. A team that SaveTeam refuses still
// gives S_OK, so the caller has to read errorCode.
HRESULT CZYVCreateTeam::Save(int32_t* errorCode) {
  if (!Open("Save")) return S_FALSE;
  // The arena's city holds fewer characters than the page's text.
  std::snprintf(block->city, sizeof block->city, "%.*s", int(sizeof block->city) - 1, longName);
  *errorCode = editor->SaveTeam();
  // The editor is re-entered only after success; a refused save keeps the buffer, so the page can
  // correct the team and try again.
  if (*errorCode == CUSTOM_OK) editor->EnterTeam();
  // The current league is saved whatever SaveTeam answered. The step is skipped when there is no
  // holder or the holder has no league.
  if (LeagueHolder* holder = League_GetCurrent(); holder && holder->league) holder->league->Save();
  return S_OK;
}

// DeleteTeam acts on the team the editor has loaded, so EditTeam must select it first; if that
// fails, nothing is deleted and error gets CUSTOM_ROSTER_NOT_REMOVED. The outcome is in error, not
// in the return value.
HRESULT CZYVCreateTeam::Delete(int32_t teamID, int32_t* error) {
  if (!Open("Delete")) return S_FALSE;
  *error = editor->EditTeam(teamID) ? editor->DeleteTeam() : CUSTOM_ROSTER_NOT_REMOVED;
  // The buffer, texts and roster ids are cleared after a failed deletion too, so no data of the
  // selected team stays on the page.
  editor->EnterTeam();
  editor->ResetTeam();
  LoadTexts(-1);
  std::fill(std::begin(rosterIds), std::end(rosterIds), -1);
  return S_FALSE;
}

HRESULT CZYVCreateTeam::Edit(int32_t teamID) {
  if (!Open("Edit")) return S_FALSE;
  editor->EditTeam(teamID);
  editMode = 1;
  // Every entry is set to -1 first because the loop stops at the first roster row the editor does
  // not have. Without it, ids from the previous team would remain behind the new ones and count as
  // taken.
  std::fill(std::begin(rosterIds), std::end(rosterIds), -1);
  for (int32_t i = 0; i < kRosterIds; ++i)
    if (!editor->GetCustomRosterEntry(i, &rosterIds[i], nullptr)) break;
  // Has to follow EditTeam, since it copies the city and its sound out of the loaded buffer.
  LoadTexts(teamID);
  return S_FALSE;
}

HRESULT CZYVCreateTeam::get_EditMode(int32_t* mode) {
  *mode = editMode;
  return S_OK;
}

HRESULT CZYVCreateTeam::put_EditMode(int32_t mode) {
  editMode = mode;
  return S_OK;
}

HRESULT CZYVCreateTeam::InitImportTeamsGrid(IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  // No columns are defined, as the matching fill member does nothing and the grid stays empty.
  control->Reset();
  return S_OK;
}

HRESULT CZYVCreateTeam::InitCreatedTeamsGrid(IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->Reset();
  control->SetColumn(0, WORDAPI_text(0, 1691), 1);
  control->SetColumn(1, WORDAPI_text(0, 35), 0);
  control->SetColumn(2, WORDAPI_text(0, 142), 0);
  return S_OK;
}

// Each team is loaded into the single edit buffer to read its values, so filling the grid discards
// any edit in progress. Call it before Edit, not between Edit and Save.
HRESULT CZYVCreateTeam::FillCreatedTeamsGrid(IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control || !Open("FillCreatedTeamsGrid")) return S_FALSE;
  control->ClearRows();
  for (int32_t i = 0; i < editor->CreatedTeamCount(); ++i) {
    editor->EditTeam(i);
    // Value 1 stores the city's sound id rather than its list index, so the index must be looked
    // up before the city can be named.
    int32_t sound = 0;
    editor->GetTeamValue(1, &sound);
    const int32_t city = soundIndex(CustomData_GetCitySound, CUSTOM_CITIES, sound);
    control->SetCell(i, 0, choiceWord(CustomData_GetCityName, city), host::GRID_SHOWN_TEXT);
    const char* name = "";
    editor->GetCreatedTeamText(i, 0, &name);
    control->SetCell(i, 1, name, host::GRID_SHOWN_TEXT);
    // The team's index is kept as the hidden value of column 0, apart from the city shown there.
    // It is the same index that EditTeam takes.
    char key[16];
    std::snprintf(key, sizeof key, "%d", i);
    control->SetCell(i, 0, key, host::GRID_HIDDEN_VALUE);
  }
  // Drops the last team the loop loaded and clears the editing mark, then brings the copied texts
  // in line with the reset buffer.
  editor->ResetTeam();
  block->editing = 0;
  LoadTexts(-1);
  return S_OK;
}

HRESULT CZYVCreateTeam::GetCountryList(BSTR* list) {
  *list = hashedChoiceList(CustomData_GetCountryName, CUSTOM_COUNTRIES);
  return S_OK;
}

// An item's index is the city choice that TeamData code 0 converts to and from a sound id.
HRESULT CZYVCreateTeam::GetCityList(BSTR* list) {
  *list = hashedChoiceList(CustomData_GetCityName, CUSTOM_CITIES);
  return S_OK;
}

HRESULT CZYVCreateTeam::GetTeamList(int32_t league, BSTR* list) {
  *list = nullptr;
  // A choice outside 0..5 is logged and leaves the list null, yet returns S_OK. The choice is not
  // the league kind itself: choice 5 lists kind 7.
  if (league < 0 || league >= int32_t(std::size(kTeamListKinds))) {
    PRINT_print(PRINT_GENERAL, "CZYVCreateTeam::GetTeamList - no league choice %d\n", league);
    return S_OK;
  }
  BuildTeamListText(kTeamListKinds[league], list, true, true, true, -1);
  return S_OK;
}

HRESULT CZYVCreateTeam::GetNickNameList(BSTR* list) {
  *list = nullptr;
  // Nicknames are listed as they are, without the word lookup of the other lists. A missing one is
  // added as empty text so that later indexes do not shift.
  for (int32_t n = 0; n < CUSTOM_NICKNAMES; ++n) {
    const char* text = nullptr;
    if (!CustomData_GetNickName(n, &text) || !text) text = "";
    AppendListItem(text, n, list, true);
  }
  return S_OK;
}

// The item indexes are the choices that TeamData code 5 takes.
HRESULT CZYVCreateTeam::GetChantList(BSTR* list) {
  *list = hashedChoiceList(CustomData_GetChantName, CUSTOM_CHANTS);
  return S_OK;
}

// The item indexes are the choices that TeamData code 20 takes.
HRESULT CZYVCreateTeam::GetGoalHornList(BSTR* list) {
  *list = hashedChoiceList(CustomData_GetGoalHornName, CUSTOM_GOAL_HORNS);
  return S_OK;
}

// The item indexes are the choices that TeamData code 19 takes.
HRESULT CZYVCreateTeam::GetPeriodHornList(BSTR* list) {
  *list = hashedChoiceList(CustomData_GetPeriodHornName, CUSTOM_PERIOD_HORNS);
  return S_OK;
}

// Field 0 comes from the buffer, fields 1 and 2 from the object's copies. Another field number
// gives a null text with S_OK.
HRESULT CZYVCreateTeam::get_TeamString(int32_t field, BSTR* text) {
  *text = nullptr;
  if (!Open("TeamString")) return S_FALSE;
  if (field == 0) *text = AnsiToWide(block->name);
  if (field == 1) *text = AnsiToWide(abbreviation);
  if (field == 2) *text = AnsiToWide(longName);
  return S_OK;
}

HRESULT CZYVCreateTeam::put_TeamString(int32_t field, BSTR text) {
  if (!Open("TeamString")) return S_FALSE;
  // These checks stop the build if a buffer's size and its declared page capacity drift apart.
  static_assert(sizeof(CustomTeamBuffer::name) == kTextCapacity[0]);
  static_assert(sizeof abbreviation == kTextCapacity[1] && sizeof longName == kTextCapacity[2]);
  if (field == 0) copyPageText(text, block->name, sizeof block->name);
  if (field == 1) copyPageText(text, abbreviation, sizeof abbreviation);
  // The full text stays in the object; only Save cuts it to the buffer's shorter city field, so
  // the page reads back what it entered.
  if (field == 2) copyPageText(text, longName, sizeof longName);
  return S_OK;
}

// Reads a value as the page's choice, reversing what put_TeamData stored. On false, value is not
// written, so callers must test the result first.
bool CZYVCreateTeam::GetTeamData(int32_t code, int32_t* value) const {
  if (!Open("TeamData")) return false;
  const int32_t* v = block->values;
  switch (code) {
    // Read from the object's copy of the sound, which LoadTexts and the put of code 0 keep up to
    // date.
    case 0: *value = soundIndex(CustomData_GetCitySound, CUSTOM_CITIES, citySound); break;
    case 5: *value = soundIndex(CustomData_GetChantSound, CUSTOM_CHANTS, v[5]); break;
    case 9:
    case 10:
    case 11: *value = fromCode(kArtCodes, v[code]); break;
    case 12: *value = fromCode(kValue12Codes, v[12]); break;
    case 15: *value = fromCode(kValue15Codes, v[15]); break;
    case 16:
      *value = v[16] > kValue16First && v[16] < kValue16First + kValue16Count ? v[16] - kValue16First : 0;
      break;
    case 19: *value = soundIndex(CustomData_GetPeriodHornSound, CUSTOM_PERIOD_HORNS, v[19]); break;
    case 20: *value = soundIndex(CustomData_GetGoalHornSound, CUSTOM_GOAL_HORNS, v[20]); break;
    case 24:
    case 25: *value = block->options[code - kFlagCodes]; break;
    default:
      // Reached only by codes without a case above. Codes 1 and 17, negative codes and those past
      // 25 have no readable value; the rest, such as 2 or 13, are returned as stored.
      if (code <= 1 || code == 17 || code >= kLastCode) return false;
      *value = v[code];
      break;
  }
  return true;
}

HRESULT CZYVCreateTeam::put_TeamData(int32_t code, int32_t value) {
  if (!Open("TeamData")) return S_FALSE;
  int32_t* v = block->values;
  switch (code) {
    case 0:
      // Both places must change together: the get of code 0 reads citySound, while the
      // created-teams grid and LoadTexts read value 1.
      citySound = CustomData_GetCitySound(value);
      v[1] = citySound;
      break;
    // Accepted and ignored, in step with the get, which has no value for this code.
    case 17: break;
    case 5: v[5] = CustomData_GetChantSound(value); break;
    case 9:
    case 10:
    case 11: v[code] = toCode(kArtCodes, value); break;
    case 12: v[12] = toCode(kValue12Codes, value); break;
    case 15: v[15] = toCode(kValue15Codes, value); break;
    // Page value 3 is stored as 94 and reads back as 3. Values outside 0..7 store 0, which also
    // reads back as 0.
    case 16: v[16] = value >= 0 && value < kValue16Count ? kValue16First + value : 0; break;
    case 19: v[19] = CustomData_GetPeriodHornSound(value); break;
    case 20: v[20] = CustomData_GetGoalHornSound(value); break;
    case 24:
    // Any non-zero page value is stored as 1.
    case 25: block->options[code - kFlagCodes] = value != 0; break;
    default:
      if (code >= 1 && code < kLastCode) v[code] = value;
      break;
  }
  return S_OK;
}

HRESULT CZYVCreateTeam::InitLeagueRosterGrid(IDispatch* grid, int32_t showTeam) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->Reset();
  control->SetColumn(0, WORDAPI_text(0, 106), 1);
  control->SetColumn(1, WORDAPI_text(0, 2521), 1);
  if (showTeam) control->SetColumn(2, WORDAPI_text(0, 398), 1);
  // The caption starts empty and is set by the fill methods through renameRatingColumn once a
  // rating is chosen.
  control->SetColumn(kRatingColumn, "", 1);
  // Names are shown as an initial and a surname, so comparing from the start of the text would
  // order them by initial.
  control->SetComparator(1, lastWord);
  control->SetComparator(0, position);
  return S_OK;
}

// Writes the row only when the player passes the filter, and returns whether it did. Callers
// advance their row number on true alone, which keeps the grid free of gaps.
bool CZYVCreateTeam::AddCandidate(host::IGridControl* control, int32_t row, int32_t playerID, int32_t filter,
                                  int32_t rating) const {
  LeaguePlayerRecord record{};
  LeaguePlayerInfoReader().ReadPlayer(playerID, &record);
  if (!candidateMatches(record.position, filter)) return false;
  char text[300];
  std::snprintf(text, sizeof text, "%d", playerID);
  // The player id travels as the hidden value of the name column, so a selected row can be traced
  // back to its player.
  control->SetCell(row, 1, text, host::GRID_HIDDEN_VALUE);
  control->SetCell(row, 0, WORDAPI_text(0, PositionWordId(record.position)), host::GRID_SHOWN_TEXT);
  std::snprintf(text, sizeof text, "%c. %s", record.firstName[0], record.lastName);
  control->SetCell(row, 1, text, host::GRID_SHOWN_TEXT);
  // Chosen by the player's own position, not by the filter. A choice outside his list leaves the
  // rating cell unwritten.
  const int element = ratingElement(record.position == kGoaliePosition, rating);
  if (element >= 0) {
    std::snprintf(text, sizeof text, "%d", record.RatingElement(element) + kRatingBase);
    control->SetCell(row, kRatingColumn, text, host::GRID_SHOWN_TEXT);
  }
  return true;
}

// Offers the players of a team, or the free agents, who are not yet on the edited roster. It needs
// no open editor, as it uses only the roster ids. A roster that cannot be read leaves the grid
// empty and still returns S_OK.
HRESULT CZYVCreateTeam::FillLeagueRosterGrid(int32_t team, int32_t filter, int32_t rating, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->ClearRows();
  int32_t rows = 0;
  if (team == FREE_AGENT_TEAM) {
    FreeAgentPool pool;
    for (int32_t n = 0; n < pool.Count(); ++n) {
      LeaguePlayerRecord record{};
      if (!pool.GetRecord(n, &record) || Taken(record.playerIndex)) continue;
      if (!PositionMatchesFilter(record.position, filter)) continue;
      if (AddCandidate(control, rows, record.playerIndex, filter, rating)) ++rows;
    }
  } else {
    LeagueTeamRoster roster{};
    // Must be set before ReadRoster, which takes the selection from this struct.
    roster.selection = kEveryRosterRow;
    if (LeagueRosterInfoReader().ReadRoster(team, &roster)) {
      for (int32_t i = 0; i < roster.playerCount; ++i) {
        const int32_t id = roster.playerIndex[i];
        if (!Taken(id) && AddCandidate(control, rows, id, filter, rating)) ++rows;
      }
    }
  }
  renameRatingColumn(control, filter, rating);
  return S_OK;
}

HRESULT CZYVCreateTeam::FillCustomRosterGrid(int32_t filter, int32_t rating, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control || !Open("FillCustomRosterGrid")) return S_FALSE;
  control->ClearRows();
  int32_t rows = 0, id = 0;
  // Walks the editor's own roster rather than the object's ids, which may have holes, and ends at
  // the first entry the editor does not have.
  for (int32_t i = 0; editor->GetCustomRosterEntry(i, &id, nullptr); ++i)
    if (AddCandidate(control, rows, id, filter, rating)) ++rows;
  renameRatingColumn(control, filter, rating);
  return S_OK;
}

// The first and last arguments are unused. The id is recorded only after the editor accepts the
// player, so that Taken hides him from the candidates. The page's counts are refreshed after a
// refusal too, and the return value does not report it.
HRESULT CZYVCreateTeam::AddPlayerToCustomTeam(int32_t, int32_t playerID, IDispatch* rosterStatus, int32_t) {
  if (!Open("AddPlayerToCustomTeam")) return S_FALSE;
  if (editor->AddPlayerToCustomTeam(playerID) == CUSTOM_OK) {
    int32_t* entry = std::find(std::begin(rosterIds), std::end(rosterIds), -1);
    if (entry != std::end(rosterIds))
      *entry = playerID;
    else
      PRINT_print(PRINT_GENERAL, "CZYVCreateTeam::AddPlayerToCustomTeam - no free roster entry for %d\n", playerID);
  }
  return GetTeamRosterStatus(rosterStatus);
}

HRESULT CZYVCreateTeam::GetCustomTeamAddErrorMessage(int32_t errorValue, BSTR* message) {
  return CustomTeamAddErrorMessage(errorValue, message);
}

HRESULT CZYVCreateTeam::RemovePlayerFromCustomTeam(int32_t, int32_t playerID, IDispatch* rosterStatus) {
  if (!Open("RemovePlayerFromCustomTeam")) return S_FALSE;
  if (editor->RemovePlayerFromCustomTeam(playerID)) {
    // Setting the entry to -1 frees it for the next added player and lets this one appear among
    // the candidates again.
    int32_t* entry = std::find(std::begin(rosterIds), std::end(rosterIds), playerID);
    if (entry != std::end(rosterIds)) *entry = -1;
  }
  return GetTeamRosterStatus(rosterStatus);
}

// Pushes the roster counts into named properties of the page object. Positions 0 to 2 are summed
// as forwards: counts of 4, 4 and 5 with 6 defencemen give 13 forwards and 19 skaters.
HRESULT CZYVCreateTeam::GetTeamRosterStatus(IDispatch* page) {
  if (!Open("GetTeamRosterStatus")) return S_FALSE;
  const int32_t forwards =
      editor->GetTeamRosterStatus(0) + editor->GetTeamRosterStatus(1) + editor->GetTeamRosterStatus(2);
  const int32_t defences = editor->GetTeamRosterStatus(3);
  PagePutInt(page, "nNumForwards", forwards);
  PagePutInt(page, "nNumDefences", defences);
  PagePutInt(page, "nNumSkaters", forwards + defences);
  PagePutInt(page, "nNumGoalies", editor->GetTeamRosterStatus(kGoaliePosition));
  PagePutInt(page, "nNumEmpty", 0);
  PagePutInt(page, "bActiveChanged", 0);
  PagePutInt(page, "bIsActive", 0);
  return S_OK;
}

// These two methods are named differently from the page members they serve. With the same name,
// the unqualified call inside would find the method itself instead of the shared list function.
HRESULT CZYVCreateTeam::SkaterAttributes(BSTR* list) { return GetSkaterAttributeList(list); }
HRESULT CZYVCreateTeam::GoalieAttributes(BSTR* list) { return GetGoalieAttributeList(list); }

namespace {

// Answers success without setting a result, so the page's call goes through but brings no value.
HRESULT createTeamNothing(DispatchObject&, uint16_t, const DispParams&, Variant*) { return S_OK; }
// S_FALSE is not a failure to the FAILED test, so a refused Import, Export or Clone raises no call
// error.
HRESULT createTeamRefused(DispatchObject&, uint16_t, const DispParams&, Variant*) { return S_FALSE; }

// Written by hand because GetTeamData reports through a bool and an out value. A code without a
// value leaves the result unset but returns S_OK; a bad argument returns the conversion's own
// error.
HRESULT teamDataGet(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  int32_t code = 0, value = 0;
  const HRESULT read = argInt(params, 0, &code);
  if (FAILED(read)) return read;
  const CZYVCreateTeam& object = static_cast<CZYVCreateTeam&>(self);
  if (!object.IsOpen()) return S_FALSE;
  if (object.GetTeamData(code, &value)) resultInt(result, value);
  return S_OK;
}

// Wraps a typed method as a table handler, so the table needs no adapter for each method.
template <auto method>
constexpr auto onTeam = automation::callMember<CZYVCreateTeam, method>;

// Property rows appear once for the get and once for the put, while IsEditing shares the getter of
// EditMode. A renamed method only needs its pointer changed here; the quoted name is what the page
// calls.
const std::vector<DispatchObject::Member>& createTeamMembers() {
  using typelib::G;
  using typelib::M;
  using typelib::P;
  using T = CZYVCreateTeam;
  static const typelib::Handler kHandlers[] = {
      {"Enter", M, onTeam<&T::Enter>},
      {"Exit", M, onTeam<&T::Exit>},
      {"Save", M, onTeam<&T::Save>},
      {"Delete", M, onTeam<&T::Delete>},
      {"GetDeleteErrorMessage", M, createTeamNothing},
      {"Import", M, createTeamRefused},
      {"Export", M, createTeamRefused},
      {"Edit", M, onTeam<&T::Edit>},
      {"Clone", M, createTeamRefused},
      {"FindTeamIDByName", M, createTeamNothing},
      {"EditMode", G, onTeam<&T::get_EditMode>},
      {"EditMode", P, onTeam<&T::put_EditMode>},
      {"IsEditing", M, onTeam<&T::get_EditMode>},
      {"InitImportTeamsGrid", M, onTeam<&T::InitImportTeamsGrid>},
      {"FillImportTeamsGrid", M, createTeamNothing},
      {"RefreshImportTeamsGrid", M, createTeamNothing},
      {"GetImportTeamInfo", M, createTeamNothing},
      {"InitCreatedTeamsGrid", M, onTeam<&T::InitCreatedTeamsGrid>},
      {"FillCreatedTeamsGrid", M, onTeam<&T::FillCreatedTeamsGrid>},
      {"RefreshCreatedTeamsGrid", M, createTeamNothing},
      {"GetCreateTeamViewList", M, createTeamNothing},
      {"GetCountryList", M, onTeam<&T::GetCountryList>},
      {"GetCityList", M, onTeam<&T::GetCityList>},
      {"GetTeamList", M, onTeam<&T::GetTeamList>},
      {"GetNickNameList", M, onTeam<&T::GetNickNameList>},
      {"GetChantList", M, onTeam<&T::GetChantList>},
      {"GetGoalHornList", M, onTeam<&T::GetGoalHornList>},
      {"GetPeriodHornList", M, onTeam<&T::GetPeriodHornList>},
      {"TeamString", G, onTeam<&T::get_TeamString>},
      {"TeamString", P, onTeam<&T::put_TeamString>},
      {"TeamData", G, teamDataGet},
      {"TeamData", P, onTeam<&T::put_TeamData>},
      {"InitLeagueRosterGrid", M, onTeam<&T::InitLeagueRosterGrid>},
      {"FillLeagueRosterGrid", M, onTeam<&T::FillLeagueRosterGrid>},
      {"FillCustomRosterGrid", M, onTeam<&T::FillCustomRosterGrid>},
      {"AddPlayerToCustomTeam", M, onTeam<&T::AddPlayerToCustomTeam>},
      {"GetCustomTeamAddErrorMessage", M, onTeam<&T::GetCustomTeamAddErrorMessage>},
      {"RemovePlayerFromCustomTeam", M, onTeam<&T::RemovePlayerFromCustomTeam>},
      {"GetTeamRosterStatus", M, onTeam<&T::GetTeamRosterStatus>},
      {"GetSkaterAttributeList", M, onTeam<&T::SkaterAttributes>},
      {"GetGoalieAttributeList", M, onTeam<&T::GoalieAttributes>},
  };
  // Built on the first call and kept for the life of the program, so the pointer and size given to
  // the base constructor come from one table.
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVCreateTeam", kHandlers, notImplemented);
  return table;
}

}  // namespace

CZYVCreateTeam::CZYVCreateTeam()
    : DispatchObject(IID_IZYVCreateTeam, createTeamMembers().data(), createTeamMembers().size()) {
  // Needed before Enter as well: the candidate grid can be filled without an open editor, and
  // zeros here would make player 0 count as taken.
  std::fill(std::begin(rosterIds), std::end(rosterIds), -1);
}

// Returns null when memory runs out. The new object has no editor yet, so Enter must come before
// any editing call.
CZYVCreateTeam* CZYVCreateTeam::Create() { return new (std::nothrow) CZYVCreateTeam(); }
