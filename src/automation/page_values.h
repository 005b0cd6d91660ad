#pragma once
// Writing named values into a page's script object and reaching the grid
// control behind a page's grid argument. A property the page object lacks is
// skipped.

#include <cstdint>
#include <span>

#include "host/com/dispatch.h"
#include "automation/fe_text.h"
#include "host/components/grid_control.h"

inline void PagePutInt(host::com::IDispatch* page, const char* name, int32_t value) {
  host::com::putProperty(page, name, host::com::variantInt(value));
}
inline void PagePutBool(host::com::IDispatch* page, const char* name, bool value) {
  host::com::putProperty(page, name, host::com::variantBool(value));
}
// The ANSI text as a new wide string, freed again after the put.
inline void PagePutText(host::com::IDispatch* page, const char* name, const char* text) {
  host::com::BSTR wide = host::com::AnsiToWide(text);
  host::com::putProperty(page, name, host::com::variantText(wide));
  host::com::SysFreeString(wide);
}

// The page object's object property of that name with one reference, or
// null when it has none.
inline host::com::IDispatch* PageGetObject(host::com::IDispatch* page, const char* name) {
  host::com::Variant value;
  host::com::VariantInit(&value);
  if (host::com::FAILED(host::com::getProperty(page, name, &value)) || value.vt != host::com::VT_DISPATCH ||
      !value.pdispVal) {
    host::com::VariantClear(&value);
    return nullptr;
  }
  host::com::IDispatch* found = value.pdispVal;
  found->AddRef();
  host::com::VariantClear(&value);
  return found;
}
// The page object's number (an integer or a boolean) of that name; false
// (out untouched) when it has none.
inline bool PageGetInt(host::com::IDispatch* page, const char* name, int32_t* out) {
  host::com::Variant value;
  host::com::VariantInit(&value);
  const bool read = host::com::SUCCEEDED(host::com::getProperty(page, name, &value));
  bool found = false;
  if (read && value.vt == host::com::VT_I4) *out = value.lVal, found = true;
  if (read && value.vt == host::com::VT_BOOL) *out = value.boolVal ? 1 : 0, found = true;
  host::com::VariantClear(&value);
  return found;
}

// The page's grid control with one reference, or null when it is none.
inline host::IGridControl* GridControlOf(host::com::IDispatch* grid) {
  void* control = nullptr;
  if (!grid || host::com::FAILED(grid->QueryInterface(host::IID_IGridControl, &control))) return nullptr;
  return static_cast<host::IGridControl*>(control);
}

// The common image folder and the pictures of icons 0, 1, ... of a grid.
inline void GridSetIcons(host::IGridControl* control, std::span<const char* const> pictures) {
  char folder[512];
  BuildCommonImagePath(folder, sizeof folder);
  control->SetIconFolder(folder);
  for (size_t icon = 0; icon < pictures.size(); ++icon) {
    host::com::BSTR picture = host::com::AnsiToWide(pictures[icon]);
    control->SetIcon(static_cast<int32_t>(icon), picture);
    host::com::SysFreeString(picture);
  }
}

// An object's dispatch part for an interface, one reference for the caller.
inline host::com::HRESULT QueryDispatch(host::com::IUnknown* object, host::com::InterfaceId id,
                                        host::com::IDispatch** out) {
  *out = nullptr;
  if (!object) return host::com::E_NOINTERFACE;
  void* found = nullptr;
  const host::com::HRESULT status = object->QueryInterface(id, &found);
  if (host::com::SUCCEEDED(status)) *out = static_cast<host::com::IDispatch*>(found);
  return status;
}
