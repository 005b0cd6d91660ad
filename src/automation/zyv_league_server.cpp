#include "automation/zyv_league_server.h"

#include <iterator>
#include <new>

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

}  // namespace

const DispatchObject::Member CZYVLeagueServer::kMembers[] = {
    {"CanCreateLeague", kFirstId + 0, DISPATCH_METHOD, memberHandler<&CZYVLeagueServer::CanCreateLeague>},
    {"LoadLeague", kFirstId + 1, DISPATCH_METHOD, notImplemented},
    {"DeleteLeague", kFirstId + 2, DISPATCH_METHOD, notImplemented},
    {"CreateLeague", kFirstId + 3, DISPATCH_METHOD, notImplemented},
    {"JoinLeague", kFirstId + 4, DISPATCH_METHOD, notImplemented},
    {"InitLocalLeagueGrid", kFirstId + 5, DISPATCH_METHOD, noGrid},
    {"GetLocalSelectedLeagueID", kFirstId + 6, DISPATCH_METHOD, refusedText},
    {"ShutdownLocalLeagueGrid", kFirstId + 7, DISPATCH_METHOD, nothing},
    {"InitOnlineLeagueGrid", kFirstId + 8, DISPATCH_METHOD, noGrid},
    {"GetOnlineSelectedLeagueID", kFirstId + 9, DISPATCH_METHOD, refusedText},
    {"ShutdownOnlineLeagueGrid", kFirstId + 10, DISPATCH_METHOD, nothing},
    {"LoadLeagueInternal", kFirstId + 11, DISPATCH_METHOD, nothing},
    {"DeleteLeagueInternal", kFirstId + 12, DISPATCH_METHOD, nothing},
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
     [](DispatchObject&, uint16_t, const DispParams&, Variant* result) {
       resultObject(result, nullptr);
       return S_OK;
     }},
    {"leagueType", kFirstId + 17, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       resultInt(result, static_cast<CZYVLeagueServer&>(self).LeagueType());
       return S_OK;
     }},
};

CZYVLeagueServer::CZYVLeagueServer() : DispatchObject(IID_IZYVLeagueServer, kMembers, std::size(kMembers)) {}

CZYVLeagueServer* CZYVLeagueServer::Create() { return new (std::nothrow) CZYVLeagueServer(); }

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
