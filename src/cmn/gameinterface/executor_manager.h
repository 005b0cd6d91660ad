#pragma once
// The game executor manager: holds the one game executor, creates it by type
// for the front end, the league or a network session, hands it out and
// destroys it.

#include "cmn/gameinterface/game_executor.h"

class CGameExecutorProxy;

// Executor types.
constexpr int GAMEEXEC_NONE = 0;
constexpr int GAMEEXEC_QUICK_SIMULATION = 1;
constexpr int GAMEEXEC_MATCH = 2;
constexpr int GAMEEXEC_NETWORK_PROXY = 3;

class CGameExecutorManager {
 public:
  // Creates the singleton unless it exists; false only when it existed. When
  // memory runs out the singleton stays null and true comes back.
  static bool CreateInstance();
  // Destroys the executor and the singleton.
  static void DestroyInstance();
  // The manager, or null.
  static CGameExecutorManager* Get();

  // Destroys the executor held, stores type and creates: 1 a quick-simulation
  // executor, 2 a match executor, 3 a match executor behind a network proxy.
  // Another type creates nothing. A failed allocation leaves none.
  void CreateExecutor(int type);
  // The executor for types 1 and 2, the proxy for type 3, else null.
  IGameExecutor* GetExecutor() const;
  // Deletes the proxy, then the executor; the type becomes 0.
  void DestroyExecutor();
  int Type() const { return type; }

 private:
  CGameExecutorManager() = default;
  ~CGameExecutorManager();
  CGameExecutorManager(const CGameExecutorManager&) = delete;
  CGameExecutorManager& operator=(const CGameExecutorManager&) = delete;

  int type = GAMEEXEC_NONE;
  CGameExecutor* executor = nullptr;
  CGameExecutorProxy* proxy = nullptr;
};
