/*
 * Drives the front end from its title page through the main menu and the load pages to a match or
 * a quit, with a fake browser host in place of the real one. The fake writes browser operations to
 * a shared journal and keeps the external object it is given. A sync task hands that object and
 * the current state to the test's script, which then acts as the web pages would. The tests
 * compare the journal, the state and the cursor count afterwards. The exit tests run in child
 * processes and read the order of releases from stderr.
 */
#include "platform/app/frontend.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "archive_files.h"
#include "automation/zyv_control.h"
#include "captured_errors.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/task_scheduler.h"
#include "host/components/browser_host.h"
#include "host/com/dispatch.h"
#include "host/components/online_client.h"
#include "host/window/window.h"
#include "lib/cmn/render_qxgl/background_capture.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/files/file.h"
#include "platform/files/fileloc.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "platform/runtime/synctask.h"
#include "platform/text/wordapi.h"
#include "in_child.h"
#include "temp_home.h"
#include "word_table.h"

namespace {

using namespace host::com;

// What the fake components saw, in order.
std::vector<std::string> journal;
// The window the fake browsers answer with (never a real one).
host::Window* const kPageWindow = reinterpret_cast<host::Window*>(0x5000);

std::string narrow(BSTR text) {
  char ansi[512];
  WideToAnsi(text, SysStringLen(text), ansi, sizeof(ansi));
  return ansi;
}

// A browser host that records every operation and lets the test's pages
// script act through the external object it was given.
class FakeBrowserHost final : public host::IBrowserHost {
 public:
  static inline bool failTitle = false;
  // The death tests read the last release on stderr.
  static inline bool echoRelease = false;
  // The fake made last, or null once it has been released. The pages task and the tests reach the
  // live host through it.
  static inline FakeBrowserHost* current = nullptr;
  // Holds a counted reference, given up by the next SetExternal or by the last Release.
  IDispatch* external = nullptr;
  // Names of the browsers open now: creation adds one, destruction removes it.
  std::vector<std::string> browsers;

  FakeBrowserHost() { current = this; }
  HRESULT QueryInterface(InterfaceId id, void** object) override {
    if (id != IID_IUnknown && id != IID_IDispatch && id != host::IID_IBrowserHost) {
      *object = nullptr;
      return E_NOINTERFACE;
    }
    *object = static_cast<host::IBrowserHost*>(this);
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override {
    if (--refs) return refs;
    journal.push_back("release browser host");
    if (echoRelease) std::fprintf(stderr, "[released browser host]");
    // A newer fake may have taken this place already, and its pointer must not be cleared.
    if (current == this) current = nullptr;
    if (external) external->Release();
    delete this;
    return 0;
  }
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, void**) override { return E_NOTIMPL; }
  HRESULT GetIDsOfNames(const char16_t* const*, uint32_t, LCID, DISPID*) override { return DISP_E_UNKNOWNNAME; }
  HRESULT Invoke(DISPID, LCID, uint16_t, const DispParams*, Variant*) override { return DISP_E_MEMBERNOTFOUND; }

  HRESULT SetExternal(IDispatch* object) override {
    // The new reference is added before the old one is dropped, so setting the same object again
    // cannot destroy it in between.
    if (object) object->AddRef();
    if (external) external->Release();
    external = object;
    journal.push_back(object ? "external" : "no external");
    return S_OK;
  }
  HRESULT Shutdown() override {
    journal.push_back("shut down");
    // Going through SetExternal gives the reference back and puts "no external" right after "shut
    // down" in the journal.
    return SetExternal(nullptr);
  }
  HRESULT CreateBrowser(BSTR name, BSTR address, host::Window*, int32_t, int32_t, int32_t, int32_t) override {
    journal.push_back("create " + narrow(name) + " " + narrow(address));
    browsers.push_back(narrow(name));
    return S_OK;
  }
  HRESULT Unused() override { return E_NOTIMPL; }
  HRESULT ShowBrowser(BSTR name, int32_t show) override {
    journal.push_back((show ? "show " : "hide ") + narrow(name));
    // The attempt is journalled before it fails, and only showing the title browser can fail;
    // hiding it still succeeds.
    return failTitle && show && narrow(name) == "TitleBrowser" ? E_FAIL : S_OK;
  }
  HRESULT DestroyBrowser(BSTR name) override {
    journal.push_back("destroy " + narrow(name));
    std::erase(browsers, narrow(name));
    return S_OK;
  }
  HRESULT BrowserWindow(BSTR, host::Window** window) override {
    *window = kPageWindow;
    return S_OK;
  }

