// The JSON is parsed without exceptions: a failed parse is a refusal, and
// nothing here may call a member that would throw (it would end the program).
#define JSON_NOEXCEPTION
#include "host/components/page_bridge.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <deque>
#include <map>
#include <new>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/com/dispatch.h"
#include "host/components/grid_control.h"
#include "host/input/page_keys.h"

namespace host {

using namespace com;
using json = nlohmann::json;

namespace {

// While this is null, componentLog returns before it formats anything.
ComponentLog logSink = nullptr;

// An id that PageBag answers to, by which asBag tells page objects from other dispatch objects.
constexpr InterfaceId IID_PageBag = 0x50420001;

// What the allocator keeps around a block, and what a handle's two table
// entries cost.
constexpr size_t kAllocation = 16;
constexpr size_t kHandleBytes = 128;

// The bytes a page's objects hold, charged while they live: an object the
// program keeps outlives its session, so the budget is shared with it.
struct Budget {
  size_t used = 0;
  bool Charge(size_t bytes) {
    // used never passes the limit, so the subtraction cannot wrap; comparing with the room left
    // also avoids the overflow that used + bytes could have.
    if (bytes > PAGEBRIDGE_MAX_BYTES - used) return false;
    used += bytes;
    return true;
  }
  void Refund(size_t bytes) { used -= bytes; }
};

// The assumed cost of a string value: allocator overhead, the 4-byte length before the text, and
// the UTF-16 units with their terminator. "abc" costs 16 + 4 + 4 x 2 = 28 bytes; values of other
// types cost nothing extra.
size_t textBytes(const Variant& value) {
  return value.vt == VT_BSTR && value.bstrVal
             ? kAllocation + sizeof(uint32_t) + (SysStringLen(value.bstrVal) + 1) * sizeof(char16_t)
             : 0;
}

// A short name lives inside the std::string itself, which is already counted with its owner. Only
// a capacity above that of an empty string means a separate block: capacity 30 costs 16 + 30 + 1 =
// 47.
size_t nameBytes(const std::string& name) {
  return name.capacity() > std::string().capacity() ? kAllocation + name.capacity() + 1 : 0;
}

// A page object: named properties the page declared, which the program
// reads and writes by name; objects and arrays inside it are bags too.
// Dispatch ids of names: position + 1 in a list the caller searches.
template <typename Find>
HRESULT idsOfNames(const char16_t* const* names, uint32_t count, DISPID* ids, Find find) {
  if (!names || !ids) return E_POINTER;
  HRESULT result = S_OK;
  // The loop goes on after an unknown name, so each slot of ids is filled even when the result is
  // an error.
  for (uint32_t n = 0; n < count; ++n) {
    ids[n] = find(names[n]);
    if (ids[n] == DISPID_UNKNOWN) result = DISP_E_UNKNOWNNAME;
  }
  return result;
}

// A dispatch id is an index into properties plus one. bagOf fills the list before the bag is
// handed out and Invoke never adds to it, so ids stay valid for the bag's life. A bag holds a
// share of the session's budget and may outlive the session, which is why the budget is a shared
// pointer.
class PageBag final : public RuntimeDispatch {
 public:
  // Null when there is no room, in memory or in the budget.
  static PageBag* Create(bool isArray, std::shared_ptr<Budget> budget) {
    auto* bag = new (std::nothrow) PageBag(isArray, std::move(budget));
    // A refused charge adds nothing to charged, so the destructor that Release runs refunds zero.
    if (bag && !bag->Charge(kAllocation + sizeof(PageBag))) {
      bag->Release();
      return nullptr;
    }
    return bag;
  }

  bool Charge(size_t bytes) {
    if (!budget->Charge(bytes)) return false;
    charged += bytes;
    return true;
  }

