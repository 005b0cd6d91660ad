// The managers' statistics pages: the team and player statistics grids of a
// season (filled from statistics queries at the year the concrete manager
// gives), saving a grid to a numbered text file in the user folder, and the
// option lists of the pages' drop-down boxes.
#include <array>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "automation/fe_text.h"
#include "automation/grid_cells.h"
#include "automation/grid_comparators.h"
#include "automation/manager_base.h"
#include "automation/page_values.h"
#include "cmn/league/league.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/league/records/league_team_structure.h"
#include "cmn/leaguelogic/stats_query.h"
#include "cmn/leaguelogic/stats_units.h"
#include "host/files/file.h"
#include "host/files/file_path.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

// ---- Option lists ----

struct ListEntry {
  // The value stored with the label. It is independent of the display order: GetPPStrategyList
  // shows its values in the order 0, 2, 1.
  int32_t number;
  int word;
};

// The entries as a list text, labels by word; no trailing comma.
template <size_t N>
HRESULT wordList(const ListEntry (&entries)[N], BSTR* list) {
  *list = nullptr;
  // The last argument asks for a comma after the item, so three entries pass true, true, false and
  // the text ends on an item.
  for (size_t n = 0; n < N; ++n) AppendWordItem(entries[n].word, entries[n].number, list, n + 1 < N);
  return S_OK;
}

// ---- Statistics grids ----

constexpr int32_t kGoalieFilter = 3;
// League type 2 plays playoffs only.
constexpr int32_t kPlayoffsOnly = LEAGUE_TYPE_TWO_CONFERENCES;

// The season part a statistics mode asks for.
int32_t seasonPart(int32_t mode) { return mode - 1; }

// Gives the cell as display text. A row or column the query cannot supply gives empty text, and a
// float loses its fraction toward zero, so 12.9 becomes "12".
std::string cellText(const StatsQuery& query, int32_t row, int column) {
  StatsCell cell;
  if (!query.GetRow(row, column, &cell)) return {};
  if (cell.type == STATS_CELL_TEXT) return cell.text;
  if (cell.type == STATS_CELL_FLOAT) return std::to_string(static_cast<int32_t>(cell.real));
  return std::to_string(cell.integer);
}

// A missing cell counts as 0. Whatever is not a float is read through the integer member, so
// callers must name numeric query columns here.
float cellReal(const StatsQuery& query, int32_t row, int column) {
  StatsCell cell;
  if (!query.GetRow(row, column, &cell)) return 0.0f;
  return cell.type == STATS_CELL_FLOAT ? cell.real : static_cast<float>(cell.integer);
}

// The value goes to the formatter unscaled, so scaling is the caller's job: the skater grid
// multiplies its ratio by 100 first, while the team grid passes its query values as they come.
void setPercent(host::IGridControl* grid, int32_t row, int32_t column, float value) {
  char text[STATS_TEXT_BYTES];
  StatsBrain_FormatPercent(text, sizeof text, value, 1);
  GridSetText(grid, row, column, text);
}

// Copies one cell across at the same row; "from" is a column of the query and "to" a column of the
// grid, and the two numberings are unrelated.
void setQueryValue(host::IGridControl* grid, const StatsQuery& query, int32_t row, int from, int32_t to) {
  GridSetText(grid, row, to, cellText(query, row, from).c_str());
}

// One step of a fill: query column first, grid column second. {86, 2} copies query column 86 into
// grid column 2.
struct ColumnMap {
  int from;
  int32_t to;
};

// Grid columns 8, 13 and 17 are left out because kTeamPercentColumns fills them; column 0 takes
// the row number and column 1 the team name. A column moved here must move in the heading table of
// InitTeamStatsGrid as well.
constexpr ColumnMap kTeamColumns[] = {{86, 2},  {88, 3},  {89, 4},  {91, 5},  {90, 6},  {92, 7},  {87, 9},
                                      {93, 10}, {95, 11}, {94, 12}, {99, 14}, {96, 15}, {97, 16}, {98, 18}};
