/*
 * Drives the scripted browser host through its COM-style interface and checks which calls its
 * pages make on the external object. start picks the script through GELVARO_FRONTEND, creates the
 * host, hands it a FakeExternal and opens the main and title browsers. From then on the pages act
 * while passes pumps the message loop, and what they call lands in the shared calls list, which
 * the tests compare and clear between stages. The event table a page hands over works the other
 * way: openMainMenu sends FrontEndLoaded through it, so passes must run first.
 */
#include "host/components/browser_host.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/com/dispatch.h"
#include "host/components/page_bridge.h"
#include "host/files/file_path.h"
#include "host/window/video.h"
#include "host/window/window.h"
#include "temp_home.h"

namespace {

using namespace host::com;

// Filled by record in the order the calls arrive. start empties it, and a test that clears it
// again looks at just the calls that follow.
std::vector<std::string> calls;

// The pages' external object as the program offers it, recording what the
// pages call: the control object, with its executor server and executor.
class FakeExternal final : public DispatchObject {
 public:
  static FakeExternal* Create() { return new FakeExternal(); }
  // Holds a reference of its own once SetGlobalEventTable has stored a table; the destructor gives
  // it back.
  IDispatch* eventTable = nullptr;
  ~FakeExternal() override {
    if (eventTable) eventTable->Release();
  }

 private:
  FakeExternal();
  static const Member kMembers[];
};

// Returns S_OK so that a member can log and answer in one statement and the page sees its call
// succeed.
HRESULT record(const char* name) {
  calls.push_back(name);
  return S_OK;
}

const DispatchObject::Member FakeExternal::kMembers[] = {
    {"MainLoaded", 1, DISPATCH_METHOD, [](DispatchObject&, uint16_t, const DispParams&, Variant*) { return record("MainLoaded"); }},
    {"TitleComplete", 2, DISPATCH_METHOD, [](DispatchObject&, uint16_t, const DispParams&, Variant*) { return record("TitleComplete"); }},
    {"Quit", 3, DISPATCH_METHOD, [](DispatchObject&, uint16_t, const DispParams&, Variant*) { return record("Quit"); }},
    {"LoadScreenLoaded", 4, DISPATCH_METHOD, [](DispatchObject&, uint16_t, const DispParams&, Variant*) { return record("LoadScreenLoaded"); }},
    {"SetGlobalEventTable", 5, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
       IDispatch* table = nullptr;
       argObject(params, 0, &table);
       auto& external = static_cast<FakeExternal&>(self);
       // The first table is kept; a later one is logged but not stored. The AddRef is needed
       // because openMainMenu uses the table long after this call has returned.
       if (table && !external.eventTable) {
         table->AddRef();
         external.eventTable = table;
       }
       return record("SetGlobalEventTable");
     }},
    // The executor server and the executor are the same object here.
    {"ExecutorServerInterface", 6, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       // Handing out self puts the calls a page makes on the server and on the executor into the
       // same list, so their order can be compared.
       resultObject(result, &self);
       return record("ExecutorServerInterface");
     }},
    {"LoadExecutorInternal", 7, DISPATCH_METHOD,
     [](DispatchObject&, uint16_t, const DispParams& params, Variant*) {
       // Starting at -1 keeps a type that was not filled in from being logged as 0.
       int32_t type = -1;
       argInt(params, 0, &type);
       return record(type == 0 ? "LoadExecutorInternal(0)" : "LoadExecutorInternal(?)");
     }},
    {"ExecutorDispatch", 8, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       resultObject(result, &self);
       return record("ExecutorDispatch");
     }},
    {"ExecuteGame", 9, DISPATCH_METHOD, [](DispatchObject&, uint16_t, const DispParams&, Variant*) { return record("ExecuteGame"); }},
};

// Defined below the table because std::size needs the array's length, which the declaration in the
// class leaves open.
FakeExternal::FakeExternal() : DispatchObject(IID_IDispatch, kMembers, std::size(kMembers)) {}

// The message loop's passes, in which the scripted pages act.
void passes(int count) {
  host::WindowMessage message;
  // The message and the result are ignored; the tests want the work done inside peekMessage.
  for (int i = 0; i < count; ++i) host::peekMessage(&message);
}

