/*
 * Runs the menu phase from start to finish. APP_runfrontend brings up sound, words and the task
 * scheduler, FEHOST_runfrontend goes through title, main menu and loading, and APP_endfrontend
 * takes the services down again. The waiting loops only read the state in the shared host record;
 * something they run or wait for has to change it. FEHOST_create must come first, because the
 * phase refuses to run without the host. Browser host and control object last from FEHOST_open to
 * FEHOST_close, while the online client and its companion stay until FEHOST_destroy. Without a
 * browser host the phase still runs, only without pages.
 */
#include "platform/app/frontend.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <new>
#include <string>

#include "audio/frontend_audio.h"
#include "automation/zyv_audio.h"
#include "automation/zyv_control.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/task_scheduler.h"
#include "host/components/browser_host.h"
#include "host/components/online_client.h"
#include "host/components/page_bridge.h"
#include "host/window/window.h"
#include "lib/cmn/render_qxgl/background_capture.h"
#include "platform/events/event_manager.h"
#include "platform/runtime/print.h"
#include "platform/math/rand.h"
#include "platform/settings/settings.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"
#include "platform/runtime/timer.h"
#include "platform/text/wordapi.h"
#include "platform/window/window.h"

using namespace host::com;

namespace {

// The browser host's page bridge and page script print on the general channel.
void printComponentLine(const char* line) {
  // One print carries at most PRINT_TEXT_BYTES - 1 characters, which leaves room for the
  // terminator, so a longer line goes out in pieces. If the limit were 255, a line of 300
  // characters would be printed as 255 and then 45. An empty line prints nothing.
  constexpr size_t kPiece = PRINT_TEXT_BYTES - 1;
  for (size_t length = std::strlen(line), at = 0; at < length; at += kPiece)
    PRINT_print(PRINT_GENERAL, "%.*s", static_cast<int>(std::min(kPiece, length - at)), line + at);
}

// The outside components' interfaces. Whatever is still held when the
// process ends is released then, companion first and browser host last; the
// holder is built on first use, so its release joins the exit list then.
struct OutsideComponents {
  // Each pointer owns one reference; null means the component was not created or has been
  // released.
  host::IBrowserHost* browserHost = nullptr;
  host::IOnlineClient* onlineClient = nullptr;
  IUnknown* companion = nullptr;