// Kept apart from kTeamColumns because cellText would cut these values to whole numbers; they go
// through cellReal and setPercent instead.
constexpr ColumnMap kTeamPercentColumns[] = {{108, 8}, {109, 13}, {110, 17}};

// The gaps are filled elsewhere in FillPlayerStatsGrid: 1, 2 and 4 from the name, team and
// position, 16 as a percentage, 21 and 23 to 25 through playerLayout.
constexpr ColumnMap kSkaterColumns[] = {{46, 5},  {3, 3},   {47, 6},  {48, 7},  {49, 8},  {50, 9},
                                        {54, 10}, {56, 11}, {59, 12}, {62, 13}, {63, 14}, {55, 15},
                                        {65, 17}, {64, 18}, {66, 19}, {67, 20}, {53, 22}};
// The skater columns a season without league shows as "-".
constexpr int32_t kSeasonOnlySkaterColumns[] = {17, 18, 19, 20, 22};
// Follows the goalie headings, which differ from the skater ones after column 5. Columns 6 and 11
// come from kGoalieRateColumns, and 14 and 19 to 21 from playerLayout.
constexpr ColumnMap kGoalieColumns[] = {{46, 5},  {3, 3},   {72, 7},  {73, 8},  {74, 9},  {70, 10},
                                        {71, 12}, {75, 13}, {50, 15}, {47, 16}, {48, 17}, {49, 18}};
// These two are printed with three decimals, so they cannot pass through cellText, which drops the
// fraction.
constexpr ColumnMap kGoalieRateColumns[] = {{76, 6}, {78, 11}};

// Where the player grid puts height, weight, handedness and time on ice.
struct PlayerLayout {
  // Grid column numbers, not measurements; they are used both for writing cells and for choosing
  // where comparators go.
  int32_t height, weight, hand, timeOnIce;
};
// These numbers must agree with the heading tables of InitPlayerStatsGrid, which begin at column
// 6. Word 328, for example, is entry 8 of the goalie table and entry 15 of the skater table, which
// gives the time columns 14 and 21.
PlayerLayout playerLayout(int32_t position) {
  return position == kGoalieFilter ? PlayerLayout{19, 20, 21, 14} : PlayerLayout{23, 24, 25, 21};
}

// ---- Saving ----

constexpr int kWordSaveFolder = 486;
// Kind 0 uses word 487 and kind 1 word 488, so those two words must stay next to each other and in
// this order.
constexpr int kWordSaveName = 487;  // + kind
// This pair runs opposite to the kinds, players before teams, so SaveGrid picks between them with
// a comparison instead of adding the kind.
constexpr int kWordNoFreeNameForPlayers = 489;
constexpr int kWordNoFreeNameForTeams = 490;
constexpr int kWordSaveFailed = 491;
constexpr int kWordSaved = 492;
// Numbers run from 1 to this value inclusive; 0 is not tried.
constexpr int32_t kSaveFileNames = 99;

