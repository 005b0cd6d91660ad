#pragma once
// The game-data object: the pages' view of the next match's set-up. It reads
// every value from the game set-up block and never changes the set-up
// itself: each change is a request to the set-up session, which applies it
// and fires the change's page event. A value a page passes out of range is
// refused here: nothing is sent and the setting's event fires, so the page
// reads the unchanged value back. The presentation settings come from the
// settings store, as for the settings object.

#include <cstdint>

#include "automation/settings_store.h"
#include "cmn/ai/game_setup.h"
#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVGameData = 0x5A59000A;
constexpr host::com::InterfaceId IID_IZYVGleanData = 0x5A59000B;

class CZYVGameData final : public CSettingsStore, public host::com::DispatchObject {
 public:
  // A new object with one reference over the block (the process's set-up
  // block when null); null when it cannot be made.
  static CZYVGameData* Create(GameSetupBlock* block = nullptr);

  // Answers IZYVSettings as well, with the same dispatch part.
  host::com::HRESULT QueryInterface(host::com::InterfaceId id, void** object) override;

  // Sends one change to the set-up session, retrying while it is busy. With
  // no session the change is dropped (debug print) and `event` fires.
  static void ChangeRequest(int32_t type, int32_t a, int32_t b, int32_t c, const char* event);

  host::com::HRESULT put_Level(int32_t level);
  host::com::HRESULT GetTeamInfo(int32_t side, host::com::IDispatch* page);
  host::com::HRESULT GetPlayerInfo(int32_t side, int32_t playerID, host::com::IDispatch* page);
  host::com::HRESULT GetLineInfo(int32_t side, host::com::IDispatch* page);
  host::com::HRESULT GetKeyPlayers(int32_t side, host::com::BSTR* playerList);
  host::com::HRESULT GetSlotControllers(host::com::IDispatch* page);
  host::com::HRESULT SetQXSOGameParams(host::com::IDispatch* page);
  // 0 restores the shipped rosters, n >= 1 imports the n-th roster file;
  // S_FALSE (no event) when that file cannot be read whole.
  host::com::HRESULT ExecuteChangeRoster(int32_t index);
  host::com::HRESULT ReloadTeams(host::com::IDispatch* changedTeams);
  host::com::HRESULT GetJerseyNames(int32_t side, host::com::BSTR* names);
  host::com::HRESULT GetJerseyLogos(int32_t side, host::com::BSTR* logos);

  GameSetupBlock& Block() const { return *block; }

  // The class's own RealTimePenalties flag, read by nothing else.
  static int32_t RealTimePenalties() { return realTimePenalties; }
  static void SetRealTimePenalties(int32_t value) { realTimePenalties = value; }

 private:
  explicit CZYVGameData(GameSetupBlock* block);
  ~CZYVGameData() override = default;

  GameSetupBlock* block;
  static int32_t realTimePenalties;
};

// The glean-data object: no members a page can call; a process-wide counter
// whose additions fire "HomeTeamChanged".
class CZYVGleanData final : public host::com::RuntimeDispatch {
 public:
  static CZYVGleanData* Create();

  host::com::HRESULT QueryInterface(host::com::InterfaceId id, void** object) override;
  host::com::HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, host::com::LCID locale,
                                   host::com::DISPID* ids) override;
  host::com::HRESULT Invoke(host::com::DISPID id, host::com::LCID locale, uint16_t flags,
                            const host::com::DispParams* params, host::com::Variant* result) override;

  static int32_t Counter() { return counter; }
  static void AddToCounter(int32_t value);

 private:
  CZYVGleanData() = default;
  ~CZYVGleanData() override = default;

  static int32_t counter;
};