  ~OutsideComponents() {
    releaseCompanion();
    releaseOnlineClient();
    releaseBrowserHost();
  }
  // Clearing the pointer turns a second release into a no-op, so the destructor can still run
  // after FEHOST_close and FEHOST_destroy have let go of their parts.
  void releaseCompanion() {
    if (companion) companion->Release();
    companion = nullptr;
  }
  void releaseOnlineClient() {
    if (onlineClient) onlineClient->Release();
    onlineClient = nullptr;
  }
  void releaseBrowserHost() {
    if (browserHost) browserHost->Release();
    browserHost = nullptr;
  }
};

OutsideComponents& components() {
  static OutsideComponents held;
  return held;
}

// Owned here: made by FEHOST_create and deleted by FEHOST_destroy. Functions that can run without
// a host have to test it for null.
FrontEndHost* frontEndHost = nullptr;
// Holds the reference from CZYVControl::Create between FEHOST_open and FEHOST_close, and is null
// otherwise.
CZYVControl* controlObject = nullptr;
char eventArgument[FEHOST_EVENTARG_BYTES] = "";

// Owned from APP_startfrontend to APP_endfrontend. It stays null when the allocation fails, which
// is how the shutdown knows that no task was added.
CTaskScheduler* taskScheduler = nullptr;
TaskSlot* eventManagerTask = nullptr;

// The menu music fades out over 50 ticks (at 120 a second) before the front end's sound stops.
constexpr int kFadeMs = 50 * 1000 / 120;
// 55 ticks are about 458 ms at 120 a second, a little longer than the 416 ms fade, so the sound is
// not shut down before the fade has ended.
constexpr int kFadeWaitTicks = 55;

constexpr const char* kTitleBrowser = "TitleBrowser";
constexpr const char* kMainBrowser = "MainBrowser";
constexpr const char* kLoad1Browser = "Load1Browser";
constexpr const char* kLoad2Browser = "Load2Browser";
constexpr const char* kKeyPlayersPage = "fe\\zyv\\html\\loadingKeyPlayers.html";
constexpr const char* kPlayerStatusPage = "fe\\zyv\\html\\loadingPlayerStatus.html";
constexpr const char* kGameBreakerPage = "fe\\zyv\\html\\loadingGameBreaker.html";

// The load pages of a game type and mode: the second is null with one page.
struct LoadPages {
  int count;
  const char* second;
};

// The mode only matters for type 0, and its test for mode 9 has to stand before the general type 0
// line: type 0 with mode 9 gives one page, type 0 with mode 3 gives two. Types outside 0 to 5 have
// no load pages.
LoadPages loadPagesOf(int gameType, int gameMode) {
  if (gameType >= 1 && gameType <= 5) return {2, kPlayerStatusPage};
  if (gameType == 0 && gameMode == 9) return {1, nullptr};
  if (gameType == 0) return {2, kGameBreakerPage};
  return {0, nullptr};
}

void eventManagerTaskCallback(TaskSlot*, float, float) { EVMGR_processall(); }

// Without a host this reads as FEHOST_CREATED, which none of the phase's loops waits on, so they
// end instead of spinning.
int state() { return frontEndHost ? frontEndHost->state : FEHOST_CREATED; }

// Calls a browser-host operation with the browser's name as a BSTR.
template <typename Operation>
HRESULT withName(const char* name, Operation operation) {
  // A missing browser host comes back as an error code, so callers may show, destroy or look up
  // browsers without testing for it first.
  host::IBrowserHost* browserHost = components().browserHost;
  if (!browserHost) return E_POINTER;
  BSTR wide = AnsiToBstr(name);
  if (!wide) return E_OUTOFMEMORY;
  HRESULT result = operation(browserHost, wide);
  // The name belongs to this function and is freed as soon as the operation returns; an operation
  // must not keep the pointer.
  SysFreeString(wide);
  return result;
}

HRESULT showBrowser(const char* name, bool show) {
  return withName(name, [&](host::IBrowserHost* browserHost, BSTR wide) {
    return browserHost->ShowBrowser(wide, show ? 1 : 0);
  });
}

HRESULT destroyBrowser(const char* name) {
  return withName(name, [](host::IBrowserHost* browserHost, BSTR wide) {
    return browserHost->DestroyBrowser(wide);
  });
}

host::Window* browserWindow(const char* name) {
  // Stays null when there is no browser host or the name cannot be converted, so callers have to
  // expect a null window.
  host::Window* window = nullptr;
  withName(name, [&](host::IBrowserHost* browserHost, BSTR wide) {
    return browserHost->BrowserWindow(wide, &window);
  });
  return window;
}

// Game folder + "fe\\" + a page path (load pages carry the "fe\\" already).
std::string pageAddress(const char* page, bool addFrontEndFolder) {
  // The parts are joined without adding a separator, so the game folder has to end with its own. A
  // folder "C:\game\" and the page "a.html" give "C:\game\fe\a.html" with the flag set and
  // "C:\game\a.html" without it.
  std::string address = g_Settings.gameFolder;
  if (addFrontEndFolder) address += "fe\\";
  return address + page;
}

// A browser over the main window's client area, created hidden or shown.
HRESULT createBrowser(const char* name, const std::string& address, bool show) {
  host::Window* mainWindow = WINDOW_getmainwindow();
  int width = 0;
  int height = 0;
  host::getClientSize(mainWindow, &width, &height);
  BSTR wideAddress = AnsiToBstr(address.c_str());
  if (!wideAddress) return E_OUTOFMEMORY;
  // The lambda uses wideAddress by reference, so the string may be freed only after withName has
  // returned.
  HRESULT created = withName(name, [&](host::IBrowserHost* browserHost, BSTR wide) {
    return browserHost->CreateBrowser(wide, wideAddress, mainWindow, 0, 0, width, height);
  });
  SysFreeString(wideAddress);
  if (FAILED(created)) {
    PRINT_print(PRINT_GENERAL, "FEHOST - the browser %s was not created (0x%08x)\n", name,
                static_cast<unsigned>(created));
    return created;
  }
  // The result covers both steps: success means that the browser was created and that its
  // visibility was set as asked.
  return showBrowser(name, show);
}

// Moves the keyboard focus from the main window to the page.
void focusPage() {
  host::Window* page = frontEndHost->pageWindow;
  host::Window* mainWindow = WINDOW_getmainwindow();
  // Focus moves only when the main window itself has it. When the user is in another program or
  // already in the page, nothing is taken away, so this can run on every pass of the loops. The
  // host must exist.
  if (page && mainWindow && host::focusWindow() == mainWindow) host::setFocusWindow(page);
}

}  // namespace

