/*
 * Drives the control by member name, as a page's script would, and checks what comes back to the
 * pages and what happens to the front-end host's state. The fixture creates the host first and the
 * control on top of it. Recording page objects are handed to the control as event tables or
 * callbacks, and they write what they receive into one shared log, whose order shows who was told
 * and when. Because these pages are locals of a test, the control has to drop its references to
 * them before the test returns; their reference counts are checked for the same reason.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "audio/song_info.h"
#include "automation/zyv_audio.h"
#include "automation/zyv_control.h"
#include "automation/zyv_device.h"
#include "automation/zyv_executor.h"
#include "cmn/gameinterface/executor_manager.h"
#include "host/com/dispatch.h"
#include "host/input/scripted_input.h"
#include "platform/memory/heap.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/app/frontend.h"
#include "temp_home.h"

namespace {

using namespace host::com;

// A page object: every call and property write is recorded as "<page>.<name>".
class Page final : public IDispatch {
 public:
  // The log is borrowed, so several pages can write to the same one, and the prefix tells their
  // entries apart. A function's position in the list becomes its dispatch id.
  Page(std::vector<std::string>* log, std::string prefix, std::vector<std::string> functions)
      : log(log), prefix(std::move(prefix)), functions(std::move(functions)) {}

  // A successful query hands out a counted reference, which the caller must release.
  HRESULT QueryInterface(InterfaceId id, void** object) override {
    if (id != IID_IUnknown && id != IID_IDispatch) return E_NOINTERFACE;
    *object = this;
    AddRef();
    return S_OK;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }  // lives on the test's stack
  HRESULT GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return S_OK;
  }
  HRESULT GetTypeInfo(uint32_t, LCID, void**) override { return E_NOTIMPL; }
  // Only the first name is looked up, and its index is the id. An event that the page does not
  // list ends in DISP_E_UNKNOWNNAME, which is how a page declines it.
  HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t, LCID, DISPID* ids) override {
    for (size_t i = 0; i < functions.size(); ++i) {
      if (namesEqual(names[0], functions[i].c_str())) {
        ids[0] = static_cast<DISPID>(i);
        return S_OK;
      }
    }
    ids[0] = DISPID_UNKNOWN;
    return DISP_E_UNKNOWNNAME;
  }
  // The id indexes functions directly, so it must be one that GetIDsOfNames gave out.
  HRESULT Invoke(DISPID id, LCID, uint16_t flags, const DispParams* params, Variant*) override {
    std::string entry = prefix + "." + functions[static_cast<size_t>(id)];
    // One text argument is logged in brackets and one integer after an equals sign; with any other
    // arguments only the name is logged. Writing 1 to keyboard thus gives "put
    // devices.keyboard=1".
    if (params && params->count == 1 && params->args[0].vt == VT_BSTR) {
      char text[128];
      WideToAnsi(params->args[0].bstrVal, SysStringLen(params->args[0].bstrVal), text, sizeof(text));
      entry += std::string("(") + text + ")";
    } else if (params && params->count == 1 && params->args[0].vt == VT_I4) {
      entry += "=" + std::to_string(params->args[0].lVal);
    }
    if (flags & DISPATCH_PROPERTYPUT) entry = "put " + entry;
    log->push_back(entry);
    return S_OK;
  }

  // Starts at 1 for the test itself, so 2 means that one other holder exists and 1 that the page
  // has been let go.
  uint32_t refs = 1;

 private:
  std::vector<std::string>* log;
  std::string prefix;
  std::vector<std::string> functions;
};

class Automation : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(FEHOST_create());
    // Tests begin at the title; those that need another state set it themselves.
    FEHOST_get()->state = FEHOST_TITLE;
    control = CZYVControl::Create();
    ASSERT_NE(control, nullptr);
  }
  void TearDown() override {
    // A test that releases the control itself sets the pointer to null. The control goes before
    // the host it was created on.
    if (control) control->Release();
    FEHOST_destroy();
  }
  int state() const { return FEHOST_get()->state; }
  HRESULT call(const char* name, std::initializer_list<Variant> args = {}, Variant* result = nullptr) {
    return callMethod(control, name, args, result);
  }

  TempHome home;
  CZYVControl* control = nullptr;
  // Belongs to the fixture, so it outlives the pages that point to it.
  std::vector<std::string> log;
};

TEST_F(Automation, EventsGoToTheLocalTableFirstAndOnlyOneHandlerRuns) {
  Page global(&log, "global", {"FrontEndLoaded", "SongInfoChanged"});
  Page other(&log, "other", {"FrontEndLoaded"});
  Page local(&log, "local", {"FrontEndLoaded"});
  ASSERT_EQ(call("SetGlobalEventTable", {variantObject(&global)}), S_OK);
  // A second global table is ignored while one is installed.
  ASSERT_EQ(call("SetGlobalEventTable", {variantObject(&other)}), S_OK);
  EXPECT_EQ(global.refs, 2u);
  EXPECT_EQ(other.refs, 1u);
  control->FireEvent("FrontEndLoaded");
  control->FireEvent("SongInfoChanged");
  // The installed table has no such name, so this leaves no entry in the log.
  control->FireEvent("NoSuchEvent");
  ASSERT_EQ(call("SetLocalEventTable", {variantObject(&local)}), S_OK);
  control->FireEvent("FrontEndLoaded");
  // The local table does not know this event, so it falls through to the global one, while
  // FrontEndLoaded stopped at the local table.
  control->FireEvent("SongInfoChanged");
  EXPECT_EQ(log, (std::vector<std::string>{"global.FrontEndLoaded", "global.SongInfoChanged",
                                           "local.FrontEndLoaded", "global.SongInfoChanged"}));

  // Removing the table frees the place, so the page ignored before can now be installed and its
  // count rises to 2.
  ASSERT_EQ(call("RemoveGlobalEventTable"), S_OK);
  EXPECT_EQ(global.refs, 1u);
  ASSERT_EQ(call("SetGlobalEventTable", {variantObject(&other)}), S_OK);
  EXPECT_EQ(other.refs, 2u);
  // Drops the global and the local table together, which brings both counts back to 1 before the
  // pages go out of scope.
  control->ReleaseHeldObject();
  EXPECT_EQ(other.refs, 1u);
  EXPECT_EQ(local.refs, 1u);
}

TEST_F(Automation, AfterQuitNoEventReachesThePages) {
  Page global(&log, "global", {"FrontEndLoaded"});
  call("SetGlobalEventTable", {variantObject(&global)});
  CGameExecutorManager::CreateInstance();
  // Gives Quit an executor to remove; without it the null check below would prove nothing.
  CGameExecutorManager::Get()->CreateExecutor(0);
  ASSERT_EQ(call("Quit"), S_OK);
  EXPECT_EQ(state(), FEHOST_QUIT);
  EXPECT_EQ(CGameExecutorManager::Get()->GetExecutor(), nullptr);  // the game state is restored
  // The event is fired through the control and through the host, as both routes have to stay
  // silent after Quit.
  control->FireEvent("FrontEndLoaded");
  FEHOST_fireevent("FrontEndLoaded");
  EXPECT_TRUE(log.empty());
  CGameExecutorManager::DestroyInstance();
  control->ReleaseHeldObject();
}

TEST_F(Automation, TheTitleAndTheMainPageTogetherOpenTheMainMenu) {
  Page global(&log, "global", {"FrontEndLoaded"});
  call("SetGlobalEventTable", {variantObject(&global)});
  // The title alone changes nothing: the state stays, sound effects remain off and the main page
  // does not count as loaded.
  ASSERT_EQ(call("TitleComplete"), S_OK);
  EXPECT_EQ(state(), FEHOST_TITLE);
  EXPECT_FALSE(control->Audio()->SoundEffectsEnabled());
  Variant loaded;
  ASSERT_EQ(call("IsMainLoaded", {}, &loaded), S_OK);
  EXPECT_EQ(loaded.lVal, 0);
  // The second of the two opens the menu without telling the pages.
  ASSERT_EQ(call("MainLoaded"), S_OK);
  EXPECT_EQ(state(), FEHOST_MAIN_MENU);
  EXPECT_TRUE(control->Audio()->SoundEffectsEnabled());
  EXPECT_TRUE(log.empty());
  // A main page loading again in the menu is told.
  ASSERT_EQ(call("MainLoaded"), S_OK);
  EXPECT_EQ(log, std::vector<std::string>{"global.FrontEndLoaded"});
  // The flag reads 0 again, because a main page reported inside the menu is not waiting for a
  // title.
  call("IsMainLoaded", {}, &loaded);
  EXPECT_EQ(loaded.lVal, 0);
  control->ReleaseHeldObject();
}

TEST_F(Automation, MainLoadedFirstWaitsForTheTitle) {
  ASSERT_EQ(call("MainLoaded"), S_OK);
  EXPECT_EQ(state(), FEHOST_TITLE);
  Variant loaded;
  // Here the flag is 1: the page has reported and is waiting for TitleComplete, which then opens
  // the menu.
  call("IsMainLoaded", {}, &loaded);
  EXPECT_EQ(loaded.lVal, 1);
  ASSERT_EQ(call("TitleComplete"), S_OK);
  EXPECT_EQ(state(), FEHOST_MAIN_MENU);
}

TEST_F(Automation, TheAnnouncedLoadPagesMustAllReport) {
  FEHOST_get()->state = FEHOST_LOADING;
  control->SetExpectedLoadPages(2);
  // With two pages announced, the first report leaves the state at loading and the second starts
  // the match. A third changes nothing.
  const int expected[] = {FEHOST_LOADING, FEHOST_MATCH, FEHOST_MATCH};
  for (int report : expected) {
    ASSERT_EQ(call("LoadScreenLoaded"), S_OK);
    EXPECT_EQ(state(), report);
  }
  // Announcing a number also restarts the count, which would otherwise still include the reports
  // above.
  control->SetExpectedLoadPages(1);
  EXPECT_EQ(control->LoadedLoadPages(), 0);
}

TEST_F(Automation, ExecuteGameRaisesToLoadingButNeverLowers) {
  Variant server;
  ASSERT_EQ(getProperty(control, "ExecutorServerInterface", &server), S_OK);
  ASSERT_EQ(server.vt, VT_DISPATCH);
  Variant executor;
  ASSERT_EQ(getProperty(server.pdispVal, "ExecutorDispatch", &executor), S_OK);
  // The property succeeds even without an executor, so a caller has to test the pointer and not
  // just the result code.
  EXPECT_EQ(executor.pdispVal, nullptr);
  EXPECT_EQ(callMethod(server.pdispVal, "LoadExecutor", {variantInt(0)}), E_NOTIMPL);
  ASSERT_EQ(callMethod(server.pdispVal, "LoadExecutorInternal", {variantInt(0)}), S_OK);
  ASSERT_EQ(getProperty(server.pdispVal, "ExecutorDispatch", &executor), S_OK);
  ASSERT_NE(executor.pdispVal, nullptr);

  struct Row {
    int before;
    int after;
  };
  // Title and main menu move on to loading, whereas a running match or a quit must not be pulled
  // back to it.
  const Row rows[] = {{FEHOST_TITLE, FEHOST_LOADING}, {FEHOST_MAIN_MENU, FEHOST_LOADING},
                      {FEHOST_MATCH, FEHOST_MATCH}, {FEHOST_QUIT, FEHOST_QUIT}};
  for (const Row& row : rows) {
    FEHOST_get()->state = row.before;
    Variant none;
    VariantInit(&none);
    ASSERT_EQ(callMethod(executor.pdispVal, "ExecuteGame", {none, none}), S_OK);
    EXPECT_EQ(state(), row.after) << row.before;
  }
  // Gives back the reference that the property read took, before the variable is used for the next
  // read.
  VariantClear(&executor);

  // Another executor type leaves none.
  callMethod(server.pdispVal, "LoadExecutorInternal", {variantInt(1)});
  ASSERT_EQ(getProperty(server.pdispVal, "ExecutorDispatch", &executor), S_OK);
  EXPECT_EQ(executor.pdispVal, nullptr);
  VariantClear(&server);
}

TEST_F(Automation, TheBrowserStateIsTheHostsEventArgumentCutToItsBuffer) {
  BSTR text = AnsiToWide("page=roster;team=\xe9t\xe9");
  ASSERT_EQ(putProperty(control, "BrowserState", variantText(text)), S_OK);
  // Freed before the host's text is checked, so the property must have copied it. The \xe9
  // characters show that letters outside ASCII survive the way to wide text and back.
  SysFreeString(text);
  EXPECT_STREQ(FEHOST_eventarg(), "page=roster;team=\xe9t\xe9");
  Variant read;
  // Spelled in lower case on purpose: member names are matched without regard to case.
  ASSERT_EQ(getProperty(control, "browserstate", &read), S_OK);
  char back[64];
  WideToAnsi(read.bstrVal, SysStringLen(read.bstrVal), back, sizeof(back));
  EXPECT_STREQ(back, "page=roster;team=\xe9t\xe9");
  VariantClear(&read);

  std::u16string longText(3000, u'x');
  BSTR wide = SysAllocStringLen(longText.data(), 3000);
  ASSERT_EQ(putProperty(control, "BrowserState", variantText(wide)), S_OK);
  SysFreeString(wide);
  // One byte of the buffer is kept for the terminator, so the 3000 characters are cut to
  // FEHOST_EVENTARG_BYTES - 1.
  EXPECT_EQ(std::string(FEHOST_eventarg()), std::string(FEHOST_EVENTARG_BYTES - 1, 'x'));
}

TEST_F(Automation, MembersOutsideThePagesReachAnswerAsTheirInterfaceSays) {
  Variant result;
  EXPECT_EQ(getProperty(control, "UtilityInterface", &result), E_NOTIMPL);
  EXPECT_EQ(getProperty(control, "CommInterface", &result), E_NOTIMPL);
  EXPECT_EQ(callMethod(control, "DebugPrint", {variantInt(0)}), E_NOTIMPL);
  ASSERT_EQ(call("IsQXSOInstalled", {}, &result), S_OK);
  EXPECT_EQ(result.lVal, FEHOST_get()->onlineService);
  // The answer is read from the host at each call, so a change to the field shows at once.
  FEHOST_get()->onlineService = 0;
  call("IsQXSOInstalled", {}, &result);
  EXPECT_EQ(result.lVal, 0);
  ASSERT_EQ(call("GetVersionNum", {}, &result), S_OK);
  EXPECT_EQ(std::u16string(result.bstrVal), u"version 1.01");
  VariantClear(&result);
  ASSERT_EQ(getProperty(control, "DeviceInterface", &result), S_OK);
  // The cast makes both sides the same base pointer; the property returns the control's own device
  // object, not a new one.
  EXPECT_EQ(result.pdispVal, static_cast<IDispatch*>(control->Device()));
  VariantClear(&result);
}

TEST_F(Automation, ANewSongReachesTheGettersAndTheSongCallback) {
  Page callback(&log, "callback", {"ShowNewSong"});
  Variant audio;
  ASSERT_EQ(getProperty(control, "AudioInterface", &audio), S_OK);
  Variant text;
  ASSERT_EQ(callMethod(audio.pdispVal, "GetSongArtist", {}, &text), S_OK);
  EXPECT_EQ(text.bstrVal, nullptr);  // no song yet
  ASSERT_EQ(callMethod(audio.pdispVal, "SetQXSOSongCallback", {variantObject(&callback)}), S_OK);
  // Setting a callback is also what registers the audio object for song updates.
  EXPECT_EQ(CZYVAudio::Registered(), control->Audio());
  // The song display hands artist, title and album to the getters of those names.
  CSongInfo::SetSongMode(0);
  CSongInfo::Update("The Zambonis", "Ice Time", "Overtime");

  const char* getters[][2] = {{"GetSongArtist", "The Zambonis"}, {"GetSongTitle", "Ice Time"},
                              {"GetSongAlbum", "Overtime"}};
  for (auto& getter : getters) {
    Variant text;
    ASSERT_EQ(callMethod(audio.pdispVal, getter[0], {}, &text), S_OK);
    char back[64];
    WideToAnsi(text.bstrVal, SysStringLen(text.bstrVal), back, sizeof(back));
    EXPECT_STREQ(back, getter[1]);
    VariantClear(&text);
  }
  // The callback gets a single text in the order artist, album, title, unlike the artist, title,
  // album order of Update.
  EXPECT_EQ(log, std::vector<std::string>{"callback.ShowNewSong(The Zambonis::Overtime::Ice Time)"});
  // A callback without ShowNewSong is skipped.
  Page silent(&log, "silent", {"Other"});
  callMethod(audio.pdispVal, "SetQXSOSongCallback", {variantObject(&silent)});
  // Installing another callback releases the previous one.
  EXPECT_EQ(callback.refs, 1u);
  log.clear();
  control->Audio()->NotifySongCallback();
  EXPECT_TRUE(log.empty());
  VariantClear(&audio);
  control->Release();
  // Keeps TearDown from releasing the control a second time. Its destruction has to let go of the
  // callback and clear the registration, which the two checks below confirm.
  control = nullptr;
  EXPECT_EQ(silent.refs, 1u);
  EXPECT_EQ(CZYVAudio::Registered(), nullptr);
}

TEST_F(Automation, TheDeviceListIsWrittenIntoThePageObject) {
  host::ScriptedInputSystem machine;
  // Must be in place before the device list is asked for, since the list is built from this
  // scripted machine.
  host::setInputSystem(&machine);
  machine.addJoystick("Left Pad", {true, false, 2, 8, 1});
  Page devices(&log, "devices", {"keyboard", "joystick1", "joystick1Name"});
  Variant device;
  ASSERT_EQ(getProperty(control, "DeviceInterface", &device), S_OK);
  ASSERT_EQ(callMethod(device.pdispVal, "GetInputDevices", {variantObject(&devices)}), S_OK);
  EXPECT_EQ(log, (std::vector<std::string>{"put devices.keyboard=1", "put devices.joystick1=1",
                                           "put devices.joystick1Name(Left Pad)"}));
  VariantClear(&device);
  // The input devices' handlers only: the heap stays for the other tests of this program.
  removeexithandler(MEM_shutdown);
  // Runs while the scripted machine is still installed, so that the input devices can shut down on
  // it; only then is the local object taken out.
  runexithandlers();
  host::setInputSystem(nullptr);
}

}  // namespace
