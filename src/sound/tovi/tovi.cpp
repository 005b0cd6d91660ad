/*
 * Keeps registered module images in a list and carries events, calls and variable changes from
 * handles to linked listener nodes. Registration turns name offsets into addresses and gives each
 * entry an id; binding finds an entry by name and key and stores its key and id in the handle as a
 * check word. Later operations compare that word again, so a handle into an unregistered module is
 * noticed and reset. Listeners run on the calling thread with the mutex held, and may call back in
 * and change the lists being walked. RegisterModule, UnregisterModule and the Unlocked binds leave
 * the locking to their caller.
 */
#include "sound/tovi/tovi.h"

#include <cstring>
#include <mutex>
#include <new>

#include "platform/memory/address_word.h"
#include "platform/runtime/print.h"

namespace {

// With this id the top bit of a check word is set, so the word is negative and equals that of no
// bound handle: key 0x1234 gives 0xFFFF1234.
constexpr uint16_t kDeadId = 0xFFFF;
// Highest id given out. Staying below 0x8000 keeps the check words of live entries non-negative,
// which leaves the negative values free for error codes.
constexpr uint16_t kLastId = 0x7FFF;
constexpr uint32_t kTablesStart = sizeof(ToviModule);

// A list walk in progress: the node it visits next. Unlinking that node moves
// the walk on, so a listener may remove itself or any other node.
struct Cursor {
  ToviNode* next;
  // The walk that was running when this one began, or null: a listener that posts again starts a
  // walk inside a walk.
  Cursor* outer;
};

struct Store {
  // Recursive because listeners are called with it held and may use the public methods, which lock
  // it again.
  std::recursive_mutex mutex;
  ToviModule* modules = nullptr;  // most recent first
  uint16_t idCounter = 0;
  bool created = false;
  const ToviAllocator* allocator = nullptr;
  // Innermost running walk. The cursors live on the stack of walk() and are chained through outer.
  Cursor* cursors = nullptr;
  AddressWordRegistry words{"Tovi"};
};

// A function-local static is built on first use, so the store is ready even for a caller that runs
// during static initialisation.
Store& store() {
  static Store instance;
  return instance;
}

// Locks for the length of a scope, so the early error returns below release the mutex as well.
class Hold {
 public:
  Hold() { store().mutex.lock(); }
  ~Hold() { store().mutex.unlock(); }
  Hold(const Hold&) = delete;
  Hold& operator=(const Hold&) = delete;
};

// Key in the low half, id in the high half: key 0x0102 with id 3 gives 0x00030102. Both entry
// types have these two fields, hence the template.
template <typename Entry>
int32_t checkWord(const Entry& entry) {
  return static_cast<int32_t>(static_cast<uint32_t>(entry.key) | (static_cast<uint32_t>(entry.id) << 16));
}

enum class Table { kEvents, kFunctions, kVariables };

// True when address is an entry of that table in a registered module: a
// handle read from a program's memory is never trusted further.
bool registeredEntry(const void* address, Table table) {
  // Works on numbers and does not read through the address, which may point anywhere.
  const auto at = reinterpret_cast<uintptr_t>(address);
  for (const ToviModule* module = store().modules; module; module = module->next.get()) {
    uintptr_t start;
    uint32_t count, bytes;
    switch (table) {
      case Table::kEvents: start = reinterpret_cast<uintptr_t>(module->events.get()), count = module->eventCount, bytes = sizeof(ToviEntry); break;
      case Table::kFunctions: start = reinterpret_cast<uintptr_t>(module->functions.get()), count = module->functionCount, bytes = sizeof(ToviEntry); break;
      default: start = reinterpret_cast<uintptr_t>(module->variables.get()), count = module->variableCount, bytes = sizeof(ToviVariableEntry); break;
    }
    // The address must also fall on the start of an entry. With 12-byte entries from 1000 and a
    // count of 3, 1012 is accepted, 1016 is refused for its remainder of 4, and 1036 is past the
    // end.
    if (at >= start && at < start + uint64_t{count} * bytes) return (at - start) % bytes == 0;
  }
  return false;
}

// The handle check every operation starts with. An entry that is no longer
// in a registered module reads as stale.
template <typename Entry>
int checkHandle(ToviHandle* handle, Entry** out, Table table) {
  // A negative check is itself the result, so an unbound handle gives -3 without a search.
  if (handle->check < 0) return handle->check;
  auto* entry = reinterpret_cast<Entry*>(handle->entry.get());
  if (!entry) return TOVI_NO_ENTRY;
  // The order matters: the entry is read for its check word only after its address has been found
  // in a registered table. An image registered again at the same address has new ids, so a handle
  // from before then differs here.
  if (!registeredEntry(entry, table) || checkWord(*entry) != handle->check) {
    // Resetting the handle makes later uses fail at the first test, until it is bound again.
    handle->entry.word = 0;
    handle->check = TOVI_UNBOUND;
    return TOVI_UNBOUND;
  }
  *out = entry;
  return 0;
}

// Puts the node at the head, so the newest listener is called first and a node added during a walk
// is not reached by that walk. The node must not be in a list already, because both its links are
// overwritten.
bool linkNode(Ptr32<ToviNode>& head, ToviNode* node, const char* caller) {
  if (!node || !Ptr32<ToviNode>::Fits(node)) {
    PRINT_print(PRINT_SYSTEM, "%s - the node is missing or lies above 2 GB\n", caller);
    return false;
  }
  node->previous.word = 0;
  node->next = head;
  if (head) head->previous.Set(node);
  head.Set(node);
  return true;
}

// False when the node is not at the head and has no previous node: it is not linked.
bool unlinkNode(Ptr32<ToviNode>& head, ToviNode* node) {
  if (!node) return false;
  // A node with a previous link is taken out through its neighbours; the head is compared only for
  // a node without one. The node must therefore belong to the list of this head.
  if (node->previous) {
    node->previous->next = node->next;
  } else if (head.get() == node) {
    head = node->next;
  } else {
    return false;
  }
  if (node->next) node->next->previous = node->previous;
  // Moves each running walk off the node. With A, B and C linked and A being visited, the cursor
  // is at B; if A's listener removes B, the cursor goes to C. This has to come before the node's
  // own links are cleared.
  for (Cursor* cursor = store().cursors; cursor; cursor = cursor->outer) {
    if (cursor->next == node) cursor->next = node->next.get();
  }
  // Cleared links make a second removal return false, on which the reference counting of calls
  // relies.
  node->next.word = 0;
  node->previous.word = 0;
  return true;
}

// Calls visit(node) for every node of the list while alive() holds.
template <typename Visit, typename Alive>
int walk(ToviNode* first, Visit visit, Alive alive) {
  // The cursor is published in the store before the first visit, so that unlinkNode and
  // UnregisterModule can change it, and taken off again in reverse order of nesting.
  Store& s = store();
  Cursor cursor{first, s.cursors};
  s.cursors = &cursor;
  int visited = 0;
  // The cursor is tested first: unregistering a module sets it to null, and then alive() does not
  // read an entry whose image may be gone.
  while (cursor.next && alive()) {
    ToviNode* node = cursor.next;
    // Advance before the visit, since the listener may unlink its node or reuse its memory.
    cursor.next = node->next.get();
    visit(node);
    ++visited;
  }
  s.cursors = cursor.outer;
  return visited;
}

// A node holds 32-bit words, which the registry turns back into full addresses. Function must be
// the listener type of the list the node is in, as nothing here checks it.
template <typename Function>
Function nodeFunction(const ToviNode* node) {
  return reinterpret_cast<Function>(store().words.Address(node->function));
}

void* nodeArgument(const ToviNode* node) { return store().words.Address(node->argument); }

// Remembers the check word at the start of a walk; the returned test turns false once the entry
// gets another id, as it does when its module is unregistered.
template <typename Entry>
auto entryAlive(const Entry* entry) {
  const int32_t check = checkWord(*entry);
  return [entry, check] { return checkWord(*entry) == check; };
}

// The block goes to the allocator set at this moment, so a call should not outlive a change of
// allocator.
void freeCall(ToviCall* call) {
  const ToviAllocator* allocator = store().allocator;
  call->~ToviCall();
  if (allocator) allocator->free(call);
}

// The call may be gone on return, so callers must not touch it afterwards.
void dropReference(ToviCall* call) {
  if (--call->refCount <= 0) freeCall(call);
}

// Runs from 1 to 0x7FFF and then starts at 1 again; 0 is not given out.
uint16_t nextId() {
  Store& s = store();
  s.idCounter = s.idCounter >= kLastId ? 1 : static_cast<uint16_t>(s.idCounter + 1);
  return s.idCounter;
}

// Every count and name of an image checked against its size.
bool imageValid(const uint8_t* image, uint32_t size) {
  // Tests only and writes nothing, so a refused image stays as it was. The size test comes first
  // because the counts are read from the header.
  if (!image || size < kTablesStart) return false;
  if (!Ptr32<const uint8_t>::Fits(image + size)) return false;
  const auto* module = reinterpret_cast<const ToviModule*>(image);
  // The sums are 64-bit so that large counts cannot wrap. Two events, one function and one
  // variable end at 40 + 3 * 12 + 16 = 92.
  const uint64_t entries = uint64_t{module->eventCount} + module->functionCount;
  const uint64_t tablesEnd = kTablesStart + entries * sizeof(ToviEntry) + uint64_t{module->variableCount} * sizeof(ToviVariableEntry);
  if (tablesEnd > size) return false;
  auto nameValid = [&](uint32_t offset) {
    // A name must start behind the tables and have its zero byte inside the image, or strcmp in
    // findIn would run past the end. Testing offset < size first keeps size - offset from
    // wrapping.
    return offset >= tablesEnd && offset < size && std::memchr(image + offset, 0, size - offset) != nullptr;
  };
  const auto* entry = reinterpret_cast<const ToviEntry*>(image + kTablesStart);
  for (uint64_t i = 0; i < entries; ++i) {
    if (!nameValid(entry[i].name.word)) return false;
  }
  const auto* variable = reinterpret_cast<const ToviVariableEntry*>(entry + entries);
  for (uint32_t i = 0; i < module->variableCount; ++i) {
    if (!nameValid(variable[i].name.word)) return false;
  }
  return true;
}

template <typename Entry>
Entry* findIn(Entry* table, uint16_t count, const ToviNameRequest& request) {
  for (uint16_t i = 0; i < count; ++i) {
    // The key is a quick filter and the name decides, so entries with equal keys can share a
    // table. The first match wins.
    if (table[i].key == request.key && std::strcmp(table[i].name.get(), request.name) == 0) return &table[i];
  }
  return nullptr;
}

template <typename Entry, typename Table>
int bind(ToviHandle* handle, const ToviNameRequest& request, Table table, const char* caller) {
  if (!request.name) return TOVI_NOT_FOUND;
  // The first pass takes only modules with the requested id, the second takes any module, so the
  // module id is a preference and not a condition. Within a pass the module registered last wins.
  for (int pass = 0; pass < 2; ++pass) {
    for (ToviModule* module = store().modules; module; module = module->next.get()) {
      if (pass == 0 && module->moduleId != request.moduleId) continue;
      Entry* found = table(module, request);
      if (found) {
        handle->entry.Set(reinterpret_cast<uint8_t*>(found));
        handle->check = checkWord(*found);
        return 0;
      }
    }
  }
  // The handle has not been touched here: a failed bind leaves an earlier binding in place.
  PRINT_print(PRINT_SYSTEM, "%s - no entry \"%s\" (module %u, key 0x%04X)\n", caller, request.name,
              request.moduleId, request.key);
  return TOVI_NOT_FOUND;
}

ToviEntry* findEvent(ToviModule* module, const ToviNameRequest& request) {
  return findIn(module->events.get(), module->eventCount, request);
}
ToviEntry* findFunction(ToviModule* module, const ToviNameRequest& request) {
  return findIn(module->functions.get(), module->functionCount, request);
}
ToviVariableEntry* findVariable(ToviModule* module, const ToviNameRequest& request) {
  return findIn(module->variables.get(), module->variableCount, request);
}

// Reads the count through the pointer, so a non-null call must still be allocated; the test does
// not recognise a freed one.
bool callValid(const ToviCall* call, const char* caller) {
  if (call && call->refCount > 0) return true;
  PRINT_print(PRINT_SYSTEM, "%s - no call\n", caller);
  return false;
}

}  // namespace

