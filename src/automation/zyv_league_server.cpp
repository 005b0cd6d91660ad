#include "automation/zyv_league_server.h"

#include <iterator>
#include <new>

#include "automation/zyv_league.h"
#include "cmn/league/league_holder.h"
#include "cmn/leaguelogic/league_file_manager.h"
#include "platform/runtime/print.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

constexpr DISPID kFirstId = 0x60020000;


HRESULT refusedText(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  resultText(result, nullptr);
  return S_FALSE;
}

HRESULT nothing(DispatchObject&, uint16_t, const DispParams&, Variant*) { return S_OK; }

HRESULT noGrid(DispatchObject&, uint16_t, const DispParams&, Variant*) { return S_FALSE; }

CZYVLeagueServer& serverOf(DispatchObject& self) { return static_cast<CZYVLeagueServer&>(self); }

// Unloads the current league, then answers E_NOTIMPL.
HRESULT unloadNotImplemented(DispatchObject& self, uint16_t, const DispParams&, Variant*) {
  serverOf(self).UnloadCurrentLeague();
  return E_NOTIMPL;
}

template <HRESULT (CZYVLeagueServer::*member)(int32_t, BSTR)>
HRESULT typeAndName(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
  int32_t type = 0;
  BSTR name = nullptr;
  HRESULT read = argInt(params, 0, &type);
  if (SUCCEEDED(read) && params.count > 1) read = argText(params, 1, &name);
  if (FAILED(read)) return read;
  return (serverOf(self).*member)(type, name);
}

// The league type of the season classes for a page league type; 0 for none.
int32_t seasonTypeOfPage(int32_t pageType) {
  static const int32_t kTypes[] = {1, 1, 1, 3, 2, 5, 2, 4, 6, 7, 8};
  return pageType >= 0 && pageType < static_cast<int32_t>(std::size(kTypes)) ? kTypes[pageType] : 0;
}

constexpr int32_t kExhibitionFiles = 9;
constexpr int32_t kExhibitionPageType = 0;

}  // namespace

const DispatchObject::Member CZYVLeagueServer::kMembers[] = {
    {"CanCreateLeague", kFirstId + 0, DISPATCH_METHOD, memberHandler<&CZYVLeagueServer::CanCreateLeague>},
    {"LoadLeague", kFirstId + 1, DISPATCH_METHOD, unloadNotImplemented},
    {"DeleteLeague", kFirstId + 2, DISPATCH_METHOD, notImplemented},
    {"CreateLeague", kFirstId + 3, DISPATCH_METHOD, unloadNotImplemented},
    {"JoinLeague", kFirstId + 4, DISPATCH_METHOD, unloadNotImplemented},
    {"InitLocalLeagueGrid", kFirstId + 5, DISPATCH_METHOD, noGrid},
    {"GetLocalSelectedLeagueID", kFirstId + 6, DISPATCH_METHOD, refusedText},
    {"ShutdownLocalLeagueGrid", kFirstId + 7, DISPATCH_METHOD, nothing},
    {"InitOnlineLeagueGrid", kFirstId + 8, DISPATCH_METHOD, noGrid},
    {"GetOnlineSelectedLeagueID", kFirstId + 9, DISPATCH_METHOD, refusedText},
    {"ShutdownOnlineLeagueGrid", kFirstId + 10, DISPATCH_METHOD, nothing},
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
  UnloadCurrentLeague();
  if (league) league->Release();
}

CZYVLeagueServer* CZYVLeagueServer::Create() {
  auto* made = new (std::nothrow) CZYVLeagueServer();
  if (!made) return nullptr;
  made->league = CZYVLeague::Create();
  if (!made->league) {
    PRINT_error("CZYVLeagueServer::Create - no league object\n");
    made->Release();
    return nullptr;
  }
  return made;
}

void CZYVLeagueServer::UnloadCurrentLeague() {
  if (!currentLeague) return;
  callMethod(currentLeague, "Restore", {});
  currentLeague->Release();
  currentLeague = nullptr;
  leagueType = kNoLeague;
}

HRESULT CZYVLeagueServer::LoadLeagueInternal(int32_t pageType, BSTR leagueID) {
  UnloadCurrentLeague();
  int32_t fileType = kExhibitionFiles;
  if (pageType == kExhibitionPageType) {
    currentLeague = league;
    currentLeague->AddRef();
    fileType = 0;
  }
  const LeagueHolder* holder = League_GetCurrent();
  const int32_t seasonType = seasonTypeOfPage(pageType);
  const bool loaded = holder && holder->league && seasonType && holder->league->GetLeagueType() == seasonType;
  if (leagueID && leagueID[0] && !loaded) {
    char name[LEAGUE_FILE_NAME] = {};
    WideToAnsi(leagueID, SysStringLen(leagueID), name, sizeof(name));
    LeagueFileManager().LoadLeague(fileType, name);
  }
  if (currentLeague) {
    if (loaded)
      putProperty(currentLeague, "State", variantInt(CZYVLeague::LOADED));
    else
      callMethod(currentLeague, "Load", {variantText(leagueID)});
  }
  leagueType = pageType;
  return S_OK;
}

HRESULT CZYVLeagueServer::DeleteLeagueInternal(int32_t pageType, BSTR leagueID) {
  if (pageType == kExhibitionPageType) callMethod(league, "Delete", {variantText(leagueID)});
  if (leagueID && leagueID[0]) {
    char name[LEAGUE_FILE_NAME] = {};
    WideToAnsi(leagueID, SysStringLen(leagueID), name, sizeof(name));
    LeagueFileManager().DeleteLeague(kExhibitionFiles, name);
  }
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
  if (leagueType == 3) word = isOnline ? 2940 : 2939;
  else if (leagueType == 4) word = isOnline ? 2941 : 2087;
  else if (leagueType == 5 || (leagueType >= 8 && leagueType <= 10)) word = isOnline ? 2943 : 2942;
  else return S_FALSE;
  *label = AnsiToWide(WORDAPI_text(0, word));
  return *label ? S_OK : E_OUTOFMEMORY;
}