  bool has(const char* name) const { return std::find(browsers.begin(), browsers.end(), name) != browsers.end(); }

 private:
  // Private, so that the object can end only through Release.
  ~FakeBrowserHost() = default;
  uint32_t refs = 1;
};

HRESULT makeFakeBrowserHost(InterfaceId id, void** object) {
  auto* made = new FakeBrowserHost();
  // The new object starts with one reference and a successful query adds the caller's. The release
  // below drops the first one, so the caller ends up as sole owner; if the id was refused, that
  // same release deletes the object.
  HRESULT result = made->QueryInterface(id, object);
  made->Release();
  return result;
}

HRESULT failToMake(InterfaceId, void** object) {
  *object = nullptr;
  return E_FAIL;
}

// A page object that records the events it receives.
class PageEvents final : public DispatchObject {
 public:
  PageEvents();

 private:
  static const Member kMembers[];
};

// The handlers note only that an event arrived and ignore its arguments.
const DispatchObject::Member PageEvents::kMembers[] = {
    {"FrontEndLoaded", 1, DISPATCH_METHOD,
     [](DispatchObject&, uint16_t, const DispParams&, Variant*) {
       journal.push_back("event FrontEndLoaded");
       return S_OK;
     }},
    {"SongInfoChanged", 2, DISPATCH_METHOD,
     [](DispatchObject&, uint16_t, const DispParams&, Variant*) {
       journal.push_back("event SongInfoChanged");
       return S_OK;
     }},
};

PageEvents::PageEvents() : DispatchObject(IID_IDispatch, kMembers, std::size(kMembers)) {}

// The pages: run on every pass of the host's loops with the host's state.
std::function<void(IDispatch* external, int state)> pages;

int pagesTask(int, int) {
  // The script is skipped while no fake host is alive or before it has been given its external
  // object, so a script can use external without a check.
  if (pages && FakeBrowserHost::current && FakeBrowserHost::current->external)
    pages(FakeBrowserHost::current->external, FEHOST_get()->state);
  return 0;
}

// The count the cursor display stands at.
int cursorCount() {
  // Raising the count returns the new value, so one less is the value before; the second call puts
  // it back. A count of -1 is raised to 0 and reported as -1.
  int count = host::displayCursor(true) - 1;
  host::displayCursor(false);
  return count;
}

// Starts a match by the route a page takes: get the server from the external object, load the
// executor, get it from the server and call it with two empty arguments. Both fetched objects stay
// held until the call has returned.
void executeGame(IDispatch* external) {
  Variant server;
  Variant executor;
  getProperty(external, "ExecutorServerInterface", &server);
  callMethod(server.pdispVal, "LoadExecutorInternal", {variantInt(0)});
  getProperty(server.pdispVal, "ExecutorDispatch", &executor);
  Variant none;
  VariantInit(&none);
  callMethod(executor.pdispVal, "ExecuteGame", {none, none});
  VariantClear(&executor);
  VariantClear(&server);
}

class FrontEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    journal.clear();
    pages = nullptr;
    FakeBrowserHost::failTitle = false;
    // The factory is called when the front end is opened, not by FEHOST_create below, so a test
    // can still replace it after SetUp.
    CoRegisterClass(host::CLSID_BrowserHost, makeFakeBrowserHost);
    std::snprintf(g_Settings.gameFolder, sizeof(g_Settings.gameFolder), "/game/");
    std::snprintf(g_Settings.mainUrl, sizeof(g_Settings.mainUrl), "common\\html\\main_menu.html");
    std::snprintf(g_Settings.titleUrl, sizeof(g_Settings.titleUrl), "zyv\\html\\intro.html");
    std::snprintf(g_Settings.returnUrl, sizeof(g_Settings.returnUrl), "zyv\\html\\return.html");
    g_GameSetup.data.gameType = 0;
    g_GameSetup.data.gameMode = 0;
    ASSERT_TRUE(FEHOST_create());
    SYNCTASK_add(pagesTask, -1, 0);
  }
  void TearDown() override {
    // The task goes first, so that no script runs while the host is being taken down.
    SYNCTASK_remove(pagesTask);
    pages = nullptr;
    FEHOST_destroy();
    CBackgroundCapture::Destroy();
    CoRevokeAllClasses();
  }

  // Installs the page's event table and reports both pages loaded: the main menu opens.
  static void openMenu(IDispatch* external) {
    auto* events = new PageEvents();
    callMethod(external, "SetGlobalEventTable", {variantObject(events)});
    // Events still reach the object after this release, so the front end keeps a reference of its
    // own.
    events->Release();
    callMethod(external, "MainLoaded", {});
    callMethod(external, "TitleComplete", {});
  }

  // Looks anywhere in the journal, so it proves that something happened but not when.
  static bool contains(const std::string& entry) {
    return std::find(journal.begin(), journal.end(), entry) != journal.end();
  }

  TempHome home;
};