int Tovi::Create() {
  Hold hold;
  // Drops the list without unregistering the modules, so handles into them read as stale. The id
  // counter runs on.
  store().modules = nullptr;
  store().created = true;
  return 0;
}

int Tovi::Destroy() {
  Hold hold;
  store().created = false;
  return 0;
}

int Tovi::Lock() {
  // Each Lock needs its own Unlock on the same thread. Callers use the pair around RegisterModule,
  // UnregisterModule and the Unlocked binds.
  store().mutex.lock();
  return 0;
}

int Tovi::Unlock() {
  store().mutex.unlock();
  return 0;
}

int Tovi::SetAllocator(const ToviAllocator* allocator) {
  Hold hold;
  // Only the pointer is kept, so the object must stay valid while it is set.
  store().allocator = allocator;
  return 0;
}

int Tovi::GetAllocator(const ToviAllocator** out) {
  Hold hold;
  *out = store().allocator;
  return store().allocator ? 0 : TOVI_NO_ENTRY;
}

int Tovi::RegisterModule(void* image, uint32_t size) {
  Store& s = store();
  auto* bytes = static_cast<uint8_t*>(image);
  for (ToviModule* module = s.modules; module; module = module->next.get()) {
    if (module == image) {
      PRINT_print(PRINT_SYSTEM, "Tovi::RegisterModule - the image is registered already\n");
      return TOVI_BAD_IMAGE;
    }
  }
  if (!imageValid(bytes, size)) {
    PRINT_print(PRINT_SYSTEM, "Tovi::RegisterModule - a count or a name lies outside the %u-byte image\n", size);
    return TOVI_BAD_IMAGE;
  }
  auto* module = static_cast<ToviModule*>(image);
  auto* entries = reinterpret_cast<ToviEntry*>(bytes + kTablesStart);
  module->events.Set(entries);
  module->functions.Set(entries + module->eventCount);
  module->variables.Set(reinterpret_cast<ToviVariableEntry*>(entries + module->eventCount + module->functionCount));
  // The function entries follow the event entries directly, so one loop covers both tables.
  for (uint32_t i = 0; i < uint32_t{module->eventCount} + module->functionCount; ++i) {
    // Whatever list head the image came with is dropped; listeners start empty.
    entries[i].listeners.word = 0;
    // The word still holds the offset when the argument is computed and is then replaced by the
    // address, which is why an image must not pass through here twice in a row.
    entries[i].name.Set(reinterpret_cast<const char*>(bytes) + entries[i].name.word);
    entries[i].id = nextId();
  }
  for (uint16_t i = 0; i < module->variableCount; ++i) {
    // The value is left alone, so a variable starts with what the image holds.
    ToviVariableEntry& variable = module->variables[i];
    variable.observers.word = 0;
    variable.name.Set(reinterpret_cast<const char*>(bytes) + variable.name.word);
    variable.id = nextId();
  }
  module->previous.word = 0;
  module->next.Set(s.modules);
  if (s.modules) s.modules->previous.Set(module);
  s.modules = module;
  return 0;
}

