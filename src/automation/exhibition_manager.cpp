#include "automation/exhibition_manager.h"

#include <new>
#include <vector>

#include "automation/type_library.h"
#include "automation/zyv_settings.h"
#include "cmn/league/league_holder.h"
#include "platform/runtime/print.h"

using namespace host::com;

namespace {

ExhibitionManager& managerOf(DispatchObject& self) { return static_cast<ExhibitionManager&>(self); }

HRESULT settingsInterface(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
  IDispatch* settings = nullptr;
  const HRESULT status = managerOf(self).get_SettingsInterface(&settings);
  resultObject(result, settings);
  if (settings) settings->Release();
  return status;
}

const std::vector<DispatchObject::Member>& managerMembers() {
  static const typelib::Handler kHandlers[] = {
      {"SaveGameSettings", typelib::M, memberHandler<&ExhibitionManager::SaveGameSettings>},
      {"LoadGameSettings", typelib::M, memberHandler<&ExhibitionManager::LoadGameSettings>},
      {"Save", typelib::M, memberHandler<&ExhibitionManager::Save>},
      {"SettingsInterface", typelib::G, settingsInterface},
  };
  static const std::vector<DispatchObject::Member> table =
      typelib::TYPELIB_membertable("IZYVExhManager", kHandlers, notImplemented);
  return table;
}

}  // namespace

ExhibitionManager::ExhibitionManager() : DispatchObject(IID_IZYVManager, managerMembers().data(), managerMembers().size()) {}

ExhibitionManager::~ExhibitionManager() {
  if (settings) settings->Release();
}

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

HRESULT ExhibitionManager::Save() {
  LeagueHolder* holder = League_GetCurrent();
  if (holder && holder->league && !holder->league->Save())
    PRINT_error("ExhibitionManager::Save - the current league was not saved\n");
  return S_OK;
}

HRESULT ExhibitionManager::get_SettingsInterface(IDispatch** out) {
  if (!out) return E_POINTER;
  *out = nullptr;
  void* object = nullptr;
  const HRESULT status = settings->QueryInterface(IID_IZYVSettings, &object);
  if (SUCCEEDED(status)) *out = static_cast<IDispatch*>(object);
  return status;
}
