/*
 * Keeps the state a browser-host driver builds on: one counted reference to the pages' external
 * object and a list of browsers looked up by name. Creating, showing and destroying a browser
 * change the list first and then call BrowsersChanged, so a driver overriding that hook sees the
 * new state. Scripting queries get the answers of an object without members.
 */
#include "host/components/browser_host_base.h"

namespace host {

using namespace com;

BrowserHostBase::~BrowserHostBase() {
  if (external) external->Release();
}

HRESULT BrowserHostBase::QueryInterface(InterfaceId id, void** object) {
  return answerInterface(static_cast<IBrowserHost*>(this), id, {IID_IUnknown, IID_IDispatch, IID_IBrowserHost},
                         object);
}

uint32_t BrowserHostBase::Release() {
  uint32_t left = --refCount;
  if (left == 0) delete this;
  return left;
}

HRESULT BrowserHostBase::GetTypeInfoCount(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT BrowserHostBase::GetTypeInfo(uint32_t, LCID, void** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT BrowserHostBase::GetIDsOfNames(const char16_t* const*, uint32_t count, LCID, DISPID* ids) {
  for (uint32_t n = 0; ids && n < count; ++n) ids[n] = DISPID_UNKNOWN;
  return DISP_E_UNKNOWNNAME;
}

HRESULT BrowserHostBase::Invoke(DISPID, LCID, uint16_t, const DispParams*, Variant*) { return DISP_E_MEMBERNOTFOUND; }

HRESULT BrowserHostBase::SetExternal(IDispatch* object) {
  // Taking the new reference before dropping the old one keeps the object alive when the same
  // pointer is set again.
  if (object) object->AddRef();
  if (external) external->Release();
  external = object;
  return S_OK;
}

HRESULT BrowserHostBase::CreateBrowser(BSTR name, BSTR address, Window* parent, int32_t, int32_t, int32_t width,
                                       int32_t height) {
  if (!name || !address || width < 0 || height < 0) return E_INVALIDARG;
  if (find(name)) return E_FAIL;
  // A new browser starts hidden and counts as shown only after ShowBrowser.
  browsers.push_back({std::u16string(name, SysStringLen(name)), false, false, parent});
  BrowsersChanged();
  return S_OK;
}

HRESULT BrowserHostBase::ShowBrowser(BSTR name, int32_t show) {
  Browser* browser = find(name);
  if (!browser) return E_INVALIDARG;
  browser->shown = show != 0;
  BrowsersChanged();
  return S_OK;
}

HRESULT BrowserHostBase::DestroyBrowser(BSTR name) {
  Browser* browser = find(name);
  if (!browser) return E_INVALIDARG;
  // The index comes from the entry's address in the vector; erasing moves later entries, so
  // pointers from find must not be kept across this.
  browsers.erase(browsers.begin() + (browser - browsers.data()));
  BrowsersChanged();
  return S_OK;
}

HRESULT BrowserHostBase::BrowserWindow(BSTR name, Window** window) {
  if (!window) return E_POINTER;
  *window = nullptr;
  return find(name) ? S_OK : E_INVALIDARG;
}

BrowserHostBase::Browser* BrowserHostBase::find(BSTR name) {
  if (!name) return nullptr;
  for (Browser& browser : browsers)
    if (browser.name == std::u16string_view(name, SysStringLen(name))) return &browser;
  return nullptr;
}

}  // namespace host
