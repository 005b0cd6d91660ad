#pragma once
// Least exhibition manager: it holds the settings object and saves the
// current league; its team, roster, line, strategy and grid members answer
// E_NOTIMPL until they are built.

#include "host/com/dispatch.h"

class CZYVSettings;

constexpr host::com::InterfaceId IID_IZYVManager = 0x5A590009;

class ExhibitionManager final : public host::com::DispatchObject {
 public:
  // A new manager with one reference and its settings object; null when
  // either cannot be made.
  static ExhibitionManager* Create();

  // E_NOTIMPL: the exhibition keeps no game settings of its own.
  host::com::HRESULT SaveGameSettings(host::com::IDispatch* gameData);
  host::com::HRESULT LoadGameSettings(host::com::IDispatch* gameData);
  // Saves the current league; S_OK whatever the save gave.
  host::com::HRESULT Save();
  // The held settings object's IZYVSettings (one reference for the caller).
  host::com::HRESULT get_SettingsInterface(host::com::IDispatch** settings);

 private:
  ExhibitionManager();
  ~ExhibitionManager() override;

  CZYVSettings* settings = nullptr;
};
