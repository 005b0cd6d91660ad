/*
 * Serves page calls by member name around the league held by League_GetCurrent, with one state
 * value deciding what is handed out. Load sets the state to LOADED; Restore and Delete destroy the
 * league and set it back to NONE. CreateLeague and Join only mark a state and touch no league. The
 * manager and provider are made once in Create and live as long as the object, but their getters
 * give them out only while the state is LOADED.
 */
#include "automation/zyv_league.h"

#include <new>
#include <vector>

#include "automation/exhibition_manager.h"
#include "automation/setup_provider.h"
#include "automation/type_library.h"
#include "cmn/league/league_holder.h"
#include "platform/runtime/print.h"

using namespace host::com;

namespace {

CZYVLeague& leagueOf(DispatchObject& self) { return static_cast<CZYVLeague&>(self); }

HRESULT managerInterface(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  IDispatch* manager = nullptr;
  // The getter adds a reference for its caller, so it is released here once the result is filled.
  // Before loading, the page gets a null object and S_FALSE.
  const HRESULT status = leagueOf(self).get_ManagerInterface(&manager);
  resultObject(result, manager);
  if (manager) manager->Release();
  return status;
}

HRESULT providerInterface(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  IDispatch* provider = nullptr;
  const HRESULT status = leagueOf(self).get_ProviderInterface(&provider);
  resultObject(result, provider);
  if (provider) provider->Release();
  return status;
}

HRESULT noObject(DispatchObject&, uint16_t, const DispParams&, Variant* result) {
  resultObject(result, nullptr);
  return S_FALSE;
}

// The table is static because the constructor passes a pointer into it: it must outlive the
// objects and never be resized.
const std::vector<DispatchObject::Member>& leagueMembers() {
  static const typelib::Handler kHandlers[] = {
      {"Load", typelib::M, memberHandler<&CZYVLeague::Load>},
      {"Create", typelib::M, memberHandler<&CZYVLeague::CreateLeague>},
      {"Join", typelib::M, memberHandler<&CZYVLeague::Join>},
      {"Restore", typelib::M, memberHandler<&CZYVLeague::Restore>},
      {"Delete", typelib::M, memberHandler<&CZYVLeague::Delete>},
      {"ManagerInterface", typelib::G, managerInterface},
      {"ProviderInterface", typelib::G, providerInterface},
      {"CreateInterface", typelib::G, noObject},
      {"UpdateInterface", typelib::G, noObject},
      {"State", typelib::G, memberHandler<&CZYVLeague::get_State>},
      {"State", typelib::P, memberHandler<&CZYVLeague::put_State>},
  };
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVLeague", kHandlers, notImplemented);
  return table;
}

}  // namespace

CZYVLeague::CZYVLeague() : DispatchObject(IID_IZYVLeague, leagueMembers().data(), leagueMembers().size()) {}

CZYVLeague::~CZYVLeague() {
  // Either pointer may be null here, since Create releases a half-made object when one of them is
  // missing.
  if (manager) manager->Release();
  if (provider) provider->Release();
}

CZYVLeague* CZYVLeague::Create() {
  auto* made = new (std::nothrow) CZYVLeague();
  if (!made) return nullptr;
  made->manager = ExhibitionManager::Create();
  made->provider = SetupProvider::Create();
  if (!made->manager || !made->provider) {
    PRINT_error("CZYVLeague::Create - no exhibition manager or set-up provider\n");
    made->Release();
    return nullptr;
  }
  return made;
}

// The name passed in is ignored: the league loaded is the one named EXHIBITION_LEAGUE_NAME, and
// the state becomes LOADED even when no file was read.
HRESULT CZYVLeague::Load(BSTR) {
  LeagueHolder* holder = League_GetCurrent();
  League_DestroyCurrent(holder);
  // A first run has no exhibition file yet: the league is held all the same
  // and its first save writes the file.
  if (!League_CreateAndLoad(holder, LEAGUE_TYPE_CREATED_DATA, EXHIBITION_LEAGUE_NAME))
    PRINT_print(PRINT_GENERAL, "CZYVLeague::Load - no saved exhibition league \"%s\" yet\n", EXHIBITION_LEAGUE_NAME);
  state = LOADED;
  return S_OK;
}

// Starts only from NONE. After Join, for example, the state is 2, so this returns S_FALSE and
// leaves it at 2 until Restore.
HRESULT CZYVLeague::CreateLeague() {
  if (state != NONE) return S_FALSE;
  state = CREATING;
  return S_OK;
}

HRESULT CZYVLeague::Join() {
  if (state != NONE) return S_FALSE;
  state = JOINING;
  return S_OK;
}

HRESULT CZYVLeague::Restore() {
  League_DestroyCurrent(League_GetCurrent());
  state = NONE;
  return S_OK;
}

// Removes no save file; CZYVLeagueServer::DeleteLeagueInternal does that after calling this.
HRESULT CZYVLeague::Delete(BSTR) { return Restore(); }

HRESULT CZYVLeague::get_ManagerInterface(IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (state != LOADED) return S_FALSE;
  manager->AddRef();
  *out = manager;
  return S_OK;
}

HRESULT CZYVLeague::get_ProviderInterface(IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  if (state != LOADED) return S_FALSE;
  provider->AddRef();
  *out = provider;
  return S_OK;
}

HRESULT CZYVLeague::get_State(int32_t* out) {
  if (!out) return E_POINTER;
  *out = state;
  return S_OK;
}

// Takes the value as given and loads nothing. The league server uses it to set LOADED when the
// league is already in memory.
HRESULT CZYVLeague::put_State(int32_t value) {
  state = value;
  return S_OK;
}
