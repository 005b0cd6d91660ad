/*
 * Translates page league types into season types and file types, and keeps the current league, its
 * page type and the two grids between page calls. A load first unloads the current league, then
 * reads the save file or marks the league already in memory as loaded. Page type 0 goes through
 * the CZYVLeague object; the other types leave currentLeague null and use LeagueFileManager alone.
 * FillLeagueGrid stores each file name in its row, selectedLeague reads it back, and saveFileName
 * checks a name from a page before it reaches the file manager.
 */
#include "automation/zyv_league_server.h"

#include <cstdio>
#include <cstring>
#include <ctime>
#include <iterator>
#include <new>

#include "automation/member_call.h"
#include "automation/page_values.h"
#include "automation/zyv_league.h"
#include "cmn/league/league_holder.h"
#include "cmn/leaguelogic/league_file_manager.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

constexpr DISPID kFirstId = 0x60020000;


// Accepts the call and reports success without touching the result; CreateLeagueInternal and
// JoinLeagueInternal are answered this way.
HRESULT nothing(DispatchObject&, uint16_t, const DispParams&, Variant*) { return S_OK; }

template <auto method>
constexpr auto on = automation::callMember<CZYVLeagueServer, method>;

CZYVLeagueServer& serverOf(DispatchObject& self) { return static_cast<CZYVLeagueServer&>(self); }

// Unloads the current league, then answers E_NOTIMPL.
HRESULT unloadNotImplemented(DispatchObject& self, uint16_t, const DispParams&, Variant*) {
  serverOf(self).UnloadCurrentLeague();
  return E_NOTIMPL;
}

// Unpacks a page call (type, name) for the load and delete members. The type is required; a
// missing name stays null, which saveFileName refuses, so a call with the type alone still reaches
// the member but names no file.
template <HRESULT (CZYVLeagueServer::*member)(int32_t, BSTR)>
HRESULT typeAndName(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t type = 0;
  BSTR name = nullptr;
  HRESULT read = argInt(params, 0, &type);
  if (SUCCEEDED(read) && params.count > 1) read = argText(params, 1, &name);
  if (FAILED(read)) return read;
  return (serverOf(self).*member)(type, name);
}

// The file type for page types without one of their own, and the one DeleteLeagueInternal deletes
// from.
constexpr int32_t kExhibitionFiles = 9;
constexpr int32_t kExhibitionPageType = 0;

// A save file's time as the grid shows it: the local date in the language's
// form, and a key (years since 1900) * 10000 + month 0-11 * 100 + day that
// sorts in date order.
void setDateCell(host::IGridControl* grid, int32_t row, int32_t column, int64_t seconds) {
  const std::time_t when = static_cast<std::time_t>(seconds);
  std::tm local{};
  // A time that cannot be converted leaves both the shown text and the key unset.
  if (!localtime_r(&when, &local)) return;
  char shown[WORDAPI_DATE_BYTES];
  WORDAPI_formatdate(shown, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
  grid->SetCell(row, column, shown, host::GRID_SHOWN_TEXT);
  // For 9 March 2004, tm_year is 104, tm_mon 2 and tm_mday 9, so the key is 1040000 + 200 + 9 =
  // 1040209. It goes into the same cell as the shown date, as its hidden value.
  char key[24];
  std::snprintf(key, sizeof key, "%d", local.tm_year * 10000 + local.tm_mon * 100 + local.tm_mday);
  grid->SetCell(row, column, key, host::GRID_HIDDEN_VALUE);
}

// Declares the three columns of a league grid: name, created, changed.
void declareColumns(host::IGridControl* grid) {
  grid->SetColumn(0, WORDAPI_text(0, 35), 0);
  grid->SetColumn(1, WORDAPI_text(0, 60), 1);
  grid->SetColumn(2, WORDAPI_text(0, 59), 1);
}

// The key text of column 0 of the grid's selected row; null when no cell is selected.
BSTR selectedLeague(host::IGridControl* grid) {
  // Starting at -1 makes an untouched row read as no selection.
  int32_t row = -1;
  int32_t column = -1;
  grid->GetSelection(&row, &column);
  if (row < 0) return nullptr;
  char key[LEAGUE_FILE_NAME] = {};
  // Reads the hidden value that FillLeagueGrid stored, which is the save file's name.
  grid->GetCell(row, 0, key, sizeof key, host::GRID_HIDDEN_VALUE);
  return AnsiToWide(key);
}

// A league name from a page as the ANSI name of a save file; false (with a
// debug print) when it is missing or would reach outside the save folder.
bool saveFileName(const char* caller, BSTR leagueID, char (&name)[LEAGUE_FILE_NAME]) {
  // A null or empty name is turned away here without the debug print.
  if (!leagueID || !leagueID[0]) return false;
  const uint32_t length = SysStringLen(leagueID);
  // The length must be strictly below the buffer size to leave room for the terminator. Control
  // characters, DEL, both slashes and the colon are refused, so the name cannot carry a folder or
  // drive part.
  bool valid = length < LEAGUE_FILE_NAME;
  for (uint32_t n = 0; valid && n < length; ++n) {
    const char16_t c = leagueID[n];
    valid = c >= 0x20 && c != 0x7F && c != '/' && c != '\\' && c != ':';
  }
  if (valid) {
    WideToAnsi(leagueID, length, name, sizeof name);
    // The dots are checked on the converted text because that is what the file manager receives.
    // Both ".x" and "a..b" are refused; "a.b" passes. A refused name may already be in the buffer,
    // so callers use it only when this returns true.
    valid = std::strstr(name, "..") == nullptr && name[0] != '.';
  }
  if (!valid) PRINT_print(PRINT_GENERAL, "%s - refused league name from the page\n", caller);
  return valid;
}

}  // namespace