  HRESULT QueryInterface(InterfaceId id, void** object) override {
    if (!object) return E_POINTER;
    // The pointer handed out is the IDispatch base for the private id too; asBag casts back along
    // the same path.
    if (id == IID_IUnknown || id == IID_IDispatch || id == IID_PageBag) {
      *object = static_cast<IDispatch*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, LCID, DISPID* ids) override {
    return idsOfNames(names, count, ids, [&](const char16_t* name) {
      for (size_t p = 0; p < properties.size(); ++p)
        if (namesEqual(name, properties[p].name.c_str())) return static_cast<DISPID>(p + 1);
      return DISPID_UNKNOWN;
    });
  }
  HRESULT Invoke(DISPID id, LCID, uint16_t flags, const DispParams* params, Variant* result) override {
    if (id < 1 || static_cast<size_t>(id) > properties.size()) return DISP_E_MEMBERNOTFOUND;
    Variant& value = properties[static_cast<size_t>(id) - 1].value;
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
      if (!params || params->count != 1 || !params->args) return DISP_E_BADPARAMCOUNT;
      const Variant& given = params->args[0];
      // Accepts the types that textBytes can price and that plainValue or resultOf can show to the
      // page; anything else is refused before the old value is touched.
      if (given.vt != VT_EMPTY && given.vt != VT_NULL && given.vt != VT_I4 && given.vt != VT_BOOL &&
          given.vt != VT_BSTR && given.vt != VT_DISPATCH)
        return DISP_E_TYPEMISMATCH;
      const size_t before = textBytes(value);
      const size_t after = textBytes(given);
      // Growth is paid for before the copy, so a text over the budget never gets stored. Replacing
      // "abc" (28 bytes) by a nine-letter text (40) charges 12 here.
      if (after > before && !Charge(after - before)) return E_OUTOFMEMORY;
      HRESULT copied = VariantCopy(&value, &given);
      if (SUCCEEDED(copied)) changed = true;
      // Settles the charge by what the property really holds now. Going from 40 bytes to 28
      // charged nothing above and refunds 12 here; a failed copy that left the old 28 in place
      // returns the 12 taken in advance.
      const size_t now = textBytes(value);
      const size_t held = std::max(after, before);
      budget->Refund(held - std::min(held, now));
      charged -= held - std::min(held, now);
      return copied;
    }
    if (flags & DISPATCH_PROPERTYGET) {
      if (!result) return S_OK;
      // The result is treated as uninitialised storage: a value already in it would be overwritten
      // without being released.
      VariantInit(result);
      return VariantCopy(result, &value);
    }
    return DISP_E_MEMBERNOTFOUND;
  }

  struct Property {
    std::string name;
    Variant value;
  };
  std::vector<Property> properties;
  bool isArray;
  // Set by a successful put, whoever made it, and cleared when contentsOf copies the bag into a
  // reply.
  bool changed = false;

 private:
  PageBag(bool isArray, std::shared_ptr<Budget> budget) : isArray(isArray), budget(std::move(budget)) {}
  ~PageBag() override {
    // Clearing a value drops the reference to a nested bag, which may destroy that bag in turn;
    // each bag refunds its own share.
    for (Property& property : properties) VariantClear(&property.value);
    budget->Refund(charged);
  }
  std::shared_ptr<Budget> budget;
  // The sum of this bag's charges still outstanding, kept so that the destructor can return
  // exactly that much.
  size_t charged = 0;
};

using EventQueue = std::deque<json>;

// The page functions named after events: calling one queues the event for
// the page (the queue outlives the session when the program keeps the table).
class EventTable final : public RuntimeDispatch {
 public:
  // Null when there is no room, in memory or in the budget.
  static EventTable* Create(std::vector<std::string> names, std::shared_ptr<EventQueue> queue,
                            std::shared_ptr<Budget> budget) {
    // Priced before the names are moved away: the object, the vector's block and the names too
    // long to sit inside their strings. The same figure is kept in the table for the destructor's
    // refund.
    size_t bytes = kAllocation + sizeof(EventTable) + kAllocation + names.capacity() * sizeof(std::string);
    for (const std::string& name : names) bytes += nameBytes(name);
    if (!budget->Charge(bytes)) return nullptr;
    // The budget is passed as a copy because the next line still needs it when the allocation
    // fails.
    auto* table = new (std::nothrow) EventTable(std::move(names), std::move(queue), budget, bytes);
    if (!table) budget->Refund(bytes);
    return table;
  }
  HRESULT QueryInterface(InterfaceId id, void** object) override {
    return answerInterface(static_cast<IDispatch*>(this), id, {IID_IUnknown, IID_IDispatch}, object);
  }
  HRESULT GetIDsOfNames(const char16_t* const* names, uint32_t count, LCID, DISPID* ids) override {
    return idsOfNames(names, count, ids, [&](const char16_t* name) {
      for (size_t h = 0; h < handlers.size(); ++h)
        if (namesEqual(name, handlers[h].c_str())) return static_cast<DISPID>(h + 1);
      return DISPID_UNKNOWN;
    });
  }
  HRESULT Invoke(DISPID id, LCID, uint16_t flags, const DispParams* params, Variant*) override;

