#pragma once
// Least league object: it loads the exhibition league and hands out its
// exhibition manager and its match set-up provider.

#include <cstdint>

#include "host/com/dispatch.h"

class ExhibitionManager;
class SetupProvider;

constexpr host::com::InterfaceId IID_IZYVLeague = 0x5A590008;

class CZYVLeague final : public host::com::DispatchObject {
 public:
  enum State : int32_t { NONE = 0, CREATING = 1, JOINING = 2, LOADED = 3 };

  // A new object with one reference and its exhibition manager; null when
  // either cannot be made.
  static CZYVLeague* Create();

  // Destroys the current league and loads the exhibition league in its place.
  host::com::HRESULT Load(host::com::BSTR leagueID);
  host::com::HRESULT CreateLeague();
  host::com::HRESULT Join();
  // Destroys the current league.
  host::com::HRESULT Restore();
  host::com::HRESULT Delete(host::com::BSTR leagueID);
  // The manager's IDispatch once loaded; S_FALSE and null before.
  host::com::HRESULT get_ManagerInterface(host::com::IDispatch** manager);
  // The set-up provider's IDispatch once loaded; S_FALSE and null before.
  host::com::HRESULT get_ProviderInterface(host::com::IDispatch** provider);
  host::com::HRESULT get_State(int32_t* state);
  host::com::HRESULT put_State(int32_t state);

 private:
  CZYVLeague();
  ~CZYVLeague() override;

  int32_t state = NONE;
  ExhibitionManager* manager = nullptr;
  SetupProvider* provider = nullptr;
};

// The name under which the exhibition league is saved.
constexpr const char* EXHIBITION_LEAGUE_NAME = "Gelvaro Exh";
