// The pages' JSON bridge on any bytes: first as one request, then as the
// lines of a page script, against a small fake object graph (a root whose
// members take numbers, texts and objects, write page objects and fire
// events). Every request is refused or answered; nothing reads or writes
// outside its buffers, and the session's handles stay within their bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>

#include "host/com/dispatch.h"
#include "host/components/page_bridge.h"

namespace {

using namespace host::com;

class FakeRoot final : public DispatchObject {
 public:
  static FakeRoot* Create() { return new FakeRoot(); }

 private:
  FakeRoot();
  ~FakeRoot() override {
    if (held) held->Release();
  }
  static const Member kMembers[];
  IDispatch* held = nullptr;

  static HRESULT keep(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
    auto& root = static_cast<FakeRoot&>(self);
    IDispatch* object = nullptr;
    HRESULT read = argObject(params, 0, &object);
    if (FAILED(read)) return read;
    if (object) object->AddRef();
    if (root.held) root.held->Release();
    root.held = object;
    return S_OK;
  }
  static HRESULT fire(DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
    auto& root = static_cast<FakeRoot&>(self);
    BSTR name = nullptr;
    HRESULT read = argText(params, 0, &name);
    if (FAILED(read) || !root.held) return read;
    std::string ansi(SysStringLen(name) + 1, '\0');
    WideToAnsi(name, SysStringLen(name), ansi.data(), static_cast<uint32_t>(ansi.size()));
    callMethod(root.held, ansi.c_str(), {});
    putProperty(root.held, ansi.c_str(), variantInt(7));
    putProperty(root.held, "text", variantText(name));
    putProperty(root.held, "self", variantObject(root.held));
    return S_OK;
  }
  static HRESULT echo(DispatchObject&, uint16_t, const DispParams& params, Variant* result) {
    if (params.count && result) VariantCopy(result, &params.args[params.count - 1]);
    return S_OK;
  }
  static HRESULT root(DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
    resultObject(result, &self);
    return S_OK;
  }
};

const DispatchObject::Member FakeRoot::kMembers[] = {
    {"Keep", 1, DISPATCH_METHOD, keep},
    {"Fire", 2, DISPATCH_METHOD, fire},
    {"Echo", 3, DISPATCH_METHOD | DISPATCH_PROPERTYPUT, echo},
    {"Root", 4, DISPATCH_PROPERTYGET, root},
};

FakeRoot::FakeRoot() : DispatchObject(IID_IDispatch, kMembers, std::size(kMembers)) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FakeRoot* root = FakeRoot::Create();
  {
    host::PageBridge bridge(root);
    bridge.Handle(bytes);
    size_t start = 0;
    while (start <= bytes.size()) {
      size_t end = bytes.find('\n', start);
      if (end == std::string_view::npos) end = bytes.size();
      bridge.Handle(bytes.substr(start, end - start));
      start = end + 1;
    }
    if (bridge.LiveHandles() > host::PAGEBRIDGE_MAX_HANDLES) std::abort();
  }
  // The fake may still hold a page object: releasing the root frees it.
  root->Release();
  return 0;
}
