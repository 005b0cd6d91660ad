/*
 * Serves the calls that the front end's pages make by name and carries events back to them. A
 * static member table maps each name to a handler, which reads the arguments, calls the method and
 * packs the result. In the other direction FireEvent calls a page function through one of two
 * event tables that the pages install. The object holds one reference to each of its four
 * sub-objects and to each installed table, and releases them in its destructor. The loading
 * reports of the pages collect in flags and a counter until they suffice to raise the host's
 * state, which moves upward only.
 */
#include "automation/zyv_control.h"

#include <iterator>
#include <new>

#include <string>
#include <vector>

#include "automation/credits_text.h"
#include "automation/type_library.h"
#include "automation/zyv_audio.h"
#include "automation/zyv_device.h"
#include "automation/zyv_executor.h"
#include "automation/zyv_league_server.h"
#include "cmn/gameinterface/executor_manager.h"
#include "host/files/file_path.h"
#include "platform/app/frontend.h"
#include "platform/files/bigfile.h"
#include "platform/files/file.h"
#include "platform/files/fileapi.h"
#include "platform/files/fileloc.h"
#include "platform/files/rawfile.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"
#include "platform/settings/registry.h"
#include "platform/settings/settings.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

// Members are numbered from here in the interface's declaration order; a
// property's get and put share the number of the pair's first.
constexpr DISPID kFirstId = 0x60020000;

// The cast is unchecked. It holds because kMembers is private and is given to the CZYVControl
// constructor alone, so a handler from that table runs on a control object.
CZYVControl& control(DispatchObject& self) { return static_cast<CZYVControl&>(self); }

HRESULT answerObject(IDispatch* object, Variant* result) {
  resultObject(result, object);
  return S_OK;
}

// Calls the named page function of a table when the table has it.
bool callPageFunction(IDispatch* table, BSTR name) {
  // No table is a normal case, since a page may not have installed one. The false lets FireEvent
  // go on to the global table.
  if (!table) return false;
  const char16_t* names[1] = {name};
  DISPID id = DISPID_UNKNOWN;
  // A table without the function is no error either; it counts as not handled.
  if (FAILED(table->GetIDsOfNames(names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return false;
  // The handler may remove or replace the table it runs in.
  table->AddRef();
  // The page function gets no arguments and its result is dropped. A handler that fails still
  // counts as called, so the global table is not tried after it.
  DispParams none = {nullptr, 0};
  table->Invoke(id, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, nullptr);
  table->Release();
  return true;
}

// A new string of the UTF-16 text, or null for null.
BSTR copyOf(const std::u16string& text) { return SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size())); }

// For freshly made strings, where null can only mean that the allocation failed. A getter with a
// legitimate null answer, such as get_OnlinGameState, must return before it comes here.
HRESULT answerText(BSTR* out, BSTR text) {
  *out = text;
  return text ? S_OK : E_OUTOFMEMORY;
}

// The ANSI form of a UTF-16 text, cut at 4,095 bytes.
std::string ansiOf(const char16_t* text, uint32_t count) {
  std::vector<char> buffer(4096);
  uint32_t length = WideToAnsi(text, count, buffer.data(), static_cast<uint32_t>(buffer.size()));
  return std::string(buffer.data(), length);
}

// A page may read files of the game and the user folders only: the name must
// translate to a path inside one of them.
bool readablePageFile(const char* name) {
  std::string resolved;
  if (!host::resolvePath(name, &resolved)) return false;
  // The drive is read from the resolved path and not from the name as given, so what decides is
  // where the name leads. A name without a usable path has already been refused above.
  char drive = host::driveLetterOf(resolved);
  return drive == 'C' || drive == 'U';
}

// The whole file as text; false when it cannot be read whole.
bool readTextFile(const char* name, std::string* text) {
  // On a false return the text may already hold a buffer of the file's size with part of the data,
  // so the caller has to clear it, as GetTextFile does.
  int32_t handle = 0;
  if (!FILE_open(name, FILE_READONLY, FILE_CALL_PRIORITY, &handle)) return false;
  int32_t size = FILE_handlesize(handle, FILE_CALL_PRIORITY);
  bool whole = false;
  // A negative size means that the size could not be had. The handle is still closed below.
  if (size >= 0) {
    text->assign(static_cast<size_t>(size), '\0');
    // An empty file is whole without a read. For any other size a short read makes the result
    // false.
    whole = size == 0 || FILE_read(handle, 0, text->data(), size, FILE_CALL_PRIORITY) == size;
  }
  FILE_close(handle, FILE_CALL_PRIORITY);
  return whole;
}

// Shared by the set and remove members of both event tables. With onlyWhenEmpty the first table
// stays: a second Set returns S_OK and changes nothing until the table is removed.
HRESULT installTable(IDispatch** slot, IDispatch* table, bool onlyWhenEmpty) {
  if (onlyWhenEmpty && *slot) return S_OK;
  // The new table is referenced before the old one is released, so putting the same table in again
  // cannot destroy it in between. A null table just empties the slot.
  if (table) table->AddRef();
  if (*slot) (*slot)->Release();
  *slot = table;
  return S_OK;
}

}  // namespace

