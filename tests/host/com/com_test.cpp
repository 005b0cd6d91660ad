/*
 * Checks the COM layer from the bottom up: counted strings, variants, dispatch by name and id,
 * text conversion, and creation of components by class id. Two small automation objects carry the
 * dispatch tests: one has handlers written by hand, the other has handlers generated from its own
 * methods. A call goes from a member name to an id, then to the table row that fits both the id
 * and the call's flags, and that row's handler turns the arguments into plain values and the
 * answer into a variant. Reference counts and string ownership are checked along the way, so the
 * order of frees and releases in each test matters. The component tests share library-wide state,
 * which is why they revoke their classes and balance their initialisations before ending.
 */
#include "host/com/com.h"

#include <gtest/gtest.h>

#include <cstring>
#include <iterator>
#include <string>

#include "host/components/browser_host.h"
#include "host/com/dispatch.h"

namespace {

using namespace host::com;

// An automation object with a method of two arguments, a get/put property
// pair sharing one id, and a read-only property.
class Counter final : public DispatchObject {
 public:
  // The caller owns the one reference a new object starts with and ends it with Release; the
  // private constructor leaves no other way to make one.
  static Counter* Create() { return new Counter(); }
  int32_t value = 0;
  std::u16string label;

 private:
  Counter();
  static const Member kMembers[];
};

// The downcast holds because only the handlers in Counter's own table use it, and that table is
// handed to no other class.
Counter& counter(DispatchObject& self) { return static_cast<Counter&>(self); }

// The two Label rows share id 11, so the id alone does not pick a handler; the get or put flag of
// the call decides.
const DispatchObject::Member Counter::kMembers[] = {
    {"Add", 10, DISPATCH_METHOD,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant* result) {
       int32_t a = 0;
       int32_t b = 0;
       // Both arguments are read before value changes, so a call refused for either one leaves the
       // sum as it was.
       if (HRESULT r = argInt(params, 0, &a); FAILED(r)) return r;
       if (HRESULT r = argInt(params, 1, &b); FAILED(r)) return r;
       counter(self).value += a + b;
       resultInt(result, counter(self).value);
       return S_OK;
     }},
    {"Label", 11, DISPATCH_PROPERTYGET,
     [](DispatchObject& self, uint16_t, const DispParams&, Variant* result) {
       // The result takes over this new string, and whoever receives the variant frees it with
       // VariantClear.
       resultText(result, SysAllocStringLen(counter(self).label.data(),
                                            static_cast<uint32_t>(counter(self).label.size())));
       return S_OK;
     }},
    {"Label", 11, DISPATCH_PROPERTYPUT,
     [](DispatchObject& self, uint16_t, const DispParams& params, Variant*) {
       BSTR text = nullptr;
       if (HRESULT r = argText(params, 0, &text); FAILED(r)) return r;
       // A null BSTR stands for the empty string: its length is 0, and the literal only gives
       // assign a valid pointer.
       counter(self).label.assign(text ? text : u"", SysStringLen(text));
       return S_OK;
     }},
};

// The first argument is the object's own interface id, which QueryInterface answers besides
// IID_IDispatch.
Counter::Counter() : DispatchObject(0x1234, kMembers, std::size(kMembers)) {}

// Takes the length from the BSTR instead of searching for a terminator, so a zero inside the text
// would be kept.
std::u16string wide(BSTR text) { return std::u16string(text, SysStringLen(text)); }

// An object whose members are made from its own methods, one of each shape.
class Shapes final : public DispatchObject {
 public:
  static Shapes* Create() { return new Shapes(); }
  HRESULT Touch() { return called(); }
  HRESULT SetNumber(int32_t value) {
    number = value;
    return called();
  }
  HRESULT SetText(BSTR value) {
    text.assign(value ? value : u"", SysStringLen(value));
    return called();
  }
  // Keeps the bare pointer without taking a reference, so an object given itself does not hold
  // itself alive.
  HRESULT SetObject(IDispatch* value) {
    object = value;
    return called();
  }
  // Writes the value even when it reports failure; a negative number is the test's way to make a
  // getter fail after it has produced something.
  HRESULT GetNumber(int32_t* value) {
    *value = number;
    return number < 0 ? E_FAIL : S_OK;
  }
  HRESULT GetText(BSTR* value) {
    *value = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    return *value ? S_OK : E_OUTOFMEMORY;
  }
  // Counts runs of Touch and the setters, not the getters, so a test can tell whether a refused
  // call reached its method.
  int calls = 0;
  int32_t number = 0;
  std::u16string text;
  IDispatch* object = nullptr;

