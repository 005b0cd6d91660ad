#pragma once
// The manager base with the game mode's operations answered simply (the
// statistics fillers are the base's, at the year the test gives), and the
// ANSI text of a list or message a member handed out (freed here).

#include <cstring>
#include <string>

#include "automation/manager_base.h"

namespace automation_test {

using namespace host::com;

class TestManager final : public ManagerBase {
 public:
  HRESULT get_SettingsInterface(IDispatch** out) override {
    *out = nullptr;
    return E_NOTIMPL;
  }
  HRESULT SaveGameSettings(IDispatch*) override { return E_NOTIMPL; }
  HRESULT LoadGameSettings(IDispatch*) override { return S_OK; }
  HRESULT FillTeamStatsGrid(int32_t view, int32_t data, int32_t mode, IDispatch* grid, int32_t year) override {
    return ManagerBase::FillTeamStatsGrid(view, data, mode, grid, year);
  }
  HRESULT FillPlayerStatsGrid(int32_t team, int32_t position, int32_t type, int32_t mode, IDispatch* grid,
                              int32_t year) override {
    return ManagerBase::FillPlayerStatsGrid(team, position, type, mode, grid, year);
  }
  HRESULT GetStatsModeList(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetTeamList(BSTR*) override { return E_NOTIMPL; }
  HRESULT GetManageableTeamList(BSTR*) override { return E_NOTIMPL; }
  void HookC() override {}
};

// The ANSI text of a string its owner keeps.
inline std::string ansiOf(BSTR text) {
  if (!text) return "(null)";
  std::string out(SysStringLen(text) * 2 + 1, '\0');
  WideToAnsi(text, SysStringLen(text), out.data(), static_cast<uint32_t>(out.size()));
  out.resize(std::strlen(out.c_str()));
  return out;
}

// The ANSI text of a string handed out to the caller, freed here.
inline std::string ansi(BSTR text) {
  std::string out = ansiOf(text);
  SysFreeString(text);
  return out;
}

}  // namespace automation_test

using automation_test::ansi;
using automation_test::ansiOf;
using automation_test::TestManager;
