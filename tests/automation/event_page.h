#pragma once
// A page's event table for the automation tests: each page function it names
// that the program calls is written down by name.

#include <string>
#include <vector>

#include "host/com/dispatch.h"

namespace automation_test {

class EventPage final : public host::com::RuntimeDispatch {
 public:
  static EventPage* Make(std::vector<std::string> names) { return new EventPage(std::move(names)); }
  host::com::HRESULT QueryInterface(host::com::InterfaceId id, void** object) override {
    return host::com::answerInterface(static_cast<host::com::IDispatch*>(this), id,
                                      {host::com::IID_IUnknown, host::com::IID_IDispatch}, object);
  }
  host::com::HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t, host::com::LCID,
                                   host::com::DISPID* ids) override {
    for (size_t n = 0; n < functions.size(); ++n)
      if (host::com::namesEqual(names[0], functions[n].c_str())) return ids[0] = static_cast<host::com::DISPID>(n), host::com::S_OK;
    ids[0] = host::com::DISPID_UNKNOWN;
    return host::com::DISP_E_UNKNOWNNAME;
  }
  // A call with one text argument is written down as "name(text)".
  host::com::HRESULT Invoke(host::com::DISPID id, host::com::LCID, uint16_t, const host::com::DispParams* params,
                            host::com::Variant*) override {
    std::string line = functions[static_cast<size_t>(id)];
    if (params && params->count == 1 && params->args[0].vt == host::com::VT_BSTR) {
      char text[256];
      host::com::WideToAnsi(params->args[0].bstrVal, host::com::SysStringLen(params->args[0].bstrVal), text,
                            sizeof text);
      line += std::string("(") + text + ")";
    }
    heard.push_back(line);
    return host::com::S_OK;
  }
  // How often the program called the function of that name.
  int Count(const std::string& name) const {
    int count = 0;
    for (const std::string& one : heard) count += one == name;
    return count;
  }

  std::vector<std::string> heard;

 private:
  explicit EventPage(std::vector<std::string> names) : functions(std::move(names)) {}
  std::vector<std::string> functions;
};

}  // namespace automation_test