// The candidate path of number n in the folder; false when the word's form
// does not put the file directly in the folder (then the built-in form is
// used, with a debug print).
bool candidatePath(int32_t kind, const char* folder, int32_t n, std::string* path, std::string* name) {
  // Indexed by kind, which must therefore be 0 or 1; FindFreeSaveFileName reduces its argument to
  // that range before calling.
  static constexpr const char* kFallbacks[] = {"%s\\teamstats%d.txt", "%s\\playerstats%d.txt"};
  const WordArgument args[] = {{folder}, {nullptr, n}};
  char text[SAVE_PATH_BYTES];
  // The first pass formats the word and the second the built-in form, both judged by the same test
  // below.
  for (int attempt = 0; attempt < 2; ++attempt) {
    if (attempt == 0)
      FormatWordOrFallback(kWordSaveName + kind, kFallbacks[kind], "sd", args, text, sizeof text,
                           "ManagerBase::FindFreeSaveFileName");
    else
      FormatWordChecked(kFallbacks[kind], "sd", args, text, sizeof text);
    const size_t length = std::strlen(folder);
    const char* rest = text + length;
    // The text must be the folder, one separator and a plain name. For a folder "A\Statistics",
    // "A\Statistics\t1.txt" passes; "A\Statistics2\t1.txt" fails because no separator follows the
    // folder, and "A\Statistics\x\t1.txt" fails on its second separator.
    if (std::strncmp(text, folder, length) == 0 && (*rest == '\\' || *rest == '/') && rest[1] &&
        !std::strpbrk(rest + 1, "\\/")) {
      *path = text;
      *name = rest + 1;
      return true;
    }
    PRINT_print(PRINT_GENERAL, "ManagerBase::FindFreeSaveFileName - word %d names no file of the folder\n",
                kWordSaveName + kind);
  }
  // Reached when the built-in form fails too, for instance when the folder text is so long that
  // the buffer has no room for a separator and a name.
  return false;
}

// Probes by opening: a path is taken when it resolves and opens, and the handle is closed at once
// so that the probe holds no file. A path that does not resolve or open counts as free.
bool fileExists(const std::string& path) {
  std::string resolved;
  if (!host::resolvePath(path.c_str(), &resolved)) return false;
  const int file = host::openFile(resolved, {});
  if (file < 0) return false;
  host::closeFile(file);
  return true;
}

// The destination must hold SAVE_PATH_BYTES; longer text is cut to 259 characters and still
// terminated.
void copyOut(char* dst, const std::string& text) { std::snprintf(dst, SAVE_PATH_BYTES, "%s", text.c_str()); }

}  // namespace

// ---- Option lists ----

HRESULT ManagerBase::GetOffensiveStrategyList(BSTR* list) {
  // Word 168 also labels value 2 in GetPPStrategyList, so a change to that word's text shows in
  // both lists.
  static constexpr ListEntry kEntries[] = {{0, 168}, {1, 548}, {2, 549}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetOffensiveQuickPlayList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 4073}, {1, 4072}, {2, 4071}, {3, 4070}, {4, 4069}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetPPStrategyList(BSTR* list) {
  // Display order differs from value order on purpose of the table: the page shows value 2 before
  // value 1, and sorting the entries would rearrange the box.
  static constexpr ListEntry kEntries[] = {{0, 171}, {2, 168}, {1, 172}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetPKStrategyList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 173}, {1, 174}, {2, 175}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetDefensiveStrategyList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 1784}, {1, 1783}, {2, 1782}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetDefensiveQuickPlayList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 4078}, {1, 4077}, {2, 4076}, {3, 4075}, {4, 4074}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetDefensiveForecheckList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 75}, {1, 1488}, {2, 1489}, {3, 1490}, {4, 1491}, {5, 1492}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetStrategyTypeList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 567}, {1, 92}, {2, 93}, {3, 166}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetCameraTypeList(BSTR* list) {
  // These numbers are camera types, not list values. CameraTypeToIndex converts each one as it is
  // appended, which is why wordList cannot be used here.
  static constexpr ListEntry kTypes[] = {{5, 1729}, {4, 294}, {2, 2937}, {3, 293}, {11, 295}, {9, 1770}};
  *list = nullptr;
  for (size_t n = 0; n < std::size(kTypes); ++n)
    AppendWordItem(kTypes[n].word, CameraTypeToIndex(kTypes[n].number), list, n + 1 < std::size(kTypes));
  return S_OK;
}
HRESULT ManagerBase::GetControlIndicatorList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 2257}, {1, 35}, {2, 105}, {3, 133}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetPlayerStatsTypeList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 399}, {1, 402}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetConfDivList(int32_t view, BSTR* list) {
  static constexpr ListEntry kConferences[] = {{0, 84}, {1, 83}};
  // The word ids do not rise with the values (543, 542, 544, 546, 545, 547), so they cannot be
  // computed from the division number.
  static constexpr ListEntry kDivisions[] = {{0, 543}, {1, 542}, {2, 544}, {3, 546}, {4, 545}, {5, 547}};
  if (view == 1) return wordList(kConferences, list);
  if (view == 2) return wordList(kDivisions, list);
  *list = nullptr;
  // A view other than 1 or 2 has nothing to choose from: the list stays null and the call still
  // succeeds.
  return S_OK;
}
HRESULT ManagerBase::GetRefereeRinkList(BSTR* list) {
  // Word 75 stands for value 2 here but for value 0 in GetDefensiveForecheckList, so the word does
  // not identify the value.
  static constexpr ListEntry kEntries[] = {{0, 484}, {1, 3469}, {2, 75}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetSimLevelList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 1289}, {1, 524}, {2, 1290}, {3, 1291}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetTieBreakList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 575}, {1, 576}, {2, 577}, {3, 1493}, {4, 1494}, {5, 121}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetMinorPenaltyList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 712}, {1, 713}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetSkillLevelList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 2275}, {1, 2276}, {2, 2277}, {3, 2278}};
  return wordList(kEntries, list);
}
HRESULT ManagerBase::GetPlayerTypeList(BSTR* list) {
  static constexpr ListEntry kEntries[] = {{0, 1129}, {1, 157}};
  return wordList(kEntries, list);
}