 private:
  EventTable(std::vector<std::string> names, std::shared_ptr<EventQueue> queue, std::shared_ptr<Budget> budget,
             size_t charged)
      : handlers(std::move(names)), queue(std::move(queue)), budget(std::move(budget)), charged(charged) {}
  ~EventTable() override { budget->Refund(charged); }
  std::vector<std::string> handlers;
  std::shared_ptr<EventQueue> queue;
  std::shared_ptr<Budget> budget;
  size_t charged;
};

// A value the program hands the page; objects are shown by their handle.
json plainValue(const Variant& value) {
  // There is no session here to issue a handle, so an object falls to the default and becomes
  // null, as does an empty value. resultOf handles objects before it calls this; an object among
  // an event's arguments reaches the page as null. A null string also gives null, not "".
  switch (value.vt) {
    case VT_I4: return value.lVal;
    case VT_BOOL: return value.boolVal != 0;
    case VT_BSTR: return value.bstrVal ? json(WideToUtf8(value.bstrVal, SysStringLen(value.bstrVal))) : json();
    default: return nullptr;
  }
}

// Nothing runs in the page during the call: the event waits in the queue until a reply carries it,
// and the program gets S_OK with an empty result. A call of "onScore" with 2 and "x" queues
// {"event": "onScore", "args": [2, "x"]}.
HRESULT EventTable::Invoke(DISPID id, LCID, uint16_t flags, const DispParams* params, Variant* result) {
  if (result) VariantInit(result);
  if (!(flags & DISPATCH_METHOD) || id < 1 || static_cast<size_t>(id) > handlers.size())
    return DISP_E_MEMBERNOTFOUND;
  json args = json::array();
  for (uint32_t n = 0; params && params->args && n < params->count; ++n) args.push_back(plainValue(params->args[n]));
  json event = json::object();
  event["event"] = handlers[static_cast<size_t>(id) - 1];
  event["args"] = std::move(args);
  queue->push_back(std::move(event));
  return S_OK;
}

// The ranges are spelled out because isalnum depends on the locale. Accepted names are pure ASCII,
// so the size in bytes is also the number of characters.
bool validName(const std::string& name) {
  if (name.empty() || name.size() > PAGEBRIDGE_MAX_NAME) return false;
  for (char c : name)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Counts code points by skipping UTF-8 continuation bytes, those of the form 10xxxxxx: "é" is C3
// A9 and counts once.
size_t characters(const std::string& text) {
  size_t count = 0;
  for (char c : text)
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++count;
  return count;
}

}  // namespace

void setComponentLog(ComponentLog log) { logSink = log; }

void componentLog(const char* format, ...) {
  if (!logSink) return;
  va_list args;
  va_start(args, format);
  // vsnprintf uses up the list it is given, so the measuring pass works on a copy. The length it
  // returns leaves out the terminator: "%d" with 42 measures 2 and needs 3 bytes.
  va_list measure;
  va_copy(measure, args);
  int length = std::vsnprintf(nullptr, 0, format, measure);
  va_end(measure);
  if (length >= 0) {
    std::string line(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(line.data(), line.size(), format, args);
    logSink(line.c_str());
  }
  va_end(args);
}

// The state behind one bridge and the work on a request. run picks the operation, the checks
// refuse bad input before the program's objects are called, the conversions turn JSON into
// variants and back, and run then adds changed objects and queued events to the reply. A step that
// refuses sets refusal and returns false, which passes up unchanged to Handle.
struct PageBridge::Session {
  enum class Kind { Program, Page, Events, Grid };
  struct Entry {
    IDispatch* object;
    Kind kind;
  };

  // Each entry owns one reference to its object. handles and handleOfObject are changed together,
  // so an object has at most one handle here.
  std::map<int32_t, Entry> handles;
  std::unordered_map<IDispatch*, int32_t> handleOfObject;
  // Handle 1 is kept for the control. The number only goes up, so a released handle is not issued
  // again and a stale one in the page cannot reach another object.
  int32_t nextHandle = 2;
  // Shared with the event tables, which may queue into it after the session has gone.
  std::shared_ptr<EventQueue> events = std::make_shared<EventQueue>();
  std::shared_ptr<Budget> budget = std::make_shared<Budget>();
  std::string refusal;  // why the request at hand is refused

  // The page goes away with its objects: their properties are emptied first,
  // so page objects that refer to each other (a cycle no count would free)
  // are freed too.
  ~Session() {
    // Collects the bags that have handles and then those nested in them; seen keeps a bag that is
    // reached twice, or through a cycle, from being listed again.
    std::vector<PageBag*> reached;
    std::unordered_set<PageBag*> seen;
    for (auto& [handle, entry] : handles)
      if (PageBag* bag = entry.kind == Kind::Page ? asBag(entry.object) : nullptr; bag && seen.insert(bag).second)
        reached.push_back(bag);
    // The list grows while it is walked, so the outer loop goes by index: push_back may move the
    // elements and would invalidate an iterator.
    for (size_t n = 0; n < reached.size(); ++n)
      for (PageBag::Property& property : reached[n]->properties)
        if (PageBag* nested = property.value.vt == VT_DISPATCH ? asBag(property.value.pdispVal) : nullptr;
            nested && seen.insert(nested).second)
          reached.push_back(nested);
    // Emptying one bag can drop the last outside reference to another bag of the list. The extra
    // reference keeps all of them valid until the clearing is finished.
    for (PageBag* bag : reached) bag->AddRef();
    for (PageBag* bag : reached)
      for (PageBag::Property& property : bag->properties) VariantClear(&property.value);
    for (PageBag* bag : reached) bag->Release();
    for (auto& [handle, entry] : handles) entry.object->Release();
    budget->Refund(handles.size() * kHandleBytes);
  }

  bool refuse(std::string text) {
    // Returns false so that a check can end with "return refuse(...)".
    refusal = std::move(text);
    return false;
  }

  // --- checks, before anything is called -------------------------------

  static const json& member(const json& request, const char* key) {
    // A missing key reads as JSON null, so callers treat absent and null alike. The static keeps
    // the returned reference valid.
    static const json kNone;
    auto found = request.find(key);
    return found == request.end() ? kNone : *found;
  }

  bool integer(const json& value, const char* what, int32_t* out) {
    if (!value.is_number_integer()) return refuse(std::string(what) + " must be a whole number");
    // The parser stores non-negative numbers as unsigned. They are compared as such, since a value
    // beyond the signed 64-bit range could turn negative if read as int64_t. 2147483647 passes and
    // 2147483648 is refused; -2147483648 is the lowest accepted.
    bool inRange = value.is_number_unsigned()
                       ? value.get<uint64_t>() <= static_cast<uint64_t>(INT32_MAX)
                       : value.get<int64_t>() >= INT32_MIN && value.get<int64_t>() <= INT32_MAX;
    if (!inRange) return refuse(std::string(what) + " is outside 32 bits");
    *out = static_cast<int32_t>(value.get<int64_t>());
    return true;
  }

  // The entry of the request's "handle"; null (refused) when it is not this
  // session's or, unless anyKind, of another kind.
  const Entry* handleOf(const json& request, Kind wanted, bool anyKind) {
    int32_t handle = 0;
    if (!integer(member(request, "handle"), "handle", &handle)) return nullptr;
    // The pointer returned leads into a std::map, so it survives the issue of new handles but not
    // the release of this one.
    auto found = handles.find(handle);
    if (found == handles.end()) {
      refuse("handle " + std::to_string(handle) + " is not this page's");
      return nullptr;
    }
    if (!anyKind && found->second.kind != wanted) {
      refuse("handle " + std::to_string(handle) + " is of another kind");
      return nullptr;
    }
    return &found->second;
  }

  bool nameOf(const json& value, std::string* out) {
    if (!value.is_string() || !validName(value.get_ref<const std::string&>()))
      return refuse("a member name is 1 to 64 of A-Z, a-z, 0-9 and _");
    *out = value.get<std::string>();
    return true;
  }

  // A value for a member: null, boolean, 32-bit whole number, text, {"handle": n}.
  bool checkValue(const json& value) {
    int32_t number = 0;
    if (value.is_null() || value.is_boolean()) return true;
    // Fractions also arrive here and are refused by integer, so variantOf can read any checked
    // number as a whole one.
    if (value.is_number()) return integer(value, "a number", &number);
    if (value.is_string())
      return characters(value.get_ref<const std::string&>()) <= PAGEBRIDGE_MAX_TEXT ||
             refuse("a text is longer than 4096 characters");
    // Exactly one key: an object with anything beside "handle" is refused rather than partly read.
    if (value.is_object() && value.size() == 1 && value.contains("handle"))
      return handleOf(value, Kind::Program, true) != nullptr;
    return refuse("a value is null, a boolean, a whole number, a text or {\"handle\": n}");
  }

  // A page object's contents: names to values, objects and arrays (nested
  // no deeper than the parse allowed).
  bool checkContents(const json& value) {
    std::string name;
    // Objects are nested contents here, not handles: {"handle": 3} inside newObject becomes a bag
    // with a property named "handle". The recursion is bounded by the nesting limit in Handle.
    if (value.is_object()) {
      for (const auto& [key, inner] : value.items())
        if (!nameOf(json(key), &name) || !checkContents(inner)) return false;
      return true;
    }
    if (value.is_array()) {
      for (const auto& inner : value)
        if (!checkContents(inner)) return false;
      return true;
    }
    if (value.is_number() || value.is_string()) return checkValue(value);
    return true;
  }

  // --- conversions -------------------------------------------------------

  // The member value of a checked JSON value (a new string or reference);
  // false when a text cannot be made.
  bool variantOf(const json& value, Variant* out) {
    // A JSON null matches no branch below and stays an empty variant.
    VariantInit(out);
    if (value.is_boolean()) {
      *out = variantBool(value.get<bool>());
    } else if (value.is_number()) {
      *out = variantInt(static_cast<int32_t>(value.get<int64_t>()));
    } else if (value.is_string()) {
      bool valid = false;
      BSTR text = Utf8ToWide(value.get_ref<const std::string&>(), &valid);
      if (!text) return refuse("a text could not be made");
      *out = variantText(text);
    } else if (value.is_object()) {
      const Entry* entry = handleOf(value, Kind::Program, true);
      if (!entry) return false;
      IDispatch* object = entry->object;
      // The variant owns a reference of its own, which VariantClear gives back later.
      object->AddRef();
      *out = variantObject(object);
    }
    return true;
  }

  bool overBudget() { return refuse("this page's objects hold 2 MiB"); }

  // A new bag of checked contents, or null.
  PageBag* bagOf(const json& contents) {
    // Builds the bag and, by recursion, the bags inside it. On failure the Release of the
    // unfinished bag frees the values already added and refunds their charges, so a refused
    // newObject leaves nothing behind.
    PageBag* bag = PageBag::Create(contents.is_array(), budget);
    if (!bag) {
      overBudget();
      return nullptr;
    }
    // Pays for the property list before reserving it. The reserve covers the final count, so the
    // later push_back calls do not reallocate beyond what was charged.
    if (!bag->Charge(kAllocation + contents.size() * sizeof(PageBag::Property))) {
      bag->Release();
      overBudget();
      return nullptr;
    }
    bag->properties.reserve(contents.size());
    auto add = [&](const std::string& name, const json& inner) {
      Variant value;
      VariantInit(&value);
      if (inner.is_object() || inner.is_array()) {
        PageBag* nested = bagOf(inner);
        if (!nested) return false;
        // Takes over the reference that bagOf returned, so no AddRef is needed.
        value = variantObject(nested);
      } else if (!variantOf(inner, &value)) {
        return false;
      }
      // The value goes into the bag before its charge is tried; if the charge is refused, the
      // bag's destructor still clears it.
      bag->properties.push_back({name, value});
      return bag->Charge(nameBytes(bag->properties.back().name) + textBytes(value)) || overBudget();
    };
    bool made = true;
    if (contents.is_array()) {
      size_t index = 0;
      // Elements are named by position: ["a", "b"] gives properties "0" and "1". After a first
      // failure made stays false and add is not called again.
      for (const auto& inner : contents) made = made && add(std::to_string(index++), inner);
    } else {
      for (const auto& [name, inner] : contents.items()) made = made && add(name, inner);
    }
    if (made) return bag;
    bag->Release();
    return nullptr;
  }

  static PageBag* asBag(IDispatch* object) {
    void* bag = nullptr;
    if (!object || FAILED(object->QueryInterface(IID_PageBag, &bag))) return nullptr;
    // The pointer returned is borrowed: it is valid only while the caller, or whatever holds the
    // object, keeps its reference.
    static_cast<IDispatch*>(bag)->Release();  // the caller holds the object
    return static_cast<PageBag*>(static_cast<IDispatch*>(bag));
  }

  // The object's handle in this session, issued when it has none; 0 (refused)
  // when the session holds as many as it may.
  int32_t handleFor(IDispatch* object, Kind kind) {
    // An object already known keeps its handle and the kind it was first given. Both limits are
    // tested before anything is changed, so a refusal leaves the tables, the counter and the
    // object's count alone.
    auto known = handleOfObject.find(object);
    if (known != handleOfObject.end()) return known->second;
    if (handles.size() >= PAGEBRIDGE_MAX_HANDLES) {
      refuse("this page holds 4096 handles");
      return 0;
    }
    if (!budget->Charge(kHandleBytes)) {
      overBudget();
      return 0;
    }
    int32_t handle = nextHandle++;
    object->AddRef();
    handles[handle] = {object, kind};
    handleOfObject[object] = handle;
    return handle;
  }

  bool resultOf(const Variant& value, json* out) {
    if (value.vt != VT_DISPATCH && value.vt != VT_UNKNOWN) {
      *out = plainValue(value);
      return true;
    }
    IDispatch* object = nullptr;
    *out = nullptr;
    // A null pointer or an object without IDispatch is no refusal; the page sees null.
    if (!value.punkVal || FAILED(value.punkVal->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&object))))
      return true;
    int32_t handle = handleFor(object, asBag(object) ? Kind::Page : Kind::Program);
    // Drops the reference QueryInterface added. The handle table holds its own by now, or the
    // handle was refused and none is needed.
    object->Release();
    if (!handle) return false;
    *out = {{"handle", handle}};
    return true;
  }