// A property's put repeats the number of its get and uses up the next one, so BrowserState is +10
// twice and OnlinGameState follows at +12. A new member must keep to this numbering, because
// callers may hold on to the numbers.
const DispatchObject::Member CZYVControl::kMembers[] = {
    {"AudioInterface", kFirstId + 0, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       return answerObject(control(self).audio, result);
     }},
    {"LeagueServerInterface", kFirstId + 1, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       return answerObject(control(self).leagueServer, result);
     }},
    {"ExecutorServerInterface", kFirstId + 2, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       return answerObject(control(self).executorServer, result);
     }},
    {"DeviceInterface", kFirstId + 3, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       return answerObject(control(self).device, result);
     }},
    {"UtilityInterface", kFirstId + 4, DISPATCH_PROPERTYGET, notImplemented},
    {"CommInterface", kFirstId + 5, DISPATCH_PROPERTYGET, notImplemented},
    {"SetGlobalEventTable", kFirstId + 6, DISPATCH_METHOD, memberHandler<&CZYVControl::SetGlobalEventTable>},
    {"RemoveGlobalEventTable", kFirstId + 7, DISPATCH_METHOD,
     memberHandler<&CZYVControl::RemoveGlobalEventTable>},
    {"SetLocalEventTable", kFirstId + 8, DISPATCH_METHOD, memberHandler<&CZYVControl::SetLocalEventTable>},
    {"RemoveLocalEventTable", kFirstId + 9, DISPATCH_METHOD, memberHandler<&CZYVControl::RemoveLocalEventTable>},
    {"BrowserState", kFirstId + 10, DISPATCH_PROPERTYGET, memberHandler<&CZYVControl::get_BrowserState>},
    {"BrowserState", kFirstId + 10, DISPATCH_PROPERTYPUT, memberHandler<&CZYVControl::put_BrowserState>},
    {"OnlinGameState", kFirstId + 12, DISPATCH_PROPERTYGET, memberHandler<&CZYVControl::get_OnlinGameState>},
    {"OnlinGameState", kFirstId + 12, DISPATCH_PROPERTYPUT, memberHandler<&CZYVControl::put_OnlinGameState>},
    {"LoadBrowserSkin", kFirstId + 14, DISPATCH_METHOD, memberHandler<&CZYVControl::LoadBrowserSkin>},
    {"SaveBrowserSkin", kFirstId + 15, DISPATCH_METHOD, memberHandler<&CZYVControl::SaveBrowserSkin>},
    {"ActiveLanguage", kFirstId + 16, DISPATCH_PROPERTYGET, memberHandler<&CZYVControl::get_ActiveLanguage>},
    {"ActiveLanguage", kFirstId + 16, DISPATCH_PROPERTYPUT, memberHandler<&CZYVControl::put_ActiveLanguage>},
    {"GetLocalizedText", kFirstId + 18, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
       int32_t numbers[3] = {};
       // The numbers arrive as textMap, textID and upper. All three are required: the first one
       // that cannot be read ends the call with its own error.
       for (uint32_t n = 0; n < 3; ++n) {
         HRESULT read = argInt(params, n, &numbers[n]);
         if (FAILED(read)) return read;
       }
       BSTR text = nullptr;
       HRESULT status = control(self).GetLocalizedText(numbers[0], numbers[1], numbers[2], &text);
       // The result is filled on success only; after a failure the caller sees just the status.
       if (SUCCEEDED(status)) resultText(result, text);
       return status;
     }},
    {"RestoreGameState", kFirstId + 19, DISPATCH_METHOD, memberHandler<&CZYVControl::RestoreGameState>},
    {"Quit", kFirstId + 20, DISPATCH_METHOD, memberHandler<&CZYVControl::Quit>},
    {"DebugPrint", kFirstId + 21, DISPATCH_METHOD, notImplemented},
    {"TitleComplete", kFirstId + 22, DISPATCH_METHOD, memberHandler<&CZYVControl::TitleComplete>},
    {"MainLoaded", kFirstId + 23, DISPATCH_METHOD, memberHandler<&CZYVControl::MainLoaded>},
    {"LoadScreenLoaded", kFirstId + 24, DISPATCH_METHOD, memberHandler<&CZYVControl::LoadScreenLoaded>},
    {"GetCreditsText", kFirstId + 25, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
       int32_t area = 0;
       HRESULT read = argInt(params, 0, &area);
       if (FAILED(read)) return read;
       BSTR text = nullptr;
       HRESULT status = control(self).GetCreditsText(area, &text);
       if (SUCCEEDED(status)) resultText(result, text);
       return status;
     }},
    {"GetVersionNum", kFirstId + 26, DISPATCH_METHOD,
     [](DispatchObject&, uint16_t, const DispParams&, Variant* result) {
       BSTR text = AnsiToWide("version 1.01");
       if (!text) return E_OUTOFMEMORY;
       resultText(result, text);
       return S_OK;
     }},
    {"GetUserDirectory", kFirstId + 27, DISPATCH_METHOD, memberHandler<&CZYVControl::GetUserDirectory>},
    {"GetTextFile", kFirstId + 28, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
       BSTR name = nullptr;
       HRESULT read = argText(params, 0, &name);
       if (FAILED(read)) return read;
       BSTR text = nullptr;
       // A file that is missing or refused is still a success with an empty text, so the error
       // path here is for failures such as running out of memory.
       HRESULT status = control(self).GetTextFile(name, &text);
       if (SUCCEEDED(status)) resultText(result, text);
       return status;
     }},
    {"IsDebug", kFirstId + 29, DISPATCH_METHOD,
     [](DispatchObject&, uint16_t, const DispParams&, Variant* result) {
       resultInt(result, 0);
       return S_OK;
     }},
    {"IsMainLoaded", kFirstId + 30, DISPATCH_METHOD, memberHandler<&CZYVControl::IsMainLoaded>},
    {"IsQXSOInstalled", kFirstId + 31, DISPATCH_METHOD, memberHandler<&CZYVControl::IsQXSOInstalled>},
};