// The top-level nodes of the main league's structure, each labelled by the
// word keyed by its name; every entry ends with a comma.
HRESULT ManagerBase::GetLeagueViewList(BSTR* list) {
  *list = nullptr;
  LeagueTeamStructure tree;
  // The season structure is built afresh for the call, whatever kind of season is active; an
  // item's value is the index of the child in this tree.
  League_BuildStructureForType(0, LEAGUE_TYPE_SEASON, &tree, nullptr);
  for (int32_t i = 0; i < tree.ChildCount(); ++i) {
    // A node without a name is looked up as empty text, so NameHash is not handed a null pointer.
    const char* name = tree.Child(i)->Name();
    AppendListItem(WORDAPI_textbykey(0, NameHash(name ? name : "")), i, list, true);
  }
  return S_OK;
}

// ---- Team statistics ----

HRESULT ManagerBase::InitTeamStatsGrid(IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  // Heading words with the column setting for each. Entry n goes to column n + 1, since column 0
  // belongs to the row numbers: word 477 is entry 7 and heads column 8, the first percentage
  // column.
  static constexpr std::pair<int, int32_t> kColumns[] = {
      {3432, 0}, {306, 1}, {307, 1}, {308, 0}, {309, 1}, {4708, 1}, {321, 1}, {477, 1}, {310, 1},
      {311, 0},  {312, 1}, {424, 1}, {314, 1}, {316, 0}, {313, 0},  {317, 0}, {318, 1}, {315, 1}};
  GridSetWordColumn(control, 0, 0, 1);
  for (size_t n = 0; n < std::size(kColumns); ++n)
    GridSetWordColumn(control, static_cast<int32_t>(n) + 1, kColumns[n].first, kColumns[n].second);
  control->SetSortColumn(0, 1);
  control->Release();
  return S_OK;
}

