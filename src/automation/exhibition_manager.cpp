/*
 * Answers the front end's calls by name for exhibition play. A table pairs each member name with a
 * handler, which turns the call's arguments into those of a typed method here or in ManagerBase
 * and runs it. Much of what is specific to this manager is a fixed answer or a list built with
 * fixed arguments, while lines, strategies and rosters go to the base. The highlight and demo
 * members reach further, into the global game set-up that the next game starts from. Objects come
 * from Create, which also gives them the settings object that the settings member hands out.
 */
#include "automation/exhibition_manager.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <new>
#include <vector>

#include "automation/fe_text.h"
#include "automation/grid_comparators.h"
#include "automation/member_call.h"
#include "automation/page_values.h"
#include "automation/type_library.h"
#include "automation/zyv_settings.h"
#include "cmn/ai/game_setup.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "net/play/con_client.h"
#include "net/play/data_cache.h"
#include "net/play/setup_record.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"
#include "replay/highlight_load.h"

using namespace host::com;
using automation::callMember;

namespace {

// Makes a table handler out of a method pointer at compile time. ExhibitionManager is named as the
// object type for base methods too, because the object behind a call is an ExhibitionManager
// whichever class declares the method.
template <auto method>
constexpr auto on = callMember<ExhibitionManager, method>;

using MB = ManagerBase;
using EM = ExhibitionManager;

// The trade grid's player row: its last argument, the roster position, is
// optional (and not used).
HRESULT fillTradeGridPlayerRow(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  // Arguments 0 to 4 are integers, 5 is the grid and 6 the roster position, which stays 0 when the
  // call leaves it out. An argument that cannot be read ends the call with its own error before
  // the method runs, so the grid is not touched. The downcast holds because this handler sits only
  // in the table that ExhibitionManager's constructor passes on.
  int32_t numbers[5] = {};
  for (uint32_t n = 0; n < 5; ++n)
    if (HRESULT read = argInt(params, n, &numbers[n]); FAILED(read)) return read;
  IDispatch* grid = nullptr;
  if (HRESULT read = argObject(params, 5, &grid); FAILED(read)) return read;
  int32_t rosterID = 0;
  if (params.count > 6)
    if (HRESULT read = argInt(params, 6, &rosterID); FAILED(read)) return read;
  return static_cast<EM&>(self).FillTradeGridPlayerRow(numbers[0], numbers[1], numbers[2], numbers[3], numbers[4],
                                                       grid, rosterID);
}

// The custom-team members that answer S_OK and leave their result unwritten (empty).
HRESULT nothingWritten(DispatchObject&, uint16_t, const DispParams&, Variant*) { return S_OK; }

// The file tag of highlight files and the start kind of a highlight.
constexpr uint32_t kHighlightTag = 0x484C4954;
constexpr uint16_t kHighlightStart = 2;

// A highlight file's name: "ZYVSG", three digits, ".HLT" (letters in either case).
bool isHighlightName(const char* name) {
  // The length test comes first: with exactly 12 characters (5 + 3 + 4) the offsets 5 to 8 lie
  // inside the string. "zyvsg007.hlt" passes, while "ZYVSG7.HLT" has 10 characters and fails. As
  // each position is fixed to a letter, a digit or the dot, an accepted name can hold no path
  // separator, and DeleteHighlight relies on that when it builds its path.
  if (std::strlen(name) != 12 || strncasecmp(name, "ZYVSG", 5) != 0 || strcasecmp(name + 8, ".HLT") != 0) return false;
  // isdigit is undefined for negative values, hence the casts for characters above 127.
  return std::isdigit(static_cast<unsigned char>(name[5])) && std::isdigit(static_cast<unsigned char>(name[6])) &&
         std::isdigit(static_cast<unsigned char>(name[7]));
}

// The page's text as ANSI into out; false when it does not fit.
bool pageText(BSTR text, char* out, size_t capacity) {
  // Equal to the capacity is already too long, as the terminating null needs a place: a 260-byte
  // buffer takes up to 259 characters. A null BSTR has length 0.
  const uint32_t length = SysStringLen(text);
  if (length >= capacity) return false;
  WideToAnsi(text, length, out, static_cast<uint32_t>(capacity));
  return true;
}

// Builds the member table once, on the first call. A readable and writable property takes two rows
// of the same name, G for the getter and P for the setter; M rows are methods. Some names share a
// handler, so changing that method changes each of them: IsElite and IsQXSO both run IsZero, and
// GetTradeCreatorTeamList runs GetPlayerStatsTeamList. The two stats grid fillers are bound to
// their OfPage forms, which add the year that the page does not pass.
const std::vector<DispatchObject::Member>& managerMembers() {
  static const typelib::Handler kHandlers[] = {
      {"SaveGameSettings", typelib::M, on<&EM::SaveGameSettings>},
      {"LoadGameSettings", typelib::M, on<&EM::LoadGameSettings>},
      {"Save", typelib::M, on<&MB::Save>},
      {"SettingsInterface", typelib::G, on<&EM::get_SettingsInterface>},
      {"CreatePlayerInterface", typelib::G, on<&MB::get_CreatePlayerInterface>},
      {"CreateTeamInterface", typelib::G, on<&MB::get_CreateTeamInterface>},
      {"CurrentTeam", typelib::G, on<&EM::get_CurrentTeam>},
      {"ReportGame", typelib::M, on<&MB::ReportGame>},
      {"IsInPlayoffs", typelib::M, on<&MB::IsInPlayoffs>},
      {"IsElite", typelib::M, on<&EM::IsZero>},
      {"IsQXSO", typelib::M, on<&EM::IsZero>},
      {"OffensivePressure", typelib::G, on<&MB::get_OffensivePressure>},
      {"OffensivePressure", typelib::P, on<&MB::put_OffensivePressure>},
      {"OffensiveStrategy", typelib::G, on<&MB::get_OffensiveStrategy>},
      {"OffensiveStrategy", typelib::P, on<&MB::put_OffensiveStrategy>},
      {"DefensivePressure", typelib::G, on<&MB::get_DefensivePressure>},
      {"DefensivePressure", typelib::P, on<&MB::put_DefensivePressure>},
      {"DefensiveStrategy", typelib::G, on<&MB::get_DefensiveStrategy>},
      {"DefensiveStrategy", typelib::P, on<&MB::put_DefensiveStrategy>},
      {"DefensiveForecheck", typelib::G, on<&MB::get_DefensiveForecheck>},
      {"DefensiveForecheck", typelib::P, on<&MB::put_DefensiveForecheck>},
      {"PPStrategy", typelib::G, on<&MB::get_PPStrategy>},
      {"PPStrategy", typelib::P, on<&MB::put_PPStrategy>},
      {"PKStrategy", typelib::G, on<&MB::get_PKStrategy>},
      {"PKStrategy", typelib::P, on<&MB::put_PKStrategy>},
      {"GetOffensiveStrategyList", typelib::M, on<&MB::GetOffensiveStrategyList>},
      {"GetOffensiveQuickPlayList", typelib::M, on<&MB::GetOffensiveQuickPlayList>},
      {"GetPPStrategyList", typelib::M, on<&MB::GetPPStrategyList>},
      {"GetPKStrategyList", typelib::M, on<&MB::GetPKStrategyList>},
      {"GetDefensiveStrategyList", typelib::M, on<&MB::GetDefensiveStrategyList>},
      {"GetDefensiveQuickPlayList", typelib::M, on<&MB::GetDefensiveQuickPlayList>},
      {"GetDefensiveForecheckList", typelib::M, on<&MB::GetDefensiveForecheckList>},
      {"GetStrategyTypeList", typelib::M, on<&MB::GetStrategyTypeList>},
      {"ResetTeamStrategy", typelib::M, on<&MB::ResetTeamStrategy>},
      {"GetAttributeList", typelib::M, on<&MB::GetAttributeList>},
      {"GetSkaterAttributeList", typelib::M, on<&MB::GetSkaterAttributeList>},
      {"GetGoalieAttributeList", typelib::M, on<&MB::GetGoalieAttributeList>},
      {"ClearAllLines", typelib::M, on<&MB::ClearAllLines>},
      {"BestLines", typelib::M, on<&MB::BestLines>},
      {"AutoFillLines", typelib::M, on<&MB::AutoFillLines>},
      {"CheckLinesAreValid", typelib::M, on<&MB::CheckLinesAreValid>},
      {"LineEntry", typelib::M, on<&MB::LineEntry>},
      {"ChangeLineEntry", typelib::M, on<&MB::ChangeLineEntry>},
      {"ClearLineEntry", typelib::M, on<&MB::ClearLineEntry>},
      {"SwapLineEntry", typelib::M, on<&MB::SwapLineEntry>},
      {"InitEditLinesRosterGrid", typelib::M, on<&MB::InitEditLinesRosterGrid>},
      {"FillEditLinesRosterGrid", typelib::M, on<&MB::FillEditLinesRosterGrid>},
      {"FillEditUndressedRosterGrid", typelib::M, on<&MB::FillEditUndressedRosterGrid>},
      {"GetIsDressedList", typelib::M, on<&MB::GetIsDressedList>},
      {"GetAvailableJerseyNumberList", typelib::M, on<&MB::GetAvailableJerseyNumberList>},
      {"GetCaptaincyList", typelib::M, on<&MB::GetCaptaincyList>},
      {"EditLinesSetDressed", typelib::M, on<&MB::EditLinesSetDressed>},
      {"EditLinesSetJerseyNumber", typelib::M, on<&MB::EditLinesSetJerseyNumber>},
      {"EditLinesSetCaptaincy", typelib::M, on<&MB::EditLinesSetCaptaincy>},
      {"SaveViewRosterStatsGrid", typelib::M, on<&MB::SaveViewRosterStatsGrid>},
      {"InitRosterGrid", typelib::M, on<&MB::InitRosterGrid>},
      {"FillRosterGrid", typelib::M, on<&MB::FillRosterGrid>},
      {"RefreshRosterGrid", typelib::M, on<&MB::RefreshRosterGrid>},
      {"GetTeamRosterStatus", typelib::M, on<&MB::GetTeamRosterStatus>},
      {"InitPlayerProfileStatsGrid", typelib::M, on<&MB::InitPlayerProfileStatsGrid>},
      {"FillPlayerProfileStatsGrid", typelib::M, on<&MB::FillPlayerProfileStatsGrid>},
      {"GetCameraTypeList", typelib::M, on<&MB::GetCameraTypeList>},
      {"GetControlIndicatorList", typelib::M, on<&MB::GetControlIndicatorList>},
      {"InitTeamStatsGrid", typelib::M, on<&MB::InitTeamStatsGrid>},
      {"FillTeamStatsGrid", typelib::M, on<&EM::FillTeamStatsGridOfPage>},
      {"RefreshTeamStatsGrid", typelib::M, on<&MB::RefreshTeamStatsGrid>},
      {"SaveTeamStatsGrid", typelib::M, on<&MB::SaveTeamStatsGrid>},
      {"InitPlayerStatsGrid", typelib::M, on<&MB::InitPlayerStatsGrid>},
      {"FillPlayerStatsGrid", typelib::M, on<&EM::FillPlayerStatsGridOfPage>},
      {"RefreshPlayerStatsGrid", typelib::M, on<&MB::RefreshPlayerStatsGrid>},
      {"SavePlayerStatsGrid", typelib::M, on<&MB::SavePlayerStatsGrid>},
      {"GetLeagueViewList", typelib::M, on<&MB::GetLeagueViewList>},
      {"GetConfDivList", typelib::M, on<&MB::GetConfDivList>},
      {"GetPlayerStatsTypeList", typelib::M, on<&MB::GetPlayerStatsTypeList>},
      {"GetStatsModeList", typelib::M, on<&EM::GetStatsModeList>},
      {"GetAggregateTeamOptionsList", typelib::M, on<&MB::GetAggregateTeamOptionsList>},
      {"GetTeamList", typelib::M, on<&EM::GetTeamList>},
      {"GetManageableTeamList", typelib::M, on<&EM::GetManageableTeamList>},
      {"GetPlayerStatsTeamList", typelib::M, on<&EM::GetPlayerStatsTeamList>},
      {"GetRefTypeList", typelib::M, on<&MB::GetRefTypeList>},
      {"GetRinkTypeList", typelib::M, on<&MB::GetRinkTypeList>},
      {"GetPlayerPositionList", typelib::M, on<&MB::GetPlayerPositionList>},
      {"GetPlayoffFormatList", typelib::M, on<&MB::GetPlayoffFormatList>},
      {"GetSimLevelList", typelib::M, on<&MB::GetSimLevelList>},
      {"GetTieBreakList", typelib::M, on<&MB::GetTieBreakList>},
      {"GetMinorPenaltyList", typelib::M, on<&MB::GetMinorPenaltyList>},
      {"GetSkillLevelList", typelib::M, on<&MB::GetSkillLevelList>},
      {"GetPlayerFullName", typelib::M, on<&MB::GetPlayerFullName>},
      {"GetPlayerShortName", typelib::M, on<&MB::GetPlayerShortName>},
      {"GetPlayerInfo", typelib::M, on<&MB::GetPlayerInfo>},
      {"GetPlayerInfoEx", typelib::M, on<&MB::GetPlayerInfoEx>},
      {"GetPlayerRosterInfo", typelib::M, on<&MB::GetPlayerRosterInfo>},
      {"GetRosterID", typelib::M, on<&MB::GetRosterID>},
      {"GetTeamFullName", typelib::M, on<&MB::GetTeamFullName>},
      {"GetTeamShortName", typelib::M, on<&MB::GetTeamShortName>},
      {"GetTeamAbbreviation", typelib::M, on<&MB::GetTeamAbbreviation>},
      {"GetTeamOverall", typelib::M, on<&MB::GetTeamOverall>},
      {"GetTeamPerformance", typelib::M, on<&MB::GetTeamPerformance>},
      {"GetTeamInfo", typelib::M, on<&MB::GetTeamInfo>},
      {"GetTeamInfoEx", typelib::M, on<&MB::GetTeamInfoEx>},
      {"TeamCanTrade", typelib::M, on<&EM::TeamCanTrade>},
      {"GetTradeCreatorTeamList", typelib::M, on<&EM::GetPlayerStatsTeamList>},
      {"GetTradePartnerTeamList", typelib::M, on<&EM::GetTradePartnerTeamList>},
      {"ProposeTrade", typelib::M, on<&EM::ProposeTradeOfPage>},
      {"InitTradeRosterGrid", typelib::M, on<&MB::InitTradeRosterGrid>},
      {"FillTradeRosterGrid", typelib::M, on<&MB::FillTradeRosterGrid>},
      {"FillTradeGridPlayerRow", typelib::M, fillTradeGridPlayerRow},
      {"FillTradeGridDraftRow", typelib::M, on<&MB::FillTradeGridDraftRow>},
      {"GetPlayerTypeList", typelib::M, on<&MB::GetPlayerTypeList>},
      {"GetAllstarFormatList", typelib::M, on<&MB::GetAllstarFormatList>},
      {"InitViewHighlightsGrid", typelib::M, on<&EM::InitViewHighlightsGrid>},
      {"FillViewHighlightsGrid", typelib::M, on<&EM::FillViewHighlightsGrid>},
      {"RefreshViewHighlightsGrid", typelib::M, on<&EM::RefreshViewHighlightsGrid>},
      {"LoadHighlight", typelib::M, on<&EM::LoadHighlight>},
      {"DeleteHighlight", typelib::M, on<&EM::DeleteHighlight>},
      {"LoadDemo", typelib::M, on<&EM::LoadDemo>},
      {"GetCustomTeamList", typelib::M, on<&EM::GetCustomTeamList>},
      {"InitLeagueRosterGrid", typelib::M, on<&EM::InitLeagueRosterGrid>},
      {"FillLeagueRosterGrid", typelib::M, on<&EM::FillLeagueRosterGrid>},
      {"AddPlayerToCustomTeam", typelib::M, nothingWritten},
      {"GetCustomTeamAddErrorMessage", typelib::M, on<&EM::GetCustomTeamAddErrorMessage>},
      {"RemovePlayerFromCustomTeam", typelib::M, on<&EM::NothingForTeam>},
      {"GetCustomTeamCityList", typelib::M, nothingWritten},
      {"CustomTeamNickName", typelib::G, nothingWritten},
      {"CustomTeamNickName", typelib::P, on<&EM::IgnoreNickName>},
      {"CustomTeamCity", typelib::G, nothingWritten},
      {"CustomTeamCity", typelib::P, on<&EM::IgnoreCity>},
  };
  // Static because the constructor hands out a pointer to its elements; the vector must stay alive
  // and unchanged as long as managers exist.
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVExhManager", kHandlers, notImplemented);
  return table;
}

}  // namespace

