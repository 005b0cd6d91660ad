#pragma once
// The registry of loaded behaviour libraries (newest first), the id lookups,
// the default handlers of anything left unregistered, and the engine's
// start and stop.

#include <cstddef>
#include <cstdint>

#include "behaviour/behaviour.h"
#include "behaviour/records.h"

struct CBehaviourRegistry {
  bool initialised = false;
  CBehaviourLibrary* libraries = nullptr;
};

// Counts of the five block pools, in the order of OXAENGINE_Init.
struct OXAENGINE_Config {
  int32_t activations;
  int32_t entities;
  int32_t small;
  int32_t medium;
  int32_t large;
};
// Queue nodes and ring bytes, for OXAENGINE_InitRuntime.
struct OXAENGINE_RuntimeConfig {
  int32_t queueNodes;
  int32_t ringBytes;
};

CBehaviourRegistry* OXAENGINE_GetRegistry();
void OXAENGINE_Init(const OXAENGINE_Config& config);
void OXAENGINE_Shutdown();
void OXAENGINE_InitRuntime(const OXAENGINE_RuntimeConfig& config);
void OXAENGINE_ShutdownRuntime();
// Registers a library image of `size` bytes held in the game heap; false
// (with a print) when the image is refused.
bool OXAENGINE_RegisterLibraryImage(void* image, size_t size);
void OXAENGINE_InitLibraries();
void OXAENGINE_ShutdownLibraries();

CBehaviourLibrary* FindLibraryByNumber(uint16_t number);
CBehaviourLibrary* FindLibraryById(uint32_t id);
CEntityTypeDesc* FindEntityType(uint32_t id);
CEventTypeDesc* FindEvent(uint32_t id);
CBehaviourDesc* FindBehaviour(uint32_t id);
CFunctionDesc* FindFunction(uint32_t id);

// The process-wide default handlers.
IBehaviour* UnregisteredBehaviour();
IBehaviourFunction* UnregisteredFunction();

// Unlinks a library from the registry (the image itself is untouched).
void RemoveLibrary(CBehaviourLibrary* library);
// Links a constructed library at the head of the registry.
void LinkLibrary(CBehaviourLibrary* library);

// The word that stands for a handler object in a descriptor.
uint32_t HandlerWord(const void* handler);