 private:
  Shapes();
  HRESULT called() {
    ++calls;
    return S_OK;
  }
  static const Member kMembers[];
};

const DispatchObject::Member Shapes::kMembers[] = {
    {"Touch", 1, DISPATCH_METHOD, memberHandler<&Shapes::Touch>},
    {"Number", 2, DISPATCH_PROPERTYGET, memberHandler<&Shapes::GetNumber>},
    {"Number", 2, DISPATCH_PROPERTYPUT, memberHandler<&Shapes::SetNumber>},
    {"Text", 3, DISPATCH_PROPERTYGET, memberHandler<&Shapes::GetText>},
    {"Text", 3, DISPATCH_PROPERTYPUT, memberHandler<&Shapes::SetText>},
    {"SetObject", 4, DISPATCH_METHOD, memberHandler<&Shapes::SetObject>},
    {"Later", 5, DISPATCH_METHOD, notImplemented},
};

Shapes::Shapes() : DispatchObject(0x4321, kMembers, std::size(kMembers)) {}

TEST(Bstr, KeepsItsLengthBeforeTheTextAndATerminatorAfterIt) {
  BSTR text = SysAllocString(u"puck");
  ASSERT_NE(text, nullptr);
  EXPECT_EQ(SysStringLen(text), 4u);
  EXPECT_EQ(reinterpret_cast<uint32_t*>(text)[-1], 8u);  // bytes
  EXPECT_EQ(text[4], 0);
  SysFreeString(text);

  const char16_t withZero[] = {u'a', 0, u'b'};
  BSTR inner = SysAllocStringLen(withZero, 3);
  EXPECT_EQ(SysStringLen(inner), 3u);
  EXPECT_EQ(inner[2], u'b');
  SysFreeString(inner);

  EXPECT_EQ(SysAllocString(nullptr), nullptr);
  EXPECT_EQ(SysStringLen(nullptr), 0u);
  SysFreeString(nullptr);
  // 0x7FFFFFFF units are 0xFFFFFFFE bytes of text, and the length prefix and terminator push the
  // total past 32 bits. The refusal has to come before any copying, as the literal is far shorter
  // than the count.
  EXPECT_EQ(SysAllocStringLen(u"", 0x7FFFFFFF), nullptr);  // the byte length would not fit
}

TEST(Variant, CopiesOwnTheirStringAndHoldAReference) {
  Counter* object = Counter::Create();
  Variant source = variantText(SysAllocString(u"goal"));
  Variant copy;
  VariantInit(&copy);
  ASSERT_EQ(VariantCopy(&copy, &source), S_OK);
  EXPECT_NE(copy.bstrVal, source.bstrVal);
  EXPECT_EQ(wide(copy.bstrVal), u"goal");
  VariantClear(&source);
  EXPECT_EQ(wide(copy.bstrVal), u"goal");

  // The variant borrows the reference from Create: the count is 2 after the copy, one from Create
  // and one from the copy. It is therefore not cleared here; the final Release gives that
  // reference back.
  Variant held = variantObject(object);
  ASSERT_EQ(VariantCopy(&copy, &held), S_OK);  // frees the string it held
  EXPECT_EQ(object->RefCount(), 2u);
  VariantClear(&copy);
  EXPECT_EQ(copy.vt, VT_EMPTY);
  EXPECT_EQ(object->RefCount(), 1u);
  object->Release();
}