TEST_F(FrontEnd, AQuitFromTheTitleStillSwitchesToTheMainBrowserAndTheFrontEndLoadedIsIgnored) {
  pages = [](IDispatch* external, int) {
    auto* events = new PageEvents();
    callMethod(external, "SetGlobalEventTable", {variantObject(events)});
    events->Release();
    callMethod(external, "Quit", {});
  };
  // A result of 1 means the player quit; 0 means a match is to start.
  EXPECT_EQ(FEHOST_runfrontend(true), 1);
  EXPECT_EQ(FEHOST_get()->state, FEHOST_QUIT);
  // The main browser is created and hidden before the title is shown. The quit still brings it
  // forward for a moment, yet no FrontEndLoaded entry appears although an event table is
  // installed.
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "external", "create MainBrowser /game/fe\\common\\html\\main_menu.html",
                         "hide MainBrowser", "create TitleBrowser /game/fe\\zyv\\html\\intro.html",
                         "show TitleBrowser", "hide TitleBrowser", "show MainBrowser",
                         "destroy TitleBrowser", "destroy MainBrowser", "shut down", "no external",
                         "release browser host"}));
  EXPECT_EQ(FEHOST_getcontrol(), nullptr);
  EXPECT_EQ(cursorCount(), 0);  // a quit leaves the cursor shown
}

TEST_F(FrontEnd, ExecuteGameDuringTheTitleEndsBothLoopsAndOpensTheLoadPages) {
  pages = [](IDispatch* external, int state) {
    // The game is started without MainLoaded or TitleComplete having been reported, so the main
    // menu is never opened.
    if (state == FEHOST_TITLE) executeGame(external);
    if (state == FEHOST_LOADING) callMethod(external, "LoadScreenLoaded", {});
  };
  EXPECT_EQ(FEHOST_runfrontend(false), 0);
  EXPECT_EQ(FEHOST_get()->state, FEHOST_MATCH);
  // Passing false puts the return page in the title browser, where true puts the intro page.
  EXPECT_TRUE(contains("create TitleBrowser /game/fe\\zyv\\html\\return.html"));
  EXPECT_TRUE(contains("destroy TitleBrowser"));
  EXPECT_TRUE(contains("create Load1Browser /game/fe\\zyv\\html\\loadingKeyPlayers.html"));
  EXPECT_TRUE(contains("create Load2Browser /game/fe\\zyv\\html\\loadingGameBreaker.html"));
  // The browser host is gone before the match begins, while the front end object itself lives on
  // with its state.
  EXPECT_EQ(journal.back(), "release browser host");
  EXPECT_EQ(FEHOST_get()->pageWindow, nullptr);
  EXPECT_EQ(cursorCount(), -1);
}