// Highlight_LoadFile is kept in a member and LoadHighlight calls it through that member, so
// another loader can be put in its place. The settings object is not made here but in Create,
// which can report a failure.
ExhibitionManager::ExhibitionManager()
    : DispatchObject(IID_IZYVManager, managerMembers().data(), managerMembers().size()),
      loadHighlightFile(Highlight_LoadFile) {}

// settings is null when Create gave up before it had one.
ExhibitionManager::~ExhibitionManager() {
  if (settings) settings->Release();
}

// Returns null when either the manager or its settings object cannot be made, so a manager from
// here has its settings. The half-built object is dropped through Release, and its destructor then
// finds settings null. On success the caller takes over the reference.
ExhibitionManager* ExhibitionManager::Create() {
  auto* made = new (std::nothrow) ExhibitionManager();
  if (!made) return nullptr;
  made->settings = CZYVSettings::Create();
  if (!made->settings) {
    PRINT_error("ExhibitionManager::Create - no settings object\n");
    made->Release();
    return nullptr;
  }
  return made;
}

HRESULT ExhibitionManager::SaveGameSettings(IDispatch*) { return E_NOTIMPL; }

HRESULT ExhibitionManager::LoadGameSettings(IDispatch*) { return S_OK; }

// The manager keeps its own reference to the settings object until its destructor runs, whatever
// the caller does with the interface it receives.
HRESULT ExhibitionManager::get_SettingsInterface(IDispatch** out) { return QueryDispatch(settings, IID_IZYVSettings, out); }

