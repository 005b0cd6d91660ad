#include "automation/zyv_control.h"

#include <iterator>
#include <new>

#include "automation/zyv_audio.h"
#include "automation/zyv_device.h"
#include "automation/zyv_executor.h"
#include "cmn/gameinterface/executor_manager.h"
#include "platform/app/frontend.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "platform/text/wordapi.h"

using namespace host::com;

namespace {

// Members are numbered from here in the interface's declaration order; a
// property's get and put share the number of the pair's first.
constexpr DISPID kFirstId = 0x60020000;

CZYVControl& control(DispatchObject& self) { return static_cast<CZYVControl&>(self); }

HRESULT answerObject(IDispatch* object, Variant* result) {
  resultObject(result, object);
  return S_OK;
}

// Calls the named page function of a table when the table has it.
bool callPageFunction(IDispatch* table, BSTR name) {
  if (!table) return false;
  const char16_t* names[1] = {name};
  DISPID id = DISPID_UNKNOWN;
  if (FAILED(table->GetIDsOfNames(names, 1, LOCALE_SYSTEM_DEFAULT, &id))) return false;
  // The handler may remove or replace the table it runs in.
  table->AddRef();
  DispParams none = {nullptr, 0};
  table->Invoke(id, LOCALE_SYSTEM_DEFAULT, DISPATCH_METHOD, &none, nullptr);
  table->Release();
  return true;
}

HRESULT installTable(IDispatch** slot, IDispatch* table, bool onlyWhenEmpty) {
  if (onlyWhenEmpty && *slot) return S_OK;
  if (table) table->AddRef();
  if (*slot) (*slot)->Release();
  *slot = table;
  return S_OK;
}

}  // namespace

const DispatchObject::Member CZYVControl::kMembers[] = {
    {"AudioInterface", kFirstId + 0, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       return answerObject(control(self).audio, result);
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
    {"ActiveLanguage", kFirstId + 16, DISPATCH_PROPERTYGET, memberHandler<&CZYVControl::get_ActiveLanguage>},
    {"ActiveLanguage", kFirstId + 16, DISPATCH_PROPERTYPUT, memberHandler<&CZYVControl::put_ActiveLanguage>},
    {"RestoreGameState", kFirstId + 19, DISPATCH_METHOD, memberHandler<&CZYVControl::RestoreGameState>},
    {"Quit", kFirstId + 20, DISPATCH_METHOD, memberHandler<&CZYVControl::Quit>},
    {"DebugPrint", kFirstId + 21, DISPATCH_METHOD, notImplemented},
    {"TitleComplete", kFirstId + 22, DISPATCH_METHOD, memberHandler<&CZYVControl::TitleComplete>},
    {"MainLoaded", kFirstId + 23, DISPATCH_METHOD, memberHandler<&CZYVControl::MainLoaded>},
    {"LoadScreenLoaded", kFirstId + 24, DISPATCH_METHOD, memberHandler<&CZYVControl::LoadScreenLoaded>},
    {"GetVersionNum", kFirstId + 26, DISPATCH_METHOD,
     [](DispatchObject&, uint16_t, const DispParams&, Variant* result) {
       BSTR text = AnsiToWide("version 1.01");
       if (!text) return E_OUTOFMEMORY;
       resultText(result, text);
       return S_OK;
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

CZYVControl::~CZYVControl() {
  if (audio) audio->Release();
  if (executorServer) executorServer->Release();
  if (device) device->Release();
  if (globalEvents) globalEvents->Release();
  if (localEvents) localEvents->Release();
}

CZYVControl* CZYVControl::Create() {
  auto* made = new (std::nothrow) CZYVControl();
  if (!made) return nullptr;
  made->audio = CZYVAudio::Create();
  made->executorServer = CZYVExecutorServer::Create();
  made->device = CZYVDevice::Create();
  if (!made->audio || !made->executorServer || !made->device) {
    made->Release();
    return nullptr;
  }
  return made;
}

void CZYVControl::FireEvent(const char* name) {
  if (quitting || !name) return;
  BSTR wide = AnsiToWide(name);
  if (!wide) return;
  if (!callPageFunction(localEvents, wide)) callPageFunction(globalEvents, wide);
  SysFreeString(wide);
}

void CZYVControl::AnnounceLoadPages(int32_t count) {
  expectedLoadPages = count;
  loadedLoadPages = 0;
}

void CZYVControl::ReleaseHeldObject() {
  RemoveLocalEventTable();
  RemoveGlobalEventTable();
}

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
  char ansi[FEHOST_EVENTARG_BYTES];
  WideToAnsi(text, SysStringLen(text), ansi, sizeof(ansi));
  FEHOST_seteventarg(ansi);
  return S_OK;
}

HRESULT CZYVControl::get_ActiveLanguage(int32_t* code) {
  if (!code) return E_POINTER;
  *code = WORDAPI_variant();
  return S_OK;
}

// The code is not checked: the word tables fall back to their first language.
HRESULT CZYVControl::put_ActiveLanguage(int32_t code) {
  WORDAPI_setvariant(code);
  g_Settings.language = code;
  WORDAPI_setlanguage();
  FEHOST_loadwords();
  return S_OK;
}

HRESULT CZYVControl::RestoreGameState() {
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  if (manager && manager->GetExecutor()) manager->DestroyExecutor();
  return S_OK;
}

HRESULT CZYVControl::Quit() {
  quitting = true;
  RestoreGameState();
  AUTOMATION_raisehoststate(FEHOST_QUIT);
  return S_OK;
}

HRESULT CZYVControl::TitleComplete() {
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
  if (!mainLoaded) return;
  if (titleComplete) {
    audio->EnableSoundEffects();
    AUTOMATION_raisehoststate(FEHOST_MAIN_MENU);
    titleComplete = false;
    mainLoaded = false;
  } else if (FEHOST_get() && FEHOST_get()->state == FEHOST_MAIN_MENU) {
    FireEvent("FrontEndLoaded");
    mainLoaded = false;
  }
}

void AUTOMATION_raisehoststate(int32_t state) {
  FrontEndHost* host = FEHOST_get();
  if (!host || host->state >= state) return;
  PRINT_print(PRINT_GENERAL, "AUTOMATION_raisehoststate - front-end state %d to %d\n", host->state, state);
  host->state = state;
}
