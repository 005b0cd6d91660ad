#pragma once
// Automation objects made from a table of members (name, dispatch id, the
// invoke kinds it answers, a handler), and the callers' side: members called
// by name, properties read and written by name as the pages' objects expect.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <type_traits>

#include "host/com/com.h"

namespace host::com {

// A reference-counted automation object answering IUnknown, IDispatch and
// its own interface id; it deletes itself on the last release.
class DispatchObject : public IDispatch {
 public:
  struct Member {
    const char* name;
    DISPID id;
    uint16_t kinds;  // DISPATCH_ bits it answers
    HRESULT (*call)(DispatchObject& self, uint16_t kind, const DispParams& params, Variant* result);
  };

  HRESULT QueryInterface(InterfaceId id, void** object) override;
  uint32_t AddRef() override;
  uint32_t Release() override;
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, LCID locale, void** info) override;
  HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, LCID locale,
                        DISPID* ids) override;
  HRESULT Invoke(DISPID id, LCID locale, uint16_t flags, const DispParams* params,
                 Variant* result) override;

  uint32_t RefCount() const { return refCount; }
  // The member table the object answers from (checked against the type library).
  std::span<const Member> MemberTable() const { return {members, memberCount}; }

 protected:
  DispatchObject(InterfaceId ownInterface, const Member* members, size_t memberCount);
  virtual ~DispatchObject() = default;

 private:
  InterfaceId ownInterface;
  const Member* members;
  size_t memberCount;
  uint32_t refCount = 1;
};

// The reference count and the empty type information of an IDispatch whose
// members are found at run time (page objects, event tables, controls); it
// deletes itself on the last release.
class RuntimeDispatch : public IDispatch {
 public:
  uint32_t AddRef() override { return ++refCount; }
  uint32_t Release() override;
  HRESULT GetTypeInfoCount(uint32_t* count) override;
  HRESULT GetTypeInfo(uint32_t index, LCID locale, void** info) override;

 protected:
  RuntimeDispatch() = default;
  virtual ~RuntimeDispatch() = default;

 private:
  uint32_t refCount = 1;
};

// Argument readers for handlers: DISP_E_BADPARAMCOUNT when the argument is
// missing, DISP_E_TYPEMISMATCH when it has another type. A number accepts
// I4 and BOOL; a text accepts BSTR (borrowed) and empty (null); an object
// accepts DISPATCH (borrowed) and empty or null (null).
HRESULT argInt(const DispParams& params, uint32_t index, int32_t* value);
HRESULT argText(const DispParams& params, uint32_t index, BSTR* text);
HRESULT argObject(const DispParams& params, uint32_t index, IDispatch** object);
// Results for handlers: result may be null (the caller wants none).
void resultInt(Variant* result, int32_t value);
// Takes ownership of text.
void resultText(Variant* result, BSTR text);
// Adds a reference for the result.
void resultObject(Variant* result, IDispatch* object);

// A member handler made from one of the object's own methods, for the usual
// shapes: no argument; one number, text or object argument; or a number or
// text answered through an out pointer. Arguments are read as above and a
// read failure is returned without calling the method.
template <typename>
struct MemberMethod;
template <typename Object, typename... Args>
struct MemberMethod<HRESULT (Object::*)(Args...)> {
  using Owner = Object;
};

template <auto method>
HRESULT memberHandler(DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
  auto& object = static_cast<typename MemberMethod<decltype(method)>::Owner&>(self);
  if constexpr (std::is_invocable_v<decltype(method), decltype(object)>) {
    return (object.*method)();
  } else if constexpr (std::is_invocable_v<decltype(method), decltype(object), int32_t*>) {
    int32_t value = 0;
    HRESULT status = (object.*method)(&value);
    if (SUCCEEDED(status)) resultInt(result, value);
    return status;
  } else if constexpr (std::is_invocable_v<decltype(method), decltype(object), BSTR*>) {
    BSTR text = nullptr;
    HRESULT status = (object.*method)(&text);
    if (SUCCEEDED(status)) resultText(result, text);
    return status;
  } else if constexpr (std::is_invocable_v<decltype(method), decltype(object), IDispatch*>) {
    IDispatch* value = nullptr;
    HRESULT read = argObject(params, 0, &value);
    return FAILED(read) ? read : (object.*method)(value);
  } else if constexpr (std::is_invocable_v<decltype(method), decltype(object), BSTR>) {
    BSTR value = nullptr;
    HRESULT read = argText(params, 0, &value);
    return FAILED(read) ? read : (object.*method)(value);
  } else {
    int32_t value = 0;
    HRESULT read = argInt(params, 0, &value);
    return FAILED(read) ? read : (object.*method)(value);
  }
}

// The handler of a member the object names but does not provide yet.
HRESULT notImplemented(DispatchObject& self, uint16_t kind, const DispParams& params, Variant* result);

// True when the UTF-16 name equals the ASCII name without regard to case.
bool namesEqual(const char16_t* wide, const char* ascii);

// The dispatch id of a member name; DISP_E_UNKNOWNNAME when the object lacks it.
HRESULT dispatchIdOf(IDispatch* object, const char* name, LCID locale, DISPID* id);
// Calls a method by name with the arguments (call order); result may be null.
HRESULT callMethod(IDispatch* object, const char* name, std::initializer_list<Variant> args,
                   Variant* result = nullptr, LCID locale = LOCALE_USER_DEFAULT);
// Writes a property by name: objects by reference first, then by value.
// DISP_E_UNKNOWNNAME when the object has no such property (callers skip it).
HRESULT putProperty(IDispatch* object, const char* name, const Variant& value);
HRESULT getProperty(IDispatch* object, const char* name, Variant* result);

}  // namespace host::com