int32_t CZYVLeagueServer_SeasonTypeOfPage(int32_t pageType) {
  // Indexed by page type: 4 gives 2, 7 gives 4 and 10 gives 8. Several page types share a season
  // type, so the mapping cannot be reversed. The 0 for an index outside the table makes
  // LoadLeagueInternal treat the league as not yet loaded.
  static const int32_t kTypes[] = {1, 1, 1, 3, 2, 5, 2, 4, 6, 7, 8};
  return pageType >= 0 && pageType < static_cast<int32_t>(std::size(kTypes)) ? kTypes[pageType] : 0;
}

int32_t CZYVLeagueServer_FileTypeOfPage(int32_t pageType) {
  // Separate from the season types: page type 4 is season type 2 but file type 1. Page types 0, 1,
  // 2 and 6 and unknown values fall through to the exhibition files.
  switch (pageType) {
    case 3: return 2;
    case 4: return 1;
    case 5: return 4;
    case 7: return 3;
    case 8: return 5;
    case 9: return 6;
    case 10: return 7;
    default: return kExhibitionFiles;
  }
}

// Binds names and ids to handlers; the ids run without gaps from kFirstId to kFirstId + 17.
// LoadLeague, CreateLeague and JoinLeague only unload the current league, while the loading itself
// is done by LoadLeagueInternal.
const DispatchObject::Member CZYVLeagueServer::kMembers[] = {
    {"CanCreateLeague", kFirstId + 0, DISPATCH_METHOD, memberHandler<&CZYVLeagueServer::CanCreateLeague>},
    {"LoadLeague", kFirstId + 1, DISPATCH_METHOD, unloadNotImplemented},
    {"DeleteLeague", kFirstId + 2, DISPATCH_METHOD, notImplemented},
    {"CreateLeague", kFirstId + 3, DISPATCH_METHOD, unloadNotImplemented},
    {"JoinLeague", kFirstId + 4, DISPATCH_METHOD, unloadNotImplemented},
    {"InitLocalLeagueGrid", kFirstId + 5, DISPATCH_METHOD, on<&CZYVLeagueServer::InitLocalLeagueGrid>},
    {"GetLocalSelectedLeagueID", kFirstId + 6, DISPATCH_METHOD, on<&CZYVLeagueServer::GetLocalSelectedLeagueID>},
    {"ShutdownLocalLeagueGrid", kFirstId + 7, DISPATCH_METHOD, on<&CZYVLeagueServer::ShutdownLocalLeagueGrid>},
    {"InitOnlineLeagueGrid", kFirstId + 8, DISPATCH_METHOD, on<&CZYVLeagueServer::InitOnlineLeagueGrid>},
    {"GetOnlineSelectedLeagueID", kFirstId + 9, DISPATCH_METHOD, on<&CZYVLeagueServer::GetOnlineSelectedLeagueID>},
    {"ShutdownOnlineLeagueGrid", kFirstId + 10, DISPATCH_METHOD, on<&CZYVLeagueServer::ShutdownOnlineLeagueGrid>},
    {"LoadLeagueInternal", kFirstId + 11, DISPATCH_METHOD, typeAndName<&CZYVLeagueServer::LoadLeagueInternal>},
    {"DeleteLeagueInternal", kFirstId + 12, DISPATCH_METHOD, typeAndName<&CZYVLeagueServer::DeleteLeagueInternal>},
    {"CreateLeagueInternal", kFirstId + 13, DISPATCH_METHOD, nothing},
    {"JoinLeagueInternal", kFirstId + 14, DISPATCH_METHOD, nothing},
    {"GetLeagueGridLabel", kFirstId + 15, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
       int32_t type = 0;
       int32_t online = 0;
       HRESULT read = argInt(params, 0, &type);
       if (SUCCEEDED(read)) read = argInt(params, 1, &online);
       if (FAILED(read)) return read;
       BSTR label = nullptr;
       HRESULT status = static_cast<CZYVLeagueServer&>(self).GetLeagueGridLabel(type, online, &label);
       resultText(result, label);
       return status;
     }},
    {"LeagueDispatch", kFirstId + 16, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       // CurrentLeague adds no reference, so none is released here, unlike the interface getters
       // of CZYVLeague. The result is a null object unless page type 0 is loaded.
       resultObject(result, serverOf(self).CurrentLeague());
       return S_OK;
     }},
    {"leagueType", kFirstId + 17, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       resultInt(result, static_cast<CZYVLeagueServer&>(self).LeagueType());
       return S_OK;
     }},
};