class ScriptedBrowsers : public ::testing::Test {
 protected:
  // The script name is in the environment before the host is created, and the final 1 of setenv
  // lets a second start in the same test replace the first name. The main browser starts hidden
  // and the title shown, which openMainMenu later turns round. A failing ASSERT leaves this
  // helper, not the test that called it.
  void start(const char* script) {
    calls.clear();
    setenv("GELVARO_FRONTEND", script, 1);
    void* object = nullptr;
    ASSERT_EQ(host::createScriptedBrowserHost(host::IID_IBrowserHost, &object), S_OK);
    browsers = static_cast<host::IBrowserHost*>(object);
    external = FakeExternal::Create();
    browsers->SetExternal(external);
    ASSERT_EQ(create(u"MainBrowser"), S_OK);
    ASSERT_EQ(show(u"MainBrowser", false), S_OK);
    ASSERT_EQ(create(u"TitleBrowser"), S_OK);
    ASSERT_EQ(show(u"TitleBrowser", true), S_OK);
  }
  void TearDown() override {
    // The null checks cover a start that stopped early and a test that ran TearDown by hand and
    // cleared both pointers. Shutdown comes before the host's Release, and the test's own
    // reference to the external object goes last.
    if (browsers) {
      browsers->Shutdown();
      browsers->Release();
    }
    if (external) external->Release();
  }

  HRESULT create(const char16_t* name) {
    BSTR wide = SysAllocString(name);
    BSTR address = SysAllocString(u"/game/fe\\zyv\\html\\page.html");
    // The result is held so that both strings can be freed before returning, whatever the outcome.
    // The browser gets no parent window here.
    HRESULT result = browsers->CreateBrowser(wide, address, nullptr, 0, 0, 800, 600);
    SysFreeString(address);
    SysFreeString(wide);
    return result;
  }
  HRESULT show(const char16_t* name, bool visible) {
    BSTR wide = SysAllocString(name);
    HRESULT result = browsers->ShowBrowser(wide, visible ? 1 : 0);
    SysFreeString(wide);
    return result;
  }
  HRESULT destroy(const char16_t* name) {
    BSTR wide = SysAllocString(name);
    HRESULT result = browsers->DestroyBrowser(wide);
    SysFreeString(wide);
    return result;
  }
  // What the host does when the main menu opens.
  void openMainMenu() {
    show(u"TitleBrowser", false);
    show(u"MainBrowser", true);
    destroy(u"TitleBrowser");
    // Holds once a page has handed over its table, so call passes between start and this. A
    // failure ends this helper and the test goes on.
    ASSERT_NE(external->eventTable, nullptr);
    ASSERT_EQ(callMethod(external->eventTable, "FrontEndLoaded", {}), S_OK);
  }

  host::IBrowserHost* browsers = nullptr;
  FakeExternal* external = nullptr;
};

TEST_F(ScriptedBrowsers, TheMatchScriptLoadsTheMenuStartsTheGameAndReportsEachLoadPage) {
  start("match");
  passes(5);
  // The script goes no further by itself: the executor calls appear after openMainMenu has sent
  // its event.
  EXPECT_EQ(calls, (std::vector<std::string>{"SetGlobalEventTable", "MainLoaded", "TitleComplete"}));
  calls.clear();
  openMainMenu();
  passes(5);
  EXPECT_EQ(calls, (std::vector<std::string>{"ExecutorServerInterface", "LoadExecutorInternal(0)",
                                             "ExecutorDispatch", "ExecuteGame"}));
  calls.clear();
  ASSERT_EQ(create(u"Load1Browser"), S_OK);
  ASSERT_EQ(create(u"Load2Browser"), S_OK);
  passes(1);
  // One pass reports one load page although two are open. The list is not cleared afterwards, so
  // the two entries below are this one and the second page's, and the remaining passes add
  // nothing.
  EXPECT_EQ(calls, std::vector<std::string>{"LoadScreenLoaded"});
  passes(5);
  EXPECT_EQ(calls, (std::vector<std::string>{"LoadScreenLoaded", "LoadScreenLoaded"}));
}