TEST_F(FrontEnd, EveryAnnouncedLoadPageMustReportBeforeTheMatchStarts) {
  struct Row {
    int gameMode;
    int reportsNeeded;
  };
  // With game type 0, mode 0 announces two load pages and mode 9 only one.
  const Row rows[] = {{0, 2}, {9, 1}};
  for (const Row& row : rows) {
    g_GameSetup.data.gameMode = static_cast<uint8_t>(row.gameMode);
    static int reports;
    // A static is used by the script without a capture, but it keeps its value between rows and
    // must be set back.
    reports = 0;
    pages = [](IDispatch* external, int state) {
      if (state == FEHOST_TITLE) openMenu(external);
      if (state == FEHOST_MAIN_MENU) executeGame(external);
      if (state == FEHOST_LOADING) {
        // One report is made per pass. If the first were enough to start the match, mode 0 would
        // end with 1 instead of 2.
        ++reports;
        callMethod(external, "LoadScreenLoaded", {});
      }
    };
    EXPECT_EQ(FEHOST_runfrontend(true), 0);
    EXPECT_EQ(reports, row.reportsNeeded) << row.gameMode;
    EXPECT_EQ(FEHOST_get()->state, FEHOST_MATCH);
  }
}

TEST_F(FrontEnd, TheMainMenuShowsTheCursorAndFocusesThePage) {
  static int countInMenu;
  static host::Window* pageInTitle;
  static host::Window* pageInMenu;
  // A value the test does not expect from the cursor, so a menu that was never reached shows up as
  // 99.
  countInMenu = 99;
  pages = [](IDispatch* external, int state) {
    if (state == FEHOST_TITLE) {
      pageInTitle = FEHOST_get()->pageWindow;
      openMenu(external);
    }
    if (state == FEHOST_MAIN_MENU) {
      countInMenu = cursorCount();
      pageInMenu = FEHOST_get()->pageWindow;
      callMethod(external, "Quit", {});
    }
  };
  EXPECT_EQ(FEHOST_runfrontend(true), 1);
  // The cursor is shown at a count of 0 and hidden at -1.
  EXPECT_EQ(countInMenu, 0);
  EXPECT_EQ(pageInTitle, kPageWindow);
  EXPECT_EQ(pageInMenu, kPageWindow);
  EXPECT_TRUE(contains("event FrontEndLoaded"));  // fired on the switch to the main browser
}

TEST_F(FrontEnd, TheLoadPagesFollowTheGameTypeAndMode) {
  struct Row {
    int gameType;
    int gameMode;
    int announced;
    std::vector<std::string> created;
  };
  const std::string keyPlayers = "/game/fe\\zyv\\html\\loadingKeyPlayers.html";
  const std::string status = "/game/fe\\zyv\\html\\loadingPlayerStatus.html";
  const std::string breaker = "/game/fe\\zyv\\html\\loadingGameBreaker.html";
  // In these rows the first page is the same whenever there is one. For type 0 the second is the
  // game breaker page, which mode 9 drops. Types 1 and 5 get the player status page instead, even
  // in mode 9, and type 6 gets no page.
  const Row rows[] = {
      {0, 0, 2, {"create Load1Browser " + keyPlayers, "hide Load1Browser", "create Load2Browser " + breaker, "hide Load2Browser"}},
      {0, 5, 2, {"create Load1Browser " + keyPlayers, "hide Load1Browser", "create Load2Browser " + breaker, "hide Load2Browser"}},
      {0, 9, 1, {"create Load1Browser " + keyPlayers, "hide Load1Browser"}},
      {1, 9, 2, {"create Load1Browser " + keyPlayers, "hide Load1Browser", "create Load2Browser " + status, "hide Load2Browser"}},
      {5, 0, 2, {"create Load1Browser " + keyPlayers, "hide Load1Browser", "create Load2Browser " + status, "hide Load2Browser"}},
      {6, 0, 0, {}},
  };
  for (const Row& row : rows) {
    g_GameSetup.data.gameType = static_cast<uint8_t>(row.gameType);
    g_GameSetup.data.gameMode = static_cast<uint8_t>(row.gameMode);
    FEHOST_open(true);
    // The state is set by hand because the loops that would reach it are not run here. The journal
    // is cleared after opening, so that just the load page operations are compared.
    FEHOST_get()->state = FEHOST_LOADING;
    journal.clear();
    FEHOST_showloadpages();
    EXPECT_EQ(journal, row.created) << row.gameType << "/" << row.gameMode;
    // This is the number of reports the loading loop waits for, so it must agree with the pages
    // created.
    EXPECT_EQ(FEHOST_getcontrol()->ExpectedLoadPages(), row.announced) << row.gameType;
    // Capturing also destroys the load browsers. It makes a capture object even for type 6, which
    // has no page to capture.
    FEHOST_captureloadpages();
    ASSERT_NE(CBackgroundCapture::Get(), nullptr);
    // Every load browser made is gone again.
    for (const char* name : {"Load1Browser", "Load2Browser"})
      EXPECT_FALSE(FakeBrowserHost::current->has(name)) << row.gameType << " " << name;
    FEHOST_close();
    CBackgroundCapture::Destroy();
  }
}

