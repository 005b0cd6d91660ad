// Least executor manager: executors are bare records of their type; none plays a match yet.
#include "cmn/gameinterface/executor_manager.h"

#include <new>

namespace {

CGameExecutorManager* manager = nullptr;

}  // namespace

void CGameExecutorManager::CreateInstance() {
  if (!manager) manager = new (std::nothrow) CGameExecutorManager;
}

void CGameExecutorManager::DestroyInstance() {
  if (manager) manager->DestroyExecutor();
  delete manager;
  manager = nullptr;
}

CGameExecutorManager* CGameExecutorManager::Get() { return manager; }

CGameExecutor* CGameExecutorManager::CreateExecutor(int type) {
  DestroyExecutor();
  executor = new (std::nothrow) CGameExecutor(type);
  return executor;
}

void CGameExecutorManager::DestroyExecutor() {
  delete executor;
  executor = nullptr;
}
