#pragma once
// The game executor manager: creates the executor that runs a match for the
// front end, the league or a network session.

class CGameExecutor {
 public:
  explicit CGameExecutor(int type) : type(type) {}
  virtual ~CGameExecutor() = default;
  int Type() const { return type; }

 private:
  int type;
};

class CGameExecutorManager {
 public:
  static void CreateInstance();
  static void DestroyInstance();
  // The manager, or null.
  static CGameExecutorManager* Get();

  CGameExecutor* CreateExecutor(int type);
  CGameExecutor* GetExecutor() const { return executor; }
  void DestroyExecutor();

 private:
  CGameExecutor* executor = nullptr;
};
