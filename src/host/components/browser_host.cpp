/*
 * Makes the automation calls that browser pages would make, driven from the message loop. The
 * factory picks a mode from the environment and builds the host, which registers a pump hook; each
 * pass then runs one step, once an external object is set. Steps first report the main, title and
 * loading pages to that object and hand it an event table. After the program calls FrontEndLoaded
 * through the table, later steps start a match, quit, or send the requests of a page script
 * through the bridge.
 */
#include "host/components/browser_host.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "host/com/dispatch.h"
#include "host/components/browser_host_base.h"
#include "host/components/loading_picture.h"
#include "host/components/page_bridge.h"
#include "host/files/file.h"
#include "host/files/file_path.h"
#include "host/system/system.h"
#include "host/window/window.h"

namespace host {

namespace {

using namespace com;

class ScriptedBrowserHost;

// The main page's event table: the functions the program calls by event name.
class PageEvents final : public DispatchObject {
 public:
  explicit PageEvents(ScriptedBrowserHost* owner);
  // The program may keep its reference to the table after the host is gone; a late FrontEndLoaded
  // then does nothing and still answers S_OK.
  void Forget() { owner = nullptr; }

 private:
  static const Member kMembers[];
  // Not counted: the host holds a reference to the table, so a counted pointer back would keep
  // both alive.
  ScriptedBrowserHost* owner;
};

class ScriptedBrowserHost final : public BrowserHostBase {
 public:
  ScriptedBrowserHost(BrowserScript script, std::string scriptFile)
      : script(script), scriptFile(std::move(scriptFile)), hooked(addPumpHook(&Pump, this)) {}

  // Pages that cannot act from the message loop would never act.
  bool Hooked() const { return hooked; }

  // Also run by the destructor, so it must bear a second call: events is nulled once released. The
  // bridge goes before the external object it was built on.
  HRESULT Shutdown() override {
    browsers.clear();
    bridge.reset();
    if (events) {
      events->Forget();
      events->Release();
      events = nullptr;
    }
    return SetExternal(nullptr);
  }

  void OnFrontEndLoaded() { mainMenuShown = true; }

  // A loading page draws in the window it covers.
  HRESULT BrowserWindow(BSTR name, Window** window) override {
    HRESULT found = BrowserHostBase::BrowserWindow(name, window);
    Browser* browser = find(name);
    if (SUCCEEDED(found) && browser && browser->name.starts_with(u"Load")) *window = browser->parent;
    return found;
  }

 private:
  ~ScriptedBrowserHost() override {
    // Removed first, so that the message loop cannot call Pump with a destroyed host.
    removePumpHook(&Pump, this);
    Shutdown();
  }

  void call(IDispatch* object, const char* name, std::initializer_list<Variant> args = {}) {
    // The result is dropped: a null object or a missing member is passed over and the sequence
    // goes on.
    callMethod(object, name, args);
  }

  // One page action per pass of the message loop, as loading pages would.
  static void Pump(void* context) {
    auto* self = static_cast<ScriptedBrowserHost*>(context);
    // A step calls into the program, which may release the host meanwhile; this reference keeps it
    // alive until Step returns.
    self->AddRef();
    self->Step();
    self->Release();
  }

  void Step() {
    if (!external) return;
    // Each report marks its browser before calling out and returns right after. A nested pass
    // therefore cannot repeat it, and the loop never resumes over a list the call may have
    // changed.
    for (Browser& browser : browsers) {
      if (browser.reported) continue;
      if (browser.name == u"MainBrowser") {
        browser.reported = true;
        // Installed before MainLoaded, so that an event raised during that call already finds the
        // table.
        installEvents();
        call(external, "MainLoaded");
        return;
      }
      // A title page not yet shown stays unreported and is tried again on later passes.
      if (browser.name == u"TitleBrowser" && browser.shown) {
        browser.reported = true;
        call(external, script == BrowserScript::QuitFromTitle ? "Quit" : "TitleComplete");
        return;
      }
      if (browser.name.starts_with(u"Load")) {
        browser.reported = true;
        showLoadingPicture(browser.parent);
        call(external, "LoadScreenLoaded");
        return;
      }
    }
    // Reached only when no browser had anything to report in this pass.
    if (!mainMenuShown || menuChoiceMade) return;
    if (script == BrowserScript::PageScript) {
      stepPageScript();
      return;
    }
    // Set before acting, so a pass nested inside the match cannot start a second one.
    menuChoiceMade = true;
    // Both quit modes take the else branch here.
    if (script == BrowserScript::Match)
      startExhibitionMatch();
    else
      call(external, "Quit");
  }

