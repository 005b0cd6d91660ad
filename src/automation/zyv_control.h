#pragma once
// The control object: the root of the automation objects that the front
// end's pages call by name, with the page event tables and the named-event
// dispatch, the members that move the front-end host's state, the browser
// state and online game state texts, the language and its words, the
// favourite team, the credits and the pages' text files.

#include <cstdint>
#include <string>

#include "host/com/dispatch.h"

class CZYVAudio;
class CZYVExecutorServer;
class CZYVDevice;
class CZYVLeagueServer;

constexpr host::com::InterfaceId IID_IZYVControl = 0x5A590001;

class CZYVControl final : public host::com::DispatchObject {
 public:
  // A new object with one reference; null when it cannot be made.
  static CZYVControl* Create();

  // Calls the page function of that name in the local event table, else in
  // the global one; nothing after Quit or when neither table has it.
  void FireEvent(const char* name);
  // The number of load pages the host opened; the count of their reports restarts.
  void SetExpectedLoadPages(int32_t count);
  // Drops the page objects held (the event tables): the pages are closing.
  void ReleaseHeldObject();

  // The members of the automation interface, callable by name.
  host::com::HRESULT SetGlobalEventTable(host::com::IDispatch* table);
  host::com::HRESULT RemoveGlobalEventTable();
  host::com::HRESULT SetLocalEventTable(host::com::IDispatch* table);
  host::com::HRESULT RemoveLocalEventTable();
  host::com::HRESULT get_BrowserState(host::com::BSTR* text);
  host::com::HRESULT put_BrowserState(host::com::BSTR text);
  host::com::HRESULT get_OnlinGameState(host::com::BSTR* text);
  host::com::HRESULT put_OnlinGameState(host::com::BSTR text);
  // The favourite team ("TeamID" of the page object) to and from the registry.
  host::com::HRESULT LoadBrowserSkin(host::com::IDispatch* page);
  host::com::HRESULT SaveBrowserSkin(host::com::IDispatch* page);
  host::com::HRESULT get_ActiveLanguage(int32_t* code);
  host::com::HRESULT put_ActiveLanguage(int32_t code);
  // Word textID of the map's table, "Notfound" outside it; upper capitalises it as a name.
  host::com::HRESULT GetLocalizedText(int32_t textMap, int32_t textID, int32_t upper, host::com::BSTR* text);
  // The credits text of area 0..6 with its markup rewritten; empty otherwise.
  host::com::HRESULT GetCreditsText(int32_t area, host::com::BSTR* text);
  host::com::HRESULT GetUserDirectory(host::com::BSTR* text);
  // A text file inside the game or the user folder, whole; empty for anything else.
  host::com::HRESULT GetTextFile(host::com::BSTR filename, host::com::BSTR* text);
  host::com::HRESULT RestoreGameState();
  host::com::HRESULT Quit();
  host::com::HRESULT TitleComplete();
  host::com::HRESULT MainLoaded();
  host::com::HRESULT LoadScreenLoaded();
  host::com::HRESULT IsMainLoaded(int32_t* loaded);
  host::com::HRESULT IsQXSOInstalled(int32_t* installed);

  CZYVAudio* Audio() const { return audio; }
  CZYVDevice* Device() const { return device; }
  CZYVLeagueServer* LeagueServer() const { return leagueServer; }
  CZYVExecutorServer* ExecutorServer() const { return executorServer; }
  int32_t ExpectedLoadPages() const { return expectedLoadPages; }
  int32_t LoadedLoadPages() const { return loadedLoadPages; }

 private:
  CZYVControl();
  ~CZYVControl() override;
  void FrontEndLoadedCheck();

  static const Member kMembers[];

  CZYVAudio* audio = nullptr;
  CZYVLeagueServer* leagueServer = nullptr;
  CZYVExecutorServer* executorServer = nullptr;
  CZYVDevice* device = nullptr;
  host::com::IDispatch* globalEvents = nullptr;
  host::com::IDispatch* localEvents = nullptr;
  bool mainLoaded = false;
  bool titleComplete = false;
  bool quitting = false;
  int32_t expectedLoadPages = 0;
  int32_t loadedLoadPages = 0;
  // One control object a run: these are the run's favourite team and online game state.
  std::u16string favouriteTeam = u"-1";
  std::u16string onlineGameState;
  bool hasOnlineGameState = true;
};

// Sets the front-end host's state to state when it is lower; a host state is
// never lowered from the pages.
void AUTOMATION_raisehoststate(int32_t state);

// Checks the member tables of the control object and the objects it made
// against the type library; false (each mismatch printed) when one drifted.
bool AUTOMATION_checktypelibrary(const CZYVControl& control);