bool FEHOST_create() {
  if (frontEndHost) return false;
  frontEndHost = new (std::nothrow) FrontEndHost{};
  if (!frontEndHost) return false;
  FEHOST_init();
  return true;
}

// Needs an allocated host. The service flag starts at 1 and either failed creation clears it, yet
// the component that was created is still kept: a client without its companion can be fetched
// through FEHOST_getobject while the flag reads 0.
void FEHOST_init() {
  frontEndHost->state = FEHOST_CREATED;
  frontEndHost->pageWindow = nullptr;
  frontEndHost->onlineService = 1;
  CoInitialize();
  OutsideComponents& held = components();
  void* object = nullptr;
  if (FAILED(CoCreateInstance(host::CLSID_OnlineClient, host::IID_IOnlineClient, &object))) {
    frontEndHost->onlineService = 0;
  } else {
    held.onlineClient = static_cast<host::IOnlineClient*>(object);
  }
  // Cleared so that the second creation does not start with the client's pointer in the variable.
  object = nullptr;
  if (FAILED(CoCreateInstance(host::CLSID_OnlineCompanion, IID_IUnknown, &object))) {
    frontEndHost->onlineService = 0;
  } else {
    held.companion = static_cast<IUnknown*>(object);
  }
}

void FEHOST_destroy() {
  if (!frontEndHost) return;
  // Both references have to go before CoUninitialize, since a component must not be released after
  // its library has been shut down. The browser host is not handled here; FEHOST_close lets go of
  // it.
  components().releaseOnlineClient();
  components().releaseCompanion();
  CoUninitialize();
  delete frontEndHost;
  frontEndHost = nullptr;
}

FrontEndHost* FEHOST_get() { return frontEndHost; }

host::IOnlineClient* FEHOST_getobject() { return components().onlineClient; }

CZYVControl* FEHOST_getcontrol() { return controlObject; }

void FEHOST_fireevent(const char* name) {
  if (controlObject) controlObject->FireEvent(name);
}

// A null text empties the buffer and returns null, so there is no next text to step to.
const char* FEHOST_seteventarg(const char* text) {
  if (!text) {
    eventArgument[0] = 0;
    return nullptr;
  }
  size_t length = std::strlen(text);
  // The last byte is kept for the terminator: of the 1024 bytes, a text of 1023 characters fits
  // whole and one of 1024 loses its last character.
  size_t kept = length < sizeof(eventArgument) ? length : sizeof(eventArgument) - 1;
  std::memcpy(eventArgument, text, kept);
  eventArgument[kept] = 0;
  // Steps by the full length and not by the part kept, so a text that was cut still leads to the
  // start of the next one in the list.
  return text + length + 1;
}

const char* FEHOST_eventarg() { return eventArgument; }

bool FEHOST_songinfochanged(const char* text1, const char* text2, const char* text3) {
  CZYVAudio* audio = CZYVAudio::Registered();
  if (!audio) return false;
  audio->SongChanged(text1, text2, text3);
  return true;
}

// Leaves the state at FEHOST_TITLE whether or not pages could be opened, so the caller's title
// loop is entered either way.
void FEHOST_open(bool useTitle) {
  if (!frontEndHost) {
    PRINT_error("FEHOST_open - no front-end host\n");
    return;
  }
  frontEndHost->state = FEHOST_CREATED;
  frontEndHost->pageWindow = nullptr;
  WINDOW_hidecursor();
  controlObject = CZYVControl::Create();
  if (!controlObject) PRINT_error("FEHOST_open - no control object\n");
  host::setComponentLog(printComponentLine);
  OutsideComponents& held = components();
  void* object = nullptr;
  if (FAILED(CoCreateInstance(host::CLSID_BrowserHost, host::IID_IBrowserHost, &object))) {
    if (object) static_cast<IUnknown*>(object)->Release();
    PRINT_print(PRINT_GENERAL, "FEHOST_open - no browser host: the front end runs without pages\n");
  } else {
    held.browserHost = static_cast<host::IBrowserHost*>(object);
    IDispatch* external = nullptr;
    // Pages drive the program through the control object's dispatch interface. Without that
    // interface the browser host is of no use and is released at once.
    if (!controlObject ||
        FAILED(controlObject->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&external)))) {
      held.releaseBrowserHost();
    } else {
      // Set before the first browser is created, so no page is opened without its way back into
      // the program.
      held.browserHost->SetExternal(external);
      const char* titlePage = useTitle ? g_Settings.titleUrl : g_Settings.returnUrl;
      // The main browser is made hidden behind the title, ready for FEHOST_showmain. Its result is
      // not looked at; only a title that cannot be shown gives up the pages.
      createBrowser(kMainBrowser, pageAddress(g_Settings.mainUrl, true), false);
      HRESULT shown = createBrowser(kTitleBrowser, pageAddress(titlePage, true), true);
      // Drops the reference that QueryInterface added; controlObject keeps its own.
      external->Release();
      if (FAILED(shown)) {
        PRINT_print(PRINT_GENERAL, "FEHOST_open - the title cannot be shown: no pages\n");
        held.releaseBrowserHost();
      }
    }
  }
  frontEndHost->state = FEHOST_TITLE;
}

