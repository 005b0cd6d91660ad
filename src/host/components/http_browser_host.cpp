/*
 * Presents the program's browsers as pages served to a real browser. createHttpBrowserHost starts
 * the server before handing out an interface; from then on the pump hook polls it from the message
 * loop, and each change to the browser list is turned into one page to show. Shutdown closes the
 * server, after which the remaining calls only update the base's state.
 */
#include "host/components/http_browser_host.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "host/components/browser_host_base.h"
#include "host/components/http_front_end.h"
#include "host/components/page_bridge.h"
#include "host/files/file_path.h"
#include "host/system/system.h"
#include "host/window/window.h"

namespace host {

namespace {

using namespace com;

class HttpBrowserHost final : public BrowserHostBase {
 public:
  HttpBrowserHost() : hooked(addPumpHook(&Pump, this)) {}

  bool Start() {
    if (!hooked) return false;
    server = HttpFrontEnd::Start(driveRoot('C') + "fe", httpFrontEndPort());
    if (!server) return false;
    std::printf("front end at http://127.0.0.1:%u/\n", static_cast<unsigned>(server->Port()));
    std::fflush(stdout);
    return true;
  }

  HRESULT SetExternal(IDispatch* object) override {
    BrowserHostBase::SetExternal(object);
    if (server) server->SetControl(object);
    return S_OK;
  }

  HRESULT Shutdown() override {
    if (server) {
      // loadPagesShown stays set once a load browser has existed, so the message is right even if
      // those browsers are already destroyed.
      server->Close(loadPagesShown ? "match starting" : "goodbye");
      server.reset();
    }
    browsers.clear();
    return BrowserHostBase::SetExternal(nullptr);
  }

 private:
  ~HttpBrowserHost() override {
    // Unhooked first, so that Pump cannot be called with an object being destroyed. Shutdown may
    // have run before; repeating it finds no server and nothing to release.
    removePumpHook(&Pump, this);
    Shutdown();
  }

  static void Pump(void* context) {
    auto* self = static_cast<HttpBrowserHost*>(context);
    if (self->server) self->server->Poll();
  }

  // The tab follows the shown browser; the load pages, once made, win (two
  // load browsers are two frames of the load page).
  void BrowsersChanged() override {
    std::string page;
    int loadPages = 0;
    // The main page beats the title in either list order: it overwrites, while the title only
    // fills an empty page. Load browsers count even while hidden, and two of them give "?pages=2".
    for (const Browser& browser : browsers) {
      if (browser.name.starts_with(u"Load")) ++loadPages;
      else if (browser.shown && browser.name == u"MainBrowser") page = "zyv/main.html";
      else if (browser.shown && browser.name == u"TitleBrowser" && page.empty()) page = "zyv/title.html";
    }
    if (loadPages > 0) {
      loadPagesShown = true;
      page = "zyv/load.html?pages=" + std::to_string(loadPages);
    }
    // With nothing to show, the tab keeps its current page.
    if (!page.empty() && server) server->ShowPage(page);
  }

  bool hooked;
  bool loadPagesShown = false;
  std::unique_ptr<HttpFrontEnd> server;
};

}  // namespace

bool httpFrontEndChosen() {
  const char* frontEnd = environment("GELVARO_FRONTEND");
  return frontEnd && std::strcmp(frontEnd, "http") == 0;
}

HRESULT createHttpBrowserHost(InterfaceId id, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  auto* driver = new (std::nothrow) HttpBrowserHost();
  if (!driver) return E_OUTOFMEMORY;
  HRESULT result = driver->Start() ? driver->QueryInterface(id, object) : E_FAIL;
  // Drops the creation reference: after success the caller's reference remains, after failure this
  // destroys the driver.
  driver->Release();
  return result;
}

}  // namespace host