int Tovi::UnregisterModule(void* image) {
  Store& s = store();
  auto* module = static_cast<ToviModule*>(image);
  ToviModule* found = s.modules;
  while (found && found != module) found = found->next.get();
  if (!found) {
    PRINT_print(PRINT_SYSTEM, "Tovi::UnregisterModule - the image is not registered\n");
    return TOVI_BAD_IMAGE;
  }
  // Names were made by adding the image address, so subtracting its low 32 bits restores the
  // offset: 0x1000005C in an image at 0x10000000 becomes 0x5C again, ready for the next
  // registration.
  const auto base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(image));
  // The key stays, so that the image can be registered again; the id marks the entry dead.
  auto kill = [base](auto& entry, Ptr32<ToviNode>& head) {
    // Only the head is cleared. The nodes keep their old links, which linkNode overwrites when
    // they are added again.
    head.word = 0;
    entry.name.word -= base;
    entry.id = kDeadId;
  };
  for (uint32_t i = 0; i < uint32_t{module->eventCount} + module->functionCount; ++i) {
    // Indexing past the events on purpose: the functions lie right behind them.
    ToviEntry& entry = module->events[static_cast<int32_t>(i)];
    kill(entry, entry.listeners);
  }
  for (uint16_t i = 0; i < module->variableCount; ++i) {
    ToviVariableEntry& variable = module->variables[i];
    kill(variable, variable.observers);
  }
  // A walk over a list of the dead entries stops at its next step.
  for (Cursor* cursor = s.cursors; cursor; cursor = cursor->outer) cursor->next = nullptr;
  if (module->previous) {
    module->previous->next = module->next;
  } else {
    s.modules = module->next.get();
  }
  if (module->next) module->next->previous = module->previous;
  module->next.word = 0;
  module->previous.word = 0;
  return 0;
}

