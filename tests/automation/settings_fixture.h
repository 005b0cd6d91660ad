#pragma once
// What the settings tests share: the pages' events as the control object fires
// them, recorded in order, and member calls by name as a page makes them.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "automation/zyv_control.h"
#include "host/com/dispatch.h"
#include "platform/app/frontend.h"
#include "platform/text/wordapi.h"
#include "word_table.h"

// A page's global event table that answers every event name and records it.
class EventRecorder final : public host::com::IDispatch {
 public:
  host::com::HRESULT QueryInterface(host::com::InterfaceId id, void** object) override {
    if (id != host::com::IID_IUnknown && id != host::com::IID_IDispatch) return host::com::E_NOINTERFACE;
    *object = this;
    AddRef();
    return host::com::S_OK;
  }
  uint32_t AddRef() override { return ++refs; }
  uint32_t Release() override { return --refs; }  // lives in the fixture
  host::com::HRESULT GetTypeInfoCount(uint32_t* count) override {
    *count = 0;
    return host::com::S_OK;
  }
  host::com::HRESULT GetTypeInfo(uint32_t, host::com::LCID, void**) override { return host::com::E_NOTIMPL; }
  host::com::HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t, host::com::LCID,
                                   host::com::DISPID* ids) override {
    std::string name;
    for (const char16_t* c = names[0]; *c; ++c) name.push_back(static_cast<char>(*c));
    known.push_back(name);
    ids[0] = static_cast<host::com::DISPID>(known.size() - 1);
    return host::com::S_OK;
  }
  host::com::HRESULT Invoke(host::com::DISPID id, host::com::LCID, uint16_t, const host::com::DispParams*,
                            host::com::Variant*) override {
    fired.push_back(known[static_cast<size_t>(id)]);
    return host::com::S_OK;
  }

  std::vector<std::string> fired;
  uint32_t refs = 1;

 private:
  std::vector<std::string> known;
};

// The front-end host with its control object and no browser (no component
// library is started), its events recorded.
class PageEvents {
 public:
  void Open() {
    ASSERT_TRUE(FEHOST_create());
    FEHOST_open(false);
    ASSERT_NE(FEHOST_getcontrol(), nullptr);
    ASSERT_EQ(FEHOST_getcontrol()->SetGlobalEventTable(&recorder), host::com::S_OK);
  }
  void Close() {
    FEHOST_close();
    FEHOST_destroy();
  }
  std::vector<std::string> Take() {
    std::vector<std::string> fired;
    fired.swap(recorder.fired);
    return fired;
  }

  EventRecorder recorder;
};

using Events = std::vector<std::string>;

inline int32_t getInt(host::com::IDispatch* object, const char* name) {
  host::com::Variant value;
  EXPECT_EQ(host::com::getProperty(object, name, &value), host::com::S_OK) << name;
  const int32_t got = value.vt == host::com::VT_I4 ? value.lVal : -9999;
  host::com::VariantClear(&value);
  return got;
}

// Word table 0 with "w<n>" as word n, n below 4600; false when it cannot be read.
inline bool loadNumberedWords() {
  std::vector<tools::Word> words;
  for (int n = 0; n < 4600; ++n) words.push_back({"WORD_" + std::to_string(n), "w" + std::to_string(n)});
  const std::vector<uint8_t> packed = tools::packWords(tools::buildKeyedWords(words));
  return WORDAPI_readmember(0, 0, packed.data(), packed.size());
}

// The object a property holds, one reference for the caller; null when none.
inline host::com::IDispatch* objectOf(host::com::IDispatch* from, const char* property) {
  host::com::Variant value;
  EXPECT_EQ(host::com::getProperty(from, property, &value), host::com::S_OK) << property;
  host::com::IDispatch* object = value.vt == host::com::VT_DISPATCH ? value.pdispVal : nullptr;
  if (object) object->AddRef();
  host::com::VariantClear(&value);
  return object;
}

// A text handed to the page as ANSI, freed; "(null)" for none.
inline std::string takeAnsi(host::com::BSTR text) {
  if (!text) return "(null)";
  std::string out(host::com::SysStringLen(text) * 2 + 1, '\0');
  host::com::WideToAnsi(text, host::com::SysStringLen(text), out.data(), static_cast<uint32_t>(out.size()));
  out.resize(std::char_traits<char>::length(out.c_str()));
  host::com::SysFreeString(text);
  return out;
}

inline void putInt(host::com::IDispatch* object, const char* name, int32_t value) {
  EXPECT_EQ(host::com::putProperty(object, name, host::com::variantInt(value)), host::com::S_OK) << name;
}