CZYVLeagueServer::CZYVLeagueServer() : DispatchObject(IID_IZYVLeagueServer, kMembers, std::size(kMembers)) {}

// The league opened through the server ends with the front end that opened it.
CZYVLeagueServer::~CZYVLeagueServer() {
  // currentLeague may be the same object as league, held under a second reference. Unloading gives
  // back that one, and the last line gives back the reference from Create.
  UnloadCurrentLeague();
  ShutdownLocalLeagueGrid();
  ShutdownOnlineLeagueGrid();
  if (league) league->Release();
}

CZYVLeagueServer* CZYVLeagueServer::Create() {
  auto* made = new (std::nothrow) CZYVLeagueServer();
  if (!made) return nullptr;
  made->league = CZYVLeague::Create();
  if (!made->league) {
    PRINT_error("CZYVLeagueServer::Create - no league object\n");
    // The destructor copes with the missing league: it tests each pointer before releasing it.
    made->Release();
    return nullptr;
  }
  return made;
}

void CZYVLeagueServer::UnloadCurrentLeague() {
  // With no current league nothing changes, leagueType included.
  if (!currentLeague) return;
  // Restore must run while the reference is still held. It destroys the league in memory as well
  // as resetting the object's state.
  callMethod(currentLeague, "Restore", {});
  currentLeague->Release();
  currentLeague = nullptr;
  leagueType = kNoLeague;
}

// Returns S_OK even when the name is refused or the file cannot be read; failures show only in the
// debug print.
HRESULT CZYVLeagueServer::LoadLeagueInternal(int32_t pageType, BSTR leagueID) {
  // Must come first: it resets leagueType and may destroy the league in memory, which the loaded
  // test below then has to see.
  UnloadCurrentLeague();
  int32_t fileType = kExhibitionFiles;
  if (pageType == kExhibitionPageType) {
    currentLeague = league;
    // A second reference beside the one in league, so that UnloadCurrentLeague can release
    // currentLeague without ending the league object.
    currentLeague->AddRef();
    fileType = 0;
  }
  const LeagueHolder* holder = League_GetCurrent();
  const int32_t seasonType = CZYVLeagueServer_SeasonTypeOfPage(pageType);
  // Page type 4, for example, maps to season type 2, so a type 2 league in memory counts as loaded
  // and its file is not read again. The test on seasonType keeps an unknown page type, which maps
  // to 0, from matching.
  const bool loaded = holder && holder->league && seasonType && holder->league->GetLeagueType() == seasonType;
  char name[LEAGUE_FILE_NAME] = {};
  if (!loaded && saveFileName("CZYVLeagueServer::LoadLeagueInternal", leagueID, name) &&
      LeagueFileManager().LoadLeague(fileType, name) != 0)
    PRINT_print(PRINT_GENERAL, "CZYVLeagueServer::LoadLeagueInternal - \"%s\" was not loaded\n", name);
  if (currentLeague) {
    // CZYVLeague::Load would destroy the league in memory and read it anew, so a loaded league
    // only has its State set, which is enough for the manager and provider getters to answer.
    if (loaded)
      putProperty(currentLeague, "State", variantInt(CZYVLeague::LOADED));
    else
      callMethod(currentLeague, "Load", {variantText(leagueID)});
  }
  // Set after the unload above, which would otherwise overwrite it with kNoLeague.
  leagueType = pageType;
  return S_OK;
}

