#pragma once
// The exhibition manager: the manager of single matches outside any season.
// It holds the settings object and supplies what the manager base leaves to
// the game mode (team lists, the statistics mode list); its statistics
// grids, highlights, demo and custom-team members answer E_NOTIMPL until
// they are built.

#include "automation/manager_base.h"
#include "host/com/dispatch.h"

class CZYVSettings;

constexpr host::com::InterfaceId IID_IZYVManager = 0x5A590009;

class ExhibitionManager final : public ManagerBase, public host::com::DispatchObject {
 public:
  using HRESULT = host::com::HRESULT;
  using BSTR = host::com::BSTR;
  using IDispatch = host::com::IDispatch;

  // A new manager with one reference and its settings object; null when
  // either cannot be made.
  static ExhibitionManager* Create();

  // E_NOTIMPL: the exhibition keeps no game settings of its own.
  HRESULT SaveGameSettings(IDispatch* gameData) override;
  HRESULT LoadGameSettings(IDispatch* gameData) override;
  // The held settings object's IZYVSettings (one reference for the caller).
  HRESULT get_SettingsInterface(IDispatch** settings) override;
  HRESULT FillTeamStatsGrid(int32_t view, int32_t data, int32_t mode, IDispatch* grid, int32_t year) override;
  HRESULT FillPlayerStatsGrid(int32_t team, int32_t position, int32_t type, int32_t mode, IDispatch* grid,
                              int32_t year) override;
  HRESULT GetStatsModeList(BSTR* list) override;
  HRESULT GetTeamList(BSTR* list) override;
  HRESULT GetManageableTeamList(BSTR* list) override;
  HRESULT GetPlayerStatsTeamList(BSTR* list) override;
  void HookC() override {}

  // IZYVManager members of the exhibition itself.
  HRESULT get_CurrentTeam(int32_t* team);
  HRESULT IsZero(int32_t* value);
  HRESULT TeamCanTrade(int32_t teamID, int32_t* canTrade);

 private:
  ExhibitionManager();
  ~ExhibitionManager() override;

  CZYVSettings* settings = nullptr;
};