// Clears the grid, settles which season part to query, writes a row per query row and then numbers
// the rows. Mode 1 asks for part 0 and mode 2 for part 1, but the type of an active season can
// override the mode.
HRESULT ManagerBase::FillTeamStatsGrid(int32_t view, int32_t, int32_t mode, IDispatch* grid, int32_t year) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->ClearRows();
  int32_t part = seasonPart(mode);
  if (const League* season = League_GetActiveSeason(League_GetCurrent())) {
    const int32_t type = season->GetLeagueType();
    if (type == kPlayoffsOnly) part = 1;
    if (type == LEAGUE_TYPE_TOURNAMENT) part = 0;
    // Playoff figures asked for before the playoffs have begun leave the grid cleared and report
    // success. A tournament does not stop here, because its part has just been set to 0.
    if ((season->phase < LEAGUE_PHASE_PLAYOFFS && part == 1) || (type == kPlayoffsOnly && part == 0)) {
      control->Release();
      return S_OK;
    }
  }
  StatsQuery query(STATS_QUERY_STANDINGS, year, part);
  query.SetFilter(STATS_FILTER_NODE, view);
  // Created once outside the loop so that the rows share one reader for their team names.
  LeagueTeamInfoReader teams;
  for (int32_t row = 0; row < query.GetRowCount(); ++row) {
    char name[128] = {};
    // Query column 9 holds the team. The buffer is cleared for each row, so a name from the row
    // before cannot be shown again.
    ReadTeamName(query.Value(row, 9), name, sizeof name, teams, false);
    GridSetText(control, row, 1, name);
    for (const ColumnMap& column : kTeamColumns) setQueryValue(control, query, row, column.from, column.to);
    for (const ColumnMap& column : kTeamPercentColumns)
      setPercent(control, row, column.to, cellReal(query, row, column.from));
  }
  // This reference is given back first because the refresh takes one of its own.
  control->Release();
  return RefreshTeamStatsGrid(grid);
}

// The control is fetched just to reject an object that is not a grid; the numbering itself works
// on the dispatch pointer and writes column 0.
HRESULT ManagerBase::RefreshTeamStatsGrid(IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->Release();
  NumberGridRows(grid, 0);
  return S_OK;
}

HRESULT ManagerBase::SaveTeamStatsGrid(IDispatch* grid, BSTR* message) { return SaveGrid(0, grid, message); }

// ---- Player statistics ----

HRESULT ManagerBase::InitPlayerStatsGrid(int32_t position, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  // Goalies get 22 columns and skaters 26, so the grid is reset before its headings are set for
  // the chosen layout.
  control->Reset();
  static constexpr int kLeading[] = {0, 2521, 3432, 103, 105, 406};
  static constexpr int kGoalie[] = {329, 307, 308, 309, 311, 330, 326, 331, 328, 327, 319, 320, 321, 113, 114, 417};
  static constexpr int kSkater[] = {407,  408, 409, 327, 322, 419, 411, 412, 413, 1570,
                                    433,  438, 437, 1726, 1727, 328, 440, 113, 114, 115};
  // Columns 0 and 5 get setting 1 and columns 1 to 4 get 0; the columns added after them all get
  // 1.
  for (size_t n = 0; n < std::size(kLeading); ++n)
    GridSetWordColumn(control, static_cast<int32_t>(n), kLeading[n], n == 0 || n >= 5 ? 1 : 0);
  const bool goalies = position == kGoalieFilter;
  const int* words = goalies ? kGoalie : kSkater;
  const size_t count = goalies ? std::size(kGoalie) : std::size(kSkater);
  // The six leading columns are 0 to 5, so entry 0 of either table heads column 6, the last goalie
  // entry column 21 and the last skater entry column 25.
  for (size_t n = 0; n < count; ++n) GridSetWordColumn(control, 6 + static_cast<int32_t>(n), words[n], 1);
  control->SetSortColumn(0, 1);
  control->SetComparator(10, numberComparator);
  control->SetComparator(1, lastWordComparator);
  control->SetComparator(4, positionComparator);
  control->Release();
  // The height and weight comparators are set there, because their columns depend on the position.
  return RefreshPlayerStatsGrid(position, grid);
}