void FEHOST_findpagewindow() {
  if (!frontEndHost) return;
  // Stays null in states other than title and main menu. The page window is then cleared and
  // focusPage has nothing to move the focus to.
  const char* name = nullptr;
  if (frontEndHost->state == FEHOST_TITLE) name = kTitleBrowser;
  if (frontEndHost->state == FEHOST_MAIN_MENU) name = kMainBrowser;
  host::Window* window = name ? browserWindow(name) : nullptr;
  // Goes down at most three child levels from the browser's window and stops early at a window
  // without a child, so the result is the deepest window reached, or null when the browser has
  // none.
  for (int step = 0; window && step < 3; ++step) {
    host::Window* child = host::childWindow(window);
    if (!child) break;
    window = child;
  }
  frontEndHost->pageWindow = window;
}

void FEHOST_showmain() {
  if (components().browserHost) {
    showBrowser(kTitleBrowser, false);
    showBrowser(kMainBrowser, true);
    destroyBrowser(kTitleBrowser);
  }
  // Fired even without a browser host, as it depends only on the control object.
  FEHOST_fireevent("FrontEndLoaded");
}

void FEHOST_showloadpages() {
  LoadPages pages = loadPagesOf(g_GameSetup.data.gameType, g_GameSetup.data.gameMode);
  PRINT_print(PRINT_GENERAL, "FEHOST_showloadpages - game type %d, mode %d: %d load pages\n", g_GameSetup.data.gameType,
              g_GameSetup.data.gameMode, pages.count);
  if (pages.count == 0) return;
  // The control object learns the count before the first page is opened, so it cannot miss a page
  // that finishes early. It is told even when there is no browser host to show them.
  if (controlObject) controlObject->SetExpectedLoadPages(pages.count);
  if (!components().browserHost) return;
  createBrowser(kLoad1Browser, pageAddress(kKeyPlayersPage, false), false);
  if (pages.second) createBrowser(kLoad2Browser, pageAddress(pages.second, false), false);
}

void FEHOST_captureloadpages() {
  CBackgroundCapture::Create();
  CBackgroundCapture* capture = CBackgroundCapture::Get();
  LoadPages pages = loadPagesOf(g_GameSetup.data.gameType, g_GameSetup.data.gameMode);
  if (pages.count == 0 || !capture) return;
  host::Window* first = browserWindow(kLoad1Browser);
  capture->Capture(0, first);
  // Both pictures are always filled: with a single page (type 0, mode 9) the first page is copied
  // into picture 1 as well. The browsers must stay open until both copies are done.
  capture->Capture(1, pages.second ? browserWindow(kLoad2Browser) : first);
  destroyBrowser(kLoad1Browser);
  if (pages.second) destroyBrowser(kLoad2Browser);
}

// The browsers go before the control object because their pages call into it. Unused component
// libraries are dropped last, when the references held here are gone.
void FEHOST_close() {
  OutsideComponents& held = components();
  if (held.browserHost) {
    destroyBrowser(kMainBrowser);
    held.browserHost->Shutdown();
    held.releaseBrowserHost();
  }
  if (controlObject) {
    controlObject->ReleaseHeldObject();
    controlObject->Release();
    controlObject = nullptr;
  }
  CoFreeUnusedLibraries();
}