int Tovi::BindEventUnlocked(ToviHandle* handle, const ToviNameRequest& request) {
  return bind<ToviEntry>(handle, request, findEvent, "Tovi::BindEvent");
}

int Tovi::BindFunctionUnlocked(ToviHandle* handle, const ToviNameRequest& request) {
  return bind<ToviEntry>(handle, request, findFunction, "Tovi::BindFunction");
}

int Tovi::BindVariableUnlocked(ToviHandle* handle, const ToviNameRequest& request) {
  return bind<ToviVariableEntry>(handle, request, findVariable, "Tovi::BindVariable");
}

int Tovi::BindEvent(ToviHandle* handle, const ToviNameRequest& request) {
  Hold hold;
  return BindEventUnlocked(handle, request);
}

int Tovi::BindFunction(ToviHandle* handle, const ToviNameRequest& request) {
  Hold hold;
  return BindFunctionUnlocked(handle, request);
}

int Tovi::BindVariable(ToviHandle* handle, const ToviNameRequest& request) {
  Hold hold;
  return BindVariableUnlocked(handle, request);
}

// Also serves variable observers, because ToviObserver and ToviPostListener are the same function
// type.
void Tovi::SetNode(ToviNode* node, ToviPostListener function, void* argument) {
  node->function = store().words.Intern(reinterpret_cast<const void*>(function));
  node->argument = store().words.Intern(argument);
}