TEST_F(FrontEnd, WithoutABrowserHostThePhaseStillRunsItsLoops) {
  CoRegisterClass(host::CLSID_BrowserHost, failToMake);
  static int passes;
  passes = 0;
  // Nothing can act from pages: another caller of the control object quits.
  SYNCTASK_add([](int, int) {
    // The quit waits for pass 50 to show that the loops keep turning without a browser host, and
    // the exact comparison makes it happen once.
    if (++passes == 50 && FEHOST_getcontrol()) FEHOST_getcontrol()->Quit();
    return 0;
  }, -1, 0);
  EXPECT_EQ(FEHOST_runfrontend(true), 1);
  EXPECT_GE(passes, 50);
  // No fake was ever made, so there was nothing to write to the journal.
  EXPECT_TRUE(journal.empty());
}

TEST_F(FrontEnd, ATitleThatCannotBeShownLeavesThePhaseWithoutPages) {
  FakeBrowserHost::failTitle = true;
  FEHOST_open(true);
  // Opening gives the browser host up by itself when the title fails; FEHOST_close has not been
  // called yet. The state stays at the title.
  EXPECT_EQ(journal.back(), "release browser host");
  EXPECT_EQ(FEHOST_get()->state, FEHOST_TITLE);
  EXPECT_EQ(FakeBrowserHost::current, nullptr);
  FEHOST_close();
}

TEST_F(FrontEnd, ANewSongReachesThePagesThroughTheAudioObject) {
  EXPECT_FALSE(FEHOST_songinfochanged("a", "b", "c"));  // no control object, no audio object
  FEHOST_open(true);
  openMenu(FakeBrowserHost::current->external);
  // Opening the menu has already fired FrontEndLoaded, which would otherwise be in the comparison.
  journal.clear();
  EXPECT_TRUE(FEHOST_songinfochanged("Band", "Song", "Album"));
  EXPECT_EQ(journal, std::vector<std::string>{"event SongInfoChanged"});
  FEHOST_close();
  // Closing takes the control object away, so the call reports failure again.
  EXPECT_FALSE(FEHOST_songinfochanged("a", "b", "c"));
}

TEST_F(FrontEnd, TheEventArgumentIsCutToItsBufferAndTheNextTextFollows) {
  // The array is 13 bytes: "first" with its zero takes 6 and "second" with the closing zero takes
  // 7. The first call therefore returns packed + 6 and the second packed + 13, one past the end.
  const char packed[] = "first\0second";
  const char* next = FEHOST_seteventarg(packed);
  EXPECT_STREQ(FEHOST_eventarg(), "first");
  EXPECT_EQ(next, packed + 6);
  EXPECT_EQ(FEHOST_seteventarg(next), packed + sizeof(packed));
  EXPECT_STREQ(FEHOST_eventarg(), "second");

  std::string longText(3000, 'y');
  // The returned pointer skips the whole text and its zero, 3001 bytes, although the copy keeps
  // only what fits. Otherwise the next text would be read from the middle of this one.
  EXPECT_EQ(FEHOST_seteventarg(longText.c_str()), longText.c_str() + 3001);
  EXPECT_EQ(std::strlen(FEHOST_eventarg()), static_cast<size_t>(FEHOST_EVENTARG_BYTES - 1));
  // A null text empties the buffer.
  EXPECT_EQ(FEHOST_seteventarg(nullptr), nullptr);
  EXPECT_STREQ(FEHOST_eventarg(), "");
}