CZYVControl::CZYVControl() : DispatchObject(IID_IZYVControl, kMembers, std::size(kMembers)) {}

// Each pointer is tested because Create also releases an object for which some of the sub-objects
// could not be made.
CZYVControl::~CZYVControl() {
  if (audio) audio->Release();
  if (leagueServer) leagueServer->Release();
  if (executorServer) executorServer->Release();
  if (device) device->Release();
  if (globalEvents) globalEvents->Release();
  if (localEvents) localEvents->Release();
}

CZYVControl* CZYVControl::Create() {
  auto* made = new (std::nothrow) CZYVControl();
  if (!made) return nullptr;
  made->audio = CZYVAudio::Create();
  made->leagueServer = CZYVLeagueServer::Create();
  made->executorServer = CZYVExecutorServer::Create();
  made->device = CZYVDevice::Create();
  // All four are tried before the check. If one is missing, releasing the control runs the
  // destructor, which frees those that were made, so no half-built control gets out.
  if (!made->audio || !made->leagueServer || !made->executorServer || !made->device) {
    made->Release();
    return nullptr;
  }
#ifndef NDEBUG
  // Debug builds only, and only after all four sub-objects exist, since the check dereferences
  // each of them. Its result is not used: a mismatch is printed and the object is returned all the
  // same.
  AUTOMATION_checktypelibrary(*made);
#endif
  return made;
}