TEST_F(ScriptedBrowsers, TheQuitScriptsQuitFromTheMenuOrFromTheTitle) {
  start("quit");
  passes(5);
  openMainMenu();
  passes(5);
  EXPECT_EQ(calls, (std::vector<std::string>{"SetGlobalEventTable", "MainLoaded", "TitleComplete", "Quit"}));
  // Run by hand to end the first host before a second start. The pointers are then cleared, or the
  // fixture's own TearDown would release the old objects again if start failed early.
  TearDown();
  browsers = nullptr;
  external = nullptr;

  start("quit-title");
  passes(5);
  // No TitleComplete this time: this script quits while the title is still up, without
  // openMainMenu.
  EXPECT_EQ(calls, (std::vector<std::string>{"SetGlobalEventTable", "MainLoaded", "Quit"}));
}

TEST_F(ScriptedBrowsers, BrowsersAreKnownByNameAndHaveNoWindow) {
  start("match");
  EXPECT_EQ(create(u"MainBrowser"), E_FAIL);
  EXPECT_EQ(browsers->CreateBrowser(nullptr, nullptr, nullptr, 0, 0, 1, 1), E_INVALIDARG);
  // A made-up non-null pointer that is never dereferenced. Finding nullptr afterwards proves that
  // BrowserWindow wrote its answer instead of leaving the variable alone.
  host::Window* window = reinterpret_cast<host::Window*>(1);
  BSTR name = SysAllocString(u"TitleBrowser");
  EXPECT_EQ(browsers->BrowserWindow(name, &window), S_OK);
  EXPECT_EQ(window, nullptr);
  SysFreeString(name);
  EXPECT_EQ(show(u"Nowhere", true), E_INVALIDARG);
  EXPECT_EQ(destroy(u"Nowhere"), E_INVALIDARG);
  EXPECT_EQ(browsers->Unused(), E_NOTIMPL);
  // After shut-down the pages are gone and nothing is called.
  browsers->Shutdown();
  calls.clear();
  passes(5);
  EXPECT_TRUE(calls.empty());
  // The one reference left is the test's own, which TearDown releases; those taken by the host and
  // its pages have been given back.
  EXPECT_EQ(external->RefCount(), 1u);
}

TEST_F(ScriptedBrowsers, ALoadingPageShowsTheLoadingPictureInTheWindowItCovers) {
  TempHome home;
  std::filesystem::create_directories(home.root / "game" / "fe" / "zyv");
  // A binary PPM of 2 by 1 pixels, three bytes each: 10 20 30 and F0 E0 D0 come back below as
  // 0x102030 and 0xF0E0D0. The stream is a temporary, so the file is closed at the end of the
  // statement.
  std::ofstream(home.root / "game" / "fe" / "zyv" / "loading.ppm", std::ios::binary)
      << "P6\n2 1\n255\n" << std::string("\x10\x20\x30\xF0\xE0\xD0", 6);
  host::setPathRoots((home.root / "game").string(), "", "");
  host::Window* parent = host::createWindow("pages", 0, 0, 64, 48, false, nullptr);
  ASSERT_NE(parent, nullptr);
  start("match");
  // Lets the pages opened by start make their own calls first, so that the single pass below shows
  // the loading page's report alone.
  passes(5);
  BSTR name = SysAllocString(u"Load1Browser");
  BSTR address = SysAllocString(u"/game/fe\\zyv\\html\\loadingKeyPlayers.html");
  ASSERT_EQ(browsers->CreateBrowser(name, address, parent, 0, 0, 64, 48), S_OK);
  host::Window* window = nullptr;
  EXPECT_EQ(browsers->BrowserWindow(name, &window), S_OK);
  EXPECT_EQ(window, parent) << "a loading page has no window of its own";
  std::vector<uint32_t> kept;
  int width = 0, height = 0;
  EXPECT_FALSE(host::lastPresentedFrame(parent, &kept, &width, &height)) << "not before the page loads";
  calls.clear();
  passes(1);
  EXPECT_EQ(calls, std::vector<std::string>{"LoadScreenLoaded"});
  ASSERT_TRUE(host::lastPresentedFrame(parent, &kept, &width, &height));
  // The frame has the picture's own size, 2 by 1, not the 64 by 48 of the window.
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 1);
  EXPECT_EQ(kept, (std::vector<uint32_t>{0x102030, 0xF0E0D0}));
  SysFreeString(address);
  SysFreeString(name);
  host::destroyWindow(parent);
  host::stopVideo();
  // The path roots are set by a free function and would outlast the test, still naming the
  // temporary folder.
  host::setPathRoots("", "", "");
}