TEST_F(FrontEnd, TheOnlineComponentsAreHeldFromCreationAndTheirFlagFollows) {
  EXPECT_NE(FEHOST_getobject(), nullptr);
  EXPECT_EQ(FEHOST_get()->onlineService, 1);
  // A second creation is refused while the first object exists.
  EXPECT_FALSE(FEHOST_create());
  FEHOST_destroy();
  EXPECT_EQ(FEHOST_getobject(), nullptr);
  EXPECT_EQ(FEHOST_get(), nullptr);

  // Without the companion the creation still succeeds and only the online flag drops to 0.
  CoRegisterClass(host::CLSID_OnlineCompanion, failToMake);
  ASSERT_TRUE(FEHOST_create());
  EXPECT_EQ(FEHOST_get()->onlineService, 0);
  EXPECT_NE(FEHOST_getobject(), nullptr);
}

// The word file in the game folder of a scratch home.
class FrontEndWords : public FrontEnd {
 protected:
  void SetUp() override {
    // The base sets its own game folder, so it has to run before the scratch folder is written
    // over it.
    FrontEnd::SetUp();
    ASSERT_TRUE(NSMEM_ensureinit());
    std::snprintf(g_Settings.gameFolder, SETTINGS_PATH, "%s/", (home.root / "game").c_str());
    g_Settings.language = 0;
    FILELOC_start();
    // Each member is a table with a single entry, so the tests find its text at index 0.
    auto member = [](const char* name, const char* first) {
      return BigfMember{name, tools::packWords(tools::buildKeyedWords({{"FE_FIRST", first}}))};
    };
    writeArchive(home.root / "game" / "FE" / "local.viv",
                 {member("front.eng", "English"), member("plat.eng", "eng plat"), member("front.ger", "Deutsch"),
                  member("plat.ger", "ger plat")});
  }
  void TearDown() override {
    WORDAPI_destroy();
    FILE_shutdown();
    FrontEnd::TearDown();
    // Checked last, so that errors reported during the shut-down count as well.
    EXPECT_EQ(errors.reports(), "");
  }

  ErrorCapture errors;
};

TEST_F(FrontEndWords, TheFrontEndHoldsItsWordTablesWhileItRuns) {
  APP_startfrontend();
  ASSERT_NE(WORDAPI_get(), nullptr);
  EXPECT_STREQ(WORDAPI_text(0, 0), "English");
  // Table 0 comes from the front member and table 2 from the plat member, both in the language of
  // the settings.
  EXPECT_STREQ(WORDAPI_text(2, 0), "eng plat");
  EXPECT_STREQ(CTaskScheduler::Get()->FirstActive()->name, "TASKSCHEDULER");
  APP_endfrontend();
  EXPECT_EQ(WORDAPI_get(), nullptr);
  // After the tables are gone a lookup gives the placeholder text instead of a null pointer.
  EXPECT_STREQ(WORDAPI_text(0, 0), WORDAPI_MISSING);
  EXPECT_EQ(CTaskScheduler::Get(), nullptr);
}

TEST_F(FrontEndWords, ThePagesSwitchTheLanguage) {
  APP_startfrontend();
  FEHOST_open(true);
  CZYVControl* control = FEHOST_getcontrol();
  // Setting the property does more than store the number: both word tables are reloaded, as the
  // two German texts below show.
  ASSERT_EQ(putProperty(control, "ActiveLanguage", variantInt(2)), S_OK);
  EXPECT_EQ(g_Settings.language, 2);
  EXPECT_STREQ(WORDAPI_text(0, 0), "Deutsch");
  EXPECT_STREQ(WORDAPI_text(2, 0), "ger plat");
  Variant code;
  // The name is written in lower case on purpose: properties are found whatever the case of their
  // letters.
  ASSERT_EQ(getProperty(control, "activelanguage", &code), S_OK);
  EXPECT_EQ(code.lVal, 2);
  FEHOST_close();
  APP_endfrontend();
}

