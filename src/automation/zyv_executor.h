#pragma once
// The executor server and the executor: how the pages start a match.

#include "host/com/dispatch.h"

constexpr host::com::InterfaceId IID_IZYVExecutorServer = 0x5A590003;
constexpr host::com::InterfaceId IID_IZYVExecutor = 0x5A590004;

class CZYVExecutor final : public host::com::DispatchObject {
 public:
  static CZYVExecutor* Create();
  // Raises the front-end host's state to loading (3); the arguments are not read.
  host::com::HRESULT ExecuteGame();

 private:
  CZYVExecutor();
  static const Member kMembers[];
};

class CZYVExecutorServer final : public host::com::DispatchObject {
 public:
  // With its executor; null when either cannot be made.
  static CZYVExecutorServer* Create();

  // E_NOTIMPL: executors are loaded by type number.
  host::com::HRESULT LoadExecutor();
  // Type 0 makes the executor current; any other type leaves none.
  host::com::HRESULT LoadExecutorInternal(int32_t type);
  // The current executor with a new reference, or null.
  host::com::IDispatch* ExecutorDispatch();
  CZYVExecutor* Executor() const { return executor; }

 private:
  CZYVExecutorServer();
  ~CZYVExecutorServer() override;
  static const Member kMembers[];

  CZYVExecutor* executor = nullptr;
  host::com::IDispatch* current = nullptr;
};