HRESULT CZYVLeagueServer::DeleteLeagueInternal(int32_t pageType, BSTR leagueID) {
  // Goes to league rather than currentLeague, so it works with nothing loaded. The league in
  // memory is destroyed before its file is removed.
  if (pageType == kExhibitionPageType) callMethod(league, "Delete", {variantText(leagueID)});
  char name[LEAGUE_FILE_NAME] = {};
  if (saveFileName("CZYVLeagueServer::DeleteLeagueInternal", leagueID, name) &&
      LeagueFileManager().DeleteLeague(kExhibitionFiles, name) != 0)
    PRINT_print(PRINT_GENERAL, "CZYVLeagueServer::DeleteLeagueInternal - \"%s\" was not deleted\n", name);
  // The grids are refilled whether or not a file was deleted, and both show the leagues of the
  // pageType passed here, not of the type each was opened with.
  if (localGrid) FillLeagueGrid(localGrid, pageType);
  if (onlineGrid) FillLeagueGrid(onlineGrid, pageType);
  return S_OK;
}

// Shared by both grids: held is the address of localGrid or onlineGrid. The old control is
// released first, so when gridDisp is no grid control the slot ends up null and the earlier grid
// is gone too.
HRESULT CZYVLeagueServer::InitLeagueGrid(host::IGridControl** held, IDispatch* gridDisp, int32_t pageType) {
  if (*held) (*held)->Release();
  *held = GridControlOf(gridDisp);
  if (!*held) return S_FALSE;
  declareColumns(*held);
  FillLeagueGrid(*held, pageType);
  return S_OK;
}

void CZYVLeagueServer::FillLeagueGrid(host::IGridControl* grid, int32_t pageType) {
  grid->ClearRows();
  LeagueFileManager files;
  int32_t count = 0;
  // Has to precede the calls below: they take only a row number, so the file type is given to this
  // files object here. count stays 0, and the grid empty, if nothing is reported.
  files.CountLeagues(CZYVLeagueServer_FileTypeOfPage(pageType), &count);
  for (int32_t row = 0; row < count; ++row) {
    char name[LEAGUE_FILE_NAME] = {};
    files.GetLeagueName(row, name, sizeof name);
    // The name is stored twice: once for display, and once as the hidden value that selectedLeague
    // returns as the league's id.
    grid->SetCell(row, 0, name, host::GRID_SHOWN_TEXT);
    grid->SetCell(row, 0, name, host::GRID_HIDDEN_VALUE);
    LeagueFileInfo info{};
    // A file whose details cannot be read keeps its row and name, so it can still be selected;
    // only its dates stay blank.
    if (!files.GetLeagueInfo(row, &info)) continue;
    setDateCell(grid, row, 1, info.created);
    setDateCell(grid, row, 2, info.modified);
  }
}

HRESULT CZYVLeagueServer::InitLocalLeagueGrid(IDispatch* gridDisp, int32_t pageType) {
  return InitLeagueGrid(&localGrid, gridDisp, pageType);
}

HRESULT CZYVLeagueServer::InitOnlineLeagueGrid(IDispatch* gridDisp, int32_t pageType) {
  return InitLeagueGrid(&onlineGrid, gridDisp, pageType);
}

HRESULT CZYVLeagueServer::GetLocalSelectedLeagueID(BSTR* leagueID) {
  *leagueID = nullptr;
  if (!localGrid) return S_FALSE;
  *leagueID = selectedLeague(localGrid);
  return S_OK;
}

HRESULT CZYVLeagueServer::GetOnlineSelectedLeagueID(BSTR* leagueID) {
  *leagueID = nullptr;
  if (!onlineGrid) return S_FALSE;
  *leagueID = selectedLeague(onlineGrid);
  return S_OK;
}

HRESULT CZYVLeagueServer::ShutdownLocalLeagueGrid() {
  if (localGrid) localGrid->Release();
  // Cleared so that a second shutdown, such as the destructor's after a page's own, does not
  // release the grid twice.
  localGrid = nullptr;
  return S_OK;
}

HRESULT CZYVLeagueServer::ShutdownOnlineLeagueGrid() {
  if (onlineGrid) onlineGrid->Release();
  onlineGrid = nullptr;
  return S_OK;
}

HRESULT CZYVLeagueServer::CanCreateLeague(int32_t* can) {
  if (!can) return E_POINTER;
  *can = 1;
  return S_OK;
}

HRESULT CZYVLeagueServer::GetLeagueGridLabel(int32_t leagueType, int32_t isOnline, BSTR* label) {
  if (!label) return E_POINTER;
  *label = nullptr;
  int word = 0;
  // Any non-zero isOnline picks the online word. Types 8 to 10 share the words of type 5, so type
  // 9 offline gives word 2942 and online 2943. Other types leave the label null.
  if (leagueType == 3) word = isOnline ? 2940 : 2939;
  else if (leagueType == 4) word = isOnline ? 2941 : 2087;
  else if (leagueType == 5 || (leagueType >= 8 && leagueType <= 10)) word = isOnline ? 2943 : 2942;
  else return S_FALSE;
  *label = AnsiToWide(WORDAPI_text(0, word));
  return *label ? S_OK : E_OUTOFMEMORY;
}
