#pragma once
// The program's own small component model: reference-counted objects asked
// for interfaces by id, automation objects called by member name or by
// dispatch id, the automation value (Variant) and string (BSTR) types, and
// in-process components created by class id through a table of factories.
// Everything here is used on the main thread only.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace host::com {

using HRESULT = int32_t;
using DISPID = int32_t;
using LCID = uint32_t;

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_NOTIMPL = static_cast<HRESULT>(0x80004001);
constexpr HRESULT E_NOINTERFACE = static_cast<HRESULT>(0x80004002);
constexpr HRESULT E_POINTER = static_cast<HRESULT>(0x80004003);
constexpr HRESULT E_FAIL = static_cast<HRESULT>(0x80004005);
constexpr HRESULT E_OUTOFMEMORY = static_cast<HRESULT>(0x8007000E);
constexpr HRESULT E_INVALIDARG = static_cast<HRESULT>(0x80070057);
constexpr HRESULT CO_E_NOTINITIALIZED = static_cast<HRESULT>(0x800401F0);
constexpr HRESULT REGDB_E_CLASSNOTREG = static_cast<HRESULT>(0x80040154);
constexpr HRESULT DISP_E_UNKNOWNINTERFACE = static_cast<HRESULT>(0x80020001);
constexpr HRESULT DISP_E_MEMBERNOTFOUND = static_cast<HRESULT>(0x80020003);
constexpr HRESULT DISP_E_TYPEMISMATCH = static_cast<HRESULT>(0x80020005);
constexpr HRESULT DISP_E_UNKNOWNNAME = static_cast<HRESULT>(0x80020006);
constexpr HRESULT DISP_E_BADPARAMCOUNT = static_cast<HRESULT>(0x8002000E);

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

// Interface and class ids: our own 32-bit numbers (nothing outside the
// program depends on them).
using InterfaceId = uint32_t;
using ClassId = uint32_t;

constexpr InterfaceId IID_IUnknown = 0x00000000;
constexpr InterfaceId IID_IDispatch = 0x00020400;

constexpr DISPID DISPID_UNKNOWN = -1;
constexpr DISPID DISPID_PROPERTYPUT = -3;

// Invoke kinds.
constexpr uint16_t DISPATCH_METHOD = 1;
constexpr uint16_t DISPATCH_PROPERTYGET = 2;
constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

constexpr LCID LOCALE_USER_DEFAULT = 0x0400;
constexpr LCID LOCALE_SYSTEM_DEFAULT = 0x0800;

class IUnknown {
 public:
  virtual HRESULT QueryInterface(InterfaceId id, void** object) = 0;
  virtual uint32_t AddRef() = 0;
  virtual uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

// BSTR: UTF-16 text preceded by its length in bytes (32 bits) and followed by
// a terminator; the pointer addresses the first character. May hold zeros.
using BSTR = char16_t*;

BSTR SysAllocString(const char16_t* text);
// count characters of text (null: uninitialised characters), terminated.
BSTR SysAllocStringLen(const char16_t* text, uint32_t count);
void SysFreeString(BSTR text);
// Characters, from the length prefix; 0 for null.
uint32_t SysStringLen(BSTR text);

class IDispatch;

enum VarType : uint16_t {
  VT_EMPTY = 0,
  VT_NULL = 1,
  VT_I4 = 3,
  VT_BSTR = 8,
  VT_DISPATCH = 9,
  VT_BOOL = 11,
  VT_UNKNOWN = 13,
};

using VARIANT_BOOL = int16_t;
constexpr VARIANT_BOOL VARIANT_TRUE = -1;
constexpr VARIANT_BOOL VARIANT_FALSE = 0;

struct Variant {
  uint16_t vt;
  union {
    int32_t lVal;
    VARIANT_BOOL boolVal;
    BSTR bstrVal;
    IDispatch* pdispVal;
    IUnknown* punkVal;
  };
};

void VariantInit(Variant* value);
// Frees the string or releases the object held, then empties the value.
HRESULT VariantClear(Variant* value);
// Clears destination, then copies source (a new string, a new reference).
HRESULT VariantCopy(Variant* destination, const Variant* source);

// Values that own nothing until copied: the callers' argument lists.
Variant variantInt(int32_t value);
Variant variantBool(bool value);
// The string is owned by the caller.
Variant variantText(BSTR text);
Variant variantObject(IDispatch* object);

// Arguments in call order (COM's own lists run backwards; ours do not). A
// property put passes its value as the one argument.
struct DispParams {
  Variant* args;
  uint32_t count;
};

class IDispatch : public IUnknown {
 public:
  virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
  virtual HRESULT GetTypeInfo(uint32_t index, LCID locale, void** info) = 0;
  // Member names to dispatch ids; names compare without case.
  virtual HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, LCID locale,
                                DISPID* ids) = 0;
  virtual HRESULT Invoke(DISPID id, LCID locale, uint16_t flags, const DispParams* params,
                         Variant* result) = 0;

 protected:
  ~IDispatch() = default;
};

// The answer of QueryInterface for an object that offers its interfaces
// through one pointer: a new reference to it when id is one of offered.
template <typename Interface>
HRESULT answerInterface(Interface* self, InterfaceId id, std::initializer_list<InterfaceId> offered,
                        void** object) {
  if (!object) return E_POINTER;
  for (InterfaceId candidate : offered)
    if (candidate == id) {
      *object = self;
      self->AddRef();
      return S_OK;
    }
  *object = nullptr;
  return E_NOINTERFACE;
}

// A reference count that starts at one; release answers true at zero.
class RefCount {
 public:
  uint32_t addRef() { return ++count; }
  bool release() { return --count == 0; }
  uint32_t value() const { return count; }

 private:
  uint32_t count = 1;
};

// Starts and ends the component library on the calling thread; counted.
HRESULT CoInitialize();
void CoUninitialize();
bool CoIsInitialized();
// Components live in the program itself: nothing is ever unloaded.
void CoFreeUnusedLibraries();

// Makes an object of the class and asks it for the interface.
using ClassFactory = HRESULT (*)(InterfaceId id, void** object);
// The table of classes: the program's default components, which a
// registration replaces (tests register fakes); null restores the default.
void CoRegisterClass(ClassId classId, ClassFactory factory);
// Every registration removed: the defaults again.
void CoRevokeAllClasses();
// null *object on failure; CO_E_NOTINITIALIZED before CoInitialize,
// REGDB_E_CLASSNOTREG for an unknown class.
HRESULT CoCreateInstance(ClassId classId, InterfaceId id, void** object);

// Windows-1252 text to UTF-16 and back (what the program calls ANSI);
// characters without a Windows-1252 form become '?'.
BSTR AnsiToWide(const char* text);
// Writes at most capacity bytes with the terminator; returns the length written.
uint32_t WideToAnsi(const char16_t* text, uint32_t count, char* out, uint32_t capacity);

// UTF-8 and UTF-16 (the pages' side of the JSON bridge). A lone surrogate
// becomes U+FFFD; bytes that are not UTF-8 give null with *valid false.
std::string WideToUtf8(const char16_t* text, uint32_t count);
BSTR Utf8ToWide(std::string_view text, bool* valid);
// True when the bytes are UTF-8 (no overlong forms, no surrogates, at most U+10FFFF).
bool IsUtf8(std::string_view text);

}  // namespace host::com
