#pragma once
// The league server: lists the saved leagues of a page league type in the
// pages' grids (name, creation and change dates), loads and deletes them, and
// opens the exhibition league through its league object.

#include <cstdint>

#include "host/com/dispatch.h"

class CZYVLeague;
namespace host {
class IGridControl;
}

// The league type of the season classes for a page league type 0..10; 0 for
// any other.
int32_t CZYVLeagueServer_SeasonTypeOfPage(int32_t pageType);
// The file league type whose saved leagues a grid of a page league type lists.
int32_t CZYVLeagueServer_FileTypeOfPage(int32_t pageType);

constexpr host::com::InterfaceId IID_IZYVLeagueServer = 0x5A590006;

class CZYVLeagueServer final : public host::com::DispatchObject {
 public:
  // A new server with one reference and its league object; null when either
  // cannot be made.
  static CZYVLeagueServer* Create();

  host::com::HRESULT CanCreateLeague(int32_t* can);
  // The word heading the league grid of a page league type (3, 4, 5, 8, 9, 10); S_FALSE otherwise.
  host::com::HRESULT GetLeagueGridLabel(int32_t leagueType, int32_t isOnline, host::com::BSTR* label);
  // Page type 0 makes the league object the current league; loads the save
  // file leagueID unless that league type is already loaded.
  host::com::HRESULT LoadLeagueInternal(int32_t pageType, host::com::BSTR leagueID);
  // Page type 0 deletes the league object's league; the exhibition save file
  // of that name is deleted and the grids are filled again.
  host::com::HRESULT DeleteLeagueInternal(int32_t pageType, host::com::BSTR leagueID);
  // Takes the page's grid control (S_FALSE when it is none), declares its
  // three columns and fills it with the saved leagues of the page type.
  host::com::HRESULT InitLocalLeagueGrid(host::com::IDispatch* gridDisp, int32_t pageType);
  host::com::HRESULT InitOnlineLeagueGrid(host::com::IDispatch* gridDisp, int32_t pageType);
  // The name of the selected row; S_FALSE without a grid, null with no selection.
  host::com::HRESULT GetLocalSelectedLeagueID(host::com::BSTR* leagueID);
  host::com::HRESULT GetOnlineSelectedLeagueID(host::com::BSTR* leagueID);
  host::com::HRESULT ShutdownLocalLeagueGrid();
  host::com::HRESULT ShutdownOnlineLeagueGrid();
  // Restores the current league and forgets it.
  void UnloadCurrentLeague();
  // The current league (no reference added), or null.
  host::com::IDispatch* CurrentLeague() const { return currentLeague; }
  int32_t LeagueType() const { return leagueType; }

 private:
  CZYVLeagueServer();
  ~CZYVLeagueServer() override;
  static const Member kMembers[];
  host::com::HRESULT InitLeagueGrid(host::IGridControl** held, host::com::IDispatch* gridDisp, int32_t pageType);
  static void FillLeagueGrid(host::IGridControl* grid, int32_t pageType);

  CZYVLeague* league = nullptr;
  host::com::IDispatch* currentLeague = nullptr;
  int32_t leagueType = kNoLeague;
  host::IGridControl* localGrid = nullptr;
  host::IGridControl* onlineGrid = nullptr;

 public:
  static constexpr int32_t kNoLeague = 11;
};