// The position must be the one given to InitPlayerStatsGrid, since it decides which grid columns
// are written. The mode maps to a season part as in the team grid, subject to the type and phase
// of the active season.
HRESULT ManagerBase::FillPlayerStatsGrid(int32_t team, int32_t position, int32_t, int32_t mode, IDispatch* grid,
                                         int32_t year) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->ClearRows();
  int32_t part = seasonPart(mode);
  const League* season = League_GetActiveSeason(League_GetCurrent());
  if (season) {
    const int32_t type = season->GetLeagueType();
    // True when playoff figures are wanted: by the league type itself, or by mode 2 outside a
    // tournament. Before the playoff phase the grid then stays without rows.
    if (type == kPlayoffsOnly || (mode == 2 && type != LEAGUE_TYPE_TOURNAMENT)) {
      if (season->phase < LEAGUE_PHASE_PLAYOFFS) {
        control->Release();
        return RefreshTeamStatsGrid(grid);
      }
      part = 1;
    }
    // A tournament uses part 0 whatever the mode says.
    if (type == LEAGUE_TYPE_TOURNAMENT) part = 0;
  }
  const bool noSeason = season == nullptr;
  const bool goalies = position == kGoalieFilter;
  const PlayerLayout layout = playerLayout(position);
  // The team is part of the query's key, while the position is applied afterwards as a filter. The
  // pointer owns the query until the method returns.
  std::unique_ptr<StatsQuery> query(StatsQuery::StatsQueryWithKey(STATS_QUERY_PLAYERS, year, part, team));
  query->SetFilter(STATS_FILTER_POSITION, position);
  LeagueTeamInfoReader teams;
  for (int32_t row = 0; row < query->GetRowCount(); ++row) {
    char text[STATS_TEXT_BYTES];
    FormatTeamAbbreviation(query->Value(row, 9), text, sizeof text, teams);
    GridSetText(control, row, 2, text);
    GridSetText(control, row, 4, WORDAPI_text(0, PositionWordId(query->Value(row, 5))));
    StatsBrain_FormatHeight(text, sizeof text, query->Value(row, 6), true);
    GridSetText(control, row, layout.height, text);
    StatsBrain_FormatWeight(text, sizeof text, query->Value(row, 7));
    GridSetText(control, row, layout.weight, text);
    GridSetText(control, row, layout.hand, WORDAPI_text(0, YesNoWordId(query->Value(row, 8))));
    // Without a season a skater's time is shown as "-", but a goalie's is still written. This
    // column is handled here and so is absent from kSeasonOnlySkaterColumns.
    if (noSeason && !goalies)
      GridSetText(control, row, layout.timeOnIce, "-");
    else
      GridSetNumber(control, row, layout.timeOnIce, query->Value(row, 52) / 60);
    setQueryValue(control, *query, row, 2, 1);
    if (goalies) {
      for (const ColumnMap& column : kGoalieColumns) setQueryValue(control, *query, row, column.from, column.to);
      for (const ColumnMap& column : kGoalieRateColumns) {
        // Three decimals are kept: 0.9128 is shown as 0.913.
        std::snprintf(text, sizeof text, "%0.3f", static_cast<double>(cellReal(*query, row, column.from)));
        GridSetText(control, row, column.to, text);
      }
    } else {
      for (const ColumnMap& column : kSkaterColumns) setQueryValue(control, *query, row, column.from, column.to);
      // Must follow the column copy above, which has already put query values in these columns;
      // the dashes replace them.
      if (noSeason)
        for (int32_t column : kSeasonOnlySkaterColumns) GridSetText(control, row, column, "-");
      // The query gives a ratio, so 0.125 reaches the formatter as 12.5.
      setPercent(control, row, 16, cellReal(*query, row, 68) * 100.0f);
    }
  }
  control->Release();
  // The team refresh is enough because it numbers the rows; the comparators were set when the grid
  // was initialised.
  return RefreshTeamStatsGrid(grid);
}

HRESULT ManagerBase::RefreshPlayerStatsGrid(int32_t position, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  const PlayerLayout layout = playerLayout(position);
  // Formatted heights and weights are text, so these columns get comparators of their own: 19 and
  // 20 for goalies, 23 and 24 for skaters.
  control->SetComparator(layout.height, heightComparator);
  control->SetComparator(layout.weight, leadingNumberComparator);
  control->Release();
  NumberGridRows(grid, 0);
  return S_OK;
}

HRESULT ManagerBase::SavePlayerStatsGrid(IDispatch* grid, BSTR* message) { return SaveGrid(1, grid, message); }