  // A bag held inside another one that has no handle of its own: its
  // contents belong to the holder's.
  PageBag* innerBag(const Variant& value) const {
    // A bag with a handle is excluded, so it appears in its holder as {"handle": n} and is
    // reported under its own number.
    PageBag* nested = value.vt == VT_DISPATCH ? asBag(value.pdispVal) : nullptr;
    return nested && !handleOfObject.count(nested) ? nested : nullptr;
  }

  json contentsOf(PageBag* bag, int depth) {
    // Cleared before the walk, so these contents are not reported again until the next put.
    bag->changed = false;
    json out = bag->isArray ? json::array() : json::object();
    for (PageBag::Property& property : bag->properties) {
      json value;
      PageBag* nested = innerBag(property.value);
      // The depth limit ends a cycle of bags without handles: a bag nested past it is written as
      // null. A value whose handle is refused also becomes null and does not fail the whole
      // object.
      if (nested && depth < PAGEBRIDGE_MAX_NESTING) value = contentsOf(nested, depth + 1);
      else if (!nested && !resultOf(property.value, &value)) value = nullptr;
      if (bag->isArray) out.push_back(std::move(value));
      else out[property.name] = std::move(value);
    }
    return out;
  }

  // Looks through the same inner bags that contentsOf would write, so a change deep inside marks
  // the holder whose handle the page knows. The depth limit ends cycles here too.
  bool changedTree(PageBag* bag, int depth) const {
    if (bag->changed) return true;
    if (depth >= PAGEBRIDGE_MAX_NESTING) return false;
    for (PageBag::Property& property : bag->properties) {
      PageBag* nested = innerBag(property.value);
      if (nested && changedTree(nested, depth + 1)) return true;
    }
    return false;
  }