// A missing host gives 1, the same value as quitting, so the caller does not start a match.
int FEHOST_runfrontend(bool useTitle) {
  if (!frontEndHost) {
    PRINT_error("FEHOST_runfrontend - no front-end host\n");
    return 1;
  }
  FEHOST_open(useTitle);
  FEHOST_findpagewindow();
  while (state() == FEHOST_TITLE) {
    SYNCTASK_run(0);
    // Repeated on every pass, so the cursor stays hidden for as long as the title is up.
    WINDOW_hidecursor();
    SLEEP_ms(1);
    focusPage();
  }
  WINDOW_showcursor();
  // Also runs when the user quits from the title: the menu loop below then ends at once and the
  // quit branch closes everything.
  FEHOST_showmain();
  FEHOST_findpagewindow();
  while (state() == FEHOST_MAIN_MENU) {
    // The scheduler ticks only in this loop, so the event manager's task is served by the main
    // menu and not by the title or loading loops.
    if (CTaskScheduler* scheduler = CTaskScheduler::Get()) scheduler->Tick();
    SYNCTASK_run(0);
    SLEEP_ms(1);
    focusPage();
  }
  FEHOST_findpagewindow();
  if (state() == FEHOST_QUIT) {
    PRINT_print(PRINT_GENERAL, "FEHOST_runfrontend - the front end quits\n");
    FEHOST_close();
    return 1;
  }
  FEHOST_showloadpages();
  while (state() == FEHOST_LOADING) {
    SYNCTASK_run(0);
    SLEEP_ms(1);
  }
  // Has to come before FEHOST_close, which shuts down the browsers whose windows are copied.
  FEHOST_captureloadpages();
  FEHOST_close();
  WINDOW_hidecursor();
  PRINT_print(PRINT_GENERAL, "FEHOST_runfrontend - the front end starts a match\n");
  return 0;
}

void APP_startfrontend() {
  AUDIO_InitFrontEndAudio();
  // The word tables are created and the language is set before FEHOST_loadwords, which loads in
  // the current language.
  WORDAPI_create();
  WORDAPI_setlanguage();
  FEHOST_loadwords();
  taskScheduler = new (std::nothrow) CTaskScheduler(1);
  if (!taskScheduler) {
    PRINT_error("APP_startfrontend - no task scheduler\n");
    return;
  }
  CTaskQueueList::RegisterTask();
  eventManagerTask = taskScheduler->AddTask(eventManagerTaskCallback, "Event Manager", 15, 0xFFFFFFFFu);
}

void APP_endfrontend() {
  if (taskScheduler) {
    // The task is removed while its scheduler still exists; the slot pointer is cleared because it
    // means nothing afterwards.
    taskScheduler->RemoveTask(eventManagerTask);
    eventManagerTask = nullptr;
    CTaskQueueList::Unregister();
    delete taskScheduler;
    taskScheduler = nullptr;
  }
  WORDAPI_release();
  WORDAPI_destroy();
  AUDIO_SetStreamVolume(1, 0, kFadeMs);
  // Without a running timer the ticks never come: no fade to wait for.
  if (TIMER_getfrequency() > 0) {
    uint32_t fadeStart = TIMER_getticks();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 it
    // gives 32. The periodic tasks keep running during the wait.
    while (TIMER_getticks() - fadeStart < static_cast<uint32_t>(kFadeWaitTicks)) {
      SYNCTASK_run(0);
      SLEEP_ms(1);
    }
  }
  AUDIO_ShutdownFrontEndAudio();
}

bool APP_runfrontend(bool useTitle) {
  RAND_seed(static_cast<uint32_t>(std::time(nullptr)));
  APP_startfrontend();
  if (CTaskScheduler* scheduler = CTaskScheduler::Get()) scheduler->Tick();
  // Without a host the phase is skipped and the answer is false, but APP_endfrontend still undoes
  // what APP_startfrontend set up.
  bool play = frontEndHost && FEHOST_runfrontend(useTitle) != 1;
  APP_endfrontend();
  return play;
}

void FEHOST_loadwords() {
  WordTables* tables = WORDAPI_get();
  // Both tables are loaded between opening and closing the same word file access, so a further
  // table belongs inside this pair.
  WORDAPI_open(tables);
  WORDAPI_loadtable(tables, 0, 0);
  WORDAPI_loadtable(tables, 2, 3);
  WORDAPI_close(tables);
}

BSTR AnsiToBstr(const char* text) { return AnsiToWide(text); }