TEST_F(ScriptedBrowsers, DestroyingFindsTheBrowserAsTheOtherCallsDo) {
  start("match");
  ASSERT_EQ(create(u""), S_OK);
  EXPECT_EQ(browsers->DestroyBrowser(nullptr), E_INVALIDARG) << "no name names no browser";
  EXPECT_EQ(show(u"", true), S_OK);
  EXPECT_EQ(destroy(u""), S_OK);
  // After a destroy the name is unknown again and gets the same answer as one that was never
  // created.
  EXPECT_EQ(show(u"", true), E_INVALIDARG);
}

}  // namespace

namespace {

// Stands outside the tests so that a log function without captures can reach it.
std::vector<std::string> logged;

TEST_F(ScriptedBrowsers, APageScriptSendsItsRequestsOneAPassThenQuits) {
  TempHome home;
  {
    // The inner block closes the file, so its text is written out before the host reads it.
    std::ofstream script(home.root / "game" / "page.json");
    // Of these five lines three are requests: the comment and the blank line are skipped, and one
    // request ends in CR LF to show that both line ends are taken.
    script << "# a comment\n"
           << "{\"op\":\"call\",\"handle\":1,\"name\":\"MainLoaded\"}\r\n"
           << "\n"
           << "{\"op\":\"call\",\"handle\":1,\"name\":\"NoSuchMember\"}\n"
           << "{\"op\":\"get\",\"handle\":1,\"name\":\"ExecutorDispatch\"}\n";
  }
  logged.clear();
  host::setComponentLog([](const char* line) { logged.push_back(line); });
  start("script:page.json");
  passes(5);
  calls.clear();
  openMainMenu();
  passes(1);
  // One pass sends one request, so the other two are still to come.
  EXPECT_EQ(calls, std::vector<std::string>{"MainLoaded"});
  passes(10);
  EXPECT_EQ(calls, (std::vector<std::string>{"MainLoaded", "ExecutorDispatch", "Quit"}));
  // One entry for the first request, two for the refused one, one for the get and one for the end
  // of the script.
  ASSERT_EQ(logged.size(), 5u);
  EXPECT_EQ(logged[0], "page script: {\"op\":\"call\",\"handle\":1,\"name\":\"MainLoaded\"}\n  -> "
                       "{\"hresult\":0,\"result\":null}\n");
  // A refused request is said twice: by the bridge, then with the script's line.
  EXPECT_EQ(logged[1], "PageBridge::Handle - refused: the object has no member NoSuchMember\n");
  EXPECT_NE(logged[2].find("{\"error\":\"the object has no member NoSuchMember\"}"), std::string::npos);
  EXPECT_NE(logged[3].find("{\"handle\":1}"), std::string::npos);  // the fake is its own executor
  EXPECT_EQ(logged[4], "page script: done\n");
  // The log function is shared by later tests, which must not go on writing into this list.
  host::setComponentLog(nullptr);
}

TEST_F(ScriptedBrowsers, AMissingPageScriptOnlyQuits) {
  TempHome home;
  logged.clear();
  host::setComponentLog([](const char* line) { logged.push_back(line); });
  start("script:../missing.json");
  passes(5);
  calls.clear();
  openMainMenu();
  passes(5);
  EXPECT_EQ(calls, std::vector<std::string>{"Quit"});
  ASSERT_FALSE(logged.empty());
  // rfind from position 0 tests for a prefix, so the path that may follow in the message does not
  // matter.
  EXPECT_EQ(logged[0].rfind("readPageScript - cannot open", 0), 0u);
  host::setComponentLog(nullptr);
}

}  // namespace