  static std::string ansiToUtf8(const std::string& ansi) {
    BSTR wide = AnsiToWide(ansi.c_str());
    std::string out = WideToUtf8(wide, SysStringLen(wide));
    SysFreeString(wide);
    return out;
  }

  static json gridJson(const GridSnapshot& grid) {
    // The containers are created as arrays and objects explicitly, so an empty grid gives [] and
    // {} where a default json would give null.
    json columns = json::array();
    for (const auto& column : grid.columns)
      columns.push_back({{"caption", ansiToUtf8(column.caption)}, {"display", column.display}});
    json rows = json::array();
    for (const auto& row : grid.rows) {
      json cells = json::array();
      for (const auto& cell : row)
        cells.push_back({{"text", ansiToUtf8(cell.text)}, {"value", ansiToUtf8(cell.hidden)}, {"icons", cell.icons}});
      rows.push_back(std::move(cells));
    }
    json icons = json::object();
    // JSON keys are texts, so an icon's number becomes a decimal string: icon 7 is found under
    // "7".
    for (const auto& [number, picture] : grid.icons) icons[std::to_string(number)] = ansiToUtf8(picture);
    json out = json::object();
    out["columns"] = std::move(columns);
    out["rows"] = std::move(rows);
    out["icons"] = std::move(icons);
    out["iconFolder"] = ansiToUtf8(grid.iconFolder);
    out["selection"] = {grid.selectedRow, grid.selectedColumn};
    out["sort"] = {grid.sortColumn, grid.sortFlag};
    return out;
  }