// The local table hides the global one function by function. If both have the name, only the local
// function runs; if the local table lacks it, the global one gets its chance.
void CZYVControl::FireEvent(const char* name) {
  if (quitting || !name) return;
  // One converted name serves both lookups and is freed once after them.
  BSTR wide = AnsiToWide(name);
  if (!wide) return;
  if (!callPageFunction(localEvents, wide)) callPageFunction(globalEvents, wide);
  SysFreeString(wide);
}

// The counter restarts with the new count, so reports from an earlier set of pages don't count
// towards it. With a count of 2, the second LoadScreenLoaded after this call raises the state.
void CZYVControl::SetExpectedLoadPages(int32_t count) {
  expectedLoadPages = count;
  loadedLoadPages = 0;
}

void CZYVControl::ReleaseHeldObject() {
  RemoveLocalEventTable();
  RemoveGlobalEventTable();
}

// The true keeps a table that is already there, so a page that wants to install another must call
// RemoveGlobalEventTable first.
HRESULT CZYVControl::SetGlobalEventTable(IDispatch* table) { return installTable(&globalEvents, table, true); }

HRESULT CZYVControl::RemoveGlobalEventTable() { return installTable(&globalEvents, nullptr, false); }

HRESULT CZYVControl::SetLocalEventTable(IDispatch* table) { return installTable(&localEvents, table, true); }

HRESULT CZYVControl::RemoveLocalEventTable() { return installTable(&localEvents, nullptr, false); }

HRESULT CZYVControl::get_BrowserState(BSTR* text) {
  if (!text) return E_POINTER;
  *text = AnsiToWide(FEHOST_eventarg());
  return *text ? S_OK : E_OUTOFMEMORY;
}

HRESULT CZYVControl::put_BrowserState(BSTR text) {
  // The host's event argument is the only store for this text. It passes through a buffer of
  // FEHOST_EVENTARG_BYTES, so a longer text doesn't survive whole.
  char ansi[FEHOST_EVENTARG_BYTES];
  WideToAnsi(text, SysStringLen(text), ansi, sizeof(ansi));
  FEHOST_seteventarg(ansi);
  return S_OK;
}

HRESULT CZYVControl::get_OnlinGameState(BSTR* text) {
  if (!text) return E_POINTER;
  // Null and empty are told apart: after a put of null the getter answers null with S_OK. The flag
  // starts as true, so before the first put the answer is an empty text.
  if (!hasOnlineGameState) {
    *text = nullptr;
    return S_OK;
  }
  return answerText(text, copyOf(onlineGameState));
}

HRESULT CZYVControl::put_OnlinGameState(BSTR text) {
  hasOnlineGameState = text != nullptr;
  if (text) onlineGameState.assign(text, SysStringLen(text));
  else onlineGameState.clear();
  return S_OK;
}

HRESULT CZYVControl::LoadBrowserSkin(IDispatch* page) {
  // "-1" marks a team not loaded yet, and the registry is read only while it stands. Once a load
  // or save has replaced it, the value in memory is used; if the registry has no value, the next
  // call tries again.
  if (favouriteTeam == u"-1") {
    char stored[64] = {};
    uint32_t size = sizeof(stored);
    REG_setkey(REG_PRODUCT_KEY);
    if (REG_readstring(stored, "FavourTeam", &size) == 0) {
      BSTR wide = AnsiToWide(stored);
      if (!wide) return E_OUTOFMEMORY;
      favouriteTeam.assign(wide, SysStringLen(wide));
      SysFreeString(wide);
    }
  }
  // Without a page the call still does the loading above.
  if (!page) return S_OK;
  BSTR text = copyOf(favouriteTeam);
  if (!text) return E_OUTOFMEMORY;
  putProperty(page, "TeamID", variantText(text));
  // The string was allocated here and stays ours, so it is freed once the property has been put.
  SysFreeString(text);
  return S_OK;
}

