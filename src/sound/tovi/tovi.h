#pragma once
// The Tovi store of named entries: sound-interface modules publish events,
// functions and variables; game code and sound programs bind handles to them
// by name and module id, post events, call functions and set variables. One
// re-entrant mutex guards everything; the game's set-up also makes it the
// sound library's lock.
//
// Module image (little-endian, offsets from the image start):
//   0  10  not read          10 2 event count     12 2 function count
//   14  2  variable count    16 2 module id       18 2 not read
//   20  4  event table       24 4 function table  28 4 variable table (written)
//   32  8  next and previous module (written)
//   40 ...  event entries (12 bytes), function entries (12), variable entries (16)
// Every address word in an image is a Ptr32: images lie in the game heap.

#include <cstdint>

#include "platform/memory/ptr32.h"

// Error codes.
constexpr int TOVI_NO_MEMORY = -1;
constexpr int TOVI_BAD_IMAGE = -2;  // a module image that fails its checks, or is registered already
constexpr int TOVI_UNBOUND = -3;
constexpr int TOVI_NO_LISTENER = -4;
constexpr int TOVI_NOT_FOUND = -5;
constexpr int TOVI_NO_ENTRY = -6;

struct ToviCall;

// Listener node (16 bytes, owned by its user): links, function and argument.
// The function and the argument are address words of the store's registry;
// fill them with the Tovi::SetNode overloads.
struct ToviNode {
  Ptr32<ToviNode> next;
  Ptr32<ToviNode> previous;
  uint32_t function;
  uint32_t argument;
};
static_assert(sizeof(ToviNode) == 16);

// Listener functions by list: events and posts to a call, the function's call
// listeners, a call's release listeners, variable observers.
using ToviPostListener = void (*)(const int32_t* values, void* argument);
using ToviCallListener = void (*)(ToviCall* call, const int32_t* values, void* argument);
using ToviReleaseListener = void (*)(ToviCall* call, void* argument);
using ToviObserver = void (*)(const int32_t* value, void* argument);

// Event and function entry.
struct ToviEntry {
  Ptr32<ToviNode> listeners;
  Ptr32<const char> name;  // an offset from the image start in the file
  uint16_t key;
  uint16_t id;
};
static_assert(sizeof(ToviEntry) == 12);

struct ToviVariableEntry {
  Ptr32<ToviNode> observers;
  int32_t value;
  Ptr32<const char> name;
  uint16_t key;
  uint16_t id;
};
static_assert(sizeof(ToviVariableEntry) == 16);

struct ToviModule {
  uint8_t unread[10];
  uint16_t eventCount;
  uint16_t functionCount;
  uint16_t variableCount;
  uint16_t moduleId;
  uint16_t unread2;
  Ptr32<ToviEntry> events;
  Ptr32<ToviEntry> functions;
  Ptr32<ToviVariableEntry> variables;
  Ptr32<ToviModule> next;
  Ptr32<ToviModule> previous;
};
static_assert(sizeof(ToviModule) == 40);

// A handle (8 bytes, owned by its user): the entry and its check word (name
// key in the low half, entry id in the high half); -3 while unbound.
struct ToviHandle {
  Ptr32<uint8_t> entry{0};  // the entry, of the kind bound
  int32_t check = TOVI_UNBOUND;
};
static_assert(sizeof(ToviHandle) == 8);

// What binding looks for.
struct ToviNameRequest {
  const char* name;
  uint16_t moduleId;
  uint16_t key;
};

// A call of a function (from the store's allocator): lives while its creator
// or a listener of its own holds it.
struct ToviCall {
  Ptr32<ToviEntry> function;
  int32_t refCount;
  Ptr32<ToviNode> postListeners;
  Ptr32<ToviNode> releaseListeners;
  const int32_t* values;  // the values of the call or of its last post
};

// The store's allocator: allocate(size, alignment 4, flags -1) and free(block).
struct ToviAllocator {
  void* (*allocate)(int32_t size, int32_t alignment, int32_t flags);
  void (*free)(void* block);
};

class Tovi {
 public:
  // Empties the module list and marks the store created; returns 0.
  static int Create();
  // Marks it ended; returns 0.
  static int Destroy();
  // Waits for the mutex without a time limit (again, for the thread that
  // holds it); returns 0.
  static int Lock();
  // Releases it once; returns 0.
  static int Unlock();
  static int SetAllocator(const ToviAllocator* allocator);
  // The game's allocator for the store: blocks of the game heap tagged
  // "Tovi module handle" in the memory pool set by SetModuleHandlePool.
  static void* ModuleHandleAlloc(int32_t size, int32_t alignment, int32_t flags);
  static void ModuleHandleFree(void* block);
  static void SetModuleHandlePool(uint32_t pool);
  static const ToviAllocator* ModuleHandleAllocator();
  // -6 when none is set, else 0.
  static int GetAllocator(const ToviAllocator** out);

  // The caller holds the mutex. size is the bytes of the image; an image
  // that fails its checks (counts or names outside it, a name without its
  // end, an address above 2 GB) or that is registered already is left as it
  // was and gives -2.
  static int RegisterModule(void* image, uint32_t size);
  // Kills every entry (check word -1), drops their listeners, turns the names
  // back into offsets and unlinks the module; -2 when it is not registered.
  static int UnregisterModule(void* image);

  static int BindEvent(ToviHandle* handle, const ToviNameRequest& request);
  static int BindFunction(ToviHandle* handle, const ToviNameRequest& request);
  static int BindVariable(ToviHandle* handle, const ToviNameRequest& request);
  static int BindEventUnlocked(ToviHandle* handle, const ToviNameRequest& request);
  static int BindFunctionUnlocked(ToviHandle* handle, const ToviNameRequest& request);
  static int BindVariableUnlocked(ToviHandle* handle, const ToviNameRequest& request);

  // Fill a node's function and argument words.
  static void SetNode(ToviNode* node, ToviPostListener function, void* argument);
  static void SetNode(ToviNode* node, ToviCallListener function, void* argument);
  static void SetNode(ToviNode* node, ToviReleaseListener function, void* argument);
  static void* NodeArgument(const ToviNode* node);

  // Nodes are linked by 32-bit words: a node above 2 GB gives -6.
  static int AddEventListener(ToviHandle* handle, ToviNode* node);
  static int RemoveEventListener(ToviHandle* handle, ToviNode* node);
  static int PostEvent(ToviHandle* handle, const int32_t* values);

  static int AddCallListener(ToviHandle* handle, ToviNode* node);
  static int RemoveCallListener(ToviHandle* handle, ToviNode* node);
  static int CallFunction(ToviHandle* handle, const int32_t* values, ToviCall** call);
  static int PostToInstance(ToviCall* call, const int32_t* values);
  static int ReleaseInstance(ToviCall* call);
  static int AddPostListener(ToviCall* call, ToviNode* node);
  static int RemovePostListener(ToviCall* call, ToviNode* node);
  static int AddReleaseListener(ToviCall* call, ToviNode* node);
  static int RemoveReleaseListener(ToviCall* call, ToviNode* node);
  static int CallRefCount(const ToviCall* call, int32_t* out);

  static int SetVariable(ToviHandle* handle, int32_t value);
  static int AddObserver(ToviHandle* handle, ToviNode* node);
  static int RemoveObserver(ToviHandle* handle, ToviNode* node);
  // The variable's value (for tests and tools).
  static int GetVariable(ToviHandle* handle, int32_t* out);
};
