#pragma once
// Least control object: no skin, text-file, credits, localized-text or online
// game state members and no league server yet. The root of the automation
// objects that the front end's pages call by name, with the page event tables
// and the named-event dispatch, the members that move the front-end host's
// state, the browser state text and the language.

#include <cstdint>

#include "host/com/dispatch.h"

class CZYVAudio;
class CZYVExecutorServer;
class CZYVDevice;

constexpr host::com::InterfaceId IID_IZYVControl = 0x5A590001;

class CZYVControl final : public host::com::DispatchObject {
 public:
  // A new object with one reference; null when it cannot be made.
  static CZYVControl* Create();

  // Calls the page function of that name in the local event table, else in
  // the global one; nothing after Quit or when neither table has it.
  void FireEvent(const char* name);
  // The number of load pages the host opened; the count of their reports restarts.
  void AnnounceLoadPages(int32_t count);
  // Drops the page objects held (the event tables): the pages are closing.
  void ReleaseHeldObject();

  // The members of the automation interface, callable by name.
  host::com::HRESULT SetGlobalEventTable(host::com::IDispatch* table);
  host::com::HRESULT RemoveGlobalEventTable();
  host::com::HRESULT SetLocalEventTable(host::com::IDispatch* table);
  host::com::HRESULT RemoveLocalEventTable();
  host::com::HRESULT get_BrowserState(host::com::BSTR* text);
  host::com::HRESULT put_BrowserState(host::com::BSTR text);
  host::com::HRESULT get_ActiveLanguage(int32_t* code);
  host::com::HRESULT put_ActiveLanguage(int32_t code);
  host::com::HRESULT RestoreGameState();
  host::com::HRESULT Quit();
  host::com::HRESULT TitleComplete();
  host::com::HRESULT MainLoaded();
  host::com::HRESULT LoadScreenLoaded();
  host::com::HRESULT IsMainLoaded(int32_t* loaded);
  host::com::HRESULT IsQXSOInstalled(int32_t* installed);

  CZYVAudio* Audio() const { return audio; }
  CZYVDevice* Device() const { return device; }
  int32_t ExpectedLoadPages() const { return expectedLoadPages; }
  int32_t LoadedLoadPages() const { return loadedLoadPages; }

 private:
  CZYVControl();
  ~CZYVControl() override;
  void FrontEndLoadedCheck();

  static const Member kMembers[];

  CZYVAudio* audio = nullptr;
  CZYVExecutorServer* executorServer = nullptr;
  CZYVDevice* device = nullptr;
  host::com::IDispatch* globalEvents = nullptr;
  host::com::IDispatch* localEvents = nullptr;
  bool mainLoaded = false;
  bool titleComplete = false;
  bool quitting = false;
  int32_t expectedLoadPages = 0;
  int32_t loadedLoadPages = 0;
};

// Sets the front-end host's state to state when it is lower; a host state is
// never lowered from the pages.
void AUTOMATION_raisehoststate(int32_t state);