TEST_F(FrontEndWords, AfterTheWholePhaseTheCursorIsHiddenAtMinusOneWhateverItWasBefore) {
  // Three extra raises make sure that the final -1 is reached from any start and is not just one
  // step down from the usual count.
  for (int i = 0; i < 3; ++i) host::displayCursor(true);
  pages = [](IDispatch* external, int state) {
    if (state == FEHOST_TITLE) executeGame(external);
    if (state == FEHOST_LOADING) callMethod(external, "LoadScreenLoaded", {});
  };
  // Mode 9 needs a single report from the load pages.
  g_GameSetup.data.gameMode = 9;
  // True here means that a match follows, the outcome FEHOST_runfrontend reports as 0.
  EXPECT_TRUE(APP_runfrontend(true));
  EXPECT_EQ(cursorCount(), -1);
}

// Components whose last release is written to stderr, which the death test reads.
class ExitRecorder final : public IUnknown {
 public:
  explicit ExitRecorder(const char* name) : name(name) {}
  // Accepts any interface id, which is enough as long as the holder only adds and releases
  // references.
  HRESULT QueryInterface(InterfaceId, void** object) override {
    *object = this;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override {
    if (--refs == 0) std::fprintf(stderr, "[released %s]", name);
    return refs;
  }

 private:
  const char* name;
  uint32_t refs = 1;
};

// The client's and companion's interfaces are only released by the host.
template <const char* Name>
HRESULT makeRecorder(InterfaceId, void** object) {
  *object = new ExitRecorder(Name);
  return S_OK;
}
// These are arrays because a string literal cannot be a template argument, while an object with
// static storage can.
constexpr char kClient[] = "client";
constexpr char kCompanion[] = "companion";

void exitHandlerMark() { std::fprintf(stderr, "[exit handlers]"); }

TEST(FrontEndExit, ComponentsStillHeldAreReleasedOnceAtExitCompanionFirstBrowserHostLast) {
  FreshChildProcesses fresh;
  TempHome home;
  // Neither FEHOST_close nor FEHOST_destroy is called, so ending the process has to release what
  // is still held, after the exit handlers. The pattern is tied to both ends of the output, so a
  // second release or another order fails the test.
  EXPECT_EXIT(
      {
        CoRegisterClass(host::CLSID_OnlineClient, makeRecorder<kClient>);
        CoRegisterClass(host::CLSID_OnlineCompanion, makeRecorder<kCompanion>);
        CoRegisterClass(host::CLSID_BrowserHost, makeFakeBrowserHost);
        FEHOST_create();
        FEHOST_open(true);
        addexithandler(exitHandlerMark);
        FakeBrowserHost::echoRelease = true;
        exitprogram(0);
      },
      testing::ExitedWithCode(0),
      "^\\[exit handlers\\]\\[released companion\\]\\[released client\\]\\[released browser host\\]$");
}

TEST(FrontEndExit, AfterANormalShutDownNothingIsReleasedAtExit) {
  FreshChildProcesses fresh;
  TempHome home;
  // A normal shut-down releases the client before the companion, the reverse of the order at exit.
  // Since nothing may follow the shut-down mark, a repeated release at exit would break the match.
  EXPECT_EXIT(
      {
        CoRegisterClass(host::CLSID_OnlineClient, makeRecorder<kClient>);
        CoRegisterClass(host::CLSID_OnlineCompanion, makeRecorder<kCompanion>);
        FEHOST_create();
        FEHOST_open(true);
        FEHOST_close();
        FEHOST_destroy();
        std::fprintf(stderr, "[shut down]");
        exitprogram(0);
      },
      testing::ExitedWithCode(0), "^\\[released client\\]\\[released companion\\]\\[shut down\\]$");
}

}  // namespace
