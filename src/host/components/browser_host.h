#pragma once
// The browser-host component: browser windows over the main window that show
// the front end's pages, whose scripts reach the program through the
// external object handed to the host. One interface, two drivers: the
// scripted driver here plays the pages' calls with no windows (headless runs
// and tests); http_browser_host.h serves the pages to a real browser.

#include <cstdint>
#include <string>
#include <vector>

#include "host/com/com.h"

namespace host {

struct Window;

constexpr com::ClassId CLSID_BrowserHost = 0x47420001;
constexpr com::InterfaceId IID_IBrowserHost = 0x47420101;

// The operations follow IUnknown's three and IDispatch's four, in this order.
class IBrowserHost : public com::IDispatch {
 public:
  // Hands the pages their external object (one reference kept).
  virtual com::HRESULT SetExternal(com::IDispatch* external) = 0;
  // Closes every browser and drops the external object.
  virtual com::HRESULT Shutdown() = 0;
  // A browser named name showing the page at address, a child window of
  // parent covering the rectangle.
  virtual com::HRESULT CreateBrowser(com::BSTR name, com::BSTR address, Window* parent, int32_t x,
                                     int32_t y, int32_t width, int32_t height) = 0;
  virtual com::HRESULT Unused() = 0;
  // show is a BOOL.
  virtual com::HRESULT ShowBrowser(com::BSTR name, int32_t show) = 0;
  virtual com::HRESULT DestroyBrowser(com::BSTR name) = 0;
  // The browser's window; its page shows in the window up to three first
  // children below it. E_INVALIDARG for an unknown browser.
  virtual com::HRESULT BrowserWindow(com::BSTR name, Window** window) = 0;

 protected:
  ~IBrowserHost() = default;
};

// What the scripted pages do: start an exhibition match (the default), quit
// from the main menu, quit while the title still shows, or, in the main menu,
// send the page-bridge requests of a script file (one JSON request a line;
// empty lines and lines starting with "#" are skipped), printing each with
// its reply, then quit.
enum class BrowserScript { Match, Quit, QuitFromTitle, PageScript };

// From GELVARO_FRONTEND: "match", "quit", "quit-title" or "script:FILE" (the
// file's path in *file when asked for); anything else is a match.
BrowserScript browserScriptFromEnvironment(std::string* file = nullptr);

// The requests of a page script: its lines without empty and comment lines;
// false (printed) when the file cannot be read or is larger than 1 MiB.
bool readPageScript(const std::string& file, std::vector<std::string>* lines);

// The scripted driver, acting from the message loop (host::addPumpHook) as
// pages loaded in its browsers would. A loading page ("Load..." browsers)
// shows in the window it covers, its browser window: when it loads, it
// presents the loading picture (kLoadingPicture) there.
com::HRESULT createScriptedBrowserHost(com::InterfaceId id, void** object);

}  // namespace host
