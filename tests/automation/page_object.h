/*
 * Stands in for the script object of a page: code under test looks up a property name, gets a
 * number for it, and then reads or writes by that number. Reads are answered from maps the test
 * fills beforehand, while writes are turned into text for the test to compare afterwards. The
 * holder at the end ties the object's release to a scope.
 */
#pragma once
// A page's script object for the automation tests: records every property
// written, in order, and answers the reads it is given.

#include <map>
#include <string>
#include <vector>

#include "host/com/dispatch.h"

namespace automation_test {

using namespace host::com;

// A page's script object: records every property written, in order.
class PageObject final : public RuntimeDispatch {
 public:
  static PageObject* Make() { return new PageObject(); }
  HRESULT QueryInterface(InterfaceId id, void** object) override {
    return answerInterface(static_cast<IDispatch*>(this), id, {IID_IUnknown, IID_IDispatch}, object);
  }
  // The id is the name's index in the known list. A new name is appended, so lookup succeeds even
  // for a property the test never set up; whether it can be read is decided in Invoke.
  HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t, LCID, DISPID* ids) override {
    std::string name;
    for (const char16_t* c = names[0]; *c; ++c) name.push_back(static_cast<char>(*c));
    for (size_t n = 0; n < known.size(); ++n)
      if (known[n] == name) return ids[0] = static_cast<DISPID>(n), S_OK;
    known.push_back(name);
    ids[0] = static_cast<DISPID>(known.size() - 1);
    return S_OK;
  }
  HRESULT Invoke(DISPID id, LCID, uint16_t flags, const DispParams* params, Variant* result) override {
    if (flags & DISPATCH_PROPERTYGET) {
      const std::string& name = known[static_cast<size_t>(id)];
      if (readable.count(name)) {
        *result = variantInt(readable[name]);
        return S_OK;
      }
      if (objects.count(name)) {
        resultObject(result, objects[name]);
        return S_OK;
      }
      if (texts.count(name)) {
        resultText(result, AnsiToWide(texts[name].c_str()));
        return S_OK;
      }
      // A test leaves a property out of the three maps to play a page that lacks it.
      return DISP_E_MEMBERNOTFOUND;
    }
    const Variant& value = params->args[params->count - 1];
    // A value of a type not handled below is recorded as an empty text, while VT_EMPTY shows as
    // "(empty)".
    std::string shown;
    if (value.vt == VT_EMPTY) shown = "(empty)";
    if (value.vt == VT_I4) shown = std::to_string(value.lVal);
    if (value.vt == VT_BOOL) shown = value.boolVal ? "true" : "false";
    if (value.vt == VT_BSTR) {
      char text[128];
      WideToAnsi(value.bstrVal, SysStringLen(value.bstrVal), text, sizeof text);
      shown = text;
    }
    // Repeated writes of one property appear here each time, but the values map keeps just the
    // last.
    order.push_back(known[static_cast<size_t>(id)]);
    values[known[static_cast<size_t>(id)]] = shown;
    return S_OK;
  }
  std::vector<std::string> order;
  std::map<std::string, std::string> values;
  std::map<std::string, int32_t> readable;
  std::map<std::string, IDispatch*> objects;  // borrowed
  std::map<std::string, std::string> texts;

 private:
  // Append only: removing or reordering entries would change the meaning of ids already handed
  // out.
  std::vector<std::string> known;
};

struct PageHolder {
  PageObject* page = PageObject::Make();
  ~PageHolder() { page->Release(); }
  PageObject* operator->() { return page; }
};

}  // namespace automation_test

using automation_test::PageHolder;
using automation_test::PageObject;