HRESULT CZYVControl::SaveBrowserSkin(IDispatch* page) {
  if (!page) return S_OK;
  Variant team;
  VariantInit(&team);
  // Only a text is accepted. If the property is missing or of another type, the team in memory
  // stays and is what gets written below. A BSTR may be null for an empty text, hence the
  // substitute.
  if (SUCCEEDED(getProperty(page, "TeamID", &team)) && team.vt == VT_BSTR)
    favouriteTeam.assign(team.bstrVal ? team.bstrVal : u"", SysStringLen(team.bstrVal));
  VariantClear(&team);
  std::string ansi = ansiOf(favouriteTeam.c_str(), static_cast<uint32_t>(favouriteTeam.size()));
  REG_setkey(REG_PRODUCT_KEY);
  REG_writestring(ansi.c_str(), "FavourTeam");
  REG_flush();
  return S_OK;
}

HRESULT CZYVControl::get_ActiveLanguage(int32_t* code) {
  if (!code) return E_POINTER;
  *code = WORDAPI_variant();
  return S_OK;
}

// The code is not checked: the word tables fall back to their first language.
HRESULT CZYVControl::put_ActiveLanguage(int32_t code) {
  // The word tables' variant and the saved setting both get the new code before the language is
  // set and the front end's words are loaded, so the reload comes last.
  WORDAPI_setvariant(code);
  g_Settings.language = code;
  WORDAPI_setlanguage();
  FEHOST_loadwords();
  return S_OK;
}

HRESULT CZYVControl::GetLocalizedText(int32_t textMap, int32_t textID, int32_t upper, BSTR* text) {
  if (!text) return E_POINTER;
  // This also stands for an unknown map or a word number out of range, and it goes through the
  // capitalising below like a real word.
  std::string word = "Notfound";
  // Map 0 reads table 0, map 1 reads table 2, and map 3 reads the first 30 words of table 0 again;
  // map 2 has no table. So (1, 942) is the last word of table 2 that can be asked for, and (1,
  // 943) gives "Notfound".
  if (textMap == 0 && textID >= 0 && textID < 4732) word = WORDAPI_text(0, textID);
  else if (textMap == 1 && textID >= 0 && textID < 943) word = WORDAPI_text(2, textID);
  else if (textMap == 3 && textID >= 0 && textID < 30) word = WORDAPI_text(0, textID);
  if (upper) {
    // The buffer has room for the word and its terminator, so capitalising must not lengthen the
    // text.
    std::vector<char> localString(word.size() + 1);
    WORDAPI_copycapitalised(localString.data(), word.c_str());
    word = localString.data();
  }
  return answerText(text, AnsiToWide(word.c_str()));
}

HRESULT CZYVControl::GetCreditsText(int32_t area, BSTR* text) {
  if (!text) return E_POINTER;
  std::string credits;
  // An area without a member gives null. The archive is then not loaded at all and the answer is
  // an empty text.
  const char* member = CREDITS_membername(area);
  void* archive = member ? FILELOC_load("db/tuning.viv", 0) : nullptr;
  if (archive) {
    const auto* image = static_cast<const uint8_t*>(archive);
    uint32_t size = 0;
    const uint8_t* bytes = BIGF_databyname(image, static_cast<size_t>(MEM_size(archive)), member, &size);
    if (bytes && CREDITS_membertext(bytes, size, &credits)) credits = CREDITS_rewrite(credits);
    else PRINT_print(PRINT_GENERAL, "CZYVControl::GetCreditsText - no text in member %s\n", member);
    // The member's bytes point into this image, so it can be freed only now that the text has been
    // taken over into credits.
    FILESYS_free(archive);
  }
  return answerText(text, AnsiToWide(credits.c_str()));
}

HRESULT CZYVControl::GetUserDirectory(BSTR* text) {
  if (!text) return E_POINTER;
  return answerText(text, AnsiToWide(FILELOC_userdir().c_str()));
}

HRESULT CZYVControl::GetTextFile(BSTR filename, BSTR* text) {
  if (!text) return E_POINTER;
  std::string contents;
  std::string name = ansiOf(filename, SysStringLen(filename));
  // An empty name, a refused path and an unreadable file all end in the same empty text. The page
  // can't tell them from an empty file; only the refusal is printed.
  if (!name.empty()) {
    if (!readablePageFile(name.c_str()))
      PRINT_print(PRINT_GENERAL, "CZYVControl::GetTextFile - %s lies outside the game and user folders\n",
                  name.c_str());
    else if (!readTextFile(name.c_str(), &contents))
      contents.clear();
  }
  return answerText(text, AnsiToWide(contents.c_str()));
}