// The qualified name calls the base version; without it the method would call itself without end.
HRESULT ExhibitionManager::FillTeamStatsGrid(int32_t view, int32_t data, int32_t mode, IDispatch* grid, int32_t year) {
  return ManagerBase::FillTeamStatsGrid(view, data, mode, grid, year);
}

HRESULT ExhibitionManager::FillPlayerStatsGrid(int32_t team, int32_t position, int32_t type, int32_t mode,
                                               IDispatch* grid, int32_t year) {
  return ManagerBase::FillPlayerStatsGrid(team, position, type, mode, grid, year);
}

// Offers two modes, with the values 1 and 2. The last argument is true for the first item and
// false for the one after it, so it goes with the place in the list and not with the word.
HRESULT ExhibitionManager::GetStatsModeList(BSTR* list) {
  AppendWordItem(403, 1, list, true);
  AppendWordItem(404, 2, list, false);
  return S_OK;
}

// The first argument of BuildTeamListText selects the league, as GetTradePartnerTeamList shows by
// passing a team's league there. The last one is a team id, with -1 where the list concerns no
// particular team.
HRESULT ExhibitionManager::GetTeamList(BSTR* list) {
  BuildTeamListText(0, list, false, false, false, -1);
  return S_OK;
}

HRESULT ExhibitionManager::GetManageableTeamList(BSTR* list) {
  BuildTeamListText(7, list, false, false, false, -1);
  return S_OK;
}

