/*
 * Keeps one process-wide manager that owns at most one game executor and, for the network type,
 * the proxy in front of it. CreateInstance() has to run before Get() returns anything but null.
 * CreateExecutor() then builds the objects in heap memory, GetExecutor() picks from the stored
 * type which of the two a caller sees, and DestroyExecutor() tears them down, also when the
 * manager is deleted.
 */
#include "cmn/gameinterface/executor_manager.h"

#include <new>
#include <utility>

#include "cmn/gameinterface/executor_proxy.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

CGameExecutorManager* manager = nullptr;

constexpr const char* kTag = "cmn/gameinterface/gameexecutormanager";

// A new T in the game executors' memory category (heap 0 while that
// category is not taken), or null.
template <typename T, typename... Arguments>
T* allocate(Arguments&&... arguments) {
  const uint32_t flags = CNSMem::IsCategoryActive(MEMCAT_GAME_EXECUTOR) ? MEMCAT_GAME_EXECUTOR : MEMCAT_SYSTEM;
  void* memory = NSMEM_alloc(kTag, static_cast<int32_t>(sizeof(T)), flags);
  if (!memory) {
    PRINT_print(PRINT_MEMORY, "CGameExecutorManager::CreateExecutor - no memory for %d bytes\n",
                static_cast<int>(sizeof(T)));
    return nullptr;
  }
  return new (memory) T(std::forward<Arguments>(arguments)...);
}

// Undoes allocate(): the object was built with placement new, so its destructor runs by hand
// before the memory is freed. Nulling the caller's pointer makes a second call harmless.
template <typename T>
void release(T*& object) {
  if (!object) return;
  object->~T();
  MEM_free(object);
  object = nullptr;
}

}  // namespace

bool CGameExecutorManager::CreateInstance() {
  if (manager) return false;
  manager = new (std::nothrow) CGameExecutorManager;
  return true;
}

void CGameExecutorManager::DestroyInstance() {
  delete manager;
  manager = nullptr;
}

CGameExecutorManager* CGameExecutorManager::Get() { return manager; }

CGameExecutorManager::~CGameExecutorManager() { DestroyExecutor(); }

void CGameExecutorManager::CreateExecutor(int newType) {
  // A held executor is destroyed first: replacing it must not leak it.
  DestroyExecutor();
  type = newType;
  switch (type) {
    case GAMEEXEC_QUICK_SIMULATION: executor = allocate<CGameExecutorType1>(); break;
    case GAMEEXEC_MATCH: executor = allocate<CGameExecutorType2>(); break;
    case GAMEEXEC_NETWORK_PROXY:
      executor = allocate<CGameExecutorType2>();
      // The proxy keeps a pointer to the match executor, so it is built only once that one exists.
      if (executor) proxy = allocate<CGameExecutorProxy>(executor, CZYVComm::Instance());
      break;
    default: break;
  }
}

IGameExecutor* CGameExecutorManager::GetExecutor() const {
  switch (type) {
    case GAMEEXEC_QUICK_SIMULATION:
    case GAMEEXEC_MATCH: return executor;
    case GAMEEXEC_NETWORK_PROXY: return proxy;
    default: return nullptr;
  }
}

void CGameExecutorManager::DestroyExecutor() {
  // The proxy goes first: it points at the executor, and its destructor takes it off the port that
  // delivers peer events.
  release(proxy);
  release(executor);
  type = GAMEEXEC_NONE;
}