  // --- the operations ----------------------------------------------------

  // get, put and call: every value checked, then the member invoked.
  bool invokeMember(const std::string& op, const json& request, HRESULT* status, Variant* result) {
    // Returns false only for a refused request. A call that was made and failed returns true, with
    // its failure in status, so the page gets the HRESULT and not an error.
    const Entry* entry = handleOf(request, Kind::Program, true);
    std::string memberName;
    if (!entry || !nameOf(member(request, "name"), &memberName)) return false;
    // A property's index arguments come first, the value put last.
    std::vector<const json*> values;
    const json& given = member(request, "args");
    if (!given.is_null() && !given.is_array()) return refuse("args is an array");
    // The value of a put counts towards the limit, so a put has room for 15 index arguments. A
    // missing args is null and has size 0.
    if (given.size() + (op == "put" ? 1 : 0) > PAGEBRIDGE_MAX_ARGS) return refuse("at most 16 arguments");
    for (const json& arg : given) values.push_back(&arg);
    if (op == "put") values.push_back(&member(request, "value"));
    // All values are checked before dispatchIdOf, the first step that calls into the object, so a
    // bad argument has no effect on the program.
    for (const json* value : values)
      if (!checkValue(*value)) return false;
    IDispatch* object = entry->object;
    DISPID id = DISPID_UNKNOWN;
    if (FAILED(dispatchIdOf(object, memberName.c_str(), LOCALE_USER_DEFAULT, &id)))
      return refuse("the object has no member " + memberName);
    std::vector<Variant> args(values.size());
    bool made = true;
    for (size_t n = 0; n < values.size(); ++n) made = made && variantOf(*values[n], &args[n]);
    if (made) {
      DispParams params = {args.data(), static_cast<uint32_t>(args.size())};
      // This reference keeps the object alive through the call even if the call leads to its other
      // references being dropped.
      object->AddRef();
      if (op == "get") {
        *status = object->Invoke(id, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &params, result);
      } else if (op == "put") {
        // An object value is first put by reference and, if the member refuses that, put again as
        // a plain value. args is not empty here, because a put always adds its value.
        bool byReference = args.back().vt == VT_DISPATCH;
        *status = object->Invoke(id, LOCALE_USER_DEFAULT, byReference ? DISPATCH_PROPERTYPUTREF : DISPATCH_PROPERTYPUT,
                                 &params, nullptr);
        if (FAILED(*status) && byReference)
          *status = object->Invoke(id, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT, &params, nullptr);
      } else {
        *status = object->Invoke(id, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, result);
      }
      object->Release();
    }
    // Runs after failed conversions as well: the arguments made before the failure hold strings or
    // references to give back.
    for (Variant& arg : args) VariantClear(&arg);
    return made;
  }

