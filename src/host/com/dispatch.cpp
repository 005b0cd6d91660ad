/*
 * Answers automation calls from a fixed member table, and makes such calls by name on other
 * objects. An incoming name is matched against the table for its dispatch id; Invoke then looks
 * for an entry with that id whose kinds fit the flags and runs its handler. Handlers read
 * arguments through functions that lend pointers without adding references, and answer through
 * functions that leave the result owning what it holds. Outgoing calls widen the ASCII name, ask
 * the target for the id and invoke it.
 */
#include "host/com/dispatch.h"

namespace host::com {

namespace {

// Only A to Z fold; other characters must match exactly.
char16_t folded(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c - u'A' + u'a') : c; }

HRESULT invokeByName(IDispatch* object, const char* name, uint16_t kind, Variant* args,
                     uint32_t count, Variant* result, LCID locale) {
  if (!object || !name) return E_POINTER;
  DISPID id = DISPID_UNKNOWN;
  // A failed lookup is returned unchanged, so callers can tell a missing name from a member that
  // ran and failed.
  HRESULT found = dispatchIdOf(object, name, locale, &id);
  if (FAILED(found)) return found;
  DispParams params = {args, count};
  return object->Invoke(id, locale, kind, &params, result);
}

}  // namespace

DispatchObject::DispatchObject(InterfaceId ownInterface, const Member* members, size_t memberCount)
    : ownInterface(ownInterface), members(members), memberCount(memberCount) {}

HRESULT DispatchObject::QueryInterface(InterfaceId id, void** object) {
  // The pointer leaves as void*, so it is first made an IDispatch*, the type through which the
  // object's interfaces are offered.
  return answerInterface(static_cast<IDispatch*>(this), id, {IID_IUnknown, IID_IDispatch, ownInterface}, object);
}

uint32_t DispatchObject::AddRef() { return ++refCount; }

uint32_t DispatchObject::Release() {
  // Copied to a local because the count is gone once the object deletes itself.
  uint32_t left = --refCount;
  if (left == 0) delete this;
  return left;
}

