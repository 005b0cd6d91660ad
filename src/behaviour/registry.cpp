/*
 * Keeps the linked list of loaded libraries and turns 32-bit ids into descriptors through it. A
 * lookup takes the upper half of the id, finds the first library whose number range covers it,
 * then scans that library's table for the full id. Handlers are written into those descriptors as
 * words, and descriptors still holding a library's default handler count as unregistered. The rest
 * creates and destroys the pools that activations, entities and graph evaluation draw from, and
 * runs the native libraries' registration and release functions.
 */
#include "behaviour/registry.h"

#include <cstring>
#include <initializer_list>

#include "behaviour/engine_host.h"
#include "behaviour/entity.h"
#include "behaviour/events.h"
#include "behaviour/graph.h"
#include "behaviour/memory_pool.h"
#include "behaviour/natives.h"
#include "behaviour/runtime.h"

namespace {

class UnregisteredBehaviourHandler : public IBehaviour {
 public:
  // Leaves the activation inactive, so ActivateNode destroys a fresh one as soon as this returns.
  void Activate(CBehaviourActivation*, int32_t) override {
    EnginePrint("OXAENGINE: Attempt to activate an unregistered behaviour\n");
  }
};

class UnregisteredFunctionHandler : public IBehaviourFunction {
 public:
  // Writes nothing through its pointers, so the caller's result memory keeps what it held before
  // the call.
  void Call(const void* const*, void*, int32_t) override {
    EnginePrint("OXAENGINE: Attempt to activate an unregistered function\n");
  }
};

// HandlerWord recognises these two objects by address, so each must stay a single object that
// lives for the whole run.
UnregisteredBehaviourHandler theUnregisteredBehaviour;
UnregisteredFunctionHandler theUnregisteredFunction;

// The native libraries in registration order.
struct NativeLibrary {
  uint16_t number;
  void (*registration)();
  void (*release)();
};
// Registration and release both walk this table from top to bottom, so release does not run in
// reverse. The order is not numeric: 256 and 192 come last.
constexpr NativeLibrary kNativeLibraries[] = {
    {64, RegisterColourLibrary, ReleaseColourLibrary},   {128, RegisterControlLibrary, ReleaseControlLibrary},
    {320, RegisterFloatLibrary, ReleaseFloatLibrary},    {384, RegisterIntegerLibrary, ReleaseIntegerLibrary},
    {448, RegisterLogicLibrary, ReleaseLogicLibrary},    {512, RegisterMiscLibrary, ReleaseMiscLibrary},
    {576, RegisterTypesLibrary, ReleaseTypesLibrary},    {704, RegisterTextLibrary, ReleaseTextLibrary},
    {768, RegisterTimeLibrary, ReleaseTimeLibrary},      {896, RegisterVectorLibrary, ReleaseVectorLibrary},
    {256, RegisterEventLibrary, ReleaseEventLibrary},    {192, RegisterEntityLibrary, ReleaseEntityLibrary},
};

// Follows two words, one to the table and one to the record. The index is not checked, so callers
// keep it below the table's count.
template <typename T>
T* Record(const EngineWord<EngineWord<T>>& table, int32_t index) {
  return table.get()[index].get();
}

// The first record of a library's table whose full id matches.
template <typename T>
T* FindIn(CBehaviourLibrary* library, EngineWord<EngineWord<T>> CBehaviourLibrary::*table,
          int32_t CBehaviourLibrary::*count, uint32_t id) {
  // A null library ends the loop at once, which lets the Find functions pass on a failed library
  // lookup unchecked.
  for (int32_t i = 0; library && i < library->*count; ++i)
    if (Record(library->*table, i)->id == id) return Record(library->*table, i);
  return nullptr;
}

}  // namespace

AddressWordRegistry& BehaviourAddressWords() {
  static AddressWordRegistry registry("behaviour engine");
  return registry;
}

// Static handlers keep one registered word each for the run.
uint32_t HandlerWord(const void* handler) {
  if (handler == &theUnregisteredBehaviour || handler == &theUnregisteredFunction || handler == CompositeObject())
    return BehaviourAddressWords().Intern(handler);
  return BehaviourAddressWords().Word(handler);
}

IBehaviour* UnregisteredBehaviour() { return &theUnregisteredBehaviour; }
IBehaviourFunction* UnregisteredFunction() { return &theUnregisteredFunction; }