  // A new object of the page, answered by its handle.
  bool issue(IDispatch* object, Kind kind, json* reply) {
    if (!object) return refuse("no room for the object");
    int32_t handle = handleFor(object, kind);
    // Gives up the maker's reference. The handle's reference is then the session's hold on the
    // object; with no handle issued, the object is destroyed here.
    object->Release();
    if (!handle) return false;
    (*reply)["result"] = {{"handle", handle}};
    return true;
  }

  // An operation answers in one of two ways: it writes reply["result"] itself, or it leaves that
  // to run, which converts the result variant. status stays S_OK unless the operation sets it.
  bool runOperation(const std::string& op, const json& request, json* reply, HRESULT* status, Variant* result) {
    if (op == "get" || op == "put" || op == "call") return invokeMember(op, request, status, result);
    if (op == "newObject") {
      const json& properties = member(request, "properties");
      if (!properties.is_null() && !properties.is_object()) return refuse("properties is an object");
      if (!checkContents(properties)) return false;
      // Tested ahead of handleFor so that a full table is refused before a whole tree of bags is
      // built.
      if (handles.size() >= PAGEBRIDGE_MAX_HANDLES) return refuse("this page holds 4096 handles");
      PageBag* bag = bagOf(properties.is_null() ? json::object() : properties);
      return bag && issue(bag, Kind::Page, reply);
    }
    if (op == "newEventTable") {
      const json& list = member(request, "handlers");
      if (!list.is_array() || list.size() > 256) return refuse("handlers is an array of at most 256 names");
      std::vector<std::string> names(list.size());
      // The order of the names matters: a name's position plus one is its dispatch id in the
      // table.
      for (size_t n = 0; n < list.size(); ++n)
        if (!nameOf(list[n], &names[n])) return false;
      if (handles.size() >= PAGEBRIDGE_MAX_HANDLES) return refuse("this page holds 4096 handles");
      EventTable* table = EventTable::Create(std::move(names), events, budget);
      if (!table) return overBudget();
      return issue(table, Kind::Events, reply);
    }
    if (op == "newGrid") {
      if (handles.size() >= PAGEBRIDGE_MAX_HANDLES) return refuse("this page holds 4096 handles");
      return issue(GridControl::Create(), Kind::Grid, reply);
    }
    if (op == "readObject") {
      const Entry* entry = handleOf(request, Kind::Page, false);
      if (!entry) return false;
      (*reply)["result"] = contentsOf(asBag(entry->object), 0);
      return true;
    }
    if (op == "readGrid" || op == "sortGrid" || op == "selectGrid") {
      const Entry* entry = handleOf(request, Kind::Grid, false);
      if (!entry) return false;
      // The cast relies on Kind::Grid being given in newGrid alone, to an object
      // GridControl::Create made. A grid that the session first meets as a call's result is of
      // Kind::Program and is refused above.
      auto* grid = static_cast<GridControl*>(entry->object);
      if (op == "readGrid") {
        (*reply)["result"] = gridJson(grid->Snapshot());
        return true;
      }
      int32_t row = 0;
      int32_t column = 0;
      if (!integer(member(request, "column"), "column", &column)) return false;
      if (op == "sortGrid") {
        const json& descending = member(request, "descending");
        // A missing flag counts as false, but a value of another type is refused.
        if (!descending.is_null() && !descending.is_boolean()) return refuse("descending is a boolean");
        const json& byKey = member(request, "byKey");
        if (!byKey.is_null() && !byKey.is_boolean()) return refuse("byKey is a boolean");
        *status = grid->Sort(column, descending.is_boolean() && descending.get<bool>(),
                             byKey.is_boolean() && byKey.get<bool>());
        return true;
      }
      if (!integer(member(request, "row"), "row", &row)) return false;
      *status = grid->SelectCell(row, column);
      return true;
    }
    if (op == "key") {
      int32_t code = 0;
      if (!integer(member(request, "code"), "code", &code)) return false;
      const json& down = member(request, "down");
      if (!down.is_boolean()) return refuse("down is a boolean");
      // Index 0 means the code has no key here: nothing is pressed and the page gets S_FALSE,
      // which is not an error.
      const int index = keyIndexOfBrowserCode(code);
      if (index) setPageKey(index, down.get<bool>());
      *status = index ? S_OK : S_FALSE;
      return true;
    }
    if (op == "release") {
      int32_t handle = 0;
      if (!integer(member(request, "handle"), "handle", &handle)) return false;
      auto found = handles.find(handle);
      // The control must stay reachable as handle 1 for the life of the page.
      if (handle == 1 || found == handles.end())
        return refuse("handle " + std::to_string(handle) + " cannot be released");
      IDispatch* object = found->second.object;
      // Both tables are updated before Release, which may run a destructor; the pointer was copied
      // because erase destroys the entry.
      handles.erase(found);
      handleOfObject.erase(object);
      budget->Refund(kHandleBytes);
      object->Release();
      return true;
    }
    return refuse("unknown op " + op);
  }

