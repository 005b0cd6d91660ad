/*
 * Implements the basics of COM within the process: length-prefixed strings, tagged values that own
 * what they hold, a table of class factories, and text conversions. The strings made here all come
 * from SysAllocStringLen, so SysFreeString fits each of them. CoCreateInstance works only while a
 * CoInitialize is still in force. The count of those calls and the class table are shared by the
 * whole process, not kept per thread.
 */
#include "host/com/com.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include "host/components/default_components.h"

namespace host::com {

namespace {

int initCount = 0;

std::map<ClassId, ClassFactory>& registeredClasses() {
  static std::map<ClassId, ClassFactory> classes;
  return classes;
}

// The length prefix sits just before the characters.
uint32_t* prefixOf(BSTR text) { return reinterpret_cast<uint32_t*>(text) - 1; }

// Windows-1252's 0x80-0x9F; 0 marks the five unassigned codes.
constexpr char16_t kHighControls[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char16_t wideOf(unsigned char c) {
  // Outside 0x80-0x9F a code equals its Unicode value and passes unchanged; 0x80 becomes 0x20AC,
  // the unassigned 0x81 a '?'.
  if (c >= 0x80 && c < 0xA0) return kHighControls[c - 0x80] ? kHighControls[c - 0x80] : u'?';
  return c;
}

char ansiOf(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  // The table's zeros cannot match, as c is at least 0x80 here.
  for (int i = 0; i < 32; ++i)
    if (kHighControls[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

}  // namespace

BSTR SysAllocString(const char16_t* text) {
  if (!text) return nullptr;
  uint32_t count = 0;
  while (text[count]) ++count;
  return SysAllocStringLen(text, count);
}

BSTR SysAllocStringLen(const char16_t* text, uint32_t count) {
  // The limit of 1,073,741,821 characters also keeps count + 1 from wrapping.
  if (count > (UINT32_MAX - 8) / 2 / 2) return nullptr;  // the byte length must fit the prefix
  auto* block = static_cast<uint32_t*>(std::malloc(sizeof(uint32_t) + (count + 1) * sizeof(char16_t)));
  if (!block) return nullptr;
  block[0] = count * sizeof(char16_t);
  BSTR characters = reinterpret_cast<BSTR>(block + 1);
  // Null text leaves the characters unset for the caller to fill, as AnsiToWide does; the
  // terminator is written either way and is not counted in the prefix.
  if (text) std::memcpy(characters, text, count * sizeof(char16_t));
  characters[count] = 0;
  return characters;
}

void SysFreeString(BSTR text) {
  if (text) std::free(prefixOf(text));
}

uint32_t SysStringLen(BSTR text) { return text ? *prefixOf(text) / sizeof(char16_t) : 0; }

void VariantInit(Variant* value) {
  value->vt = VT_EMPTY;
  value->lVal = 0;
}

// Trusts vt to say what the value owns, so vt must have been set before. The reset to VT_EMPTY
// makes a second clear release nothing.
HRESULT VariantClear(Variant* value) {
  if (!value) return E_INVALIDARG;
  switch (value->vt) {
    case VT_BSTR: SysFreeString(value->bstrVal); break;
    case VT_DISPATCH:
      if (value->pdispVal) value->pdispVal->Release();
      break;
    case VT_UNKNOWN:
      if (value->punkVal) value->punkVal->Release();
      break;
    default: break;
  }
  VariantInit(value);
  return S_OK;
}

// Gives destination its own string or its own reference, so both values can be cleared
// independently. Destination's old contents are released first, so it must be initialised. The
// result is assigned last: when the string cannot be allocated, destination stays VT_EMPTY instead
// of sharing source's string.
HRESULT VariantCopy(Variant* destination, const Variant* source) {
  if (!destination || !source) return E_INVALIDARG;
  // Clearing destination would otherwise free the very contents to be copied.
  if (destination == source) return S_OK;
  VariantClear(destination);
  Variant copy = *source;
  if (copy.vt == VT_BSTR && copy.bstrVal) {
    copy.bstrVal = SysAllocStringLen(source->bstrVal, SysStringLen(source->bstrVal));
    if (!copy.bstrVal) return E_OUTOFMEMORY;
  } else if (copy.vt == VT_DISPATCH && copy.pdispVal) {
    copy.pdispVal->AddRef();
  } else if (copy.vt == VT_UNKNOWN && copy.punkVal) {
    copy.punkVal->AddRef();
  }
  *destination = copy;
  return S_OK;
}

Variant variantInt(int32_t value) {
  Variant v;
  v.vt = VT_I4;
  v.lVal = value;
  return v;
}

Variant variantBool(bool value) {
  Variant v;
  v.vt = VT_BOOL;
  v.lVal = 0;
  v.boolVal = value ? VARIANT_TRUE : VARIANT_FALSE;
  return v;
}

// Takes text over without copying: VariantClear frees it, so the caller must not.
Variant variantText(BSTR text) {
  Variant v;
  v.vt = VT_BSTR;
  v.bstrVal = text;
  return v;
}

// Adds no reference: the Release in VariantClear uses up the one the caller hands over.
Variant variantObject(IDispatch* object) {
  Variant v;
  v.vt = VT_DISPATCH;
  v.pdispVal = object;
  return v;
}

HRESULT CoInitialize() {
  ++initCount;
  // S_FALSE still counts as a call: two CoInitialize need two CoUninitialize.
  return initCount == 1 ? S_OK : S_FALSE;
}

void CoUninitialize() {
  if (initCount > 0) --initCount;
}

bool CoIsInitialized() { return initCount > 0; }

void CoFreeUnusedLibraries() {}

// A null factory removes the entry, and CoCreateInstance then falls back on defaultClassFactory.
void CoRegisterClass(ClassId classId, ClassFactory factory) {
  if (factory)
    registeredClasses()[classId] = factory;
  else
    registeredClasses().erase(classId);
}

void CoRevokeAllClasses() { registeredClasses().clear(); }

HRESULT CoCreateInstance(ClassId classId, InterfaceId id, void** object) {
  if (!object) return E_POINTER;
  *object = nullptr;
  if (!CoIsInitialized()) return CO_E_NOTINITIALIZED;
  auto registered = registeredClasses().find(classId);
  ClassFactory factory =
      registered != registeredClasses().end() ? registered->second : defaultClassFactory(classId);
  if (!factory) return REGDB_E_CLASSNOTREG;
  HRESULT result = factory(id, object);
  // Whatever a failing factory stored is dropped, so the caller sees null on failure.
  if (FAILED(result)) *object = nullptr;
  return result;
}

BSTR AnsiToWide(const char* text) {
  if (!text) return nullptr;
  uint32_t count = static_cast<uint32_t>(std::strlen(text));
  // One byte gives one unit, so the byte count is the exact length.
  BSTR wide = SysAllocStringLen(nullptr, count);
  if (!wide) return nullptr;
  for (uint32_t i = 0; i < count; ++i) wide[i] = wideOf(static_cast<unsigned char>(text[i]));
  return wide;
}

uint32_t WideToAnsi(const char16_t* text, uint32_t count, char* out, uint32_t capacity) {
  if (!out || capacity == 0) return 0;
  uint32_t written = 0;
  // Stops at count, at a zero, or one short of capacity to leave room for the terminator: a
  // capacity of 4 takes 3 characters. A surrogate pair comes out as two '?'.
  for (; text && written < count && written + 1 < capacity && text[written]; ++written)
    out[written] = ansiOf(text[written]);
  out[written] = 0;
  return written;
}

namespace {

// The code point of the UTF-8 sequence at text[at], its length in *length;
// -1 for bytes that are not a whole, shortest, valid sequence.
int32_t utf8At(std::string_view text, size_t at, size_t* length) {
  auto byte = [&](size_t n) { return static_cast<uint8_t>(text[at + n]); };
  uint8_t first = byte(0);
  size_t count = first < 0x80 ? 1 : (first & 0xE0) == 0xC0 ? 2 : (first & 0xF0) == 0xE0 ? 3 : (first & 0xF8) == 0xF0 ? 4 : 0;
  if (count == 0 || at + count > text.size()) return -1;
  // The mask keeps the lead byte's payload: for E2 82 AC count is 3 and the mask 0x0F, giving 2,
  // then 0x82, then 0x20AC.
  int32_t code = count == 1 ? first : first & (0x7F >> count);
  for (size_t n = 1; n < count; ++n) {
    if ((byte(n) & 0xC0) != 0x80) return -1;
    code = (code << 6) | (byte(n) & 0x3F);
  }
  static const int32_t kShortest[] = {0, 0, 0x80, 0x800, 0x10000};
  // Rejects overlong forms (C0 80 decodes to 0, below 0x80) and surrogates. The length is set only
  // on success, so callers must stop at -1.
  if (code < kShortest[count] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return -1;
  *length = count;
  return code;
}

}  // namespace

bool IsUtf8(std::string_view text) {
  // A valid sequence has at least one byte, so the loop moves on; empty text is valid.
  for (size_t at = 0, length = 0; at < text.size(); at += length)
    if (utf8At(text, at, &length) < 0) return false;
  return true;
}

std::string WideToUtf8(const char16_t* text, uint32_t count) {
  std::string out;
  for (uint32_t n = 0; text && n < count; ++n) {
    uint32_t code = text[n];
    // A pair makes one code point, and ++n consumes its second half: D83D DE00 gives 0x10000 +
    // 0xF400 + 0x200 = 0x1F600. A surrogate without its partner becomes U+FFFD.
    if (code >= 0xD800 && code <= 0xDBFF && n + 1 < count && text[n + 1] >= 0xDC00 && text[n + 1] <= 0xDFFF)
      code = 0x10000 + ((code - 0xD800) << 10) + (text[++n] - 0xDC00);
    else if (code >= 0xD800 && code <= 0xDFFF)
      code = 0xFFFD;
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

BSTR Utf8ToWide(std::string_view text, bool* valid) {
  std::u16string wide;
  // Enough for any input: up to three bytes give one unit, four give two.
  wide.reserve(text.size());
  for (size_t at = 0, length = 0; at < text.size(); at += length) {
    int32_t code = utf8At(text, at, &length);
    if (code < 0) {
      if (valid) *valid = false;
      return nullptr;
    }
    if (code >= 0x10000) {
      // The reverse of WideToUtf8's pairing: 0x1F600 less 0x10000 is 0xF600, whose top bits 0x3D
      // give D83D and low ten bits 0x200 give DE00.
      wide += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
      wide += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
    } else {
      wide += static_cast<char16_t>(code);
    }
  }
  // Set before the allocation, so null with *valid true means memory ran out, not bad text.
  if (valid) *valid = true;
  return SysAllocStringLen(wide.data(), static_cast<uint32_t>(wide.size()));
}

}  // namespace host::com