// Also answers GetTradeCreatorTeamList, so the statistics page and the trade page get the same
// teams. It differs from GetTeamList in the first two flags.
HRESULT ExhibitionManager::GetPlayerStatsTeamList(BSTR* list) {
  BuildTeamListText(0, list, true, true, false, -1);
  return S_OK;
}

// Exhibition play has no team of its own to report, so the answer is a constant 0.
HRESULT ExhibitionManager::get_CurrentTeam(int32_t* team) {
  *team = 0;
  return S_OK;
}

// One body for the yes-or-no members whose answer here is no.
HRESULT ExhibitionManager::IsZero(int32_t* value) {
  *value = 0;
  return S_OK;
}

// Says yes for any id without looking the team up.
HRESULT ExhibitionManager::TeamCanTrade(int32_t, int32_t* canTrade) {
  *canTrade = 1;
  return S_OK;
}

// The page's call carries no year, so 2002 is filled in here. It goes through FillTeamStatsGrid,
// which callers that know the year can use directly.
HRESULT ExhibitionManager::FillTeamStatsGridOfPage(int32_t view, int32_t data, int32_t mode, IDispatch* grid) {
  return FillTeamStatsGrid(view, data, mode, grid, 2002);
}

// Adds the same year as the team grid; a change to one of the two belongs in the other as well, or
// the pages would show different seasons.
HRESULT ExhibitionManager::FillPlayerStatsGridOfPage(int32_t team, int32_t position, int32_t type, int32_t mode,
                                                     IDispatch* grid) {
  return FillPlayerStatsGrid(team, position, type, mode, grid, 2002);
}

