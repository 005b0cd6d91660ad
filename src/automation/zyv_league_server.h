#pragma once
// Least league server: no league object and no grids yet, so its members
// answer as with no grid set up and no league loaded.

#include <cstdint>

#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVLeagueServer = 0x5A590006;

class CZYVLeagueServer final : public host::com::DispatchObject {
 public:
  static CZYVLeagueServer* Create();

  host::com::HRESULT CanCreateLeague(int32_t* can);
  // The word heading the league grid of a page league type (3, 4, 5, 8, 9, 10); S_FALSE otherwise.
  host::com::HRESULT GetLeagueGridLabel(int32_t leagueType, int32_t isOnline, host::com::BSTR* label);
  int32_t LeagueType() const { return leagueType; }

 private:
  CZYVLeagueServer();
  static const Member kMembers[];

  int32_t leagueType = 11;  // none
};