  // One request of the page script a pass; at its end, Quit unless it did.
  void stepPageScript() {
    if (!bridge) {
      bridge = std::make_unique<PageBridge>(external);
      // An unreadable script leaves no lines, so the check below quits in this same pass.
      if (!readPageScript(scriptFile, &scriptLines)) scriptLines.clear();
    }
    if (nextLine >= scriptLines.size()) {
      // A second Quit changes nothing.
      menuChoiceMade = true;
      componentLog("page script: done\n");
      call(external, "Quit");
      return;
    }
    // Advanced before the request is handled, so a nested pass would take the next line instead of
    // repeating this one.
    const std::string& request = scriptLines[nextLine++];
    std::string reply = bridge->Handle(request);
    componentLog("page script: %s\n  -> %s\n", request.c_str(), reply.c_str());
  }

  // The loading picture of the default data, presented into the page's window.
  void showLoadingPicture(Window* window) {
    if (!window) return;
    // Read while still empty, then kept for later loading pages.
    if (loadingPicture.empty() && !readPpm(kLoadingPicture, &loadingPicture, &pictureWidth, &pictureHeight)) return;
    // Pixels are 32 bits with no padding between rows: a width of 640 gives rows of 2560 bytes.
    presentPixels(window, loadingPicture.data(), pictureWidth, pictureHeight, 4 * pictureWidth, FrameFormat::kXrgb8888);
  }

  void installEvents() {
    if (events) return;
    // The count of one it starts with is the host's own, released in Shutdown. The argument below
    // only lends the table, so a receiver that keeps it must add a reference.
    events = new (std::nothrow) PageEvents(this);
    if (events) call(external, "SetGlobalEventTable", {variantObject(events)});
  }

  // The exhibition page's "play": load the executor, then execute the game.
  // The object a property holds, one reference for the caller; null when none.
  static IDispatch* objectOf(IDispatch* from, const char* property) {
    // Null in, null out: a missing object passes down a chain of lookups without checks between
    // them.
    if (!from) return nullptr;
    Variant value;
    VariantInit(&value);
    IDispatch* object = nullptr;
    if (SUCCEEDED(getProperty(from, property, &value)) && value.vt == VT_DISPATCH && value.pdispVal) {
      object = value.pdispVal;
      // VariantClear below gives up the variant's reference, so the caller needs one of its own.
      object->AddRef();
    }
    VariantClear(&value);
    componentLog("match: %s%s\n", property, object ? "" : " - none");
    return object;
  }

  // The pages' road of an exhibition match with the default set-up: the
  // exhibition league, its manager and set-up provider, the set-up session,
  // ready, the executor with the game data and the glean data, then the
  // session left. Each call is printed.
  void startExhibitionMatch() {
    // A missing object skips its own calls and those of objects reached through it, but not the
    // rest: without a provider there is no set-up session, yet an executor that is found still
    // runs, with null data objects.
    IDispatch* leagues = objectOf(external, "LeagueServerInterface");
    if (leagues) {
      BSTR none = nullptr;
      componentLog("match: LoadLeagueInternal(0)\n");
      call(leagues, "LoadLeagueInternal", {variantInt(0), variantText(none)});
    }
    IDispatch* league = objectOf(leagues, "LeagueDispatch");
    IDispatch* manager = objectOf(league, "ManagerInterface");
    IDispatch* provider = objectOf(league, "ProviderInterface");
    if (provider) {
      componentLog("match: EnterSetup\n");
      call(provider, "EnterSetup");
    }
    IDispatch* gameData = objectOf(provider, "GameDataInterface");
    if (gameData) {
      componentLog("match: ReadyGame\n");
      call(gameData, "ReadyGame");
    }
    IDispatch* gleanData = objectOf(provider, "GleanDataInterface");
    IDispatch* server = objectOf(external, "ExecutorServerInterface");
    if (server) {
      componentLog("match: LoadExecutorInternal(0)\n");
      call(server, "LoadExecutorInternal", {variantInt(0)});
    }
    IDispatch* executor = objectOf(server, "ExecutorDispatch");
    if (executor) {
      componentLog("match: ExecuteGame\n");
      call(executor, "ExecuteGame", {variantObject(gameData), variantObject(gleanData)});
    }
    if (provider) {
      componentLog("match: ExitSetup\n");
      call(provider, "ExitSetup", {variantInt(0)});
    }
    // Released in the reverse order of the lookups, and only now because the call arguments merely
    // lent the objects.
    for (IDispatch* object : {executor, server, gleanData, gameData, provider, manager, league, leagues})
      if (object) object->Release();
  }