TEST(Dispatch, MembersAreFoundByNameWithoutCaseAndCalledById) {
  Counter* object = Counter::Create();
  DISPID id = 0;
  EXPECT_EQ(dispatchIdOf(object, "aDD", LOCALE_USER_DEFAULT, &id), S_OK);
  EXPECT_EQ(id, 10);
  EXPECT_EQ(dispatchIdOf(object, "Subtract", LOCALE_USER_DEFAULT, &id), DISP_E_UNKNOWNNAME);
  EXPECT_EQ(id, DISPID_UNKNOWN);

  Variant result;
  // The boolean true is accepted as the integer 1, so 2 + 1 gives 3.
  EXPECT_EQ(callMethod(object, "add", {variantInt(2), variantBool(true)}, &result), S_OK);
  EXPECT_EQ(result.vt, VT_I4);
  EXPECT_EQ(result.lVal, 3);

  struct Row {
    std::initializer_list<Variant> args;
    HRESULT expected;
  };
  BSTR text = SysAllocString(u"2");
  const Row rows[] = {{{variantInt(1)}, DISP_E_BADPARAMCOUNT},
                      {{variantInt(1), variantText(text)}, DISP_E_TYPEMISMATCH},
                      {{}, DISP_E_BADPARAMCOUNT}};
  for (const Row& row : rows) EXPECT_EQ(callMethod(object, "Add", row.args), row.expected);
  SysFreeString(text);
  // Still the 3 of the one accepted call: none of the refused rows added its first argument.
  EXPECT_EQ(object->value, 3);

  // A property is not a method, and a method cannot be written.
  EXPECT_EQ(callMethod(object, "Label", {}), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(putProperty(object, "Add", variantInt(1)), DISP_E_MEMBERNOTFOUND);
  EXPECT_EQ(object->Invoke(99, 0, DISPATCH_METHOD, nullptr, nullptr), DISP_E_MEMBERNOTFOUND);
  object->Release();
}

TEST(Dispatch, HandlersMadeFromMethodsReadTheirArgumentAndAnswerTheirResult) {
  Shapes* shapes = Shapes::Create();
  EXPECT_EQ(callMethod(shapes, "Touch", {variantInt(9)}), S_OK) << "arguments of a method without any are ignored";
  EXPECT_EQ(putProperty(shapes, "Number", variantBool(true)), S_OK);
  EXPECT_EQ(shapes->number, 1);
  BSTR text = SysAllocString(u"Away");
  EXPECT_EQ(putProperty(shapes, "Text", variantText(text)), S_OK);
  EXPECT_EQ(shapes->text, u"Away");
  EXPECT_EQ(callMethod(shapes, "SetObject", {variantObject(shapes)}), S_OK);
  EXPECT_EQ(shapes->object, static_cast<IDispatch*>(shapes));
  EXPECT_EQ(shapes->calls, 4);

  // A refused argument is answered without calling the method.
  struct Row {
    const char* name;
    Variant argument;
    HRESULT expected;
  };
  const Row rows[] = {{"Number", variantText(text), DISP_E_TYPEMISMATCH},
                      {"Text", variantInt(1), DISP_E_TYPEMISMATCH},
                      {"SetObject", variantInt(1), DISP_E_TYPEMISMATCH}};
  for (const Row& row : rows) {
    // SetObject is listed as a method and the other two as properties, so each row has to be sent
    // with the matching kind of call.
    HRESULT answer = std::strcmp(row.name, "SetObject") == 0 ? callMethod(shapes, row.name, {row.argument})
                                                             : putProperty(shapes, row.name, row.argument);
    EXPECT_EQ(answer, row.expected) << row.name;
  }
  EXPECT_EQ(callMethod(shapes, "SetObject", {}), DISP_E_BADPARAMCOUNT);
  EXPECT_EQ(shapes->calls, 4);
  SysFreeString(text);

  Variant read;
  ASSERT_EQ(getProperty(shapes, "Number", &read), S_OK);
  EXPECT_EQ(read.vt, VT_I4);
  EXPECT_EQ(read.lVal, 1);
  ASSERT_EQ(getProperty(shapes, "Text", &read), S_OK);
  ASSERT_EQ(read.vt, VT_BSTR);
  EXPECT_EQ(wide(read.bstrVal), u"Away");
  VariantClear(&read);
  // A failed getter leaves the result empty.
  shapes->number = -1;
  // GetNumber has already stored -1 when it fails, yet that value must not reach the caller's
  // variant.
  EXPECT_EQ(getProperty(shapes, "Number", &read), E_FAIL);
  EXPECT_EQ(read.vt, VT_EMPTY);
  EXPECT_EQ(callMethod(shapes, "Later", {}), E_NOTIMPL);
  shapes->Release();
}

TEST(Dispatch, PropertiesAreWrittenAndReadByName) {
  Counter* object = Counter::Create();
  BSTR text = SysAllocString(u"Home");
  EXPECT_EQ(putProperty(object, "label", variantText(text)), S_OK);
  // Freed before the property is read back, so the text read must come from the object's own copy.
  SysFreeString(text);
  Variant read;
  ASSERT_EQ(getProperty(object, "LABEL", &read), S_OK);
  ASSERT_EQ(read.vt, VT_BSTR);
  EXPECT_EQ(wide(read.bstrVal), u"Home");
  VariantClear(&read);
  EXPECT_EQ(putProperty(object, "Missing", variantInt(1)), DISP_E_UNKNOWNNAME);
  object->Release();
}

TEST(Dispatch, InterfacesAreGivenByIdWithAReference) {
  Counter* object = Counter::Create();
  void* asked = nullptr;
  EXPECT_EQ(object->QueryInterface(IID_IDispatch, &asked), S_OK);
  EXPECT_EQ(asked, static_cast<IDispatch*>(object));
  EXPECT_EQ(object->QueryInterface(0x1234, &asked), S_OK);
  // One reference from Create and one from each successful query make 3; the refused query below
  // adds none, so three releases reach 0.
  EXPECT_EQ(object->RefCount(), 3u);
  EXPECT_EQ(object->QueryInterface(0x9999, &asked), E_NOINTERFACE);
  EXPECT_EQ(asked, nullptr);
  object->Release();
  object->Release();
  EXPECT_EQ(object->Release(), 0u);
}

TEST(AnsiText, Windows1252MapsToUtf16AndBack) {
  const char ansi[] = "\x80 caf\xe9 \x93ok\x94 \x81";
  BSTR text = AnsiToWide(ansi);
  ASSERT_NE(text, nullptr);
  // Byte 0x81 has no character in Windows-1252 and becomes a question mark, which then stays one
  // on the way back.
  EXPECT_EQ(wide(text), u"\u20ac caf\u00e9 \u201cok\u201d ?");
  char back[32];
  EXPECT_EQ(WideToAnsi(text, SysStringLen(text), back, sizeof(back)), std::strlen(ansi));
  EXPECT_STREQ(back, "\x80 caf\xe9 \x93ok\x94 ?");
  SysFreeString(text);

  const char16_t outside[] = u"\u4e2d!";
  EXPECT_EQ(WideToAnsi(outside, 2, back, sizeof(back)), 2u);
  EXPECT_STREQ(back, "?!");
  // Cut to the room given, terminated.
  EXPECT_EQ(WideToAnsi(u"abcdef", 6, back, 4), 3u);
  EXPECT_STREQ(back, "abc");
  EXPECT_EQ(AnsiToWide(nullptr), nullptr);
}

// The query adds its own reference before the one from Create is dropped. On success the caller is
// left with exactly one; on an unknown id the Release destroys the object, so nothing leaks.
HRESULT makeCounter(InterfaceId id, void** object) {
  Counter* made = Counter::Create();
  HRESULT result = made->QueryInterface(id, object);
  made->Release();
  return result;
}

TEST(Components, AreMadeByClassIdOnceTheLibraryIsStarted) {
  // Starts non-null so that the null check after the failed creation proves the pointer was
  // written.
  void* object = reinterpret_cast<void*>(1);
  EXPECT_EQ(CoCreateInstance(host::CLSID_BrowserHost, host::IID_IBrowserHost, &object),
            CO_E_NOTINITIALIZED);
  EXPECT_EQ(object, nullptr);
  ASSERT_EQ(CoInitialize(), S_OK);
  // S_FALSE still counts as an initialisation, so it needs a CoUninitialize of its own at the end.
  EXPECT_EQ(CoInitialize(), S_FALSE);

  EXPECT_EQ(CoCreateInstance(0x77, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  CoRegisterClass(0x77, makeCounter);
  ASSERT_EQ(CoCreateInstance(0x77, IID_IDispatch, &object), S_OK);
  static_cast<IDispatch*>(object)->Release();
  EXPECT_EQ(CoCreateInstance(0x77, 0x4444, &object), E_NOINTERFACE);
  EXPECT_EQ(object, nullptr);

  // The default browser host is the scripted driver; a registration replaces it.
  ASSERT_EQ(CoCreateInstance(host::CLSID_BrowserHost, host::IID_IBrowserHost, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();
  CoRegisterClass(host::CLSID_BrowserHost, makeCounter);
  // The refusal shows the replacement took effect: makeCounter now runs, and a Counter does not
  // know this interface id.
  EXPECT_EQ(CoCreateInstance(host::CLSID_BrowserHost, host::IID_IBrowserHost, &object), E_NOINTERFACE);
  // Drops both registrations: class 0x77 becomes unknown again, while the browser host falls back
  // to its default.
  CoRevokeAllClasses();
  EXPECT_EQ(CoCreateInstance(0x77, IID_IUnknown, &object), REGDB_E_CLASSNOTREG);
  ASSERT_EQ(CoCreateInstance(host::CLSID_BrowserHost, host::IID_IBrowserHost, &object), S_OK);
  static_cast<IUnknown*>(object)->Release();

  CoUninitialize();
  EXPECT_TRUE(CoIsInitialized());
  CoUninitialize();
  EXPECT_FALSE(CoIsInitialized());
}

}  // namespace
