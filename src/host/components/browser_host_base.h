#pragma once
// What both browser-host drivers share: the reference count, no scriptable
// members of its own, the external object and the list of named browsers.

#include <string>
#include <vector>

#include "host/components/browser_host.h"

namespace host {

class BrowserHostBase : public IBrowserHost {
 public:
  com::HRESULT QueryInterface(com::InterfaceId id, void** object) override;
  uint32_t AddRef() override { return ++refCount; }
  uint32_t Release() override;
  com::HRESULT GetTypeInfoCount(uint32_t* count) override;
  com::HRESULT GetTypeInfo(uint32_t, com::LCID, void** info) override;
  com::HRESULT GetIDsOfNames(const char16_t* const*, uint32_t count, com::LCID, com::DISPID* ids) override;
  com::HRESULT Invoke(com::DISPID, com::LCID, uint16_t, const com::DispParams*, com::Variant*) override;

  com::HRESULT SetExternal(com::IDispatch* object) override;
  com::HRESULT CreateBrowser(com::BSTR name, com::BSTR address, Window* parent, int32_t x, int32_t y, int32_t width,
                             int32_t height) override;
  com::HRESULT Unused() override { return com::E_NOTIMPL; }
  com::HRESULT ShowBrowser(com::BSTR name, int32_t show) override;
  com::HRESULT DestroyBrowser(com::BSTR name) override;
  // The pages draw into no window of the program.
  com::HRESULT BrowserWindow(com::BSTR name, Window** window) override;

 protected:
  struct Browser {
    std::u16string name;
    bool shown;
    bool reported;  // the page has made its load-time call
    Window* parent;  // the window the browser covers
  };

  virtual ~BrowserHostBase();
  Browser* find(com::BSTR name);
  // After a browser is created, shown, hidden or destroyed.
  virtual void BrowsersChanged() {}

  com::IDispatch* external = nullptr;
  std::vector<Browser> browsers;

 private:
  uint32_t refCount = 1;
};

}  // namespace host