void Tovi::SetNode(ToviNode* node, ToviCallListener function, void* argument) {
  node->function = store().words.Intern(reinterpret_cast<const void*>(function));
  node->argument = store().words.Intern(argument);
}

void Tovi::SetNode(ToviNode* node, ToviReleaseListener function, void* argument) {
  node->function = store().words.Intern(reinterpret_cast<const void*>(function));
  node->argument = store().words.Intern(argument);
}

void* Tovi::NodeArgument(const ToviNode* node) { return nodeArgument(node); }

int Tovi::AddEventListener(ToviHandle* handle, ToviNode* node) {
  Hold hold;
  ToviEntry* entry;
  if (const int result = checkHandle(handle, &entry, Table::kEvents); result < 0) return result;
  return linkNode(entry->listeners, node, "Tovi::AddEventListener") ? 0 : TOVI_NO_ENTRY;
}

int Tovi::RemoveEventListener(ToviHandle* handle, ToviNode* node) {
  Hold hold;
  ToviEntry* entry;
  if (const int result = checkHandle(handle, &entry, Table::kEvents); result < 0) return result;
  // Removing a node that is not linked still returns 0; only a bad handle is an error.
  unlinkNode(entry->listeners, node);
  return 0;
}

int Tovi::PostEvent(ToviHandle* handle, const int32_t* values) {
  Hold hold;
  ToviEntry* entry;
  if (const int result = checkHandle(handle, &entry, Table::kEvents); result < 0) return result;
  const int called = walk(
      entry->listeners.get(),
      [values](ToviNode* node) { nodeFunction<ToviPostListener>(node)(values, nodeArgument(node)); },
      entryAlive(entry));
  // A post that reached nobody is reported as -4, which tells it apart from a bad handle.
  return called > 0 ? 0 : TOVI_NO_LISTENER;
}