  // The reply to a parsed request, or false (refusal set).
  bool run(const json& request, json* reply) {
    if (!request.is_object()) return refuse("a request is a JSON object");
    const json& op = member(request, "op");
    if (!op.is_string()) return refuse("a request names its op");
    *reply = json::object();
    HRESULT status = S_OK;
    Variant result;
    VariantInit(&result);
    bool done = runOperation(op.get<std::string>(), request, reply, &status, &result);
    // Operations without a result of their own, such as put, sortGrid or release, leave the
    // variant empty and answer with null.
    if (done && !reply->contains("result")) {
      json value;
      done = resultOf(result, &value);
      (*reply)["result"] = std::move(value);
    }
    // Comes after resultOf, so a returned object has the handle's reference before the variant
    // lets go of its own.
    VariantClear(&result);
    // A refusal stops before the changes and events are collected, so they stay marked and queued
    // for a later reply.
    if (!done) return false;
    (*reply)["hresult"] = status;
    json changed = json::object();
    // contentsOf may issue handles for objects it finds, which inserts into the map being walked.
    // That is allowed for std::map, whose iterators stay valid on insertion.
    for (const auto& [handle, entry] : handles)
      if (entry.kind == Kind::Page && changedTree(asBag(entry.object), 0))
        changed[std::to_string(handle)] = contentsOf(asBag(entry.object), 0);
    if (!changed.empty()) (*reply)["objects"] = std::move(changed);
    // Any successful reply carries the waiting events and empties the queue, so the page gets each
    // event once, here or through TakeEvents.
    if (!events->empty()) (*reply)["events"] = takeEvents();
    return true;
  }

  json takeEvents() {
    json queued = json::array();
    for (json& event : *events) queued.push_back(std::move(event));
    events->clear();
    return queued;
  }
};

PageBridge::PageBridge(IDispatch* control) : session(std::make_unique<Session>()) {
  // Without a control the session starts with no handle 1, and the page can still make its own
  // objects.
  if (!control) return;
  control->AddRef();
  // The first charge on a new budget; the destructor's refund counts this handle like the others.
  session->budget->Charge(kHandleBytes);
  session->handles[1] = {control, Session::Kind::Program};
  session->handleOfObject[control] = 1;
}

// A page that goes with a key held lets it go.
PageBridge::~PageBridge() { releasePageKeys(); }

size_t PageBridge::LiveHandles() const { return session->handles.size(); }

bool PageBridge::HasEvents() const { return !session->events->empty(); }

size_t PageBridge::BudgetUsed() const { return session->budget->used; }

std::string PageBridge::TakeEvents(const std::string& farewell) {
  json reply = json::object();
  reply["events"] = session->takeEvents();
  if (!farewell.empty()) reply["farewell"] = farewell;
  // Invalid UTF-8 is replaced while writing. The strict mode would raise an error, which ends the
  // program when exceptions are off.
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string PageBridge::Handle(std::string_view request) {
  std::string refusal;
  if (request.size() > PAGEBRIDGE_MAX_BODY) {
    refusal = "a request is at most 64 KiB";
  } else {
    bool tooDeep = false;
    // The parser reports the outermost object at depth 0, so with a limit of 16 the depths 0 to 15
    // pass and the seventeenth level sets the flag. From then on each value is discarded, so the
    // deep part is not built.
    json::parser_callback_t bound = [&](int depth, json::parse_event_t event, json&) {
      if ((event == json::parse_event_t::object_start || event == json::parse_event_t::array_start) &&
          depth >= PAGEBRIDGE_MAX_NESTING)
        tooDeep = true;
      return !tooDeep;
    };
    // The last argument turns exceptions off: malformed text gives a discarded value instead.
    json parsed = json::parse(request.begin(), request.end(), bound, false);
    json reply;
    // Tested first, because cutting the input short may also leave a discarded value, and the page
    // should be told about the depth.
    if (tooDeep) refusal = "a request nests at most 16 deep";
    else if (parsed.is_discarded()) refusal = "a request is one JSON object";
    else if (session->run(parsed, &reply)) return reply.dump(-1, ' ', false, json::error_handler_t::replace);
    else refusal = session->refusal;
  }
  // Refusals of every kind meet here: one log line and {"error": text}. A reply with "hresult" in
  // place of "error" means the operation was carried out, whatever its status.
  componentLog("PageBridge::Handle - refused: %s\n", refusal.c_str());
  json reply = json::object();
  reply["error"] = refusal;
  return reply.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace host