// The page passes only the proposal and the place for the result; the third argument of
// ProposeTrade is fixed at 0.
HRESULT ExhibitionManager::ProposeTradeOfPage(IDispatch* proposal, int32_t* tradeResult) {
  return ProposeTrade(proposal, tradeResult, 0);
}

HRESULT ExhibitionManager::GetTradePartnerTeamList(int32_t originatorTeamID, BSTR* list) {
  // Zeroed first, so an id that names no team gives league 0, the selector GetTeamList uses,
  // instead of an undefined value. The id itself is still passed on below.
  LeagueTeamRecord originator{};
  if (LeagueTeamExists(originatorTeamID))
    LeagueTeamInfoReader().ReadTeam(originatorTeamID, &originator);
  BuildTeamListText(originator.league, list, true, true, true, originatorTeamID);
  return S_OK;
}

HRESULT ExhibitionManager::GetCustomTeamList(BSTR* list) {
  BuildTeamListText(5, list, false, false, false, -1);
  return S_OK;
}

// Lays out the highlight list's three columns. GridControlOf gives a reference that has to be
// released on the way out, as the grid methods here do. An object that is no grid gives S_FALSE,
// which is still a success code, so a caller testing with FAILED does not notice it.
HRESULT ExhibitionManager::InitViewHighlightsGrid(IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  // Comes before the columns, so that a page opened again starts from an empty layout.
  control->Reset();
  control->SetColumn(0, "", 1);
  control->SetColumn(1, WORDAPI_text(0, 35), 0);
  control->SetColumn(2, WORDAPI_text(0, 142), 1);
  control->SetSortColumn(0, 1);
  control->Release();
  return S_OK;
}