CBehaviourRegistry* OXAENGINE_GetRegistry() {
  static CBehaviourRegistry registry;
  return &registry;
}

// The image header holds the lowest element number in bytes 12 and 13 and the highest in bytes 14
// and 15. Both ends belong to the range: with 64 and 127, Contains accepts 64 and 127 but not 128.
uint16_t CBehaviourLibrary::First() const {
  uint16_t value;
  std::memcpy(&value, header.get() + 12, sizeof value);
  return value;
}

uint16_t CBehaviourLibrary::Last() const {
  uint16_t value;
  std::memcpy(&value, header.get() + 14, sizeof value);
  return value;
}

// Searches this library alone. An id it does not declare is ignored without a message.
void CBehaviourLibrary::RegisterBehaviour(uint32_t id, IBehaviour* handler) {
  if (CBehaviourDesc* desc = FindIn(this, &CBehaviourLibrary::behaviours, &CBehaviourLibrary::behaviourCount, id))
    desc->handler.PutWord(HandlerWord(handler));
}

void CBehaviourLibrary::RegisterFunction(uint32_t id, IBehaviourFunction* handler) {
  if (CFunctionDesc* desc = FindIn(this, &CBehaviourLibrary::functions, &CBehaviourLibrary::functionCount, id))
    desc->handler.PutWord(HandlerWord(handler));
}

// Moves the descriptors that still hold the old default to the new one; those with a handler of
// their own keep it.
void CBehaviourLibrary::SetDefaultBehaviour(IBehaviour* handler) {
  const uint32_t word = HandlerWord(handler);
  for (int32_t i = 0; i < behaviourCount; ++i) {
    CBehaviourDesc* desc = Record(behaviours, i);
    if (desc->handler.get() == defaultBehaviour.get()) desc->handler.PutWord(word);
  }
  // Has to come after the loop, which recognises unregistered descriptors by comparing them with
  // the old default.
  defaultBehaviour.PutWord(word);
}

// A descriptor counts as unregistered when its handler equals the library's default, so
// registering the default object itself still lists the id. Each heading is printed before the
// first hit, and a fully registered table prints nothing.
void CBehaviourLibrary::ReportUnregistered() const {
  bool headed = false;
  for (int32_t i = 0; i < behaviourCount; ++i) {
    const CBehaviourDesc* desc = Record(behaviours, i);
    if (desc->handler.get() != defaultBehaviour.get()) continue;
    if (!headed) EnginePrint("Unregistered behaviours in behaviour library %u:\n", First());
    headed = true;
    EnginePrint("    %u\n", desc->id);
  }
  headed = false;
  for (int32_t i = 0; i < functionCount; ++i) {
    const CFunctionDesc* desc = Record(functions, i);
    if (desc->handler.get() != defaultFunction.get()) continue;
    if (!headed) EnginePrint("Unregistered functions in behaviour library %u:\n", First());
    headed = true;
    EnginePrint("    %u\n", desc->id);
  }
}

// The count is stored in the word just before the first table entry, hence index -1.
int32_t CBehaviourLibrary::GraphCount() const {
  return graphs ? static_cast<int32_t>(graphs.get()[-1].word) : 0;
}

CBehaviourGraph* CBehaviourLibrary::Graph(uint16_t number) const {
  // Graphs are indexed from the library's first number: with First() at 64, number 66 is entry 2
  // and needs a count of at least 3. A number below First() gives a negative index and returns
  // null.
  const int32_t index = static_cast<int32_t>(number) - First();
  if (!graphs || index < 0 || index >= GraphCount()) return nullptr;
  return graphs.get()[index].get();
}

void RemoveLibrary(CBehaviourLibrary* library) {
  CBehaviourRegistry* registry = OXAENGINE_GetRegistry();
  CBehaviourLibrary* prev = library->prev.get();
  CBehaviourLibrary* next = library->next.get();
  // A library without a predecessor is either the head or not linked at all. The head test keeps
  // removal of an unlinked library from changing the list.
  if (prev) prev->next.Put(next);
  else if (registry->libraries == library) registry->libraries = next;
  if (next) next->prev.Put(prev);
  // With both links cleared, removing the same library again changes nothing.
  library->prev.Put(nullptr);
  library->next.Put(nullptr);
}