HRESULT CZYVControl::RestoreGameState() {
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  // Without a manager or a running executor there is nothing to restore, and the call still
  // succeeds, so it may be made at any time.
  if (manager && manager->GetExecutor()) manager->DestroyExecutor();
  return S_OK;
}

HRESULT CZYVControl::Quit() {
  // Set before the executor is destroyed, so that events fired during the teardown no longer reach
  // the pages. The flag is not cleared again.
  quitting = true;
  RestoreGameState();
  AUTOMATION_raisehoststate(FEHOST_QUIT);
  return S_OK;
}

HRESULT CZYVControl::TitleComplete() {
  // The title and the main page may report in either order. Each sets its own flag and runs the
  // same check, and the later one completes it.
  titleComplete = true;
  FrontEndLoadedCheck();
  return S_OK;
}

HRESULT CZYVControl::MainLoaded() {
  mainLoaded = true;
  FrontEndLoadedCheck();
  return S_OK;
}

HRESULT CZYVControl::LoadScreenLoaded() {
  ++loadedLoadPages;
  // The match state is raised at the report that makes the counts equal. Further reports don't
  // raise it again, and with an expected count of 0 none does, because the first report already
  // counts 1.
  if (loadedLoadPages == expectedLoadPages) AUTOMATION_raisehoststate(FEHOST_MATCH);
  return S_OK;
}

HRESULT CZYVControl::IsMainLoaded(int32_t* loaded) {
  if (!loaded) return E_POINTER;
  *loaded = mainLoaded ? 1 : 0;
  return S_OK;
}

HRESULT CZYVControl::IsQXSOInstalled(int32_t* installed) {
  if (!installed) return E_POINTER;
  FrontEndHost* host = FEHOST_get();
  *installed = host && host->onlineService ? 1 : 0;
  return S_OK;
}

// The first completion opens the main menu; a main page that loads again in
// the main menu is told the front end is there.
void CZYVControl::FrontEndLoadedCheck() {
  // TitleComplete alone stops here; the flag it set waits for the main page.
  if (!mainLoaded) return;
  if (titleComplete) {
    // No null test is needed for audio, since Create returns no control without it.
    audio->StartMusic();
    audio->EnableSoundEffects();
    AUTOMATION_raisehoststate(FEHOST_MAIN_MENU);
    // Both flags are used up, so a main page that loads later takes the other branch. IsMainLoaded
    // goes back to 0 here as well.
    titleComplete = false;
    mainLoaded = false;
  } else if (FEHOST_get() && FEHOST_get()->state == FEHOST_MAIN_MENU) {
    FireEvent("FrontEndLoaded");
    mainLoaded = false;
  }
}

bool AUTOMATION_checktypelibrary(const CZYVControl& control) {
  bool good = typelib::TYPELIB_checkmembers("IZYVControl", control, true);
  // The check stands to the left of "&& good" so that it runs even after an earlier mismatch, and
  // one pass prints the mismatches of all the tables.
  good = typelib::TYPELIB_checkmembers("IZYVAudio", *control.Audio(), true) && good;
  good = typelib::TYPELIB_checkmembers("IZYVLeagueServer", *control.LeagueServer(), true) && good;
  good = typelib::TYPELIB_checkmembers("IZYVExecutorServer", *control.ExecutorServer(), true) && good;
  good = typelib::TYPELIB_checkmembers("IZYVExecutor", *control.ExecutorServer()->Executor(), true) && good;
  good = typelib::TYPELIB_checkmembers("IZYVDevice", *control.Device(), true) && good;
  return good;
}

void AUTOMATION_raisehoststate(int32_t state) {
  FrontEndHost* host = FEHOST_get();
  // States are compared as numbers, so this relies on the FEHOST_ values rising in the order in
  // which the front end moves through them. An equal state is left alone too, without a print.
  if (!host || host->state >= state) return;
  PRINT_print(PRINT_GENERAL, "AUTOMATION_raisehoststate - front-end state %d to %d\n", host->state, state);
  host->state = state;
}