  BrowserScript script;
  std::string scriptFile;
  std::unique_ptr<PageBridge> bridge;
  std::vector<std::string> scriptLines;
  // Index of the next request; the script ends when it reaches the number of lines.
  size_t nextLine = 0;
  bool hooked;
  PageEvents* events = nullptr;
  std::vector<uint32_t> loadingPicture;
  int pictureWidth = 0;
  int pictureHeight = 0;
  bool mainMenuShown = false;
  // Ends the stepping after the menu: set before a match or quit, but only after the last request
  // of a page script.
  bool menuChoiceMade = false;
};

const DispatchObject::Member PageEvents::kMembers[] = {
    {"FrontEndLoaded", 1, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant*) -> HRESULT {
       auto& page = static_cast<PageEvents&>(self);
       if (page.owner) page.owner->OnFrontEndLoaded();
       return S_OK;
     }},
};

PageEvents::PageEvents(ScriptedBrowserHost* owner)
    : DispatchObject(IID_IDispatch, kMembers, std::size(kMembers)), owner(owner) {}

}  // namespace

BrowserScript browserScriptFromEnvironment(std::string* file) {
  const char* script = environment("GELVARO_FRONTEND");
  // Compares the whole value, so "quit-title" does not stop here. An unset or unrecognised value
  // ends as Match.
  if (script && std::strcmp(script, "quit") == 0) return BrowserScript::Quit;
  if (script && std::strcmp(script, "quit-title") == 0) return BrowserScript::QuitFromTitle;
  if (script && std::strncmp(script, "script:", 7) == 0) {
    // Skips the seven characters of the prefix: "script:menu.txt" gives "menu.txt". In the other
    // modes file is left untouched.
    if (file) *file = script + 7;
    return BrowserScript::PageScript;
  }
  return BrowserScript::Match;
}

bool readPageScript(const std::string& file, std::vector<std::string>* lines) {
  constexpr int64_t kMaxScript = 1 << 20;
  // Cleared before anything can fail, so a failed read leaves no lines of an earlier script.
  lines->clear();
  std::string resolved;
  int descriptor = resolvePath(file.c_str(), &resolved) ? openFile(resolved, {}) : -1;
  if (descriptor < 0) {
    componentLog("readPageScript - cannot open the page script %s\n", file.c_str());
    return false;
  }
  int64_t size = fileSize(descriptor);
  // A size outside the limit gets an empty buffer: 1048576 bytes are accepted, one more is refused
  // without being allocated or read.
  std::string text(size > 0 && size <= kMaxScript ? static_cast<size_t>(size) : 0, '\0');
  bool read = size >= 0 && size <= kMaxScript && readFileAt(descriptor, text.data(), text.size(), 0) == size;
  closeFile(descriptor);
  if (!read) {
    componentLog("readPageScript - the page script %s cannot be read whole (at most 1 MiB)\n", file.c_str());
    return false;
  }
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    // The last line may lack its newline: in "a\nb", of size 3, the second line ends at 3, start
    // becomes 4 and the loop stops.
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    size_t first = line.find_first_not_of(" \t");
    // Blank lines and those whose first visible character is # are skipped; a kept line retains
    // its leading blanks.
    if (first != std::string::npos && line[first] != '#') lines->push_back(line);
    start = end + 1;
  }
  return true;
}

HRESULT createScriptedBrowserHost(InterfaceId id, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  std::string scriptFile;
  BrowserScript script = browserScriptFromEnvironment(&scriptFile);
  auto* driver = new (std::nothrow) ScriptedBrowserHost(script, std::move(scriptFile));
  if (!driver) return E_OUTOFMEMORY;
  HRESULT result = driver->Hooked() ? driver->QueryInterface(id, object) : E_FAIL;
  // Drops the creation reference. After a successful QueryInterface the caller's reference
  // remains; otherwise the host is deleted here.
  driver->Release();
  return result;
}

}  // namespace host
