#pragma once
// Least league server: it opens the exhibition league through its league
// object; no league grids yet, so the grid members answer as with no grid set
// up.

#include <cstdint>

#include "host/com/dispatch.h"

class CZYVLeague;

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
  // Page type 0 deletes the league object's league.
  host::com::HRESULT DeleteLeagueInternal(int32_t pageType, host::com::BSTR leagueID);
  // Restores the current league and forgets it.
  void UnloadCurrentLeague();
  // The current league (no reference added), or null.
  host::com::IDispatch* CurrentLeague() const { return currentLeague; }
  int32_t LeagueType() const { return leagueType; }

 private:
  CZYVLeagueServer();
  ~CZYVLeagueServer() override;
  static const Member kMembers[];

  CZYVLeague* league = nullptr;
  host::com::IDispatch* currentLeague = nullptr;
  int32_t leagueType = kNoLeague;

 public:
  static constexpr int32_t kNoLeague = 11;
};