int Tovi::AddCallListener(ToviHandle* handle, ToviNode* node) {
  Hold hold;
  ToviEntry* entry;
  if (const int result = checkHandle(handle, &entry, Table::kFunctions); result < 0) return result;
  return linkNode(entry->listeners, node, "Tovi::AddCallListener") ? 0 : TOVI_NO_ENTRY;
}

int Tovi::RemoveCallListener(ToviHandle* handle, ToviNode* node) {
  Hold hold;
  ToviEntry* entry;
  if (const int result = checkHandle(handle, &entry, Table::kFunctions); result < 0) return result;
  unlinkNode(entry->listeners, node);
  return 0;
}

int Tovi::CallFunction(ToviHandle* handle, const int32_t* values, ToviCall** out) {
  Hold hold;
  *out = nullptr;
  ToviEntry* entry;
  if (const int result = checkHandle(handle, &entry, Table::kFunctions); result < 0) return result;
  const ToviAllocator* allocator = store().allocator;
  if (!allocator) {
    PRINT_print(PRINT_SYSTEM, "Tovi::CallFunction - no allocator is set\n");
    return TOVI_NO_ENTRY;
  }
  void* block = allocator->allocate(static_cast<int32_t>(sizeof(ToviCall)), 4, -1);
  // A block that does not fit a 32-bit word is given back and then treated like a failed
  // allocation.
  if (block && !Ptr32<ToviCall>::Fits(block)) {
    allocator->free(block);
    block = nullptr;
  }
  if (!block) {
    PRINT_print(PRINT_SYSTEM, "Tovi::CallFunction - no memory for a call\n");
    return TOVI_NO_MEMORY;
  }
  auto* call = new (block) ToviCall{};
  call->function.Set(entry);
  // This count belongs to the caller, who gives it up with ReleaseInstance. It also keeps the call
  // alive when a listener removes itself in the walks below.
  call->refCount = 1;
  call->values = values;
  walk(
      entry->listeners.get(),
      [call, values](ToviNode* node) { nodeFunction<ToviCallListener>(node)(call, values, nodeArgument(node)); },
      entryAlive(entry));
  // Call listeners may have added post listeners to the new call; these get the values at once,
  // before the caller has the pointer.
  walk(
      call->postListeners.get(),
      [values](ToviNode* node) { nodeFunction<ToviPostListener>(node)(values, nodeArgument(node)); },
      [] { return true; });
  *out = call;
  return 0;
}

int Tovi::PostToInstance(ToviCall* call, const int32_t* values) {
  Hold hold;
  if (!callValid(call, "Tovi::PostToInstance")) return TOVI_NO_ENTRY;
  call->values = values;
  call->refCount++;  // a listener that removes itself must not free the call under the walk
  walk(
      call->postListeners.get(),
      [values](ToviNode* node) { nodeFunction<ToviPostListener>(node)(values, nodeArgument(node)); },
      [] { return true; });
  dropReference(call);
  return 0;
}