// ---- Saving ----

HRESULT ManagerBase::FindFreeSaveFileName(int32_t kind, char* folder, char* name) {
  // Any kind other than 0 is treated as players, which keeps the later word and fallback lookups
  // in range.
  kind = kind == 0 ? 0 : 1;
  // The folder word takes no arguments, but an array needs an element, so one blank entry stands
  // in.
  const WordArgument none[] = {{}};
  char folderName[SAVE_PATH_BYTES];
  FormatWordOrFallback(kWordSaveFolder, "Statistics", "", none, folderName, sizeof folderName,
                       "ManagerBase::FindFreeSaveFileName");
  // The folder name is appended with no separator added, so the user path has to end with one.
  const std::string folderPath = FILELOC_makepath(FILELOC_USER, false) + folderName;
  // The folder is filled in and the name emptied before anything can fail; the name is usable only
  // after S_OK.
  copyOut(folder, folderPath);
  name[0] = 0;
  // A failure here is logged and the search continues, so S_OK does not prove that the folder
  // exists.
  if (!host::makeDirectory(folderPath.c_str()))
    PRINT_print(PRINT_GENERAL, "ManagerBase::FindFreeSaveFileName - the folder \"%s\" was not made\n",
                folderPath.c_str());
  // The lowest free number wins, so gaps are reused: with 1 and 3 present the answer is 2. Nothing
  // is created here, and a second call before the file is written gives the same name.
  for (int32_t n = 1; n <= kSaveFileNames; ++n) {
    std::string path, file;
    // An unusable path form ends the search with the same S_FALSE as 99 taken names; the caller
    // cannot tell them apart.
    if (!candidatePath(kind, folder, n, &path, &file)) return S_FALSE;
    if (!fileExists(path)) {
      copyOut(name, file);
      return S_OK;
    }
  }
  return S_FALSE;
}

// Kind 0 saves teams and kind 1 players. If the object is not a grid, the message is left
// untouched; past that check, every outcome sets it. The control is released on each way out.
HRESULT ManagerBase::SaveGrid(int32_t kind, IDispatch* grid, BSTR* message) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  char folder[SAVE_PATH_BYTES], name[SAVE_PATH_BYTES];
  if (FindFreeSaveFileName(kind, folder, name) != S_OK) {
    control->Release();
    *message = AnsiToWide(WORDAPI_text(0, kind == 0 ? kWordNoFreeNameForTeams : kWordNoFreeNameForPlayers));
    return S_FALSE;
  }
  const std::string path = std::string(folder) + "\\" + name;
  const HRESULT saved = control->Save(path.c_str());
  control->Release();
  if (saved != S_OK) {
    PRINT_print(PRINT_GENERAL, "ManagerBase::SaveGrid - \"%s\" was not written\n", path.c_str());
    *message = AnsiToWide(WORDAPI_text(0, kWordSaveFailed));
    return S_FALSE;
  }
  // The player reads the path as this machine names the file.
  std::string shown;
  if (!host::resolvePath(path.c_str(), &shown)) shown = path;
  // The word's own placeholder takes the file name, and the one appended here takes the full path.
  const std::string format = std::string(WORDAPI_text(0, kWordSaved)) + "  %s";
  const WordArgument args[] = {{name}, {shown.c_str()}};
  char text[3 * SAVE_PATH_BYTES];
  // The word must contain exactly the one text placeholder to match "ss" after the appended one.
  // Otherwise the built-in sentence is used, so a bad word does not turn a finished save into a
  // failure.
  if (!FormatWordChecked(format.c_str(), "ss", args, text, sizeof text)) {
    PRINT_print(PRINT_GENERAL, "ManagerBase::SaveGrid - word %d is no format of \"ss\"; the built-in one is used\n",
                kWordSaved);
    FormatWordChecked("Saved %s  %s", "ss", args, text, sizeof text);
  }
  *message = AnsiToWide(text);
  return S_OK;
}