// The library must not be in the list already: linking the current head again would make it its
// own successor.
void LinkLibrary(CBehaviourLibrary* library) {
  CBehaviourRegistry* registry = OXAENGINE_GetRegistry();
  library->prev.Put(nullptr);
  library->next.Put(registry->libraries);
  if (registry->libraries) registry->libraries->prev.Put(library);
  registry->libraries = library;
}

// The search starts at the newest library, so where ranges overlap the latest one linked wins.
CBehaviourLibrary* FindLibraryByNumber(uint16_t number) {
  for (CBehaviourLibrary* library = OXAENGINE_GetRegistry()->libraries; library; library = library->next.get())
    if (library->Contains(number)) return library;
  return nullptr;
}

// For id 0x00400003 the upper half is 0x0040, so the library covering number 64 is chosen.
CBehaviourLibrary* FindLibraryById(uint32_t id) { return FindLibraryByNumber(ElementNumber(id)); }

CEntityTypeDesc* FindEntityType(uint32_t id) {
  return FindIn(FindLibraryById(id), &CBehaviourLibrary::entityTypes, &CBehaviourLibrary::entityTypeCount, id);
}

CEventTypeDesc* FindEvent(uint32_t id) {
  return FindIn(FindLibraryById(id), &CBehaviourLibrary::events, &CBehaviourLibrary::eventCount, id);
}

CBehaviourDesc* FindBehaviour(uint32_t id) {
  return FindIn(FindLibraryById(id), &CBehaviourLibrary::behaviours, &CBehaviourLibrary::behaviourCount, id);
}

CFunctionDesc* FindFunction(uint32_t id) {
  return FindIn(FindLibraryById(id), &CBehaviourLibrary::functions, &CBehaviourLibrary::functionCount, id);
}

void OXAENGINE_Init(const OXAENGINE_Config& config) {
  // Drops the pools of an earlier start first, so calling Init again replaces them instead of
  // leaking them.
  OXAENGINE_Shutdown();
  EnginePools& pools = Pools();
  pools.activations = CMemoryPool::Create(sizeof(CBehaviourActivation), config.activations, "activation");
  pools.entities = CMemoryPool::Create(sizeof(CEntityInstance), config.entities, "entity");
  pools.small = CMemoryPool::Create(NativeDataBlock(kSmallDataSize), config.small, "small data");
  pools.medium = CMemoryPool::Create(NativeDataBlock(kMediumDataSize), config.medium, "medium data");
  pools.large = CMemoryPool::Create(NativeDataBlock(kLargeDataSize), config.large, "large data");
  OXAENGINE_GetRegistry()->initialised = true;
}

// Activations must be destroyed before this runs, because CBehaviourActivation::Destroy returns
// its memory through the pool pointer without a null check. The queue and ring are left to
// OXAENGINE_ShutdownRuntime.
void OXAENGINE_Shutdown() {
  EnginePools& pools = Pools();
  // Iterates over the addresses of the pointers, so that clearing one changes the shared
  // EnginePools and not a copy.
  for (CMemoryPool** pool : {&pools.activations, &pools.entities, &pools.small, &pools.medium, &pools.large}) {
    CMemoryPool::Destroy(*pool);
    *pool = nullptr;
  }
  OXAENGINE_GetRegistry()->initialised = false;
}

// Sets up what graph evaluation needs, apart from the block pools of OXAENGINE_Init. Any earlier
// queue, ring and composite handler are torn down first.
void OXAENGINE_InitRuntime(const OXAENGINE_RuntimeConfig& config) {
  OXAENGINE_ShutdownRuntime();
  Pools().queue = CMemoryPool::Create(sizeof(GraphQueueNode), config.queueNodes, "event queue");
  Pools().ring = CCircularMemoryPool::Create(config.ringBytes);
  CreateCompositeHandler();
  ResetEvaluationState();
}

void OXAENGINE_ShutdownRuntime() {
  CMemoryPool::Destroy(Pools().queue);
  Pools().queue = nullptr;
  CCircularMemoryPool::Destroy(Pools().ring);
  Pools().ring = nullptr;
  DestroyCompositeHandler();
}

void OXAENGINE_InitLibraries() {
  for (const NativeLibrary& library : kNativeLibraries) library.registration();
}

void OXAENGINE_ShutdownLibraries() {
  for (const NativeLibrary& library : kNativeLibraries) library.release();
}
