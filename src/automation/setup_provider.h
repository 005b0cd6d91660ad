#pragma once
// The set-up provider: hands the pages the game-data and glean-data objects
// and opens and closes the local match set-up session. The session exists
// exactly while the in-set-up flag is set.

#include <cstdint>

#include "cmn/ai/game_setup.h"
#include "host/com/dispatch.h"

class CZYVGameData;
class CZYVGleanData;

constexpr host::com::InterfaceId IID_IZYVProvider = 0x5A59000C;

class SetupProvider final : public host::com::DispatchObject {
 public:
  // A new provider with one reference and its two objects over the block
  // (the process's set-up block when null); null when any cannot be made.
  static SetupProvider* Create(GameSetupBlock* block = nullptr);

  // The game-data object's IZYVGameData (one reference for the caller).
  host::com::HRESULT get_GameDataInterface(host::com::IDispatch** gameData);
  host::com::HRESULT get_GleanDataInterface(host::com::IDispatch** gleanData);
  // Opens the local set-up session over the block, once.
  host::com::HRESULT EnterSetup();
  host::com::HRESULT IsInSetup(int32_t* inSetup);
  host::com::HRESULT IsOnlineSetup(int32_t* online);
  // Closes the session (when one exists) and clears the flag.
  host::com::HRESULT ExitSetup(int32_t purgeComm);

 private:
  explicit SetupProvider(GameSetupBlock* block);
  ~SetupProvider() override;

  GameSetupBlock* block;
  CZYVGleanData* gleanData = nullptr;
  CZYVGameData* gameData = nullptr;
  bool inSetup = false;
};