HRESULT ExhibitionManager::FillViewHighlightsGrid(IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  // Clearing the rows is the whole effect: the page gets S_OK and an empty list.
  control->ClearRows();
  // The lister of saved highlight files reports none.
  control->Release();
  return S_OK;
}

// Only renumbers the rows the grid already has; the files are not listed again.
HRESULT ExhibitionManager::RefreshViewHighlightsGrid(IDispatch* grid) {
  NumberGridRows(grid, 0);
  return S_OK;
}

// Loads the named highlight and marks the game set-up to start from it. Both failures, a name that
// does not fit and a file that does not load, are printed and still answered with S_OK, so the
// page cannot tell them from success by the result.
HRESULT ExhibitionManager::LoadHighlight(BSTR highlight) {
  char name[260] = {};
  if (!pageText(highlight, name, sizeof name)) {
    PRINT_print(PRINT_GENERAL, "ExhibitionManager::LoadHighlight - the name is too long\n");
    return S_OK;
  }
  if (!loadHighlightFile(name)) {
    PRINT_print(PRINT_GENERAL, "ExhibitionManager::LoadHighlight - \"%s\" was not loaded\n", name);
    return S_OK;
  }
  // Written only after the load has succeeded, so on a failure this method leaves an earlier
  // choice in the set-up as it was. The tag, number and kind describe one saved file together and
  // have to be set together.
  g_GameSetup.data.savedFileTag = kHighlightTag;
  g_GameSetup.data.savedFileNumber = 0;
  g_GameSetup.data.saveKind = kHighlightStart;
  return S_OK;
}