// Tells the release listeners, then gives up the creator's count. With one post listener the count
// goes from 2 to 3, back to 2 and then to 1; the call lives on until RemovePostListener brings it
// to 0.
int Tovi::ReleaseInstance(ToviCall* call) {
  Hold hold;
  if (!callValid(call, "Tovi::ReleaseInstance")) return TOVI_NO_ENTRY;
  call->refCount++;
  walk(
      call->releaseListeners.get(),
      [call](ToviNode* node) { nodeFunction<ToviReleaseListener>(node)(call, nodeArgument(node)); },
      [] { return true; });
  // Undoes the temporary count without freeing; the next line drops the creator's own.
  call->refCount--;
  dropReference(call);
  return 0;
}

int Tovi::AddPostListener(ToviCall* call, ToviNode* node) {
  Hold hold;
  if (!callValid(call, "Tovi::AddPostListener")) return TOVI_NO_ENTRY;
  if (!linkNode(call->postListeners, node, "Tovi::AddPostListener")) return TOVI_NO_ENTRY;
  // Counted after linking, so a refused node leaves the count unchanged.
  call->refCount++;
  return 0;
}

int Tovi::RemovePostListener(ToviCall* call, ToviNode* node) {
  Hold hold;
  if (!callValid(call, "Tovi::RemovePostListener")) return TOVI_NO_ENTRY;
  // Drops a count only for a node that was really linked, so removing it twice is harmless to the
  // count. The last removal after the release frees the call.
  if (unlinkNode(call->postListeners, node)) dropReference(call);
  return 0;
}

int Tovi::AddReleaseListener(ToviCall* call, ToviNode* node) {
  Hold hold;
  if (!callValid(call, "Tovi::AddReleaseListener")) return TOVI_NO_ENTRY;
  if (!linkNode(call->releaseListeners, node, "Tovi::AddReleaseListener")) return TOVI_NO_ENTRY;
  call->refCount++;
  return 0;
}

int Tovi::RemoveReleaseListener(ToviCall* call, ToviNode* node) {
  Hold hold;
  if (!callValid(call, "Tovi::RemoveReleaseListener")) return TOVI_NO_ENTRY;
  if (unlinkNode(call->releaseListeners, node)) dropReference(call);
  return 0;
}

int Tovi::CallRefCount(const ToviCall* call, int32_t* out) {
  Hold hold;
  *out = call ? call->refCount : 0;
  return call ? 0 : TOVI_NO_ENTRY;
}

int Tovi::SetVariable(ToviHandle* handle, int32_t value) {
  Hold hold;
  ToviVariableEntry* variable;
  if (const int result = checkHandle(handle, &variable, Table::kVariables); result < 0) return result;
  // Setting an equal value calls nobody, which also ends the recursion when an observer sets the
  // same value again.
  if (variable->value == value) return 0;
  variable->value = value;
  // Observers get the address of the stored value: if one of them sets a new value, those still to
  // come in this walk read the new one.
  walk(
      variable->observers.get(),
      [variable](ToviNode* node) { nodeFunction<ToviObserver>(node)(&variable->value, nodeArgument(node)); },
      entryAlive(variable));
  return 0;
}

int Tovi::AddObserver(ToviHandle* handle, ToviNode* node) {
  Hold hold;
  ToviVariableEntry* variable;
  if (const int result = checkHandle(handle, &variable, Table::kVariables); result < 0) return result;
  if (!linkNode(variable->observers, node, "Tovi::AddObserver")) return TOVI_NO_ENTRY;
  // The new observer alone is called with the current value, so it need not wait for a change. It
  // is linked already and may remove itself here.
  nodeFunction<ToviObserver>(node)(&variable->value, nodeArgument(node));
  return 0;
}

int Tovi::RemoveObserver(ToviHandle* handle, ToviNode* node) {
  Hold hold;
  ToviVariableEntry* variable;
  if (const int result = checkHandle(handle, &variable, Table::kVariables); result < 0) return result;
  unlinkNode(variable->observers, node);
  return 0;
}

int Tovi::GetVariable(ToviHandle* handle, int32_t* out) {
  Hold hold;
  ToviVariableEntry* variable;
  if (const int result = checkHandle(handle, &variable, Table::kVariables); result < 0) return result;
  *out = variable->value;
  return 0;
}