HRESULT DispatchObject::GetTypeInfoCount(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT DispatchObject::GetTypeInfo(uint32_t, LCID, void** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT DispatchObject::GetIDsOfNames(const char16_t* const* names, uint32_t count, LCID,
                                      DISPID* ids) {
  if (!names || !ids) return E_POINTER;
  // An unknown or null name fails the answer but does not stop the loop: one known and one unknown
  // name give the known id, -1 and DISP_E_UNKNOWNNAME.
  HRESULT result = S_OK;
  for (uint32_t n = 0; n < count; ++n) {
    ids[n] = DISPID_UNKNOWN;
    for (size_t m = 0; m < memberCount && names[n]; ++m) {
      if (namesEqual(names[n], members[m].name)) {
        ids[n] = members[m].id;
        break;
      }
    }
    if (ids[n] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

HRESULT DispatchObject::Invoke(DISPID id, LCID, uint16_t flags, const DispParams* params,
                               Variant* result) {
  static const DispParams kNoArguments = {nullptr, 0};
  if (!params) params = &kNoArguments;
  if (params->count && !params->args) return E_INVALIDARG;
  // Emptied without freeing, so the caller must pass a result that owns nothing.
  if (result) VariantInit(result);
  for (size_t m = 0; m < memberCount; ++m) {
    if (members[m].id != id) continue;
    // A property's get and put share one id: each has its own entry.
    uint16_t kind = flags & members[m].kinds;
    // Several matching bits are cut to one for the handler: flags 3 (method or get) against kinds
    // 3 leave 1, a method, while against kinds 2 they leave 2, a get.
    if (kind & DISPATCH_PROPERTYPUTREF) kind = DISPATCH_PROPERTYPUTREF;
    else if (kind & DISPATCH_PROPERTYPUT) kind = DISPATCH_PROPERTYPUT;
    else if (kind & DISPATCH_METHOD) kind = DISPATCH_METHOD;
    if (!kind) continue;
    // Keep the object alive while its member runs: a handler may drop the last outside reference.
    AddRef();
    HRESULT answer = members[m].call(*this, kind, *params, result);
    // This may delete the object, so no member is touched afterwards.
    Release();
    return answer;
  }
  return DISP_E_MEMBERNOTFOUND;
}

uint32_t RuntimeDispatch::Release() {
  uint32_t left = --refCount;
  if (left == 0) delete this;
  return left;
}

HRESULT RuntimeDispatch::GetTypeInfoCount(uint32_t* count) {
  if (!count) return E_POINTER;
  *count = 0;
  return S_OK;
}

HRESULT RuntimeDispatch::GetTypeInfo(uint32_t, LCID, void** info) {
  if (info) *info = nullptr;
  return E_NOTIMPL;
}

HRESULT argInt(const DispParams& params, uint32_t index, int32_t* value) {
  if (index >= params.count) return DISP_E_BADPARAMCOUNT;
  const Variant& arg = params.args[index];
  // VARIANT_TRUE is -1 but is read as 1, so a BOOL reaches handlers as 0 or 1.
  if (arg.vt == VT_I4) *value = arg.lVal;
  else if (arg.vt == VT_BOOL) *value = arg.boolVal ? 1 : 0;
  else return DISP_E_TYPEMISMATCH;
  return S_OK;
}

HRESULT argText(const DispParams& params, uint32_t index, BSTR* text) {
  if (index >= params.count) return DISP_E_BADPARAMCOUNT;
  const Variant& arg = params.args[index];
  if (arg.vt == VT_BSTR) *text = arg.bstrVal;
  else if (arg.vt == VT_EMPTY || arg.vt == VT_NULL) *text = nullptr;
  else return DISP_E_TYPEMISMATCH;
  return S_OK;
}

HRESULT argObject(const DispParams& params, uint32_t index, IDispatch** object) {
  if (index >= params.count) return DISP_E_BADPARAMCOUNT;
  const Variant& arg = params.args[index];
  if (arg.vt == VT_DISPATCH) *object = arg.pdispVal;
  else if (arg.vt == VT_EMPTY || arg.vt == VT_NULL) *object = nullptr;
  else return DISP_E_TYPEMISMATCH;
  return S_OK;
}

void resultInt(Variant* result, int32_t value) {
  // Overwrites without clearing, as Invoke has emptied the result before the handler runs.
  if (result) *result = variantInt(value);
}

void resultText(Variant* result, BSTR text) {
  if (result)
    *result = variantText(text);
  else
    SysFreeString(text);
}

void resultObject(Variant* result, IDispatch* object) {
  if (!result) return;
  // variantObject takes no reference itself; this one is given up when the receiver clears the
  // result.
  if (object) object->AddRef();
  *result = variantObject(object);
}

HRESULT notImplemented(DispatchObject&, uint16_t, const DispParams&, Variant*) { return E_NOTIMPL; }

bool namesEqual(const char16_t* wide, const char* ascii) {
  if (!wide || !ascii) return false;
  for (;; ++wide, ++ascii) {
    char16_t a = folded(*wide);
    // A plain char may be signed: without the cast, byte 0xE9 could widen to 0xFFE9 instead of
    // 0x00E9.
    char16_t b = folded(static_cast<unsigned char>(*ascii));
    if (a != b) return false;
    // Equal and zero means both names ended together; a shorter name already differed at its
    // terminator, so neither is read past its end.
    if (!a) return true;
  }
}

HRESULT dispatchIdOf(IDispatch* object, const char* name, LCID locale, DISPID* id) {
  if (!object || !name || !id) return E_POINTER;
  BSTR wide = AnsiToWide(name);
  if (!wide) return E_OUTOFMEMORY;
  const char16_t* names[1] = {wide};
  HRESULT result = object->GetIDsOfNames(names, 1, locale, id);
  SysFreeString(wide);
  return result;
}

HRESULT callMethod(IDispatch* object, const char* name, std::initializer_list<Variant> args,
                   Variant* result, LCID locale) {
  Variant copies[8];
  if (args.size() > 8) return DISP_E_BADPARAMCOUNT;
  uint32_t count = 0;
  // Shallow copies, needed because DispParams takes a mutable array; strings and objects still
  // belong to the caller.
  for (const Variant& arg : args) copies[count++] = arg;
  return invokeByName(object, name, DISPATCH_METHOD, copies, count, result, locale);
}

HRESULT putProperty(IDispatch* object, const char* name, const Variant& value) {
  Variant arg = value;
  if (value.vt == VT_DISPATCH || value.vt == VT_UNKNOWN) {
    HRESULT byReference =
        invokeByName(object, name, DISPATCH_PROPERTYPUTREF, &arg, 1, nullptr, LOCALE_USER_DEFAULT);
    // Any other failure, such as DISP_E_MEMBERNOTFOUND from an object with only a plain put, falls
    // through to the put by value.
    if (SUCCEEDED(byReference) || byReference == DISP_E_UNKNOWNNAME) return byReference;
  }
  return invokeByName(object, name, DISPATCH_PROPERTYPUT, &arg, 1, nullptr, LOCALE_USER_DEFAULT);
}

HRESULT getProperty(IDispatch* object, const char* name, Variant* result) {
  return invokeByName(object, name, DISPATCH_PROPERTYGET, nullptr, 0, result, LOCALE_USER_DEFAULT);
}

}  // namespace host::com