// Unlike LoadHighlight, this reports failure to the page: E_FAIL for a refused name as well as for
// a file that could not be deleted. The name is checked before a path is made from it, so nothing
// but a highlight name reaches the delete call.
HRESULT ExhibitionManager::DeleteHighlight(BSTR highlight) {
  char name[260] = {};
  if (!pageText(highlight, name, sizeof name) || !isHighlightName(name)) {
    PRINT_print(PRINT_GENERAL, "ExhibitionManager::DeleteHighlight - refused a name that is not a highlight file\n");
    return E_FAIL;
  }
  // The drive prefix takes 3 characters, so even a full 259-character name and its null come to
  // 263 of the 264 bytes. A name that passed the check has 12 characters and gives a path of 15.
  char path[sizeof name + 4];
  std::snprintf(path, sizeof path, "U:\\%s", name);
  // Only an answer of exactly 1 counts as deleted.
  return NetSetup_DeleteFile(path) == 1 ? S_OK : E_FAIL;
}

// Prepares the demo in the shared g_GameSetup: the executor is attached, the current game is
// handed over, and the team names in the set-up's data are normalised last. No step's outcome is
// looked at, so the answer is S_OK in each case.
HRESULT ExhibitionManager::LoadDemo() {
  ConClient::AttachExecutor(&g_GameSetup, 3);
  NetSetup_HandOverCurrentGame();
  NetSetup_NormaliseTeamNames(&g_GameSetup.data);
  return S_OK;
}

// Lays out the six columns of the league roster. The heading of column 5 depends on the request:
// the rating picks the word, and position 3 makes StatColumnWordId choose from its other set. The
// same object and reference rules hold as for the highlight grid.
HRESULT ExhibitionManager::InitLeagueRosterGrid(int32_t position, int32_t rating, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->Reset();
  control->SetColumn(0, WORDAPI_text(0, 1422), 1);
  control->SetColumn(1, WORDAPI_text(0, 104), 0);
  control->SetColumn(2, WORDAPI_text(0, 106), 1);
  control->SetColumn(3, WORDAPI_text(0, 2521), 0);
  control->SetColumn(4, WORDAPI_text(0, 398), 0);
  control->SetColumn(5, WORDAPI_text(0, StatColumnWordId(position == 3, rating)), 1);
  // Columns 2, 3 and 4 get comparators of their own; 0, 1 and 5 keep the grid's own ordering. The
  // numbers must follow the SetColumn calls above if a column is moved.
  control->SetComparator(3, shortNameComparator);
  control->SetComparator(2, positionComparator);
  control->SetComparator(4, textComparator);
  SetPlayerKindIcons(control);
  control->Release();
  return S_OK;
}

// Ignores position and rating and empties the grid, so rows from an earlier view do not stay on
// the page.
HRESULT ExhibitionManager::FillLeagueRosterGrid(int32_t, int32_t, IDispatch* grid) {
  host::IGridControl* control = GridControlOf(grid);
  if (!control) return S_FALSE;
  control->ClearRows();
  control->Release();
  return S_OK;
}

// The text lives in a free function, which can be used without an ExhibitionManager.
HRESULT ExhibitionManager::GetCustomTeamAddErrorMessage(int32_t errorValue, BSTR* message) {
  return CustomTeamAddErrorMessage(errorValue, message);
}

// Codes start at 1 and the array at 0, so code 2 reads kWords[1], word 3570. Codes outside 1..3,
// such as 0 or 4, get a fixed English text that does not come from the word table, with S_FALSE to
// tell them apart. The message is set on both paths, and by the COM rule for out strings the
// caller frees it.
HRESULT CustomTeamAddErrorMessage(int32_t errorValue, BSTR* message) {
  static constexpr int kWords[] = {3569, 3570, 3418};
  if (errorValue >= 1 && errorValue <= static_cast<int32_t>(std::size(kWords))) {
    *message = AnsiToWide(WORDAPI_text(0, kWords[errorValue - 1]));
    return S_OK;
  }
  *message = AnsiToWide("Invalid error code!");
  return S_FALSE;
}

// These three accept their arguments and change nothing, so the page's custom-team calls succeed.
// Unlike nothingWritten, which never looks at the raw arguments, they are typed methods bound
// through callMember, so their parameter lists have to match what the page passes.
HRESULT ExhibitionManager::NothingForTeam(int32_t, int32_t, IDispatch*) { return S_OK; }
HRESULT ExhibitionManager::IgnoreNickName(int32_t, BSTR) { return S_OK; }
HRESULT ExhibitionManager::IgnoreCity(int32_t, int32_t) { return S_OK; }
